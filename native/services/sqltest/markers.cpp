/*
 * Replaces marker calls in SQL text and collects the CTEs that stand in for mocks. The text
 * functions share rewrite_calls, which skips strings, comments and other protected spans, and
 * differ in what they put in place of a call: a mock in parentheses, a CTE name, or a rendered
 * function call. resolve_markers_textually chains them so that each pass reads the output of the
 * one before. The functions at the end work on a CompileState instead, where mocks become named
 * CTEs, dependencies first.
 */
#include "native/services/sqltest/markers.h"

#include "native/services/sqltest/test_scan.h"
#include "native/services/text_scan/paren_scan.h"
#include "sql/optimizer/schema/names.h"

namespace vantrel::sqltest {

// The array follows the numeric order of RefKind. The same number indexes kMarkerPrefixes and
// selects the map in mocks_of_kind, so a new or moved kind has to be changed in all three.
std::string_view kind_call_name(RefKind kind) {
  static constexpr std::string_view kNames[] = {"__ref", "__source", "__seed", "__dbt_ref"};
  return kNames[static_cast<int>(kind)];
}

const TextPattern& kind_pattern(const ReferencePatterns& p, RefKind kind) {
  switch (kind) {
    case RefKind::Ref:
      return p.ref_call;
    case RefKind::Source:
      return p.source_call;
    case RefKind::Seed:
      return p.seed_call;
    case RefKind::DbtRef:
      break;
  }
  return p.dbt_ref_call;
}

// A dbt reference with two arguments joins them: 'shop' and 'orders' give shop__orders, the key of
// a mock named __dbt_ref__shop__orders.
std::string referenced_name(RefKind kind, std::string_view text, const PatternMatch& m) {
  if (kind == RefKind::DbtRef && m.has_group(2))
    return std::string(m.group(text, 1)) + "__" + std::string(m.group(text, 2));
  return std::string(m.group(text, 1));
}

namespace {

// One pass over the calls of a pattern: each call not in a protected span is
// offered to `replace`, which answers the replacement and the end of the
// replaced range, nothing to keep the call, or a failure.
struct Replacement {
  std::string text;
  // An offset into the original text, not the output; copying resumes there.
  std::size_t end = 0;
};
template <class F>
Result<std::string, std::string> rewrite_calls(std::string_view text, const TextPattern& pattern,
                                               const ReferencePatterns& patterns, bool function_form, F&& replace) {
  Spans spans = protected_spans(patterns.protected_span, text);
  std::string out;
  out.reserve(text.size());
  std::size_t last = 0;
  for (const PatternMatch& m : pattern.find_all(text)) {
    if (is_protected(spans, m.start)) continue;
    // A function replacement consumes its argument list as well, so a call nested in those
    // arguments starts before last. It is skipped, since copying from there would run backwards.
    if (function_form && m.start < last) continue;
    Result<std::optional<Replacement>, std::string> r = replace(m);
    if (!r.ok()) return make_err(std::move(r.error()));
    // A kept call needs no copying here: last stays put, so the next append or the final one
    // carries it along.
    if (!r.value()) continue;
    out.append(text.substr(last, m.start - last));
    out += r.value()->text;
    last = r.value()->end;
  }
  out.append(text.substr(last));
  return out;
}

using ReplaceResult = Result<std::optional<Replacement>, std::string>;

// The argument list after a function-call marker: from "(" through its ")".
Result<std::optional<std::pair<std::size_t, std::size_t>>, std::string> argument_list(std::string_view text,
                                                                                     std::size_t after) {
  using Answer = std::optional<std::pair<std::size_t, std::size_t>>;
  // A marker with no parenthesis after it is not treated as a call, and the empty answer makes the
  // callers keep it as written.
  std::size_t open = skip_sql_whitespace(text, after);
  if (open >= text.size() || text[open] != '(') return Answer();
  static const text_scan::ScanFlags kFlags{true, false, false, true, false};
  text_scan::ClosingParen close = text_scan::find_closing_paren(text, open, kFlags);
  switch (close.tag) {
    case text_scan::ClosingParen::Tag::Found:
      // The pair is half-open: for (a, b) directly after the marker it runs from the opening
      // parenthesis to one past the closing one.
      return Answer(std::pair(open, close.pos + 1));
    case text_scan::ClosingParen::Tag::Unterminated:
      return make_err(std::string(close.unterminated == text_scan::UnterminatedKind::BlockComment
                                      ? "compile_input:SQL function call contains an unclosed block comment"
                                      : "compile_input:SQL function call contains an unclosed quoted string"));
    case text_scan::ClosingParen::Tag::TextEnds:
      break;
  }
  return make_err(std::string("compile_input:SQL function call contains an unclosed parenthesis"));
}

// Puts the test's other CTEs in front of a table function mock, as build_helper_scope does for the
// other mocks, because the inlined SQL may refer to them.
std::string other_ctes_wrapper(std::string_view sql, const TestCteInventory& inventory) {
  std::vector<NamedSql> others;
  for (const CteInput& c : inventory.other_ctes) others.emplace_back(inventory.names.text(c.name), c.sql_body);
  return with_ctes(sql, others);
}

std::string compile_input_conflict(std::string_view test_name, std::string_view name) {
  return "compile_input:SQL test '" + std::string(test_name) + "' defines CTE '" + std::string(name) +
         "', which conflicts with the generated CTE";
}

}  // namespace

// Replaces each call of one kind that has a replacement or a mock and keeps the rest as written.
// used_names and used_markers are added to, not cleared, so a caller can run several kinds into
// the same collections.
std::string inline_mock_references(std::string_view text, RefKind kind, const TestCteInventory& inventory,
                                   const ReferencePatterns& patterns, std::set<std::string>& used_names,
                                   std::vector<std::string>& used_markers,
                                   const std::map<std::string, std::string, std::less<>>* replacements,
                                   std::vector<std::string>* replaced_names) {
  auto r = rewrite_calls(text, kind_pattern(patterns, kind), patterns, false, [&](const PatternMatch& m) -> ReplaceResult {
    std::string name = referenced_name(kind, text, m);
    // Replacements win over mocks, and apply to Ref calls only. A replaced call is recorded in
    // replaced_names once, in order of first use, and is not counted as a used mock.
    if (replacements && kind == RefKind::Ref) {
      if (auto it = replacements->find(name); it != replacements->end()) {
        if (replaced_names && std::find(replaced_names->begin(), replaced_names->end(), name) == replaced_names->end())
          replaced_names->push_back(name);
        return std::optional<Replacement>(Replacement{it->second, m.end});
      }
    }
    // A source call for raw.customers can find the key raw__customers. The marker and the recorded
    // name are built from that key, not from the name in the call.
    const std::string* key = mock_key_for(inventory, static_cast<std::size_t>(kind), name);
    if (!key) return std::optional<Replacement>();
    std::string marker = std::string(kMarkerPrefixes[static_cast<int>(kind)]) + *key;
    const std::string* sql = helper_sql(inventory.helper_scope, marker);
    if (!sql) return std::optional<Replacement>();
    used_names.insert(*key);
    used_markers.push_back(marker);
    return std::optional<Replacement>(Replacement{"(" + *sql + ")", m.end});
  });
  return std::move(r.value());  // mock inlining cannot fail
}

std::string rename_references(std::string_view text, RefKind kind, const ReferencePatterns& patterns,
                              const CtesByReference& ctes_by_reference) {
  auto r = rewrite_calls(text, kind_pattern(patterns, kind), patterns, false, [&](const PatternMatch& m) -> ReplaceResult {
    // Keyed by call and name together, so a model and a source that are both called orders can map
    // to different CTEs.
    auto it = ctes_by_reference.find({std::string(kind_call_name(kind)), referenced_name(kind, text, m)});
    if (it == ctes_by_reference.end()) return std::optional<Replacement>();
    return std::optional<Replacement>(Replacement{it->second, m.end});
  });
  // The callback has no failing answer and rewrite_calls fails only when its callback does, so the
  // value is taken without a check.
  return std::move(r.value());
}

Result<std::string, std::string> render_function_calls(std::string_view text, const TextPattern& call_pattern,
                                                       const ReferencePatterns& patterns,
                                                       const FunctionTable& functions, bool table_form) {
  return rewrite_calls(text, call_pattern, patterns, true, [&](const PatternMatch& m) -> ReplaceResult {
    // Runs before the function is looked up, so an unclosed argument list is an error even for a
    // function missing from the table.
    VANTREL_ASSIGN_OR_RETURN(auto args, argument_list(text, m.end));
    if (!args) return std::optional<Replacement>();
    auto it = functions.find(std::string(m.group(text, 1)));
    if (it == functions.end()) return std::optional<Replacement>();
    const FunctionInput& f = *it->second;
    const std::optional<std::string>& prefix = table_form ? f.table_function_prefix : f.udf_prefix;
    const std::optional<std::string>& suffix = table_form ? f.table_function_suffix : f.udf_suffix;
    // Both halves are required; with one missing, the call stays as written. An empty string still
    // counts as present.
    if (!prefix || !suffix) return std::optional<Replacement>();
    std::string replacement = *prefix;
    // The copied range includes the parentheses: prefix db.add_one, arguments (x) and an empty
    // suffix give db.add_one(x).
    replacement += text.substr(args->first, args->second - args->first);
    replacement += *suffix;
    return std::optional<Replacement>(Replacement{std::move(replacement), args->second});
  });
}

Result<InlinedTableFunctions, std::string> inline_table_function_mocks(std::string_view text,
                                                                       const TestCteInventory& inventory,
                                                                       const ReferencePatterns& patterns) {
  InlinedTableFunctions out;
  VANTREL_ASSIGN_OR_RETURN(
      out.text, rewrite_calls(text, patterns.table_fn_call, patterns, true, [&](const PatternMatch& m) -> ReplaceResult {
        VANTREL_ASSIGN_OR_RETURN(auto args, argument_list(text, m.end));
        if (!args) return std::optional<Replacement>();
        std::string name(m.group(text, 1));
        auto it = inventory.table_function_mocks.find(name);
        if (it == inventory.table_function_mocks.end()) return std::optional<Replacement>();
        out.used.insert(name);
        // The replaced range ends after the argument list, so the arguments vanish: the mock
        // returns the same rows whatever the call passes.
        return std::optional<Replacement>(Replacement{"(" + other_ctes_wrapper(it->second, inventory) + ")", args->second});
      }));
  return out;
}

Result<InlinedTableFunctions, std::string> apply_table_function_mocks(std::string_view text,
                                                                      const TestCteInventory& inventory,
                                                                      const ReferencePatterns& patterns) {
  // Without mocks the text is not scanned at all, so a table function call with unclosed arguments
  // does not fail at this point.
  if (inventory.table_function_mocks.empty()) return InlinedTableFunctions{std::string(text), {}};
  return inline_table_function_mocks(text, inventory, patterns);
}

Result<TextualResolution, std::string> resolve_markers_textually(
    std::string_view text, const TestCteInventory& inventory, const FunctionTable& functions,
    const ReferencePatterns& patterns, const std::map<std::string, std::string, std::less<>>* replacements) {
  TextualResolution out;
  std::vector<std::string> markers;
  std::string current(text);
  // The order matters, because SQL inserted by one pass is seen by the later ones: a Source call
  // inside an inlined Ref mock is resolved in the second round. Table function mocks and then UDF
  // calls follow for the same reason.
  for (RefKind kind : {RefKind::Ref, RefKind::Source, RefKind::Seed, RefKind::DbtRef})
    current = inline_mock_references(current, kind, inventory, patterns, out.used, markers, replacements);
  VANTREL_ASSIGN_OR_RETURN(InlinedTableFunctions tf, apply_table_function_mocks(current, inventory, patterns));
  out.used.insert(tf.used.begin(), tf.used.end());
  VANTREL_ASSIGN_OR_RETURN(out.text, render_function_calls(tf.text, patterns.udf_call, patterns, functions, false));
  return out;
}

// ---- generated CTEs ----------------------------------------------------------

Result<Unit, std::string> add_generated_cte(CompileState& state, std::string_view name, std::string_view sql,
                                            std::string_view test_name) {
  auto listed = state.listed.find(std::string(name));
  // Several references may need the same mock, so a repeat with identical SQL succeeds and adds
  // nothing.
  if (listed != state.listed.end() && state.ctes[listed->second].second == sql) return ok_unit();
  // The taken names are names, the list holds them as written.
  std::string bare = CteNames::name_of(name);
  // A name that is taken but not listed was not added by this function, so the generated CTE would
  // clash with it.
  if (listed == state.listed.end() && state.taken.contains(bare)) return make_err(compile_input_conflict(test_name, bare));
  if (state.taken.insert(std::move(bare)).second) {
    // The size is read before the append, which makes it the index of the new entry.
    state.listed.emplace(std::string(name), state.ctes.size());
    state.ctes.emplace_back(std::string(name), std::string(sql));
  }
  return ok_unit();
}

Result<std::optional<std::string>, std::string> add_mock_cte_for_reference(CompileState& state, RefKind kind,
                                                                           std::string_view name,
                                                                           const TestCteInventory& inventory,
                                                                           std::string_view test_name) {
  const std::string* key = mock_key_for(inventory, static_cast<std::size_t>(kind), name);
  if (!key) return std::optional<std::string>();
  state.used_mock_keys.insert(*key);
  std::string_view prefix = kMarkerPrefixes[static_cast<int>(kind)];
  std::string marker = std::string(prefix) + *key;
  std::string written = inventory.names.text(marker);
  // Checked ahead of the dependencies, so the message can name the reference that needs the mock.
  // Cutting two underscores off each end turns __dbt_ref__ into dbt_ref.
  if (state.taken.contains(marker) && !state.listed.contains(written))
    return make_err("compile_input:SQL test '" + std::string(test_name) + "' defines CTE '" + marker +
                    "', which conflicts with the generated " + std::string(prefix.substr(2, prefix.size() - 4)) +
                    " CTE for '" + std::string(name) + "'");
  // Dependencies enter the list before the mock itself, so that a CTE is defined ahead of the ones
  // that read it.
  for (const HelperCte* h : helper_dependencies(inventory.helper_scope, marker)) {
    state.used_mock_keys.insert(h->key);
    VANTREL_TRY(add_generated_cte(state, h->written, h->sql, test_name));
  }
  const std::string* sql = helper_sql(inventory.helper_scope, marker);
  // The key came from the mock maps, so a missing helper means the scope was not built from this
  // inventory.
  if (!sql) return make_err(std::string("planner_input:SQL-test mock scope is incomplete"));
  VANTREL_TRY(add_generated_cte(state, written, *sql, test_name));
  return std::optional<std::string>(std::move(written));
}

Result<std::vector<NamedSql>, std::string> merge_generated_ctes(std::vector<NamedSql> existing,
                                                                const std::vector<NamedSql>& additions,
                                                                std::string_view test_name) {
  for (const NamedSql& add : additions) {
    const NamedSql* same = nullptr;
    for (const NamedSql& c : existing)
      if (varilex::optimizer::ascii_iequals(c.first, add.first)) {
        same = &c;
        break;
      }
    if (same) {
      if (same->second != add.second) return make_err(compile_input_conflict(test_name, add.first));
      continue;
    }
    // Later additions are compared with this one too, so repeats within additions follow the same
    // rule.
    existing.push_back(add);
  }
  return existing;
}

}  // namespace vantrel::sqltest

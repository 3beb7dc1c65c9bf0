/*
 * Sorts the CTEs of a model test into a payload of mocks, macro values, expected results and
 * assertions, and refuses a test whose shape breaks the rules. extract_model_test is the entry: it
 * builds a CteMap of lower-cased names, runs the two phases that keep expected results and
 * assertions apart, then routes each CTE by its name prefix. The phases read bodies with small
 * scanners that hand byte offsets along instead of building a syntax tree. Errors travel as
 * ScanResult values, so the first broken rule ends the extraction and gives the message.
 */
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "native/services/sqltest/extraction_internal.h"
#include "sql/optimizer/schema/names.h"
#include "sql/tokens/unicode.h"

namespace vantrel::sqltest {

using text_scan::NonCodeSpan;
using text_scan::scan_non_code_end;

namespace {

// A string shorter than the prefix compares unequal, because substr clips at the end of s.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string label_msg(std::string_view label, std::string_view rest) {
  return "SQL test '" + std::string(label) + "' " + std::string(rest);
}

// CTE name as lower-cased key -> the name as written (a later CTE of the same
// key replaces the earlier entry, keeping its position).
struct CteMap {
  std::vector<std::pair<std::string, std::string>> entries;
  // Holds positions in entries. They stay valid because entries are only appended or overwritten
  // in place, so erasing or reordering entries would break the lookup.
  std::unordered_map<std::string, std::size_t> index;

  void add(std::string key, const std::string& written) {
    auto [it, fresh] = index.emplace(key, entries.size());
    // After `Orders` and then `ORDERS`, both with key `orders`, there is one entry and its written
    // name is `ORDERS`.
    if (fresh)
      entries.emplace_back(std::move(key), written);
    else
      entries[it->second].second = written;
  }
  // The pointer leads into entries, so it must not be kept across a later add, which may
  // reallocate the vector.
  const std::string* find(const std::string& key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
  }
};

// The part is what follows the prefix, so it is empty when a CTE is named just `__ref__`; form is
// the pattern shown to the user in that case.
ScanResult<std::string> require_target_name(std::string_view part, std::string_view form, std::string_view label) {
  if (part.empty()) return make_err(label_msg(label, "must use " + std::string(form) + " to identify a target"));
  return std::string(part);
}

// The CTE names defined by nested WITH clauses of a body.
ScanResult<std::vector<std::string>> nested_cte_names(std::string_view body) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  std::size_t from = 0;
  for (;;) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> with, find_keyword(body, from, "WITH"));
    if (!with) return names;
    // The search resumes right after the word WITH, not after the clause, so that a WITH inside
    // one of the CTE bodies skipped below is found by a later round.
    from = *with + 4;
    VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(body, from));
    // A recursive clause names its CTEs after the word RECURSIVE.
    if (std::size_t end = 0; keyword_at(body, pos, "RECURSIVE", &end)) {
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, end));
    }
    // Each round reads `name [(columns)] AS (body)` and goes on only after a comma. Anything else
    // ends this clause without an error, and the outer loop looks for the next WITH.
    for (;;) {
      auto name = read_sql_identifier(body, pos);
      if (!name) break;
      if (seen.insert(name->name).second) names.push_back(name->name);
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, name->end));
      // An optional column list, as in `t (a, b) AS (...)`, is stepped over as a balanced group so
      // that AS can be tested next.
      if (pos < body.size() && body[pos] == '(') {
        VANTREL_ASSIGN_OR_RETURN(std::size_t close, balanced_close(body, pos));
        VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, close + 1));
      }
      std::size_t end = 0;
      if (!keyword_at(body, pos, "AS", &end)) break;
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, end));
      if (pos >= body.size() || body[pos] != '(') break;
      VANTREL_ASSIGN_OR_RETURN(std::size_t close, balanced_close(body, pos));
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, close + 1));
      if (pos >= body.size() || body[pos] != ',') break;
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, pos + 1));
    }
  }
}

// Words that close a FROM list. After one of them a comma separates expressions, so in `FROM a
// ORDER BY x, b` the b is not taken for a relation.
constexpr std::string_view kFromListEnders[] = {"WHERE", "GROUP",  "HAVING", "QUALIFY", "WINDOW", "ORDER",
                                                "LIMIT", "OFFSET", "FETCH",  "UNION",   "EXCEPT", "INTERSECT"};

// The test CTEs a body reads as relations (FROM and JOIN lists), lower-cased,
// in order of first reference.
ScanResult<std::vector<std::string>> referenced_test_ctes(std::string_view body, const CteMap& ctes) {
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  std::size_t depth = 0;
  // Both sets hold parenthesis depths: from_open those where a FROM list is being read,
  // name_expected those where the next token should be a relation name. Keeping them per depth
  // lets an outer list continue after a subquery closes.
  std::set<std::size_t> from_open;
  std::set<std::size_t> name_expected;
  std::size_t pos = 0;
  for (;;) {
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, pos));
    if (pos >= body.size()) return found;
    // The expectation is used up whether or not a name follows. For `FROM (SELECT ...)` no
    // identifier is read, and the parenthesis falls through to the depth count. This step precedes
    // the non-code scan because read_sql_identifier also accepts quoted names.
    if (name_expected.erase(depth)) {
      if (auto name = read_sql_identifier(body, pos)) {
        std::string key = varilex::optimizer::unicode_lower(name->name);
        // A name that is no test CTE is still consumed, but not reported; keys are compared
        // lower-cased, as in the map.
        if (ctes.find(key) && seen.insert(key).second) found.push_back(key);
        pos = name->end;
        continue;
      }
    }
    NonCodeSpan span = scan_non_code_end(body, pos, test_file_scan_flags());
    if (span.tag == NonCodeSpan::Tag::Unterminated) return make_err(unterminated_message(span.unterminated));
    if (span.tag == NonCodeSpan::Tag::Ends) {
      pos = span.end;
      continue;
    }
    char c = body[pos];
    std::size_t end = 0;
    if (c == ')') {
      // The state of the depth being left is cleared before the decrement; otherwise the next
      // parenthesis at the same depth would inherit an open FROM list.
      from_open.erase(depth);
      name_expected.erase(depth);
      // A stray closing parenthesis stays at depth 0 instead of wrapping the unsigned counter.
      if (depth > 0) --depth;
    } else if (c == '(') {
      ++depth;
    } else if (keyword_at(body, pos, "FROM", &end)) {
      from_open.insert(depth);
      name_expected.insert(depth);
      pos = end;
      continue;
    } else if (keyword_at(body, pos, "JOIN", &end)) {
      // JOIN expects one name but opens no list, as only the commas of a FROM list introduce
      // further relations.
      name_expected.insert(depth);
      pos = end;
      continue;
    } else if (from_open.contains(depth)) {
      // Only commas at the list's own depth count. In `FROM f(x, y), t` the first comma is at
      // depth 1, where no list is open, and the second makes t the next expected name.
      if (c == ',') {
        name_expected.insert(depth);
      } else {
        for (std::string_view kw : kFromListEnders)
          if (keyword_at(body, pos, kw)) {
            from_open.erase(depth);
            name_expected.erase(depth);
            break;
          }
      }
    }
    // Advances by a whole code point, so the next test does not start inside a multi-byte
    // character.
    char32_t ch = 0;
    pos = varilex::unicode::utf8_step(body, pos, ch);
  }
}

// Phase 1: an expected check must not define an assertion CTE in a nested
// WITH, nor an assertion an expected CTE.
ScanResult<Unit> check_nested_definitions(const std::vector<TestCte>& ctes, const std::set<std::string>& expected,
                                          const std::set<std::string>& assertions, std::string_view label) {
  for (const TestCte& cte : ctes) {
    std::string key = varilex::optimizer::unicode_lower(cte.name);
    std::string_view other, kind;
    // For a check of one kind, other is the prefix of the opposite kind. CTEs that are neither
    // check are skipped here; reads that pass through them are left to phase 2.
    if (expected.contains(key)) {
      other = "__assert__";
      kind = "assertion";
    } else if (assertions.contains(key)) {
      other = "__expected__";
      kind = "expected result";
    } else {
      continue;
    }
    // A plain substring test first: a body that does not mention the other prefix cannot define
    // such a CTE, so it is not scanned and cannot raise a scan error here.
    if (varilex::optimizer::unicode_lower(cte.body).find(other) == std::string::npos) continue;
    VANTREL_ASSIGN_OR_RETURN(std::vector<std::string> nested, nested_cte_names(cte.body));
    for (const std::string& n : nested)
      if (starts_with(n, other))
        return make_err(label_msg(label, "check CTE '" + cte.name + "' must not define " + std::string(kind) +
                                             " CTE '" + n + "'; expected results and assertions must be independent"));
  }
  return ok_unit();
}

// Phase 2: no path of reads from a check of one kind to one of the other.
ScanResult<Unit> check_independence(const std::vector<TestCte>& ctes, const CteMap& map,
                                    const std::set<std::string>& expected, const std::set<std::string>& assertions,
                                    std::string_view label) {
  // Edges run from a CTE's key to the keys it reads. For names that differ only in case the last
  // body wins, matching the spelling kept by CteMap.
  std::unordered_map<std::string, std::vector<std::string>> graph;
  for (const TestCte& cte : ctes) {
    std::string key = varilex::optimizer::unicode_lower(cte.name);
    auto refs = referenced_test_ctes(cte.body, map);
    if (refs.ok()) {
      graph[key] = std::move(refs.value());
      continue;
    }
    // A body the scanner cannot read counts every CTE name it mentions.
    std::string lowered = varilex::optimizer::unicode_lower(cte.body);
    // This errs towards more edges: a name inside a string or comment counts as a read too, so an
    // unreadable body can cause a refusal but does not hide a dependency.
    std::vector<std::string> mentioned;
    for (const auto& [k, written] : map.entries)
      if (lowered.find(k) != std::string::npos) mentioned.push_back(k);
    graph[key] = std::move(mentioned);
  }
  // Breadth-first search over whole paths, so the path returned for a start is a shortest one.
  // Starts come from an ordered set, which makes the reported pair the same on every run.
  auto search = [&](const std::set<std::string>& starts,
                    const std::set<std::string>& targets) -> std::optional<std::vector<std::string>> {
    for (const std::string& start : starts) {
      std::deque<std::vector<std::string>> queue{{start}};
      std::unordered_set<std::string> visited{start};
      while (!queue.empty()) {
        std::vector<std::string> path = std::move(queue.front());
        queue.pop_front();
        auto it = graph.find(path.back());
        if (it == graph.end()) continue;
        for (const std::string& next : it->second) {
          std::vector<std::string> extended = path;
          extended.push_back(next);
          // Targets are tested before the visited check, and visited stops cycles such as a
          // reading b and b reading a.
          if (targets.contains(next)) return extended;
          if (visited.insert(next).second) queue.push_back(std::move(extended));
        }
      }
    }
    return std::nullopt;
  };
  auto hit = search(expected, assertions);
  // The graph is directed, so an assertion that reads an expected result needs its own search.
  if (!hit) hit = search(assertions, expected);
  if (!hit) return ok_unit();
  // The dereference relies on each key in a path being in the map: starts are taken from its
  // entries, and edges are filtered through it.
  auto written = [&](const std::string& key) { return *map.find(key); };
  std::string via;
  // The path includes both ends, so only three or more nodes have something between them. For
  // `__expected__m`, `helper`, `__assert__x` the text is ` through 'helper'`.
  if (hit->size() > 2) {
    via = " through ";
    for (std::size_t i = 1; i + 1 < hit->size(); ++i) {
      if (i > 1) via += " -> ";
      via += "'" + written((*hit)[i]) + "'";
    }
  }
  return make_err(label_msg(label, "check CTE '" + written(hit->front()) + "' must not depend on '" +
                                       written(hit->back()) + "'" + via +
                                       "; expected results and assertions must be independent"));
}

// Returns the decoded text of the literal, not its SQL spelling: `SELECT '''US'''` gives `'US'`
// with one quote on each side. The doubled quote after the opening one yields the first quote, the
// next pair yields the second, and the last quote closes the literal.
ScanResult<std::string> macro_mock_value(std::string_view body, std::string_view label, std::string_view name) {
  std::string shape = label_msg(label, "macro mock '" + std::string(name) +
                                           "' must be a single SELECT string literal, for example SELECT '''US'''");
  VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(body, 0));
  std::size_t end = 0;
  if (!keyword_at(body, pos, "SELECT", &end)) return make_err(shape);
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, end));
  if (pos >= body.size() || body[pos] != '\'') return make_err(shape);
  std::string value;
  bool closed = false;
  for (++pos; pos < body.size(); ++pos) {
    if (body[pos] != '\'') {
      value.push_back(body[pos]);
      continue;
    }
    // A quote followed by another quote is an escaped one, and both are consumed; a single quote
    // ends the literal.
    if (pos + 1 < body.size() && body[pos + 1] == '\'') {
      value.push_back('\'');
      ++pos;
      continue;
    }
    closed = true;
    ++pos;
    break;
  }
  if (!closed) return make_err(std::string("SQL test macro mock has an unterminated string literal"));
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, pos));
  // One trailing semicolon is accepted; after it only whitespace and comments may follow, or the
  // final position test fails.
  if (pos < body.size() && body[pos] == ';') {
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, pos + 1));
  }
  if (pos != body.size())
    return make_err(label_msg(label, "macro mock '" + std::string(name) +
                                         "' must be a single SELECT string literal with no FROM, UNION, or "
                                         "additional columns"));
  return value;
}

// Compared with the full CTE name, so `__actual_rows` is still allowed.
constexpr std::string_view kReservedHelpers[] = {"__actual", "__missing__", "__unexpected__", "__actual__projected"};

// The direct modes' CTE names, refused in a model test with their mode.
constexpr std::pair<std::string_view, std::string_view> kDirectNames[] = {
    {"__macro_actual__", "macro"},       {"__macro_expected__", "macro"},       {"__udf_actual__", "udf"},
    {"__udf_expected__", "udf"},         {"__table_fn_actual__", "table_fn"},   {"__table_fn_expected__", "table_fn"},
};

}  // namespace

// The independence phases run before any CTE is routed, so their errors come ahead of those about
// missing targets or reserved names. A valid test needs at least one relation mock and at least
// one check.
ScanResult<ExtractedTestPayload> extract_model_test(const std::vector<TestCte>& ctes, std::string_view label) {
  CteMap map;
  for (const TestCte& cte : ctes) map.add(varilex::optimizer::unicode_lower(cte.name), cte.name);
  std::set<std::string> expected, assertions;
  for (const auto& [key, written] : map.entries) {
    // The prefix is tested on the name as written, while the sets hold the lower-cased key that
    // the graph uses.
    if (starts_with(written, "__expected__")) expected.insert(key);
    if (starts_with(written, "__assert__")) assertions.insert(key);
  }
  VANTREL_TRY(check_nested_definitions(ctes, expected, assertions, label));
  // With only one kind of check there is nothing to keep apart, and the bodies are not scanned for
  // reads.
  if (!expected.empty() && !assertions.empty()) VANTREL_TRY(check_independence(ctes, map, expected, assertions, label));

  ExtractedTestPayload p;
  p.mode = "model";
  for (const TestCte& cte : ctes) {
    std::string_view name = cte.name;
    // These names do not match the mock prefixes, since `__macro_actual__` does not start with
    // `__macro__`. Without this test they would pass as ordinary helper CTEs.
    for (const auto& [direct, mode] : kDirectNames)
      if (name == direct)
        return make_err(label_msg(label, "is mode 'model' but defines " + std::string(mode) + "-test CTE '" +
                                             cte.name + "'; use TEST (mode " + std::string(mode) + ")"));
    // One row per kind of relation mock: the prefix, the form named in errors, and the payload
    // list that receives the target.
    struct Mock {
      std::string_view prefix, form;
      std::vector<std::string>* list;
    };
    const Mock mocks[] = {
        {"__ref__", "__ref__<model>", &p.mock_models},
        {"__source__", "__source__<source>", &p.mock_sources},
        {"__seed__", "__seed__<seed>", &p.mock_seeds},
        {"__dbt_ref__", "__dbt_ref__<model> or __dbt_ref__<package>__<model>", &p.mock_dbt_refs},
        {"__table_fn__", "__table_fn__<function>", &p.mock_table_functions},
    };
    // A macro mock contributes its decoded value and is not added to authored, unlike the relation
    // mocks below.
    if (starts_with(name, "__macro__")) {
      VANTREL_ASSIGN_OR_RETURN(std::string target, require_target_name(name.substr(9), "__macro__<macro>", label));
      VANTREL_ASSIGN_OR_RETURN(std::string value, macro_mock_value(cte.body, label, cte.name));
      p.macro_mocks.push_back({std::move(target), std::move(value)});
      continue;
    }
    const Mock* mock = nullptr;
    // No prefix in the table begins another, so the order of the rows does not affect the match.
    for (const Mock& m : mocks)
      if (starts_with(name, m.prefix)) {
        mock = &m;
        break;
      }
    if (mock) {
      VANTREL_ASSIGN_OR_RETURN(std::string target, require_target_name(name.substr(mock->prefix.size()), mock->form, label));
      // The target goes to its own list and the whole CTE to authored, so the mock's body is kept
      // with the helper CTEs in their original order.
      mock->list->push_back(std::move(target));
      p.authored.push_back(cte);
      continue;
    }
    if (starts_with(name, "__expected__")) {
      VANTREL_ASSIGN_OR_RETURN(std::string model, require_target_name(name.substr(12), "__expected__<model>", label));
      VANTREL_TRY(check_projection_branches(cte.body, label, model, true));
      // expected and expected_models grow together, so equal indexes describe the same check;
      // assertions and assertion_names are paired likewise.
      p.expected.push_back(cte);
      p.expected_models.push_back(std::move(model));
      continue;
    }
    if (starts_with(name, "__assert__")) {
      VANTREL_ASSIGN_OR_RETURN(std::string target, require_target_name(name.substr(10), "__assert__<assertion>", label));
      p.assertion_names.push_back(std::move(target));
      p.assertions.push_back(cte);
      continue;
    }
    for (std::string_view reserved : kReservedHelpers)
      if (name == reserved) return make_err(label_msg(label, "uses reserved helper CTE name '" + cte.name + "'"));
    p.authored.push_back(cte);
  }
  // Macro mocks do not count here: a test with only `__macro__x` and `__expected__m` is refused.
  if (p.mock_models.empty() && p.mock_sources.empty() && p.mock_seeds.empty() && p.mock_dbt_refs.empty() &&
      p.mock_table_functions.empty())
    return make_err(label_msg(label, "must define at least one __ref__*, __source__*, __seed__*, __dbt_ref__*, or "
                                     "__table_fn__* mock CTE"));
  if (p.expected_models.empty() && p.assertion_names.empty())
    return make_err(label_msg(label, "must define at least one __expected__<model> or __assert__<assertion> CTE"));
  return p;
}

}  // namespace vantrel::sqltest

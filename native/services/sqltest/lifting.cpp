/*
 * Produces the bodies of the actual, expected and assertion CTEs while collecting the CTEs they
 * depend on in ctx.lifted. Each body function first offers its listed pairs to lift_cte_list, then
 * sends the remaining statement through lift_nested_with, which strips a leading WITH clause when
 * lifting is enabled. All steps of a comparison share one context, so a CTE brought twice is found
 * there and kept once. lifted_cte_definitions comes last, as it renders the list and empties it.
 */
#include "native/services/sqltest/lifting.h"

#include <utility>

#include "native/services/sqltest/cte_sql.h"
#include "sql/optimizer/schema/names.h"
#include "sql/support/stack_growth.h"
#include "sql/support/utf8.h"

namespace vantrel::sqltest {

namespace {

using Outcome = Result<std::optional<std::string>, std::string>;  // collision text, or a message

std::string fill_owner(std::string_view kind, std::string_view name) {
  return std::string(kind) + " '" + std::string(name) + "'";
}

// The key under which two spellings count as one CTE: [Orders], "orders" and ORDERS all give
// orders. Only the outer pair of quotes is removed.
std::string lifted_cte_key(std::string_view name) {
  std::string_view t = utf8::trim_white_space(name);
  if (t.size() >= 2) {
    char f = t.front(), b = t.back();
    if ((f == '`' && b == '`') || (f == '[' && b == ']') || (f == '"' && b == '"')) t = t.substr(1, t.size() - 2);
  }
  return varilex::optimizer::unicode_lower(t);
}

bool differs_beyond_ascii_case(std::string_view a, std::string_view b) {
  return !varilex::optimizer::ascii_iequals(a, b);
}

const LiftedCte* find_lifted_conflict(const std::vector<LiftedCte>& lifted, std::string_view key,
                                      std::string_view name, std::string_view source) {
  for (const LiftedCte& l : lifted) {
    if (l.key != key) continue;
    if (differs_beyond_ascii_case(l.name, name)) return &l;
    // Here the names differ in ASCII case alone. That is harmless for bare names, but quoted ones
    // may be case-sensitive, so "Orders" and "orders" conflict while Orders and orders do not.
    if (l.name != name && l.name.find_first_of("\"'[`") != std::string::npos) return &l;
    // Compares the SQL as it was brought, not the body, because lifting may have cut a WITH clause
    // from the stored body.
    if (utf8::trim_white_space(l.source) != utf8::trim_white_space(source)) return &l;
  }
  return nullptr;
}

std::string describe_collisions(std::string_view label,
                                const std::vector<std::pair<std::string, const LiftedCte*>>& pairs) {
  std::string out;
  for (const auto& [name, cte] : pairs) {
    if (!out.empty()) out += "; ";
    out += "CTE '" + name + "' of " + std::string(label) + " collides with CTE '" + cte->name + "' of " + cte->owner;
  }
  return out;
}

bool has_key(const LiftContext& ctx, std::string_view key) {
  for (const LiftedCte& l : ctx.lifted)
    if (l.key == key) return true;
  return false;
}

void add_lifted_slice(LiftContext& ctx, std::string key, std::string_view name, std::string_view body,
                      std::string_view owner) {
  if (has_key(ctx, key)) return;
  ctx.lifted.push_back({std::move(key), std::string(name), std::string(body), std::string(body), std::string(owner)});
}

// The way out when a WITH clause stays in the body. Other dialects get the statement back
// unchanged apart from its trailing semicolon. With lifting enabled, T-SQL gets an error if a
// leading WITH is left, naming the collision when there is one.
BodyResult finish_cte_body(const ScanFlags& flags, std::string_view sql, bool enabled, std::string_view label,
                           const std::optional<std::string>& collision) {
  std::string_view s = statement_without_trailing_semicolon(sql, flags);
  if (enabled && flags.bracket_identifiers && leading_with_end(s).found) {
    if (collision)
      return make_err(*collision +
                      "; T-SQL does not allow a nested WITH, so rename the CTE in the model or the fixture so the names "
                      "are unique");
    return make_err("the WITH clause of " + std::string(label) +
                    " cannot be lifted into the test query, and T-SQL does not allow a nested WITH; use plain `name "
                    "AS (...)` CTEs without RECURSIVE or MATERIALIZED");
  }
  return std::string(s);
}

std::vector<std::size_t> conflicting_slices(const std::vector<LiftedCte>& lifted, const std::vector<CteSlice>& slices,
                                            const std::vector<bool>& keep) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < std::min(slices.size(), keep.size()); ++i)
    if (keep[i] && find_lifted_conflict(lifted, slices[i].name, slices[i].head, slices[i].body)) out.push_back(i);
  return out;
}

// The counter lives in the context, so later steps continue the numbering. If __vnt_cte_0 is
// already used in the statement or the lifted list, the next free number is taken.
std::string generate_cte_name(LiftContext& ctx, const std::set<std::string>& taken) {
  for (;;) {
    std::string candidate = "__vnt_cte_" + std::to_string(ctx.counter++);
    if (!taken.contains(candidate) && !has_key(ctx, candidate)) return candidate;
  }
}

std::optional<std::string> rename_conflicting_ctes(LiftContext& ctx, std::string_view sql,
                                                   const std::vector<CteSlice>& slices,
                                                   const std::vector<std::size_t>& indices) {
  if (!ctx.tsql()) return std::nullopt;
  // Collected from the whole statement, so that a generated name cannot capture an identifier the
  // statement already uses.
  std::set<std::string> taken = referenced_identifiers(sql, ctx.flags);
  std::vector<CteRename> renames;
  for (std::size_t i : indices) renames.push_back({generate_cte_name(ctx, taken), i});
  return rename_ctes(sql, slices, renames, ctx.flags);
}

BodyResult lift_nested(LiftContext& ctx, std::string_view sql, std::string_view label, bool tsql_form);

// Conflicting slices: renamed and lifted again from the start, or refused
// with the collision text.
BodyResult lift_after_conflicts(LiftContext& ctx, std::string_view s, const CteSlices& cut,
                                const std::vector<std::size_t>& conflicts, std::string_view label, bool tsql_form) {
  // The slices were cut from the old text, so lifting starts over on the renamed one. A rename can
  // also alter the body of a slice that reads the renamed CTE, and that slice may then conflict in
  // the next round. Each round nests deeper, hence the stack growth.
  if (auto renamed = rename_conflicting_ctes(ctx, s, cut.slices, conflicts))
    return with_stack_growth([&] { return lift_nested(ctx, *renamed, label, tsql_form); });
  std::vector<std::pair<std::string, const LiftedCte*>> pairs;
  // The list has not changed since these slices were found in conflict, so the lookup finds its
  // entry again and describe_collisions can dereference it.
  for (std::size_t i : conflicts)
    pairs.emplace_back(std::string(cut.slices[i].head),
                       find_lifted_conflict(ctx.lifted, cut.slices[i].name, cut.slices[i].head, cut.slices[i].body));
  return finish_cte_body(ctx.flags, s, true, label, describe_collisions(label, pairs));
}

// The leading WITH clause of a step body moved into the lifted list. The
// T-SQL form (for lifted pairs) keeps only the slices the statement uses.
BodyResult lift_nested(LiftContext& ctx, std::string_view sql, std::string_view label, bool tsql_form) {
  std::string_view s = tsql_form ? sql : statement_without_trailing_semicolon(sql, ctx.flags);
  if (!leading_with_end(s).found) return std::string(s);
  SplitResult split = split_leading_with(s, ctx.flags);
  auto* cut = std::get_if<std::optional<CteSlices>>(&split);
  if (!cut || !*cut) return finish_cte_body(ctx.flags, s, true, label, std::nullopt);
  const CteSlices& slices = **cut;
  // Pairs in T-SQL form drop slices their statement does not use; such slices cannot cause a
  // conflict either.
  std::vector<bool> keep =
      tsql_form ? used_cte_flags(slices, ctx.flags) : std::vector<bool>(slices.slices.size(), true);
  std::vector<std::size_t> conflicts = conflicting_slices(ctx.lifted, slices.slices, keep);
  if (!conflicts.empty()) return lift_after_conflicts(ctx, s, slices, conflicts, label, tsql_form);
  // Two slices with one name inside the same clause cannot both enter the list, so the clause
  // stays where it is, or is refused in T-SQL.
  if (!tsql_form)
    for (std::size_t i = 0; i < slices.slices.size(); ++i)
      for (std::size_t j = i + 1; j < slices.slices.size(); ++j)
        if (slices.slices[i].name == slices.slices[j].name)
          return finish_cte_body(ctx.flags, s, true, label, std::nullopt);
  // The checks above come first, so a refused clause leaves nothing half lifted. Adding in written
  // order keeps a CTE behind the ones it reads.
  for (std::size_t i = 0; i < slices.slices.size(); ++i)
    if (keep[i]) add_lifted_slice(ctx, slices.slices[i].name, slices.slices[i].head, slices.slices[i].body, label);
  return std::string(slices.tail);
}

BodyResult lift_nested_with(LiftContext& ctx, std::string_view sql, bool enabled, std::string_view label) {
  if (!enabled) return std::string(statement_without_trailing_semicolon(sql, ctx.flags));
  return lift_nested(ctx, sql, label, false);
}

// Returns the collision text, empty when the pairs went in, or an error. Conflicts with earlier
// entries are gathered before anything is added, so one message names them all.
Outcome lift_cte_list(LiftContext& ctx, const std::vector<NamedSql>& pairs, bool enabled, std::string_view label) {
  std::vector<std::string> keys;
  for (const auto& [name, sql] : pairs) keys.push_back(lifted_cte_key(name));
  std::vector<std::pair<std::string, const LiftedCte*>> hits;
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (const LiftedCte* hit = find_lifted_conflict(ctx.lifted, keys[i], pairs[i].first, pairs[i].second))
      hits.emplace_back(pairs[i].first, hit);
  if (!hits.empty()) return std::optional<std::string>(describe_collisions(label, hits));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [name, sql] = pairs[i];
    if (has_key(ctx, keys[i])) continue;
    // Turns the marker name into wording for messages: __source__raw_orders is owned by source
    // 'raw_orders'. The offsets 7, 10 and 8 are the prefix lengths.
    const std::string bare = CteNames::name_of(name);
    std::string_view n = bare;
    std::string owner = n.starts_with("__ref__")      ? fill_owner("model", n.substr(7))
                        : n.starts_with("__source__") ? fill_owner("source", n.substr(10))
                        : n.starts_with("__seed__")   ? fill_owner("seed", n.substr(8))
                                                      : fill_owner("CTE", n);
    std::string body = sql;
    if (enabled && ctx.tsql()) {
      VANTREL_ASSIGN_OR_RETURN(body, lift_nested(ctx, sql, owner, true));
    }
    // Lifting the pair's own WITH clause may have added an entry under this key, which the first
    // check could not see. finish_cte_body decides whether that is already an error for the
    // dialect.
    if (const LiftedCte* hit = find_lifted_conflict(ctx.lifted, keys[i], name, sql)) {
      std::string text = describe_collisions(owner, {{name, hit}});
      VANTREL_TRY(finish_cte_body(ctx.flags, sql, enabled, owner, text));
      return std::optional<std::string>(std::move(text));
    }
    // The pair follows the CTEs lifted out of it, so its definition comes after theirs. The
    // original SQL is kept as the source for later comparisons.
    ctx.lifted.push_back({keys[i], name, std::move(body), sql, std::move(owner)});
  }
  return std::optional<std::string>();
}

std::string model_label(const ChainStep& step) { return "model '" + step.model_name + "'"; }

}  // namespace

// With a list, the comparison body is used once the pairs are lifted. On a collision the complete
// resolved_sql is used instead.
BodyResult actual_cte_body(LiftContext& ctx, const ChainStep& step, bool enabled) {
  std::string label = model_label(step);
  if (!step.lifted_ctes.empty()) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::string> collision, lift_cte_list(ctx, step.lifted_ctes, enabled, label));
    if (collision) return finish_cte_body(ctx.flags, step.resolved_sql, enabled, label, collision);
    return lift_nested_with(ctx, step.comparison_body_sql ? *step.comparison_body_sql : step.resolved_sql, enabled,
                            label);
  }
  return lift_nested_with(ctx, step.resolved_sql, enabled, label);
}

BodyResult expected_cte_body(LiftContext& ctx, const ChainStep& step, std::string_view expected_sql, bool enabled) {
  std::string label = "the expected rows of model '" + step.model_name + "'";
  if (!step.expected_lifted_ctes.empty()) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::string> collision,
                             lift_cte_list(ctx, step.expected_lifted_ctes, enabled, label));
    // The pairs did not go into the list as a whole, so they are put back in front of the expected
    // SQL to keep its names defined.
    if (collision)
      return finish_cte_body(ctx.flags, prepend_ctes(step.expected_lifted_ctes, expected_sql), enabled, label,
                             collision);
  }
  return lift_nested_with(ctx, expected_sql, enabled, label);
}

BodyResult assertion_cte_body(LiftContext& ctx, const AssertionStep& a, bool enabled, std::string_view label) {
  std::string_view body = a.comparison_body_sql ? *a.comparison_body_sql : a.resolved_sql;
  if (!a.lifted_ctes.empty()) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::string> collision, lift_cte_list(ctx, a.lifted_ctes, enabled, label));
    if (collision) return finish_cte_body(ctx.flags, a.resolved_sql, enabled, label, collision);
  }
  return lift_nested_with(ctx, body, enabled, label);
}

// The counter is not reset along with the list, so names generated later from the same context do
// not repeat earlier ones.
std::vector<std::string> lifted_cte_definitions(LiftContext& ctx) {
  std::vector<std::string> out;
  for (const LiftedCte& l : ctx.lifted) out.push_back(render_cte_definition(l.name, l.body));
  ctx.lifted.clear();
  return out;
}

}  // namespace vantrel::sqltest

/*
 * Walks each parsed SELECT for its ranking windows and can raise two findings per window: too many
 * sort keys, and an order that covers no known row key. Positions of the function names are
 * gathered from the tokens first, because the verdict comes from the syntax tree while the
 * reported span comes from the token list. For each window the ordering OVER clause is resolved
 * through named windows, its columns are compared with the keys derived for the SELECT, and only
 * then is a token picked. The RowKeyContext must therefore be built before the check runs.
 */
#include "native/services/lint/ranking_windows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/diagnostics.h"
#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;
namespace ast = varilex::ast;

constexpr std::string_view kReason = "Choosing a priority column and tie-breaker requires author intent";
constexpr std::string_view kUniqueMessage = "Ranking window order is not proven unique within its partition";
constexpr std::string_view kUniqueReason = "Declaring a key or adding a tie-breaker requires author intent";
constexpr std::string_view kUniqueRemediation =
    "PARTITION BY and ORDER BY must together cover a declared key of the ranked rows. End the ORDER BY with a unique "
    "tie-breaker column, or declare the key upstream. A key qualifies when it is a `unique` column audit on a column "
    "that is also non-null (a `not_null` audit or `nullable false`), or the `unique_key` of an incremental `merge` "
    "model or of a `delete_insert` model without a cursor; snapshot, append, microbatch and cursor-ranged "
    "`unique_key`s do not prove one row per key. If the rows have no unique column, build one in the upstream model "
    "from the columns that identify a row (for example `HASH(source_partition, source_offset, line_index) AS "
    "row_key`), declare it with a `unique` audit, and order by it last.";
constexpr std::string_view kFixedRemediation =
    "Order by the one or two columns that decide which row wins, then a unique row key as the final tie-breaker. If "
    "the rows have no unique column, build one in the upstream model from the columns that identify a row (for "
    "example `HASH(source_partition, source_offset, line_index) AS row_key`) and declare it with a `unique` audit, "
    "so VNTRSQL018 can prove the order is deterministic. If the order genuinely needs more keys, raise "
    "`max_ranking_order_by` for the project.";

// Doubles as the filter: any function outside these five gives nullopt and its window is skipped.
// The names are upper case because they are also the lookup keys into the token index, which is
// built from upper-cased token text.
std::optional<std::string> ranking_name(const Expression& function) {
  switch (function.kind()) {
    case ExpressionKind::RowNumber:
      return "ROW_NUMBER";
    case ExpressionKind::Rank:
      return "RANK";
    case ExpressionKind::DenseRank:
      return "DENSE_RANK";
    case ExpressionKind::FirstValue:
      return "FIRST_VALUE";
    case ExpressionKind::LastValue:
      return "LAST_VALUE";
    default:
      return std::nullopt;
  }
}

// The OVER clause that orders the window: its own, or the named window's,
// followed through the SELECT's WINDOW clause.
const ast::Over* effective_spec(const ast::Over& own, const ast::Select& select) {
  // With `OVER w` and `WINDOW w AS (v), v AS (ORDER BY a)` the loop goes from w to v and returns
  // v's clause. The result points into the syntax tree and must not outlive it.
  const ast::Over* spec = &own;
  std::set<std::string> seen;
  while (spec->order_by.empty() && spec->window_name) {
    std::string name = ascii_lower(spec->window_name->name);
    // A cycle such as `a AS (b), b AS (a)` fails the insert on the second visit to a name; without
    // that check the loop would not end.
    if (!seen.insert(name).second || !select.windows) return nullptr;
    const ast::Over* next = nullptr;
    for (const ast::NamedWindow& w : *select.windows)
      if (ascii_lower(w.name.name) == name) {
        next = &w.spec;
        break;
      }
    if (next == nullptr) return nullptr;
    spec = next;
  }
  return spec;
}

// Finds the source position that ties a window to its function token. PARTITION BY is searched
// first because it is written before ORDER BY. Columns without a span are passed over, and a
// window with no positioned column, such as `ORDER BY 1`, gives nullopt.
std::optional<std::uint64_t> first_column_start(const ast::Over& spec) {
  auto scan = [](const Expression& root) -> std::optional<std::uint64_t> {
    varilex::DfsIter it(root);
    while (const Expression* node = it.next())
      if (node->is(ExpressionKind::Column)) {
        const auto& c = node->as<ast::Column>();
        if (c.span) return c.span->start();
      }
    return std::nullopt;
  };
  for (const Expression& e : spec.partition_by)
    if (auto s = scan(e)) return s;
  for (const ast::Ordered& o : spec.order_by)
    if (auto s = scan(o.this_)) return s;
  return std::nullopt;
}

// Every column of the window's PARTITION BY, then of its ORDER BY.
std::vector<KeyColumn> window_key_columns(const ast::Over& spec) {
  std::vector<KeyColumn> out;
  auto scan = [&](const Expression& root) {
    varilex::DfsIter it(root);
    while (const Expression* node = it.next())
      if (node->is(ExpressionKind::Column)) {
        const auto& c = node->as<ast::Column>();
        // Left unset for a bare column, which any_key_covered then accepts for any source.
        std::optional<std::string> qualifier;
        if (c.table) qualifier = ascii_lower(c.table->name);
        out.emplace_back(std::move(qualifier), ascii_lower(c.name.name));
      }
  };
  for (const Expression& e : spec.partition_by) scan(e);
  for (const ast::Ordered& o : spec.order_by) scan(o.this_);
  return out;
}


}  // namespace

std::vector<LintDiagnostic> check_ranking_windows(const varilex::Statements& statements, Tokens tokens,
                                                  std::uint64_t max_ranking_order_by, RankingRules rules,
                                                  const RowKeyContext& keys) {
  std::map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string up = ascii_upper(tokens[i].text);
    if (up == "ROW_NUMBER" || up == "RANK" || up == "DENSE_RANK" || up == "FIRST_VALUE" || up == "LAST_VALUE")
      by_name[up].push_back(i);
  }
  std::set<std::size_t> used;
  // `used` only grows, so a candidate once passed over never becomes free again and the search can
  // resume where it stopped.
  std::map<std::string, std::size_t> first_free;  // per name, no candidate before it is free
  std::vector<LintDiagnostic> out;
  const SqlRuleInfo& rule = sql_rule(SqlRule::LongRankingOrder);
  for (const Expression& statement : statements) {
    varilex::DfsIter outer(statement);
    while (const Expression* node = outer.next()) {
      if (!node->is(ExpressionKind::Select)) continue;
      const auto& select = node->as<ast::Select>();
      varilex::DfsIter inner(*node);
      while (const Expression* w = inner.next()) {
        if (!w->is(ExpressionKind::WindowFunction)) continue;
        const auto& window = w->as<ast::WindowFunction>();
        auto name = ranking_name(window.this_);
        if (!name) continue;
        const ast::Over* spec = effective_spec(window.over, select);
        if (spec == nullptr || spec->order_by.empty()) continue;
        std::size_t n = spec->order_by.size();
        // The limit itself is allowed: with a maximum of 2, two keys pass and three are reported.
        bool too_many = rules.too_many_keys && n > max_ranking_order_by;
        // RANK and DENSE_RANK are left out because they give tied rows the same number, so ties do
        // not make their result arbitrary.
        bool picks_row = *name == "ROW_NUMBER" || *name == "FIRST_VALUE" || *name == "LAST_VALUE";
        bool not_unique = rules.not_unique && picks_row &&
                          !any_key_covered(source_row_keys(keys, *node), window_key_columns(*spec));
        if (!too_many && !not_unique) continue;
        // The function-name token: the last one before the first column of
        // the window, else the first one not yet taken.
        const std::vector<std::size_t>& candidates = by_name[*name];
        std::optional<std::size_t> chosen;
        // With ROW_NUMBER tokens starting at 7 and 60 and the first column at 85, the partition
        // point is the end of the list and the token at 60 is chosen. With the column at 30 it
        // would be the one at 7.
        if (auto anchor = first_column_start(*spec)) {
          // Candidates are in token order, so their starts rise.
          auto after = std::partition_point(candidates.begin(), candidates.end(),
                                            [&](std::size_t i) { return tokens[i].span.start() < *anchor; });
          if (after != candidates.begin()) chosen = *(after - 1);
        }
        if (!chosen) {
          std::size_t& next = first_free[*name];
          while (next < candidates.size() && used.contains(candidates[next])) ++next;
          if (next < candidates.size()) chosen = candidates[next];
        }
        // When no token was found, start and end keep their default of 0 and the finding is still
        // reported.
        LintDiagnostic d;
        if (chosen) {
          used.insert(*chosen);
          d.start = tokens[*chosen].span.start();
          d.end = tokens[*chosen].span.end();
        }
        if (too_many) {
          // Copied rather than moved, since the uniqueness finding below may still need the same
          // span from `d`.
          LintDiagnostic many = d;
          many.code = rule.code;
          many.message = rule.message;
          many.remediation = rule.remediation;
          std::string allow = "To allow " + std::to_string(n) + " sort keys (the current value is " +
                              std::to_string(max_ranking_order_by) + ")";
          // Built per finding because it quotes the actual key count, so the text is stored in an
          // owned string; the other texts are views.
          many.built_remediation =
              std::string(kFixedRemediation) + " " + threshold_hint(allow, "max_ranking_order_by", n);
          many.fix_unavailable_reason = kReason;
          out.push_back(std::move(many));
        }
        if (not_unique) {
          d.code = sql_rule(SqlRule::UnorderedRowNumber).code;
          d.message = kUniqueMessage;
          d.remediation = kUniqueRemediation;
          d.fix_unavailable_reason = kUniqueReason;
          out.push_back(std::move(d));
        }
      }
    }
  }
  return out;
}

}  // namespace vantrel::lint

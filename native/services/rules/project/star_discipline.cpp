#include "native/services/rules/project/star_discipline.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/scopes.h"
#include "sql/ast/records.h"
#include "sql/support/ascii.h"
#include "sql/support/glob.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;
using varilex::ExpressionKind;
using Position = std::pair<std::uint64_t, std::uint64_t>;

namespace {

constexpr std::string_view kMixedStarRemediation =
    "SELECT *, a, b mixes a passthrough star with derived columns. The * exemption permits a lone SELECT * only. "
    "Move a and b into an earlier CTE so they are computed upstream, leaving the final select a pure SELECT *. If "
    "you need those columns in the output, drop the * exemption and enumerate every column explicitly.";

// A span holds the position just after its last character, and a star ends
// with its one-character `*`.
Position star_token(const varilex::Span& span) {
  return {span.line(), span.column() > 1 ? span.column() - 1 : 1};
}

// Where the `*` of a select-list item is written: `*`, t.* or expr.*. A star
// without a place is one the parser made up (a VALUES body read as
// SELECT * FROM (VALUES ...), a FROM-first query); no `*` of the model's SQL
// stands behind it, so it is no wildcard item.
std::optional<Position> wildcard_position(const Expression& item) {
  const Expression& e = unaliased(item);
  if (!is_wildcard_item(e)) return std::nullopt;
  const std::optional<varilex::Span>& span =
      e.kind() == ExpressionKind::Star ? e.as<ast::Star>().span : e.as<ast::DotAccess>().field.span;
  return span ? std::optional(star_token(*span)) : std::nullopt;
}

void add_wildcard_positions(const ast::Select& select, std::set<Position>& out) {
  for (const Expression& item : select.expressions)
    if (auto at = wildcard_position(item)) out.insert(*at);
}

// One FROM item and no join.
const Expression* single_from_item(const ast::Select& select) {
  if (!select.from || select.from->expressions.size() != 1 || !select.joins.empty()) return nullptr;
  return &select.from->expressions.front();
}

// A PIVOT whose values are found when it runs (IN ANY) rather than listed or
// read from a subquery.
bool is_dynamic_pivot(const Expression& relation) {
  const auto* pivot = relation.get_if<ast::Pivot>();
  if (!pivot || pivot->unpivot) return false;
  return std::any_of(pivot->fields.begin(), pivot->fields.end(), [](const Expression& field) {
    const auto* in = field.get_if<ast::In>();
    return in && in->expressions.size() == 1 && in->expressions.front().kind() == ExpressionKind::PivotAny;
  });
}

}  // namespace

bool dynamic_pivot_star_allowed(const Expression& scope, const Expression& model_query, const Model& model) {
  const auto* select = scope.get_if<ast::Select>();
  if (!select) return false;
  const Expression* from = single_from_item(*select);
  if (!from) return false;
  if (select->expressions.size() == 1 && is_dynamic_pivot(*from)) return true;
  if (&scope != &model_query || !model.dynamic_columns_proven) return false;
  if (!select->with || select->with->ctes.empty()) return false;
  const auto* table = from->get_if<ast::TableRef>();
  return table && !table->schema && !table->catalog &&
         ascii::iequals(table->name.name, select->with->ctes.back().alias.name);
}

std::optional<std::string> check_select_star(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                             std::vector<Fault>& findings) {
  const Model& model = context.model;
  // "*" and "?" cross "/" here: a pattern covers whole folders of models.
  bool allowed = false;
  for (const SelectStarAllow& allow : context.config.select_star_allow)
    for (const std::string& pattern : allow.paths) {
      auto glob = Glob::compile(pattern, GlobSettings{false, true});
      if (!glob.ok()) return std::move(glob.error());
      allowed = allowed || glob.value().matches(model.relative_path);
    }

  // The stars of plain import CTEs pass their dependency through unchanged.
  std::set<Position> exempt;
  if (const ast::With* with = query_with(context.query)) {
    const std::vector<ImportCteRecord>& records = context.dependencies.import_ctes;
    std::size_t count = std::min(records.size(), with->ctes.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (!records[i].pure) continue;
      for (const Expression* scope : collect_scope_tree(with->ctes[i].this_))
        if (const auto* select = scope->get_if<ast::Select>()) add_wildcard_positions(*select, exempt);
    }
  }

  for (const Expression* scope : collect_scope_tree(context.query)) {
    const auto* select = scope->get_if<ast::Select>();
    if (!select || dynamic_pivot_star_allowed(*scope, context.query, model)) continue;
    for (const Expression& item : select->expressions) {
      std::optional<Position> at = wildcard_position(item);
      if (!at || exempt.contains(*at)) continue;
      if (allowed && select->expressions.size() == 1) continue;
      Fault fault = make_finding(model, entry, *at);
      if (allowed) fault.remediation = kMixedStarRemediation;
      push_finding(findings, std::move(fault));
    }
  }
  return std::nullopt;
}

}  // namespace vantrel::rules

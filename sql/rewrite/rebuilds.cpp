// The table of per-kind rebuilds: for each kind, its record and the fields
// rewritten, in order. Every field a row does not name is left exactly as it
// was, even where it can hold expressions (a SELECT's LIMIT, a cast's
// FORMAT, ...): those nodes never meet the per-node step.
#include <array>
#include <string>

#include "sql/rewrite/field_steps.h"
#include "sql/rewrite/rewrite_kinds.h"
#include "sql/support/internal_failure.h"

namespace varilex::rewrite {

namespace {

using namespace steps;
using ast::Select;
using K = ExpressionKind;

// The named windows of a SELECT: only the ORDER BY of each window's spec.
struct SelectWindows {
  static Done run(Select& r, Ctx& ctx) {
    if (!r.windows) return vantrel::ok_unit();
    for (ast::NamedWindow& w : *r.windows)
      w.spec.order_by = rewrite_ordered_list_lenient(std::move(w.spec.order_by), ctx);
    return vantrel::ok_unit();
  }
};

// A set operation with a WITH or an ORDER BY (plain ones the driver opens).
template <class R>
constexpr RebuildFn set_operation =
    rebuild<R, Child<&R::left>, Child<&R::right>, QueryOrderBy<&R::order_by>, QueryWith<&R::with>>;

template <class R>
constexpr RebuildFn cast_like = rebuild<R, Child<&R::this_>, Type<&R::to>>;

template <class R>
constexpr RebuildFn binary_func = rebuild<R, Child<&R::this_>, Child<&R::expression>>;

constexpr RebuildEntry kRebuilds[] = {
    // Queries and table references.
    {"table", rebuild<ast::TableRef, Wrapped<&ast::TableRef::when, K::HistoricalData>,
                      Wrapped<&ast::TableRef::changes, K::Changes>>},
    {"select",
     rebuild<Select, ExprList<&Select::expressions>, ClauseList<&Select::from, &ast::From::expressions>,
             Joins<&Select::joins>, LateralViews<&Select::lateral_views>,
             ClauseChild<&Select::where_clause, &ast::Where::this_>,
             ClauseList<&Select::group_by, &ast::GroupBy::expressions>,
             ClauseChild<&Select::having, &ast::Having::this_>, QueryWith<&Select::with>,
             QueryOrderBy<&Select::order_by>, SelectWindows, ClauseChild<&Select::qualify, &ast::Qualify::this_>>},
    {"union", set_operation<ast::Union>},
    {"intersect", set_operation<ast::Intersect>},
    {"except", set_operation<ast::Except>},
    {"pipe_operator", rebuild<ast::PipeOperator, Child<&ast::PipeOperator::this_>,
                              Child<&ast::PipeOperator::expression>>},
    {"joined_table", rebuild<ast::JoinedTable, Child<&ast::JoinedTable::left>, Joins<&ast::JoinedTable::joins>,
                             LateralViews<&ast::JoinedTable::lateral_views>>},
    {"with", rebuild<ast::With, CteListLenient<&ast::With::ctes>>},
    {"cte", rebuild<ast::Cte, Child<&ast::Cte::this_>>},
    {"unnest", rebuild<ast::UnnestFunc, Child<&ast::UnnestFunc::this_>, ExprList<&ast::UnnestFunc::expressions>>},
    {"changes", rebuild<ast::Changes, OptChild<&ast::Changes::at_before>, OptChild<&ast::Changes::end>>},
    {"lateral", rebuild<ast::Lateral, Child<&ast::Lateral::this_>>},
    {"historical_data", rebuild<ast::HistoricalData, Child<&ast::HistoricalData::expression>>},
    // Casts, conditionals and predicates.
    {"cast", cast_like<ast::Cast>},
    {"try_cast", cast_like<ast::Cast>},
    {"safe_cast", cast_like<ast::Cast>},
    {"case", rebuild<ast::Case, OptChild<&ast::Case::operand>, CaseBranches<&ast::Case::whens>,
                     OptChild<&ast::Case::else_>>},
    {"in", rebuild<ast::In, Child<&ast::In::this_>, ExprList<&ast::In::expressions>, OptChild<&ast::In::query>>},
    {"between", rebuild<ast::Between, Child<&ast::Between::this_>, Child<&ast::Between::low>,
                        Child<&ast::Between::high>>},
    {"if_func", rebuild<ast::IfFunc, Child<&ast::IfFunc::condition>, Child<&ast::IfFunc::true_value>,
                        OptChild<&ast::IfFunc::false_value>>},
    {"if_null", binary_func<ast::BinaryFunc>},
    {"nvl", binary_func<ast::BinaryFunc>},
    {"lambda", rebuild<ast::LambdaExpr, Child<&ast::LambdaExpr::body>>},
    {"named_argument", rebuild<ast::NamedArgument, Child<&ast::NamedArgument::value>>},
};

using RebuildTable = std::array<RebuildFn, kExpressionKindCount>;

RebuildTable build_rebuilds() {
  RebuildTable table{};
  for (const RebuildEntry& e : kRebuilds) {
    bool found = false;
    for (std::size_t i = 0; i < kExpressionKindCount && !found; ++i) {
      if (kind_key(static_cast<ExpressionKind>(i)) != e.key) continue;
      if (rewrite_route(static_cast<ExpressionKind>(i)) != RewriteRoute::Rebuild &&
          rewrite_route(static_cast<ExpressionKind>(i)) != RewriteRoute::OpenIfPlain)
        vantrel::internal_failure("identifier rewrite: a rebuild for a kind the driver never hands over: " +
                                  std::string(e.key));
      table[i] = e.run;
      found = true;
    }
    if (!found) vantrel::internal_failure("identifier rewrite: no node kind has the key " + std::string(e.key));
  }
  return table;
}

}  // namespace

RebuildFn rebuild_of(ExpressionKind kind) noexcept {
  static const RebuildTable table = build_rebuilds();
  return table[static_cast<std::size_t>(kind)];
}

}  // namespace varilex::rewrite

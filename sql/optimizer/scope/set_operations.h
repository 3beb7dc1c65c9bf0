// One view of UNION, INTERSECT and EXCEPT: the three kinds have records of
// their own with the same fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"

namespace varilex::optimizer {

template <class E, class W, class S, class X>
struct SetOperationFields {
  E* left;
  E* right;
  W* with;  // std::optional<ast::With>
  bool by_name;
  bool corresponding;
  bool strict;
  const S* side;
  const S* kind;
  const X* on_columns;
};

using SetOperationView =
    SetOperationFields<const Expression, const std::optional<ast::With>, std::optional<std::string>,
                       std::vector<Expression>>;
using MutableSetOperation =
    SetOperationFields<Expression, std::optional<ast::With>, std::optional<std::string>, std::vector<Expression>>;

// Inline: the walks ask these of nearly every node they meet.
inline bool is_set_operation(const Expression& e) noexcept {
  const ExpressionKind k = e.kind();
  return k == ExpressionKind::Union || k == ExpressionKind::Intersect || k == ExpressionKind::Except;
}
// SELECT or a set operation.
inline bool is_query(const Expression& e) noexcept { return e.is(ExpressionKind::Select) || is_set_operation(e); }
// The fields of a set operation node; the node must be one.
SetOperationView set_operation_view(const Expression& e);
MutableSetOperation set_operation_fields(Expression& e);
// The WITH clause of a SELECT or a set operation; null when it has none or
// `e` is no query.
const ast::With* query_with_clause(const Expression& e);

}  // namespace varilex::optimizer

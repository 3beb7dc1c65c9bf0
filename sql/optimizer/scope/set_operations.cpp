#include "sql/optimizer/scope/set_operations.h"

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"

namespace varilex::optimizer {

namespace {

// A comment the operation has no place for (after its operator words) is
// held by a wrapper around an operand; readers see the operand itself.
Expression* without_comments(Expression* e) { return &ast::unwrap_annotated(*e); }

template <class R>
MutableSetOperation fields_of(R& r) {
  return {without_comments(&r.left), without_comments(&r.right), &r.with, r.by_name, r.corresponding, r.strict,
          &r.side, &r.kind, &r.on_columns};
}

}  // namespace

MutableSetOperation set_operation_fields(Expression& e) {
  switch (e.kind()) {
    case ExpressionKind::Union:
      return fields_of(e.as<ast::Union>());
    case ExpressionKind::Intersect:
      return fields_of(e.as<ast::Intersect>());
    default:
      return fields_of(e.as<ast::Except>());
  }
}

SetOperationView set_operation_view(const Expression& e) {
  MutableSetOperation m = set_operation_fields(const_cast<Expression&>(e));
  return {m.left, m.right, m.with, m.by_name, m.corresponding, m.strict, m.side, m.kind, m.on_columns};
}

const ast::With* query_with_clause(const Expression& e) {
  if (e.is(ExpressionKind::Select)) return e.as<ast::Select>().with ? &*e.as<ast::Select>().with : nullptr;
  if (is_set_operation(e)) {
    const auto* w = set_operation_view(e).with;
    return *w ? &**w : nullptr;
  }
  return nullptr;
}

}  // namespace varilex::optimizer

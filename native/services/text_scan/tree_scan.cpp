/*
 * Walks a list of expressions and stops at the first that is no constant; a minus sign is looked
 * through one level, so -1 passes and -(-1) does not.
 */
#include "native/services/text_scan/tree_scan.h"

#include "sql/ast/records.h"

namespace vantrel::text_scan {

bool all_constant_expressions(std::span<const varilex::Expression> expressions) {
  using varilex::ExpressionKind;
  for (const varilex::Expression& e : expressions) {
    bool constant = e.is(ExpressionKind::Literal) || e.is(ExpressionKind::Boolean) || e.is(ExpressionKind::Null) ||
                    (e.is(ExpressionKind::Neg) && e.as<varilex::ast::UnaryOp>().this_.is(ExpressionKind::Literal));
    if (!constant) return false;
  }
  return true;
}

}  // namespace vantrel::text_scan

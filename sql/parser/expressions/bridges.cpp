// TEMPORARY BRIDGES. Weak bodies of two entries that the query parser owns
// but that the operator-expression grammar calls (a method call's argument
// list, NEXT VALUE FOR's ordering). The owner's definition replaces each at
// link time; delete this file once the query parser provides them.
#include "sql/parser/expressions/expr_internal.h"

#define VARILEX_BRIDGE __attribute__((weak))

namespace varilex {

using namespace expr_detail;

VARILEX_BRIDGE ParseResult<std::vector<Expression>> parse_settings_list(Parser& p) {
  return parse_function_arguments(p);
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_order_by(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::OrderBy)) {
    if (!p.eat(T::Order)) return Out{};
    p.eat(T::By);
  }
  ast::OrderBy ob;
  VANTREL_ASSIGN_OR_RETURN(ob.expressions, parse_ordered_list(p));
  return Out{Expression::make(K::OrderBy, std::move(ob))};
}

}  // namespace varilex

// The DEFINE list of MATCH_RECOGNIZE: name AS condition, ...
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex {

using namespace expr_detail;

// Reads at least one definition and keeps them in source order, repeated names included. A comma
// commits the loop to another name, so the list ends at the first condition without one after it.
ParseResult<std::vector<std::pair<ast::Identifier, Expression>>> parse_pattern_definitions(Parser& p) {
  std::vector<std::pair<ast::Identifier, Expression>> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
    VANTREL_TRY(expect_kind(p, T::As));
    VANTREL_ASSIGN_OR_RETURN(Expression condition, grown_expression(p));
    out.emplace_back(std::move(name), std::move(condition));
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace varilex

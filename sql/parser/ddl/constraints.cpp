// Table constraints of CREATE TABLE and ALTER TABLE. Not read yet: refused by
// name, so that no table body is parsed into a partial tree.
#include "sql/parser/ddl/ddl_internal.h"

namespace varilex {

ParseResult<Expression> parse_table_constraint(Parser& p, std::optional<ast::Identifier> /*name*/) {
  return vantrel::make_err(unsupported_syntax_error(p, "table constraint"));
}

}  // namespace varilex

// The elements of a table body (columns, constraints, LIKE, INDEX ...).
// Nothing at the end of the body; every element is refused by name until
// its reader is written, so that no table body is parsed into a partial tree.
#include "sql/parser/ddl/ddl_internal.h"

namespace varilex {

using namespace ddl_detail;

ParseResult<std::optional<Expression>> parse_table_element(Parser& p) {
  if (p.at_end() || p.check(T::RParen) || p.check(T::Comma)) return std::optional<Expression>{};
  return vantrel::make_err(unsupported_syntax_error(p, "table element"));
}

}  // namespace varilex

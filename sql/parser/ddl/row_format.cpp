// ROW FORMAT bodies (SERDE and DELIMITED). Not read yet: refused by name.
#include "sql/parser/ddl/ddl_internal.h"

namespace varilex {

using namespace ddl_detail;

ParseResult<Expression> parse_row_format(Parser& p) {
  return vantrel::make_err(unsupported_syntax_error(p, "ROW FORMAT"));
}

}  // namespace varilex

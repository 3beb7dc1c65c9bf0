// GET @stage/path location [options]: kept as a command, strings and quoted
// names written back with their quotes.
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

namespace varilex {

ParseResult<Expression> parse_get(Parser& p) {
  VANTREL_TRY(advance_token(p));
  return command_from_keyword(p, "GET");
}

}  // namespace varilex

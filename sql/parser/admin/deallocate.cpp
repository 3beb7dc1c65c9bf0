// DEALLOCATE [PREPARE] name | ALL: kept as a command.
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

namespace varilex {

ParseResult<Expression> parse_deallocate_statement(Parser& p) {
  if (!p.at_end()) ++p.cursor;
  if (match_plain_word(p, Word::Prepare)) return command_from_keyword(p, "DEALLOCATE PREPARE");
  return command_from_keyword(p, "DEALLOCATE");
}

}  // namespace varilex

// REFRESH method ON kind [EVERY n unit] [STARTS 'time'] of a materialized
// view (cursor after REFRESH).
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

ParseResult<ast::RefreshTriggerProperty> parse_refresh_trigger(Parser& p) {
  ast::RefreshTriggerProperty refresh;
  VANTREL_ASSIGN_OR_RETURN(std::string method, expect_identifier(p));
  refresh.method = ascii_upper(method);
  VANTREL_TRY(expect_kind(p, TokenType::On));
  VANTREL_ASSIGN_OR_RETURN(std::string kind, expect_identifier(p));
  refresh.kind = ascii_upper(kind);
  if (*refresh.kind != "SCHEDULE") return refresh;
  // EVERY without a number is left to the caller rather than dropped.
  if (check_plain_word(p, Word::Every) && next_is(p, 1, TokenType::Number)) {
    ++p.cursor;
    refresh.every = number_literal(token_text_string(p, p.tokens[p.cursor++]));
    VANTREL_ASSIGN_OR_RETURN(std::string unit, expect_identifier(p));
    refresh.unit = ascii_upper(unit);
  }
  if (match_plain_word(p, Word::Starts)) {
    VANTREL_ASSIGN_OR_RETURN(std::string starts, expect_string(p));
    refresh.starts = string_literal(std::move(starts));
  }
  return refresh;
}

}  // namespace varilex

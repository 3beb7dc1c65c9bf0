// Oracle ANALYZE ... LIST CHAINED ROWS [INTO [TEMPORARY] [UNLOGGED] [TABLE]
// target], after the word LIST; nothing when CHAINED ROWS does not follow.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<std::optional<Expression>> parse_list_chained_rows(Parser& p) {
  using T = TokenType;
  using Out = std::optional<Expression>;
  if (!match_words(p, {Word::Chained, Word::Rows})) return Out{};
  ast::AnalyzeListChainedRows list;
  if (p.eat(T::Into)) {
    p.eat(T::Temporary);
    match_words(p, {Word::Unlogged});
    p.eat(T::Table);
    VANTREL_ASSIGN_OR_RETURN(list.expression, parse_dotted_reference(p));
  }
  return Out{Expression::make(ExpressionKind::AnalyzeListChainedRows, std::move(list))};
}

}  // namespace varilex

// Oracle's VALIDATE REF UPDATE [SET DANGLING TO NULL] and VALIDATE STRUCTURE
// [CASCADE FAST | CASCADE COMPLETE {ONLINE|OFFLINE} [INTO table]] of ANALYZE.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

ParseResult<std::optional<Expression>> parse_analyze_validate(Parser& p, bool& lost) {
  using Out = std::optional<Expression>;
  using T = TokenType;
  ast::AnalyzeValidate v;
  if (match_words(p, {Word::Ref, Word::Update})) {
    v.kind = "REF";
    const bool dangling = match_words(p, {Word::Set, Word::Dangling, Word::To, Word::Null});
    v.this_ = identifier_node(bare_identifier(dangling ? "UPDATE SET DANGLING TO NULL" : "UPDATE"));
    return Out{Expression::make(ExpressionKind::AnalyzeValidate, std::move(v))};
  }
  if (!match_words(p, {Word::Structure})) return Out{};
  v.kind = "STRUCTURE";
  if (match_words(p, {Word::Cascade, Word::Fast})) {
    v.this_ = identifier_node(bare_identifier("CASCADE FAST"));
  } else {
    const bool complete = match_words(p, {Word::Cascade, Word::Complete});
    if (match_any_word(p, {Word::Online, Word::Offline})) {
      v.this_ = identifier_node(bare_identifier("CASCADE COMPLETE " + ascii_upper(token_text(p, previous_token(p)))));
      if (p.eat(T::Into)) {
        // TEMPORARY and UNLOGGED have no field.
        if (p.eat(T::Temporary)) lost = true;
        if (match_word(p, Word::Unlogged)) lost = true;
        p.eat(T::Table);
        VANTREL_ASSIGN_OR_RETURN(v.expression, parse_dotted_reference(p));
      }
    } else if (complete) {
      lost = true;
    } else if (match_words(p, {Word::Cascade})) {
      // CASCADE alone validates the table's indexes too.
      v.this_ = identifier_node(bare_identifier("CASCADE"));
    }
  }
  return Out{Expression::make(ExpressionKind::AnalyzeValidate, std::move(v))};
}

}  // namespace varilex

// EXPORT DATA [WITH CONNECTION name] [OPTIONS (option, ...)] AS statement.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

// Expects the cursor on EXPORT and reads the clauses in one fixed order, so OPTIONS written ahead
// of WITH CONNECTION fails at the check for AS.
ParseResult<Expression> parse_export_data(Parser& p) {
  using T = TokenType;
  if (!p.at_end()) ++p.cursor;  // EXPORT
  if (!check_plain_word(p, Word::Data)) return vantrel::make_err(make_parse_error(p, "Expected DATA after EXPORT"));
  ++p.cursor;
  ast::Export ex;
  if (match_words(p, {Word::With, Word::Connection})) {
    // Up to three dotted parts; a quoted part keeps its quotes in the text.
    std::string name;
    // A name such as a.b.c fills all three passes, and a shorter one stops at the first missing
    // dot. A fourth part stays unread, so the statement then fails at AS.
    for (int part = 0; part < 3; ++part) {
      if (part > 0) {
        if (!p.eat(T::Dot)) break;
        name += '.';
      }
      const bool quoted = p.check(T::QuotedIdentifier);
      // Saved before the read moves the cursor, because a quoted part's text is taken from its
      // token afterwards.
      const std::size_t at = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::string text, expect_identifier_token(p));
      name += quoted ? token_sql_text(p, p.tokens[at]) : text;
    }
    ex.connection = identifier_node(bare_identifier(std::move(name)));
  }
  if (match_plain_word(p, Word::Options)) {
    VANTREL_ASSIGN_OR_RETURN(ex.options, parse_parenthesized_expression_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::As));
  VANTREL_ASSIGN_OR_RETURN(ex.this_, guarded_step(p, [&] { return parse_statement(p); }));
  return Expression::make(ExpressionKind::Export, std::move(ex));
}

}  // namespace varilex

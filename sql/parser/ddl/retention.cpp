// Retention values (6 MONTHS, INFINITE) and the DATA_DELETION option of
// ALTER TABLE with its FILTER_COLUMN and RETENTION_PERIOD.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Punctuation ends the value: "= 3)" is the number alone, not "3 )".
bool at_value_word(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Eof: case T::RParen: case T::LParen: case T::Comma: case T::Semicolon: case T::Eq:
      return false;
    default:
      return true;
  }
}

}  // namespace

ParseResult<Expression> parse_retention_value(Parser& p) {
  std::string text;
  if (p.check(T::Number)) {
    text = token_text_string(p, p.tokens[p.cursor++]);
    text += ' ';
  }
  if (at_value_word(p)) {
    VANTREL_ASSIGN_OR_RETURN(std::string word, advance_token_text(p));
    text += word;
  }
  return var_node(std::move(text));
}

ParseResult<Expression> parse_data_deletion_option(Parser& p) {
  if (!p.at_end()) ++p.cursor;  // DATA_DELETION
  VANTREL_TRY(expect_kind(p, T::Eq));
  bool on = false;
  if (p.check(T::On) || check_plain_word(p, Word::On)) {
    ++p.cursor;
    on = true;
  } else if (check_plain_word(p, Word::Off)) {
    ++p.cursor;
  }
  ast::DataDeletionProperty prop;
  prop.on = boolean_node(on);
  if (p.eat(T::LParen)) {
    // An option other than the two known ones is refused rather than
    // skipped: it would change what the table keeps.
    while (!p.at_end() && !p.check(T::RParen)) {
      if (match_plain_word(p, Word::FilterColumn)) {
        VANTREL_TRY(expect_kind(p, T::Eq));
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
        prop.filter_column = column_node(std::move(name));
      } else if (match_plain_word(p, Word::RetentionPeriod)) {
        VANTREL_TRY(expect_kind(p, T::Eq));
        VANTREL_ASSIGN_OR_RETURN(prop.retention_period, parse_retention_value(p));
      } else {
        return vantrel::make_err(make_parse_error(p, "Expected FILTER_COLUMN or RETENTION_PERIOD"));
      }
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return Expression::make(K::DataDeletionProperty, std::move(prop));
}

}  // namespace varilex

// ( name = value, ... ) after WITH on a table or an index, kept as pairs of
// texts. Values keep the text they were written in, quotes included, so
// that writing them back gives the same SQL.
#include <string>

#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

namespace varilex {

namespace {

using T = TokenType;

bool array_element_at(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || t->token_type == T::String);
}

// ARRAY[ name-or-string, ... ]: a trailing comma is allowed; numbers and
// other tokens are not elements.
ParseResult<std::string> read_array_value(Parser& p) {
  const std::size_t first = p.cursor++;
  VANTREL_TRY(expect_kind(p, T::LBracket));
  if (array_element_at(p)) {
    ++p.cursor;
    while (p.eat(T::Comma)) {
      if (!array_element_at(p)) break;
      ++p.cursor;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RBracket));
  return token_range_source_text(p, first, p.cursor);
}

// "(" ... the matching ")".
ParseResult<std::string> read_group_value(Parser& p) {
  const std::size_t first = p.cursor;
  VANTREL_TRY(skip_balanced_group(p));
  return token_range_source_text(p, first, p.cursor);
}

ParseResult<std::string> read_option_value(Parser& p) {
  const Token* t = p.current();
  const T k = t ? t->token_type : T::Eof;
  if (k == T::String) {
    ++p.cursor;
    return quoted(token_text(p, *t), '\'');
  }
  if (k == T::Number) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  if (is_word_type(k) && token_word(*t) == Word::Array && p.check_next(T::LBracket))
    return read_array_value(p);
  if (k == T::LParen) return read_group_value(p);
  if (k == T::QuotedIdentifier) {
    // A quoted name stays quoted.
    ++p.cursor;
    return token_range_source_text(p, p.cursor - 1, p.cursor);
  }
  return expect_identifier(p);
}

}  // namespace

ParseResult<std::vector<std::pair<std::string, std::string>>> parse_with_option_list(Parser& p) {
  std::vector<std::pair<std::string, std::string>> options;
  VANTREL_TRY(expect_kind(p, T::LParen));
  while (!p.check(T::RParen)) {
    const bool partitioned = p.current() && token_word(*p.current()) == Word::Partitioned;
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    if (partitioned && p.eat(T::By)) name = "PARTITIONED_BY";
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(std::string value, read_option_value(p));
    options.emplace_back(std::move(name), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return options;
}

}  // namespace varilex

// ATTACH [DATABASE] [IF NOT EXISTS] target [AS name] [(options)] and DETACH
// [DATABASE] [IF EXISTS] target [AS name] (cursor after the leading word).
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The value after an option name: TRUE, FALSE, a string, or the token as a
// name.
Expression option_value(const Parser& p, const Token& t) {
  // The caller has already stepped past the token; the parser is only needed here to get at its
  // text. The keyword and string tests come first because the last line turns whatever remains
  // into a name.
  if (t.token_type == T::True) return boolean_node(true);
  if (t.token_type == T::False) return boolean_node(false);
  if (t.token_type == T::String) return string_literal_of(token_text(p, t));
  return identifier_node(token_identifier(p, t));
}

// Without "(" the result is empty and nothing is consumed. In (READ_ONLY, TYPE sqlite) the first
// option has no value and the second has the name sqlite as its value.
ParseResult<std::vector<Expression>> read_options(Parser& p) {
  std::vector<Expression> options;
  if (!p.eat(T::LParen)) return options;
  while (true) {
    // The next lines index the token array directly, so the end of input has to be ruled out
    // first.
    if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
    ast::AttachOption option;
    option.this_ = identifier_node(bare_identifier(ascii_upper(token_text(p, p.tokens[p.cursor++]))));
    // A value is exactly one token, and it is absent when a comma or ")" follows the option name.
    if (!p.at_end() && !p.check(T::RParen) && !p.check(T::Comma))
      option.expression = option_value(p, p.tokens[p.cursor++]);
    options.push_back(Expression::make(K::AttachOption, std::move(option)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return options;
}

}  // namespace

ParseResult<Expression> parse_attach_detach(Parser& p, bool attach) {
  // The word may arrive as a keyword token or as a plain word, so both forms are tried; it is
  // optional and not recorded.
  if (!p.eat(T::Database)) match_plain_word(p, Word::Database);
  // One flag serves both statements: for ATTACH it means IF NOT EXISTS, for DETACH it means IF
  // EXISTS.
  const bool exists =
      attach ? match_words(p, {Word::If, Word::Not, Word::Exists}) : match_words(p, {Word::If, Word::Exists});
  VANTREL_ASSIGN_OR_RETURN(Expression target, parse_expression_guarded(p));
  if (p.eat(T::As)) {
    ast::Alias a;
    a.this_ = std::move(target);
    VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
    target = Expression::make(K::Alias, std::move(a));
  }
  // DETACH returns before the options are read, so a "(" after its target is not consumed here.
  if (!attach) return Expression::make(K::Detach, ast::Detach{std::move(target), exists});
  ast::Attach a;
  a.this_ = std::move(target);
  a.exists = exists;
  VANTREL_ASSIGN_OR_RETURN(a.expressions, read_options(p));
  return Expression::make(K::Attach, std::move(a));
}

}  // namespace varilex

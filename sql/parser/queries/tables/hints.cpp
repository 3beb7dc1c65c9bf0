// Index hints (USE / IGNORE / FORCE INDEX ...) and T-SQL WITH ( ... ) table
// hints.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// Reads the hints that may follow a table and returns them as nodes, or an empty optional when
// there are none. parse_index_hints takes one of two routes: WITH and "(" gather items from
// read_with_hint_item into a single WithTableHint, while a run of USE, IGNORE or FORCE gives one
// IndexTableHint per word, with names from read_index_names. All of them advance the parser's
// shared cursor. A hint list's own closing parenthesis is eaten if present and not demanded.
Expression upper_word(std::string_view text) { return identifier_node(bare_identifier(ascii_upper(text))); }

// One item of a WITH hint list: a call form (optionally inside {fn ...}), or
// a plain word; nothing when neither stands here.
ParseResult<std::optional<Expression>> read_with_hint_item(Parser& p) {
  using Out = std::optional<Expression>;
  // Kept so that a "{fn" which leads to no call can be given back before the plain word is tried.
  const std::size_t start = p.cursor;
  bool escaped = false;
  if (p.check(T::LBrace) && check_plain_word_at(p, 1, Word::Fn)) {
    p.cursor += 2;
    escaped = true;
  }
  const Token* t = p.current();
  // Strings and quoted names never start a call, and "(" must be the very next token.
  if (t && t->token_type != T::Eof && !is_quoted_token_type(t->token_type) && t->token_type != T::String &&
      p.check_next(T::LParen) &&
      (t->token_type == T::Var || t->token_type == T::Identifier || t->token_type == T::Index ||
       token_type_can_be_identifier(t->token_type))) {
    std::string name(token_text(p, *t));
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_table_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    if (escaped) p.eat(T::RBrace);
    ast::Function f;
    f.name = std::move(name);
    f.args = std::move(args);
    return Out{Expression::make(K::Function, std::move(f))};
  }
  p.cursor = start;
  if (p.check(T::Var)) {
    Expression v = Expression::make(K::Var, ast::Var{std::string(token_text(p, p.tokens[p.cursor]))});
    ++p.cursor;
    return Out{std::move(v)};
  }
  return Out{};
}

// The names of an index hint after "(".
std::vector<Expression> read_index_names(Parser& p) {
  std::vector<Expression> names;
  // "()" is a valid list with no names.
  if (p.eat(T::RParen)) return names;
  while (true) {
    const Token* t = p.current();
    if (!t) return names;
    if (t->token_type == T::String || t->token_type == T::QuotedIdentifier || t->token_type == T::Identifier ||
        t->token_type == T::Var) {
      ast::Identifier id = bare_identifier(std::string(token_text(p, *t)));
      // A string literal names an index just as a quoted identifier does, so both set the quoted
      // flag.
      id.quoted = t->token_type == T::String || t->token_type == T::QuotedIdentifier;
      names.push_back(identifier_node(std::move(id)));
      ++p.cursor;
    } else if (token_can_be_alias(p) || t->token_type == T::PrimaryKey) {
      names.push_back(identifier_node(bare_identifier(std::string(token_text(p, *t)))));
      ++p.cursor;
    } else {
      p.eat(T::RParen);
      return names;
    }
    if (p.eat(T::Comma)) {
      // A trailing comma is accepted: (a, b,) gives two names.
      if (p.eat(T::RParen)) return names;
      continue;
    }
    // Without a comma the list is over, so in (a b) the b stays unread.
    p.eat(T::RParen);
    return names;
  }
}

}  // namespace

ParseResult<std::optional<std::vector<Expression>>> parse_index_hints(Parser& p) {
  using Out = std::optional<std::vector<Expression>>;
  std::vector<Expression> hints;
  // WITH alone is not enough; without "(" it is left unconsumed for other clauses.
  if (check_word(p, Word::With) && p.check_next(T::LParen)) {
    p.cursor += 2;
    std::vector<Expression> items;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto item, read_with_hint_item(p));
      if (!item) break;
      items.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
    p.eat(T::RParen);
    // "WITH ()" moves the cursor but adds no hint, so the caller gets the same empty result as
    // with no hint.
    if (!items.empty()) hints.push_back(Expression::make(K::WithTableHint, ast::WithTableHint{std::move(items)}));
  } else {
    while (check_word(p, Word::Use) || check_word(p, Word::Ignore) || check_word(p, Word::Force)) {
      ast::IndexTableHint h;
      h.this_ = upper_word(token_text(p, p.tokens[p.cursor]));
      ++p.cursor;
      // INDEX or KEY may follow, but neither is required and the choice is not recorded.
      if (!match_word(p, Word::Index)) match_word(p, Word::Key);
      if (match_word(p, Word::For)) {
        // The word alone: its comments are kept with the hint's others.
        if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
        // "for order by" gives the target ORDER BY, while a word such as join stays single as
        // JOIN.
        std::string text = ascii_upper(token_text(p, p.tokens[p.cursor++]));
        if ((text == "ORDER" || text == "GROUP") && p.eat(T::By)) text += " BY";
        h.target = identifier_node(bare_identifier(std::move(text)));
      }
      if (p.eat(T::LParen)) h.expressions = read_index_names(p);
      hints.push_back(Expression::make(K::IndexTableHint, std::move(h)));
    }
  }
  if (hints.empty()) return Out{};
  return Out{std::move(hints)};
}

}  // namespace varilex::queries

// LATERAL VIEW [OUTER] generator [table] [AS column, ...] clauses.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/tables/tables.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// Collects consecutive LATERAL VIEW clauses into a list in source order, which is empty when none
// stands at the cursor. For each clause parse_lateral_views takes the opening words and their
// comments, then the generator, an optional table alias and, after AS, the names from
// read_column_aliases. Whether an unparenthesized name list goes on after a comma depends partly
// on keyword_token, which compares token type values and so relies on their order.
bool keyword_token(TokenType t) {
  return t != T::Var && t != T::Identifier && t != T::Eof && token_type_value(t) >= token_type_value(T::Bit);
}

ParseResult<ast::Identifier> spanned_name(Parser& p) {
  return with_token_span(p, [&] { return expect_identifier(p); });
}

ParseResult<std::vector<ast::Identifier>> read_column_aliases(Parser& p) {
  std::vector<ast::Identifier> out;
  if (p.check(T::LParen)) {
    // The cursor is on "(" in the first round and on a comma in later ones, so one increment skips
    // either.
    do {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, spanned_name(p));
      out.push_back(std::move(id));
    } while (p.check(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return out;
  }
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, spanned_name(p));
    out.push_back(std::move(id));
    if (!p.eat(T::Comma)) return out;
    // The comma is already consumed here; a keyword that opens a later clause, such as WHERE, ends
    // the list, while other keywords are tried as names.
    const Token* t = p.current();
    if (!t) return out;
    const T k = t->token_type;
    if (k == T::Identifier || k == T::QuotedIdentifier || k == T::Var) continue;
    if (!keyword_token(k)) return out;
    if (k == T::Where || k == T::Group || k == T::Order || k == T::Having || k == T::Lateral || k == T::Limit)
      return out;
  }
}

}  // namespace

ParseResult<std::vector<ast::LateralView>> parse_lateral_views(Parser& p) {
  std::vector<ast::LateralView> views;
  while (p.check(T::Lateral) && p.check_next(T::View)) {
    // Marks LATERAL, so that the loop below covers it, VIEW and a possible OUTER.
    const std::size_t words_at = p.cursor;
    p.cursor += 2;
    ast::LateralView v;
    v.outer = p.eat(T::Outer);
    // Those before and after each of the clause's words, in their order,
    // are written before it, as a join's are.
    for (std::size_t i = words_at; i < p.cursor; ++i) {
      if (p.tokens[i].comment_entry == 0) [[likely]]
        continue;
      for (const auto& c : token_comments(p, p.tokens[i])) v.comments.push_back(c);
      for (const auto& c : token_trailing_comments(p, p.tokens[i])) v.comments.push_back(c);
    }
    VANTREL_ASSIGN_OR_RETURN(v.this_, guarded_primary(p));
    if (p.check(T::Var)) {
      VANTREL_ASSIGN_OR_RETURN(v.table_alias, with_token_span(p, [&] { return expect_identifier_token(p); }));
    }
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(v.column_aliases, read_column_aliases(p));
    }
    views.push_back(std::move(v));
  }
  return views;
}

}  // namespace varilex::queries

// Query operands where a set operation or a parenthesised query may stand,
// optional name lists, and the BigQuery set-operation prefix test.
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

using queries::subquery_of;

namespace {

using T = TokenType;
using K = ExpressionKind;

bool set_operator_at(const Parser& p, std::size_t i) {
  if (i >= p.tokens.size()) return false;
  const T k = p.tokens[i].token_type;
  return k == T::Union || k == T::Intersect || k == T::Except;
}

// The comments after the token just read that no reader took, after
// `query`: on the parentheses it stands in, if it does.
void keep_closing_comments(const Parser& p, Expression& query) {
  if (p.tokens.comment_entry_count() == 0) [[likely]]
    return;
  bool taken = false;
  const CommentList& after = previous_token_trailing_comments(p, taken);
  if (taken || after.empty()) return;
  auto& kept = query.is(K::Subquery) ? query.as<ast::Subquery>().trailing_comments.edit()
                                     : ast::wrapper_comments(query).edit();
  kept.insert(kept.end(), after.begin(), after.end());
}

}  // namespace

ParseResult<Expression> parse_query_operand(Parser& p, const QueryOperandForm& form) {
  return guarded_step(p, [&]() -> ParseResult<Expression> {
    if (p.check(T::LParen)) {
      const std::size_t open = p.cursor;
      const Token* n = p.peek(1);
      const T k = n ? n->token_type : T::Eof;
      Expression inner;
      if (k == T::Select || k == T::Values || k == T::With || k == T::From) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(inner, parse_statement(p));
      } else if (k == T::LParen) {
        ++p.cursor;
        // The ")" of a query in parentheses of its own leaves its comments
        // to what follows; a set operation after it looks for them on its
        // first operand, and at the ")" closing here nothing takes them.
        VANTREL_ASSIGN_OR_RETURN(inner, parse_query_operand(p, form));
        keep_closing_comments(p, inner);
        VANTREL_ASSIGN_OR_RETURN(inner, parse_set_operations(p, std::move(inner)));
        keep_closing_comments(p, inner);
      } else {
        return vantrel::make_err(make_parse_error(p, "Expected SELECT, VALUES, or ( after ("));
      }
      queries::keep_opening_comments(p, open, inner);
      VANTREL_TRY(expect_kind(p, T::RParen));
      Expression sub = subquery_of(std::move(inner));
      // AS name after the ")"; without AS the name is the caller's.
      if (p.eat(T::As)) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier alias, form.alias(p));
        sub.as<ast::Subquery>().alias = std::move(alias);
        sub.as<ast::Subquery>().alias_explicit_as = true;
      }
      return sub;
    }
    if (p.check(T::From)) return parse_from_first_query(p);
    if (p.check(T::Values)) return parse_values_list(p, form.values_set_operations);
    if (p.check(T::With)) return parse_statement(p);
    return parse_select(p);
  });
}

ParseResult<Expression> parse_query_term(Parser& p) {
  return parse_query_operand(p, QueryOperandForm{false, expect_name_token});
}

ParseResult<std::vector<ast::Identifier>> parse_optional_identifier_list(Parser& p) {
  std::vector<ast::Identifier> out;
  if (!p.eat(T::LParen)) return out;
  while (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    out.push_back(std::move(name));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

bool starts_bigquery_set_operation(const Parser& p) {
  if (!p.is(DialectType::BigQuery) || p.at_end()) return false;
  std::size_t i = p.cursor;
  const T k = p.tokens[i].token_type;
  if (k == T::Full || k == T::Left || k == T::Right) {
    ++i;
    if (i < p.tokens.size() && (p.tokens[i].token_type == T::Outer || p.tokens[i].token_type == T::Inner)) ++i;
    return set_operator_at(p, i);
  }
  if (k == T::Outer || k == T::Inner) return set_operator_at(p, i + 1);
  return false;
}

}  // namespace varilex

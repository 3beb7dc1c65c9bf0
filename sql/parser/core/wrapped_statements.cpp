// Statements that wrap another: an optimizer hint in front of a statement, a
// parenthesised query (possibly doubly parenthesised, with set operations,
// modifiers or an alias after it), and the expression statement with its
// alias and the comments around it.
#include <string>

#include "sql/parser/grammar.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/statement_forms.h"

#include "sql/ast/wrappers.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex::statement_detail {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool at_alias_keyword(const Parser& p) { return p.check(T::As) || p.check(T::Alias); }

std::vector<std::string> trailing_of_previous(const Parser& p) { return previous_token_trailing_comments(p); }

// AS/ALIAS (cursor on it) followed by a name or a parenthesised column list.
// `extra_trailing` goes after the name's trailing comments (the statement's
// leading comments in the fallback form).
ParseResult<Expression> parse_explicit_alias(Parser& p, Expression expr, std::vector<std::string> pre_alias,
                                             std::vector<std::string> extra_trailing) {
  ast::Alias a;
  a.this_ = std::move(expr);
  a.alias_explicit_as = true;
  a.alias_keyword = keyword_source_text(p, p.cursor);
  a.pre_alias_comments = std::move(pre_alias);
  ++p.cursor;
  std::vector<std::string> after_keyword = trailing_of_previous(p);
  if (p.check(T::LParen)) {
    ++p.cursor;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      a.column_aliases.push_back(std::move(name));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    a.trailing_comments = std::move(after_keyword);
    for (const auto& c : trailing_of_previous(p)) a.trailing_comments.push_back(c);
    return Expression::make(K::Alias, std::move(a));
  }
  VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
  a.trailing_comments = trailing_of_previous(p);
  for (auto& c : extra_trailing) a.trailing_comments.push_back(std::move(c));
  return Expression::make(K::Alias, std::move(a));
}

bool is_literal_like(const Expression& e) { return e.is(K::Literal) || e.is(K::Boolean) || e.is(K::Null); }

// Whether `e` is the T-SQL drop guard (read in primary position) ending
// with its block's END or ";": its last name holds the comments after
// itself, nothing holds those after these.
bool guard_ends_with_block(const Parser& p, const Expression& e) {
  if (!e.is(K::DropTable) || p.cursor == 0) return false;
  const T last = p.tokens[p.cursor - 1].token_type;
  return last == T::End || last == T::Semicolon;
}

Expression annotated(Expression e, std::vector<std::string> comments) {
  ast::Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(comments);
  return Expression::make(K::Annotated, std::move(a));
}

}  // namespace

CommentList* statement_leading_comments(Expression& e) {
  switch (e.kind()) {
    case K::Select: return &e.as<ast::Select>().leading_comments;
    case K::Insert: return &e.as<ast::Insert>().leading_comments;
    case K::Update: return &e.as<ast::Update>().leading_comments;
    case K::Delete: return &e.as<ast::Delete>().leading_comments;
    case K::CreateTable: return &e.as<ast::CreateTable>().leading_comments;
    default: return nullptr;
  }
}

std::string keyword_source_text(const Parser& p, std::size_t index) {
  const Token& t = p.tokens[index];
  if (p.source) return source_text_slice(p.source, t.span.start(), t.span.end(), t.span.unit());
  return std::string(token_text(p, t));
}

ParseResult<Expression> parse_hinted_statement(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken hint, advance_token(p));
  std::string comment = "/* + ";
  comment += trim_unicode_whitespace(hint.text);
  comment += " */";
  VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
  if (auto* comments = statement_leading_comments(stmt)) comments->push_back(std::move(comment));
  return stmt;
}

ParseResult<Expression> parse_parenthesized_statement(Parser& p) {
  const Token* n = p.peek(1);
  if (!n) return parse_parenthesized_expression_statement(p);
  const T k = n->token_type;
  const bool explain = k == T::Var && token_word(*n) == Word::Explain;
  // VALUES counts as a query here too, so that set operations may follow it.
  const std::size_t open = p.cursor;
  if (k == T::Select || k == T::Values || k == T::Unpivot || k == T::With || k == T::Pivot || k == T::From || explain) {
    ++p.cursor;
    Expression inner;
    if (explain && p.is(DialectType::ClickHouse)) {
      inner = token_range_text(p);
    } else {
      VANTREL_ASSIGN_OR_RETURN(inner, parse_statement(p));
    }
    queries::keep_opening_comments(p, open, inner);
    VANTREL_TRY(expect_kind(p, T::RParen));
    // The comments after ")" stay with the query they follow.
    VANTREL_ASSIGN_OR_RETURN(Expression node,
                             parse_set_operations(p, queries::subquery_of(std::move(inner), trailing_of_previous(p))));
    return parse_trailing_query_modifiers(p, std::move(node));
  }
  if (k != T::LParen) return parse_parenthesized_expression_statement(p);
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression inner, parse_statement(p));
  VANTREL_ASSIGN_OR_RETURN(inner, parse_set_operations(p, std::move(inner)));
  queries::keep_opening_comments(p, open, inner);
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The comments after ")" stay with the query they follow, or go before
  // an alias right after it.
  const std::size_t close = p.cursor - 1;
  VANTREL_ASSIGN_OR_RETURN(Expression node,
                           parse_set_operations(p, queries::subquery_of(std::move(inner), trailing_of_previous(p))));
  const bool closed_last = p.cursor - 1 == close && node.is(K::Subquery);
  std::vector<std::string> after_paren =
      closed_last ? node.as<ast::Subquery>().trailing_comments.take() : trailing_of_previous(p);
  if (!at_alias_keyword(p)) {
    if (closed_last) node.as<ast::Subquery>().trailing_comments = std::move(after_paren);
    return parse_trailing_query_modifiers(p, std::move(node));
  }
  // Like the parenthesised expression's single-name alias: the AS is not
  // recorded as written, so the writer settles its spelling.
  ast::Alias a;
  a.this_ = std::move(node);
  a.pre_alias_comments = std::move(after_paren);
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
  a.trailing_comments = trailing_of_previous(p);
  return Expression::make(K::Alias, std::move(a));
}

ParseResult<Expression> parse_parenthesized_expression_statement(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression expr, parse_expression_guarded(p));
  if (!at_alias_keyword(p)) return expr;
  VANTREL_ASSIGN_OR_RETURN(Expression alias, parse_explicit_alias(p, std::move(expr), trailing_of_previous(p), {}));
  // After a parenthesised expression only the column-list form records its
  // AS; a single name is kept as a plain alias.
  auto& a = alias.as<ast::Alias>();
  if (a.column_aliases.empty()) {
    a.alias_explicit_as = false;
    a.alias_keyword.reset();
  }
  return alias;
}

ParseResult<Expression> parse_expression_statement(Parser& p) {
  const std::size_t start = p.cursor;
  std::vector<std::string> leading;
  if (!p.at_end()) leading = token_comments(p, p.tokens[p.cursor]);
  VANTREL_ASSIGN_OR_RETURN(Expression expr, parse_expression_guarded(p));
  // The predicate level leaves the first token's comments pending; this
  // reader places them itself.
  if (!leading.empty() && p.pending_comments == leading) p.pending_comments.clear();
  std::vector<std::string> after_expr = trailing_of_previous(p);
  // A statement met in primary position (the T-SQL IF, kept as a command)
  // takes no alias: the END of the block around it stays.
  const bool statement = expr.is(K::Command);
  if (!statement && at_alias_keyword(p))
    return parse_explicit_alias(p, std::move(expr), std::move(after_expr), std::move(leading));
  // A plain word is always an alias here; a keyword only when it may stand
  // as one without AS.
  if (!statement && !tsql_reserved_at(p) && (p.check(T::Var) || keyword_may_be_alias(p))) {
    ast::Alias a;
    a.this_ = std::move(expr);
    VANTREL_ASSIGN_OR_RETURN(std::string word, advance_token_text(p));
    a.alias = bare_identifier(std::move(word));
    a.pre_alias_comments = std::move(after_expr);
    a.trailing_comments = trailing_of_previous(p);
    return Expression::make(K::Alias, std::move(a));
  }
  if (!after_expr.empty()) {
    if (is_literal_like(expr)) return annotated(std::move(expr), std::move(after_expr));
    if (guard_ends_with_block(p, expr)) {
      // Those no reader took inside the guard go first, in the order read.
      std::vector<std::string> kept;
      append_untaken_comments(p, start, p.cursor - 1, kept);
      kept.insert(kept.end(), after_expr.begin(), after_expr.end());
      expr = annotated(std::move(expr), std::move(kept));
    }
  } else if (!leading.empty() && !statement && !expr.is(K::DropTable)) {
    return annotated(std::move(expr), std::move(leading));
  }
  // A statement met in primary position starts at its first word: the
  // comments before that are written before it, as for any other.
  if (!leading.empty() && (statement || ast::unwrap_annotated(expr).is(K::DropTable)))
    ast::wrapper_leading_comments(expr) = std::move(leading);
  return expr;
}

}  // namespace varilex::statement_detail

// Window definitions: the WINDOW clause of a query, window specifications and
// a simple call with the OVER window it may carry.
#include "sql/ast/builders.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

namespace {

struct WindowBody {
  std::optional<ast::Identifier> window_name;
  std::vector<Expression> partition_by;
  std::vector<ast::Ordered> order_by;
  std::optional<ast::WindowFrame> frame;
};

// A base window name: a name token followed by what may follow it in a
// window body (plain words come as Var tokens, so those count too).
bool base_window_name_follows(const Parser& p) {
  const Token* t = p.current();
  if (!t || !(t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var))
    return false;
  const Token* n = p.peek(1);
  if (!n) return true;
  switch (n->token_type) {
    case T::RParen: case T::Comma: case T::Partition: case T::Range: case T::Rows: case T::Groups:
    case T::Order: case T::OrderBy: case T::Sort: case T::Distribute:
      return true;
    default:
      return false;
  }
}

ParseResult<WindowBody> read_window_body(Parser& p) {
  WindowBody body;
  if (base_window_name_follows(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
    body.window_name = identifier_from_token(name, name.token_type == T::QuotedIdentifier);
  }
  if (match_words(p, {Word::Partition, Word::By}) || match_words(p, {Word::Distribute, Word::By})) {
    VANTREL_ASSIGN_OR_RETURN(body.partition_by, parse_function_arguments(p));
  }
  if (match_word(p, Word::Order) || match_word(p, Word::Sort)) {
    match_word(p, Word::By);
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Ordered item, parse_ordered_item(p));
      body.order_by.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_ASSIGN_OR_RETURN(body.frame, parse_window_frame(p));
  return body;
}

bool accepted_call_name(T t) {
  return t == T::Identifier || t == T::Var || t == T::Index || t == T::Insert || t == T::Left || t == T::Replace ||
         t == T::Right || t == T::Row || t == T::If;
}

}  // namespace

ParseResult<Expression> parse_window_specification(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(WindowBody body, read_window_body(p));
  // A window definition has no place for a base window name; dropping it
  // would change which rows the window sees.
  if (body.window_name) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: base window name in a window definition"));
  ast::WindowSpec spec;
  spec.partition_by = std::move(body.partition_by);
  spec.order_by = std::move(body.order_by);
  spec.frame = std::move(body.frame);
  return Expression::make(K::WindowSpec, std::move(spec));
}

ParseResult<std::optional<Expression>> parse_simple_function_call(Parser& p) {
  using Out = std::optional<Expression>;
  if (p.at_end()) return Out{};
  const Token& name = p.tokens[p.cursor];
  const std::string_view known = niladic_function_name(token_text(p, name));
  bool niladic = niladic_token_type(name.token_type) || !known.empty();
  if (p.is(DialectType::ClickHouse) && (name.token_type == T::CurrentTimestamp || known == "CURRENT_TIMESTAMP"))
    niladic = false;
  if (niladic && !p.check_next(T::LParen)) {
    ++p.cursor;
    ast::Function fn;
    fn.name = std::string(token_text(p, name));
    fn.no_parens = true;
    return Out{Expression::make(K::Function, std::move(fn))};
  }
  if (!p.check_next(T::LParen) || !accepted_call_name(name.token_type)) return Out{};
  p.cursor += 2;
  ast::Function fn;
  fn.name = std::string(token_text(p, name));
  fn.distinct = p.eat(T::Distinct);
  VANTREL_ASSIGN_OR_RETURN(fn.args, parse_table_function_arguments(p));
  p.eat(T::RParen);
  Expression call = Expression::make(K::Function, std::move(fn));
  if (!(p.check(T::Over) && p.check_next(T::LParen))) return Out{std::move(call)};
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(WindowBody body, read_window_body(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The call keeps its window: a window function over the call.
  ast::WindowFunction wf;
  wf.this_ = std::move(call);
  wf.over.window_name = std::move(body.window_name);
  wf.over.partition_by = std::move(body.partition_by);
  wf.over.order_by = std::move(body.order_by);
  wf.over.frame = std::move(body.frame);
  return Out{Expression::make(K::WindowFunction, std::move(wf))};
}

ParseResult<std::vector<ast::NamedWindow>> parse_named_windows(Parser& p) {
  std::vector<ast::NamedWindow> out;
  // From WINDOW, or the ")" that closed the window before.
  std::size_t from = p.cursor > 0 ? p.cursor - 1 : 0;
  // The words and the commas of a definition keep no comment: the name
  // writes them. Those after its last token are the next reader's, or the
  // next window's.
  auto keep = [&](ast::Identifier name, ast::Over over) {
    if (p.tokens.comment_entry_count() != 0) [[unlikely]] {
      std::vector<std::string> held;
      append_untaken_comments(p, from, p.cursor - 1, held);
      name.trailing_comments.insert(name.trailing_comments.end(), held.begin(), held.end());
    }
    from = p.cursor - 1;
    out.push_back(ast::NamedWindow{std::move(name), std::move(over)});
  };
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_name_token(p));
    VANTREL_TRY(expect_kind(p, T::As));
    ast::Over over;
    if (!p.check(T::LParen) && p.current() && (is_name_token(p.current()->token_type) || token_can_be_alias(p))) {
      // WINDOW b AS a (BigQuery): b is the window a, the same as b AS (a).
      VANTREL_ASSIGN_OR_RETURN(over.window_name, expect_name_token(p));
      keep(std::move(name), std::move(over));
      if (!p.eat(T::Comma)) break;
      continue;
    }
    VANTREL_TRY(expect_kind(p, T::LParen));
    if (base_window_name_follows(p)) {
      VANTREL_ASSIGN_OR_RETURN(over.window_name, expect_name_token(p));
    }
    if (match_words(p, {Word::Partition, Word::By})) {
      VANTREL_ASSIGN_OR_RETURN(over.partition_by, parse_function_arguments(p));
    }
    if (match_words(p, {Word::Order, Word::By})) {
      VANTREL_ASSIGN_OR_RETURN(over.order_by, parse_ordered_list(p));
    }
    VANTREL_ASSIGN_OR_RETURN(over.frame, parse_window_frame(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    keep(std::move(name), std::move(over));
    if (!p.eat(T::Comma)) break;
  }
  return out;
}

ParseResult<std::optional<std::vector<ast::NamedWindow>>> parse_window_clause(Parser& p) {
  using Out = std::optional<std::vector<ast::NamedWindow>>;
  if (!window_clause_at(p)) return Out{};
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::vector<ast::NamedWindow> windows, parse_named_windows(p));
  return Out{std::move(windows)};
}

}  // namespace varilex

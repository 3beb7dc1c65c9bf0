// What can follow "(" in primary position: empty parentheses, parenthesised
// expressions, tuples, arrow lambdas and parenthesised queries with their
// set operations.
#include "sql/parser/primary/primary_internal.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/wrappers.h"

namespace varilex {

using namespace primary_detail;

namespace {

bool is_set_operator(T t) { return t == T::Union || t == T::Intersect || t == T::Except; }
using queries::is_set_operation;

// The EXPLAIN statement inside parentheses (ClickHouse): kept as raw text.
bool explain_follows(const Parser& p) {
  if (!p.check(T::Var) || token_word(p.tokens[p.cursor]) != Word::Explain) return false;
  const Token* w = p.peek(1);
  if (!w) return false;
  switch (w->token_type) {
    case T::Select: case T::Set: case T::System: case T::Create: case T::Drop: case T::Insert: case T::Table:
    case T::Alter:
      return true;
    default:
      break;
  }
  for (Word word : {Word::Ast, Word::Plan, Word::Query, Word::Syntax, Word::Current, Word::Pipeline, Word::Estimate})
    if (token_word(*w) == word) return true;
  return w->token_type == T::Var && next_is(p, 2, T::Eq);
}

bool is_lambda_name_kind(T t) { return is_name_token(t) || token_type_can_be_identifier(t); }

// ClickHouse: name [, name ...] ) -> at the cursor.
bool clickhouse_lambda_follows(const Parser& p) {
  for (std::size_t i = 0;; i += 2) {
    if (!is_lambda_name_kind(kind_at(p, i)) || !p.peek(i)) return false;
    T sep = kind_at(p, i + 1);
    if (sep == T::Comma) continue;
    return sep == T::RParen && kind_at(p, i + 2) == T::Arrow;
  }
}

Expression lambda_node(std::vector<ast::Identifier> params, Expression body) {
  ast::LambdaExpr l;
  l.parameters = std::move(params);
  l.body = std::move(body);
  return Expression::make(K::Lambda, std::move(l));
}

std::optional<ast::Identifier> lambda_parameter(const Expression& e) {
  if (const auto* id = e.get_if<ast::Identifier>(); id && e.is(K::Identifier)) return *id;
  if (const auto* c = e.get_if<ast::Column>(); c && e.is(K::Column)) return c->name;
  return std::nullopt;
}

// `query` in a Subquery with the ORDER BY and row limits after it, read as
// every query's are; nothing to wrap when none follows, unless `always`.
ParseResult<Expression> with_trailing_row_limits(Parser& p, Expression query, bool always) {
  ast::Subquery s;
  VANTREL_ASSIGN_OR_RETURN(const bool limited, read_subquery_row_limits(p, s));
  if (!limited && !always) return query;
  s.this_ = std::move(query);
  return Expression::make(K::Subquery, std::move(s));
}

bool has_modifiers(const ast::Subquery& s) {
  return s.order_by || s.limit || s.offset || s.fetch || s.modifiers_inside;
}

// Whether a set operation after the query in parentheses opened at `open`
// belongs to it. Where the query is an operand (after an operator, a comma
// or a clause keyword), UNION and the like belong to the enclosing query:
// WHERE x > (SELECT 1) UNION SELECT 2 is the union of two queries.
bool set_operation_continues(const Parser& p, std::size_t open) {
  if (open == 0) return true;
  switch (p.tokens[open - 1].token_type) {
    case T::Comma: case T::Dash: case T::Plus: case T::Star: case T::Slash: case T::Mod: case T::Percent:
    case T::Lt: case T::Lte: case T::Gt: case T::Gte: case T::Eq: case T::Neq: case T::DPipe: case T::Amp:
    case T::Pipe: case T::Caret: case T::Not: case T::And: case T::Or: case T::Is: case T::Like:
    case T::Between: case T::Select: case T::Where: case T::Having: case T::Qualify: case T::On:
    case T::When: case T::Then: case T::Else:
      return false;
    default:
      return true;
  }
}

// (SELECT ...), (WITH ...), (FROM ...) and the ClickHouse (EXPLAIN ...).
ParseResult<Expression> parse_parenthesized_query(Parser& p, bool explain, std::size_t open) {
  Expression stmt;
  if (explain) {
    stmt = token_range_text(p);
  } else {
    VANTREL_ASSIGN_OR_RETURN(stmt, parse_statement(p));
  }
  ast::Subquery s;
  VANTREL_ASSIGN_OR_RETURN(s.modifiers_inside, read_subquery_row_limits(p, s));
  VANTREL_TRY(expect_kind(p, T::RParen));
  s.this_ = std::move(stmt);
  s.trailing_comments = previous_token_trailing_comments(p);
  Expression result = Expression::make(K::Subquery, std::move(s));
  if (set_operation_continues(p, open)) {
    VANTREL_ASSIGN_OR_RETURN(result, parse_set_operations(p, std::move(result)));
  }
  if (is_set_operation(result)) {
    VANTREL_ASSIGN_OR_RETURN(result, with_trailing_row_limits(p, std::move(result), false));
  }
  return parse_json_path_access(p, std::move(result));
}

// ((query)) UNION ...: the inner query is the left operand. An inner query
// that carries its own ORDER BY, LIMIT or OFFSET stays a Subquery so that
// those clauses are kept.
ParseResult<Expression> parse_doubled_query_set_operation(Parser& p, Expression inner) {
  auto& sub = inner.as<ast::Subquery>();
  Expression left = has_modifiers(sub) ? std::move(inner) : sub.this_.take();
  VANTREL_ASSIGN_OR_RETURN(Expression combined, parse_set_operations(p, std::move(left)));
  return with_trailing_row_limits(p, std::move(combined), true);
}

// Further tuple elements after a comma, up to ")"; `keep_span` names are
// read with parse_identifier, else with expect_identifier.
ParseResult<std::vector<Expression>> parse_tuple_rest(Parser& p, std::vector<Expression> items, bool general) {
  while (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    if (p.eat(T::As)) {
      if (general) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
        e = plain_alias(std::move(e), std::move(name));
      } else {
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
        e = plain_alias(std::move(e), bare_identifier(std::move(name)));
      }
    }
    items.push_back(std::move(e));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return items;
}

// AS after a tuple of two or more elements, unless it begins the target
// type of an enclosing CAST.
ParseResult<Expression> parse_tuple_alias(Parser& p, Expression tuple) {
  if (!p.check(T::As)) return tuple;
  const Token* n = p.peek(1);
  const Token* t = p.peek(2);
  bool take = true;
  if (n && t) {
    T nk = n->token_type, tk = t->token_type;
    bool cast_like = (nk == T::Identifier || nk == T::Var || nk == T::Nullable || nk == T::Struct || nk == T::Array) &&
                     (tk == T::LParen || tk == T::Lt);
    if (nk == T::Identifier || nk == T::Var || token_type_can_be_identifier(nk))
      take = !(cast_like || tk == T::RParen);
    else
      take = !cast_like;
  }
  if (!take) return tuple;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  return plain_alias(std::move(tuple), bare_identifier(std::move(name)));
}

std::vector<std::string> joined_comments(std::vector<std::string> open, const std::vector<std::string>& close) {
  open.insert(open.end(), close.begin(), close.end());
  return open;
}

Expression paren_node(Expression inner, std::vector<std::string> comments) {
  ast::Paren paren;
  paren.this_ = std::move(inner);
  paren.trailing_comments = std::move(comments);
  return Expression::make(K::Paren, std::move(paren));
}

// (name) -> body or, in ClickHouse, (name -> body): the cursor after the
// arrow; the head starts at "(".
ParseResult<Expression> parse_single_lambda(Parser& p, const Expression& element, std::size_t open) {
  auto param = lambda_parameter(element);
  if (!param) return vantrel::make_err(error_at(p, "Expected identifier as lambda parameter"));
  const std::size_t body_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
  std::vector<ast::Identifier> params;
  params.push_back(std::move(*param));
  Expression node = lambda_node(std::move(params), std::move(body));
  keep_lambda_head_comments(p, open, body_start, node);
  return node;
}

// (name [type], ...) -> body with a type after at least one name, as
// Snowflake writes a lambda whose parameters are typed; read again from the
// token after "(" at `open`. Nothing, with the cursor back where it stood,
// when the parentheses do not hold such a head.
ParseResult<std::optional<Expression>> parse_typed_lambda(Parser& p, std::size_t open) {
  using Out = std::optional<Expression>;
  const std::size_t resume = p.cursor;
  p.cursor = open + 1;
  ast::LambdaExpr l;
  bool typed = false;
  while (true) {
    if (p.at_end() || !is_lambda_name_kind(kind_at(p))) break;
    VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
    l.parameters.push_back(identifier_from_token(name, name.token_type == T::QuotedIdentifier));
    std::optional<ast::DataType> type;
    if (!p.check(T::Comma) && !p.check(T::RParen)) {
      auto read = parse_data_type(p);
      if (!read.ok()) {
        if (auto depth = depth_failure_error(*p.guard)) return vantrel::make_err(std::move(*depth));
        break;
      }
      type = std::move(read).value();
      typed = true;
    }
    l.parameter_types.push_back(std::move(type));
    if (p.eat(T::Comma)) continue;
    if (typed && p.eat(T::RParen) && p.eat(T::Arrow)) {
      const std::size_t body_start = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(l.body, parse_expression_guarded(p));
      Expression node = Expression::make(K::Lambda, std::move(l));
      keep_lambda_head_comments(p, open, body_start, node);
      return Out{std::move(node)};
    }
    break;
  }
  p.cursor = resume;
  return Out{};
}

// What follows the first item of "((": an alias, a tuple, or ")" with the
// set operations of a doubled query. Out of line, like the general form's.
[[gnu::noinline]] ParseResult<Expression> finish_nested_parenthesized(Parser& p, Expression first, std::size_t open) {
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_function_name(p));
    first = plain_alias(std::move(first), std::move(name));
  }
  if (p.eat(T::Comma)) {
    std::vector<Expression> items;
    items.push_back(std::move(first));
    VANTREL_ASSIGN_OR_RETURN(items, parse_tuple_rest(p, std::move(items), false));
    return parse_json_path_access(p, Expression::make(K::Tuple, ast::Tuple{std::move(items)}));
  }
  if (is_query_in_parentheses(first)) {
    // ((query) LIMIT n), (((query)) LIMIT n): the row limit of the query in
    // parentheses, kept inside the outer pair.
    VANTREL_ASSIGN_OR_RETURN(const bool limited, read_limited_query_rest(p, first));
    if (limited) {
      VANTREL_TRY(expect_kind(p, T::RParen));
      first.as<ast::Subquery>().trailing_comments =
          joined_comments(token_trailing_comments(p, p.tokens[open]).copy(), previous_token_trailing_comments(p));
      return parse_json_path_access(p, std::move(first));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  auto comments = joined_comments(token_trailing_comments(p, p.tokens[open]).copy(), previous_token_trailing_comments(p));
  if (is_set_operator(kind_at(p, 0))) {
    // ((SELECT ...)) UNION ...: inner parentheses around a query only group it.
    while (first.is(K::Paren) && first.as<ast::Paren>().trailing_comments.empty() &&
           (first.as<ast::Paren>().this_.is(K::Paren) || first.as<ast::Paren>().this_.is(K::Subquery))) {
      Expression inner = std::move(first.as<ast::Paren>().this_);
      first = std::move(inner);
    }
    if (first.is(K::Subquery)) return parse_doubled_query_set_operation(p, std::move(first));
  }
  return parse_call_suffix(p, paren_node(std::move(first), std::move(comments)));
}

// What follows the first item after "(": an alias, a tuple, a lambda, or ")"
// and the call suffix. Out of line, so that the frame held while the first
// item nests stays small.
[[gnu::noinline]] ParseResult<Expression> finish_general_parenthesized(Parser& p, Expression first, std::size_t open) {
  // A name followed by anything but ")", "," or AS: only a typed lambda
  // head reads so.
  if (!p.at_end() && !p.check(T::RParen) && !p.check(T::Comma) && !p.check(T::As) && !p.check(T::Arrow) &&
      lambda_parameter(first)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> typed, parse_typed_lambda(p, open));
    if (typed) return std::move(*typed);
  }
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    first = plain_alias(std::move(first), std::move(name));
  }
  if (p.eat(T::Comma)) {
    std::vector<Expression> items;
    items.push_back(std::move(first));
    if (p.eat(T::RParen))
      return parse_json_path_access(p, Expression::make(K::Tuple, ast::Tuple{std::move(items)}));
    auto rest = parse_tuple_rest(p, std::move(items), true);
    if (!rest.ok()) {
      // (a, b INT) -> ...: a later parameter with a type.
      if (depth_failure_error(*p.guard)) return std::move(rest).take_error();
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> typed, parse_typed_lambda(p, open));
      if (typed) return std::move(*typed);
      return std::move(rest).take_error();
    }
    items = std::move(rest).value();
    if (arrow_lambdas(p.dialect()) && p.eat(T::Arrow)) {
      std::vector<ast::Identifier> params;
      bool all_names = true;
      for (const auto& item : items) {
        if (auto param = lambda_parameter(item)) {
          params.push_back(std::move(*param));
        } else {
          all_names = false;
        }
      }
      const std::size_t body_start = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
      if (all_names) {
        Expression node = lambda_node(std::move(params), std::move(body));
        keep_lambda_head_comments(p, open, body_start, node);
        return node;
      }
      const Token& last = previous_token(p);
      note_kept_text(p, p.tokens[open].span.start(), last.span.end());
      return Expression::make(K::Raw, ast::Raw{source_text_slice(p.source, p.tokens[open].span.start(),
                                                                   last.span.end(), last.span.unit())});
    }
    Expression tuple = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
    VANTREL_ASSIGN_OR_RETURN(tuple, parse_tuple_alias(p, std::move(tuple)));
    return parse_json_path_access(p, std::move(tuple));
  }
  if (p.is(DialectType::ClickHouse) && p.eat(T::Arrow)) {
    VANTREL_ASSIGN_OR_RETURN(Expression lambda, parse_single_lambda(p, first, open));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return paren_node(std::move(lambda), {});
  }
  // After an expression that keeps none of its own (a CASE): with it,
  // before the ")".
  if (p.check(T::RParen) && previous_token_has_comments(p)) [[unlikely]]
    annotate_unkept_comments(p, first, {});
  VANTREL_TRY(expect_kind(p, T::RParen));
  auto comments = joined_comments(token_trailing_comments(p, p.tokens[open]).copy(), previous_token_trailing_comments(p));
  // Where "->" is an operator with a rank, (j) -> 'k' is an extraction; so
  // it is where what stands in the parentheses cannot name a parameter,
  // (a + b) -> 'k', except in ClickHouse, whose "->" is only the lambda's.
  if (arrow_lambdas(p.dialect()) && p.check(T::Arrow) && (p.is(DialectType::ClickHouse) || lambda_parameter(first))) {
    ++p.cursor;
    return parse_single_lambda(p, first, open);
  }
  return parse_call_suffix(p, paren_node(std::move(first), std::move(comments)));
}

// The rarer forms after "(": "()" (an empty tuple or a lambda without
// parameters), VALUES and the ClickHouse lambda; nothing when none starts.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_special_parenthesized(Parser& p) {
  using Out = std::optional<Expression>;
  if (p.eat(T::RParen)) {
    if (p.eat(T::Arrow) || p.eat(T::FArrow)) {
      VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
      return Out{lambda_node({}, std::move(body))};
    }
    VANTREL_ASSIGN_OR_RETURN(Expression tuple, parse_json_path_access(p, Expression::make(K::Tuple, ast::Tuple{})));
    return Out{std::move(tuple)};
  }
  // (VALUES (1)) is a subquery of rows; MySQL's (VALUES(col)) is a call.
  if (p.check(T::Values) && values_query_at(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression values, parse_values_list(p, true));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Subquery s;
    s.this_ = std::move(values);
    s.trailing_comments = previous_token_trailing_comments(p);
    return Out{Expression::make(K::Subquery, std::move(s))};
  }
  if (p.is(DialectType::ClickHouse) && clickhouse_lambda_follows(p)) {
    const std::size_t open = p.cursor - 1;
    std::vector<ast::Identifier> params;
    do {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
      params.push_back(identifier_from_token(t, false));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    VANTREL_TRY(expect_kind(p, T::Arrow));
    const std::size_t body_start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
    Expression node = lambda_node(std::move(params), std::move(body));
    keep_lambda_head_comments(p, open, body_start, node);
    return Out{std::move(node)};
  }
  return Out{};
}

}  // namespace

namespace {

// The forms after "(" that are not an expression first: "()", VALUES, the
// ClickHouse lambda and parenthesised queries.
[[gnu::noinline]] ParseResult<Expression> parse_parenthesized_forms(Parser& p, std::size_t open) {
  const bool explain = explain_follows(p);
  if (p.check(T::RParen) || p.check(T::Values) || p.is(DialectType::ClickHouse)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> special, parse_special_parenthesized(p));
    if (special) return std::move(*special);
  }
  if (explain || p.check(T::Select) || p.check(T::With) || p.check(T::From)) return parse_parenthesized_query(p, explain, open);
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression(p));
  if (p.tokens[open + 1].token_type == T::LParen) return finish_nested_parenthesized(p, std::move(first), open);
  return finish_general_parenthesized(p, std::move(first), open);
}

}  // namespace

// On the path of every nested "(": what follows the first item is read out
// of line, and the comments after "(" are taken from its token then.
ParseResult<Expression> parse_parenthesized(Parser& p) {
  const std::size_t open = p.cursor++;
  if (p.check(T::RParen) || p.check(T::Values) || p.is(DialectType::ClickHouse) || p.check(T::Select) ||
      p.check(T::With) || p.check(T::From) || (p.check(T::Var) && check_word(p, Word::Explain)))
    return parse_parenthesized_forms(p, open);
  const bool nested = p.check(T::LParen);
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression(p));
  if (nested) return finish_nested_parenthesized(p, std::move(first), open);
  return finish_general_parenthesized(p, std::move(first), open);
}

}  // namespace varilex

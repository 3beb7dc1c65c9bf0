// Keyword-led expression forms: CAST, SAFE_CAST and TRY_CAST, LAMBDA,
// CASE, struct field lists and the IF ... THEN ... ELSE tail.
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/records.h"

namespace varilex {

using namespace primary_detail;

namespace {

// While the value after an expression's ELSE (just eaten) is read: marks that
// ELSE, so that an IF right after it reads as an operand.
class ExpressionElse {
 public:
  explicit ExpressionElse(Parser& p) : p_(p), before_(p.if_readings.expression_else) {
    p.if_readings.expression_else = p.cursor - 1;
  }
  ExpressionElse(const ExpressionElse&) = delete;
  ExpressionElse& operator=(const ExpressionElse&) = delete;
  ~ExpressionElse() { p_.if_readings.expression_else = before_; }

 private:
  Parser& p_;
  std::size_t before_;
};

enum class CastKind { Cast, SafeCast, TryCast };

// The OR chain without ":=" and APPLY: comparison, AND, XOR, OR.
ParseResult<Expression> parse_cast_value(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_xor_rest(p, std::move(e)));
  return parse_or_rest(p, std::move(e));
}

// The comments taken inside a cast, then those after its ")".
std::vector<std::string> with_cast_tail(std::vector<std::string> inner, const std::vector<std::string>& after) {
  inner.insert(inner.end(), after.begin(), after.end());
  return inner;
}

bool alias_like(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_alias(p));
}

// ClickHouse CAST(x, 'T') after the comma: the comments inside that no
// operand keeps (after "(", the value, the comma or the type) are written
// after the cast, ahead of those after its ")".
ParseResult<Expression> finish_cast_to_text_type(Parser& p, Expression value, std::vector<std::string> inner) {
  append_unkept_comments(p, p.cursor - 2, inner, &value);
  append_unkept_comments(p, inner);
  VANTREL_ASSIGN_OR_RETURN(Expression to, parse_expression_guarded(p));
  to = parse_clickhouse_argument_alias(p, std::move(to));
  append_unkept_comments(p, inner, &to);
  VANTREL_TRY(expect_kind(p, T::RParen));
  Expression node = Expression::make(K::CastToStrType, ast::CastToStrType{std::move(value), std::move(to)});
  if (inner.empty()) return node;
  ast::Annotated a;
  a.this_ = std::move(node);
  a.trailing_comments = std::move(inner);
  return Expression::make(K::Annotated, std::move(a));
}

ParseResult<Expression> parse_cast_form(Parser& p, CastKind kind) {
  const bool cast = kind == CastKind::Cast;
  const bool clickhouse = p.is(DialectType::ClickHouse);
  // Comments inside the parentheses that the operand does not keep are
  // written after the cast, ahead of those after it.
  std::vector<std::string> inner;
  ++p.cursor;  // CAST / SAFE_CAST / TRY_CAST
  append_unkept_comments(p, inner);
  VANTREL_TRY(expect_kind(p, T::LParen));
  append_unkept_comments(p, inner);
  VANTREL_ASSIGN_OR_RETURN(Expression value, parse_cast_value(p));
  if (cast && clickhouse && p.eat(T::Parameter)) {
    if (p.check(T::Colon))
      return vantrel::make_err(error_at(p, "Expected true expression after ? in ClickHouse ternary"));
    ast::IfFunc f;
    VANTREL_ASSIGN_OR_RETURN(f.true_value, parse_cast_value(p));
    if (p.eat(T::Colon)) {
      VANTREL_ASSIGN_OR_RETURN(Expression otherwise, parse_cast_value(p));
      f.false_value = std::move(otherwise);
    } else {
      f.false_value = null_node();
    }
    f.condition = std::move(value);
    value = Expression::make(K::IfFunc, std::move(f));
  }
  if (cast) value = parse_clickhouse_implicit_alias(p, std::move(value));
  if (cast && clickhouse && p.eat(T::Comma)) return finish_cast_to_text_type(p, std::move(value), std::move(inner));
  append_unkept_comments(p, inner, &value);
  VANTREL_TRY(expect_kind(p, T::As));
  append_unkept_comments(p, inner);
  if (cast && clickhouse && alias_like(p)) {
    if (next_is(p, 1, T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      VANTREL_TRY(expect_kind(p, T::As));
      value = plain_alias(std::move(value), std::move(name));
      keep_aliased_column_comments(value.as<ast::Alias>());
    } else if (next_is(p, 1, T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      value = plain_alias(std::move(value), std::move(name));
      keep_aliased_column_comments(value.as<ast::Alias>());
      VANTREL_TRY(expect_kind(p, T::Comma));
      return finish_cast_to_text_type(p, std::move(value), std::move(inner));
    }
  }
  ast::Cast c;
  if (cast && p.is(DialectType::Teradata) && p.eat(T::Format)) {
    VANTREL_ASSIGN_OR_RETURN(Expression pattern, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    c.this_ = std::move(value);
    c.to = ast::DataType(ast::DataType::Tag::Unknown);
    c.format = std::move(pattern);
    c.trailing_comments = with_cast_tail(std::move(inner), previous_token_trailing_comments(p));
    return Expression::make(K::Cast, std::move(c));
  }
  const std::size_t type_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(c.to, parse_data_type(p));
  // A type keeps no comments.
  append_comments_between(p, type_start, inner);
  if (cast) {
    if (p.eat(T::Default)) {
      VANTREL_ASSIGN_OR_RETURN(Expression fallback, guarded_primary(p));
      if (!match_words(p, {Word::On, Word::Conversion, Word::Error}))
        return vantrel::make_err(error_at(p, "Expected ON CONVERSION ERROR"));
      c.default_ = std::move(fallback);
    }
    if (p.eat(T::Comma)) {
      append_unkept_comments(p, inner);
      VANTREL_ASSIGN_OR_RETURN(Expression pattern, parse_expression_guarded(p));
      append_unkept_comments(p, inner, &pattern);
      c.format = std::move(pattern);
    } else if (p.eat(T::Format)) {
      append_unkept_comments(p, inner);
      const bool paren = p.eat(T::LParen);
      if (paren) append_unkept_comments(p, inner);
      VANTREL_ASSIGN_OR_RETURN(Expression pattern, guarded_primary(p));
      append_unkept_comments(p, inner, &pattern);
      if (paren) VANTREL_TRY(expect_kind(p, T::RParen));
      if (match_words(p, {Word::At, Word::Time, Word::Zone})) {
        VANTREL_ASSIGN_OR_RETURN(Expression zone, guarded_primary(p));
        pattern = Expression::make(K::AtTimeZone, ast::AtTimeZone{std::move(pattern), std::move(zone)});
      }
      c.format = std::move(pattern);
    }
  } else if (p.eat(T::Format)) {
    append_unkept_comments(p, inner);
    VANTREL_ASSIGN_OR_RETURN(Expression pattern, parse_expression_guarded(p));
    append_unkept_comments(p, inner, &pattern);
    c.format = std::move(pattern);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  c.this_ = std::move(value);
  c.trailing_comments = with_cast_tail(std::move(inner), previous_token_trailing_comments(p));
  K node = kind == CastKind::Cast ? K::Cast : kind == CastKind::SafeCast ? K::SafeCast : K::TryCast;
  return Expression::make(node, std::move(c));
}

}  // namespace

ParseResult<Expression> parse_cast(Parser& p) { return parse_cast_form(p, CastKind::Cast); }
ParseResult<Expression> parse_safe_cast(Parser& p) { return parse_cast_form(p, CastKind::SafeCast); }
ParseResult<Expression> parse_try_cast(Parser& p) { return parse_cast_form(p, CastKind::TryCast); }

ParseResult<std::optional<Expression>> parse_lambda_keyword(Parser& p) {
  using Out = std::optional<Expression>;
  if (p.is(DialectType::ClickHouse)) return Out{};
  const std::size_t head_start = p.cursor;
  ++p.cursor;
  ast::LambdaExpr l;
  l.colon = true;
  while (p.current() && is_name_token(p.current()->token_type)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
    l.parameters.push_back(identifier_from_token(t, t.token_type == T::QuotedIdentifier));
    if (!p.eat(T::Comma)) break;
  }
  if (l.parameters.empty()) return vantrel::make_err(error_at(p, "LAMBDA requires at least one parameter"));
  if (!p.eat(T::Colon)) return vantrel::make_err(error_at(p, "Expected ':' after LAMBDA parameters"));
  const std::size_t body_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(l.body, parse_expression_guarded(p));
  Expression node = Expression::make(K::Lambda, std::move(l));
  keep_lambda_head_comments(p, head_start, body_start, node);
  return Out{std::move(node)};
}

namespace {

// The CASE node with the comments after the keyword; filled in place by
// parse_case, so that its frame holds no record while the branches nest.
[[gnu::noinline]] ParseResult<Expression> start_case(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, expect_token(p, T::Case));
  ast::Case c;
  c.comments = kw.trailing_comments.take();
  return Expression::make(K::Case, std::move(c));
}

// ClickHouse "result AS name" in a branch, in place.
[[gnu::noinline]] ParseStatus clickhouse_branch_alias(Parser& p, Expression& result) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  result = plain_alias(std::move(result), bare_identifier(std::move(name)));
  return vantrel::Unit{};
}

// One expression into `out`: the result of the read lives in this small
// frame, not in the frame of parse_case that stays while branches nest.
// The comments after the keyword before the part (CASE keeps its own) and after the part's last
// token go with the part, unless it keeps them itself.
[[gnu::noinline]] ParseStatus read_case_part(Parser& p, Expression& out, bool after_keyword = true) {
  std::vector<std::string> before;
  if (after_keyword && previous_token_has_comments(p)) before = previous_token_trailing_comments(p);
  ParseResult<Expression> r = parse_expression(p);
  if (!r.ok()) return std::move(r).take_error();
  out = std::move(r).value();
  annotate_unkept_comments(p, out, std::move(before));
  return vantrel::Unit{};
}

}  // namespace

// The parts are read in place into the node (a failed read drops the whole
// node), so that this frame holds no part while the branches nest.
ParseResult<Expression> parse_case(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression node, start_case(p));
  ast::Case& c = node.as<ast::Case>();
  if (!p.check(T::When)) VANTREL_TRY(read_case_part(p, c.operand.emplace(), false));
  while (p.eat(T::When)) {
    auto& branch = c.whens.emplace_back();
    VANTREL_TRY(read_case_part(p, branch.first));
    VANTREL_TRY(expect_kind(p, T::Then));
    VANTREL_TRY(read_case_part(p, branch.second));
    if (p.is(DialectType::ClickHouse) && p.eat(T::As)) VANTREL_TRY(clickhouse_branch_alias(p, branch.second));
  }
  if (p.eat(T::Else)) {
    const ExpressionElse mark(p);
    VANTREL_TRY(read_case_part(p, c.else_.emplace()));
  }
  VANTREL_TRY(expect_kind(p, T::End));
  return parse_call_suffix(p, std::move(node));
}

ParseResult<std::vector<Expression>> parse_struct_field_list(Parser& p) {
  std::vector<Expression> fields;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      value = plain_alias(std::move(value), bare_identifier(std::move(name)));
    }
    fields.push_back(std::move(value));
    if (!p.eat(T::Comma)) return fields;
  }
}

ParseResult<Expression> parse_then_else_tail(Parser& p, Expression condition) {
  if (!p.eat(T::Then)) return condition;
  ast::IfFunc f;
  VANTREL_ASSIGN_OR_RETURN(auto then_value, parse_disjunction(p));
  if (!then_value) return vantrel::make_err(error_at(p, "Expected expression after THEN"));
  f.true_value = std::move(*then_value);
  if (p.eat(T::Else)) {
    const ExpressionElse mark(p);
    VANTREL_ASSIGN_OR_RETURN(auto else_value, parse_disjunction(p));
    if (!else_value) return vantrel::make_err(error_at(p, "Expected expression after ELSE"));
    f.false_value = std::move(*else_value);
  }
  p.eat(T::End);
  f.condition = std::move(condition);
  return Expression::make(K::IfFunc, std::move(f));
}

// IF condition THEN ... (cursor after IF). Without THEN the IF is not an
// expression form: nothing, so that the caller reads IF as a name instead of
// dropping the word.
ParseResult<std::optional<Expression>> parse_if_then_expression(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(auto condition, parse_disjunction(p));
  if (!condition || !p.check(T::Then)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_then_else_tail(p, std::move(*condition)));
  return Out{std::move(e)};
}

}  // namespace varilex

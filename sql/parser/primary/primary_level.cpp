// The primary-expression entry with the IF forms and their memo, and the
// prefix operators collected by the unary level.
#include "sql/parser/grammar.h"
#include "sql/support/internal_failure.h"

namespace varilex {

namespace {
using T = TokenType;
using K = ExpressionKind;
}  // namespace

namespace {

// IF ... THEN forms (and T-SQL's IF statement) at the cursor; nothing when
// they do not apply, with the position remembered so that they are not
// tried there again.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_if_forms(Parser& p) {
  using Out = std::optional<Expression>;
  bool tsql = p.is(DialectType::TSQL) || p.is(DialectType::Fabric);
  const Token* next = p.peek(1);
  bool dotted = next && next->token_type == T::Dot;
  bool call = next && next->token_type == T::LParen && !tsql;
  if (dotted || call) return Out{};
  std::size_t at = p.cursor++;
  if (tsql) {
    VANTREL_ASSIGN_OR_RETURN(auto stmt, parse_tsql_if(p));
    if (stmt) return Out{std::move(*stmt)};
  }
  VANTREL_ASSIGN_OR_RETURN(auto expr, parse_if_then_expression(p));
  if (expr) return Out{std::move(*expr)};
  p.cursor = at;
  p.failed_if_positions.insert(at);
  return Out{};
}

}  // namespace

ParseResult<Expression> parse_primary(Parser& p) {
  if (p.tokens.empty()) return vantrel::make_err(unexpected_end_error_at_zero());
  if (p.check(T::If) && !p.failed_if_positions.contains(p.cursor)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> e, parse_if_forms(p));
    if (e) return std::move(*e);
  }
  return parse_primary_inner(p);
}

// The expression reader for steps that may nest deeply: no depth unit of its
// own (the levels inside take them), but a fresh stack segment when needed.
ParseResult<Expression> parse_expression_guarded(Parser& p) {
  return vantrel::with_stack_growth([&] { return parse_expression(p); });
}


Expression apply_prefix_operators(Expression operand, std::vector<TokenType> operators) {
  for (auto it = operators.rbegin(); it != operators.rend(); ++it) {
    switch (*it) {
      case T::Plus:
        break;
      case T::Dash:
        operand = Expression::make(K::Neg, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::Not:
        operand = Expression::make(K::Not, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::Tilde:
        operand = Expression::make(K::BitwiseNot, ast::UnaryOp{std::move(operand), std::nullopt});
        break;
      case T::PipeSlash:
        operand = Expression::make(K::Sqrt, ast::UnaryFunc{std::move(operand), "|/", std::nullopt});
        break;
      case T::DPipeSlash:
        operand = Expression::make(K::Cbrt, ast::UnaryFunc{std::move(operand), "||/", std::nullopt});
        break;
      default:
        vantrel::internal_failure("internal error: entered unreachable code: collected prefix operator");
    }
  }
  return operand;
}

}  // namespace varilex

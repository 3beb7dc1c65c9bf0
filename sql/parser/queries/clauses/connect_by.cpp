// Hierarchical queries: START WITH and CONNECT BY [NOCYCLE], the condition
// with its PRIOR and CONNECT_BY_ROOT operands.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Operands joined pairwise, level by level, so that a long AND or OR chain
// nests about log2 of its length.
Expression balance_chain(K kind, std::vector<Expression> items) {
  while (items.size() > 1) {
    std::vector<Expression> next;
    next.reserve(items.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
      next.push_back(binary_node(kind, std::move(items[i]), std::move(items[i + 1])));
    if (items.size() % 2) next.push_back(std::move(items.back()));
    items = std::move(next);
  }
  return std::move(items.front());
}

// Operands read by `operand` and separated by `separator`, joined as a
// balanced chain of `kind`.
ParseResult<Expression> read_balanced_chain(Parser& p, T separator, K kind, ParseResult<Expression> (*operand)(Parser&)) {
  std::vector<Expression> items;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression next, operand(p));
    items.push_back(std::move(next));
  } while (p.eat(separator));
  return balance_chain(kind, std::move(items));
}

}  // namespace

namespace {

// A CONNECT BY operand with the arithmetic after it (PRIOR a + 1 = b * 2).
ParseResult<Expression> read_connect_by_term(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_connect_by_operand(p));
  return parse_operator_levels_rest(p, std::move(operand), start);
}

}  // namespace

ParseResult<Expression> parse_connect_by_comparison(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression left, read_connect_by_term(p));
  const Token* t = p.current();
  if (!t) return left;
  K kind;
  switch (t->token_type) {
    case T::Lt: kind = K::Lt; break;
    case T::Lte: kind = K::Lte; break;
    case T::Gt: kind = K::Gt; break;
    case T::Gte: kind = K::Gte; break;
    case T::Eq: kind = K::Eq; break;
    case T::Neq: kind = K::Neq; break;
    // IN, BETWEEN, LIKE, IS ... as anywhere else.
    default: return parse_predicate_rest(p, std::move(left));
  }
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right, read_connect_by_term(p));
  return binary_node(kind, std::move(left), std::move(right));
}

ParseResult<Expression> parse_connect_by_conjunction(Parser& p) {
  return read_balanced_chain(p, T::And, K::And, parse_connect_by_comparison);
}

ParseResult<Expression> parse_connect_by_condition(Parser& p) {
  return read_balanced_chain(p, T::Or, K::Or, parse_connect_by_conjunction);
}

ParseResult<Expression> parse_connect_by_operand(Parser& p) {
  if (p.eat(T::Prior)) {
    VANTREL_ASSIGN_OR_RETURN(Expression operand, guarded_step(p, [&] { return parse_primary(p); }));
    return Expression::make(K::Prior, ast::Prior{std::move(operand)});
  }
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> root, parse_connect_by_root(p));
  if (root) return std::move(*root);
  return guarded_step(p, [&] { return parse_primary(p); });
}

ParseResult<std::optional<Expression>> parse_connect_by_root(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Var) || token_word(p.tokens[p.cursor]) != Word::ConnectByRoot) return Out{};
  ++p.cursor;
  Expression operand;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(operand, vantrel::with_stack_growth([&] { return parse_expression(p); }));
    VANTREL_TRY(expect_kind(p, T::RParen));
  } else {
    // A clause keyword is no operand, even where a word could be a name.
    Out read;
    // The comments after the word or on the lines before the operand, which
    // the operand's reader does not keep, stay before it.
    std::vector<std::string> before;
    append_comments_before_cursor(p, before);
    if (!interval_value_ends(p)) {
      VANTREL_ASSIGN_OR_RETURN(read, parse_connect_by_root_operand(p));
    }
    if (!read) return vantrel::make_err(make_parse_error(p, "Expected expression or column after CONNECT_BY_ROOT"));
    operand = std::move(*read);
    if (!before.empty()) {
      auto& kept = ast::wrapper_leading_comments(operand).edit();
      kept.insert(kept.begin(), before.begin(), before.end());
    }
  }
  return Out{Expression::make(K::ConnectByRoot, ast::ConnectByRoot{std::move(operand)})};
}

ParseResult<std::optional<Expression>> parse_connect_by_root_operand(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(auto value, parse_option_value_expression(p));
  if (value) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_postfix_access(p, std::move(*value)));
    return Out{std::move(e)};
  }
  return parse_slice_or_comprehension(p);
}

ParseResult<std::optional<ast::Connect>> parse_connect_by_clause(Parser& p) {
  using Out = std::optional<ast::Connect>;
  std::optional<Expression> start;
  auto start_with = [&]() -> ParseStatus {
    if (p.check(T::Start) && p.check_next(T::With)) {
      const std::size_t start_at = p.cursor;
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      // Those after START and WITH no reader takes: they follow the
      // condition, as the CONNECT BY clause's do.
      keep_untaken_comments(p, start_at, e);
      start = std::move(e);
    }
    return vantrel::Unit{};
  };
  VANTREL_TRY(start_with());
  if (!(p.check(T::Connect) && p.check_next(T::By))) {
    if (start) return vantrel::make_err(make_parse_error(p, "START WITH without CONNECT BY"));
    return Out{};
  }
  const std::size_t connect_at = p.cursor;
  p.cursor += 2;
  ast::Connect c;
  c.nocycle = p.eat(T::NoCycle);
  VANTREL_ASSIGN_OR_RETURN(c.connect, parse_connect_by_condition(p));
  // The condition's own reader keeps no comment: those among the clause's
  // words and operands follow the condition.
  keep_untaken_comments(p, connect_at, c.connect);
  if (!start) VANTREL_TRY(start_with());
  c.start = std::move(start);
  return Out{std::move(c)};
}

}  // namespace varilex

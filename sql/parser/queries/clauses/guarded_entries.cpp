// Depth-guarded entries with a grammar of their own (the CONNECT BY operand
// and condition, CONNECT_BY_ROOT, the GROUPING SETS element list, the
// fall-back primary) and the small token helpers around them.
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool grouping_sets_at(const Parser& p) {
  const Token* t = p.current();
  const Token* n = p.peek(1);
  return t && n && (t->token_type == T::Var || t->token_type == T::Identifier) &&
         ascii_iequals(token_text(*t), "GROUPING") && ascii_iequals(token_text(*n), "SETS");
}

ParseResult<std::vector<Expression>> parenthesized_arguments(Parser& p) {
  VANTREL_TRY(expect_token(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  return args;
}

ParseResult<std::vector<Expression>> parse_grouping_element_list(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    Expression element;
    if (grouping_sets_at(p)) {
      p.cursor += 2;
      VANTREL_TRY(expect_token(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> nested, parse_grouping_set_list(p));
      VANTREL_TRY(expect_token(p, T::RParen));
      element = function_node("GROUPING SETS", std::move(nested));
    } else if (p.check(T::LParen)) {
      ast::Tuple tuple;
      if (p.check_next(T::RParen)) {
        p.cursor += 2;
      } else {
        VANTREL_ASSIGN_OR_RETURN(tuple.expressions, parenthesized_arguments(p));
      }
      element = Expression::make(K::Tuple, std::move(tuple));
    } else if (p.check(T::Cube) || p.check(T::Rollup)) {
      std::string name = p.check(T::Cube) ? "CUBE" : "ROLLUP";
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parenthesized_arguments(p));
      element = function_node(std::move(name), std::move(args));
    } else {
      VANTREL_ASSIGN_OR_RETURN(element, parse_expression_guarded(p));
    }
    out.push_back(std::move(element));
    if (!p.eat(T::Comma)) return out;
  }
}

// Operands joined pairwise, level by level, so that a long OR chain nests
// about log2 of its length.
Expression balance_or_chain(std::vector<Expression> items) {
  while (items.size() > 1) {
    std::vector<Expression> next;
    next.reserve(items.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
      next.push_back(binary_node(K::Or, std::move(items[i]), std::move(items[i + 1])));
    if (items.size() % 2) next.push_back(std::move(items.back()));
    items = std::move(next);
  }
  return std::move(items.front());
}

}  // namespace

// ---- GROUPING SETS ------------------------------------------------------------

ParseResult<std::vector<Expression>> parse_grouping_set_list(Parser& p) {
  return guarded_step(p, [&] { return parse_grouping_element_list(p); });
}

// ---- Hierarchical queries ---------------------------------------------------------

ParseResult<std::optional<Expression>> parse_connect_by_root(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Var) || !ascii_iequals(token_text(p.tokens[p.cursor]), "CONNECT_BY_ROOT")) return Out{};
  ++p.cursor;
  Expression operand;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(operand, vantrel::with_stack_growth([&] { return parse_expression(p); }));
    VANTREL_TRY(expect_token(p, T::RParen));
  } else {
    // A clause keyword is no operand, even where a word could be a name.
    Out read;
    if (!interval_value_ends(p)) {
      VANTREL_ASSIGN_OR_RETURN(read, parse_connect_by_root_operand(p));
    }
    if (!read) return vantrel::make_err(make_parse_error(p, "Expected expression or column after CONNECT_BY_ROOT"));
    operand = std::move(*read);
  }
  return Out{Expression::make(K::ConnectByRoot, ast::ConnectByRoot{std::move(operand)})};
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

ParseResult<Expression> parse_connect_by_condition(Parser& p) {
  std::vector<Expression> items;
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_connect_by_conjunction(p));
  items.push_back(std::move(first));
  while (p.eat(T::Or)) {
    VANTREL_ASSIGN_OR_RETURN(Expression next, parse_connect_by_conjunction(p));
    items.push_back(std::move(next));
  }
  // Two operands read left-deep are already balanced.
  return balance_or_chain(std::move(items));
}

// ---- Fall-back primary and token helpers ------------------------------------------

std::optional<Expression> take_var_token(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  if (t->token_type == T::Var) {
    ++p.cursor;
    return Expression::make(K::Var, ast::Var{std::string(token_text(*t))});
  }
  if (t->token_type == T::Placeholder || t->token_type == T::Parameter) {
    ++p.cursor;
    return Expression::make(K::Placeholder, ast::Placeholder{});
  }
  return std::nullopt;
}

std::optional<Expression> parse_primary_guarded(Parser& p) {
  const std::size_t start = p.cursor;
  auto result = guarded_step(p, [&] { return parse_primary(p); });
  if (result.ok()) return std::move(result).value();
  p.cursor = start;
  return take_var_token(p);
}

std::string quoted_identifier_text(const Parser& p, const OwnedToken& token) {
  if (token.token_type != T::QuotedIdentifier) return token.text;
  if (p.source) {
    std::string text = source_text_slice(p.source, token.span.start, token.span.end, token.span.unit);
    if (!text.empty()) return text;
  }
  std::string out = "\"";
  for (char c : token.text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool token_can_be_column_keyword(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::All: case T::Full: case T::If: case T::Left: case T::Next: case T::Only: case T::Outer: case T::Right:
      return true;
    case T::Eof:
      return false;
    default:
      return token_can_be_alias(p);
  }
}

}  // namespace varilex

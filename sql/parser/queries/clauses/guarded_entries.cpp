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

}  // namespace

// ---- GROUPING SETS ------------------------------------------------------------

// ---- Hierarchical queries ---------------------------------------------------------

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

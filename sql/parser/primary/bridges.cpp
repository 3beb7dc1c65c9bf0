// TEMPORARY BRIDGES. Minimal bodies for grammar entries that the primary
// grammar calls but that other parsers own (the call parser, the query
// parser, the parser core and the statement parsers). Each is a weak definition: the owner's real
// definition replaces it at link time without further change. Every form a
// bridge cannot read fails with "Unsupported syntax: ..." naming it, so no
// input is parsed into a partial tree. Delete each bridge once its owner's
// definition is in the library.
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/quoted_text.h"

#define VARILEX_BRIDGE __attribute__((weak))

namespace varilex {

using namespace primary_detail;

namespace {

SqlError bridge_unsupported(const Parser& p, std::string_view what) {
  std::string msg = "Unsupported syntax: ";
  msg += what;
  return make_parse_error_owned(p, std::move(msg));
}


}  // namespace

// ---- Call parser ------------------------------------------------------------

VARILEX_BRIDGE ParseResult<Expression> parse_call_body(Parser& p, std::string name, std::string) {
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return function_node(std::move(name), std::move(args));
}

VARILEX_BRIDGE ParseResult<Expression> parse_name_or_call(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, parse_identifier(p));
  if (p.eat(T::LParen)) {
    if (p.check(T::Distinct)) return vantrel::make_err(bridge_unsupported(p, "DISTINCT argument"));
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_call_body(p, first.name, ascii_upper(first.name)));
    return parse_call_suffix(p, std::move(call));
  }
  ast::Column col;
  col.span = first.span;
  col.name = std::move(first);
  if (p.check(T::Dot) && next_is(p, 1, T::Star)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(col.name), {}));
    return Expression::make(K::Star, std::move(star));
  }
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier field, parse_identifier(p));
    ast::Column q;
    q.table = std::move(col.name);
    q.span = field.span;
    q.name = std::move(field);
    if (p.check(T::Dot)) return vantrel::make_err(bridge_unsupported(p, "dotted name"));
    return parse_json_path_access(p, Expression::make(K::Column, std::move(q)));
  }
  return parse_json_path_access(p, Expression::make(K::Column, std::move(col)));
}

VARILEX_BRIDGE ParseResult<Expression> parse_call_suffix(Parser& p, Expression call) {
  if (p.check(T::Over) || p.check(T::Filter) || p.check(T::Within) || p.check(T::Keep))
    return vantrel::make_err(bridge_unsupported(p, "window or aggregate clause"));
  return call;
}

VARILEX_BRIDGE ParseResult<Expression> parse_aggregate_arguments(Parser& p, Expression call) {
  if (p.is(DialectType::ClickHouse) && p.check(T::LParen))
    return vantrel::make_err(bridge_unsupported(p, "parameterised aggregate"));
  return call;
}

VARILEX_BRIDGE ParseResult<Expression> parse_clickhouse_overlay_call(Parser& p, std::string, std::string) {
  return vantrel::make_err(bridge_unsupported(p, "OVERLAY call"));
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_clickhouse_star_pattern(Parser& p) {
  if (p.is(DialectType::ClickHouse) && (next_is(p, 1, T::Like) || next_is(p, 1, T::ILike)))
    return vantrel::make_err(bridge_unsupported(p, "star pattern"));
  return std::optional<Expression>{};
}

// ---- Query parser -----------------------------------------------------------

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_query_or_expression(Parser& p) {
  using Out = std::optional<Expression>;
  return guarded_step(p, [&]() -> ParseResult<Out> {
    if (p.check(T::Select)) {
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_query_modifiers(p));
      VANTREL_ASSIGN_OR_RETURN(q, parse_set_operations(p, std::move(q)));
      return Out{std::move(q)};
    }
    const std::size_t start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(auto e, parse_disjunction(p));
    if (!e) p.cursor = start;
    return e;
  });
}

VARILEX_BRIDGE ParseResult<std::vector<Expression>> parse_grouping_set_list(Parser& p) {
  return guarded_step(p, [&] { return parse_function_arguments(p); });
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_interval(Parser& p, bool) {
  const Token* next = p.peek(1);
  if (next && (next->token_type == T::String || next->token_type == T::Number))
    return vantrel::make_err(bridge_unsupported(p, "INTERVAL"));
  return std::optional<Expression>{};
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_connect_by_root(Parser& p) {
  if (p.check(T::Var) && ascii_iequals(token_text(p.tokens[p.cursor]), "CONNECT_BY_ROOT"))
    return vantrel::make_err(bridge_unsupported(p, "CONNECT_BY_ROOT"));
  return std::optional<Expression>{};
}

VARILEX_BRIDGE bool token_can_be_column_keyword(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::All: case T::Full: case T::Left: case T::Next: case T::Only: case T::Outer: case T::Right: case T::If:
      return true;
    case T::Eof:
      return false;
    default:
      return token_can_be_alias(p);
  }
}

VARILEX_BRIDGE ParseResult<Expression> parse_values_list(Parser& p, bool) {
  return vantrel::make_err(bridge_unsupported(p, "VALUES list"));
}

// ---- Statement readers --------------------------------------------------------

VARILEX_BRIDGE std::optional<Expression> take_string_literal(Parser& p) {
  using L = ast::Literal;
  const Token* t = p.current();
  if (!t) return std::nullopt;
  std::string text(token_text(*t));
  std::optional<L> lit;
  switch (t->token_type) {
    case T::String: case T::HeredocString: lit = L(L::String{std::move(text)}); break;
    case T::BitString: lit = L(L::BitString{std::move(text)}); break;
    case T::HexString: lit = L(L::HexString{std::move(text)}); break;
    case T::ByteString: lit = L(L::ByteString{std::move(text)}); break;
    case T::NationalString: lit = L(L::NationalString{std::move(text)}); break;
    case T::RawString: lit = L(L::RawString{std::move(text)}); break;
    default: return std::nullopt;
  }
  ++p.cursor;
  return Expression::make(K::Literal, std::move(*lit));
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_column_definition(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.current() || !(is_name_token(kind_at(p, 0)) || token_can_be_identifier(p))) return Out{};
  ast::ColumnDef def;
  VANTREL_ASSIGN_OR_RETURN(def.name, parse_identifier(p));
  if (p.check(T::Comma) || p.check(T::RParen) || !p.current()) {
    def.no_type = true;
  } else {
    VANTREL_ASSIGN_OR_RETURN(def.data_type, parse_data_type(p));
  }
  if (!p.check(T::Comma) && !p.check(T::RParen) && p.current())
    return vantrel::make_err(bridge_unsupported(p, "column option"));
  return Out{Expression::make(K::ColumnDef, std::move(def))};
}

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_xml_namespace_list(Parser& p) {
  return vantrel::make_err(bridge_unsupported(p, "XMLNAMESPACES"));
}

VARILEX_BRIDGE std::string join_identifier_texts(const std::vector<std::pair<std::string, TokenType>>& items) {
  std::string out;
  T prev = T::Eof;
  for (const auto& [text, kind] : items) {
    if (!out.empty() && prev != T::Dot && kind != T::Dot) out += ' ';
    if (kind == T::String)
      append_quoted(out, text, '\'');
    else if (kind == T::QuotedIdentifier)
      append_quoted(out, text, '"');
    else
      out += text;
    prev = kind;
  }
  return out;
}

VARILEX_BRIDGE ParseResult<Expression> parse_row_format(Parser& p) {
  return vantrel::make_err(bridge_unsupported(p, "ROW FORMAT"));
}

}  // namespace varilex

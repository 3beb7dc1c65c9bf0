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

// ---- Query parser -----------------------------------------------------------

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

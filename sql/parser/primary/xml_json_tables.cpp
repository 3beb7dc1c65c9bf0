// The arguments of XMLTABLE (namespaces, row path, PASSING, COLUMNS) and the
// WITH column list of OPENJSON.
#include "sql/parser/primary/primary_internal.h"

namespace varilex {

using namespace primary_detail;

ParseResult<std::optional<Expression>> parse_xmltable_args(Parser& p) {
  using Out = std::optional<Expression>;
  ast::XMLTable x;
  if (match_keyword_sequence(p, {"XMLNAMESPACES", "("})) {
    VANTREL_ASSIGN_OR_RETURN(auto namespaces, parse_xml_namespace_list(p));
    match_keyword_sequence(p, {")", ","});
    x.namespaces = std::move(namespaces);
  }
  auto pattern = take_string_literal(p);
  if (!pattern) return Out{};
  x.this_ = std::move(*pattern);
  if (match_keyword(p, "PASSING")) {
    match_keyword_sequence(p, {"BY", "VALUE"});
    std::vector<Expression> passing;
    while (true) {
      if (p.current()) {
        std::string upper = ascii_upper(token_text(p.tokens[p.cursor]));
        if (upper == "RETURNING" || upper == "COLUMNS") break;
      }
      if (p.check(T::RParen)) break;
      VANTREL_ASSIGN_OR_RETURN(auto item, parse_assignment_expression(p));
      if (!item) break;
      passing.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
    if (!passing.empty()) x.passing = Expression::make(K::Tuple, ast::Tuple{std::move(passing)});
  }
  if (match_keyword_sequence(p, {"RETURNING", "SEQUENCE", "BY", "REF"})) x.by_ref = boolean_node(true);
  if (match_keyword(p, "COLUMNS")) {
    while (true) {
      while (p.eat(T::Comma)) {
      }
      if (p.check(T::RParen)) break;
      VANTREL_ASSIGN_OR_RETURN(auto column, parse_list_column_definition(p));
      if (!column) break;
      x.columns.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  }
  return Out{Expression::make(K::XMLTable, std::move(x))};
}

ParseResult<Expression> parse_openjson_with_clause(Parser& p) {
  ast::OpenJSON o;
  VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) o.path = take_string_literal(p);
  if (p.eat(T::RParen) && p.eat(T::With)) {
    VANTREL_TRY(expect_token(p, T::LParen));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto name, parse_option_value(p));
      if (!name) {
        VANTREL_TRY(expect_token(p, T::RParen));
        break;
      }
      ast::OpenJSONColumnDef col;
      col.this_ = std::move(*name);
      VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
      col.data_type = std::move(type);
      col.path = take_string_literal(p);
      if (p.check(T::As)) {
        const Token* w = p.peek(1);
        ++p.cursor;
        if (w && (w->token_type == T::Var || w->token_type == T::Identifier) && ascii_iequals(token_text(*w), "JSON")) {
          ++p.cursor;
          col.as_json = boolean_node(true);
        } else {
          // AS must name JSON here; anything else would be read and lost.
          return vantrel::make_err(error_at(p, "Expected JSON after AS in OPENJSON column"));
        }
      }
      o.expressions.push_back(Expression::make(K::OpenJSONColumnDef, std::move(col)));
      if (!p.eat(T::Comma)) {
        VANTREL_TRY(expect_token(p, T::RParen));
        break;
      }
    }
  }
  return Expression::make(K::OpenJSON, std::move(o));
}

}  // namespace varilex

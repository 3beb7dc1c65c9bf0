// Helpers of the function-call writers: the SQL type a ROW field gets from
// the kind of its value, and a DATE literal operand written as a cast.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

std::string infer_row_field_type(const Expression& e) {
  using K = ExpressionKind;
  using L = ast::Literal::Tag;
  switch (e.kind()) {
    case K::Literal: {
      const auto& lit = e.as<ast::Literal>();
      switch (lit.tag()) {
        case L::Number:
          return lit.get_if<ast::Literal::Number>()->value.find('.') != std::string::npos ? "DOUBLE" : "INTEGER";
        case L::Date: return "DATE";
        case L::Timestamp:
        case L::Datetime: return "TIMESTAMP";
        default: return "VARCHAR";
      }
    }
    case K::Boolean: return "BOOLEAN";
    case K::Function: {
      const std::string& name = e.as<ast::Function>().name;
      using vantrel::ascii::iequals;
      if (iequals(name, "now") || iequals(name, "current_timestamp")) return "TIMESTAMP";
      if (iequals(name, "current_date")) return "DATE";
      if (iequals(name, "struct")) return "ROW";
      return "VARCHAR";
    }
    case K::Array:
    case K::ArrayFunc: return "ARRAY(VARCHAR)";
    case K::Struct:
    case K::StructFunc: return "ROW";
    default: return "VARCHAR";
  }
}

GenStatus generate_date_literal_operand(Generator& g, const Expression& e) {
  const auto* lit = e.is(ExpressionKind::Literal) ? &e.as<ast::Literal>() : nullptr;
  const auto* date = lit != nullptr ? lit->get_if<ast::Literal::Date>() : nullptr;
  if (date == nullptr) return generate_subexpression(g, e);
  // Written as it stands whatever the keyword case; the text as a literal
  // escaped for the target.
  g.write("CAST(");
  write_string_literal(g, date->value);
  g.write(" AS DATE)");
  return gen_ok();
}

}  // namespace varilex

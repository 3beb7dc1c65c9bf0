/*
 * Builds fresh vectors from lists held in syntax tree nodes and leaves the inputs untouched.
 * Functions that can drop an entry or hit a failure either count it or put an empty text in its
 * place, so a caller can still tell what happened. Only the rendering function runs the generator;
 * the others work on the tree alone.
 */
#include "sql/generator/list_conversions.h"

#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/support/ascii.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

std::vector<ast::Identifier> exclude_list_identifiers(const std::vector<Expression>& exclude, std::size_t& unnamed) {
  std::vector<ast::Identifier> out;
  unnamed = 0;
  // A qualifier is lost here: column t.a gives just a. Duplicates stay, so the result's size plus
  // `unnamed` equals the size of `exclude`.
  for (const auto& e : exclude) {
    if (e.is(ExpressionKind::Identifier)) {
      out.push_back(e.as<ast::Identifier>());
    } else if (e.is(ExpressionKind::Column)) {
      out.push_back(e.as<ast::Column>().name);
    } else {
      ++unnamed;
    }
  }
  return out;
}

std::vector<Expression> array_call_to_constructor(const std::vector<Expression>& args, std::size_t min_args,
                                                  std::size_t max_args) {
  std::vector<Expression> out;
  out.reserve(args.size());
  for (const auto& a : args) {
    if (a.is(ExpressionKind::Function)) {
      const auto& f = a.as<ast::Function>();
      // With limits 1 and 1, ARRAY(x) is converted while ARRAY() and ARRAY(x, y) are copied. Calls
      // nested inside an argument are not looked at.
      if (vantrel::ascii::iequals(f.name, "array") && f.args.size() >= min_args && f.args.size() <= max_args) {
        ast::ArrayConstructor c;
        c.expressions = f.args;
        c.bracket_notation = true;
        out.push_back(Expression::make(ExpressionKind::ArrayFunc, std::move(c)));
        continue;
      }
    }
    out.push_back(a);
  }
  return out;
}

std::vector<std::string> struct_field_names(const ast::Struct& s) {
  std::vector<std::string> out;
  out.reserve(s.fields.size());
  for (const auto& f : s.fields) out.push_back(f.first.value_or(std::string()));
  return out;
}

std::vector<std::string> render_identifiers_sql(const std::vector<ast::Identifier>& ids, DialectType dialect,
                                                const ComplexityGuardOptions& options) {
  const Dialect handle = dialect_from_type(dialect);
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (const auto& id : ids) {
    auto text = generate_sql_with_options(handle, Expression::make(ExpressionKind::Identifier, id), options);
    // The error itself is dropped, but the empty text keeps result i lined up with identifier i.
    out.push_back(text.ok() ? std::move(*text) : std::string());
  }
  return out;
}

}  // namespace varilex

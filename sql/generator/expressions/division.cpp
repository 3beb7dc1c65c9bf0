// Division. "/" of two integers gives an integer in some engines (7 / 2 is
// 3 in PostgreSQL, T-SQL, SQLite) and the exact quotient in others (3.5 in
// DuckDB, MySQL, BigQuery, Snowflake): read in one and written for the
// other, a division of operands known to be integers keeps the source's
// quotient. The integer division (DuckDB's //, DIV) in each target's words.
#include <cstdint>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/writer_support.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using DT = ast::DataType::Tag;

bool is_integer_type(const ast::DataType& type) {
  switch (type.tag()) {
    case DT::TinyInt: case DT::SmallInt: case DT::Int: case DT::BigInt: case DT::Int128: case DT::UInt8:
    case DT::UInt16: case DT::UInt32: case DT::UInt64: case DT::UInt128:
      return true;
    default:
      return false;
  }
}

bool is_integer_literal(const Expression& e) {
  const auto* number = e.as<ast::Literal>().get_if<ast::Literal::Number>();
  if (number == nullptr || number->value.empty()) return false;
  for (char c : number->value)
    if (c < '0' || c > '9') return false;
  return true;
}

IntegerDivision integer_division_of(D dialect) { return query_rules(dialect).integer_division; }

// Whether `e` is an integer where the source's engine computes it: what a
// typed tree (a schema's) says, else an integer literal, a cast to an
// integer type, and arithmetic of those ("/" where the source divides
// integers to one).
bool is_integer_typed(const Generator& g, const Expression& e) {
  const Expression* cur = &e;
  while (true) {
    if (const ast::DataType* type = ast::inferred_type_of(*cur)) return is_integer_type(*type);
    switch (cur->kind()) {
      case K::Literal: return is_integer_literal(*cur);
      case K::Cast: case K::TryCast: case K::SafeCast: return is_integer_type(cur->as<ast::Cast>().to);
      case K::Paren: cur = &cur->as<ast::Paren>().this_; break;
      case K::Annotated: cur = &cur->as<ast::Annotated>().this_; break;
      case K::Neg: cur = &cur->as<ast::UnaryOp>().this_; break;
      case K::Div:
        if (integer_division_of(g.config().source_dialect) != IntegerDivision::Truncated) return false;
        [[fallthrough]];
      case K::Add: case K::Sub: case K::Mul: case K::Mod: {
        const auto& op = cur->as<ast::BinaryOp>();
        if (!vantrel::with_stack_growth([&] { return is_integer_typed(g, op.left); })) return false;
        cur = &op.right;
        break;
      }
      case K::IntDiv: {
        const auto& f = cur->as<ast::BinaryFunc>();
        if (!vantrel::with_stack_growth([&] { return is_integer_typed(g, f.this_); })) return false;
        cur = &f.expression;
        break;
      }
      default:
        return false;
    }
  }
}

// How a division read in the source is written for the target: as it
// stands, as the target's integer division, or as a division of a double.
enum class Quotient : std::uint8_t { AsWritten, Truncated, Exact };

Quotient division_form(const Generator& g, const ast::BinaryOp& op) {
  const D source = g.config().source_dialect;
  if (source == g.dialect()) return Quotient::AsWritten;
  const IntegerDivision from = integer_division_of(source);
  const IntegerDivision to = integer_division_of(g.dialect());
  if (from == to || from == IntegerDivision::Unknown || to == IntegerDivision::Unknown) return Quotient::AsWritten;
  if (!is_integer_typed(g, op.left) || !is_integer_typed(g, op.right)) return Quotient::AsWritten;
  return from == IntegerDivision::Truncated ? Quotient::Truncated : Quotient::Exact;
}

// An operand of an operator of the rank of "/" (//, DIV), in parentheses
// where "/" would need them.
GenStatus write_quotient_operand(Generator& g, const Expression& e, bool right) {
  return write_parenthesised_if(
      g, e, operand_needs_parens(g, e, K::Div, "/", kOpDiv, right) || is_safe_divide_written_as_division(g, e));
}

GenStatus write_infix_quotient(Generator& g, const Expression& left, std::string_view op, const Expression& right) {
  VANTREL_TRY(write_quotient_operand(g, left, false));
  g.write(' ');
  write_keyword(g, op);
  g.write(' ');
  return write_quotient_operand(g, right, true);
}

// The integer quotient of `left` and `right`, rounded toward zero, in the
// target's words.
GenStatus write_integer_quotient(Generator& g, const Expression& left, const Expression& right) {
  switch (g.dialect()) {
    case D::DuckDB:
      return write_infix_quotient(g, left, "//", right);
    case D::Hive: case D::Spark: case D::Databricks: case D::MySQL: case D::TiDB: case D::SingleStore:
    case D::Doris: case D::StarRocks:
      return write_infix_quotient(g, left, "DIV", right);
    case D::ClickHouse:
      // ClickHouse function names are case-sensitive: never keyword case.
      g.write("intDiv(");
      VANTREL_TRY(generate_subexpression(g, left));
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, right));
      g.write(')');
      return gen_ok();
    case D::Snowflake: case D::Oracle:
      // No integer division: the exact quotient cut to its integer part.
      write_keyword(g, "TRUNC");
      g.write('(');
      VANTREL_TRY(write_infix_quotient(g, left, "/", right));
      g.write(')');
      return gen_ok();
    default:
      // Where "/" of two integers is already the integer quotient.
      if (integer_division_of(g.dialect()) == IntegerDivision::Truncated && is_integer_typed(g, left) &&
          is_integer_typed(g, right))
        return write_infix_quotient(g, left, "/", right);
      return generate_named_function_call(g, "DIV", left, right);
  }
}

}  // namespace

bool writes_division_otherwise(const Generator& g, const Expression& e) {
  return e.is(K::Div) && division_form(g, e.as<ast::BinaryOp>()) != Quotient::AsWritten;
}

GenStatus generate_div(Generator& g, const ast::BinaryOp& op) {
  switch (division_form(g, op)) {
    case Quotient::AsWritten:
      return generate_binary_operation(g, op, K::Div, "/", kOpDiv);
    case Quotient::Truncated:
      return write_integer_quotient(g, op.left, op.right);
    case Quotient::Exact:
      VANTREL_TRY(write_cast_with(
          g, [&] { return generate_subexpression(g, op.left); },
          [&] { return generate_data_type(g, ast::DataType(ast::DataType::Double{})); }));
      g.write(" / ");
      return write_quotient_operand(g, op.right, true);
  }
  return gen_ok();
}

GenStatus generate_int_div(Generator& g, const ast::BinaryFunc& f) {
  return write_integer_quotient(g, f.this_, f.expression);
}

}  // namespace varilex

// Writers of the kinds described in sql/ast/nodes/generic_functions.toml
// that need more than the shared call forms: NVL and its dialect names,
// COUNT, POWER, MOD, TIME, DATE and STDDEV_SAMP.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Gives the two-argument null replacement its name in the target; dialects not listed, including a
// generator without one, get NVL.
std::string_view nvl_name(const Generator& g) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::BigQuery: case D::Snowflake: case D::DuckDB: case D::Hive: case D::Spark:
    case D::Trino: case D::Presto: case D::ClickHouse: case D::Databricks: case D::Athena:
      return "COALESCE";
    case D::MySQL: case D::Doris: case D::StarRocks: case D::SingleStore: case D::TiDB:
      return "IFNULL";
    default:
      return "NVL";
  }
}

}  // namespace

// The name kept from the source comes first, and nvl_name supplies only the fallback.
GenStatus generate_nvl(Generator& g, const ast::BinaryFunc& f) {
  return generate_named_function_call(g, stored_or(f.original_name, nvl_name(g)), f.this_, f.expression);
}

// Writes COUNT piece by piece, as the star, DISTINCT, a tuple of several items, the NULL treatment
// and FILTER each have their own place. With neither a star nor an operand the result is COUNT().
GenStatus generate_count(Generator& g, const ast::CountFunc& c) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: g.write("COUNT"); break;
    case FunctionNameCase::Lower: g.write("count"); break;
    case FunctionNameCase::AsWritten: g.write(stored_or(c.original_name, "COUNT")); break;
  }
  g.write('(');
  if (c.distinct) write_keyword(g, "DISTINCT ");
  if (c.star) {
    g.write('*');
  } else if (c.this_.has_value() && c.this_->is(K::Tuple)) {
    const auto& items = c.this_->as<ast::Tuple>().expressions;
    // For targets whose COUNT(DISTINCT ...) takes one argument, a and b become CASE WHEN a IS NULL
    // THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END. Each item is therefore written twice.
    if (c.distinct && items.size() >= 2 && !g.config().multi_argument_count_distinct) {
      // Only rows without a NULL item count, as COUNT(DISTINCT a, b) would.
      write_keyword(g, "CASE");
      for (const auto& item : items) {
        write_keyword(g, " WHEN ");
        VANTREL_TRY(generate_subexpression(g, item));
        write_keyword(g, " IS NULL THEN NULL");
      }
      g.write(' ');
      write_keyword(g, "ELSE");
      g.write(" (");
      VANTREL_TRY(generate_list(g, items));
      g.write(") ");
      write_keyword(g, "END");
    } else {
      // The items are written without the tuple's own parentheses, giving COUNT(DISTINCT a, b) and
      // not a count over one row value.
      VANTREL_TRY(generate_list(g, items));
    }
  } else if (c.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  const bool clickhouse = g.targets(D::ClickHouse);
  // Reads the optional without a check, so both calls below test has_value() first. ClickHouse
  // takes the words after the closing parenthesis, the other targets inside it.
  const auto treatment = [&g, &c] {
    write_keyword(g, *c.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS");
  };
  if (c.ignore_nulls.has_value() && !clickhouse) treatment();
  g.write(')');
  if (c.ignore_nulls.has_value() && clickhouse) treatment();
  if (c.filter.has_value()) {
    write_keyword(g, " FILTER(WHERE ");
    VANTREL_TRY(generate_subexpression(g, *c.filter));
    g.write(')');
  }
  return gen_ok();
}

// Teradata gets the operator form a ** b, and every other target the POWER call.
GenStatus generate_power(Generator& g, const ast::BinaryFunc& f) {
  if (!g.targets(D::Teradata)) return generate_named_function_call(g, "POWER", f.this_, f.expression);
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(" ** ");
  return generate_subexpression(g, f.expression);
}

namespace {

// Once MOD(a + b, 2) turns into an operator, the grouping that the call's commas gave is lost, so
// it must read (a + b) % 2. Products, quotients and remainders are included because they bind as
// tightly as %: MOD(a, b * c) needs a % (b * c). ModFunc is listed since it may itself come out as
// %.
bool mod_operand_needs_parens(const Expression& e) {
  switch (e.kind()) {
    case K::Add: case K::Sub: case K::Mul: case K::Div: case K::Mod: case K::ModFunc:
      return true;
    default:
      return false;
  }
}

GenStatus write_mod_operand(Generator& g, const Expression& e) {
  const bool parens = mod_operand_needs_parens(e);
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  if (parens) g.write(')');
  return gen_ok();
}

}  // namespace

// The listed targets get the % operator, with operands wrapped by write_mod_operand. The call form
// needs no such wrapping, as commas already separate its arguments.
GenStatus generate_mod_func(Generator& g, const ast::BinaryFunc& f) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::MySQL: case D::Snowflake: case D::DuckDB: case D::Hive: case D::Spark:
    case D::Trino: case D::Presto: case D::TSQL: case D::Databricks: case D::Athena: case D::Fabric:
      VANTREL_TRY(write_mod_operand(g, f.this_));
      g.write(" % ");
      return write_mod_operand(g, f.expression);
    default:
      return generate_named_function_call(g, "MOD", f.this_, f.expression);
  }
}

GenStatus generate_time(Generator& g, const ast::UnaryFunc& f) { return generate_single_argument_call(g, "TIME", f.this_); }

GenStatus generate_date(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, g.targets(D::Exasol) ? "TO_DATE" : "DATE", f.this_);
}

// Snowflake's STDDEV is the sample deviation, so the shorter name keeps the meaning.
GenStatus generate_stddev_samp(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "STDDEV" : "STDDEV_SAMP", f);
}

}  // namespace varilex

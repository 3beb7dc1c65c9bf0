// The generic functions with forms of their own: NVL and its dialect names,
// COUNT, POWER, MOD, TIME, DATE and STDDEV_SAMP.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/calls.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/functions/dates/weekdays.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;

using K = ExpressionKind;
using vantrel::ascii::iequals;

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

// The row value of COUNT(DISTINCT (a, b)), which the reader keeps in a Paren
// apart from the items of COUNT(DISTINCT a, b); null for any other COUNT.
const Expression* counted_row_value(const ast::CountFunc& c) {
  if (!c.distinct || !c.this_.has_value() || !c.this_->is(K::Paren)) return nullptr;
  const Expression& inner = c.this_->as<ast::Paren>().this_;
  return inner.is(K::Tuple) ? &inner : nullptr;
}

}  // namespace

GenStatus generate_nvl(Generator& g, const ast::BinaryFunc& f) {
  // DuckDB has no NVL; its COALESCE and IFNULL are kept as written.
  if (g.targets(D::DuckDB) && f.original_name.has_value() && iequals(*f.original_name, "NVL")) {
    return generate_named_function_call(g, "COALESCE", f.this_, f.expression);
  }
  return generate_named_function_call(g, stored_or(f.original_name, nvl_name(g)), f.this_, f.expression);
}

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
    if (c.distinct && items.size() >= 2 && !g.config().multi_argument_count_distinct) {
      // Only rows without a NULL item count, as COUNT(DISTINCT a, b) would.
      write_keyword(g, "CASE");
      // The tests are copies of the items, written with their comments in
      // the list after them.
      for (const auto& item : items) {
        write_keyword(g, " WHEN ");
        VANTREL_TRY(generate_subexpression(g, without_comments(item)));
        write_keyword(g, " IS NULL THEN NULL");
      }
      g.write(' ');
      write_keyword(g, "ELSE");
      g.write(" (");
      VANTREL_TRY(generate_list(g, items));
      g.write(") ");
      write_keyword(g, "END");
    } else {
      VANTREL_TRY(generate_list(g, items));
    }
  } else if (const Expression* row = counted_row_value(c)) {
    // One row value: its own parentheses say so, as the reader keeps it.
    VANTREL_TRY(generate_subexpression(g, *row));
  } else if (c.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  const bool clickhouse = g.targets(D::ClickHouse);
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

namespace {

// Whether an operand of Teradata's "**" is written in parentheses: every
// infix or postfix operator binds looser than "**" there (AT TIME ZONE
// included), so written bare it would give "**" only its nearest operand.
// "**" groups to the left, so a power on its right is parenthesised too.
bool power_operand_needs_parens(const Expression& e, bool right) {
  switch (e.kind()) {
    case K::Power:
      return right;
    case K::AtTimeZone:
    case K::Xor:
    case K::IntDiv:
      return true;
    default:
      return is_word_predicate(e) || e.get_if<ast::BinaryOp>() != nullptr;
  }
}

GenStatus write_power_operand(Generator& g, const Expression& e, bool right) {
  return write_parenthesised_if(g, e, power_operand_needs_parens(e, right));
}

}  // namespace

GenStatus generate_power(Generator& g, const ast::BinaryFunc& f) {
  if (!g.targets(D::Teradata)) return generate_named_function_call(g, "POWER", f.this_, f.expression);
  VANTREL_TRY(write_power_operand(g, f.this_, false));
  g.write(" ** ");
  return write_power_operand(g, f.expression, true);
}

namespace {

bool mod_operand_needs_parens(const Generator& g, const Expression& e) {
  switch (ast::unwrap_annotated(e).kind()) {
    case K::Add: case K::Sub: case K::Mul: case K::Div: case K::Mod: case K::ModFunc:
      return true;
    case K::SafeDivide:
      return writes_safe_divide_as_division(g);
    default:
      return false;
  }
}

GenStatus write_mod_operand(Generator& g, const Expression& e) {
  return write_parenthesised_if(g, e, mod_operand_needs_parens(g, e));
}

}  // namespace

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

GenStatus generate_stddev_samp(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "STDDEV" : "STDDEV_SAMP", f);
}

}  // namespace varilex

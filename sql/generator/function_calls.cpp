// The shared call forms and the scalar function arms whose name or form
// depends on the target dialect; pseudocolumns and fixed-name calls.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;

// Trino, Presto and Athena share the underscored date function names and the JSON and INITCAP
// forms below, so they are tested as one group.
bool trino_family(const Generator& g) {
  return g.targets(D::Trino) || g.targets(D::Presto) || g.targets(D::Athena);
}

// It has no failing path and returns gen_ok() in every case, which is why callers discard the
// status with a void cast.
GenStatus call_open(Generator& g, std::string_view name) {
  write_keyword(g, name);
  g.write('(');
  return gen_ok();
}

// Returns a status so that a call writer can end with it as its own result.
GenStatus close_call(Generator& g) {
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_single_argument_call(Generator& g, std::string_view name, const Expression& argument) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, argument));
  return close_call(g);
}

// The name passed in is the fallback: stored_or also gets the node's original_name. Arms that must
// force the target's name call generate_single_argument_call directly instead.
GenStatus generate_unary_func(Generator& g, std::string_view name, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, stored_or(f.original_name, name), f.this_);
}

GenStatus generate_named_function_call(Generator& g, std::string_view name, const Expression& first,
                                       const Expression& second) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, first));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, second));
  return close_call(g);
}

GenStatus generate_variadic_function_call(Generator& g, std::string_view name, std::span<const Expression> items) {
  // The name goes through write_function_name here, while the fixed-argument forms above use
  // write_keyword, so the two kinds of call can differ in letter case.
  write_function_name(g, name);
  g.write('(');
  VANTREL_TRY(generate_list(g, items));
  return close_call(g);
}

// ---- scalar arms with a per-dialect name or form --------------------------

GenStatus generate_length(Generator& g, const ast::UnaryFunc& f) {
  // LEN or LENGTH is only the default for the target, since generate_unary_func also considers the
  // node's original_name.
  return generate_unary_func(g, g.targets(D::TSQL) || g.targets(D::Fabric) ? "LEN" : "LENGTH", f);
}

// With two arguments COALESCE gives the same result as IFNULL, so the arguments pass over
// unchanged and in the same order.
GenStatus generate_if_null(Generator& g, const ast::BinaryFunc& f) {
  return generate_named_function_call(g, g.targets(D::Snowflake) ? "COALESCE" : "IFNULL", f.this_, f.expression);
}

GenStatus generate_starts_with(Generator& g, const ast::BinaryFunc& f) {
  const bool spark = g.targets(D::Spark) || g.targets(D::Databricks);
  return generate_named_function_call(g, spark ? "STARTSWITH" : "STARTS_WITH", f.this_, f.expression);
}

GenStatus generate_ends_with(Generator& g, const ast::BinaryFunc& f) {
  // Starts from the general name and lets each matching target overwrite it; a later match would
  // win over an earlier one.
  std::string_view name = "ENDS_WITH";
  if (g.targets(D::Snowflake) || g.targets(D::Spark) || g.targets(D::Databricks)) name = "ENDSWITH";
  if (g.targets(D::ClickHouse)) name = "endsWith";
  return generate_named_function_call(g, name, f.this_, f.expression);
}

GenStatus generate_day_of_week(Generator& g, const ast::UnaryFunc& f) {
  std::string_view name = "DAYOFWEEK";
  if (g.targets(D::DuckDB)) name = "ISODOW";
  if (trino_family(g)) name = "DAY_OF_WEEK";
  return generate_single_argument_call(g, name, f.this_);
}

GenStatus generate_day_of_month(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, trino_family(g) ? "DAY_OF_MONTH" : "DAYOFMONTH", f.this_);
}

GenStatus generate_day_of_year(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, trino_family(g) ? "DAY_OF_YEAR" : "DAYOFYEAR", f.this_);
}

GenStatus generate_week_of_year(Generator& g, const ast::UnaryFunc& f) {
  // This list is not the Trino family test used by the neighbouring date arms: the targets named
  // here take WEEKOFYEAR and the rest fall back to WEEK_OF_YEAR.
  const D d = g.dialect();
  const bool short_name = d == D::MySQL || d == D::DuckDB || d == D::Hive || d == D::Spark || d == D::Databricks;
  return generate_single_argument_call(g, short_name ? "WEEKOFYEAR" : "WEEK_OF_YEAR", f.this_);
}

// The Trino family gets a regular expression replacement with a lambda in place of INITCAP; the
// other targets get the plain call.
GenStatus generate_initcap(Generator& g, const ast::UnaryFunc& f) {
  if (!trino_family(g)) return generate_single_argument_call(g, "INITCAP", f.this_);
  (void)call_open(g, "REGEXP_REPLACE");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Group 1 is the first character of a word and group 2 the rest, so 'hello WORLD' becomes 'Hello
  // World'. The doubled backslashes are C++ escapes; the SQL text holds \w. The string also
  // carries the closing parenthesis, so close_call must not follow.
  g.write(", '(\\w)(\\w*)', x -> UPPER(x[1]) || LOWER(x[2]))");
  return gen_ok();
}

GenStatus generate_array_compact(Generator& g, const ast::UnaryFunc& f) {
  if (!g.targets(D::DuckDB)) return generate_single_argument_call(g, "ARRAY_COMPACT", f.this_);
  g.write("LIST_FILTER(");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The lambda keeps the elements that are not NULL: [1, NULL, 2] becomes [1, 2]. This text closes
  // the call as well.
  g.write(", _u -> NOT _u IS NULL)");
  return gen_ok();
}

// Chooses between a cast, the bare argument and a call under the target's own name.
// PARSE_JSON('{}') becomes CAST('{}' AS JSON) on PostgreSQL, JSON_PARSE('{}') on Trino and plain
// '{}' on MySQL.
GenStatus generate_parse_json(Generator& g, const ast::UnaryFunc& f) {
  switch (g.dialect()) {
    case D::PostgreSQL:
    case D::Redshift:
      (void)call_open(g, "CAST");
      VANTREL_TRY(generate_subexpression(g, f.this_));
      write_keyword(g, " AS ");
      write_keyword(g, "JSON");
      return close_call(g);
    case D::MySQL:
    case D::Spark:
    case D::TSQL:
    case D::SingleStore:
    case D::TiDB:
      // No call is written for these targets: the argument stands alone and stays an ordinary text
      // expression.
      return generate_subexpression(g, f.this_);
    case D::DuckDB:
      return generate_single_argument_call(g, "JSON", f.this_);
    case D::Trino:
    case D::Presto:
    case D::Athena:
      return generate_single_argument_call(g, "JSON_PARSE", f.this_);
    default:
      return generate_single_argument_call(g, "PARSE_JSON", f.this_);
  }
}

GenStatus generate_current_date(Generator& g) {
  write_keyword(g, "CURRENT_DATE");
  return gen_ok();
}

GenStatus generate_random(Generator& g) {
  write_keyword(g, "RANDOM");
  g.write("()");
  return gen_ok();
}

GenStatus generate_pi(Generator& g) {
  write_keyword(g, "PI");
  g.write("()");
  return gen_ok();
}

// LEFT and RIGHT differ in name only; the text comes first and the length second.
GenStatus generate_left_right_call(Generator& g, std::string_view name, const ast::LeftRightFunc& f) {
  return generate_named_function_call(g, name, f.this_, f.length);
}

GenStatus generate_left(Generator& g, const ast::LeftRightFunc& f) { return generate_left_right_call(g, "LEFT", f); }
GenStatus generate_right(Generator& g, const ast::LeftRightFunc& f) { return generate_left_right_call(g, "RIGHT", f); }

GenStatus generate_pad_call(Generator& g, std::string_view name, const ast::PadFunc& f) {
  (void)call_open(g, name);
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.length));
  // A missing fill is left out together with its comma, and no default is put in its place:
  // LPAD(x, 5) stays a two-argument call.
  if (f.fill.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.fill));
  }
  return close_call(g);
}

GenStatus generate_lpad(Generator& g, const ast::PadFunc& f) { return generate_pad_call(g, "LPAD", f); }
GenStatus generate_rpad(Generator& g, const ast::PadFunc& f) { return generate_pad_call(g, "RPAD", f); }

// ---- pseudocolumns and fixed-name calls -----------------------------------

GenStatus generate_pseudocolumn(Generator& g, const ast::Pseudocolumn& p) {
  using P = ast::PseudocolumnType;
  // Most kinds are fixed words written as they stand whatever the target; only Sysdate depends on
  // the dialect.
  switch (p.kind) {
    case P::Rownum: g.write("ROWNUM"); break;
    case P::Rowid: g.write("ROWID"); break;
    case P::Level: g.write("LEVEL"); break;
    case P::ObjectId: g.write("OBJECT_ID"); break;
    case P::ObjectValue: g.write("OBJECT_VALUE"); break;
    case P::Sysdate: {
      const D d = g.dialect();
      // SYSDATE survives where the target knows the word, and also when no dialect is set, so that
      // neutral output keeps the source's form. The other targets get the standard current
      // timestamp.
      if (d == D::Redshift || d == D::Oracle || d == kNoDialect) {
        g.write("SYSDATE");
        break;
      }
      // The case is picked here by hand because the word goes out through plain write and not
      // through write_keyword.
      g.write(g.config().upper_keywords ? "CURRENT_TIMESTAMP" : "current_timestamp");
      // These targets get the function form with empty parentheses, the others the bare word:
      // CURRENT_TIMESTAMP() on MySQL, CURRENT_TIMESTAMP on PostgreSQL.
      if (d == D::MySQL || d == D::Hive || d == D::Spark || d == D::ClickHouse || d == D::Databricks) g.write("()");
      break;
    }
  }
  return gen_ok();
}

GenStatus generate_nvl2(Generator& g, const ast::Nvl2Func& f) {
  (void)call_open(g, "NVL2");
  // The order matters: the tested value, then the result when it is not NULL, then the result when
  // it is NULL.
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.true_value));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.false_value));
  return close_call(g);
}

GenStatus generate_ml_forecast(Generator& g, const ast::MLForecast& f) {
  (void)call_open(g, "ML.FORECAST");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Walks pointers to the two optional arguments so that one loop body serves both and keeps their
  // order. An absent one is skipped with its comma; the double dereference goes through the
  // pointer and then the optional.
  for (const auto* part : {&f.expression, &f.params_struct}) {
    if (!part->has_value()) continue;
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return close_call(g);
}

}  // namespace varilex

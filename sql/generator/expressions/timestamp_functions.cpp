// CURRENT_TIMESTAMP and SYSDATE, UNIX_TIMESTAMP, FROM_UNIXTIME,
// TO_TIMESTAMP, MAKE_TIMESTAMP and TRUNCATE.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::opt;

// The targets that write CURRENT_TIMESTAMP as a call.
bool current_timestamp_with_parens(const Generator& g) {
  // Consulted just for a call without precision, since a precision brings its own parentheses.
  switch (g.dialect()) {
    case D::MySQL:
    case D::BigQuery:
    case D::Snowflake:
    case D::Hive:
    case D::Spark:
    case D::ClickHouse:
    case D::Databricks:
    case D::SingleStore:
    case D::TiDB:
    case D::Exasol:
      return true;
    default:
      return false;
  }
}

}  // namespace

GenStatus generate_current_timestamp(Generator& g, const ast::CurrentTimestamp& c) {
  // SYSDATE survives on the targets handled here: bare on Oracle and Redshift, as a call on
  // Snowflake. Elsewhere the flag is ignored and CURRENT_TIMESTAMP is written.
  if (c.sysdate && (g.targets(D::Oracle) || g.targets(D::Redshift))) {
    write_keyword(g, "SYSDATE");
    return gen_ok();
  }
  if (c.sysdate && g.targets(D::Snowflake)) {
    write_keyword(g, "SYSDATE");
    g.write("()");
    return gen_ok();
  }
  write_keyword(g, "CURRENT_TIMESTAMP");
  // A precision of 3 gives CURRENT_TIMESTAMP(3) on whichever target; the else keeps an empty pair
  // from being added after it.
  if (c.precision.has_value()) {
    g.write('(');
    g.write(std::to_string(*c.precision));
    g.write(')');
  } else if (current_timestamp_with_parens(g)) {
    g.write("()");
  }
  return gen_ok();
}

// Writes UNIX_TIMESTAMP(x), UNIX_TIMESTAMP(x, format) or a form for the current time when there is
// no value.
GenStatus generate_unix_timestamp(Generator& g, const ast::UnixTimestampFunc& f) {
  write_keyword(g, "UNIX_TIMESTAMP");
  g.write('(');
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    if (f.format.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *f.format));
    }
  } else {
    // Without a value the format would slide into the first position and be read as the time, so
    // it is reported instead of written.
    VANTREL_TRY(expr_detail::report_dropped(g, "a format of UNIX_TIMESTAMP without a value", f.format.has_value()));
    // Hive, Spark and Databricks get the current time spelled out,
    // UNIX_TIMESTAMP(CURRENT_TIMESTAMP()); other targets get empty parentheses.
    if (g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks)) {
      write_keyword(g, "CURRENT_TIMESTAMP");
      g.write("()");
    }
  }
  g.write(')');
  return gen_ok();
}

// The children are passed by pointer in SQL order, and opt() gives a null pointer for an absent
// one.
GenStatus generate_from_unixtime(Generator& g, const ast::FromUnixtimeFunc& f) {
  return generate_call(g, "FROM_UNIXTIME", {&f.this_, opt(f.format)});
}

GenStatus generate_to_timestamp(Generator& g, const ast::ToTimestampFunc& f) {
  return generate_call(g, "TO_TIMESTAMP", {&f.this_, opt(f.format)});
}

// The parts are positional. The time zone stands last, so leaving it out moves none of the others.
GenStatus generate_make_timestamp(Generator& g, const ast::MakeTimestampFunc& f) {
  return generate_call(g, "MAKE_TIMESTAMP",
                       {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, opt(f.timezone)});
}

GenStatus generate_truncate_function(Generator& g, const ast::TruncateFunc& f) {
  return generate_call(g, "TRUNCATE", {&f.this_, opt(f.decimals)});
}

}  // namespace varilex

// Date arithmetic of other dialects written for DuckDB, which has neither
// DATEADD nor ADD_MONTHS: a date or timestamp plus an interval. DuckDB's sum
// of a DATE and an interval is a TIMESTAMP; where the source gives a DATE
// the sum is cast back.
#include <string>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

bool date_unit(std::string_view unit) {
  return unit == "YEAR" || unit == "QUARTER" || unit == "MONTH" || unit == "WEEK" || unit == "DAY";
}

// value + INTERVAL (amount) UNIT, the value in parentheses when it is an
// operator; `bare` leaves the operands' comments to their first writing;
// `string_datetime` writes a string value as T-SQL reads it, a DATETIME.
GenStatus write_sum(Generator& g, const Expression& value, const Expression& amount, std::string_view unit,
                    bool bare, bool string_datetime = false) {
  const Expression v = bare ? without_comments(value) : value;
  VANTREL_TRY(string_datetime ? write_duckdb_date_operand(g, v, true) : write_parenthesised_if_operator(g, v));
  g.write(" + ");
  write_keyword(g, "INTERVAL");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, bare ? without_comments(amount) : amount));
  g.write(") ");
  write_keyword(g, unit);
  return gen_ok();
}

// LAST_DAY(value [+ INTERVAL (amount) MONTH]); `bare` and `string_datetime`
// as for write_sum.
GenStatus write_last_day_of(Generator& g, const Expression& value, const Expression* amount, bool bare,
                            bool string_datetime = false) {
  write_keyword(g, "LAST_DAY");
  g.write('(');
  if (amount != nullptr) {
    VANTREL_TRY(write_sum(g, value, *amount, "MONTH", bare, string_datetime));
  } else {
    const Expression v = bare ? without_comments(value) : value;
    VANTREL_TRY(string_datetime ? write_duckdb_date_operand(g, v, false) : generate_subexpression(g, v));
  }
  g.write(')');
  return gen_ok();
}

// The operands are written several times, without their comments: these
// follow the whole.
void write_operand_comments(Generator& g, const ast::BinaryFunc& f) {
  write_trailing_comments(g, comments_in(f.this_));
  write_trailing_comments(g, comments_in(f.expression));
}

// The sum of a DATEADD call with a known unit.
GenStatus write_dateadd_sum(Generator& g, const ast::Function& f, std::string_view unit) {
  const D source = g.config().source_dialect;
  const bool tsql = source == D::TSQL || source == D::Fabric;
  const Expression& amount = f.args[1];
  const Expression& value = f.args[2];
  // Snowflake and T-SQL keep a DATE a DATE under whole days; Redshift's
  // DATEADD is always a TIMESTAMP.
  if (!tsql && source != D::Snowflake) {
    g.write('(');
    VANTREL_TRY(write_sum(g, value, amount, unit, false));
    g.write(')');
    return gen_ok();
  }
  // A column a schema types as a DATE is one too.
  const ast::DataType* typed = ast::inferred_type_of(ast::unwrap_annotated(value));
  const bool date = is_date_valued(value) || (typed != nullptr && typed->tag() == ast::DataType::Tag::Date);
  if (date && date_unit(unit)) {
    VANTREL_TRY(write_cast_of(g, "DATE", [&] { return write_sum(g, value, amount, unit, false); }));
    return gen_ok();
  }
  // T-SQL reads a string as a DATETIME here.
  g.write('(');
  VANTREL_TRY(write_sum(g, value, amount, unit, false, tsql));
  g.write(')');
  return gen_ok();
}

}  // namespace

bool is_date_valued(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (const auto* cast = e.get_if<ast::Cast>()) return cast->to.tag() == ast::DataType::Tag::Date;
  if (const auto* lit = e.get_if<ast::Literal>(); lit != nullptr && e.is(K::Literal))
    return lit->get_if<ast::Literal::Date>() != nullptr;
  return e.is(K::CurrentDate);
}

GenStatus write_duckdb_date_operand(Generator& g, const Expression& value, bool summed) {
  if (expr_detail::string_literal_text(ast::unwrap_annotated(value)) != nullptr)
    return write_cast_of(g, "TIMESTAMP", value);
  return summed ? write_parenthesised_if_operator(g, value) : generate_subexpression(g, value);
}

GenStatus write_duckdb_dateadd(Generator& g, const ast::Function& f, bool& applied) {
  applied = false;
  const D source = g.config().source_dialect;
  const bool tsql = source == D::TSQL || source == D::Fabric;
  if (f.args.size() != 3 || !(tsql || source == D::Snowflake || source == D::Redshift)) return gen_ok();
  if (!vantrel::ascii::iequals(f.name, "DATEADD") &&
      !(source == D::Snowflake && vantrel::ascii::iequals(f.name, "TIMESTAMPADD")))
    return gen_ok();
  // DuckDB's intervals stop at the microsecond.
  auto unit = interval_unit_of_word(f.args[0], source, true);
  if (unit == ast::IntervalUnit::Nanosecond) unit.reset();
  if (!unit.has_value()) {
    return report_unsupported(g, f.name + ": a unit other than a year, quarter, month, week, day, hour, minute, "
                                          "second, millisecond or microsecond is not supported by this dialect");
  }
  applied = true;
  VANTREL_TRY(write_dateadd_sum(g, f, interval_unit_name(*unit)));
  // The unit word is gone: its comments follow the sum.
  write_trailing_comments(g, comments_in(f.args[0]));
  return gen_ok();
}

GenStatus write_duckdb_eomonth(Generator& g, const ast::Function& f, bool& applied) {
  applied = false;
  const D source = g.config().source_dialect;
  const std::size_t n = f.args.size();
  if ((n != 1 && n != 2) || !(source == D::TSQL || source == D::Fabric) ||
      !vantrel::ascii::iequals(f.name, "EOMONTH"))
    return gen_ok();
  // The months are added first, then the month's last day taken: adding a
  // month to January 31st lands in February, whose end it gives.
  applied = true;
  return write_last_day_of(g, f.args[0], n == 2 ? &f.args[1] : nullptr, false, true);
}

GenStatus generate_add_months(Generator& g, const ast::BinaryFunc& f) {
  const D source = g.config().source_dialect;
  if (!g.targets(D::DuckDB) || source == D::DuckDB) {
    CallWriter call(g, "ADD_MONTHS");
    VANTREL_TRY(call.arg(f.this_));
    VANTREL_TRY(call.arg(f.expression));
    return call.close();
  }
  const Expression& value = f.this_;
  const Expression& months = f.expression;
  // Spark's ADD_MONTHS is a DATE and keeps the day where the month has it,
  // else takes the month's last.
  if (source == D::Spark || source == D::Databricks) {
    VANTREL_TRY(write_cast_of(g, "DATE", [&] { return write_sum(g, value, months, "MONTH", false); }));
    return gen_ok();
  }
  // The others' (Oracle's, Snowflake's, Hive's ...) also take the last day
  // of the month from the last day of a month. The forms below name the
  // value and the months several times: only repeatable operands are
  // written so (nested calls would grow exponentially); other calls are
  // left as written and reported.
  if (!repeatable_operand(value) || !repeatable_operand(months)) {
    VANTREL_TRY(report_unsupported(g, "ADD_MONTHS of a value or month count that is not a column, literal or "
                                      "parameter is not supported by this dialect"));
    CallWriter call(g, "ADD_MONTHS");
    VANTREL_TRY(call.arg(value));
    VANTREL_TRY(call.arg(months));
    return call.close();
  }
  if (is_date_valued(value) || source == D::Hive) {
    // CASE WHEN LAST_DAY(d) = d THEN LAST_DAY(d + n months) ELSE
    // CAST(d + n months AS DATE) END
    write_keyword(g, "CASE WHEN ");
    VANTREL_TRY(write_last_day_of(g, value, nullptr, true));
    g.write(" = ");
    if (is_date_valued(value)) {
      VANTREL_TRY(generate_subexpression(g, without_comments(value)));
    } else {
      // Hive's takes the date of a timestamp: its time of day does not stop
      // it standing on the month's last day.
      VANTREL_TRY(write_cast_of(g, "DATE", without_comments(value)));
    }
    write_keyword(g, " THEN ");
    VANTREL_TRY(write_last_day_of(g, value, &months, true));
    write_keyword(g, " ELSE ");
    VANTREL_TRY(write_cast_of(g, "DATE", [&] { return write_sum(g, value, months, "MONTH", true); }));
    write_keyword(g, " END");
    write_operand_comments(g, f);
    return gen_ok();
  }
  // A value of unknown type keeps its time of day: the days to the month's
  // end are added when the value stands on the last day of its month.
  g.write('(');
  VANTREL_TRY(write_sum(g, value, months, "MONTH", true));
  g.write(" + ");
  write_keyword(g, "INTERVAL");
  g.write(" (");
  write_keyword(g, "CASE WHEN ");
  VANTREL_TRY(write_last_day_of(g, value, nullptr, true));
  g.write(" = ");
  VANTREL_TRY(write_cast_of(g, "DATE", without_comments(value)));
  write_keyword(g, " THEN ");
  VANTREL_TRY(write_last_day_of(g, value, &months, true));
  g.write(" - ");
  VANTREL_TRY(write_cast_of(g, "DATE", [&] { return write_sum(g, value, months, "MONTH", true); }));
  write_keyword(g, " ELSE ");
  g.write('0');
  write_keyword(g, " END");
  g.write(") ");
  write_keyword(g, "DAY");
  g.write(')');
  write_operand_comments(g, f);
  return gen_ok();
}

}  // namespace varilex

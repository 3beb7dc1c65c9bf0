// Writers of the kinds described in sql/ast/nodes/conversion_functions.toml
// that the generator core leaves to the node writers: TO_FILE, DATE_BIN,
// DATETIME, DAYNAME, TO_CHAR, FLOAT64, the TO_ conversions, DATETIME_ADD and
// DATETIME_SUB, bare units, INTERVAL operands, UTC_TIME and LOCALTIME.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;

// A number literal with exactly this text.
bool is_number_text(const std::optional<Expression>& e, std::string_view text) {
  // An absent expression, a non-literal and a literal of another kind all give false. The match is
  // on the text and not on the numeric value, so 38 matches "38" but 38.0 does not.
  if (!e.has_value()) return false;
  const auto* lit = e->get_if<ast::Literal>();
  const auto* num = lit != nullptr ? lit->get_if<ast::Literal::Number>() : nullptr;
  return num != nullptr && num->value == text;
}

}  // namespace

GenStatus generate_to_file(Generator& g, const ast::ToFile& f) {
  CallWriter call(g, "TO_FILE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.path));
  return call.close();
}

// The three positional arguments are handed over in the order value, expression, origin. A unit or
// zone is reported and does not reach the call.
GenStatus generate_date_bin(Generator& g, const ast::DateBin& f) {
  CallWriter call(g, "DATE_BIN");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.origin));
  if (f.unit.has_value() || f.zone.has_value())
    VANTREL_TRY(report_unsupported(g, "DATE_BIN: the unit and time zone arguments are not written"));
  return call.close();
}

GenStatus generate_datetime(Generator& g, const ast::Datetime& f) {
  CallWriter call(g, "DATETIME");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

GenStatus generate_dayname(Generator& g, const ast::Dayname& f) {
  return generate_single_argument_call(g, "DAYNAME", f.this_);
}

// The format is stored text and is added as a string argument, while nlsparam is an expression.
// The format must be added first, since nlsparam is the third argument of the function.
GenStatus generate_to_char(Generator& g, const ast::ToChar& f) {
  CallWriter call(g, "TO_CHAR");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  VANTREL_TRY(call.arg(f.nlsparam));
  return call.close();
}

GenStatus generate_float64(Generator& g, const ast::Float64& f) {
  CallWriter call(g, "FLOAT64");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

// What counts for safe is whether it is present. The special spellings for a safe conversion apply
// only without a format, because neither toFloat64OrNull(x) nor TRY_CAST(x AS DOUBLE) has a place
// for one; with a format these targets also use TRY_TO_DOUBLE.
GenStatus generate_to_double(Generator& g, const ast::ToDouble& f) {
  if (f.safe.has_value() && !f.format.has_value()) {
    if (g.targets(D::ClickHouse)) {
      // ClickHouse names are case-sensitive.
      g.write("toFloat64OrNull(");
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(')');
      return gen_ok();
    }
    if (g.targets(D::DuckDB)) {
      write_keyword(g, "TRY_CAST");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, f.this_));
      write_keyword(g, " AS DOUBLE");
      g.write(')');
      return gen_ok();
    }
  }
  // Reached by unsafe conversions, by safe ones with a format, and by targets other than
  // ClickHouse and DuckDB.
  CallWriter call(g, f.safe.has_value() ? "TRY_TO_DOUBLE" : "TO_DOUBLE");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  return call.close();
}

// For Snowflake, precision 38 with scale 0 or no scale is shortened to TO_NUMBER(x). Precision 38
// with scale 2 is not a default and passes both on, as does any call with a format or nlsparam.
GenStatus generate_to_number(Generator& g, const ast::ToNumber& f) {
  CallWriter call(g, f.safe.has_value() ? "TRY_TO_NUMBER" : "TO_NUMBER");
  VANTREL_TRY(call.arg(f.this_));
  // Snowflake's default precision and scale need not be written.
  const bool defaults = g.targets(D::Snowflake) && !f.format.has_value() && !f.nlsparam.has_value() &&
                        is_number_text(f.precision, "38") && (!f.scale.has_value() || is_number_text(f.scale, "0"));
  if (defaults) return call.close();
  // The list order is the argument order of the function: format, nlsparam, precision, scale.
  // Pointers let the call writer see which of them are absent.
  VANTREL_TRY(call.optional_args({&f.format, &f.nlsparam, &f.precision, &f.scale}));
  return call.close();
}

GenStatus generate_to_boolean(Generator& g, const ast::ToBoolean& f) {
  return generate_single_argument_call(g, "TO_BOOLEAN", f.this_);
}

GenStatus generate_to_decfloat(Generator& g, const ast::ToDecfloat& f) {
  CallWriter call(g, "TO_DECFLOAT");
  VANTREL_TRY(call.arg(f.this_));
  if (f.format.has_value()) call.string_arg(*f.format);
  return call.close();
}

namespace {


}  // namespace

// This and DATETIME_SUB differ in the name alone; the shared template reads the operands and unit
// from the node, so a change to the argument layout belongs there.
GenStatus generate_datetime_add(Generator& g, const ast::DatetimeAdd& f) {
  return write_unit_arithmetic(g, "DATETIME_ADD", f);
}
GenStatus generate_datetime_sub(Generator& g, const ast::DatetimeSub& f) {
  return write_unit_arithmetic(g, "DATETIME_SUB", f);
}

// An absent unit writes nothing at all and still succeeds, so a caller that has put a separator
// before it keeps that separator.
GenStatus generate_time_unit(Generator& g, const ast::TimeUnit& u) {
  if (u.unit.has_value()) write_stored_keyword(g, *u.unit);
  return gen_ok();
}

GenStatus generate_interval_op(Generator& g, const ast::IntervalOp& i) {
  write_keyword(g, "INTERVAL ");
  VANTREL_TRY(generate_subexpression(g, i.expression));
  if (i.unit.has_value()) {
    g.write(' ');
    // The unit keeps the spelling it was stored with.
    if (is_word(*i.unit)) {
      g.write(*i.unit);
    } else {
      write_string_literal(g, *i.unit);
    }
  }
  return gen_ok();
}

GenStatus generate_utc_time(Generator& g, const ast::UtcTime& u) {
  write_keyword(g, "UTC_TIME");
  // The bare name is already written at this point. Whether a dropped precision stops the
  // generation depends on the status that report_unsupported returns, which is passed straight on.
  if (u.this_.has_value()) return report_unsupported(g, "UTC_TIME: the precision argument is not written");
  return gen_ok();
}

GenStatus generate_localtime(Generator& g, const ast::Localtime& l) {
  write_keyword(g, "LOCALTIME");
  // Without a precision the word stands alone, with no empty parentheses; with precision 3 the
  // result is LOCALTIME(3).
  if (!l.this_.has_value()) return gen_ok();
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *l.this_));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// Dates and times from parts, date and timestamp arrays, PARSE_DATETIME and
// the TIMESTAMP_ADD / SUB / DIFF calls.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

using expr_detail::generate_call;
using expr_detail::generate_unit_call;
using expr_detail::opt;

// Writes calls that build dates, times and arrays from parts, and the timestamp arithmetic calls.
// Optional operands pass through opt to the shared generate_call in the order the function
// expects, while PARSE_DATETIME and TIMESTAMP_SUB write their text themselves. Settings with no
// argument position, such as the overflow mode here, are reported before the call is written.
GenStatus generate_date_from_parts(Generator& g, const ast::DateFromParts& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the overflow mode of DATE_FROM_PARTS", f.allow_overflow.has_value()));
  return generate_call(g, "DATE_FROM_PARTS", {opt(f.year), opt(f.month), opt(f.day)});
}

// Nanoseconds are the fourth argument. Fractions and precision share one report, raised when
// either is present.
GenStatus generate_time_from_parts(Generator& g, const ast::TimeFromParts& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the fractions and precision of TIME_FROM_PARTS",
                                          f.fractions.has_value() || f.precision.has_value()));
  return generate_call(g, "TIME_FROM_PARTS", {opt(f.hour), opt(f.min), opt(f.sec), opt(f.nano)});
}

GenStatus generate_generate_date_array(Generator& g, const ast::GenerateDateArray& f) {
  return generate_call(g, "GENERATE_DATE_ARRAY", {opt(f.start), opt(f.end), opt(f.step)});
}

GenStatus generate_generate_timestamp_array(Generator& g, const ast::GenerateTimestampArray& f) {
  return generate_call(g, "GENERATE_TIMESTAMP_ARRAY", {opt(f.start), opt(f.end), opt(f.step)});
}

// The format comes before the value, as in PARSE_DATETIME('%Y', x, 'UTC'). Its comma is written
// together with it, so a missing format leaves the value first without a stray comma.
GenStatus generate_parse_datetime(Generator& g, const ast::ParseDatetime& f) {
  write_keyword(g, "PARSE_DATETIME");
  g.write('(');
  if (f.format.has_value()) {
    write_string_literal(g, *f.format);
    g.write(", ");
  }
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.zone.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.zone));
  }
  g.write(')');
  return gen_ok();
}

// Addition and difference share generate_unit_call; subtraction below spells out its INTERVAL
// operand by hand.
GenStatus generate_timestamp_add(Generator& g, const ast::TimestampAdd& f) {
  return generate_unit_call(g, "TIMESTAMP_ADD", f.this_, f.expression, f.unit);
}

GenStatus generate_timestamp_diff(Generator& g, const ast::TimestampDiff& f) {
  return generate_unit_call(g, "TIMESTAMP_DIFF", f.this_, f.expression, f.unit);
}

// An amount of 5 with unit DAY gives TIMESTAMP_SUB(x, INTERVAL 5 DAY). Without a unit the operand
// ends after the amount, with no trailing space.
GenStatus generate_timestamp_sub(Generator& g, const ast::TimestampSub& f) {
  write_keyword(g, "TIMESTAMP_SUB");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, ", INTERVAL ");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  if (f.unit.has_value()) {
    g.write(' ');
    expr_detail::write_stored_word(g, *f.unit);
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

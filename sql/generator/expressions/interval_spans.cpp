// Interval spans such as DAY TO SECOND.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

std::string_view unit_name(ast::IntervalUnit unit) {
  static constexpr std::string_view kNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                                "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};
  return kNames[static_cast<int>(unit)];
}

}  // namespace

// The units stay upper case whatever the keyword case; only TO follows it.
GenStatus generate_interval_span(Generator& g, const ast::IntervalSpan& span) {
  g.write(unit_name(span.this_));
  write_keyword(g, " TO ");
  g.write(unit_name(span.expression));
  return gen_ok();
}

}  // namespace varilex

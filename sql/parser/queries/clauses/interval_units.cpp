// Interval unit names as written in the dialects: DAY, days, dd, QTR, MSEC ...
#include <string>

#include "sql/parser/core/parser.h"
#include "sql/parser/queries/query_readers.h"

namespace varilex {

using ast::IntervalUnit;

// Compares exactly, so the text must already be in upper case and without blanks around it;
// interval_unit_from_text sees to both.
std::optional<IntervalUnit> lookup_interval_unit(std::string_view u) {
  struct Row {
    std::string_view text;
    IntervalUnit unit;
  };
  // Each spelling stands once, so the order of the rows does not matter. A single M is absent,
  // while MM is a month and MI a minute. Regular plurals such as DAYS are left out because the
  // caller strips the S.
  static constexpr Row kRows[] = {
      {"Y", IntervalUnit::Year},          {"YR", IntervalUnit::Year},           {"YY", IntervalUnit::Year},
      {"YEAR", IntervalUnit::Year},       {"YYYY", IntervalUnit::Year},         {"Q", IntervalUnit::Quarter},
      {"QQ", IntervalUnit::Quarter},      {"QTR", IntervalUnit::Quarter},       {"QUARTER", IntervalUnit::Quarter},
      {"MM", IntervalUnit::Month},        {"MON", IntervalUnit::Month},         {"MONTH", IntervalUnit::Month},
      {"W", IntervalUnit::Week},          {"WK", IntervalUnit::Week},           {"WW", IntervalUnit::Week},
      {"WEEK", IntervalUnit::Week},       {"D", IntervalUnit::Day},             {"DD", IntervalUnit::Day},
      {"DAY", IntervalUnit::Day},         {"H", IntervalUnit::Hour},            {"HH", IntervalUnit::Hour},
      {"HR", IntervalUnit::Hour},         {"HOUR", IntervalUnit::Hour},         {"N", IntervalUnit::Minute},
      {"MI", IntervalUnit::Minute},       {"MIN", IntervalUnit::Minute},        {"MINUTE", IntervalUnit::Minute},
      {"S", IntervalUnit::Second},        {"SS", IntervalUnit::Second},         {"SEC", IntervalUnit::Second},
      {"SECOND", IntervalUnit::Second},   {"MS", IntervalUnit::Millisecond},    {"MSEC", IntervalUnit::Millisecond},
      {"MSECOND", IntervalUnit::Millisecond}, {"MILLISEC", IntervalUnit::Millisecond},
      {"MILLISECON", IntervalUnit::Millisecond}, {"MILLISECOND", IntervalUnit::Millisecond},
      {"US", IntervalUnit::Microsecond},  {"MCS", IntervalUnit::Microsecond},   {"USEC", IntervalUnit::Microsecond},
      {"USECOND", IntervalUnit::Microsecond}, {"MICROSEC", IntervalUnit::Microsecond},
      {"MICROSECOND", IntervalUnit::Microsecond}, {"NS", IntervalUnit::Nanosecond},
      {"NSEC", IntervalUnit::Nanosecond}, {"NSECOND", IntervalUnit::Nanosecond}, {"NANOSEC", IntervalUnit::Nanosecond},
      {"NANOSECOND", IntervalUnit::Nanosecond},
  };
  for (const auto& r : kRows)
    if (r.text == u) return r.unit;
  return std::nullopt;
}

// Takes any case and blanks around the word. The result does not say whether the word was plural;
// callers ask is_plural_unit_spelling for that.
std::optional<IntervalUnit> interval_unit_from_text(std::string_view text) {
  std::string u = ascii_upper(trim_unicode_whitespace(text));
  // The whole word must be tried before its S is dropped: NS is a nanosecond, but without its S it
  // would be N, a minute.
  if (auto unit = lookup_interval_unit(u)) return unit;
  // Just one S is dropped: DAYS is found as DAY and HRS as HR, while DAYSS becomes DAYS and is not
  // found.
  if (u.size() > 1 && u.back() == 'S') return lookup_interval_unit(std::string_view(u).substr(0, u.size() - 1));
  return std::nullopt;
}

}  // namespace varilex

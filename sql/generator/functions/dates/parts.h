// Time units: interval units, date parts, unit names given as text, the
// unit arguments of date functions, and date arithmetic per target.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
enum class IntervalUnit : std::uint8_t;
class IntervalUnitSpec;
class DateTimeField;
struct DateAddFunc;
}  // namespace ast

// Whether a part word is one of `names` (as written: callers compare
// upper-cased words).
inline bool one_of(std::string_view part, std::initializer_list<std::string_view> names) {
  for (auto name : names)
    if (part == name) return true;
  return false;
}

// A unit name read from text: a canonical unit, the epoch, the ISO day of
// the week, or an unknown word (trimmed and upper-cased).
struct DatePartName {
  enum class Kind : std::uint8_t { Named, Epoch, IsoDayOfWeek, Other };
  Kind kind = Kind::Other;
  std::string text;
  bool operator==(const DatePartName&) const = default;
};

void write_interval_unit(Generator& g, ast::IntervalUnit unit, bool plural);
// The unit's singular name in upper case (YEAR ... NANOSECOND).
std::string_view interval_unit_name(ast::IntervalUnit unit);
GenStatus generate_interval_unit_spec(Generator& g, const ast::IntervalUnitSpec& spec);
void write_date_part(Generator& g, const ast::DateTimeField& field);
// Units of DATEPART and relatives (all aliases, the canonical names keep
// their case as written).
DatePartName parse_date_part_name(std::string_view text);
// Units of DATE_TRUNC and relatives (fewer names, always upper case).
DatePartName parse_date_unit_name(std::string_view text);
// The truncation unit of a name-like unit argument read from `source`, as
// parse_date_unit_name names it, but T-SQL's bare w, its weekday, is no
// unit (Other); nothing for an argument without text.
std::optional<DatePartName> parse_date_unit_of(const Expression& unit, DialectType source);
// A unit spelling such as days or mons as its canonical upper-case name;
// anything else upper-cased.
std::string canonical_interval_unit(std::string_view text);

// The T-SQL family's extraction of a part: DATEPART(part, value), the epoch
// as a DATEDIFF from 1970, the ISO weekday computed from @@DATEFIRST; parts
// it lacks are reported and written as DATEPART all the same.
GenStatus generate_tsql_datepart(Generator& g, const DatePartName& part, const Expression& value);
// DATETRUNC(unit, value) for the T-SQL family; units it lacks are reported.
GenStatus generate_tsql_datetrunc(Generator& g, DatePartName unit, const Expression& value);
// The text of a name-like unit argument (a word, a string, an unqualified
// column); nothing for anything else.
std::optional<std::string> unit_text(const Expression& e);
// The word of a unit written bare (a keyword, or an unquoted unqualified
// name read as a column); nothing for a string or a quoted name.
std::optional<std::string> bare_unit_word(const Expression& e);
// The canonical date-part name (YEAR, DAYOFYEAR, WEEKDAY, ISO_WEEK,
// NANOSECOND, TZOFFSET ...) a bare unit word of a call read from `source`
// names, by the one table of date-part spellings; one letter words only
// from T-SQL, whose w is the weekday.
std::optional<std::string_view> date_part_of_word(const Expression& unit, DialectType source);
// The same for a part word given as text (an EXTRACT field).
std::optional<std::string_view> date_part_of_text(std::string_view word, DialectType source);
// The interval unit a bare unit word of a call read from `source` names
// (DAY, dd, MONTH, mcs ...), by the one table of date-part spellings.
// `in_days`: T-SQL's day of the year and weekday, which its DATEADD adds and
// its DATEDIFF counts in days, as the day (else no unit).
std::optional<ast::IntervalUnit> interval_unit_of_word(const Expression& unit, DialectType source, bool in_days);
// The comments of the wrappers around an argument whose value was read
// through them (a unit, a number), and those a bare word read as a column
// keeps: the writer that replaced the argument writes them once after it.
void write_wrapper_comments(Generator& g, const Expression& unit);
// A unit argument as a bare canonical keyword (DATEADD(DAY, ...)).
GenStatus generate_unit_keyword_argument(Generator& g, const Expression& unit);
// A unit argument as a quoted canonical name (DATE_TRUNC('DAY', ...)).
GenStatus generate_unit_string_argument(Generator& g, const Expression& unit);

// DATE_ADD / DATE_SUB in the shape of the target.
GenStatus generate_date_add_call(Generator& g, const ast::DateAddFunc& f, std::string_view name);
// Whether an expression is integer-valued by its shape alone.
bool is_integer_expression(const Expression& e);

}  // namespace varilex

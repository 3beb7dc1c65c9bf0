// Date-part and interval-unit words: the spellings of each unit mapped to
// their canonical form, and the rewrite that marks the unit argument of the
// date functions as a plain word instead of a column reference.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/wrappers.h"

namespace varilex {

using namespace expr_detail;

namespace {

// One row of a spelling table. The words are upper case and do not include the canonical form
// itself, so looking up "YEAR" finds nothing; callers must treat a miss as "unknown or already
// canonical".
struct Spellings {
  std::string_view canonical;
  std::initializer_list<std::string_view> words;
};

// T-SQL's DATE_PART spellings. Its one letters are its own: y the day of
// the year, w the weekday (not the week, as elsewhere).
const Spellings kTsqlDateParts[] = {
    {"YEAR", {"YY", "YR", "YYY", "YRS", "YYYY", "YEARS"}},
    {"MONTH", {"M", "MM", "MON", "MONS", "MONTHS"}},
    {"DAY", {"D", "DD", "DAYS", "DAYOFMONTH"}},
    {"HOUR", {"H", "HH", "HR", "HRS", "HOURS"}},
    {"MINUTE", {"N", "MI", "MIN", "MINS", "MINUTES"}},
    {"SECOND", {"S", "SS", "SEC", "SECS", "SECONDS"}},
    {"MILLISECOND",
     {"MS", "MSEC", "MSECS", "MSECOND", "MSECONDS", "MILLISEC", "MILLISECS", "MILLISECON", "MILLISECONDS"}},
    {"MICROSECOND", {"US", "MCS", "USEC", "USECS", "USECOND", "USECONDS", "MICROSEC", "MICROSECS", "MICROSECONDS"}},
    {"NANOSECOND", {"NS", "NSEC", "NANOSEC", "NSECOND", "NSECONDS", "NANOSECS"}},
    {"DAYOFWEEK", {"W", "DW", "DOW", "WEEKDAY"}},
    {"DAYOFYEAR", {"Y", "DY", "DOY"}},
    {"WEEK", {"WK", "WY", "WW", "WOY", "WEEKOFYEAR"}},
    {"WEEKISO", {"ISOWK", "ISOWW", "ISO_WEEK", "WEEK_ISO", "WEEKOFYEARISO", "WEEKOFYEAR_ISO"}},
    {"QUARTER", {"Q", "QQ", "QTR", "QTRS", "QUARTERS"}},
    {"TIMEZONE_HOUR", {"TZH"}},
    {"TIMEZONE_MINUTE", {"TZ", "TZM", "TZOFFSET"}},
    {"DECADE", {"DEC", "DECS", "DECADES"}},
    {"CENTURY", {"C", "CENT", "CENTS", "CENTURIES"}},
    {"MILLENNIUM", {"MIL", "MILS", "MILLENIA"}},
};

// Interval-unit spellings (here the letter Y is YEAR).
const Spellings kUnitSpellings[] = {
    {"YEAR", {"Y", "YY", "YR", "YYY", "YRS", "YYYY", "YEARS"}},
    {"QUARTER", {"Q", "QQ", "QTR", "QTRS", "QUARTERS"}},
    {"MONTH", {"M", "MM", "MON", "MONS", "MONTHS"}},
    {"WEEK", {"W", "WK", "WY", "WW", "WOY", "WEEKS", "WEEKOFYEAR"}},
    {"DAY", {"D", "DD", "DAYS", "DAYOFMONTH"}},
    {"HOUR", {"H", "HH", "HR", "HRS", "HOURS"}},
    {"MINUTE", {"N", "MI", "MIN", "MINS", "MINUTES"}},
    {"SECOND", {"S", "SS", "SEC", "SECS", "SECONDS"}},
    {"MILLISECOND",
     {"MS", "MSEC", "MSECS", "MSECOND", "MSECONDS", "MILLISEC", "MILLISECS", "MILLISECON", "MILLISECONDS"}},
    {"MICROSECOND", {"US", "MCS", "USEC", "USECS", "USECOND", "USECONDS", "MICROSEC", "MICROSECS", "MICROSECONDS"}},
    {"NANOSECOND", {"NS", "NSEC", "NANOSEC", "NSECOND", "NSECONDS", "NANOSECS"}},
};

// The comparison is exact, so the caller must pass upper case. The returned view points at the
// table's literal and stays valid after the call.
std::optional<std::string_view> canonical_of(const Spellings* table, std::size_t n, std::string_view upper) {
  for (std::size_t i = 0; i < n; ++i)
    for (auto w : table[i].words)
      if (w == upper) return table[i].canonical;
  return std::nullopt;
}

// The words the interval-unit reader accepts, with a final S tried off once.
std::optional<ast::IntervalUnit> interval_unit_word(std::string_view text) {
  using U = ast::IntervalUnit;
  static constexpr std::pair<std::string_view, U> kWords[] = {
      {"D", U::Day},       {"H", U::Hour},        {"N", U::Minute},       {"Q", U::Quarter},
      {"S", U::Second},    {"W", U::Week},        {"Y", U::Year},         {"YR", U::Year},
      {"YY", U::Year},     {"QQ", U::Quarter},    {"MM", U::Month},       {"WK", U::Week},
      {"WW", U::Week},     {"DD", U::Day},        {"HH", U::Hour},        {"HR", U::Hour},
      {"MI", U::Minute},   {"SS", U::Second},     {"MS", U::Millisecond}, {"US", U::Microsecond},
      {"NS", U::Nanosecond}, {"QTR", U::Quarter}, {"MON", U::Month},      {"DAY", U::Day},
      {"MIN", U::Minute},  {"SEC", U::Second},    {"MCS", U::Microsecond}, {"YEAR", U::Year},
      {"YYYY", U::Year},   {"WEEK", U::Week},     {"HOUR", U::Hour},      {"MSEC", U::Millisecond},
      {"USEC", U::Microsecond}, {"NSEC", U::Nanosecond}, {"MONTH", U::Month}, {"MINUTE", U::Minute},
      {"SECOND", U::Second}, {"QUARTER", U::Quarter}, {"MSECOND", U::Millisecond}, {"USECOND", U::Microsecond},
      {"NSECOND", U::Nanosecond}, {"NANOSEC", U::Nanosecond}, {"MILLISEC", U::Millisecond},
      {"MICROSEC", U::Microsecond}, {"MILLISECON", U::Millisecond}, {"NANOSECOND", U::Nanosecond},
      {"MILLISECOND", U::Millisecond}, {"MICROSECOND", U::Microsecond},
  };
  // Trimming and upper-casing let a unit come from a quoted string as well as from a name.
  std::string w = ascii_upper(trim_unicode_whitespace(text));
  // The word is looked up as written first, so that "MS" is found as milliseconds before its S
  // could be cut. "DAYS" misses, loses its S and matches "DAY" on the second pass. The length test
  // keeps a lone "S" from becoming an empty word.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const auto& [word, unit] : kWords)
      if (word == w) return unit;
    if (attempt == 0 && w.size() > 1 && w.back() == 'S')
      w.pop_back();
    else
      break;
  }
  return std::nullopt;
}

// The plain word of an Identifier, an unqualified Column or a Var.
std::optional<std::string> bare_name(const Expression& wrapped) {
  // Looking through the wrapper lets a unit with a comment attached still be recognised.
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(K::Identifier)) return e.as<ast::Identifier>().name;
  // A qualified column such as t.day is a real column reference and never a unit word.
  if (e.is(K::Column) && !e.as<ast::Column>().table) return e.as<ast::Column>().name.name;
  if (e.is(K::Var)) return e.as<ast::Var>().this_;
  return std::nullopt;
}

std::optional<ast::IntervalUnit> unit_of_text(const std::string& text) {
  const std::string upper = ascii_upper(text);
  // Two steps: the spelling table first reduces a variant to its canonical word, then the word
  // reader turns that into the enum value. "wy" becomes "WEEK" and then Week. "YEAR" misses the
  // table and is passed on as it is. "M" needs the first step, since the word reader has no entry
  // for it.
  auto canonical = canonical_of(kUnitSpellings, std::size(kUnitSpellings), upper);
  return interval_unit_word(canonical ? *canonical : std::string_view(upper));
}

// Returns a pointer into the expression, valid only while that expression lives unchanged, or null
// for anything but a string literal; a number literal gives null too.
const std::string* string_literal_text(const Expression& e) {
  if (!e.is(K::Literal)) return nullptr;
  const auto* s = e.as<ast::Literal>().get_if<ast::Literal::String>();
  return s ? &s->value : nullptr;
}

bool is_character_cast_target(const ast::DataType& t) {
  if (tb::is_character_kind(t) || t.tag() == ast::DataType::Tag::TextWithLength) return true;
  if (const auto* c = t.get_if<ast::DataType::Custom>()) {
    // A type kept as a custom name is matched on its whole text without regard to case, so only
    // these four spellings count and a custom "varchar(10)" does not.
    for (std::string_view n : {"varchar", "nvarchar", "varchar(max)", "nvarchar(max)"})
      if (ascii_iequals(c->name, n)) return true;
  }
  return false;
}

}  // namespace

// Maps y to DAYOFYEAR and w to DAYOFWEEK, where the interval table would give YEAR and WEEK, so
// the two tables must not be swapped. The result is a Var, which is no longer a column reference.
Expression normalize_tsql_date_part(Expression e) {
  auto name = bare_name(e);
  if (!name) return e;
  auto canonical = canonical_of(kTsqlDateParts, std::size(kTsqlDateParts), ascii_upper(*name));
  // Reached by unknown words and by words already canonical: a column named year comes back as the
  // same column, not as a Var.
  if (!canonical) return e;
  return Expression::make(K::Var, ast::Var{std::string(*canonical)});
}

// Accepts a unit as a name, as a string literal, or as a string literal cast to a character type:
// day, 'day' and CAST('day' AS VARCHAR) all give Day.
std::optional<ast::IntervalUnit> interval_unit_of_expression(const Expression& e) {
  if (auto name = bare_name(e)) return unit_of_text(*name);
  if (const std::string* s = string_literal_text(e)) return unit_of_text(*s);
  if (e.is(K::Cast)) {
    const auto& c = e.as<ast::Cast>();
    const std::string* s = string_literal_text(c.this_);
    // A cast with a FORMAT or a default does more than restate the string, so it is not read as a
    // unit.
    if (!c.format && !c.default_ && s && is_character_cast_target(c.to)) return unit_of_text(*s);
  }
  return std::nullopt;
}

// The narrower form of interval_unit_of_expression: the string 'day' gives nothing here, only the
// bare word does.
std::optional<ast::IntervalUnit> interval_unit_of_name(const Expression& e) {
  auto name = bare_name(e);
  if (!name) return std::nullopt;
  return unit_of_text(*name);
}

std::optional<ast::DateTimeField> date_time_field_of_name(const Expression& e) {
  using Tag = ast::DateTimeField::Tag;
  // One flat constant table: a static table of initializer lists would keep
  // lists whose arrays die with the initialisation.
  static constexpr std::pair<std::string_view, Tag> kFields[] = {
      {"Y", Tag::Year},          {"YY", Tag::Year},           {"YR", Tag::Year},
      {"YYY", Tag::Year},        {"YRS", Tag::Year},          {"YEAR", Tag::Year},
      {"YYYY", Tag::Year},       {"YEARS", Tag::Year},        {"MM", Tag::Month},
      {"MON", Tag::Month},       {"MONS", Tag::Month},        {"MONTH", Tag::Month},
      {"MONTHS", Tag::Month},    {"D", Tag::Day},             {"DD", Tag::Day},
      {"DAY", Tag::Day},         {"DAYS", Tag::Day},          {"DAYOFMONTH", Tag::Day},
      {"H", Tag::Hour},          {"HH", Tag::Hour},           {"HR", Tag::Hour},
      {"HRS", Tag::Hour},        {"HOUR", Tag::Hour},         {"HOURS", Tag::Hour},
      {"MI", Tag::Minute},       {"MIN", Tag::Minute},        {"MINS", Tag::Minute},
      {"MINUTE", Tag::Minute},   {"MINUTES", Tag::Minute},    {"S", Tag::Second},
      {"SEC", Tag::Second},      {"SECS", Tag::Second},       {"SECOND", Tag::Second},
      {"SECONDS", Tag::Second},  {"MS", Tag::Millisecond},    {"MSEC", Tag::Millisecond},
      {"MILLISECOND", Tag::Millisecond}, {"MILLISECONDS", Tag::Millisecond},
      {"US", Tag::Microsecond},  {"USEC", Tag::Microsecond},  {"MICROSECOND", Tag::Microsecond},
      {"MICROSECONDS", Tag::Microsecond}, {"DW", Tag::DayOfWeek}, {"DOW", Tag::DayOfWeek},
      {"DAYOFWEEK", Tag::DayOfWeek}, {"DY", Tag::DayOfYear},  {"DOY", Tag::DayOfYear},
      {"DAYOFYEAR", Tag::DayOfYear}, {"W", Tag::Week},        {"WK", Tag::Week},
      {"WW", Tag::Week},         {"WOY", Tag::Week},          {"WEEK", Tag::Week},
      {"WEEKOFYEAR", Tag::Week}, {"Q", Tag::Quarter},         {"QTR", Tag::Quarter},
      {"QTRS", Tag::Quarter},    {"QUARTER", Tag::Quarter},   {"QUARTERS", Tag::Quarter},
      {"EPOCH", Tag::Epoch},     {"EPOCH_SECOND", Tag::Epoch}, {"EPOCH_SECONDS", Tag::Epoch},
      {"TIMEZONE", Tag::Timezone}, {"TZH", Tag::TimezoneHour}, {"TIMEZONE_HOUR", Tag::TimezoneHour},
      {"TZM", Tag::TimezoneMinute}, {"TIMEZONE_MINUTE", Tag::TimezoneMinute},
      {"DATE", Tag::Date},       {"TIME", Tag::Time},
  };
  // Nothing is returned only when the expression is not a bare name; a bare name always yields a
  // field, known or custom.
  auto name = bare_name(e);
  if (!name) return std::nullopt;
  std::string upper = ascii_upper(*name);
  // The match is exact and no final S is tried off, so each accepted plural needs its own entry.
  // The meanings differ from the T-SQL table: "W" is Week and "Y" is Year.
  for (const auto& [word, tag] : kFields)
    if (word == upper) return ast::DateTimeField(tag);
  // An unknown word is kept in upper case and not refused, so isodow becomes the custom field
  // "ISODOW". A single "M" has no entry and also ends up here.
  return ast::DateTimeField(ast::DateTimeField::Custom{std::move(upper)});
}

// The plurals are listed because a final S proves nothing: "MS", "US", "NS" and "SS" end in one
// and are singular abbreviations. Case and surrounding blanks do not matter, so " hrs " is a
// plural.
bool is_plural_unit_spelling(std::string_view word) {
  static constexpr std::string_view kPlurals[] = {
      "YRS",      "WKS",       "HRS",       "QTRS",        "MONS",         "DAYS",         "MINS",
      "SECS",     "YEARS",     "WEEKS",     "HOURS",       "MSECS",        "USECS",        "NSECS",
      "MONTHS",   "MINUTES",   "SECONDS",   "QUARTERS",    "MSECONDS",     "USECONDS",     "NSECONDS",
      "NANOSECS", "MILLISECS", "MICROSECS", "NANOSECONDS", "MILLISECONDS", "MICROSECONDS"};
  const std::string upper = ascii_upper(trim_unicode_whitespace(word));
  for (auto w : kPlurals)
    if (w == upper) return true;
  return false;
}

void rewrite_date_part_arguments(DialectType dialect, std::string_view name, std::vector<Expression>& args) {
  // With no dialect set the arguments stay as parsed, since the place of the unit depends on the
  // dialect.
  if (dialect == kNoDialect) return;
  const std::string n = ascii_upper(name);
  auto in = [&](std::initializer_list<std::string_view> names) {
    for (auto w : names)
      if (w == n) return true;
    return false;
  };
  // Stays empty when the call has no unit argument to rewrite. Each case checks the argument count
  // before setting it, so the element access further down is in range.
  std::optional<std::size_t> index;
  switch (dialect) {
    case DialectType::BigQuery:
      // BigQuery puts the unit last in a difference, DATE_DIFF(a, b, DAY), and second in a
      // truncation, DATE_TRUNC(d, MONTH). The name sets do not overlap, so at most one of the two
      // tests sets the index.
      if (args.size() == 3 && in({"DATE_DIFF", "TIME_DIFF", "DATETIME_DIFF", "TIMESTAMP_DIFF"})) index = 2;
      if (args.size() >= 2 && in({"DATE_TRUNC", "TIME_TRUNC", "DATETIME_TRUNC", "TIMESTAMP_TRUNC"})) index = 1;
      break;
    case DialectType::Snowflake:
      // Snowflake, Redshift and T-SQL take the unit first, as in DATE_TRUNC(month, d). For
      // Snowflake only the truncations are rewritten here; other names leave the arguments alone.
      if (!args.empty() && in({"DATE_TRUNC", "DATETRUNC"})) index = 0;
      break;
    case DialectType::Redshift:
      if (!args.empty() &&
          in({"DATEADD", "DATE_ADD", "DATEDIFF", "DATE_DIFF", "DATEPART", "DATE_PART", "DATE_TRUNC", "DATETRUNC"}))
        index = 0;
      break;
    case DialectType::TSQL:
    case DialectType::Fabric:
      if (!args.empty() && in({"DATEADD", "DATEDIFF", "DATEDIFF_BIG", "DATEPART", "DATE_PART", "DATENAME", "DATETRUNC"}))
        index = 0;
      break;
    default:
      break;
  }
  if (!index) return;
  // The unit becomes a word, which keeps no comment: those its name kept go
  // on a wrapper around it. The calls with readers of their own (DATEADD,
  // DATEDIFF, DATEPART...) write them after the call themselves; only the
  // truncations, read as plain calls, need it.
  Expression& unit = args[*index];
  if (!in({"DATE_TRUNC", "TIME_TRUNC", "DATETIME_TRUNC", "TIMESTAMP_TRUNC", "DATETRUNC"})) {
    unit = date_part_to_var(std::move(unit));
    return;
  }
  vantrel::CommentList kept;
  // The comments have to be taken before the conversion, because the Var that replaces the column
  // has no place for them. A qualified column is not a unit word, so its comments are left where
  // they are.
  if (unit.is(K::Column) && !unit.as<ast::Column>().table) {
    kept = unit.as<ast::Column>().trailing_comments.take();
    // Comments may sit on the column or on the name inside it; the column's own come first, then
    // the name's.
    for (const auto& c : unit.as<ast::Column>().name.trailing_comments.take()) kept.edit().push_back(c);
  } else if (unit.is(K::Identifier)) {
    kept = unit.as<ast::Identifier>().trailing_comments.take();
  }
  unit = date_part_to_var(std::move(unit));
  // The wrapper is added only when there is something to carry, so a unit without comments stays a
  // plain word and later code that looks for a Var finds it directly.
  if (!kept.empty()) {
    ast::Annotated a;
    a.this_ = std::move(unit);
    a.trailing_comments = std::move(kept);
    unit = Expression::make(K::Annotated, std::move(a));
  }
}

}  // namespace varilex

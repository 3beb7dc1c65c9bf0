// Time units and date arithmetic per target.
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/stack_growth.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;
using U = ast::IntervalUnit;

// Recognises time units and date parts in expressions or text, and writes them, with the date
// arithmetic built on them, in the target dialect's form. Reading takes a word through unit_text
// or bare_unit_word, then through an alias table to a canonical name; the parse functions wrap
// that name in a DatePartName whose kind steers the T-SQL writers. Writing goes to the Generator,
// whose target and source dialects choose the branches, and a failure in a nested expression is
// passed up at once. The spelling tables disagree on purpose-specific words: "m" is MONTH in
// kUnitAliases but MINUTE in canonical_interval_unit, so they cannot be swapped.
constexpr const char* kUnitNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                      "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};

// One row of a spelling table. Spellings are matched exactly, so they must be in the letter case
// the lookup folds its input to: upper for the two tables below, lower for the one in
// canonical_interval_unit.
struct Alias {
  const char* canonical;
  std::initializer_list<std::string_view> spellings;
};

// Shared by both parsers; the part parser knows the extra rows after it.
const Alias kUnitAliases[] = {
    {"YEAR", {"YY", "YR", "YYY", "YRS", "YYYY", "YEARS", "YEAR"}},
    {"QUARTER", {"Q", "QQ", "QTR", "QTRS", "QUARTERS", "QUARTER"}},
    {"MONTH", {"M", "MM", "MON", "MONS", "MONTHS", "MONTH"}},
    {"DAYOFYEAR", {"Y", "DY", "DOY", "YEARDAY", "DAYOFYEAR"}},
    {"DAY", {"D", "DD", "DAYS", "DAYOFMONTH", "DAY"}},
    {"WEEK", {"W", "WK", "WW", "WY", "WOY", "WEEKS", "WEEKOFYEAR", "WEEK"}},
    {"HOUR", {"H", "HH", "HR", "HRS", "HOURS", "HOUR"}},
    {"MINUTE", {"N", "MI", "MIN", "MINS", "MINUTES", "MINUTE"}},
    {"SECOND", {"S", "SS", "SEC", "SECS", "SECONDS", "SECOND"}},
    {"MILLISECOND",
     {"MS", "MSEC", "MSECS", "MSECOND", "MSECONDS", "MILLISEC", "MILLISECS", "MILLISECON", "MILLISECONDS",
      "MILLISECOND"}},
    {"MICROSECOND",
     {"US", "MCS", "USEC", "USECS", "USECOND", "USECONDS", "MICROSEC", "MICROSECS", "MICROSECONDS", "MICROSECOND"}},
    {"ISO_WEEK", {"ISOWK", "ISOWW", "ISOWEEK", "WEEKISO", "WEEK_ISO", "WEEKOFYEARISO", "WEEKOFYEAR_ISO", "ISO_WEEK"}},
};

// Consulted only after kUnitAliases has missed, and not at all by parse_date_unit_name: "DOW" is a
// named part but not a named unit.
const Alias kPartOnlyAliases[] = {
    {"WEEKDAY", {"DW", "DOW", "DAYOFWEEK", "WEEKDAY"}},
    {"NANOSECOND", {"NS", "NSEC", "NANOSEC", "NSECOND", "NSECONDS", "NANOSECS", "NANOSECOND"}},
    {"TZOFFSET", {"TZ", "TZM", "TIMEZONE_MINUTE", "TZOFFSET"}},
};

// The first row with an equal spelling wins, and null means unknown. The result points at the
// table's own literal, so it stays valid after the caller's folded string is gone.
const char* find_alias(std::span<const Alias> table, std::string_view upper) {
  for (const auto& row : table)
    for (auto s : row.spellings)
      if (s == upper) return row.canonical;
  return nullptr;
}

std::string_view trimmed(std::string_view text) { return vantrel::utf8::trim_white_space(text); }

// A word, or a word with a word in parentheses after it (WEEK(MONDAY)).
bool is_part_word(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return is_plain_identifier(text);
  // A closing parenthesis at the end means the text is at least open + 2 long, so the subtraction
  // cannot wrap. For "WEEK(MONDAY)" open is 4 and the size 12, which leaves 6 characters from
  // position 5: MONDAY.
  return text.back() == ')' && is_plain_identifier(text.substr(0, open)) &&
         is_plain_identifier(text.substr(open + 1, text.size() - open - 2));
}

GenStatus write_call_with_value(Generator& g, std::string_view unit, const Expression& value) {
  write_keyword(g, "DATETRUNC");
  g.write('(');
  write_keyword(g, unit);
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, value));
  g.write(')');
  return gen_ok();
}

}  // namespace

std::optional<std::string> unit_text(const Expression& wrapped) {
  // A comment written at the unit leaves its text as it is.
  const Expression& e = ast::unwrap_annotated(wrapped);
  // A column with a table in front of it, such as t.month, is a value to compute and not the name
  // of a unit. Callers take the empty result as the cue to write the expression itself.
  if (e.is(ExpressionKind::Column) && e.as<ast::Column>().table.has_value()) return std::nullopt;
  return expression_static_text(e);
}

// Stricter than unit_text: only a Var or an unquoted column without a table counts, so a string
// literal or a quoted name gives nothing.
std::optional<std::string> bare_unit_word(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(ExpressionKind::Var)) return e.as<ast::Var>().this_;
  if (e.is(ExpressionKind::Column) && !e.as<ast::Column>().table && !e.as<ast::Column>().name.quoted)
    return e.as<ast::Column>().name.name;
  return std::nullopt;
}

std::optional<std::string_view> date_part_of_word(const Expression& unit, DialectType source) {
  const std::optional<std::string> word = bare_unit_word(unit);
  if (!word) return std::nullopt;
  return date_part_of_text(*word, source);
}

std::optional<std::string_view> date_part_of_text(std::string_view word, DialectType source) {
  const bool tsql = source == D::TSQL || source == D::Fabric;
  const std::string upper = vantrel::ascii::upper(word);
  // A letter names another unit per dialect: T-SQL's y is the day of the
  // year, m the month and w the weekday; Snowflake's and Redshift's y the
  // year, m the minute and w the week. Only T-SQL's are read.
  if (upper.size() == 1 && !tsql) return std::nullopt;
  // Reached only for T-SQL and Fabric, because single letters from other sources have already
  // returned. It has to come before the table lookup, where W is a spelling of WEEK.
  if (upper == "W") return "WEEKDAY";
  const char* found = find_alias(kUnitAliases, upper);
  if (found == nullptr) found = find_alias(kPartOnlyAliases, upper);
  if (found == nullptr) return std::nullopt;
  // Views a table literal and not the local `upper`, so it may be returned.
  return std::string_view(found);
}

// Gives nothing for words that name a date part but no interval unit, such as ISO_WEEK or
// TZOFFSET, which have no row in kUnitNames.
std::optional<ast::IntervalUnit> interval_unit_of_word(const Expression& unit, DialectType source, bool in_days) {
  const std::optional<std::string_view> canonical = date_part_of_word(unit, source);
  if (!canonical) return std::nullopt;
  if (*canonical == "DAYOFYEAR" || *canonical == "WEEKDAY") {
    // In T-SQL date addition, dayofyear and weekday step by whole days just as day does, so with
    // `in_days` they can be read as Day.
    if ((source == D::TSQL || source == D::Fabric) && in_days) return U::Day;
    return std::nullopt;
  }
  // The index is cast straight to the enum, so kUnitNames must list the units in the order of
  // ast::IntervalUnit. MONTH sits at index 2 and must be the enumerator with value 2.
  // interval_unit_name and write_interval_unit rely on the same order in the other direction.
  for (std::size_t i = 0; i < std::size(kUnitNames); ++i)
    if (*canonical == kUnitNames[i]) return static_cast<U>(i);
  return std::nullopt;
}

// Needed where a unit is written as a bare name and not through generate_subexpression, since its
// comments would otherwise be lost. Kinds other than those tested here write nothing.
void write_wrapper_comments(Generator& g, const Expression& unit) {
  if (unit.is(ExpressionKind::Column)) {
    // A unit written as a bare word is read as a column: its comments too.
    const auto& c = unit.as<ast::Column>();
    write_trailing_comments(g, c.name.trailing_comments);
    write_trailing_comments(g, c.trailing_comments);
    return;
  }
  if (unit.is(ExpressionKind::Identifier)) {
    write_trailing_comments(g, unit.as<ast::Identifier>().trailing_comments);
    return;
  }
  if (!unit.is(ExpressionKind::Annotated)) return;
  const auto& a = unit.as<ast::Annotated>();
  // The inner expression goes first, so with nested wrappers the comments come out from the
  // innermost to the outermost.
  write_wrapper_comments(g, a.this_);
  write_trailing_comments(g, a.trailing_comments);
}

std::string_view interval_unit_name(ast::IntervalUnit unit) { return kUnitNames[static_cast<std::size_t>(unit)]; }

void write_interval_unit(Generator& g, ast::IntervalUnit unit, bool plural) {
  write_keyword(g, kUnitNames[static_cast<std::size_t>(unit)]);
  // The S follows the name with nothing between them: DAY becomes DAYS.
  if (plural) write_keyword(g, "S");
}

GenStatus generate_interval_unit_spec(Generator& g, const ast::IntervalUnitSpec& spec) {
  using S = ast::IntervalUnitSpec;
  switch (spec.tag()) {
    case S::Tag::Simple: {
      const auto& s = *spec.get_if<S::Simple>();
      // The plural needs both the parsed spec and the target's configuration to ask for it;
      // otherwise the singular is written.
      write_interval_unit(g, s.unit, s.use_plural && g.config().plural_interval_units);
      return gen_ok();
    }
    case S::Tag::Span: {
      const auto& s = spec.get_if<S::Span>()->value;
      // Both ends of a span are singular whatever the configuration says, as in YEAR TO MONTH.
      write_interval_unit(g, s.this_, false);
      write_keyword(g, " TO ");
      write_interval_unit(g, s.expression, false);
      return gen_ok();
    }
    case S::Tag::ExprSpan: {
      const auto& s = spec.get_if<S::ExprSpan>()->value;
      VANTREL_TRY(generate_subexpression(g, s.this_));
      write_keyword(g, " TO ");
      return generate_subexpression(g, s.expression);
    }
    case S::Tag::Expr:
      return generate_subexpression(g, spec.get_if<S::Expr>()->value);
  }
  return gen_ok();
}

// Most parts have one spelling for every target. The day of the week and the day of the year vary:
// Snowflake and DuckDB take the long names, and T-SQL has WEEKDAY where the rest get DOW.
void write_date_part(Generator& g, const ast::DateTimeField& field) {
  using T = ast::DateTimeField::Tag;
  const bool snowflake_or_duckdb = g.targets(D::Snowflake) || g.targets(D::DuckDB);
  switch (field.tag()) {
    case T::Year: return write_keyword(g, "YEAR");
    case T::Month: return write_keyword(g, "MONTH");
    case T::Day: return write_keyword(g, "DAY");
    case T::Hour: return write_keyword(g, "HOUR");
    case T::Minute: return write_keyword(g, "MINUTE");
    case T::Second: return write_keyword(g, "SECOND");
    case T::Millisecond: return write_keyword(g, "MILLISECOND");
    case T::Microsecond: return write_keyword(g, "MICROSECOND");
    case T::DayOfWeek:
      if (snowflake_or_duckdb) return write_keyword(g, "DAYOFWEEK");
      return write_keyword(g, tsql_family(g) ? "WEEKDAY" : "DOW");
    case T::DayOfYear: return write_keyword(g, snowflake_or_duckdb ? "DAYOFYEAR" : "DOY");
    case T::Week: return write_keyword(g, "WEEK");
    case T::WeekWithModifier:
      write_keyword(g, "WEEK");
      g.write('(');
      g.write(field.get_if<ast::DateTimeField::WeekWithModifier>()->value);
      g.write(')');
      return;
    case T::Quarter: return write_keyword(g, "QUARTER");
    case T::Epoch: return write_keyword(g, "EPOCH");
    case T::Timezone: return write_keyword(g, "TIMEZONE");
    case T::TimezoneHour: return write_keyword(g, "TIMEZONE_HOUR");
    case T::TimezoneMinute: return write_keyword(g, "TIMEZONE_MINUTE");
    case T::Date: return write_keyword(g, "DATE");
    case T::Time: return write_keyword(g, "TIME");
    case T::Custom: {
      // Stored text: a unit the generator knows stands bare, anything else
      // goes back as an escaped literal.
      const std::string& text = field.get_if<ast::DateTimeField::Custom>()->value;
      // parse_date_part_name trims before it looks, so " day " would be recognised too. The second
      // test sends such text to the literal branch, and only an exact word is written bare.
      if (parse_date_part_name(text).kind != DatePartName::Kind::Other && trimmed(text) == text) {
        g.write(text);
      } else {
        write_string_literal(g, text);
      }
      return;
    }
  }
}

// Tries the epoch and ISO weekday names first, then the unit table, then the part-only table. The
// result's text depends on the match: "mon" gives "MONTH", "Month" stays "Month", and an unknown
// word comes back trimmed and in upper case with kind Other. Epoch and IsoDayOfWeek carry no text,
// so callers must go by the kind.
DatePartName parse_date_part_name(std::string_view text) {
  const std::string_view t = trimmed(text);
  const std::string upper = vantrel::ascii::upper(t);
  for (auto s : {"EPOCH", "EPOCH_SECOND", "EPOCH_SECONDS"})
    if (upper == s) return {DatePartName::Kind::Epoch, {}};
  for (auto s : {"ISODOW", "DW_ISO", "ISO_DOW", "DOW_ISO", "ISO_WEEKDAY", "WEEKDAY_ISO", "DAYOFWEEKISO",
                 "ISO_DAYOFWEEK", "DAYOFWEEK_ISO"})
    if (upper == s) return {DatePartName::Kind::IsoDayOfWeek, {}};
  const char* canonical = find_alias(kUnitAliases, upper);
  if (canonical == nullptr) canonical = find_alias(kPartOnlyAliases, upper);
  if (canonical == nullptr) return {DatePartName::Kind::Other, upper};
  // A canonical name keeps the case it was written in.
  if (upper == canonical) return {DatePartName::Kind::Named, std::string(t)};
  return {DatePartName::Kind::Named, canonical};
}

// Knows only the shared units, so "DOW" and "EPOCH" are Other here. Unlike parse_date_part_name it
// does not keep the written case: "month" gives "MONTH", which generate_tsql_datetrunc can compare
// directly.
DatePartName parse_date_unit_name(std::string_view text) {
  const std::string upper = vantrel::ascii::upper(trimmed(text));
  if (const char* canonical = find_alias(kUnitAliases, upper)) return {DatePartName::Kind::Named, canonical};
  return {DatePartName::Kind::Other, upper};
}

std::optional<DatePartName> parse_date_unit_of(const Expression& unit, DialectType source) {
  const std::optional<std::string> text = unit_text(unit);
  // Empty means the unit has no fixed text, which differs from a unit whose text is merely
  // unknown; that one comes back as kind Other.
  if (!text) return std::nullopt;
  // T-SQL's own w is the weekday, which no truncation takes: it stays the
  // word it came as, not the week the letter names elsewhere.
  const bool tsql = source == D::TSQL || source == D::Fabric;
  // The bare-word test limits this to w written as a word. A unit whose text came from another
  // kind of expression still goes to the table, where W is WEEK.
  if (tsql && bare_unit_word(unit) && vantrel::ascii::iequals(*text, "W"))
    return DatePartName{DatePartName::Kind::Other, "W"};
  return parse_date_unit_name(*text);
}

// The result is in upper case on both paths: "hh" gives "HOUR", and an unknown word such as
// "fortnight" gives "FORTNIGHT". Callers cannot tell the two apart from the result.
std::string canonical_interval_unit(std::string_view text) {
  // Matched whole, in any letter case: "m" alone is the minute, only mm,
  // mon, mons, month and months are the month.
  static const Alias kIntervalSpellings[] = {
      {"YEAR", {"y", "yy", "yyyy", "year", "years"}},
      {"QUARTER", {"q", "qq", "quarter", "quarters"}},
      {"MONTH", {"mm", "mon", "mons", "month", "months"}},
      {"WEEK", {"w", "wk", "week", "weeks"}},
      {"DAY", {"d", "day", "days"}},
      {"HOUR", {"h", "hh", "hour", "hours"}},
      {"MINUTE", {"m", "n", "mi", "minute", "minutes"}},
      {"SECOND", {"s", "ss", "second", "seconds"}},
      {"MILLISECOND", {"ms", "millisecond", "milliseconds"}},
      {"MICROSECOND", {"us", "microsecond", "microseconds"}},
  };
  // No spelling is longer than this; a longer word is not looked up.
  constexpr std::size_t kLongest = 64;
  // This bound protects the fixed buffer below. A new spelling longer than kLongest would never be
  // found unless the constant grows with it.
  if (text.size() <= kLongest) {
    char buffer[kLongest];
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = vantrel::ascii::to_lower(text[i]);
    // The buffer has no terminator and is filled only up to text.size(), so the length has to be
    // passed along.
    if (const char* canonical = find_alias(kIntervalSpellings, std::string_view(buffer, text.size()))) return canonical;
  }
  return vantrel::ascii::upper(text);
}

// Takes `unit` by value so that its text can be moved into `name`. A unit of a kind other than
// Named is reported as unsupported first; if that report does not stop generation, the call is
// still written with the name.
GenStatus generate_tsql_datetrunc(Generator& g, DatePartName unit, const Expression& value) {
  std::string name;
  switch (unit.kind) {
    case DatePartName::Kind::Named: {
      // T-SQL's weeks start on the @@DATEFIRST day (Sunday by default); the
      // others' truncated weeks start on Monday (BigQuery's on Sunday).
      const D source = g.config().source_dialect;
      // The comparison is case-sensitive and relies on the canonical upper-case name. A week from
      // PostgreSQL, for example, becomes ISO_WEEK and keeps its Monday start, while one from
      // T-SQL, Fabric, BigQuery or an unset source stays WEEK.
      if (unit.text == "WEEK" && !(source == kNoDialect || source == D::TSQL || source == D::Fabric ||
                                   source == D::BigQuery))
        return write_call_with_value(g, "ISO_WEEK", value);
      return write_call_with_value(g, unit.text, value);
    }
    case DatePartName::Kind::Epoch: name = "EPOCH"; break;
    case DatePartName::Kind::IsoDayOfWeek: name = "ISODOW"; break;
    case DatePartName::Kind::Other: name = std::move(unit.text); break;
  }
  VANTREL_TRY(report_unsupported(g, "DATETRUNC " + name + " is not supported by T-SQL/Fabric"));
  return write_call_with_value(g, name, value);
}

// Named and Other parts end in a DATEPART call, Other only after the unsupported report lets
// generation go on. The remaining two kinds have no such call here and return early with an
// expression that computes the value.
GenStatus generate_tsql_datepart(Generator& g, const DatePartName& part, const Expression& value) {
  switch (part.kind) {
    case DatePartName::Kind::Named:
      break;
    case DatePartName::Kind::Epoch:
      // The epoch is written as the seconds between 1970-01-01 and the value. The cast gives the
      // start date an explicit DATETIME2 type.
      write_keyword(g, "DATEDIFF");
      g.write("(SECOND, ");
      write_keyword(g, "CAST");
      g.write("('1970-01-01' AS ");
      write_keyword(g, "DATETIME2");
      g.write("), ");
      VANTREL_TRY(generate_subexpression(g, value));
      g.write(')');
      return gen_ok();
    case DatePartName::Kind::IsoDayOfWeek:
      // Adding @@DATEFIRST cancels the session's choice of first weekday, so Monday is 1 and
      // Sunday 7 under any setting. With @@DATEFIRST at 7, Sunday is weekday 1: (1 + 7 - 2) % 7 +
      // 1 = 7. Monday is 2: (2 + 7 - 2) % 7 + 1 = 1.
      g.write("(((DATEPART(WEEKDAY, ");
      VANTREL_TRY(generate_subexpression(g, value));
      g.write(") + @@DATEFIRST - 2) % 7) + 1)");
      return gen_ok();
    case DatePartName::Kind::Other:
      VANTREL_TRY(report_unsupported(g, "DATEPART " + part.text + " is not supported by T-SQL/Fabric"));
      break;
  }
  write_keyword(g, "DATEPART");
  g.write('(');
  // A part that is no plain word is stored text: an escaped literal.
  if (is_part_word(part.text)) {
    write_keyword(g, part.text);
  } else {
    write_string_literal(g, part.text);
  }
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, value));
  g.write(')');
  return gen_ok();
}

GenStatus generate_unit_keyword_argument(Generator& g, const Expression& unit) {
  auto text = unit_text(unit);
  // A unit computed at run time cannot become a keyword, so the expression is written in its
  // place.
  if (!text.has_value()) return generate_subexpression(g, unit);
  write_keyword(g, canonical_interval_unit(*text));
  // Only the unit's text was written above, so its comments have to be added separately.
  write_wrapper_comments(g, unit);
  return gen_ok();
}

// Same steps as generate_unit_keyword_argument, but the name becomes a string literal. The
// comments follow the literal, outside its quotes.
GenStatus generate_unit_string_argument(Generator& g, const Expression& unit) {
  auto text = unit_text(unit);
  if (!text.has_value()) return generate_subexpression(g, unit);
  // The canonical name goes between quotes through the one string writer.
  write_string_literal(g, canonical_interval_unit(*text));
  write_wrapper_comments(g, unit);
  return gen_ok();
}

// Answers true only where the shape of the expression shows an integer; false means "not known".
// generate_date_add_call then adds a BIGINT cast, so a needless false costs only a redundant cast.
bool is_integer_expression(const Expression& e) {
  const Expression* cur = &e;
  while (true) {
    switch (cur->kind()) {
      case ExpressionKind::Literal: {
        const auto* num = cur->as<ast::Literal>().get_if<ast::Literal::Number>();
        // Judged by the literal's text: 5 passes and 5.0 does not.
        return num != nullptr && num->value.find('.') == std::string::npos;
      }
      case ExpressionKind::Cast: {
        const auto tag = cur->as<ast::Cast>().to.tag();
        using T = ast::DataType::Tag;
        // Only these four target types count. A cast to any other type gives false, whatever its
        // operand is.
        return tag == T::TinyInt || tag == T::SmallInt || tag == T::Int || tag == T::BigInt;
      }
      case ExpressionKind::Add:
      case ExpressionKind::Sub:
      case ExpressionKind::Mul: {
        const auto& op = cur->as<ast::BinaryOp>();
        // Both operands must be integers. The left one recurses, with stack growth so that a long
        // chain such as a + b + c cannot exhaust the stack; the right one continues in the loop.
        if (!vantrel::with_stack_growth([&] { return is_integer_expression(op.left); })) return false;
        cur = &op.right;
        break;
      }
      case ExpressionKind::Mod: cur = &cur->as<ast::BinaryOp>().left; break;
      case ExpressionKind::Neg: cur = &cur->as<ast::UnaryOp>().this_; break;
      case ExpressionKind::Abs:
      case ExpressionKind::Sign: cur = &cur->as<ast::UnaryFunc>().this_; break;
      case ExpressionKind::Floor: cur = &cur->as<ast::FloorFunc>().this_; break;
      case ExpressionKind::Paren: cur = &cur->as<ast::Paren>().this_; break;
      case ExpressionKind::Annotated: cur = &cur->as<ast::Annotated>().this_; break;
      case ExpressionKind::Round: {
        const auto& r = cur->as<ast::RoundFunc>();
        // With a number of decimals given, the result may have a fractional part.
        if (r.decimals.has_value()) return false;
        cur = &r.this_;
        break;
      }
      default:
        // Covers columns and other function calls, whose type cannot be read from the expression
        // alone.
        return false;
    }
  }
}

// Writes one of three shapes. Trino and Presto get the quoted unit, the amount and then the date.
// PostgreSQL gets an operator with an interval, where `name` only decides the sign. Other targets
// get name(date, INTERVAL amount unit).
GenStatus generate_date_add_call(Generator& g, const ast::DateAddFunc& f, std::string_view name) {
  if (g.targets(D::Trino) || g.targets(D::Presto)) {
    write_keyword(g, name);
    g.write("('");
    write_interval_unit(g, f.unit, false);
    g.write("', ");
    // Trino's date_add takes a bigint amount, so one that is not plainly an integer is wrapped in
    // a cast.
    if (is_integer_expression(f.interval)) {
      VANTREL_TRY(generate_subexpression(g, f.interval));
    } else {
      VANTREL_TRY(write_cast_of(g, "BIGINT", f.interval));
    }
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(')');
    return gen_ok();
  }
  if (g.targets(D::PostgreSQL)) {
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(vantrel::ascii::iequals(name, "date_sub") ? " - " : " + ");
    // Only an integer goes inside the interval text; any other amount
    // multiplies a one-unit interval, so no expression lands in a string.
    if (auto n = number_literal_value(f.interval)) {
      write_keyword(g, "INTERVAL");
      g.write(" '");
      // The parsed number is printed again instead of the source text, so an amount of 5 with unit
      // Day gives INTERVAL '5 DAY'.
      g.write(std::to_string(*n));
      g.write(' ');
      write_interval_unit(g, f.unit, false);
      g.write('\'');
      return gen_ok();
    }
    // These kinds can stand before "*" without parentheses. Others are wrapped, because a + b
    // would otherwise become a + b * INTERVAL '1 DAY', which multiplies only b.
    const bool bare = f.interval.is(ExpressionKind::Column) || f.interval.is(ExpressionKind::Paren) ||
                      f.interval.is(ExpressionKind::Literal);
    if (!bare) g.write('(');
    VANTREL_TRY(generate_subexpression(g, f.interval));
    if (!bare) g.write(')');
    g.write(" * ");
    write_keyword(g, "INTERVAL");
    g.write(" '1 ");
    write_interval_unit(g, f.unit, false);
    g.write('\'');
    return gen_ok();
  }
  // An amount of 5 with unit Day gives DATE_ADD(d, INTERVAL 5 DAY), the unit staying singular
  // whatever the amount.
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_keyword(g, "INTERVAL");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, f.interval));
  g.write(' ');
  write_interval_unit(g, f.unit, false);
  g.write(')');
  return gen_ok();
}

GenStatus generate_date_add(Generator& g, const ast::DateAddFunc& f) { return generate_date_add_call(g, f, "DATE_ADD"); }
GenStatus generate_date_sub(Generator& g, const ast::DateAddFunc& f) { return generate_date_add_call(g, f, "DATE_SUB"); }

}  // namespace varilex

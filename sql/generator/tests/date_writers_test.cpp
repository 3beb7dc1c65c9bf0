// Date and time writers over hand-built trees: Unix time, constructors,
// date arithmetic, series, current-time values, the string-to-date
// conversions and the T-SQL CONVERT forms.
#include <gtest/gtest.h>

#include "sql/generator/data_types.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// The scale is a power of ten: 3 means x counts milliseconds and is divided by 10^3 to get
// seconds. An absent scale and a scale of 0 both mean seconds, but they stay distinct in the tree,
// because without a target the zero is written out as a second argument.
Expression unix_to_time(std::optional<std::int64_t> scale) {
  ast::UnixToTime u;
  u.this_ = id("x");
  u.scale = scale;
  return node(std::move(u));
}

TEST(DateWriters, UnixTimeToTimestampPerTarget) {
  // A target's own function is used where one fits the scale, such as TIMESTAMP_MILLIS for 3 in
  // BigQuery; other scales divide by POWER(10, n), so 9 needs the cast back to INT64. Snowflake
  // drops a scale of 0 or below, while PostgreSQL keeps -1. Lower-case keywords do not reach all
  // of the text: BigQuery lowers only the outer function name, and the Redshift form does not
  // change. Oracle adds days to a date, hence the 86400: 86400000 milliseconds become 86400
  // seconds, then 1 day.
  run({
      {"bigquery seconds", unix_to_time(std::nullopt), "TIMESTAMP_SECONDS(x)", D::BigQuery},
      {"bigquery scale 0", unix_to_time(0), "TIMESTAMP_SECONDS(x)", D::BigQuery},
      {"bigquery millis", unix_to_time(3), "TIMESTAMP_MILLIS(x)", D::BigQuery},
      {"bigquery micros", unix_to_time(6), "TIMESTAMP_MICROS(x)", D::BigQuery},
      {"bigquery nanos", unix_to_time(9), "TIMESTAMP_SECONDS(CAST(x / POWER(10, 9) AS INT64))", D::BigQuery},
      {"bigquery lower", unix_to_time(2), "timestamp_seconds(CAST(x / POWER(10, 2) AS INT64))", D::BigQuery, true},
      {"spark seconds", unix_to_time(std::nullopt), "CAST(FROM_UNIXTIME(x) AS TIMESTAMP)", D::Spark},
      {"spark lower", unix_to_time(std::nullopt), "cast(from_unixtime(x) as timestamp)", D::Spark, true},
      {"databricks millis", unix_to_time(3), "TIMESTAMP_MILLIS(x)", D::Databricks},
      {"spark negative", unix_to_time(-2), "TIMESTAMP_SECONDS(x / POWER(10, -2))", D::Spark},
      {"duckdb seconds", unix_to_time(0), "TO_TIMESTAMP(x)", D::DuckDB},
      {"duckdb millis", unix_to_time(3), "EPOCH_MS(x)", D::DuckDB},
      {"duckdb micros", unix_to_time(6), "MAKE_TIMESTAMP(x)", D::DuckDB},
      {"duckdb nanos", unix_to_time(9), "TO_TIMESTAMP(x / POWER(10, 9)) AT TIME ZONE 'UTC'", D::DuckDB},
      {"trino seconds", unix_to_time(std::nullopt), "FROM_UNIXTIME(x)", D::Trino},
      {"trino millis", unix_to_time(3), "FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 3))", D::Trino},
      {"presto micros", unix_to_time(6), "FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 6))", D::Presto},
      {"hive millis", unix_to_time(3), "FROM_UNIXTIME(x / POWER(10, 3))", D::Hive},
      {"redshift seconds", unix_to_time(std::nullopt), "(TIMESTAMP 'epoch' + x * INTERVAL '1 SECOND')", D::Redshift},
      {"redshift nanos lower", unix_to_time(9), "(TIMESTAMP 'epoch' + (x / POWER(10, 9)) * INTERVAL '1 SECOND')",
       D::Redshift, true},
      {"snowflake scale 3", unix_to_time(3), "TO_TIMESTAMP(x, 3)", D::Snowflake},
      {"snowflake scale 0 dropped", unix_to_time(0), "TO_TIMESTAMP(x)", D::Snowflake},
      {"snowflake negative dropped", unix_to_time(-1), "TO_TIMESTAMP(x)", D::Snowflake},
      {"postgresql negative kept", unix_to_time(-1), "TO_TIMESTAMP(x, -1)", D::PostgreSQL},
      {"no target absent", unix_to_time(std::nullopt), "TO_TIMESTAMP(x)"},
      {"no target zero kept", unix_to_time(0), "TO_TIMESTAMP(x, 0)"},
      // Every target divides by the scale, Oracle and Exasol included.
      {"oracle seconds", unix_to_time(std::nullopt), "TO_DATE('1970-01-01', 'YYYY-MM-DD') + (x / 86400)", D::Oracle},
      {"oracle millis", unix_to_time(3), "TO_DATE('1970-01-01', 'YYYY-MM-DD') + ((x / POWER(10, 3)) / 86400)",
       D::Oracle},
      {"doris millis", unix_to_time(3), "FROM_UNIXTIME(x / POWER(10, 3))", D::Doris},
      {"starrocks seconds", unix_to_time(0), "FROM_UNIXTIME(x)", D::StarRocks},
      {"exasol micros", unix_to_time(6), "FROM_POSIX_TIME(x / POWER(10, 6))", D::Exasol},
  });
}

TEST(DateWriters, UnixTimeDroppedZoneIsReported) {
  ast::UnixToTime u;
  u.this_ = id("x");
  u.zone = str("UTC");
  // The conversion is still written without the zone, and the loss shows up only as a message.
  run({{"zone", node(std::move(u)), "TO_TIMESTAMP(x)", D::Generic, false, false, 1, false,
        {"the time zone of a Unix-time conversion is not written"}}});
}

TEST(DateWriters, TimestampToUnixAndBack) {
  const auto to_unix = [] { return node(K::TimeToUnix, ast::UnaryFunc{id("t")}); };
  // The two flags set value and format independently, so a format without a value can be built as
  // well.
  const auto unix_timestamp = [](bool value, bool format) {
    ast::UnixTimestampFunc f;
    if (value) f.this_ = id("v");
    if (format) f.format = id("f");
    return node(std::move(f));
  };
  // Spark fills a missing value with CURRENT_TIMESTAMP(), while PostgreSQL leaves the parentheses
  // empty. A format without a value is dropped with a message, since written alone it would take
  // the place of the value.
  run({
      {"drill", to_unix(), "UNIX_TIMESTAMP(t)", D::Drill},
      {"trino", to_unix(), "TO_UNIXTIME(t)", D::Trino},
      {"duckdb", to_unix(), "EPOCH(t)", D::DuckDB},
      {"snowflake", to_unix(), "TIME_TO_UNIX(t)", D::Snowflake},
      {"value and format", unix_timestamp(true, true), "UNIX_TIMESTAMP(v, f)"},
      {"spark without value", unix_timestamp(false, false), "UNIX_TIMESTAMP(CURRENT_TIMESTAMP())", D::Spark},
      {"postgresql without value", unix_timestamp(false, false), "UNIX_TIMESTAMP()", D::PostgreSQL},
      {"format without value", unix_timestamp(false, true), "UNIX_TIMESTAMP()", D::PostgreSQL, false, false, 1, false,
       {"a format of UNIX_TIMESTAMP without a value is not written"}},
      {"from_unixtime", node(ast::FromUnixtimeFunc{id("s"), id("f")}), "from_unixtime(s, f)", D::Hive, true},
  });
}

TEST(DateWriters, ConstructorsFromParts) {
  // There is no year here. The arguments are positional, so m is written where the year belongs
  // and d where the month belongs, and the shift has to be reported.
  ast::DateFromParts month_day;
  month_day.month = id("m");
  month_day.day = id("d");
  ast::DateFromParts day_only;
  day_only.day = id("d");
  // Hour and minute are missing, so s and n slide into the first two positions.
  ast::TimeFromParts sec_nano;
  sec_nano.sec = id("s");
  sec_nano.nano = id("n");
  // The braces fill the fields in the order they are declared, which must match the order of the
  // written arguments from year down to zone.
  ast::MakeTimestampFunc make{id("y"), id("mo"), id("d"), id("h"), id("mi"), id("s"), id("z")};
  ast::ParseDatetime parse;
  parse.this_ = id("v");
  // The apostrophe tests the escaping, which differs by target: it is doubled by default and gets
  // a backslash for BigQuery.
  parse.format = "%Y-%m-%d it's";
  parse.zone = id("z");
  // For Exasol this string operand gives TO_TIMESTAMP, which is written without the zone and with
  // a message. The pair below keeps its zone for PostgreSQL.
  ast::TimestampFunc exasol_literal;
  exasol_literal.this_ = str("2024-01-01 10:00:00");
  exasol_literal.zone = str("UTC");
  ast::TimestampFunc value_and_zone;
  value_and_zone.this_ = id("x");
  value_and_zone.zone = id("z");
  // Only two of the parts are set. MAKE_INTERVAL names its arguments, as in days => d, so a gap
  // moves nothing and no message is expected.
  ast::MakeInterval interval;
  interval.day = id("d");
  interval.hour = id("h");
  ast::MakeInterval seconds;
  seconds.second = id("s");
  // A constructor with nothing set has no later argument to move, so its empty parentheses come
  // without a message. In the lower-case interval span only the word "to" changes; the unit names
  // stay in upper case.
  run({
      {"date from month and day", node(month_day), "DATE_FROM_PARTS(m, d)", D::Generic, false, false, 1, false,
       {"DATE_FROM_PARTS: an absent optional argument moves the later ones to its position"}},
      {"date from day", node(day_only), "DATE_FROM_PARTS(d)", D::Generic, false, false, 1, false,
       {"DATE_FROM_PARTS: an absent optional argument moves the later ones to its position"}},
      {"date from nothing", node(ast::DateFromParts{}), "date_from_parts()", kNoDialect, true},
      {"time from seconds", node(sec_nano), "TIME_FROM_PARTS(s, n)", D::Generic, false, false, 1, false,
       {"TIME_FROM_PARTS: an absent optional argument moves the later ones to its position"}},
      {"make timestamp", node(make), "MAKE_TIMESTAMP(y, mo, d, h, mi, s, z)"},
      // The format is a string literal escaped for the target.
      {"parse datetime", node(parse), "PARSE_DATETIME('%Y-%m-%d it''s', v, z)"},
      {"parse datetime bigquery", node(parse), "PARSE_DATETIME('%Y-%m-%d it\\'s', v, z)", D::BigQuery},
      {"timestamp exasol", node(exasol_literal), "TO_TIMESTAMP('2024-01-01 10:00:00')", D::Exasol, false, false, 1,
       false, {"the time zone of TIMESTAMP for Exasol is not written"}},
      {"timestamp", node(value_and_zone), "TIMESTAMP(x, z)", D::PostgreSQL},
      {"timestamp nothing", node(ast::TimestampFunc{}), "TIMESTAMP()"},
      {"make interval", node(interval), "MAKE_INTERVAL(days => d, hours => h)"},
      {"make interval lower", node(seconds), "make_interval(secs => s)", kNoDialect, true},
      {"interval span lower", node(ast::IntervalSpan{ast::IntervalUnit::Year, ast::IntervalUnit::Month}),
       "YEAR to MONTH", kNoDialect, true},
      {"interval span", node(ast::IntervalSpan{ast::IntervalUnit::Hour, ast::IntervalUnit::Microsecond}),
       "HOUR TO MICROSECOND"},
  });
}

TEST(DateWriters, DateArithmeticCalls) {
  // TIMESTAMP_SUB wraps the amount and unit in INTERVAL, and without a unit the interval holds the
  // amount alone. TIMESTAMP_ADD passes the two as separate arguments.
  ast::TimestampSub sub{id("ts"), var("3"), "DAY"};
  ast::TimestampSub sub_no_unit{id("ts"), var("3"), std::nullopt};
  // The mixed case is deliberate input: the unit must come out as Day, neither raised nor lowered.
  ast::TimestampAdd add{id("ts"), var("3"), "Day"};
  // The unit is absent but the return type is set, so DATE moves from fourth place to third, where
  // a unit would be read. That is the shift the message reports.
  ast::TsOrDsAdd ds_add{id("d"), var("1"), std::nullopt, id("DATE")};
  ast::DatetimeTrunc trunc{id("d"), "month", id("z")};
  // A unit that came from a string is written as one, never bare.
  ast::TimestampDiff diff{id("a"), id("b"), "DAY) --"};
  run({
      {"sub", node(sub), "TIMESTAMP_SUB(ts, INTERVAL 3 DAY)"},
      {"sub lower", node(sub), "timestamp_sub(ts, interval 3 day)", kNoDialect, true},
      {"sub without unit", node(sub_no_unit), "TIMESTAMP_SUB(ts, INTERVAL 3)"},
      {"add keeps the stored case", node(add), "TIMESTAMP_ADD(ts, 3, Day)", D::Snowflake},
      {"ts_or_ds_add return type third", node(ds_add), "TS_OR_DS_ADD(d, 1, DATE)", kNoDialect, false, false, 1, false,
       {"TS_OR_DS_ADD: an absent optional argument moves the later ones to its position"}},
      {"datetime trunc", node(trunc), "datetime_trunc(d, month, z)", kNoDialect, true},
      {"unit from a string", node(diff), "TIMESTAMP_DIFF(a, b, 'DAY) --')"},
      {"previous day", node(ast::PreviousDay{id("d"), id("w")}), "PREVIOUS_DAY(d, w)"},
  });
}

TEST(DateWriters, SeriesAndTimeZones) {
  // With start and end set and only the last argument absent, nothing moves, so no message is
  // expected.
  ast::GenerateSeries bounds;
  bounds.start = var("1");
  bounds.end = var("10");
  // Here the end is missing in the middle, so the step st is written in second place, where it
  // would read as the end.
  ast::GenerateSeries start_step;
  start_step.start = id("s");
  start_step.step = id("st");
  ast::FromTimeZone zone{id("ts"), str("America/New_York")};
  // Without a zone there is nothing to convert, and the operand is written alone with no call
  // around it.
  ast::FromTimeZone no_zone{id("ts"), std::nullopt};
  // The source zone stays unset, which gives the two-argument form with the target zone first.
  ast::ConvertTimezone target_only;
  target_only.target_tz = id("tz");
  target_only.timestamp = id("ts");
  run({
      {"duckdb", node(bounds), "GENERATE_SERIES(1, 10)", D::DuckDB},
      {"spark", node(bounds), "SEQUENCE(1, 10)", D::Spark},
      {"athena lower", node(bounds), "sequence(1, 10)", D::Athena, true},
      {"start and step", node(start_step), "GENERATE_SERIES(s, st)", kNoDialect, false, false, 1, false,
       {"GENERATE_SERIES: an absent optional argument moves the later ones to its position"}},
      {"nothing", node(ast::GenerateSeries{}), "GENERATE_SERIES()"},
      {"no zone", node(no_zone), "ts"},
      // The convert form names its arguments by count: no shift to report.
      {"convert timezone", node(target_only), "CONVERT_TIMEZONE(tz, ts)"},
  });
}

TEST(DateWriters, CurrentTimeValues) {
  // The precision comes first and the SYSDATE flag second. Oracle and Snowflake honour the flag
  // and leave out the 3; PostgreSQL ignores the flag and writes CURRENT_TIMESTAMP(3).
  ast::CurrentTimestamp sysdate{std::uint32_t{3}, true};
  ast::CurrentTimestamp plain{std::nullopt, false};
  // A precision of zero is a real value and must be written as (0), unlike an absent one.
  ast::CurrentTimestamp zero{std::uint32_t{0}, false};
  // Whether a current-time value takes parentheses depends on the target: for the same node Spark
  // needs them and T-SQL must not have them. UTC time has no single spelling either, so ClickHouse
  // gets the zone as an argument while MySQL has a value of its own.
  run({
      {"sysdate oracle", node(sysdate), "SYSDATE", D::Oracle},
      {"sysdate snowflake", node(sysdate), "SYSDATE()", D::Snowflake},
      {"sysdate postgresql", node(sysdate), "CURRENT_TIMESTAMP(3)", D::PostgreSQL},
      {"spark parentheses", node(plain), "CURRENT_TIMESTAMP()", D::Spark},
      {"tsql bare", node(plain), "CURRENT_TIMESTAMP", D::TSQL},
      {"precision zero", node(zero), "CURRENT_TIMESTAMP(0)", D::Trino},
      {"current datetime lower", node(ast::CurrentDatetime{}), "current_datetime", kNoDialect, true},
      {"utc clickhouse", node(ast::UtcTimestamp{}), "CURRENT_TIMESTAMP('UTC')", D::ClickHouse},
      {"utc mysql", node(ast::UtcTimestamp{}), "UTC_TIMESTAMP", D::MySQL},
      {"localtimestamp", node(ast::Localtimestamp{var("3")}), "LOCALTIMESTAMP(3)"},
      {"systimestamp", node(ast::Systimestamp{var("1")}), "SYSTIMESTAMP"},
      {"schemas postgresql", node(ast::CurrentSchemas{boolean(true)}), "CURRENT_SCHEMAS(TRUE)", D::PostgreSQL},
      {"schemas snowflake", node(ast::CurrentSchemas{var("x")}), "CURRENT_SCHEMAS()", D::Snowflake, false, false, 1,
       false, {"the argument of CURRENT_SCHEMAS for Snowflake is not written"}},
  });
}

// An absent format leaves the parsing to the target. A present one uses percent fields such as
// %d/%m/%Y and has to be turned into the target's own notation.
Expression ts_or_ds_to_date(std::optional<std::string> format) {
  ast::TsOrDsToDate f;
  f.this_ = id("x");
  f.format = std::move(format);
  return node(std::move(f));
}

TEST(DateWriters, TimestampOrDateStringToDate) {
  // Two formats, %Y-%m-%d and the same with %H:%M:%S, count as the default and are left out.
  // Others are translated: %d/%m/%Y becomes DD/mm/yyyy for Snowflake, dd/MM/yyyy for Spark and
  // style 103 for T-SQL. PostgreSQL and T-SQL parse to a timestamp first, so their result needs
  // the outer cast to DATE to lose the time of day.
  run({
      {"snowflake default format", ts_or_ds_to_date("%Y-%m-%d"), "TO_DATE(x)", D::Snowflake},
      {"snowflake format", ts_or_ds_to_date("%d/%m/%Y"), "TO_DATE(x, 'DD/mm/yyyy')", D::Snowflake},
      {"spark format", ts_or_ds_to_date("%d/%m/%Y %H"), "TO_DATE(x, 'dd/MM/yyyy HH')", D::Spark},
      {"doris drops the format", ts_or_ds_to_date("%d/%m/%Y"), "TO_DATE(x)", D::Doris, false, false, 1, false,
       {"Doris TO_DATE takes no format: the format is dropped"}},
      {"second default is exact", ts_or_ds_to_date("%Y-%m-%d %H:%M:%S"), "CAST(x AS DATE)", D::PostgreSQL},
      {"trino", ts_or_ds_to_date(std::nullopt), "CAST(CAST(x AS TIMESTAMP) AS DATE)", D::Trino},
      {"trino lower", ts_or_ds_to_date(std::nullopt), "cast(cast(x as timestamp) as date)", D::Trino, true},
      {"no target lower", ts_or_ds_to_date(std::nullopt), "cast(x as date)", kNoDialect, true},
      {"mysql", ts_or_ds_to_date(std::nullopt), "DATE(x)", D::MySQL},
      {"clickhouse lower", ts_or_ds_to_date(std::nullopt), "cast(x as Nullable(DATE))", D::ClickHouse, true},
      {"no target", ts_or_ds_to_date("%Y-%m-%d"), "CAST(x AS DATE)"},
      // A significant format goes through the string-to-time writer.
      {"mysql format", ts_or_ds_to_date("%d/%m/%Y"), "STR_TO_DATE(x, '%d/%m/%Y')", D::MySQL},
      {"postgresql format", ts_or_ds_to_date("%d/%m/%Y"), "CAST(TO_TIMESTAMP(x, 'DD/MM/YYYY') AS DATE)",
       D::PostgreSQL},
      {"tsql format", ts_or_ds_to_date("%d/%m/%Y"), "CAST(CONVERT(DATETIME2, x, 103) AS DATE)", D::TSQL},
      {"time string to date hive", node(K::TimeStrToDate, ast::UnaryFunc{id("s")}), "TO_DATE(s)", D::Hive},
      {"time string to date spark", node(K::TimeStrToDate, ast::UnaryFunc{id("s")}), "TIME_STR_TO_DATE(s)",
       D::Spark},
      {"time string to time", node(ast::TimeStrToTime{id("s"), std::nullopt}), "TIME_STR_TO_TIME(s)"},
  });
  // A format other targets cannot parse goes through the string-to-time
  // writer, inside a cast to DATE.
  ast::TsOrDsToTime to_time;
  to_time.this_ = id("x");
  // The text is not in percent notation and is kept as it is. Only its quotes are doubled, so that
  // 'x' cannot end the SQL literal early.
  to_time.format = "HH24:MI 'x'";
  run({{"ts_or_ds_to_time keeps the format, quoted", node(to_time), "TS_OR_DS_TO_TIME(x, 'HH24:MI ''x''')"}});
}

TEST(DateWriters, TsqlConvertStyles) {
  // A format that maps to a CONVERT style gives CONVERT with that style number; one that does not
  // gives a plain cast and a message.
  struct Row {
    std::optional<std::string> format;
    const char* type;
    bool upper;
    std::uint8_t level;
    DialectType source;
    Expression value;
    // An empty text means the SQL of the row is not compared, only its messages.
    const char* expected;
    std::vector<std::string> messages;
  };
  const std::string out_of_range =
      "PostgreSQL TO_DATE literal is outside the T-SQL/Fabric DATE range 0001-01-01 through 9999-12-31";
  // Spaces around a format do not hide its style, so " %d/%m/%Y " still gives 103. The last three
  // rows change one condition at a time: the year 0000 is reported only when the source is
  // PostgreSQL and the type is DATE. Changing the type to DATETIME2 or the source to Snowflake
  // must leave the messages empty.
  const Row rows[] = {
      {" %d/%m/%Y ", "DATE", true, 1, kNoDialect, id("x"), "CONVERT(DATE, x, 103)", {}},
      {"%d/%m/%Y", "DATETIME2", false, 1, kNoDialect, id("x"), "convert(datetime2, x, 103)", {}},
      {"%H:%M:%S", "DATETIME2", true, 1, kNoDialect, id("x"), "CONVERT(DATETIME2, x, 108)", {}},
      {"%Y-%m-%dT%H:%M:%S.%f", "DATETIME2", true, 1, kNoDialect, id("x"), "CONVERT(DATETIME2, x, 126)", {}},
      {"%Y-%m-%d %H:%M",
       "DATETIME2",
       false,
       1,
       kNoDialect,
       id("x"),
       "cast(x AS datetime2)",
       {"T-SQL/Fabric DATETIME2 parsing format '%Y-%m-%d %H:%M' has no CONVERT style mapping"}},
      {std::nullopt, "DATE", true, 1, kNoDialect, id("x"), "CAST(x AS DATE)", {}},
      {"%Y-%m-%d", "DATE", true, 1, D::PostgreSQL, str("0000-01-01"), "", {out_of_range}},
      {"%Y-%m-%d", "DATETIME2", true, 1, D::PostgreSQL, str("0000-01-01"), "", {}},
      {"%Y-%m-%d", "DATE", true, 1, D::Snowflake, str("0000-01-01"), "", {}},
  };
  for (const Row& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = D::TSQL;
    config->upper_keywords = r.upper;
    config->unsupported_level = r.level;
    // The source dialect matters as well as the target, because the range report applies to
    // literals that came from PostgreSQL.
    config->source_dialect = r.source;
    Generator g(config);
    auto status = generate_tsql_convert_date(g, r.value, r.format, r.type);
    // A string literal operand waits for its writer; the report does not.
    EXPECT_EQ(g.unsupported_messages, r.messages) << r.format.value_or("(none)");
    if (*r.expected == '\0') continue;
    ASSERT_TRUE(status.ok()) << to_string(status.error());
    EXPECT_EQ(g.output, r.expected);
  }
  auto config = std::make_shared<GeneratorConfig>();
  config->dialect = D::Fabric;
  config->unsupported_level = 3;
  Generator g(config);
  // A year alone has no CONVERT style. At level 3 that is an error instead of a cast with a
  // message, and nothing may have been written by then. Fabric follows the same path as T-SQL.
  auto status = generate_tsql_convert_date(g, id("x"), std::string("%Y"), "DATETIME2");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(g.output, "");
}

TEST(DateWriters, DateLiteralYearRange) {
  struct Row {
    const char* literal;
    const char* format;
    bool out;
  };
  // The year is found through the format, not by its place in the text. In 99999999 with %Y%m%d it
  // is 9999, which is still in range; taking all the digits would put it out. In 01-01--44 the
  // first of the two dashes is the separator and the second is the sign. A text without digits, or
  // a format without a year, is never reported as out of range.
  const Row rows[] = {
      {"0000-01-01", "%Y-%m-%d", true},      {"10000-01-01", "%Y-%m-%d", true},  {"2024-01-01", "%Y-%m-%d", false},
      {"20240101", "%Y%m%d", false},         {"99999999", "%Y%m%d", false},      {"01/01/-44", "%d/%m/%Y", true},
      {"01-01--44", "%d-%m-%Y", true},       {"01-01-2024", "%d-%m-%Y", false},  {"Jan 01 0000", "%b %d %Y", true},
      {"Jan 01 2024", "%b %d %Y", false},    {"-", "%Y", false},                 {"", "%Y-%m-%d", false},
      {"x", "%d", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(date_literal_year_out_of_range(r.literal, r.format), r.out) << r.literal << " " << r.format;
  // Zero and five-digit years are out, and spaces and commas around the digits do not matter. A
  // leading zero is fine: 0999 is the year 999.
  EXPECT_TRUE(year_text_out_of_range("0", false));
  EXPECT_TRUE(year_text_out_of_range(" 12345,, ", false));
  EXPECT_FALSE(year_text_out_of_range("0999", false));
  // With the flag set, 44 is out of range, as the year of 01/01/-44 is in the table above. A text
  // with a letter in it, such as 4a, is not taken as a year at all.
  EXPECT_TRUE(year_text_out_of_range("44", true));
  EXPECT_FALSE(year_text_out_of_range("4a", true));
  // The length counts characters, not bytes. This text has 3 characters in 5 bytes, and cutting it
  // to 2 characters keeps 3 bytes; a cut at 2 bytes would lose the "t".
  EXPECT_EQ(truncate_chars("\xc3\xa9t\xc3\xa9", 2), "\xc3\xa9t");
  // A string under a cast to a character type is the string cut to the
  // type's length; other casts hide it.
  const auto cast_to = [](ast::DataType type) {
    ast::Cast c;
    // The year has five digits so that the cut matters: as VARCHAR(4) the value is 9999, while
    // uncut it starts with 99999.
    c.this_ = str("99999-01-01");
    c.to = std::move(type);
    return node(K::Cast, std::move(c));
  };
  EXPECT_EQ(string_constant_value(cast_to(ast::DataType(ast::DataType::VarChar{std::uint32_t{4}, false}))), "9999");
  // CHAR without a length holds one character, so only the first 9 is left. TEXT has no length and
  // cuts nothing.
  EXPECT_EQ(string_constant_value(cast_to(ast::DataType(ast::DataType::Char{std::nullopt}))), "9");
  EXPECT_EQ(string_constant_value(cast_to(ast::DataType(ast::DataType::Tag::Text))), "99999-01-01");
  EXPECT_EQ(string_constant_value(cast_to(ast::DataType(ast::DataType::Tag::Date))), std::nullopt);
  // An identifier has no value known here, so the result is empty, just as for the cast to DATE
  // above.
  EXPECT_EQ(string_constant_value(id("x")), std::nullopt);
  // A length beyond the end of the text returns the whole text.
  EXPECT_EQ(truncate_chars("ab", 5), "ab");
}

}  // namespace
}  // namespace varilex

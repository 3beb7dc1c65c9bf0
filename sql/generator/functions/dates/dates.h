// Routines of the date writers that other writers call directly: date
// literal operands, text-to-time parsing, and the T-SQL and Fabric dates
// written through CONVERT styles (tsql_dates.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"

namespace varilex {

namespace ast {
enum class IntervalUnit : std::uint8_t;
struct StrToTime;
struct Function;
struct ExtractFunc;
}  // namespace ast

// An EXTRACT operand: a DATE literal as CAST('...' AS DATE), anything else
// as it is.
GenStatus generate_date_literal_operand(Generator& g, const Expression& e);
// CONVERT(type, value, style) for a strftime format with a CONVERT style;
// CAST(value AS type) without a format or (reported) without a style.
GenStatus generate_tsql_convert_date(Generator& g, const Expression& value, const std::optional<std::string>& format,
                                     std::string_view type_name);
// The constant string an expression stands for: a string literal, also
// under a cast to a character type (cut to the type's length).
std::optional<std::string> string_constant_value(const Expression& e);
// The first n characters (code points) of a text.
std::string truncate_chars(std::string_view text, std::uint64_t n);
// Whether the year that `format` places in `literal` lies outside 1..9999.
bool date_literal_year_out_of_range(std::string_view literal, std::string_view format);
bool year_text_out_of_range(std::string_view year, bool negative);
GenStatus generate_str_to_time(Generator& g, const ast::StrToTime& s);
// Another dialect's date formatting or parsing call by name, written as
// DuckDB's STRFTIME or STRPTIME with the format in strftime directives;
// `applied` stays false when the call is not one of them or its format does
// not convert (then reported).
GenStatus write_duckdb_format_call(Generator& g, const ast::Function& f, bool& applied);
// Snowflake's, T-SQL's and Redshift's DATEADD(unit, n, value) written for
// DuckDB as value + INTERVAL (n) UNIT; `applied` stays false for another
// call, and for a unit without an interval (then reported).
GenStatus write_duckdb_dateadd(Generator& g, const ast::Function& f, bool& applied);
// T-SQL's EOMONTH(value [, months]) written for DuckDB as the LAST_DAY of
// the value (plus the months); `applied` stays false for another call.
GenStatus write_duckdb_eomonth(Generator& g, const ast::Function& f, bool& applied);
// A date operand of another dialect's date call written for DuckDB: a
// string literal, which T-SQL's date functions (and Snowflake's DATEDIFF ...)
// read as a DATETIME, as CAST('...' AS TIMESTAMP), without which DuckDB
// cannot choose among its functions' forms; anything else as it is, in
// parentheses when it is an operator and `summed` (the left side of a sum).
GenStatus write_duckdb_date_operand(Generator& g, const Expression& value, bool summed);
// A value that is a DATE by its form: a DATE literal, a cast to DATE or
// CURRENT_DATE.
bool is_date_valued(const Expression& e);
// T-SQL's DATEPART, DATENAME, DATETRUNC and DATE_BUCKET written for DuckDB
// by their date-part word; `applied` stays false for another call or
// source, and for a part DuckDB has no form for (then reported).
GenStatus write_duckdb_tsql_part_call(Generator& g, const ast::Function& f, bool& applied);
// Snowflake's and Redshift's DATE_PART(part, value) with a bare part word,
// written for DuckDB with the part as a string of the same meaning;
// `applied` stays false for another call or source, and for a part DuckDB
// has no form for (then reported).
GenStatus write_duckdb_foreign_date_part(Generator& g, const ast::Function& f, bool& applied);
// Snowflake's and Redshift's EXTRACT(part FROM value) of a part read as a
// word (or of a fraction of the second), written for DuckDB with the part
// of the same meaning; `applied` stays false for another field or source,
// and for a part DuckDB has no form for (then reported).
GenStatus write_duckdb_foreign_extract(Generator& g, const ast::ExtractFunc& e, bool& applied);
// name('unit', start, end): a date difference that takes its unit first, as
// a string: DuckDB's and Trino's DATE_DIFF, which count the unit's
// boundaries crossed, DuckDB's DATE_SUB (whole units).
GenStatus write_quoted_unit_diff(Generator& g, std::string_view name, ast::IntervalUnit unit, const Expression& start,
                                 const Expression& end);
// DATE_DIFF('unit', start, end) for DuckDB of another dialect's unit count,
// the operands as date operands.
GenStatus write_duckdb_unit_diff(Generator& g, ast::IntervalUnit unit, const Expression& start, const Expression& end);
// DATE_TRUNC('week', value + INTERVAL 1 DAY): the start of DuckDB's (Monday)
// week holding the day after the value, one day after the start of the
// value's Sunday-first week.
GenStatus write_duckdb_sunday_week_start(Generator& g, const Expression& value);
// The week boundaries crossed from start to end, for DuckDB, whose
// DATE_DIFF('week', ...) counts whole weeks: the weeks between the starts of
// the two values' weeks, DATE_DIFF('week', DATE_TRUNC('week', start),
// DATE_TRUNC('week', end)). Its weeks start on Monday; `sunday_first`
// moves each value on by a day, so that a Sunday starts the week.
GenStatus write_duckdb_week_diff(Generator& g, const Expression& start, const Expression& end, bool sunday_first);

}  // namespace varilex

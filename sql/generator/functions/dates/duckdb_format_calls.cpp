// Other dialects' date formatting and parsing calls written for DuckDB,
// whose STRFTIME and STRPTIME take strftime directives: the source's format
// is converted, or the call is reported when a piece of it has no directive
// with the same meaning (or the format is not a constant).
#include <optional>
#include <span>
#include <string>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/formats.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;

// What a call does with its format.
enum class Role {
  Format,         // a date or timestamp to text
  ParseDate,      // text to a date
  ParseTimestamp, // text to a timestamp
  ParseByFields,  // text to a date, a time or a timestamp by the fields of the format (MySQL)
  ParseDateTime,  // text to a date, or a timestamp when the format has a time of day (Oracle's DATE)
};

struct FormatCall {
  std::string_view name;
  Role role;
  // Argument positions of the value and of the format.
  std::size_t value;
  std::size_t format;
  // NULL on text that does not match, as TRY_STRPTIME gives.
  bool null_on_failure;
  // The time of day is UTC's: a TIMESTAMP (DuckDB's TIMESTAMPTZ) is
  // formatted at UTC's wall time, and parsed text is read as UTC's.
  bool utc = false;
};

struct SourceCalls {
  ForeignFormat notation;
  std::span<const FormatCall> calls;
};

constexpr FormatCall kTemplateCalls[] = {
    {"TO_CHAR", Role::Format, 0, 1, false},
    {"TO_DATE", Role::ParseDate, 0, 1, false},
    {"TO_TIMESTAMP", Role::ParseTimestamp, 0, 1, false},
};
// Oracle's DATE holds a time of day.
constexpr FormatCall kOracleCalls[] = {
    {"TO_CHAR", Role::Format, 0, 1, false},
    {"TO_DATE", Role::ParseDateTime, 0, 1, false},
    {"TO_TIMESTAMP", Role::ParseTimestamp, 0, 1, false},
};
constexpr FormatCall kSnowflakeCalls[] = {
    {"TO_CHAR", Role::Format, 0, 1, false},
    {"TO_VARCHAR", Role::Format, 0, 1, false},
    {"TO_DATE", Role::ParseDate, 0, 1, false},
    {"DATE", Role::ParseDate, 0, 1, false},
    {"TRY_TO_DATE", Role::ParseDate, 0, 1, true},
    {"TO_TIMESTAMP", Role::ParseTimestamp, 0, 1, false},
    {"TO_TIMESTAMP_NTZ", Role::ParseTimestamp, 0, 1, false},
    {"TRY_TO_TIMESTAMP", Role::ParseTimestamp, 0, 1, true},
    {"TRY_TO_TIMESTAMP_NTZ", Role::ParseTimestamp, 0, 1, true},
};
// STR_TO_DATE gives NULL (and a warning) for text that does not match.
constexpr FormatCall kMysqlCalls[] = {
    {"DATE_FORMAT", Role::Format, 0, 1, false},
    {"STR_TO_DATE", Role::ParseByFields, 0, 1, true},
};
// Outside ANSI mode a parse that fails gives NULL.
constexpr FormatCall kPatternLetterCalls[] = {
    {"DATE_FORMAT", Role::Format, 0, 1, false},
    {"TO_DATE", Role::ParseDate, 0, 1, true},
    {"TO_TIMESTAMP", Role::ParseTimestamp, 0, 1, true},
};
// FORMAT with a culture (a third argument) names months and days in its
// language: only the two-argument form is converted.
constexpr FormatCall kTsqlCalls[] = {
    {"FORMAT", Role::Format, 0, 1, false},
};
// The format comes first.
constexpr FormatCall kBigQueryCalls[] = {
    {"FORMAT_DATE", Role::Format, 1, 0, false},
    {"FORMAT_DATETIME", Role::Format, 1, 0, false},
    {"FORMAT_TIMESTAMP", Role::Format, 1, 0, false, true},
    {"PARSE_DATE", Role::ParseDate, 1, 0, false},
    {"PARSE_DATETIME", Role::ParseTimestamp, 1, 0, false},
    {"PARSE_TIMESTAMP", Role::ParseTimestamp, 1, 0, false, true},
};

std::optional<SourceCalls> calls_of(D source) {
  switch (source) {
    case D::PostgreSQL:
    case D::Redshift:
      return SourceCalls{ForeignFormat::Template, kTemplateCalls};
    case D::Oracle:
      return SourceCalls{ForeignFormat::OracleTemplate, kOracleCalls};
    case D::Snowflake:
      return SourceCalls{ForeignFormat::SnowflakeElements, kSnowflakeCalls};
    case D::MySQL:
      return SourceCalls{ForeignFormat::MysqlPercent, kMysqlCalls};
    case D::Spark:
    case D::Databricks:
      return SourceCalls{ForeignFormat::PatternLetters, kPatternLetterCalls};
    case D::Hive:
      return SourceCalls{ForeignFormat::HivePatternLetters, kPatternLetterCalls};
    case D::BigQuery:
      return SourceCalls{ForeignFormat::BigQueryPercent, kBigQueryCalls};
    case D::TSQL:
    case D::Fabric:
      return SourceCalls{ForeignFormat::DotnetLetters, kTsqlCalls};
    default:
      return std::nullopt;
  }
}

// The text of a TIMESTAMP literal (a cast of text to a zoned timestamp)
// that names no zone or offset: BigQuery reads it as UTC's wall time.
const std::string* zone_free_timestamp_text(const Expression& wrapped) {
  const auto* cast = ast::unwrap_annotated(wrapped).get_if<ast::Cast>();
  if (cast == nullptr || !cast->trailing_comments.empty()) return nullptr;
  const auto* ts = cast->to.get_if<ast::DataType::Timestamp>();
  if (ts == nullptr || !ts->timezone) return nullptr;
  const std::string* text = expr_detail::string_literal_text(ast::unwrap_annotated(cast->this_));
  if (text == nullptr || text->size() < 10) return nullptr;
  // Dashes only in the date: one further on starts an offset.
  for (std::size_t i = 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    const bool digit = c >= '0' && c <= '9';
    if (!(digit || c == ':' || c == '.' || c == ' ' || c == 'T' || (c == '-' && i < 10))) return nullptr;
  }
  return text;
}

void write_at_utc(Generator& g) {
  g.write(' ');
  write_keyword(g, "AT TIME ZONE");
  g.write(' ');
  write_string_literal(g, "UTC");
}

}  // namespace

GenStatus write_duckdb_format_call(Generator& g, const ast::Function& f, bool& applied) {
  applied = false;
  const auto source_calls = calls_of(g.config().source_dialect);
  if (!source_calls.has_value() || f.args.size() != 2) return gen_ok();
  const FormatCall* call = nullptr;
  for (const FormatCall& c : source_calls->calls)
    if (vantrel::ascii::iequals(f.name, c.name)) call = &c;
  if (call == nullptr) return gen_ok();
  const Expression& value = f.args[call->value];
  const std::string* format = expr_detail::string_literal_text(ast::unwrap_annotated(f.args[call->format]));
  if (format == nullptr) {
    // Written as it is, which DuckDB does not read: the format is only known
    // when the query runs.
    return report_unsupported(g, f.name + ": a format that is not a constant is not converted for DuckDB");
  }
  const bool parsing = call->role != Role::Format;
  const StrftimeConversion converted = foreign_format_to_strftime(*format, source_calls->notation, parsing);
  if (!converted.format.has_value()) {
    return report_unsupported(g, f.name + ": the format element " + converted.unconvertible +
                                     " has no strftime equivalent in DuckDB");
  }
  if (call->role == Role::ParseByFields && converted.date_fields) {
    // MySQL's STR_TO_DATE gives NULL (or a zero day) for a date without a
    // day or a month where STRPTIME takes the first. It also reads a prefix
    // of the text and ignores the rest, where TRY_STRPTIME gives NULL: that
    // cannot be told from the format and stays a difference of the
    // converted call.
    if (!(converted.reads_day && converted.reads_month))
      return report_unsupported(g, f.name + ": a date format without a day or a month is not converted for DuckDB");
    // A date without a year is of 1900 for STRPTIME and of year 0 for MySQL.
    if (!converted.reads_year)
      return report_unsupported(g, f.name + ": a date format without a year is not converted for DuckDB");
  }
  applied = true;
  const auto write_call = [&]() -> GenStatus {
    CallWriter out(g, !parsing ? "STRFTIME" : call->null_on_failure ? "TRY_STRPTIME" : "STRPTIME");
    if (call->utc && !parsing) {
      // DuckDB's STRFTIME of a TIMESTAMPTZ writes the session zone's time.
      // The first argument, written here: an empty raw one opens its place.
      out.raw_arg("");
      if (const std::string* text = zone_free_timestamp_text(value)) {
        // A TIMESTAMPTZ from such text would be read in the session's zone:
        // the plain TIMESTAMP keeps the written wall time, which is UTC's.
        VANTREL_TRY(write_cast_of(g, "TIMESTAMP", [&]() -> GenStatus {
          write_string_literal(g, *text);
          return gen_ok();
        }));
      } else {
        VANTREL_TRY(write_parenthesised_if_operator(g, value));
        write_at_utc(g);
      }
    } else {
      VANTREL_TRY(out.arg(value));
    }
    out.string_arg(*converted.format);
    // The literal is written anew: its comments follow it.
    write_trailing_comments(g, comments_in(f.args[call->format]));
    return out.close();
  };
  if (call->utc && parsing) {
    // STRPTIME gives a TIMESTAMP without a zone: the instant is UTC's.
    g.write('(');
    VANTREL_TRY(write_call());
    write_at_utc(g);
    g.write(')');
    return gen_ok();
  }
  switch (call->role) {
    case Role::Format:
    case Role::ParseTimestamp:
      return write_call();
    case Role::ParseDate:
      return write_cast_of(g, "DATE", write_call);
    case Role::ParseDateTime:
      return converted.time_fields ? write_call() : write_cast_of(g, "DATE", write_call);
    case Role::ParseByFields:
      if (!converted.time_fields) return write_cast_of(g, "DATE", write_call);
      if (!converted.date_fields) return write_cast_of(g, "TIME", write_call);
      return write_call();
  }
  return write_call();
}

}  // namespace varilex

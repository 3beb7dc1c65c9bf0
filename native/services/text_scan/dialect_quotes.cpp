#include "native/services/text_scan/dialect_quotes.h"

#include <array>
#include <string>

#include "sql/support/ascii.h"

namespace vantrel::text_scan {

namespace {

struct RulesDialectRow {
  std::string_view name;
  varilex::DialectType type;
};

// The names the rules recognise; every other name reads as generic.
constexpr std::array<RulesDialectRow, 10> kRulesDialects{{
    {"tsql", varilex::DialectType::TSQL},
    {"mssql", varilex::DialectType::TSQL},
    {"sqlserver", varilex::DialectType::TSQL},
    {"duckdb", varilex::DialectType::DuckDB},
    {"bigquery", varilex::DialectType::BigQuery},
    {"postgres", varilex::DialectType::PostgreSQL},
    {"postgresql", varilex::DialectType::PostgreSQL},
    {"snowflake", varilex::DialectType::Snowflake},
    {"clickhouse", varilex::DialectType::ClickHouse},
    {"databricks", varilex::DialectType::Databricks},
}};

}  // namespace

varilex::DialectType rules_parser_dialect(std::string_view name) {
  std::string lower = ascii::lower(name);
  for (const RulesDialectRow& row : kRulesDialects)
    if (row.name == lower) return row.type;
  return varilex::DialectType::Generic;
}

std::uint32_t lint_backtick_identifiers_impl(std::string_view name) {
  using varilex::DialectType;
  // Identifier quotes and string escapes of the rules dialects: SQL Server
  // and PostgreSQL quote with double quotes (and brackets) only, BigQuery and
  // Databricks with backticks only, the others with both; BigQuery,
  // Snowflake and ClickHouse strings take backslash escapes.
  bool backtick = true, backslash = false, double_quote_identifiers = true;
  switch (rules_parser_dialect(name)) {
    case DialectType::TSQL:
    case DialectType::PostgreSQL:
      backtick = false;
      break;
    case DialectType::BigQuery:
      backslash = true;
      double_quote_identifiers = false;
      break;
    case DialectType::Databricks:
      double_quote_identifiers = false;
      break;
    case DialectType::Snowflake:
    case DialectType::ClickHouse:
      backslash = true;
      break;
    default:
      break;
  }
  std::uint32_t flags = 0;
  if (backtick) flags |= kBacktickQuotes;
  if (backslash) flags |= kSingleQuoteBackslash;
  if (backslash && !double_quote_identifiers) flags |= kDoubleQuoteBackslash;
  return flags;
}

bool lint_backtick_identifiers(std::string_view name) { return (lint_backtick_identifiers_impl(name) & kBacktickQuotes) != 0; }

ScanFlags scan_flags_of(std::uint32_t quote_flags) {
  ScanFlags f;
  f.backtick_quotes = (quote_flags & kBacktickQuotes) != 0;
  f.single_quote_backslash = (quote_flags & kSingleQuoteBackslash) != 0;
  f.double_quote_backslash = (quote_flags & kDoubleQuoteBackslash) != 0;
  f.dollar_quotes = (quote_flags & kDollarQuotes) != 0;
  return f;
}

}  // namespace vantrel::text_scan

/*
 * Maps dialect names to one-byte types and back through constant tables. Parsing scans kNames for
 * a lowered copy of the name, while printing indexes the same table by value, so its first
 * kDialectTypeCount rows must stay in enumerator order with the aliases after them.
 */
#include "sql/dialects/dialect_type.h"
#include "sql/dialects/requested_dialect.h"

#include <array>

namespace varilex {

namespace {

// Every accepted name, already lower case. Written names come first in
// value order so that kNames[v] is the written name of value v.
constexpr std::array<DialectName, 42> kNames = {{
    {"generic", DialectType::Generic},
    {"postgresql", DialectType::PostgreSQL},
    {"mysql", DialectType::MySQL},
    {"bigquery", DialectType::BigQuery},
    {"snowflake", DialectType::Snowflake},
    {"duckdb", DialectType::DuckDB},
    {"sqlite", DialectType::SQLite},
    {"hive", DialectType::Hive},
    {"spark", DialectType::Spark},
    {"trino", DialectType::Trino},
    {"presto", DialectType::Presto},
    {"redshift", DialectType::Redshift},
    {"tsql", DialectType::TSQL},
    {"oracle", DialectType::Oracle},
    {"clickhouse", DialectType::ClickHouse},
    {"databricks", DialectType::Databricks},
    {"athena", DialectType::Athena},
    {"teradata", DialectType::Teradata},
    {"doris", DialectType::Doris},
    {"starrocks", DialectType::StarRocks},
    {"materialize", DialectType::Materialize},
    {"risingwave", DialectType::RisingWave},
    {"singlestore", DialectType::SingleStore},
    {"cockroachdb", DialectType::CockroachDB},
    {"tidb", DialectType::TiDB},
    {"druid", DialectType::Druid},
    {"solr", DialectType::Solr},
    {"tableau", DialectType::Tableau},
    {"dune", DialectType::Dune},
    {"fabric", DialectType::Fabric},
    {"drill", DialectType::Drill},
    {"dremio", DialectType::Dremio},
    {"exasol", DialectType::Exasol},
    {"datafusion", DialectType::DataFusion},
    // Aliases.
    {"postgres", DialectType::PostgreSQL},
    {"spark2", DialectType::Spark},
    {"mssql", DialectType::TSQL},
    {"sqlserver", DialectType::TSQL},
    {"memsql", DialectType::SingleStore},
    {"cockroach", DialectType::CockroachDB},
    {"arrow-datafusion", DialectType::DataFusion},
    {"arrow_datafusion", DialectType::DataFusion},
}};

// Indexed by enumerator value, like the front of kNames. A new dialect needs its row at the same
// position in both tables and a higher kDialectTypeCount; a row forgotten here still compiles and
// leaves an empty name at the end.
constexpr std::array<std::string_view, kDialectTypeCount> kDebugNames = {
    "Generic",    "PostgreSQL", "MySQL",       "BigQuery",  "Snowflake",   "DuckDB",     "SQLite",
    "Hive",       "Spark",      "Trino",       "Presto",    "Redshift",    "TSQL",       "Oracle",
    "ClickHouse", "Databricks", "Athena",      "Teradata",  "Doris",       "StarRocks",  "Materialize",
    "RisingWave", "SingleStore", "CockroachDB", "TiDB",     "Druid",       "Solr",       "Tableau",
    "Dune",       "Fabric",     "Drill",       "Dremio",    "Exasol",      "DataFusion",
};

// Sizes the buffer in parse_dialect_type. A longer accepted name must raise it, or that name is
// refused without the table being searched.
constexpr std::size_t kLongestName = 16;  // "arrow-datafusion"

}  // namespace

// "PostgreSQL" is lowered to "postgresql" and matches row 1; "MSSQL" matches an alias row and
// gives TSQL. Nothing is trimmed, so " mysql" with its leading space fails.
vantrel::Result<DialectType, SqlError> parse_dialect_type(std::string_view name) {
  if (name.empty()) return DialectType::Generic;
  // Keeps the copy inside the buffer; a longer name cannot match any row and goes straight to the
  // error.
  if (name.size() <= kLongestName) {
    char lowered[kLongestName];
    for (std::size_t i = 0; i < name.size(); ++i) {
      char c = name[i];
      // Done by hand so that the result does not depend on the locale; bytes outside A-Z, such as
      // digits, '-' and '_', pass unchanged.
      lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The buffer has no terminating NUL, so the view carries the length.
    const std::string_view key(lowered, name.size());
    for (const auto& entry : kNames) {
      if (entry.name == key) return entry.type;
    }
  }
  std::string message = "Unknown dialect: ";
  message += name;
  return vantrel::make_err(SqlError::parse(0, 0, 0, 0, std::move(message)));
}

// Flattens the parse error into plain text, for callers that report a string: the quoted name
// comes first, then the original error's own text. An empty name succeeds as Generic here too.
vantrel::Result<DialectType, std::string> requested_dialect_type(std::string_view name) {
  auto type = parse_dialect_type(name);
  if (type.ok()) return type.value();
  return vantrel::make_err("unsupported Varilex dialect '" + std::string(name) + "': " + to_string(type.error()));
}

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const DialectName> accepted_dialect_names() { return kNames; }

std::string_view dialect_type_name(DialectType type) {
  const auto v = static_cast<std::size_t>(type);
  // The bound keeps the alias rows out of reach: without it, value 34 would print "postgres".
  return v < kDialectTypeCount ? kNames[v].name : kNames[0].name;
}

void fmt_dialect_type(DialectType type, std::string& sink) { sink += dialect_type_name(type); }

// Unlike dialect_type_name, this keeps out-of-range bytes apart from Generic: 40 gives "Unknown",
// not "Generic".
std::string_view dialect_type_debug_name(DialectType type) {
  const auto v = static_cast<std::size_t>(type);
  if (v < kDialectTypeCount) return kDebugNames[v];
  return type == kNoDialect ? "None" : "Unknown";
}

}  // namespace varilex

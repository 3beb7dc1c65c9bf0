// The one-byte dialect identifier and its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sql/core/error.h"
#include "sql/support/result.h"

namespace varilex {

// The enumerator names are the debug form; the lower-case written names are
// the display form (fmt_dialect_type).
enum class DialectType : std::uint8_t {
  Generic = 0,
  PostgreSQL = 1,
  MySQL = 2,
  BigQuery = 3,
  Snowflake = 4,
  DuckDB = 5,
  SQLite = 6,
  Hive = 7,
  Spark = 8,
  Trino = 9,
  Presto = 10,
  Redshift = 11,
  TSQL = 12,
  Oracle = 13,
  ClickHouse = 14,
  Databricks = 15,
  Athena = 16,
  Teradata = 17,
  Doris = 18,
  StarRocks = 19,
  Materialize = 20,
  RisingWave = 21,
  SingleStore = 22,
  CockroachDB = 23,
  TiDB = 24,
  Druid = 25,
  Solr = 26,
  Tableau = 27,
  Dune = 28,
  Fabric = 29,
  Drill = 30,
  Dremio = 31,
  Exasol = 32,
  DataFusion = 33,
};

inline constexpr std::size_t kDialectTypeCount = 34;

// "No dialect" wherever an optional dialect is stored in one byte (the
// generator settings' target and source dialect). Never produced by
// parse_dialect_type.
inline constexpr DialectType kNoDialect = static_cast<DialectType>(255);

// Whether the postfix AT TIME ZONE binds tighter than "*" and "^", as in the
// PostgreSQL family's grammar (a * b AT TIME ZONE z is a * (b AT TIME ZONE z)),
// rather than between "+" and "*".
constexpr bool at_time_zone_binds_tight(DialectType d) {
  return d == DialectType::PostgreSQL || d == DialectType::Redshift || d == DialectType::DuckDB;
}

// Resolves a caller's dialect name: the empty name is Generic; otherwise only
// A-Z are lowered and the result must equal one of the accepted names exactly.
// Fails with a Parse error "Unknown dialect: {}" (the name as given) at line 0.
vantrel::Result<DialectType, SqlError> parse_dialect_type(std::string_view name);

// Every name parse_dialect_type accepts (in lower case): the written names in
// value order, then the aliases.
struct DialectName {
  std::string_view name;
  DialectType type;
};
std::span<const DialectName> accepted_dialect_names();

// Appends the written name; any value outside 1..33 writes "generic".
void fmt_dialect_type(DialectType type, std::string& sink);
std::string_view dialect_type_name(DialectType type);
// The enumerator name ("PostgreSQL"); "None" for 255, "Unknown" for other
// out-of-range bytes.
std::string_view dialect_type_debug_name(DialectType type);

}  // namespace varilex

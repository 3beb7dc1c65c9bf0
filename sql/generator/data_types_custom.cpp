// Types known only by their name (the `Custom` data type): the target's own
// spelling of common vendor names; a name no rule knows is written as stored.
#include <string>
#include <string_view>

#include "sql/generator/data_types.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;

// Holds one stored type name cut into the pieces the rules below match on. write_custom_type_name
// fills it once and either applies a target's own rules or passes it on to the ClickHouse or the
// shared mapping. Rules compare `base` or the whole upper-cased name, then write a new keyword,
// with or without `suffix`, or fall back to `stored`. For "nvarchar(10)" the base is "NVARCHAR"
// and the suffix "(10)", so a rule can yield VARCHAR(10) without parsing the length. `base` points
// into `upper`, so the struct is passed by reference and `upper` must not change once `base` is
// set.
struct CustomName {
  std::string_view stored;  // the name as stored
  std::string upper;        // the whole name, ASCII upper-cased
  std::string_view base;    // `upper` up to the first "("
  std::string_view suffix;  // `stored` from the first "(" on
};

// The comparison is exact, so callers pass an upper-cased text and list the words in upper case.
bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (s == w) return true;
  return false;
}

// Swaps the name but keeps its arguments: the suffix includes its parentheses and goes out as
// stored. An empty suffix adds nothing.
void keyword_with_suffix(Generator& g, std::string_view keyword, const CustomName& n) {
  write_keyword(g, keyword);
  g.write(n.suffix);
}

// ClickHouse's own names in their canonical case.
std::string_view clickhouse_name(std::string_view base) {
  // Keys are upper-case base names, so "datetime64(3)" finds DATETIME64 and the caller appends
  // "(3)". Several keys may share one spelling, as DATETIME2 and TIMESTAMP both give DateTime.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"INT", "Int32"}, {"INT8", "Int8"}, {"INT16", "Int16"}, {"INT32", "Int32"}, {"INT64", "Int64"},
      {"INT128", "Int128"}, {"INT256", "Int256"}, {"UINT8", "UInt8"}, {"UINT16", "UInt16"}, {"UINT32", "UInt32"},
      {"UINT64", "UInt64"}, {"UINT128", "UInt128"}, {"UINT256", "UInt256"}, {"MEDIUMINT", "Int32"},
      {"FLOAT32", "Float32"}, {"FLOAT64", "Float64"}, {"DECIMAL32", "Decimal32"}, {"DECIMAL64", "Decimal64"},
      {"DECIMAL128", "Decimal128"}, {"DECIMAL256", "Decimal256"}, {"DATE32", "Date32"}, {"DATETIME", "DateTime"},
      {"DATETIME2", "DateTime"}, {"TIMESTAMP", "DateTime"}, {"TIMESTAMPTZ", "DateTime"},
      {"TIMESTAMPNTZ", "DateTime"}, {"SMALLDATETIME", "DateTime"}, {"DATETIME64", "DateTime64"},
      {"ENUM", "Enum"}, {"ENUM8", "Enum8"}, {"ENUM16", "Enum16"}, {"IPV4", "IPv4"}, {"IPV6", "IPv6"},
      {"POINT", "Point"}, {"RING", "Ring"}, {"POLYGON", "Polygon"}, {"MULTIPOLYGON", "MultiPolygon"},
      {"LINESTRING", "LineString"}, {"MULTILINESTRING", "MultiLineString"}, {"NULLABLE", "Nullable"},
      {"LOWCARDINALITY", "LowCardinality"}, {"NESTED", "Nested"}, {"FIXEDSTRING", "FixedString"},
      {"DYNAMIC", "Dynamic"}, {"AGGREGATEFUNCTION", "AggregateFunction"},
      {"SIMPLEAGGREGATEFUNCTION", "SimpleAggregateFunction"},
  };
  for (const auto& [from, to] : kNames)
    if (from == base) return to;
  // An empty result means that the table has no entry, and the caller then keeps the stored text.
  return {};
}

void write_clickhouse_custom(Generator& g, const CustomName& n) {
  const std::string_view name = clickhouse_name(n.base);
  // An unknown name keeps its original case and its arguments, because `stored` is the whole text.
  if (name.empty()) return g.write(n.stored);
  g.write(name);
  // Only these two bases have their suffix escaped; other names, plain ENUM among them, get it
  // unchanged.
  if (!one_of(n.base, {"ENUM8", "ENUM16"})) return g.write(n.suffix);
  // The suffix holds the quoted labels. A tab or line break inside a label becomes a two-character
  // escape and a backslash is doubled; other characters, the quotes included, pass through.
  for (char c : n.suffix) {
    switch (c) {
      case '\\': g.write("\\\\"); break;
      case '\t': g.write("\\t"); break;
      case '\n': g.write("\\n"); break;
      case '\r': g.write("\\r"); break;
      default: g.write(c); break;
    }
  }
}

// The mapping shared by every target without rules of its own.
void write_shared_custom(Generator& g, const CustomName& n) {
  const D d = g.dialect();
  // Tests the target against a short list. Unlike `d == ...`, it lets one rule name several
  // dialects.
  const auto is = [d](std::initializer_list<D> ds) {
    for (D x : ds)
      if (d == x) return true;
    return false;
  };
  const std::string_view b = n.base;
  // Rules here match the base, so BIT and BIT(1) take the same path. Where BOOLEAN replaces the
  // name, the suffix is not written.
  if (b == "BIT") {
    if (is({D::PostgreSQL, D::MySQL, D::DuckDB, D::TSQL})) return g.write(n.stored);
    return write_keyword(g, "BOOLEAN");
  }
  // These are BigQuery's own names: BigQuery gets them back as stored, and other targets get the
  // common equivalent, such as BIGINT for INT64.
  if (b == "BOOL" || b == "INT64" || b == "FLOAT64") {
    if (d == D::BigQuery) return g.write(n.stored);
    return write_keyword(g, b == "BOOL" ? "BOOLEAN" : b == "INT64" ? "BIGINT" : "DOUBLE");
  }
  if (b == "BYTES") {
    if (is({D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "BINARY");
    if (d == D::BigQuery) return g.write(n.stored);
    return write_keyword(g, "VARBINARY");
  }
  if (b == "NCHAR" || b == "NVARCHAR") {
    const bool var = b == "NVARCHAR";
    if (is({D::BigQuery, D::Hive})) return write_keyword(g, "STRING");
    if (is({D::DuckDB, D::SQLite})) return keyword_with_suffix(g, "TEXT", n);
    // Spark's VARCHAR and CHAR need a length, so the suffix decides: NVARCHAR becomes STRING,
    // while NVARCHAR(20) becomes VARCHAR(20).
    if (is({D::Spark, D::Databricks})) {
      if (n.suffix.empty()) return write_keyword(g, "STRING");
      return keyword_with_suffix(g, var ? "VARCHAR" : "CHAR", n);
    }
    if (d == D::TSQL) return g.write(n.stored);
    if (d == D::Oracle) return keyword_with_suffix(g, var ? "NVARCHAR2" : "NCHAR", n);
    return keyword_with_suffix(g, var ? "VARCHAR" : "CHAR", n);
  }
  // The length survives only where a VARCHAR form is written: VARCHAR2(30) gives VARCHAR(30) for
  // PostgreSQL, but TEXT for DuckDB and STRING for Hive.
  if (b == "VARCHAR2" || b == "NVARCHAR2") {
    if (is({D::BigQuery, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks})) return write_keyword(g, "STRING");
    if (is({D::DuckDB, D::SQLite})) return write_keyword(g, "TEXT");
    if (d == D::Oracle) return g.write(n.stored);
    return keyword_with_suffix(g, "VARCHAR", n);
  }
  if (b == "LONGVARCHAR") return write_keyword(g, d == D::SQLite ? "TEXT" : "VARCHAR");
  if (one_of(b, {"TINYTEXT", "LONGTEXT", "MEDIUMTEXT"})) {
    if (is({D::Trino, D::Presto, D::Redshift, D::Athena})) return write_keyword(g, "VARCHAR");
    // Writes `b`, the upper-cased base, so these targets keep the type itself but not the stored
    // case.
    if (is({D::MySQL, D::SingleStore, D::TiDB})) return write_keyword(g, b);
    return write_keyword(g, d == D::BigQuery ? "STRING" : "TEXT");
  }
  if (one_of(b, {"TINYBLOB", "LONGBLOB", "MEDIUMBLOB"})) {
    if (is({D::DuckDB, D::Trino, D::Presto, D::Redshift, D::Athena})) return write_keyword(g, "VARBINARY");
    if (is({D::MySQL, D::SingleStore, D::TiDB})) return write_keyword(g, b);
    return write_keyword(g, d == D::BigQuery ? "BYTES" : "BLOB");
  }
  if (b == "DATETIME") {
    if (is({D::MySQL, D::SingleStore, D::TiDB, D::BigQuery, D::SQLite, D::TSQL, D::Doris, D::StarRocks}))
      return keyword_with_suffix(g, "DATETIME", n);
    // Without a target there is nothing to translate to, so the name stays as stored. Other
    // dialects outside the list above get TIMESTAMP with the precision kept.
    if (d == kNoDialect) return g.write(n.stored);
    return keyword_with_suffix(g, "TIMESTAMP", n);
  }
  if (b == "DATETIME2" || b == "SMALLDATETIME" || b == "DATETIMEOFFSET") {
    const std::string_view replacement = b == "DATETIMEOFFSET" ? "TIMESTAMPTZ" : "TIMESTAMP";
    if (d == D::TSQL) return g.write(n.stored);
    // BigQuery's point in time is TIMESTAMP, its civil date-time DATETIME.
    if (d == D::BigQuery) return write_keyword(g, b == "DATETIMEOFFSET" ? "TIMESTAMP" : "DATETIME");
    // Only these two keep the precision: DATETIME2(3) becomes TIMESTAMP(3) here and plain
    // TIMESTAMP for the targets that reach the next line.
    if (is({D::PostgreSQL, D::Redshift})) return keyword_with_suffix(g, replacement, n);
    return write_keyword(g, replacement);
  }
  if (b == "UNIQUEIDENTIFIER") {
    if (is({D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "STRING");
    if (d == D::TSQL) return g.write(n.stored);
    return write_keyword(g, "UUID");
  }
  // Reached by any base without a rule above, which includes user-defined type names.
  g.write(n.stored);
}

}  // namespace

void write_custom_type_name(Generator& g, std::string_view name) {
  CustomName n;
  n.stored = name;
  n.upper = vantrel::ascii::upper(name);
  const std::size_t paren = n.upper.find('(');
  // Without a "(" `paren` is npos, and substr(0, npos) takes the whole name as the base.
  n.base = std::string_view(n.upper).substr(0, paren);
  // The position found in `upper` is valid in `name` too, since ASCII upper-casing changes no
  // length. Cutting from `name` keeps the original case of the arguments.
  n.suffix = paren == std::string::npos ? std::string_view() : name.substr(paren);
  const std::string_view whole = n.upper;
  // A case that ends in break falls through to the shared mapping when its own rule does not
  // match. Snowflake, Fabric, Dremio, Exasol and ClickHouse return on every path, so a rule added
  // to the shared mapping does not reach them.
  switch (g.dialect()) {
    case D::MySQL:
      // Compares the whole name, so only the form without arguments is translated; TIMESTAMPTZ(6)
      // goes on to the shared mapping, which writes it as stored.
      if (one_of(whole, {"TIMESTAMPTZ", "TIMESTAMPLTZ"})) return write_keyword(g, "TIMESTAMP");
      break;
    case D::DuckDB:
      if (whole == "DECFLOAT") return write_keyword(g, "DECIMAL(38, 5)");
      break;
    case D::TSQL:
      if (whole == "VARIANT") return write_keyword(g, "SQL_VARIANT");
      break;
    case D::Snowflake:
      // Matching the base accepts both spellings with a precision: timestamp_ntz(9) becomes
      // TIMESTAMPNTZ(9).
      if (one_of(n.base, {"TIMESTAMP_NTZ", "TIMESTAMPNTZ"})) return keyword_with_suffix(g, "TIMESTAMPNTZ", n);
      if (one_of(n.base, {"TIMESTAMP_LTZ", "TIMESTAMPLTZ"})) return keyword_with_suffix(g, "TIMESTAMPLTZ", n);
      if (one_of(n.base, {"TIMESTAMP_TZ", "TIMESTAMPTZ"})) return keyword_with_suffix(g, "TIMESTAMPTZ", n);
      return g.write(name);
    case D::Fabric:
      if (n.base == "NCHAR") return keyword_with_suffix(g, "CHAR", n);
      if (n.base == "NVARCHAR") return keyword_with_suffix(g, "VARCHAR", n);
      return g.write(name);
    case D::Dremio:
      // The Dremio and Exasol rules compare the whole name, so a name with arguments is written as
      // stored.
      if (whole == "ARRAY") return write_keyword(g, "LIST");
      if (whole == "NCHAR") return write_keyword(g, "VARCHAR");
      if (one_of(whole, {"DATETIME", "TIMESTAMPNTZ"})) return write_keyword(g, "TIMESTAMP");
      return g.write(name);
    case D::Exasol:
      if (one_of(whole, {"LONGBLOB", "TINYBLOB", "LONGTEXT", "TINYTEXT", "MEDIUMBLOB", "MEDIUMTEXT"}))
        return write_keyword(g, "VARCHAR");
      if (whole == "DATETIME") return write_keyword(g, "TIMESTAMP");
      if (whole == "MEDIUMINT") return write_keyword(g, "INT");
      if (one_of(whole, {"DECIMAL32", "DECIMAL64", "DECIMAL128", "DECIMAL256"})) return write_keyword(g, "DECIMAL");
      if (whole == "TIMESTAMPLTZ") return write_keyword(g, "TIMESTAMP WITH LOCAL TIME ZONE");
      return g.write(name);
    case D::ClickHouse:
      return write_clickhouse_custom(g, n);
    default:
      break;
  }
  write_shared_custom(g, n);
}

}  // namespace varilex

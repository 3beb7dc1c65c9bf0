// Data type spellings per target dialect: scalar types, then the composite and
// special ones; types known only by their name (custom types); Oracle types in
// Oracle spelling or mapped to the nearest type of the target.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using T = ast::DataType::Tag;

// Compares g.dialect() for equality with each entry, so relatives of a listed dialect are not
// covered: a list that names PostgreSQL does not match CockroachDB. A dialect that is in no list
// takes the fallback spelling at the end of its writer, so a new dialect has to be added to each
// list that should apply to it.
bool in(const Generator& g, std::initializer_list<D> dialects) {
  for (D d : dialects)
    if (g.dialect() == d) return true;
  return false;
}

// The largest 64-bit value, 18446744073709551615, has 20 digits, so the buffer always suffices and
// the error code of to_chars needs no check. A wider parameter type would need a larger buffer.
void write_number(Generator& g, std::uint64_t n) {
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  g.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// "(n)" when present.
void write_length(Generator& g, const std::optional<std::uint32_t>& n) {
  // Only an absent length is skipped. A stored length of 0 is present and comes out as "(0)".
  if (!n.has_value()) return;
  g.write('(');
  write_number(g, *n);
  g.write(')');
}

// "(n)" or "((n))" for a length the source wrote in double parentheses.
void write_length(Generator& g, const std::optional<std::uint32_t>& n, bool doubled) {
  if (!n.has_value()) return;
  g.write(doubled ? "((" : "(");
  write_number(g, *n);
  g.write(doubled ? "))" : ")");
}

// "(p)" or "(p, s)"; a scale without a precision writes nothing.
void write_precision(Generator& g, const std::optional<std::uint32_t>& p, const std::optional<std::uint32_t>& s) {
  if (!p.has_value()) return;
  g.write('(');
  write_number(g, *p);
  if (s.has_value()) {
    g.write(", ");
    write_number(g, *s);
  }
  g.write(')');
}

// Nested types are written on a fresh stack segment when the stack runs low.
GenStatus nested_type(Generator& g, const ast::DataType& t) {
  // Composite writers recurse through here instead of calling generate_data_type directly. The
  // recursion depth follows the nesting of the type in the source, so a direct call would bypass
  // the stack check for deeply nested arrays or structs.
  return vantrel::with_stack_growth([&] { return generate_data_type(g, t); });
}

// Bool is a mixed-case name, so it is sent through g.write like the other ClickHouse spellings
// here, while the upper-case names go through write_keyword.
void write_boolean(Generator& g) {
  switch (g.dialect()) {
    case D::TSQL: write_keyword(g, "BIT"); break;
    case D::Oracle: write_keyword(g, "NUMBER(1)"); break;
    case D::ClickHouse: g.write("Bool"); break;
    default: write_keyword(g, "BOOLEAN"); break;
  }
}

// The PostgreSQL family has no unsigned integers: the signed type one step
// wider holds every value (a 64-bit one needs NUMERIC(20), 128 bits 39
// digits, more than Redshift's 38: UINT128 stays there and is refused).
void write_widened_unsigned(Generator& g, T tag) {
  // The caller passes only unsigned tags, so the default branch sees UInt64 and UInt128. They
  // become DECIMAL(20, 0) and DECIMAL(39, 0), with the scale written out as 0. The INTEGER
  // spelling for Redshift matches the one write_integer uses for its plain Int.
  switch (tag) {
    case T::UInt8: return write_keyword(g, "SMALLINT");
    case T::UInt16: return write_keyword(g, g.targets(D::Redshift) ? "INTEGER" : "INT");
    case T::UInt32: return write_keyword(g, "BIGINT");
    default:
      write_keyword(g, "DECIMAL");
      return write_precision(g, tag == T::UInt64 ? 20u : 39u, 0u);
  }
}

// Works in two stages. Signed tags write their name and return inside the first switch; unsigned
// tags either return through write_widened_unsigned or break out to the second switch. Branches
// that return straight from write_keyword or write_clickhouse_type_name drop the display length,
// the others append it: INT(11) stays INT(11) for MySQL and becomes INT64 for BigQuery.
void write_integer(Generator& g, const ast::DataType& t) {
  const bool ch = g.targets(D::ClickHouse);
  switch (t.tag()) {
    case T::TinyInt: {
      const auto& len = t.get_if<ast::DataType::TinyInt>()->length;
      // ClickHouse names of signed integers go through write_clickhouse_type_name, which adds
      // Nullable(...) while wrapping is on. The length is left out, so TINYINT(4) becomes Int8 or
      // Nullable(Int8).
      if (ch) return write_clickhouse_type_name(g, "Int8");
      if (g.targets(D::Dremio)) return write_keyword(g, "INT");
      if (in(g, {D::PostgreSQL, D::Redshift, D::Oracle, D::Exasol})) {
        write_keyword(g, "SMALLINT");
      } else if (g.targets(D::Teradata)) {
        write_keyword(g, "BYTEINT");
      } else {
        write_keyword(g, "TINYINT");
      }
      return write_length(g, len);
    }
    case T::SmallInt: {
      const auto& len = t.get_if<ast::DataType::SmallInt>()->length;
      if (ch) return write_clickhouse_type_name(g, "Int16");
      if (g.targets(D::BigQuery)) return write_keyword(g, "INT64");
      if (in(g, {D::SQLite, D::Drill})) return write_keyword(g, "INTEGER");
      if (g.targets(D::Dremio)) return write_keyword(g, "INT");
      write_keyword(g, "SMALLINT");
      return write_length(g, len);
    }
    case T::Int: {
      const auto& len = t.get_if<ast::DataType::Int>()->length;
      if (ch) return write_clickhouse_type_name(g, "Int32");
      if (g.targets(D::BigQuery)) return write_keyword(g, "INT64");
      write_keyword(g, in(g, {D::SQLite, D::Trino, D::Presto, D::Redshift, D::TSQL, D::Fabric}) ? "INTEGER" : "INT");
      return write_length(g, len);
    }
    case T::BigInt: {
      const auto& len = t.get_if<ast::DataType::BigInt>()->length;
      if (ch) return write_clickhouse_type_name(g, "Int64");
      // Oracle has no BIGINT. Its INT is a NUMBER of 38 digits, so the 19 digits of a 64-bit value
      // fit.
      if (g.targets(D::Oracle)) return write_keyword(g, "INT");
      // BigQuery's own name: the one its integers read back from.
      if (g.targets(D::BigQuery)) return write_keyword(g, "INT64");
      write_keyword(g, "BIGINT");
      return write_length(g, len);
    }
    case T::Int128:
      if (ch) return g.write("Int128");
      // LARGEINT is StarRocks' name for its 128-bit integer.
      return write_keyword(g, g.targets(D::StarRocks) ? "LARGEINT" : "INT128");
    case T::UInt8:
    case T::UInt16:
    case T::UInt32:
    case T::UInt64:
    case T::UInt128:
      // Redshift with UInt128 fails this test on purpose and breaks to the second switch, where it
      // is written as UINT128. The other listed targets leave here with a wider signed or decimal
      // type.
      if (!ch && in(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB}) &&
          !(t.tag() == T::UInt128 && g.targets(D::Redshift)))
        return write_widened_unsigned(g, t.tag());
      break;
    default: return;
  }
  // Only unsigned tags get this far. Outside ClickHouse they take the names DuckDB uses, such as
  // UTINYINT for 8 bits and UBIGINT for 64.
  switch (t.tag()) {
    case T::UInt8: return ch ? g.write("UInt8") : write_keyword(g, "UTINYINT");
    case T::UInt16: return ch ? g.write("UInt16") : write_keyword(g, "USMALLINT");
    case T::UInt32: return ch ? g.write("UInt32") : write_keyword(g, "UINTEGER");
    case T::UInt64: return ch ? g.write("UInt64") : write_keyword(g, "UBIGINT");
    case T::UInt128: return ch ? g.write("UInt128") : write_keyword(g, "UINT128");
    default: return;
  }
}

// ClickHouse floats take no precision: Float32 and Float64 are written
// without one (a suffix after the Nullable wrapper would not parse).
void write_float(Generator& g, const ast::DataType::Float& f) {
  if (g.targets(D::ClickHouse)) return write_clickhouse_type_name(g, "Float32");
  if (g.targets(D::BigQuery)) {
    write_keyword(g, "FLOAT64");
  } else if (f.real_spelling) {
    // MySQL treats REAL as a synonym of DOUBLE by default, so writing FLOAT there keeps the type
    // at single precision. Targets outside this list keep the REAL spelling.
    write_keyword(g, in(g, {D::MySQL, D::Snowflake, D::Hive, D::Spark, D::Databricks}) ? "FLOAT" : "REAL");
  } else {
    // PostgreSQL reads FLOAT without a precision as double precision; REAL is its 32-bit type.
    write_keyword(g, g.targets(D::PostgreSQL) ? "REAL" : "FLOAT");
  }
  // The listed targets lose precision and scale: FLOAT(10, 2) is written as FLOAT for Hive but
  // stays FLOAT(10, 2) for MySQL.
  if (!in(g, {D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks})) write_precision(g, f.precision, f.scale);
}

// Picks the name of the target's 64-bit float. SQL Server's FLOAT without a length means
// FLOAT(53), and SQLite's REAL is an 8-byte float, so neither of these shorter names narrows the
// value.
void write_double(Generator& g, const ast::DataType::Double& d) {
  if (g.targets(D::ClickHouse)) return write_clickhouse_type_name(g, "Float64");
  if (in(g, {D::PostgreSQL, D::Redshift, D::Oracle, D::Teradata, D::Materialize})) {
    write_keyword(g, "DOUBLE PRECISION");
  } else if (g.targets(D::BigQuery)) {
    write_keyword(g, "FLOAT64");
  } else if (g.targets(D::SQLite)) {
    write_keyword(g, "REAL");
  } else if (in(g, {D::TSQL, D::Fabric})) {
    write_keyword(g, "FLOAT");
  } else {
    write_keyword(g, "DOUBLE");
  }
  write_precision(g, d.precision, d.scale);
}

// Only the name changes with the target: DECIMAL(10, 2) becomes NUMERIC(10, 2) for BigQuery and
// NUMBER(10, 2) for Oracle. write_precision leaves out a scale that comes without a precision.
void write_decimal(Generator& g, const ast::DataType::Decimal& d) {
  if (g.targets(D::ClickHouse)) {
    g.write("Decimal");
  } else {
    write_keyword(g, g.targets(D::BigQuery) ? "NUMERIC" : g.targets(D::Oracle) ? "NUMBER" : "DECIMAL");
  }
  write_precision(g, d.precision, d.scale);
}

// The order of the tests decides what happens to the length. CHAR(5) becomes STRING for Hive,
// stays CHAR(5) for Spark, becomes TEXT for DuckDB and VARCHAR(5) for Dremio. CHAR without a
// length becomes STRING for Spark as well.
void write_char(Generator& g, const ast::DataType::Char& c) {
  if (g.targets(D::Hive)) return write_keyword(g, "STRING");
  if (in(g, {D::Spark, D::Databricks}) && !c.length.has_value()) return write_keyword(g, "STRING");
  if (in(g, {D::DuckDB, D::SQLite})) return write_keyword(g, "TEXT");
  write_keyword(g, g.targets(D::Dremio) ? "VARCHAR" : "CHAR");
  write_length(g, c.length);
}

// Tests the dialect the SQL was read from, not the target. For a source outside the list the
// answer is false, and write_varchar then leaves a VARCHAR without a length as it is instead of
// widening it.
bool unbounded_varchar_source(const Generator& g) {
  switch (g.config().source_dialect) {
    case D::PostgreSQL: case D::Materialize: case D::RisingWave: case D::CockroachDB: case D::DuckDB:
    case D::SQLite: case D::Snowflake: case D::Trino: case D::Presto: case D::Athena:
      return true;
    default:
      return false;
  }
}

void write_varchar(Generator& g, const ast::DataType::VarChar& v) {
  // MySQL requires a length on VARCHAR, so a bare one has to change type and becomes TEXT. With a
  // length the test fails and VARCHAR(20) goes on to the last lines.
  if (in(g, {D::MySQL, D::Hive, D::Spark, D::Databricks}) && !v.length.has_value())
    return write_keyword(g, g.targets(D::MySQL) ? "TEXT" : "STRING");
  if (in(g, {D::DuckDB, D::SQLite})) {
    write_keyword(g, "TEXT");
    return write_length(g, v.length);
  }
  if (g.targets(D::Oracle)) {
    write_keyword(g, "VARCHAR2");
    return write_length(g, v.length);
  }
  // A VARCHAR without a length holds any string where it was read from
  // (PostgreSQL, DuckDB, Snowflake, Trino ...); T-SQL's holds 30 characters
  // in a cast and one in a column, and truncates, Redshift's 256 bytes.
  if (!v.length.has_value() && in(g, {D::TSQL, D::Fabric, D::Redshift}) && unbounded_varchar_source(g))
    return write_keyword(g, "VARCHAR(MAX)");
  // Only this path keeps the source's double parentheses: VARCHAR((20)) is written back that way
  // here, while the DuckDB, SQLite and Oracle branches above use the overload without the flag and
  // write "(20)".
  write_keyword(g, "VARCHAR");
  write_length(g, v.length, v.parenthesized_length);
}

// Branches that return drop the length or have none to write; the others fall through to the
// shared write_length at the end. STRING(10) becomes VARCHAR(10) for PostgreSQL, MySQL, Trino and
// T-SQL, while STRING becomes TEXT for PostgreSQL and VARCHAR(MAX) for T-SQL.
void write_string_type(Generator& g, const ast::DataType::String& s) {
  const auto& len = s.length;
  if (in(g, {D::PostgreSQL, D::MySQL})) {
    if (!len.has_value()) return write_keyword(g, "TEXT");
    write_keyword(g, "VARCHAR");
  } else if (in(g, {D::DuckDB, D::Materialize, D::SQLite})) {
    // SQLite gives a declared STRING numeric affinity: CAST('007' AS STRING) is 7.
    write_keyword(g, "TEXT");
  } else if (in(g, {D::Trino, D::Presto, D::Drill, D::Dremio})) {
    write_keyword(g, "VARCHAR");
  } else if (in(g, {D::Redshift, D::TSQL, D::Fabric})) {
    if (!len.has_value()) return write_keyword(g, "VARCHAR(MAX)");
    write_keyword(g, "VARCHAR");
  } else if (g.targets(D::Oracle)) {
    // Returns before the shared write_length because Oracle's CLOB takes no length; STRING(10)
    // becomes plain CLOB.
    return write_keyword(g, "CLOB");
  } else if (g.targets(D::ClickHouse)) {
    g.write("String");
  } else {
    write_keyword(g, "STRING");
  }
  write_length(g, len);
}

// Each branch names a type without a practical length limit. Redshift silently turns TEXT into
// VARCHAR(256), which is why it gets VARCHAR(MAX) instead of the fallback.
void write_text(Generator& g) {
  if (in(g, {D::BigQuery, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks})) return write_keyword(g, "STRING");
  if (in(g, {D::Snowflake, D::Trino, D::Presto, D::Athena, D::Drill, D::Dremio})) return write_keyword(g, "VARCHAR");
  if (in(g, {D::Redshift, D::TSQL, D::Fabric})) return write_keyword(g, "VARCHAR(MAX)");
  if (g.targets(D::Oracle)) return write_keyword(g, "CLOB");
  if (g.targets(D::ClickHouse)) return write_clickhouse_type_name(g, "String");
  if (g.targets(D::Exasol)) return write_keyword(g, "LONG VARCHAR");
  write_keyword(g, "TEXT");
}

}  // namespace

// write_unbounded_text_type does not repeat this test: for Teradata and Tableau it would simply
// write TEXT. A caller that needs a working unbounded type has to ask here first.
bool has_unbounded_text_type(const Generator& g) { return !in(g, {D::Teradata, D::Tableau}); }

GenStatus write_unbounded_text_type(Generator& g) {
  // Druid's and Solr's SQL and Dune's engine cast to VARCHAR; TEXT is no
  // type of theirs.
  if (in(g, {D::Druid, D::Solr, D::Dune})) {
    write_keyword(g, "VARCHAR");
    return gen_ok();
  }
  // Through the type writer, for ClickHouse's Nullable wrapper.
  return generate_data_type(g, ast::DataType(T::Text));
}

namespace {

// One verbatim template: the length is always written in decimal.
void write_text_with_length(Generator& g, std::uint32_t length) {
  // String carries no length in ClickHouse, so the stored one is dropped before a name is chosen.
  // Elsewhere the length follows the name: a length of 100 gives STRING(100) for BigQuery,
  // VARCHAR(100) for Snowflake and TEXT(100) for DuckDB.
  if (g.targets(D::ClickHouse)) return write_clickhouse_type_name(g, "String");
  const char* name = "TEXT";
  if (in(g, {D::BigQuery, D::Doris, D::StarRocks})) {
    name = "STRING";
  } else if (in(g, {D::Snowflake, D::Hive, D::Spark, D::Trino, D::Presto, D::Redshift, D::TSQL, D::Databricks,
                    D::Athena, D::Fabric, D::Drill, D::Dremio})) {
    name = "VARCHAR";
  } else if (g.targets(D::Oracle)) {
    name = "CLOB";
  }
  g.write(name);
  write_length(g, length);
}

// Handles three tags: Binary and VarBinary carry an optional length, Blob has none. Within each
// tag the early returns drop the length and the if chain ends in a common write_length.
void write_binary(Generator& g, const ast::DataType& t) {
  switch (t.tag()) {
    case T::Binary: {
      const auto& len = t.get_if<ast::DataType::Binary>()->length;
      if (g.targets(D::ClickHouse)) {
        // The length stays inside the wrapper.
        std::string name = "BINARY";
        // Building the name first gives Nullable(BINARY(16)). Writing the length after the wrapped
        // name would give Nullable(BINARY)(16).
        if (len.has_value()) name += "(" + std::to_string(*len) + ")";
        return write_clickhouse_type_name(g, name);
      }
      if (in(g, {D::PostgreSQL, D::Materialize})) {
        write_keyword(g, "BYTEA");
      } else if (in(g, {D::DuckDB, D::SQLite, D::Oracle})) {
        write_keyword(g, "BLOB");
      } else if (in(g, {D::Trino, D::Presto, D::Athena, D::Drill, D::Dremio})) {
        write_keyword(g, "VARBINARY");
      } else if (g.targets(D::Redshift)) {
        write_keyword(g, "VARBYTE");
      } else {
        write_keyword(g, "BINARY");
      }
      return write_length(g, len);
    }
    case T::VarBinary: {
      const auto& len = t.get_if<ast::DataType::VarBinary>()->length;
      // ClickHouse's String holds arbitrary bytes, so it serves for binary data too, and the
      // length is dropped.
      if (g.targets(D::ClickHouse)) return write_clickhouse_type_name(g, "String");
      if (g.targets(D::Exasol)) return write_keyword(g, "VARCHAR");
      if (in(g, {D::PostgreSQL, D::Materialize})) {
        write_keyword(g, "BYTEA");
      } else if (in(g, {D::DuckDB, D::SQLite, D::Oracle})) {
        write_keyword(g, "BLOB");
      } else if (in(g, {D::Hive, D::Spark, D::Databricks})) {
        write_keyword(g, "BINARY");
      } else if (g.targets(D::Redshift)) {
        write_keyword(g, "VARBYTE");
      } else {
        write_keyword(g, "VARBINARY");
      }
      return write_length(g, len);
    }
    case T::Blob:
      if (g.targets(D::PostgreSQL)) return write_keyword(g, "BYTEA");
      if (g.targets(D::BigQuery)) return write_keyword(g, "BYTES");
      if (in(g, {D::DuckDB, D::Trino, D::Presto, D::TSQL, D::Athena, D::Fabric})) return write_keyword(g, "VARBINARY");
      if (in(g, {D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "BINARY");
      if (g.targets(D::Redshift)) return write_keyword(g, "VARBYTE");
      // Always wrapped, whatever the wrapping state.
      if (g.targets(D::ClickHouse)) return g.write("Nullable(String)");
      if (g.targets(D::Exasol)) return write_keyword(g, "VARCHAR");
      return write_keyword(g, "BLOB");
    default:
      return;
  }
}

// The targets whose BIT is a single bit, written as their boolean.
bool bit_is_boolean(const Generator& g) {
  return in(g, {D::BigQuery, D::Snowflake, D::Hive, D::Spark, D::Trino, D::Presto, D::Redshift, D::ClickHouse,
                D::Databricks, D::Dremio});
}

// BIT [(n)] and VARBIT [(n)]. A single bit may be the target's boolean; a
// string of several bits, or of varying length, is no boolean and no T-SQL
// BIT (which takes no length): for a target without bit strings the type is
// reported and kept as written, never turned into a type of another meaning.
// Oracle has no bit type at all.
GenStatus write_bit_string(Generator& g, const ast::DataType& t) {
  // Three outcomes are possible: the boolean of the target, the bit type alone, or the bit type
  // plus a report. BIT(1) is BOOLEAN for Snowflake and BIT for T-SQL. BIT(8) is accepted as BIT(8)
  // for PostgreSQL, but for Snowflake it is written as BIT(8) and reported.
  const bool varying = t.tag() == T::VarBit;
  // Both alternatives are lvalues of the same type, so the reference binds to the optional inside
  // t and nothing is copied.
  const std::optional<std::uint32_t>& length =
      varying ? t.get_if<ast::DataType::VarBit>()->length : t.get_if<ast::DataType::Bit>()->length;
  // VARBIT counts as several bits even with a length of 1, because its length can vary. A plain
  // BIT, without a length or with BIT(1), counts as a single bit.
  const bool several = varying || (length.has_value() && *length > 1);
  const bool boolean = bit_is_boolean(g);
  if (!several && boolean) {
    write_keyword(g, "BOOLEAN");
    return gen_ok();
  }
  const bool single_bit_only = in(g, {D::TSQL, D::Fabric});
  // The two kinds are judged in opposite ways. VARBIT is accepted only for the targets listed,
  // while fixed BIT is accepted unless the target treats BIT as a boolean or as a single bit. A
  // dialect added later therefore accepts BIT(8) and refuses VARBIT until a list names it.
  const bool has_bit_strings =
      varying ? in(g, {kNoDialect, D::Generic, D::PostgreSQL, D::CockroachDB})
              : !(boolean || single_bit_only);
  const std::string_view word = varying ? "VARBIT" : "BIT";
  write_keyword(g, word);
  // BIT(1) is T-SQL's BIT, which takes no length.
  if (several || !single_bit_only) write_length(g, length);
  // The type is already in the output at this point, so if report_unsupported lets generation
  // continue, the text is complete. Oracle is named separately because has_bit_strings is true for
  // its fixed BIT, which it would otherwise pass without a report.
  if ((several && !has_bit_strings) || g.targets(D::Oracle)) {
    std::string spelled(word);
    if (length.has_value()) spelled += "(" + std::to_string(*length) + ")";
    return report_unsupported(g, "the bit string type " + spelled + " is not supported by this dialect");
  }
  return gen_ok();
}

// The precision sits between TIME and the zone phrase, as standard SQL requires: TIME(3) WITH TIME
// ZONE. PostgreSQL's short form carries it at the end as TIMETZ(3), and DuckDB's TIMETZ is written
// without it.
void write_time(Generator& g, const ast::DataType::Time& t) {
  if (t.timezone) {
    if (g.targets(D::PostgreSQL)) {
      write_keyword(g, "TIMETZ");
      return write_length(g, t.precision);
    }
    if (g.targets(D::DuckDB)) return write_keyword(g, "TIMETZ");
    write_keyword(g, "TIME");
    write_length(g, t.precision);
    return write_keyword(g, " WITH TIME ZONE");
  }
  // These targets get TIMESTAMP for a time without a zone, and its precision is dropped.
  if (in(g, {D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "TIMESTAMP");
  write_keyword(g, "TIME");
  write_length(g, t.precision);
}

// Targets with names of their own are settled in the switch; the rest share the code after it.
// MySQL, ClickHouse, Doris and StarRocks ignore the zone flag.
void write_timestamp(Generator& g, const ast::DataType::Timestamp& t) {
  const auto& p = t.precision;
  switch (g.dialect()) {
    case D::MySQL:
      write_keyword(g, "TIMESTAMP");
      return write_length(g, p);
    case D::BigQuery:
      // In BigQuery TIMESTAMP is an instant and DATETIME a civil date and time, so the zone flag
      // picks the type. The precision is dropped.
      return write_keyword(g, t.timezone ? "TIMESTAMP" : "DATETIME");
    case D::Snowflake:
      write_keyword(g, t.timezone ? "TIMESTAMPTZ" : "TIMESTAMP");
      return write_length(g, p);
    case D::DuckDB:
      if (t.timezone) return write_keyword(g, "TIMESTAMPTZ");
      write_keyword(g, "TIMESTAMP");
      return write_length(g, p);
    case D::TSQL:
      write_keyword(g, t.timezone ? "DATETIMEOFFSET" : "DATETIME2");
      return write_length(g, p);
    case D::ClickHouse:
      g.write("DateTime");
      return write_length(g, p);
    case D::Doris:
    case D::StarRocks:
      write_keyword(g, "DATETIME");
      return write_length(g, p);
    default:
      break;
  }
  if (!t.timezone) {
    write_keyword(g, "TIMESTAMP");
    return write_length(g, p);
  }
  // The configuration selects between two spellings of the same type, with the precision in a
  // different place: TIMESTAMPTZ(3), or TIMESTAMP(3) WITH TIME ZONE.
  if (!g.config().long_time_zone_types) {
    write_keyword(g, "TIMESTAMPTZ");
    return write_length(g, p);
  }
  write_keyword(g, "TIMESTAMP");
  write_length(g, p);
  write_keyword(g, " WITH TIME ZONE");
}

void write_json_family(Generator& g, T tag) {
  // UUID is settled before the JSON rules, so Snowflake's VARIANT below does not apply to it.
  // CHAR(36) fits the text form, 32 hexadecimal digits and 4 hyphens; RAW(16) fits the 128 bits as
  // 16 bytes.
  if (tag == T::Uuid) {
    switch (g.dialect()) {
      case D::MySQL: return write_keyword(g, "CHAR(36)");
      case D::BigQuery:
      case D::Spark:
      case D::Databricks: return write_keyword(g, "STRING");
      case D::TSQL: return write_keyword(g, "UNIQUEIDENTIFIER");
      case D::Oracle: return write_keyword(g, "RAW(16)");
      default: return write_keyword(g, "UUID");
    }
  }
  // Snowflake keeps JSON values in VARIANT, whichever of the two JSON tags was read. For the other
  // targets JSONB survives only where the next test lists it and otherwise becomes JSON.
  if (g.targets(D::Snowflake)) return write_keyword(g, "VARIANT");
  // T-SQL's own json type (SQL Server 2025, Azure SQL), which its reader
  // reads as this type: NVARCHAR(MAX) read back as a string type.
  if (tag == T::JsonB && in(g, {D::PostgreSQL, D::Doris})) return write_keyword(g, "JSONB");
  write_keyword(g, "JSON");
}

// ---- composite and special types ------------------------------------------

void write_interval_type(Generator& g, const ast::DataType::Interval& i) {
  // Unit and end unit are tested separately. With DAY and SECOND the result is INTERVAL DAY TO
  // SECOND; with neither it is just INTERVAL.
  write_keyword(g, "INTERVAL");
  if (i.unit.has_value()) {
    g.write(' ');
    write_keyword(g, *i.unit);
  }
  if (i.to.has_value()) {
    g.write(' ');
    write_keyword(g, "TO");
    g.write(' ');
    write_keyword(g, *i.to);
  }
}

// Three forms exist: a bracket suffix, a plain document or text type that forgets the element
// type, and an enclosing ARRAY. Only the bracket form writes the dimension, so a three-element INT
// array is INT[3] for DuckDB but ARRAY(INT) for Snowflake.
GenStatus write_array_type(Generator& g, const ast::DataType::Array& a) {
  if (in(g, {D::PostgreSQL, D::DuckDB, D::Redshift})) {
    // The element goes first because the brackets are a suffix. An array of 2 whose element is an
    // array of 3 INT therefore comes out as INT[3][2], inner dimension first.
    VANTREL_TRY(nested_type(g, a.element_type));
    g.write('[');
    if (a.dimension.has_value()) write_number(g, *a.dimension);
    g.write(']');
    return gen_ok();
  }
  if (in(g, {D::MySQL, D::Oracle})) {
    write_keyword(g, "JSON");
    return gen_ok();
  }
  if (g.targets(D::TSQL)) {
    write_keyword(g, "NVARCHAR(MAX)");
    return gen_ok();
  }
  // Opening and closing signs are chosen from the same condition in two places, together with the
  // ClickHouse test. A new target with parentheses needs parens set here, or its type opens with
  // one sign and closes with another.
  const bool parens = in(g, {D::Snowflake, D::Trino, D::Presto});
  if (g.targets(D::ClickHouse)) {
    g.write("Array(");
  } else {
    write_keyword(g, parens ? "ARRAY(" : "ARRAY<");
  }
  VANTREL_TRY(nested_type(g, a.element_type));
  g.write((parens || g.targets(D::ClickHouse)) ? ')' : '>');
  return gen_ok();
}

// A null opening selects the angle-bracket form further down. For dialects without a case of their
// own, the nested flag of the struct decides between STRUCT with parentheses and STRUCT with angle
// brackets.
GenStatus write_struct_type(Generator& g, const ast::DataType::Struct& s) {
  const char* opening = nullptr;  // the paren form's opening word
  bool verbatim = false;
  switch (g.dialect()) {
    case D::Snowflake: opening = "OBJECT("; break;
    case D::DuckDB: opening = "STRUCT("; break;
    case D::Trino:
    case D::Presto: opening = "ROW("; break;
    case D::ClickHouse: opening = "Tuple("; verbatim = true; break;
    case D::SingleStore: opening = "RECORD("; break;
    case D::BigQuery:
    case D::Hive:
    case D::Spark:
    case D::Databricks: break;
    default:
      if (s.nested) opening = "STRUCT(";
      break;
  }
  if (opening != nullptr) {
    if (verbatim) {
      g.write(opening);
    } else {
      write_keyword(g, opening);
    }
    // In the parenthesis form a space separates name and type, and a field without a name is
    // written as its type alone. Comments and options of a field are not written in this form.
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      if (i) g.write(", ");
      const auto& f = s.fields[i];
      if (!f.name.empty()) {
        write_struct_field_name(g, f.name);
        g.write(' ');
      }
      VANTREL_TRY(nested_type(g, f.data_type));
    }
    g.write(')');
    return gen_ok();
  }
  // The angle-bracket form takes the separator between name and type from the configuration and is
  // the one that also writes a field's comment and options, in that order after the type.
  write_keyword(g, "STRUCT<");
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i) g.write(", ");
    const auto& f = s.fields[i];
    if (!f.name.empty()) {
      write_struct_field_name(g, f.name);
      g.write(g.config().struct_field_separator);
    }
    VANTREL_TRY(nested_type(g, f.data_type));
    if (f.comment.has_value()) {
      g.write(' ');
      write_keyword(g, "COMMENT");
      g.write(' ');
      write_string_literal(g, *f.comment);
    }
    // The test matters because generate_options_clause writes OPTIONS () for an empty list.
    if (!f.options.empty()) {
      g.write(' ');
      VANTREL_TRY(generate_options_clause(g, f.options));
    }
  }
  g.write('>');
  return gen_ok();
}

// ClickHouse does not accept a Nullable map key, so the key goes through bare_type while the value
// keeps the current wrapping state. With wrapping on, a map from TEXT to INT becomes Map(String,
// Nullable(Int32)).
GenStatus write_map_type(Generator& g, const ast::DataType::Map& m) {
  if (g.targets(D::ClickHouse)) {
    g.write("Map(");
    VANTREL_TRY(bare_type(g, m.key_type));
    g.write(", ");
    VANTREL_TRY(nested_type(g, m.value_type));
    g.write(')');
    return gen_ok();
  }
  // The three delimiters are set together so that they stay a matching set: MAP(TEXT, INT) for
  // DuckDB, MAP[TEXT => INT] for Materialize, and angle brackets for targets without a branch
  // here.
  const char* open = "MAP<";
  const char* middle = ", ";
  char close = '>';
  if (in(g, {D::Snowflake, D::DuckDB, D::Trino, D::Presto, D::Athena, D::RisingWave})) {
    open = "MAP(";
    close = ')';
  } else if (g.targets(D::Materialize)) {
    open = "MAP[";
    middle = " => ";
    close = ']';
  }
  write_keyword(g, open);
  VANTREL_TRY(nested_type(g, m.key_type));
  g.write(middle);
  VANTREL_TRY(nested_type(g, m.value_type));
  g.write(close);
  return gen_ok();
}

// Values are stored texts: written as escaped literals.
void write_enum_type(Generator& g, const ast::DataType::Enum& e) {
  if (g.targets(D::ClickHouse)) {
    g.write("Enum(");
  } else {
    write_keyword(g, "ENUM(");
  }
  for (std::size_t i = 0; i < e.values.size(); ++i) {
    if (i) g.write(", ");
    write_string_literal(g, e.values[i]);
    // The list of assignments may be shorter than the list of values, hence the bounds check
    // before the access. Values a and b with the single assignment 1 give ENUM('a' = 1, 'b'). The
    // assigned text is written as stored.
    if (i < e.assignments.size() && e.assignments[i].has_value()) {
      g.write(" = ");
      g.write(*e.assignments[i]);
    }
  }
  g.write(')');
}

void write_set_type(Generator& g, const ast::DataType::Set& s) {
  write_keyword(g, "SET(");
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (i) g.write(", ");
    write_string_literal(g, s.values[i]);
  }
  g.write(')');
}

GenStatus write_union_type(Generator& g, const ast::DataType::Union& u) {
  write_keyword(g, "UNION(");
  for (std::size_t i = 0; i < u.fields.size(); ++i) {
    if (i) g.write(", ");
    if (!u.fields[i].first.empty()) {
      write_struct_field_name(g, u.fields[i].first);
      g.write(' ');
    }
    VANTREL_TRY(nested_type(g, u.fields[i].second));
  }
  g.write(')');
  return gen_ok();
}

// A null result means that the element type has no code here. write_vector_type then leaves the
// element out, together with its comma.
const char* singlestore_vector_code(T tag) {
  switch (tag) {
    case T::TinyInt: return "I8";
    case T::SmallInt: return "I16";
    case T::Int: return "I32";
    case T::BigInt: return "I64";
    case T::Float: return "F32";
    case T::Double: return "F64";
    default: return nullptr;
  }
}

// The order of the arguments depends on the target: SingleStore gets the dimension and then a
// short code, as in VECTOR(3, F32), the others get the element type first, as in VECTOR(FLOAT, 3).
// The comma is written only between two parts that are both there.
GenStatus write_vector_type(Generator& g, const ast::DataType::Vector& v) {
  write_keyword(g, "VECTOR(");
  if (g.targets(D::SingleStore)) {
    if (v.dimension.has_value()) write_number(g, *v.dimension);
    if (v.element_type.has_value()) {
      if (const char* code = singlestore_vector_code(v.element_type->tag())) {
        if (v.dimension.has_value()) g.write(", ");
        g.write(code);
      }
    }
  } else {
    if (v.element_type.has_value()) VANTREL_TRY(nested_type(g, *v.element_type));
    if (v.element_type.has_value() && v.dimension.has_value()) g.write(", ");
    if (v.dimension.has_value()) write_number(g, *v.dimension);
  }
  g.write(')');
  return gen_ok();
}

// NOT NULL belongs to a single field and follows its type inside the parentheses, whereas the
// modifier applies to the whole object and follows the closing one.
GenStatus write_object_type(Generator& g, const ast::DataType::Object& o) {
  write_keyword(g, "OBJECT(");
  for (std::size_t i = 0; i < o.fields.size(); ++i) {
    if (i) g.write(", ");
    const auto& [name, type, not_null] = o.fields[i];
    write_struct_field_name(g, name);
    g.write(' ');
    VANTREL_TRY(nested_type(g, type));
    if (not_null) write_keyword(g, " NOT NULL");
  }
  g.write(')');
  if (o.modifier.has_value()) {
    g.write(' ');
    write_keyword(g, *o.modifier);
  }
  return gen_ok();
}

// For ClickHouse the inner type is written bare, because the wrapper is already there: with
// wrapping on, the inner INT would otherwise give Nullable(Nullable(Int32)). Other targets have no
// such wrapper and get the inner type alone.
GenStatus write_nullable_type(Generator& g, const ast::DataType::Nullable& n) {
  if (g.targets(D::ClickHouse)) {
    g.write("Nullable(");
    VANTREL_TRY(bare_type(g, n.inner));
    g.write(')');
    return gen_ok();
  }
  // A nullable datetime is turned into a default Timestamp here, so it follows write_timestamp
  // instead of the custom name rules. MySQL then gets TIMESTAMP, where the custom name alone would
  // give DATETIME. Only the exact name matches, in either case; datetime(3) does not.
  if (const auto* custom = n.inner.get_if<ast::DataType::Custom>(); custom && vantrel::ascii::iequals(custom->name, "datetime")) {
    return nested_type(g, ast::DataType(ast::DataType::Timestamp{}));
  }
  return nested_type(g, n.inner);
}

// "(subtype, srid)" when either is present.
void write_spatial_parameters(Generator& g, const std::optional<std::string>& subtype,
                              const std::optional<std::uint32_t>& srid) {
  // With POINT and 4326 the result is (POINT, 4326); with only one of them there is no comma, and
  // with neither no parentheses.
  if (!subtype.has_value() && !srid.has_value()) return;
  g.write('(');
  if (subtype.has_value()) write_keyword(g, *subtype);
  if (subtype.has_value() && srid.has_value()) g.write(", ");
  if (srid.has_value()) write_number(g, *srid);
  g.write(')');
}

// MySQL names the shape as the type and gives the reference system as an attribute, so
// GEOMETRY(POINT, 4326) becomes POINT SRID 4326. Without a shape the function returns plain
// GEOMETRY. BigQuery has only GEOGRAPHY, and both parameters are dropped.
void write_geometry(Generator& g, const ast::DataType::Geometry& t) {
  if (g.targets(D::MySQL)) {
    if (!t.subtype.has_value()) return write_keyword(g, "GEOMETRY");
    write_keyword(g, *t.subtype);
    if (t.srid.has_value()) {
      g.write(" SRID ");
      write_number(g, *t.srid);
    }
    return;
  }
  if (g.targets(D::BigQuery)) return write_keyword(g, "GEOGRAPHY");
  write_keyword(g, g.targets(D::Teradata) ? "ST_GEOMETRY" : "GEOMETRY");
  write_spatial_parameters(g, t.subtype, t.srid);
}

void write_geography(Generator& g, const ast::DataType::Geography& t) {
  if (g.targets(D::MySQL)) {
    // MySQL has no geography type. It gets the matching geometry type, and the SRID is written
    // even if the source gave none, with 4326 as the default; without it the column would not be
    // tied to a reference system.
    write_keyword(g, t.subtype.has_value() ? std::string_view(*t.subtype) : std::string_view("GEOMETRY"));
    g.write(" SRID ");
    write_number(g, t.srid.value_or(4326));
    return;
  }
  write_keyword(g, "GEOGRAPHY");
  if (!in(g, {D::BigQuery, D::Snowflake})) write_spatial_parameters(g, t.subtype, t.srid);
}

}  // namespace

// The level comes back only on success, as the other switched states do.
GenStatus bare_type(Generator& g, const ast::DataType& t) {
  // A negative level is the off state that write_clickhouse_type_name tests for. It holds for the
  // whole subtree of t, so names nested deeper are written bare as well, until an inner call
  // changes the level itself.
  const std::int32_t saved = g.nullable_wrapping;
  g.nullable_wrapping = -1;
  VANTREL_TRY(nested_type(g, t));
  g.nullable_wrapping = saved;
  return gen_ok();
}

// A level of zero or more means that the name needs its own wrapper: Int32 becomes
// Nullable(Int32). The name has to be complete, including its parameters, because nothing can be
// added inside the wrapper afterwards.
void write_clickhouse_type_name(Generator& g, std::string_view name) {
  if (g.nullable_wrapping < 0) {
    g.write(name);
    return;
  }
  g.write("Nullable(");
  g.write(name);
  g.write(')');
}

// Custom types count as strings only if the whole stored name matches, in either case. nvarchar
// and nvarchar(max) qualify, nvarchar(50) does not.
bool is_string_data_type(const ast::DataType& type) {
  switch (type.tag()) {
    case T::Char:
    case T::VarChar:
    case T::String:
    case T::Text:
    case T::TextWithLength:
      return true;
    case T::Custom: {
      const std::string& n = type.get_if<ast::DataType::Custom>()->name;
      return vantrel::ascii::iequals(n, "varchar") || vantrel::ascii::iequals(n, "nvarchar") || vantrel::ascii::iequals(n, "varchar(max)") ||
             vantrel::ascii::iequals(n, "nvarchar(max)");
    }
    default:
      return false;
  }
}

// Writes the parentheses even for an empty list, so callers test for that first. The first item
// that fails ends the clause, and its status goes back to the caller with the text so far already
// written.
GenStatus generate_options_clause(Generator& g, std::span<const Expression> options) {
  write_keyword(g, "OPTIONS");
  g.write(" (");
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_option_item(g, options[i]));
  }
  g.write(')');
  return gen_ok();
}

// Dispatches on the tag. The pointers from get_if are dereferenced without a check because the tag
// has just established which alternative is held. Cases that can fail or report return their own
// status, the others break to the common gen_ok(). A tag without a case would write nothing and
// still succeed, so a new tag needs a case here.
GenStatus generate_data_type(Generator& g, const ast::DataType& type) {
  using DT = ast::DataType;
  switch (type.tag()) {
    case T::Boolean: write_boolean(g); break;
    case T::TinyInt:
    case T::SmallInt:
    case T::Int:
    case T::BigInt:
    case T::Int128:
    case T::UInt8:
    case T::UInt16:
    case T::UInt32:
    case T::UInt64:
    case T::UInt128: write_integer(g, type); break;
    case T::Float: write_float(g, *type.get_if<DT::Float>()); break;
    case T::Double: write_double(g, *type.get_if<DT::Double>()); break;
    case T::Decimal: write_decimal(g, *type.get_if<DT::Decimal>()); break;
    case T::Oracle: return generate_oracle_data_type(g, type.get_if<DT::Oracle>()->oracle_type);
    case T::Char: write_char(g, *type.get_if<DT::Char>()); break;
    case T::VarChar: write_varchar(g, *type.get_if<DT::VarChar>()); break;
    case T::String: write_string_type(g, *type.get_if<DT::String>()); break;
    case T::Text: write_text(g); break;
    case T::TextWithLength: write_text_with_length(g, type.get_if<DT::TextWithLength>()->length); break;
    case T::Binary:
    case T::VarBinary:
    case T::Blob: write_binary(g, type); break;
    case T::Bit:
    case T::VarBit: return write_bit_string(g, type);
    case T::Date: write_keyword(g, "DATE"); break;
    case T::Time: write_time(g, *type.get_if<DT::Time>()); break;
    case T::Timestamp: write_timestamp(g, *type.get_if<DT::Timestamp>()); break;
    case T::Interval: write_interval_type(g, *type.get_if<DT::Interval>()); break;
    case T::Json:
    case T::JsonB:
    case T::Uuid: write_json_family(g, type.tag()); break;
    case T::Array: return write_array_type(g, *type.get_if<DT::Array>());
    // LIST is a suffix like the bracket form of arrays, so the element is written first: INT LIST.
    case T::List:
      VANTREL_TRY(nested_type(g, type.get_if<DT::List>()->element_type));
      write_keyword(g, " LIST");
      break;
    case T::Struct: return write_struct_type(g, *type.get_if<DT::Struct>());
    case T::Map: return write_map_type(g, *type.get_if<DT::Map>());
    case T::Enum: write_enum_type(g, *type.get_if<DT::Enum>()); break;
    case T::Set: write_set_type(g, *type.get_if<DT::Set>()); break;
    case T::Union: return write_union_type(g, *type.get_if<DT::Union>());
    case T::Vector: return write_vector_type(g, *type.get_if<DT::Vector>());
    case T::Object: return write_object_type(g, *type.get_if<DT::Object>());
    case T::Nullable: return write_nullable_type(g, *type.get_if<DT::Nullable>());
    case T::Custom: write_custom_type_name(g, type.get_if<DT::Custom>()->name); break;
    case T::Geometry: write_geometry(g, *type.get_if<DT::Geometry>()); break;
    case T::Geography: write_geography(g, *type.get_if<DT::Geography>()); break;
    // The name of the character set is data from the source and is written as stored, not as a
    // keyword.
    case T::CharacterSet:
      write_keyword(g, "CHAR CHARACTER SET ");
      g.write(type.get_if<DT::CharacterSet>()->name);
      break;
    case T::Unknown: g.write("UNKNOWN"); break;
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Types known only by their name (the `Custom` data type): the target's own
// spelling of common vendor names; a name no rule knows is written as stored.

namespace varilex {

namespace {

// `base` points into `upper` of the same object, so a copied or moved CustomName would leave its
// base pointing at the old string. It is filled in place and handed on by const reference.
// `stored` and `suffix` point into the caller's text, which has to outlive the object.
struct CustomName {
  std::string_view stored;  // the name as stored
  std::string upper;        // the whole name, ASCII upper-cased
  std::string_view base;    // `upper` up to the first "("
  std::string_view suffix;  // `stored` from the first "(" on
};

// A custom type's text as the reader stored it: names in double quotes and
// strings in single quotes, the quote doubled inside. Each is quoted again
// for the target (its identifier quotes, its string escapes); the rest is
// written as it stands.
void write_stored_type_text(Generator& g, std::string_view text) {
  // Each round copies the text before the next quote, collects the quoted part without its quotes,
  // writes it in the target's quoting and goes on behind it. The stored name "a""b" yields the
  // inner text a"b, which is then quoted again for the target.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find_first_of("\"'", at);
    if (open == std::string_view::npos) break;
    g.write(text.substr(at, open - at));
    const char quote = text[open];
    std::string inner;
    std::size_t i = open + 1;
    bool closed = false;
    while (i < text.size()) {
      // Only the quote character that opened the part can end it; the other kind counts as
      // ordinary text inside.
      if (text[i] != quote) {
        inner += text[i++];
      } else if (i + 1 < text.size() && text[i + 1] == quote) {
        inner += quote;
        i += 2;
      } else {
        closed = true;
        ++i;
        break;
      }
    }
    if (!closed) {
      // Not a quoted part the reader made: kept as it stands.
      g.write(text.substr(open));
      return;
    }
    if (quote == '"') {
      write_quoted_identifier(g, inner, g.config().identifier_quote_start, g.config().identifier_quote_end);
    } else {
      write_string_literal(g, inner);
    }
    at = i;
  }
  // Writes what follows the last quoted part. `at` is at most the size of the text, so substr
  // cannot throw, and it yields nothing when the text ended with a quote.
  g.write(text.substr(at));
}

// The comparison respects case, so callers pass text in a known form: the upper-cased base or
// whole name, or a canonical ClickHouse name.
bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (s == w) return true;
  return false;
}

// The suffix is the stored text from the parenthesis on, in its original case, so NVARCHAR(50)
// with the keyword VARCHAR gives VARCHAR(50).
void keyword_with_suffix(Generator& g, std::string_view keyword, const CustomName& n) {
  write_keyword(g, keyword);
  g.write(n.suffix);
}

// ClickHouse's own names in their canonical case.
std::string_view clickhouse_name(std::string_view base) {
  // Keys are compared with the upper-cased name up to the parenthesis, so an entry must be upper
  // case and without parameters to be found.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      // INT2/INT4/INT8 count bytes (as in PostgreSQL, DuckDB and MySQL);
      // ClickHouse's own Int8 is read as TINYINT and never reaches here.
      {"INT", "Int32"}, {"INT2", "Int16"}, {"INT4", "Int32"}, {"INT8", "Int64"}, {"FLOAT4", "Float32"},
      {"FLOAT8", "Float64"}, {"INT16", "Int16"}, {"INT32", "Int32"}, {"INT64", "Int64"},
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
  // An empty result means that the name is unknown. Found names are views of static data and stay
  // valid after the return.
  for (const auto& [from, to] : kNames)
    if (from == base) return to;
  return {};
}

// An unknown name is written exactly as stored. A known one gets its canonical case plus the
// stored parameters, so fixedstring(16) becomes FixedString(16). INT4 without parameters becomes
// Int32, or Nullable(Int32) while wrapping is on.
void write_clickhouse_custom(Generator& g, const CustomName& n) {
  const std::string_view name = clickhouse_name(n.base);
  if (name.empty()) return g.write(n.stored);
  // The names ClickHouse reads as its sized number types take the Nullable
  // wrapper those types take, so that the text reads back as written.
  if (n.suffix.empty() && one_of(name, {"Int8", "Int16", "Int32", "Int64", "Float32", "Float64"}))
    return write_clickhouse_type_name(g, name);
  g.write(name);
  if (!one_of(n.base, {"ENUM8", "ENUM16"})) return g.write(n.suffix);
  // The labels of these enums are string literals inside the suffix. Backslashes, tabs and line
  // breaks held as raw characters are turned into ClickHouse escapes; a raw tab in a label is
  // written as \t.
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
  // The rules compare the base name, so parameters do not prevent a match. What becomes of the
  // parameters depends on the call: write_keyword drops them, while keyword_with_suffix and
  // writing n.stored keep them.
  const D d = g.dialect();
  const auto is = [d](std::initializer_list<D> ds) {
    for (D x : ds)
      if (d == x) return true;
    return false;
  };
  const std::string_view b = n.base;
  if (b == "BIT") {
    if (is({D::PostgreSQL, D::MySQL, D::DuckDB, D::TSQL})) return g.write(n.stored);
    return write_keyword(g, "BOOLEAN");
  }
  if (b == "BOOL" || b == "INT64" || b == "FLOAT64") {
    if (d == D::BigQuery) return g.write(n.stored);
    return write_keyword(g, b == "BOOL" ? "BOOLEAN" : b == "INT64" ? "BIGINT" : "DOUBLE");
  }
  // BigQuery's BIGNUMERIC (76 digits, 38 after the point): PostgreSQL's
  // NUMERIC without a precision holds it exactly; elsewhere no decimal does.
  if ((b == "BIGNUMERIC" || b == "BIGDECIMAL") && n.suffix.empty() &&
      is({D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB}))
    return write_keyword(g, "NUMERIC");
  // BigQuery's BYTES: any length of bytes. T-SQL's VARBINARY without a
  // length is 30 bytes in a cast and one in a column, and truncates;
  // PostgreSQL, Oracle, SQLite and Redshift have no VARBINARY.
  if (b == "BYTES") {
    if (is({D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "BINARY");
    if (d == D::BigQuery) return g.write(n.stored);
    if (is({D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB})) return write_keyword(g, "BYTEA");
    if (is({D::TSQL, D::Fabric})) return write_keyword(g, "VARBINARY(MAX)");
    if (is({D::Oracle, D::SQLite})) return write_keyword(g, "BLOB");
    if (d == D::Redshift) return write_keyword(g, "VARBYTE");
    return write_keyword(g, "VARBINARY");
  }
  // NVARCHAR(50) becomes STRING for BigQuery, TEXT(50) for DuckDB, VARCHAR(50) for Spark,
  // NVARCHAR2(50) for Oracle and VARCHAR(50) for PostgreSQL. Spark uses STRING only when there is
  // no length.
  if (b == "NCHAR" || b == "NVARCHAR") {
    const bool var = b == "NVARCHAR";
    if (is({D::BigQuery, D::Hive})) return write_keyword(g, "STRING");
    if (is({D::DuckDB, D::SQLite})) return keyword_with_suffix(g, "TEXT", n);
    if (is({D::Spark, D::Databricks})) {
      if (n.suffix.empty()) return write_keyword(g, "STRING");
      return keyword_with_suffix(g, var ? "VARCHAR" : "CHAR", n);
    }
    if (d == D::TSQL) return g.write(n.stored);
    if (d == D::Oracle) return keyword_with_suffix(g, var ? "NVARCHAR2" : "NCHAR", n);
    return keyword_with_suffix(g, var ? "VARCHAR" : "CHAR", n);
  }
  if (b == "VARCHAR2" || b == "NVARCHAR2") {
    if (is({D::BigQuery, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks})) return write_keyword(g, "STRING");
    if (is({D::DuckDB, D::SQLite})) return write_keyword(g, "TEXT");
    if (d == D::Oracle) return g.write(n.stored);
    return keyword_with_suffix(g, "VARCHAR", n);
  }
  if (b == "LONGVARCHAR") return write_keyword(g, d == D::SQLite ? "TEXT" : "VARCHAR");
  // The sized text types belong to MySQL, and the targets of its family keep the name, written
  // from the upper-cased base. Elsewhere the size distinction is lost and a general text type
  // takes over; the blob rule below works the same way.
  if (one_of(b, {"TINYTEXT", "LONGTEXT", "MEDIUMTEXT"})) {
    if (is({D::Trino, D::Presto, D::Redshift, D::Athena})) return write_keyword(g, "VARCHAR");
    if (is({D::MySQL, D::SingleStore, D::TiDB})) return write_keyword(g, b);
    return write_keyword(g, d == D::BigQuery ? "STRING" : "TEXT");
  }
  if (one_of(b, {"TINYBLOB", "LONGBLOB", "MEDIUMBLOB"})) {
    if (is({D::DuckDB, D::Trino, D::Presto, D::Redshift, D::Athena})) return write_keyword(g, "VARBINARY");
    if (is({D::MySQL, D::SingleStore, D::TiDB})) return write_keyword(g, b);
    return write_keyword(g, d == D::BigQuery ? "BYTES" : "BLOB");
  }
  // The precision survives the change of name: DATETIME(3) becomes TIMESTAMP(3) for PostgreSQL.
  // Without a target dialect the stored text is kept.
  if (b == "DATETIME") {
    if (is({D::MySQL, D::SingleStore, D::TiDB, D::BigQuery, D::SQLite, D::TSQL, D::Doris, D::StarRocks}))
      return keyword_with_suffix(g, "DATETIME", n);
    if (d == kNoDialect) return g.write(n.stored);
    return keyword_with_suffix(g, "TIMESTAMP", n);
  }
  // DATETIME2(3) stays as it is for T-SQL, becomes TIMESTAMP(3) for PostgreSQL, DATETIME for
  // BigQuery and TIMESTAMP for DuckDB. Only PostgreSQL and Redshift receive the precision along
  // with the new name.
  if (b == "DATETIME2" || b == "SMALLDATETIME" || b == "DATETIMEOFFSET") {
    const std::string_view replacement = b == "DATETIMEOFFSET" ? "TIMESTAMPTZ" : "TIMESTAMP";
    if (d == D::TSQL) return g.write(n.stored);
    // BigQuery's point in time is TIMESTAMP, its civil date-time DATETIME.
    if (d == D::BigQuery) return write_keyword(g, b == "DATETIMEOFFSET" ? "TIMESTAMP" : "DATETIME");
    if (is({D::PostgreSQL, D::Redshift})) return keyword_with_suffix(g, replacement, n);
    return write_keyword(g, replacement);
  }
  if (b == "UNIQUEIDENTIFIER") {
    if (is({D::Hive, D::Spark, D::Databricks})) return write_keyword(g, "STRING");
    if (d == D::TSQL) return g.write(n.stored);
    return write_keyword(g, "UUID");
  }
  // Names that no rule above has caught, among them user-defined ones, end here so that their
  // quoted parts follow the target's quoting.
  write_stored_type_text(g, n.stored);
}

}  // namespace

void write_custom_type_name(Generator& g, std::string_view name) {
  // Upper-casing ASCII letters keeps the length, so the position of the parenthesis found in
  // `upper` is also valid in `name`. Without a parenthesis the position is npos: the base is then
  // the whole name and the suffix is empty.
  CustomName n;
  n.stored = name;
  n.upper = vantrel::ascii::upper(name);
  const std::size_t paren = n.upper.find('(');
  n.base = std::string_view(n.upper).substr(0, paren);
  n.suffix = paren == std::string::npos ? std::string_view() : name.substr(paren);
  const std::string_view whole = n.upper;
  // A case that ends in break adds its rules in front of the shared mapping; one that ends in a
  // return keeps its target out of that mapping. Rules on `whole` match only names without
  // parameters, rules on n.base match both: TIMESTAMP_NTZ(3) becomes TIMESTAMPNTZ(3) for
  // Snowflake, while TIMESTAMPTZ(3) misses the MySQL rule.
  switch (g.dialect()) {
    case D::MySQL:
      if (one_of(whole, {"TIMESTAMPTZ", "TIMESTAMPLTZ"})) return write_keyword(g, "TIMESTAMP");
      break;
    case D::DuckDB:
      if (whole == "DECFLOAT") return write_keyword(g, "DECIMAL(38, 5)");
      break;
    case D::TSQL:
      if (whole == "VARIANT") return write_keyword(g, "SQL_VARIANT");
      break;
    case D::Snowflake:
      if (whole == "BYTES") return write_keyword(g, "BINARY");
      if (one_of(n.base, {"TIMESTAMP_NTZ", "TIMESTAMPNTZ"})) return keyword_with_suffix(g, "TIMESTAMPNTZ", n);
      if (one_of(n.base, {"TIMESTAMP_LTZ", "TIMESTAMPLTZ"})) return keyword_with_suffix(g, "TIMESTAMPLTZ", n);
      if (one_of(n.base, {"TIMESTAMP_TZ", "TIMESTAMPTZ"})) return keyword_with_suffix(g, "TIMESTAMPTZ", n);
      return write_stored_type_text(g, name);
    case D::Fabric:
      if (whole == "BYTES") return write_keyword(g, "VARBINARY(MAX)");
      if (n.base == "NCHAR") return keyword_with_suffix(g, "CHAR", n);
      if (n.base == "NVARCHAR") return keyword_with_suffix(g, "VARCHAR", n);
      return write_stored_type_text(g, name);
    case D::Dremio:
      if (whole == "ARRAY") return write_keyword(g, "LIST");
      if (whole == "NCHAR") return write_keyword(g, "VARCHAR");
      if (one_of(whole, {"DATETIME", "TIMESTAMPNTZ"})) return write_keyword(g, "TIMESTAMP");
      return write_stored_type_text(g, name);
    case D::Exasol:
      if (one_of(whole, {"LONGBLOB", "TINYBLOB", "LONGTEXT", "TINYTEXT", "MEDIUMBLOB", "MEDIUMTEXT"}))
        return write_keyword(g, "VARCHAR");
      if (whole == "DATETIME") return write_keyword(g, "TIMESTAMP");
      if (whole == "MEDIUMINT") return write_keyword(g, "INT");
      if (one_of(whole, {"DECIMAL32", "DECIMAL64", "DECIMAL128", "DECIMAL256"})) return write_keyword(g, "DECIMAL");
      if (whole == "TIMESTAMPLTZ") return write_keyword(g, "TIMESTAMP WITH LOCAL TIME ZONE");
      return write_stored_type_text(g, name);
    case D::ClickHouse:
      return write_clickhouse_custom(g, n);
    default:
      break;
  }
  write_shared_custom(g, n);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Oracle data types (held as read from Oracle SQL) in Oracle spelling, or
// mapped to the nearest MySQL, PostgreSQL, T-SQL or generic type with the
// loss reported.

namespace varilex {

namespace {

using O = ast::OracleDataType;

// The values serve as positions in the spelling lists given to write_by_family. Reordering them or
// inserting one shifts the meaning of each of those lists.
enum class Family : std::uint8_t { Oracle, MySql, Postgres, Tsql, Other };

// Without a target dialect the types keep their Oracle spelling. Redshift and CockroachDB are not
// counted as PostgreSQL here; like other unlisted dialects they get the generic mapping.
Family family_of(const Generator& g) {
  if (g.dialect() == kNoDialect) return Family::Oracle;
  switch (g.dialect()) {
    case D::Oracle: return Family::Oracle;
    case D::MySQL:
    case D::SingleStore:
    case D::TiDB: return Family::MySql;
    case D::PostgreSQL:
    case D::Materialize: return Family::Postgres;
    case D::TSQL:
    case D::Fabric: return Family::Tsql;
    default: return Family::Other;
  }
}

// The 64-bit parameter takes both unsigned precisions and signed scales unchanged, so a scale of
// -2 prints as -2.
std::string num(std::int64_t n) { return std::to_string(n); }

// "NAME(n, m)" texts built around numbers are written as they stand.
void write_upper(Generator& g, std::string_view text) { g.write(text); }

void write_keyword_with_length(Generator& g, std::string_view name, std::optional<std::uint32_t> length) {
  write_keyword(g, name);
  if (!length.has_value()) return;
  g.write('(');
  g.write(num(*length));
  g.write(')');
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  // Subtracting from the maximum first keeps the test itself from wrapping around; a + b is
  // computed only when it fits.
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

std::uint32_t magnitude(std::int32_t s) {
  // Negation happens in 64 bits because the smallest 32-bit value, -2147483648, has no positive
  // counterpart in 32 bits.
  return s < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(s)) : static_cast<std::uint32_t>(s);
}

// The branches narrow the case step by step: Oracle spelling, negative scale with a precision,
// positive scale with a precision, precision with a scale of zero or none, scale alone, and
// finally neither. Each later branch relies on the earlier ones having returned. Reports come
// before the text, so a refused type writes nothing.
GenStatus write_number(Generator& g, Family f, const O::Number& n) {
  const auto& p = n.precision;
  const auto& s = n.scale;
  if (f == Family::Oracle) {
    write_keyword(g, "NUMBER");
    if (p.has_value() || s.has_value()) {
      g.write('(');
      // Oracle needs a placeholder when only the scale is given: NUMBER(*, 2).
      g.write(p.has_value() ? num(*p) : "*");
      if (s.has_value()) g.write(", " + num(*s));
      g.write(')');
    }
    return gen_ok();
  }
  if (p.has_value() && s.has_value() && *s < 0) {
    // A negative scale rounds to the left of the point, so the number can have more digits than
    // its precision says. NUMBER(5, -2) holds up to 9999900, seven digits, hence 5 + 2 = 7 and
    // DECIMAL(7, 0).
    const std::uint32_t widened = saturating_add(*p, magnitude(*s));
    const std::string declared = num(*p) + ", " + num(*s);
    switch (f) {
      // PostgreSQL takes a negative scale itself, so the declaration is passed on unchanged and
      // nothing is reported.
      case Family::Postgres: write_upper(g, "NUMERIC(" + declared + ")"); return gen_ok();
      case Family::MySql:
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + declared +
                                              ") negative-scale rounding cannot be enforced by MySQL"));
        // MySQL's DECIMAL allows 65 digits, SQL Server's 38. NUMBER(38, -10) widens to 48 digits:
        // DECIMAL(48, 0) here, cut to DECIMAL(38, 0) for T-SQL.
        write_upper(g, "DECIMAL(" + num(std::min<std::uint32_t>(widened, 65)) + ", 0)");
        return gen_ok();
      case Family::Tsql:
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + declared +
                                              ") negative-scale rounding cannot be enforced by T-SQL"));
        write_upper(g, "DECIMAL(" + num(std::min<std::uint32_t>(widened, 38)) + ", 0)");
        return gen_ok();
      default:
        VANTREL_TRY(
            report_unsupported(g, "Oracle NUMBER(" + declared + ") negative-scale rounding may not be supported"));
        write_upper(g, "DECIMAL(" + num(widened) + ", 0)");
        return gen_ok();
    }
  }
  if (p.has_value() && s.has_value() && *s > 0) {
    if (f == Family::MySql || f == Family::Tsql) {
      const std::uint32_t max_precision = f == Family::MySql ? 65 : 38;
      const std::uint32_t max_scale = f == Family::MySql ? 30 : 38;
      const auto scale = static_cast<std::uint32_t>(*s);
      const std::uint32_t kept_scale = std::min(scale, max_scale);
      // Oracle allows a scale larger than the precision, but these targets do not, so the
      // precision is raised to the scale. NUMBER(3, 5) becomes DECIMAL(5, 5). For MySQL NUMBER(38,
      // 35) becomes DECIMAL(38, 30). Both differ from the declaration and are reported.
      const std::uint32_t kept_precision = std::min(max_precision, std::max(*p, kept_scale));
      if (kept_precision != *p || scale > max_scale) {
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + num(*p) + ", " + num(*s) + ") exceeds " +
                                              (f == Family::MySql ? "MySQL" : "T-SQL") + " DECIMAL limits"));
      }
      write_upper(g, "DECIMAL(" + num(kept_precision) + ", " + num(kept_scale) + ")");
      return gen_ok();
    }
    write_upper(g, "DECIMAL(" + num(*p) + ", " + num(*s) + ")");
    return gen_ok();
  }
  if (p.has_value()) {
    // Nine digits, up to 999999999, fit in 32 bits; ten may exceed 2147483647. Eighteen digits fit
    // in 64 bits, nineteen may not. So NUMBER(9) is INT, NUMBER(10) is BIGINT and NUMBER(19) is
    // DECIMAL(19, 0).
    if (*p < 10) {
      write_keyword(g, "INT");
    } else if (*p <= 18) {
      write_keyword(g, "BIGINT");
    } else {
      write_upper(g, "DECIMAL(" + num(*p) + ", 0)");
    }
    return gen_ok();
  }
  if (s.has_value()) {
    VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(*, " + num(*s) + ") has no exact target mapping"));
    write_keyword(g, "DECIMAL");
    return gen_ok();
  }
  // A bare NUMBER can hold fractions, while a bare DECIMAL in MySQL and T-SQL has a scale of 0 and
  // would round them away. The explicit forms leave 35 digits before the point in MySQL and 28 in
  // T-SQL. PostgreSQL's bare NUMERIC has no such limit, so nothing is reported.
  switch (f) {
    case Family::MySql:
      VANTREL_TRY(report_unsupported(g, "Oracle NUMBER without precision or scale has no exact MySQL mapping"));
      write_keyword(g, "DECIMAL(65, 30)");
      return gen_ok();
    case Family::Postgres: write_keyword(g, "NUMERIC"); return gen_ok();
    case Family::Tsql:
      VANTREL_TRY(report_unsupported(g, "Oracle NUMBER without precision or scale has no exact T-SQL mapping"));
      write_keyword(g, "DECIMAL(38, 10)");
      return gen_ok();
    default: write_keyword(g, "DECIMAL"); return gen_ok();
  }
}

GenStatus write_float(Generator& g, Family f, const O::Float& fl) {
  // Oracle counts FLOAT precision in binary digits and defaults to 126. Single precision holds 24
  // bits, so FLOAT(24) stays single and FLOAT(25) becomes double. For T-SQL a plain FLOAT counts
  // as 126, is reported and becomes FLOAT(53). The Oracle branch uses the stored optional, so an
  // omitted precision stays omitted.
  const std::uint32_t p = fl.precision.value_or(126);
  switch (f) {
    case Family::Oracle: write_keyword_with_length(g, "FLOAT", fl.precision); return gen_ok();
    case Family::MySql: write_keyword(g, p < 25 ? "FLOAT" : "DOUBLE"); return gen_ok();
    case Family::Postgres: write_keyword(g, p < 25 ? "REAL" : "DOUBLE PRECISION"); return gen_ok();
    case Family::Tsql:
      if (p > 53) VANTREL_TRY(report_unsupported(g, "Oracle FLOAT(" + num(p) + ") exceeds T-SQL FLOAT precision"));
      write_upper(g, "FLOAT(" + num(std::min<std::uint32_t>(p, 53)) + ")");
      return gen_ok();
    default: write_keyword(g, "DOUBLE PRECISION"); return gen_ok();
  }
}

GenStatus write_character(Generator& g, Family f, const O::Character& c) {
  using C = ast::OracleCharacterKind;
  using S = ast::LengthSemantics;
  if (f == Family::Oracle) {
    // Indexed by the value of the kind, so the order here has to follow the enumerators of
    // OracleCharacterKind.
    static constexpr std::string_view kNames[] = {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2"};
    write_keyword(g, kNames[static_cast<int>(c.kind)]);
    if (c.length.has_value()) {
      g.write('(');
      g.write(num(*c.length));
      if (c.semantics.has_value()) g.write(*c.semantics == S::Byte ? " BYTE" : " CHAR");
      g.write(')');
    }
    return gen_ok();
  }
  // A local copy, since the kind may be replaced for the target. PostgreSQL has no separate
  // national character types, so NCHAR and NVARCHAR2 become CHAR and VARCHAR there.
  C kind = c.kind;
  if (f == Family::Postgres) {
    if (kind == C::NChar) kind = C::Char;
    if (kind == C::NVarChar) kind = C::VarChar;
  }
  const bool char_semantics = c.semantics == S::Char;
  // T-SQL's VARCHAR(n) counts bytes, so a length in characters moves to the national type:
  // VARCHAR2(10 CHAR) is reported and becomes NVARCHAR(10). MySQL and PostgreSQL count characters,
  // so for them it is the BYTE form that is reported. Without explicit semantics neither branch
  // applies.
  if (f == Family::Tsql && char_semantics && (kind == C::Char || kind == C::VarChar)) {
    VANTREL_TRY(report_unsupported(g, "Oracle CHAR length semantics require a national-character approximation in T-SQL"));
    kind = kind == C::Char ? C::NChar : C::NVarChar;
  } else if (c.semantics == S::Byte && (f == Family::MySql || f == Family::Postgres)) {
    VANTREL_TRY(report_unsupported(g, "Oracle BYTE character length semantics cannot be enforced by the target type"));
  }
  switch (kind) {
    // Oracle's CHAR without a length is one character long, and the 1 is written out so that the
    // target's own default plays no part. The varying kinds keep a missing length missing.
    case C::Char: write_keyword_with_length(g, "CHAR", c.length.value_or(1)); break;
    case C::VarChar: write_keyword_with_length(g, "VARCHAR", c.length); break;
    case C::NChar: write_keyword_with_length(g, "NCHAR", c.length.value_or(1)); break;
    case C::NVarChar: write_keyword_with_length(g, "NVARCHAR", c.length); break;
  }
  return gen_ok();
}

GenStatus write_timestamp(Generator& g, Family f, const O::Timestamp& t) {
  using Z = ast::OracleTimeZone;
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "TIMESTAMP", t.precision);
    if (t.timezone == Z::WithTimeZone) write_keyword(g, " WITH TIME ZONE");
    if (t.timezone == Z::WithLocalTimeZone) write_keyword(g, " WITH LOCAL TIME ZONE");
    return gen_ok();
  }
  std::uint32_t p = t.precision.value_or(6);
  // The generic family has no known maximum, so its precision passes unclamped. For the others
  // TIMESTAMP(9) is reported and reduced to 6 digits, or 7 for T-SQL.
  if (f != Family::Other) {
    VANTREL_ASSIGN_OR_RETURN(p, clamp_oracle_timestamp_precision(g, t.precision, f == Family::Tsql ? 7 : 6));
  }
  // Built even when the source gave no precision, because the defaults differ: Oracle's is 6,
  // MySQL's DATETIME has 0 and T-SQL's DATETIME2 has 7.
  const std::string digits = "(" + num(p) + ")";
  const auto local_message = [&g](std::string_view text) { return report_unsupported(g, text); };
  switch (f) {
    case Family::Postgres:
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE has only an approximate PostgreSQL mapping"));
      write_upper(g, (t.timezone == Z::None ? "TIMESTAMP" : "TIMESTAMPTZ") + digits);
      return gen_ok();
    case Family::MySql:
      if (t.timezone == Z::WithTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH TIME ZONE loses its time zone in MySQL"));
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE has only an approximate MySQL mapping"));
      // MySQL's TIMESTAMP is converted to and from the session time zone, which comes closest to
      // Oracle's local time zone type. The other two kinds become DATETIME, and the one with a
      // zone has been reported above.
      write_upper(g, (t.timezone == Z::WithLocalTimeZone ? "TIMESTAMP" : "DATETIME") + digits);
      return gen_ok();
    case Family::Tsql:
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE loses session time-zone semantics in T-SQL"));
      write_upper(g, (t.timezone == Z::WithTimeZone ? "DATETIMEOFFSET" : "DATETIME2") + digits);
      return gen_ok();
    default:
      write_upper(g, (t.timezone == Z::None ? "TIMESTAMP" : "TIMESTAMPTZ") + digits);
      return gen_ok();
  }
}

GenStatus write_interval_year_to_month(Generator& g, Family f, const O::IntervalYearToMonth& i) {
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "INTERVAL YEAR", i.year_precision);
    write_keyword(g, " TO MONTH");
    return gen_ok();
  }
  // These targets have no interval column type, so the value is kept as text and the change is
  // reported. The remaining families get an interval type without the leading precision, which is
  // reported only if the source gave one.
  if (f == Family::MySql || f == Family::Tsql) {
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL YEAR TO MONTH has no native target column type"));
    write_keyword(g, "VARCHAR(30)");
    return gen_ok();
  }
  if (i.year_precision.has_value())
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL YEAR leading precision cannot be preserved"));
  write_keyword(g, "INTERVAL YEAR TO MONTH");
  return gen_ok();
}

GenStatus write_interval_day_to_second(Generator& g, Family f, const O::IntervalDayToSecond& i) {
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "INTERVAL DAY", i.day_precision);
    // The leading space lets the phrase act as a name with its own length, so the second precision
    // lands behind SECOND: INTERVAL DAY(2) TO SECOND(6).
    write_keyword_with_length(g, " TO SECOND", i.fractional_seconds_precision);
    return gen_ok();
  }
  if (f == Family::MySql || f == Family::Tsql) {
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL DAY TO SECOND has no native target column type"));
    write_keyword(g, "VARCHAR(30)");
    return gen_ok();
  }
  if (i.day_precision.has_value())
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL DAY leading precision cannot be preserved"));
  write_keyword_with_length(g, "INTERVAL", i.fractional_seconds_precision);
  write_keyword(g, " DAY TO SECOND");
  return gen_ok();
}

// The spelling of the types with one fixed form per family: Oracle,
// MySQL, PostgreSQL, T-SQL, other.
void write_by_family(Generator& g, Family f, std::initializer_list<std::string_view> spellings) {
  // There is no bounds check: a list needs one spelling for each Family value, in the order of
  // that enum. T-SQL, for example, takes the fourth entry.
  write_keyword(g, spellings.begin()[static_cast<int>(f)]);
}

}  // namespace

vantrel::Result<std::uint32_t, SqlError> clamp_oracle_timestamp_precision(Generator& g,
                                                                         std::optional<std::uint32_t> precision,
                                                                         std::uint32_t maximum) {
  // A missing precision counts as Oracle's default of 6, so it can exceed a smaller maximum too.
  // The maximum is returned only if report_unsupported lets generation continue; otherwise its
  // error goes to the caller in place of a number.
  const std::uint32_t p = precision.value_or(6);
  if (p <= maximum) return p;
  VANTREL_TRY(report_unsupported(g, "Oracle timestamp precision " + num(p) + " exceeds the target maximum of " +
                                        num(maximum)));
  return maximum;
}

// Settles the family once and passes it to the writers. T in this function names the Oracle tags
// and hides the file-wide T for the general data type tags.
GenStatus generate_oracle_data_type(Generator& g, const ast::OracleDataType& type) {
  using T = O::Tag;
  const Family f = family_of(g);
  switch (type.tag()) {
    case T::Number: return write_number(g, f, *type.get_if<O::Number>());
    case T::Float: return write_float(g, f, *type.get_if<O::Float>());
    case T::Character: return write_character(g, f, *type.get_if<O::Character>());
    case T::Timestamp: return write_timestamp(g, f, *type.get_if<O::Timestamp>());
    case T::IntervalYearToMonth: return write_interval_year_to_month(g, f, *type.get_if<O::IntervalYearToMonth>());
    case T::IntervalDayToSecond: return write_interval_day_to_second(g, f, *type.get_if<O::IntervalDayToSecond>());
    case T::BinaryFloat: write_by_family(g, f, {"BINARY_FLOAT", "FLOAT", "REAL", "REAL", "FLOAT"}); return gen_ok();
    case T::BinaryDouble:
      write_by_family(g, f, {"BINARY_DOUBLE", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "DOUBLE"});
      return gen_ok();
    // Oracle's DATE also holds the time of day to the second, so a plain DATE elsewhere would lose
    // it. The targets get a date-time type without fractional seconds instead.
    case T::Date: write_by_family(g, f, {"DATE", "DATETIME", "TIMESTAMP(0)", "DATETIME2(0)", "TIMESTAMP(0)"}); return gen_ok();
    case T::Clob:
      // The national flag changes the result only for Oracle and T-SQL; in the other families both
      // lists have the same entry.
      if (type.get_if<O::Clob>()->national) {
        write_by_family(g, f, {"NCLOB", "LONGTEXT", "TEXT", "NVARCHAR(MAX)", "TEXT"});
      } else {
        write_by_family(g, f, {"CLOB", "LONGTEXT", "TEXT", "VARCHAR(MAX)", "TEXT"});
      }
      return gen_ok();
    case T::Blob: write_by_family(g, f, {"BLOB", "LONGBLOB", "BYTEA", "VARBINARY(MAX)", "BLOB"}); return gen_ok();
    case T::Long:
      if (type.get_if<O::Long>()->raw) {
        write_by_family(g, f, {"LONG RAW", "LONGBLOB", "BYTEA", "VARBINARY(MAX)", "BLOB"});
      } else {
        write_by_family(g, f, {"LONG", "LONGTEXT", "TEXT", "VARCHAR(MAX)", "TEXT"});
      }
      return gen_ok();
    case T::Raw: {
      const auto length = type.get_if<O::Raw>()->length;
      if (f == Family::Postgres) {
        // BYTEA takes no length, so RAW(16) loses its limit and is reported, whereas RAW without a
        // length passes silently. The families below keep the limit as VARBINARY(16).
        if (length.has_value()) VANTREL_TRY(report_unsupported(g, "Oracle RAW length constraint is lost in PostgreSQL"));
        write_keyword(g, "BYTEA");
        return gen_ok();
      }
      write_keyword_with_length(g, f == Family::Oracle ? "RAW" : "VARBINARY", length);
      return gen_ok();
    }
    case T::RowId:
      if (f != Family::Oracle) {
        VANTREL_TRY(report_unsupported(g, "Oracle ROWID physical row identity is reduced to its text representation"));
        // The text form of an Oracle extended ROWID is 18 characters long.
        write_keyword(g, "CHAR(18)");
      } else {
        write_keyword(g, "ROWID");
      }
      return gen_ok();
  }
  return gen_ok();
}

}  // namespace varilex

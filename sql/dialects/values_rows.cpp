#include "sql/dialects/values_rows.h"

namespace varilex {

ValuesRows values_rows(DialectType type) {
  using D = DialectType;
  using S = ValuesRowsStart;
  using F = ValuesRowsFrom;
  switch (type) {
    // The engines of PostgreSQL's grammar and SQLite refuse FROM VALUES
    // (...) and take the rows as a query; SQLite takes no names after a
    // derived table's alias.
    case D::PostgreSQL: case D::Materialize: case D::RisingWave: case D::CockroachDB:
      return {S::Parenthesis, true, true};
    case D::SQLite:
      return {S::Parenthesis, true, true, F::RenameBySelect};
    // In the MySQL family VALUES(col) is also a function (of ON DUPLICATE
    // KEY UPDATE): MySQL's rows say ROW, the others have no rows form
    // there, nor in FROM; ClickHouse has none (its FROM values(...) is a
    // table function). Every derived table of MySQL needs an alias.
    case D::MySQL:
      return {S::RowKeyword, true, true, F::NameOthers};
    case D::SingleStore: case D::TiDB: case D::Doris: case D::StarRocks: case D::ClickHouse:
      return {S::None, false, false, F::Selects};
    // BigQuery has no VALUES rows; Redshift's are only INSERT's.
    case D::BigQuery: case D::Redshift:
      return {S::Parenthesis, false, false, F::Selects};
    // T-SQL's table value constructor is a derived table.
    case D::TSQL: case D::Fabric:
      return {S::Parenthesis, true, false, F::NameAll};
    case D::Generic: case D::Snowflake: case D::Trino: case D::Presto: case D::Athena:
      return {S::Parenthesis, true, false};
    default:
      return type == kNoDialect ? values_rows(D::Generic) : ValuesRows{};
  }
}

}  // namespace varilex

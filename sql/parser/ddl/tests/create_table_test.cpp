// CREATE TABLE: the statement's forms in the dialects that write them. Each
// case names the SQL, its dialect and a piece of the tree it must give (or
// the exact error, or "kept as text" for a statement returned as written).
#include <gtest/gtest.h>

#include "sql/parser/ddl/tests/create_table_fixture.h"
#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex {
namespace {

void expect_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    return testing::create_table_outcome(sql, dialect);
  });
}

TEST(CreateTable, ColumnsAndConstraints) {
  expect_cases({
      {"", "CREATE TABLE t (a INT NOT NULL, b TEXT)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"},"nullable":false,"constraint_order":["NotNull"]},{"name":{"name":"b"},"data_type":{"data_type":"text"}}]}})j"},
      {"postgres", "CREATE TEMPORARY TABLE IF NOT EXISTS s.t (a INT)",
       R"j("name":{"name":{"name":"t"},"schema":{"name":"s"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"if_not_exists":true,"temporary":true})j"},
      {"sqlite", "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT UNIQUE)",
       R"j("primary_key":true,"auto_increment":true,"constraint_order":["PrimaryKey","AutoIncrement"]},{"name":{"name":"b"},"data_type":{"data_type":"text"},"unique":true,"constraint_order":["Unique"]})j"},
      {"tsql", "CREATE TABLE dbo.t (id INT IDENTITY(1,2) PRIMARY KEY, n INT NULL)",
       R"j("auto_increment_start":{"literal":{"literal_type":"number","value":"1"}},"auto_increment_increment":{"literal":{"literal_type":"number","value":"2"}}},{"name":{"name":"n"},"data_type":{"data_type":"int"},"nullable":true,"constraint_order":["Null"]})j"},
      // A string value keeps its inner quote as one character.
      {"snowflake", "CREATE TABLE t (a INT DEFAULT 0, b STRING COMMENT 'it''s')",
       R"j("default":{"literal":{"literal_type":"number","value":"0"}},"constraint_order":["Default"]},{"name":{"name":"b"},"data_type":{"data_type":"string"},"constraints":[{"Comment":"it's"}])j"},
      {"postgres", "CREATE TABLE \"T\" (\"A\" INT)", R"j("name":{"name":{"name":"T","quoted":true}},"columns":[{"name":{"name":"A","quoted":true})j"},
      // T-SQL names its DEFAULT constraint; the column has no field for that
      // name, so the statement is kept as written.
      {"tsql", "CREATE TABLE t (a INT CONSTRAINT df_a DEFAULT 0)", "kept as text"},
      {"tsql", "CREATE TABLE t (a INT CONSTRAINT pk_a PRIMARY KEY)", R"j("primary_key_constraint_name":"pk_a")j"},
      // Outside ClickHouse DEFAULT reads one operand: the error names the
      // operator and what to write instead.
      {"postgres", "CREATE TABLE t (a INT DEFAULT 1 + 2)",
       "ERR 1:34 [32,33) Expected a column option after the DEFAULT value, got Plus ('+'): write DEFAULT (expression) "
       "for a value with operators"},
      {"postgres", "CREATE TABLE t (a INT DEFAULT (1 + 2))", R"j("default":{"paren":{"this":{"add":)j"},
      {"postgres", "CREATE TABLE t (a INT", "ERR 1:22 [18,21) Expected RParen, got end of input ('') near [(a INT]"},
      {"", "CREATE TABLE (a INT)", "ERR 1:15 [13,14) Expected identifier, got LParen"},
      // The COLLATE after the type is the column's collation, not part of the
      // type's name; a string collation stays folded into the type.
      {"postgres", "CREATE TABLE t (a TEXT COLLATE \"C\" NOT NULL)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"text"},"nullable":false,"constraints":[{"Collate":{"name":"C","quoted":true}}],"constraint_order":["Collate","NotNull"]}]}})j"},
      {"postgres", "CREATE TABLE t (a VARCHAR(5) COLLATE pg_catalog.\"de\")",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"var_char","length":5},"constraints":[{"Collate":{"name":"pg_catalog.\"de\""}}],"constraint_order":["Collate"]}]}})j"},
      {"mysql", "CREATE TABLE t (a VARCHAR(5) COLLATE 'utf8mb4_bin')",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"custom","name":"VARCHAR(5) COLLATE 'utf8mb4_bin'"}}]}})j"},
      {"postgres", "CREATE TABLE t (a TEXT COLLATE)", "ERR 1:32 [30,31) Expected identifier, got RParen"},
      // ClickHouse names the cluster the table is made on before the columns.
      {"clickhouse", "CREATE TABLE t ON CLUSTER c (a Int8)", R"j("on_cluster":{"this":{"identifier":{"name":"c"}}})j"},
  });
}

// A computed column: AS ( expression ) everywhere; T-SQL also takes a bare
// expression after AS, with the persistence words after either.
TEST(CreateTable, ComputedColumns) {
  expect_cases({
      {"tsql", "CREATE TABLE t (d DATE, y AS YEAR(d))",
       R"j({"name":{"name":"y"},"data_type":{"data_type":"custom","name":""},"constraints":[{"ComputedColumn":{"expression":{"year":{"this":{"column":{"name":{"name":"d"}}}}}}}],"constraint_order":["ComputedColumn"]})j"},
      {"tsql", "CREATE TABLE t (a INT, b INT, y AS (a + b) PERSISTED)",
       R"j("constraints":[{"ComputedColumn":{"expression":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}},"persisted":true,"persistence_kind":"PERSISTED"}}])j"},
      {"tsql", "CREATE TABLE t (a INT, y AS a * 2 PERSISTED NOT NULL, z INT)",
       R"j("persisted":true,"not_null":true,"persistence_kind":"PERSISTED"}}],"constraint_order":["ComputedColumn"]},{"name":{"name":"z"})j"},
      // The parentheses around the whole expression are the clause's; an
      // expression that only starts with one keeps it.
      {"tsql", "CREATE TABLE t (a INT, b INT, y AS (a + b) * 2)",
       R"j("expression":{"mul":{"left":{"paren":{"this":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":{"column":{"name":{"name":"b"}}}}}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}}])j"},
      {"tsql", "CREATE TABLE t (a INT, y AS ((a)))", R"j("expression":{"paren":{"this":{"column":{"name":{"name":"a"}}}}}}}])j"},
      // Elsewhere AS without "(" records nothing, and the expression stops
      // the list.
      {"postgres", "CREATE TABLE t (a INT, y AS a)", "ERR 1:30 [28,29) Expected RParen, got Var ('a') near [, y AS a)]"},
  });
}

TEST(CreateTable, FromQueryAndOtherTables) {
  expect_cases({
      {"", "CREATE TABLE t AS SELECT 1 AS x",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"as_select":{"select":{"expressions":[{"alias":{"this":{"literal":{"literal_type":"number","value":"1"}},"alias":{"name":"x"},"alias_explicit_as":true}}]}}}})j"},
      {"snowflake", "CREATE OR REPLACE TRANSIENT TABLE t AS SELECT * FROM s",
       R"j("or_replace":true,"table_modifier":"TRANSIENT","as_select":{"select":{"expressions":[{"star":{}}],"from":)j"},
      {"postgres", "CREATE TABLE t AS (SELECT 1)", R"j("as_select_parenthesized":true)j"},
      {"postgres", "CREATE UNLOGGED TABLE t AS SELECT 1 WITH NO DATA", R"j("table_modifier":"UNLOGGED")j"},
      {"postgres", "CREATE UNLOGGED TABLE t AS SELECT 1 WITH NO DATA", R"j("with_data":false)j"},
      // A reserved word is no option key: WITH (NOT=1) would read back as nothing.
      {"postgres", "CREATE UNLOGGED TABLE t NOT 1", "stopped at NOT"},
      {"snowflake", "CREATE TABLE t COPY GRANTS AS SELECT 1", R"j("copy_grants":true)j"},
      {"snowflake", "CREATE TABLE t CLONE s", R"j("clone_source":{"name":{"name":"s"}}}})j"},
      {"databricks", "CREATE TABLE t SHALLOW CLONE s", R"j("clone_source":{"name":{"name":"s"}},"shallow_clone":true)j"},
      {"snowflake", "CREATE TABLE t LIKE s", R"j("constraints":[{"Like":{"source":{"name":{"name":"s"}}}}])j"},
      // ClickHouse EMPTY AS has no field: the statement is kept as written.
      {"clickhouse", "CREATE TABLE t EMPTY AS SELECT 'a''b'", R"j({"raw":{"sql":"CREATE TABLE t EMPTY AS SELECT 'a''b'"}})j"},
  });
}

TEST(CreateTable, OptionsAfterTheColumns) {
  expect_cases({
      {"postgres", "CREATE TEMPORARY TABLE t (a INT) ON COMMIT DELETE ROWS", R"j("temporary":true,"on_commit":"DeleteRows")j"},
      {"postgres", "CREATE TABLE t (a INT) INHERITS (p, q)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"inherits":[{"name":{"name":"p"}},{"name":{"name":"q"}}]}})j"},
      // The partition key keeps its blanks as written.
      {"postgres", "CREATE TABLE t (d DATE) PARTITION BY RANGE (EXTRACT(YEAR FROM d))",
       R"j({"raw":{"sql":"PARTITION BY RANGE (EXTRACT(YEAR FROM d))"}})j"},
      {"bigquery", "CREATE TABLE d.t (a INT64) PARTITION BY a",
       R"j("properties":[{"partition_by_property":{"expressions":[{"column":{"name":{"name":"a"}}}]}}])j"},
      // BigQuery's own order: PARTITION BY, CLUSTER BY, then OPTIONS.
      {"bigquery", "CREATE TABLE d.t (a INT64, d DATE) PARTITION BY d CLUSTER BY a OPTIONS (description = 'x')",
       R"j({"cluster_by_columns_property":{"columns":[{"name":"a"}]}},{"options_property":{"entries":[{"key":{"name":"description"},"value":{"literal":{"literal_type":"string","value":"x"}}}]}}])j"},
      {"bigquery", "CREATE EXTERNAL TABLE d.t OPTIONS (format = 'CSV')",
       R"j("options_property":{"entries":[{"key":{"name":"format"},"value":{"literal":{"literal_type":"string","value":"CSV"}}}]})j"},
      {"mysql", "CREATE TABLE t (a INT) COMMENT 'x'",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"properties":[{"schema_comment_property":{"this":{"literal":{"literal_type":"string","value":"x"}}}}]}})j"},
      {"redshift", "CREATE TABLE t (a INT) DISTKEY(a) SORTKEY(a, b) DISTSTYLE KEY",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"properties":[{"dist_key_property":{"this":{"identifier":{"name":"a"}}}},{"sort_key_property":{"this":{"tuple":{"expressions":[{"identifier":{"name":"a"}},{"identifier":{"name":"b"}}]}}}},{"dist_style_property":{"this":{"var":{"this":"KEY"}}}}]}})j"},
      // Attributes before AS are kept after the query.
      {"redshift", "CREATE TABLE t DISTSTYLE EVEN AS SELECT 1",
       R"j("post_table_properties":[{"dist_style_property":{"this":{"var":{"this":"EVEN"}}}}])j"},
      {"snowflake", "CREATE DYNAMIC TABLE t TARGET_LAG = '1 hour' WAREHOUSE = wh AS SELECT 1",
       R"j("with_properties":[["TARGET_LAG","'1 hour'"],["WAREHOUSE","wh"]])j"},
      // Options the Snowflake reader knows, then the ones it leaves to the
      // raw option form: all of them are kept, in the written order.
      {"snowflake",
       "CREATE DYNAMIC TABLE t TARGET_LAG = '1 hour' WAREHOUSE = wh COMMENT = 'it''s' REFRESH_MODE = AUTO AS SELECT 1",
       R"j("with_properties":[["TARGET_LAG","'1 hour'"],["WAREHOUSE","wh"],["COMMENT","'it''s'"],["REFRESH_MODE","AUTO"]])j"},
      // RANGE and LIST partitions of the MySQL family and Doris become
      // partition trees; other methods stay text.
      {"mysql", "CREATE TABLE t (a INT) PARTITION BY RANGE (a) (PARTITION p0 VALUES LESS THAN (10), PARTITION p1 VALUES LESS THAN MAXVALUE)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"properties":[{"partition_by_range_property":{"partition_expressions":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}}]}},"create_expressions":{"tuple":{"expressions":[{"partition":{"expressions":[{"partition_range":{"this":{"identifier":{"name":"p0"}},"expressions":[{"literal":{"literal_type":"number","value":"10"}}]}}]}},{"partition":{"expressions":[{"partition_range":{"this":{"identifier":{"name":"p1"}},"expressions":[{"identifier":{"name":"MAXVALUE"}}]}}]}}]}}}}]}})j"},
      {"tidb", "CREATE TABLE t (r CHAR(2)) PARTITION BY LIST (r) (PARTITION pe VALUES IN ('NY', 'NJ'))",
       R"j("properties":[{"partition_by_list_property":{"partition_expressions":{"tuple":{"expressions":[{"column":{"name":{"name":"r"}}}]}},"create_expressions":{"tuple":{"expressions":[{"partition":{"expressions":[{"partition_list":{"this":{"identifier":{"name":"pe"}},"expressions":[{"literal":{"literal_type":"string","value":"NY"}},{"literal":{"literal_type":"string","value":"NJ"}}]}}]}}]}}}}])j"},
      // The key alone, with no partitions listed.
      {"doris", "CREATE TABLE t (d DATE) PARTITION BY RANGE (d) DISTRIBUTED BY HASH (d)",
       R"j({"partition_by_range_property":{"partition_expressions":{"tuple":{"expressions":[{"column":{"name":{"name":"d"}}}]}}}})j"},
      {"mysql", "CREATE TABLE t (a INT) PARTITION BY HASH (a)", R"j({"raw":{"sql":"PARTITION BY HASH (a)"}})j"},
      // The options of a USING data source are kept apart from the table
      // properties of TBLPROPERTIES, each list marked by its clause.
      {"spark", "CREATE TABLE t (a INT) USING parquet OPTIONS ('path' = '/x')",
       R"j({"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"path"}},"right":{"literal":{"literal_type":"string","value":"/x"}}}}],"data_source_options":true}})j"},
      {"databricks", "CREATE TABLE t (a INT) USING csv OPTIONS (header = 'true')", R"j("data_source_options":true}})j"},
      {"spark", "CREATE TABLE t (a INT) USING parquet TBLPROPERTIES ('k' = 'v')",
       R"j({"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"k"}},"right":{"literal":{"literal_type":"string","value":"v"}}}}]}}])j"},
      {"databricks", "CREATE TABLE t (a INT) USING csv OPTIONS ('a' = '1') TBLPROPERTIES ('b' = '2')",
       R"j({"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"a"}},"right":{"literal":{"literal_type":"string","value":"1"}}}}],"data_source_options":true}},{"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"b"}},"right":{"literal":{"literal_type":"string","value":"2"}}}}]}}])j"},
      // A BigQuery TIMESTAMP column is a point in time; DATETIME is not.
      {"bigquery", "CREATE TABLE d.t (created_at TIMESTAMP)",
       R"j("columns":[{"name":{"name":"created_at"},"data_type":{"data_type":"timestamp","timezone":true}}])j"},
  });
}

// Text kept as written reads back as the same SQL: quotes, doubled quotes,
// backticks and backslashes stay as they stand.
TEST(CreateTable, KeptTextKeepsQuotes) {
  expect_cases({
      {"postgres", R"s(CREATE TABLE t (d TEXT) PARTITION BY LIST ("D", 'it''s', 'a\b'))s",
       R"j({"raw":{"sql":"PARTITION BY LIST (\"D\", 'it''s', 'a\\b')"}})j"},
      {"clickhouse", R"s(CREATE OR REPLACE TABLE t EMPTY AS SELECT 'it''s', "q", `c`, 'a\b')s",
       R"j({"raw":{"sql":"CREATE OR REPLACE TABLE t EMPTY AS SELECT 'it''s', \"q\", `c`, 'a\\b'"}})j"},
      {"snowflake", R"s(CREATE DYNAMIC TABLE t TARGET_LAG = 'it''s' WAREHOUSE = "W h" AS SELECT 1)s",
       R"j("with_properties":[["TARGET_LAG","'it''s'"],["WAREHOUSE","\"W h\""]])j"},
      {"teradata", R"s(CREATE TABLE t, FALLBACK, MAP = "m'x", DEFAULT MERGEBLOCKRATIO (a INT))s",
       R"j("teradata_post_name_options":["FALLBACK","MAP = \"m'x\"","DEFAULT MERGEBLOCKRATIO"])j"},
  });
}

// Table constraints stand among the columns, with or without a CONSTRAINT
// name.
TEST(CreateTable, ConstraintsAmongTheColumns) {
  expect_cases({
      {"postgres", "CREATE TABLE t (a INT, CONSTRAINT pk PRIMARY KEY (a))",
       R"j("constraints":[{"PrimaryKey":{"name":{"name":"pk"},"columns":[{"name":"a"}],"modifiers":{},"has_constraint_keyword":true}}])j"},
      {"", "CREATE TABLE t (a INT, UNIQUE (a))",
       R"j("constraints":[{"Unique":{"columns":[{"name":"a"}],"columns_parenthesized":true,"modifiers":{}}}])j"},
      // PARTITION OF takes its bound after FOR VALUES.
      {"postgres", "CREATE TABLE t PARTITION OF p FOR VALUES IN (1)",
       R"j("partition_bound_spec":{"this":{"literal":{"literal_type":"number","value":"1"}}})j"},
  });
}

// A deeply nested CHECK or DEFAULT meets the depth guard instead of
// overflowing the stack.
TEST(CreateTable, DeepConstraintExpressions) {
  ComplexityGuardOptions limits = ComplexityGuardOptions::unlimited();
  limits.max_parser_depth = 1024;
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  for (const std::string& sql : {"CREATE TABLE t (a INT CHECK (a > " + deep + "))", "CREATE TABLE t (a INT DEFAULT " + deep + ")"}) {
    Parser p = testing::parser_for(sql, "postgres", limits);
    p.cursor = 1;
    auto r = parse_create_table_body(p, false, false, {}, std::nullopt);
    ASSERT_FALSE(r.ok()) << sql.substr(0, 40);
    EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
  }
}

}  // namespace
}  // namespace varilex

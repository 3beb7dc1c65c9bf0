// The CREATE TABLE body: which element each leading word starts, and the
// LIKE, index, projection, period and INITIALLY elements read there.
#include <gtest/gtest.h>

#include "sql/parser/ddl/tests/create_table_fixture.h"
#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex {
namespace {

// Runs whole CREATE TABLE statements through the parser and compares each outcome with an expected
// text. A row gives the dialect, the statement and the expectation, which is a piece of the
// compact JSON tree, an exact error, or "kept as text" for a statement that falls back to its
// source text. The tests differ only in their tables, and all of them go through this helper, so
// rows of several dialects can share a table. Many JSON pieces start or stop in the middle of an
// object, so a row vouches only for the part it spells out.
void expect_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    return testing::create_table_outcome(sql, dialect);
  });
}

// The MySQL row closes the columns array right after `a`, so it also proves that the trailing
// comma adds no second element. The ClickHouse piece stops inside the first column and shows only
// that the comma is accepted.
TEST(TableElementList, EmptyBodyAndTrailingComma) {
  expect_cases({
      {"postgres", "CREATE TABLE t ()", R"j({"create_table":{"name":{"name":{"name":"t"}}}})j"},
      {"mysql", "CREATE TABLE t (a INT, )", R"j("columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8,)", R"j("columns":[{"name":{"name":"a"})j"},
  });
}

// A word that starts an element only in some positions is a column name
// elsewhere.
TEST(TableElementList, ColumnsNamedLikeElementWords) {
  // The leading word alone cannot settle what an element is: `key INT` is a column here, while
  // `KEY k (a)` in the MySQL index cases is an index. The first row closes the array to prove that
  // one typed column was read; the other two check just the name.
  expect_cases({
      {"mysql", "CREATE TABLE t (key INT)", R"j("columns":[{"name":{"name":"key"},"data_type":{"data_type":"int"}}])j"},
      {"postgres", "CREATE TABLE t (check INT)", R"j("columns":[{"name":{"name":"check"})j"},
      {"postgres", "CREATE TABLE t (period INT)", R"j("columns":[{"name":{"name":"period"})j"},
  });
}

// An index with plain column names fills "columns". As soon as a part has a prefix length or an
// order, all parts move to "key_parts": `(a(10), b DESC)` gives a with prefix_length "10", held as
// text, and b with desc true. "use_key_keyword" appears when the element was written with KEY and
// is left out for INDEX, so the spelling can be told apart later.
TEST(TableElementList, MySqlIndexes) {
  // Error texts give the token's half-open offsets, counted from 0, and a column that is its end
  // plus one. In `INDEX i a)` the stray `a` covers [31,32), hence 1:33. For `KEY_BLOCK_SIZE = x`
  // the error falls on the option's name at [33,47), not on x: without a number it is not taken as
  // an option, so the index ends before it and a closing parenthesis is expected there.
  expect_cases({
      {"mysql", "CREATE TABLE t (a INT, KEY (a))",
       R"j("constraints":[{"Index":{"columns":[{"name":"a"}],"modifiers":{},"use_key_keyword":true}}])j"},
      {"mysql", "CREATE TABLE t (a INT, KEY k (a))",
       R"j("constraints":[{"Index":{"name":{"name":"k"},"columns":[{"name":"a"}],"modifiers":{},"use_key_keyword":true}}])j"},
      {"mysql", "CREATE TABLE t (a INT, b INT, INDEX idx (a, b))",
       R"j("constraints":[{"Index":{"name":{"name":"idx"},"columns":[{"name":"a"},{"name":"b"}],"modifiers":{}}}])j"},
      // A prefix length or an order keeps every key part.
      {"mysql", "CREATE TABLE t (a TEXT, b INT, INDEX idx (a(10), b DESC))",
       R"j({"Index":{"name":{"name":"idx"},"key_parts":[{"expression":{"identifier":{"name":"a"}},"prefix_length":"10"},{"expression":{"identifier":{"name":"b"}},"desc":true}],"modifiers":{}}})j"},
      // The type written before the columns wins over the one after them.
      {"mysql", "CREATE TABLE t (a INT, INDEX USING BTREE (a) USING HASH)",
       R"j("modifiers":{"using":"BTREE","using_before_columns":true})j"},
      {"mysql", "CREATE TABLE t (a INT, INDEX i USING HASH (a))", R"j("modifiers":{"using":"HASH","using_before_columns":true})j"},
      {"mysql", "CREATE TABLE t (body TEXT, FULLTEXT ft (body))",
       R"j({"Index":{"name":{"name":"ft"},"columns":[{"name":"body"}],"kind":"FULLTEXT","modifiers":{}}})j"},
      {"mysql", "CREATE TABLE t (g GEOMETRY, SPATIAL KEY (g))", R"j("kind":"SPATIAL","modifiers":{},"use_key_keyword":true)j"},
      {"tsql", "CREATE TABLE t (a INT, INDEX ix NONCLUSTERED (a))",
       R"j({"Index":{"name":{"name":"ix"},"columns":[{"name":"a"}],"modifiers":{"clustered":"NONCLUSTERED"}}})j"},
      {"mysql", "CREATE TABLE t (a INT, INDEX i a)", "ERR 1:33 [31,32) Expected LParen, got Var ('a') near [, INDEX i a)]"},
      // Options after the key parts, in any order.
      {"mysql", "CREATE TABLE t (a INT, KEY k (a) USING BTREE COMMENT 'it''s' VISIBLE)",
       R"j("modifiers":{"using":"BTREE","comment":"it's","visible":true})j"},
      {"mysql", "CREATE TABLE t (a INT, KEY k (a) INVISIBLE USING HASH)", R"j("modifiers":{"using":"HASH","visible":false})j"},
      // KEY_BLOCK_SIZE has no place in the tree: the statement keeps its text.
      {"mysql", "CREATE TABLE t (a INT, KEY k (a) KEY_BLOCK_SIZE = 8)", "kept as text"},
      {"mysql", "CREATE TABLE t (a INT, UNIQUE KEY k (a) KEY_BLOCK_SIZE 4 COMMENT 'c')", "kept as text"},
      {"mysql", "CREATE TABLE t (a INT, KEY k (a) KEY_BLOCK_SIZE = x)",
       "ERR 1:48 [33,47) Expected RParen, got Var ('KEY_BLOCK_SIZE') near [(a) KEY_BLOCK_SIZE = x)]"},
  });
}

// LIKE options keep their written order but their names are upper-cased, so `defaults` becomes
// DEFAULTS. A false flag is left out of the compact JSON, which is why INITIALLY immediate shows
// an empty object where DEFERRED shows deferred true.
TEST(TableElementList, LikePeriodAndInitially) {
  expect_cases({
      {"postgres", "CREATE TABLE t (a INT, LIKE src INCLUDING defaults excluding Indexes)",
       R"j({"Like":{"source":{"name":{"name":"src"}},"options":[["Including","DEFAULTS"],["Excluding","INDEXES"]]}})j"},
      {"postgres", "CREATE TABLE t (LIKE s.src)", R"j({"Like":{"source":{"name":{"name":"src"},"schema":{"name":"s"}})j"},
      {"tsql", "CREATE TABLE t (a DATETIME2, b DATETIME2, PERIOD FOR SYSTEM_TIME (a, b))",
       R"j({"PeriodForSystemTime":{"start_col":{"name":"a"},"end_col":{"name":"b"}}})j"},
      {"tsql", "CREATE TABLE t (a DATETIME2, PERIOD FOR SYSTEM_TIME (a b))",
       "ERR 1:57 [55,56) Expected Comma, got Var ('b') near [SYSTEM_TIME (a b))]"},
      {"postgres", "CREATE TABLE t (a INT, INITIALLY DEFERRED)", R"j({"InitiallyDeferred":{"deferred":true}})j"},
      {"postgres", "CREATE TABLE t (a INT, INITIALLY immediate)", R"j({"InitiallyDeferred":{}})j"},
      {"postgres", "CREATE TABLE t (a INT, INITIALLY LATER)", "ERR 1:39 [33,38) Expected DEFERRED or IMMEDIATE after INITIALLY"},
  });
}

// One ClickHouse statement appears twice because a row can check a single piece: first the start
// of the expression, then the granularity. TYPE and GRANULARITY are optional, as `INDEX i a`
// shows, but the expression is not. In `INDEX i)` the error falls on the closing parenthesis at
// [31,32), where the expression should have begun.
TEST(TableElementList, ClickHouseIndexesAndProjections) {
  // A projection in parentheses is parsed into a select tree, the INDEX form becomes raw text, and
  // a bare name gets a null expression. The raw text is put together again rather than cut out of
  // the source: `SETTINGS (x` comes back as `SETTINGS(x`, without the space. Expected texts must
  // follow that spacing.
  expect_cases({
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8, INDEX i a + b TYPE minmax GRANULARITY 4)",
       R"j({"Index":{"name":{"name":"i"},"modifiers":{},"expression":{"add":)j"},
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8, INDEX i a + b TYPE minmax GRANULARITY 4)",
       R"j("granularity":{"literal":{"literal_type":"number","value":"4"}})j"},
      {"clickhouse", "CREATE TABLE t (s String, INDEX i s TYPE set(100))",
       R"j("index_type":{"function":{"name":"set","args":[{"literal":{"literal_type":"number","value":"100"}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8, INDEX i a)",
       R"j({"Index":{"name":{"name":"i"},"modifiers":{},"expression":{"column":{"name":{"name":"a"}}}}})j"},
      // OR is no part of the index expression: the list ends before it.
      {"clickhouse", "CREATE TABLE t (a Int8, INDEX i a OR b TYPE minmax)",
       "ERR 1:37 [34,36) Expected RParen, got Or ('OR') near [INDEX i a OR b TYPE minmax]"},
      {"clickhouse", "CREATE TABLE t (a Int8, INDEX i)", "ERR 1:33 [31,32) Expected expression in ClickHouse INDEX definition"},
      {"clickhouse", "CREATE TABLE t (a Int8, PROJECTION p (SELECT a ORDER BY a))",
       R"j({"Projection":{"name":{"name":"p"},"expression":{"select":)j"},
      {"clickhouse", "CREATE TABLE t (a Int8, PROJECTION p INDEX a TYPE minmax)",
       R"j({"Projection":{"name":{"name":"p"},"expression":{"raw":{"sql":"INDEX a TYPE minmax"}}}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8, PROJECTION p INDEX a TYPE minmax WITH SETTINGS (x = 'it''s'))",
       R"j({"raw":{"sql":"INDEX a TYPE minmax WITH SETTINGS(x = 'it''s')"}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8, PROJECTION p)",
       R"j({"Projection":{"name":{"name":"p"},"expression":{"null":null}}})j"},
      // Settings of a query projection have no field: the statement stays text.
      {"clickhouse", "CREATE TABLE t (a Int8, PROJECTION p (SELECT a) WITH SETTINGS (x = 1))",
       "kept as text"},
  });
}

// Elements kept as text keep every quote and backslash as written.
TEST(TableElementList, KeptTextKeepsQuotes) {
  expect_cases({
      {"clickhouse", R"s(CREATE TABLE t (a String, PROJECTION p INDEX concat(a, 'it''s', "q", `c`, 'a\b') TYPE minmax))s",
       R"j({"raw":{"sql":"INDEX concat(a, 'it''s', \"q\", `c`, 'a\\b') TYPE minmax"}})j"},
  });
}

// REFERENCES inside a column definition goes through the foreign-key
// reader; a NOT that does not start DEFERRABLE is the column's again.
TEST(TableElementList, ColumnReferences) {
  // The first row checks on_delete and nullable together: the NOT after CASCADE has to be handed
  // back, or the column would lose its NOT NULL. A CONSTRAINT name is stored inside the References
  // entry. For an unfinished `ON DELETE SET` the error is placed on SET at [45,48), the last word
  // read, and not on the parenthesis after it.
  expect_cases({
      {"postgres", "CREATE TABLE t (a INT REFERENCES s.p (id) ON DELETE CASCADE NOT NULL)",
       R"j("nullable":false,"constraints":[{"References":{"table":{"name":{"name":"p"},"schema":{"name":"s"}},"columns":[{"name":"id"}],"on_delete":"Cascade"}}])j"},
      {"postgres", "CREATE TABLE t (a INT CONSTRAINT fk REFERENCES p DEFERRABLE)",
       R"j({"References":{"table":{"name":{"name":"p"}},"constraint_name":"fk","deferrable":true}})j"},
      {"postgres", "CREATE TABLE t (a INT REFERENCES p ON DELETE SET)",
       "ERR 1:49 [45,48) Expected CASCADE, SET NULL, SET DEFAULT, RESTRICT, or NO ACTION"},
  });
}

}  // namespace
}  // namespace varilex

// The suffixes after a table factor: sampling, hints, partitions, time
// travel, PIVOT, MATCH_RECOGNIZE, aliases and the forms read after them.
#include "sql/parser/queries/tables/tests/table_cases.h"

namespace varilex::testing {
namespace {

// Pins the tree that a FROM clause yields when suffixes follow a table factor, with one array of
// cases for each family of suffixes. A case pairs SQL and a dialect with either JSON, often just a
// fragment of the tree, or ERR and the message, and each test hands its array to
// expect_from_shapes. A plain table keeps most suffixes in fields of its own node, while PIVOT,
// MATCH_RECOGNIZE and a sample on another factor wrap what came before. The dialect is part of the
// input, since the same words can be a suffix in one and an alias in another.
TEST(TableSuffixes, Sampling) {
  // A written method word sets explicit_method. Without one the method follows the unit or the
  // dialect: (10 PERCENT) gives Percent, (50 ROWS) gives Row, and a size with no unit gives
  // Bernoulli in ClickHouse and Snowflake but Percent in Teradata. SEED and REPEATABLE fill the
  // same seed field and are told apart by use_seed_keyword. BUCKET 3 OUT OF 16 stores the 3 twice,
  // as size and as numerator, and OUT OF may be left out, as in BUCKET 1 16.
  const ShapeCase cases[] = {
    // Before and after the alias alike.
    {"SELECT * FROM t TABLESAMPLE BERNOULLI (10) AS x", "",
     R"J({"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true,"table_sample":{"method":"Bernoulli","size":{"literal":{"literal_type":"number","value":"10"}},"explicit_method":true,"method_before_size":true}}})J"},
    {"SELECT * FROM t AS x TABLESAMPLE BERNOULLI (10)", "",
     R"J("alias":{"name":"x"},"alias_explicit_as":true,"table_sample":{"method":"Bernoulli")J"},
    {"SELECT * FROM t TABLESAMPLE (10 PERCENT) REPEATABLE (42)", "",
     R"J("table_sample":{"method":"Percent","size":{"literal":{"literal_type":"number","value":"10"}},"seed":{"literal":{"literal_type":"number","value":"42"}},"unit_after_size":true,"is_percent":true}}})J"},
    {"SELECT * FROM t TABLESAMPLE SYSTEM (1) SEED (7)", "", R"J("seed":{"literal":{"literal_type":"number","value":"7"}},"explicit_method":true,"method_before_size":true,"use_seed_keyword":true)J"},
    {"SELECT * FROM t SAMPLE (50 ROWS)", "", R"J("table_sample":{"method":"Row","size":{"literal":{"literal_type":"number","value":"50"}},"unit_after_size":true,"use_sample_keyword":true}}})J"},
    {"SELECT * FROM t TABLESAMPLE (BUCKET 3 OUT OF 16 ON id)", "hive",
     R"J("table_sample":{"method":"Bucket","size":{"literal":{"literal_type":"number","value":"3"}},"explicit_method":true,"bucket_numerator":{"literal":{"literal_type":"number","value":"3"}},"bucket_denominator":{"literal":{"literal_type":"number","value":"16"}},"bucket_field":{"column":{"name":{"name":"id"}}}}}})J"},
    {"SELECT * FROM t TABLESAMPLE (BUCKET 1 16)", "hive", R"J("bucket_denominator":{"literal":{"literal_type":"number","value":"16"}}}}})J"},
    {"SELECT * FROM t SAMPLE 1/10 OFFSET 1/2", "clickhouse",
     R"J("table_sample":{"method":"Bernoulli","size":{"div":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"10"}}}},"offset":{"div":)J"},
    {"SELECT * FROM t SAMPLE 10, 20", "teradata",
     R"J("table_sample":{"method":"Percent","size":{"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"10"}},{"literal":{"literal_type":"number","value":"20"}}]}},"use_sample_keyword":true}}})J"},
    {"SELECT * FROM t AS x TABLESAMPLE SYSTEM (10) -- c", "", R"J("trailing_comments":[" c"],"table_sample":{"method":"System")J"},
    // On any other factor the sample wraps it.
    {"SELECT * FROM (SELECT 1) TABLESAMPLE BERNOULLI (10)", "",
     R"J({"table_sample":{"this":{"subquery":{"this":{"select")J"},
    {"SELECT * FROM t TABLESAMPLE SYSTEM 10", "", "ERR Expected LParen, got Number ('10') near [t TABLESAMPLE SYSTEM 10]"},
    // Inside the parentheses the size is arithmetic, * and / binding tighter
    // than + and -; a % or PERCENT after it stays the unit.
    {"SELECT * FROM t SAMPLE (1 / 10)", "clickhouse",
     R"J("table_sample":{"method":"Bernoulli","size":{"div":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"10"}}}},"use_sample_keyword":true}}})J"},
    {"SELECT * FROM t TABLESAMPLE (10 + 1)", "snowflake",
     R"J("table_sample":{"method":"Bernoulli","size":{"add":{"left":{"literal":{"literal_type":"number","value":"10"}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}}})J"},
    {"SELECT * FROM t TABLESAMPLE SYSTEM (2 - 1 * 3) REPEATABLE (4)", "postgres",
     R"J("size":{"sub":{"left":{"literal":{"literal_type":"number","value":"2"}},"right":{"mul":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}},"seed":{"literal":{"literal_type":"number","value":"4"}})J"},
    {"SELECT * FROM t TABLESAMPLE (1 / 10 PERCENT)", "databricks",
     R"J("table_sample":{"method":"Percent","size":{"div":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"10"}}}},"unit_after_size":true,"is_percent":true}}})J"},
    {"SELECT * FROM t TABLESAMPLE (5 + 5 %)", "databricks",
     R"J("size":{"add":{"left":{"literal":{"literal_type":"number","value":"5"}},"right":{"literal":{"literal_type":"number","value":"5"}}}},"unit_after_size":true,"is_percent":true)J"},
    {"SELECT * FROM t TABLESAMPLE (10 +)", "", "ERR Unexpected token: RParen"},
  };
  // 2 - 1 * 3 must come out as sub of 2 and a mul of 1 and 3; taking the operators strictly from
  // left to right would give (2 - 1) * 3. After a table TABLESAMPLE SYSTEM 10 is refused for its
  // missing parenthesis, although the query-level reader accepts the same words, so the two
  // readers cannot simply be swapped.
  expect_from_shapes(cases);
}

// Hints share one list on the table node but differ in grain. WITH (...) in T-SQL gives a single
// node that holds what stands between the parentheses, MySQL gives one node per USE, IGNORE or
// FORCE in source order, and the SQLite forms become one identifier whose name is the clause text.
// Code that walks the list has to tell them apart by node kind.
TEST(TableSuffixes, HintsAndPartitions) {
  // INDEX and KEY give the same tree, and the hint words are stored in upper case: force key for
  // order by (i1) yields FORCE with the target ORDER BY. USE INDEX () is accepted and carries no
  // expressions, so a hint without names is a valid state. The index list takes a trailing comma
  // and turns a string into a quoted identifier, whereas the PARTITION list refuses (p0,).
  const ShapeCase cases[] = {
    {"SELECT * FROM t WITH (NOLOCK, INDEX(ix1))", "tsql",
     R"J({"table":{"name":{"name":"t"},"hints":[{"with_table_hint":{"expressions":[{"var":{"this":"NOLOCK"}},{"function":{"name":"INDEX","args":[{"column":{"name":{"name":"ix1"}}}]}}]}}]}})J"},
    {"SELECT * FROM t USE INDEX (i1, i2) IGNORE INDEX FOR JOIN (i3)", "mysql",
     R"J("hints":[{"index_table_hint":{"this":{"identifier":{"name":"USE"}},"expressions":[{"identifier":{"name":"i1"}},{"identifier":{"name":"i2"}}]}},{"index_table_hint":{"this":{"identifier":{"name":"IGNORE"}},"expressions":[{"identifier":{"name":"i3"}}],"target":{"identifier":{"name":"JOIN"}}}}])J"},
    {"SELECT * FROM t force key for order by (i1)", "mysql",
     R"J({"index_table_hint":{"this":{"identifier":{"name":"FORCE"}},"expressions":[{"identifier":{"name":"i1"}}],"target":{"identifier":{"name":"ORDER BY"}}}})J"},
    {"SELECT * FROM t USE INDEX ()", "mysql", R"J("hints":[{"index_table_hint":{"this":{"identifier":{"name":"USE"}}}}])J"},
    {"SELECT * FROM t USE KEY (PRIMARY, 'i1', i2, )", "mysql",
     R"J("expressions":[{"identifier":{"name":"PRIMARY"}},{"identifier":{"name":"i1","quoted":true}},{"identifier":{"name":"i2"}}])J"},
    {"SELECT * FROM t PARTITION (p0, p1)", "mysql", R"J("partitions":[{"name":"p0"},{"name":"p1"}])J"},
    {"SELECT * FROM t PARTITION (p0,)", "mysql", "ERR Expected identifier, got RParen"},
    // A bare PARTITION would be read and lost.
    {"SELECT * FROM t PARTITION WHERE x", "mysql", "ERR Expected LParen, got Where ('WHERE') near [FROM t PARTITION WHERE x]"},
    // Elsewhere PARTITION is an alias with a column list.
    {"SELECT * FROM t PARTITION (p0)", "postgres", R"J("alias":{"name":"PARTITION"},"alias_explicit_as":true,"column_aliases":[{"name":"p0"}])J"},
    {"SELECT * FROM t INDEXED BY s.i", "sqlite", R"J("hints":[{"identifier":{"name":"INDEXED BY s.i"}}])J"},
    {"SELECT * FROM t NOT INDEXED", "sqlite", R"J("hints":[{"identifier":{"name":"NOT INDEXED"}}])J"},
    {"SELECT * FROM t AS x INDEXED BY i", "sqlite", R"J("alias":{"name":"x"},"alias_explicit_as":true,"hints":[{"identifier":{"name":"INDEXED BY i"}}])J"},
    {"SELECT * FROM t INDEXED i", "sqlite", "ERR Expected By, got Var ('i') near [FROM t INDEXED i]"},
  };
  // In SQLite the word INDEXED commits the reader: INDEXED i fails for the missing BY and does not
  // fall back to an alias. In INDEXED BY s.i the dot stays inside the one identifier text, with no
  // split into schema and name. The clause is also read after an alias, as t AS x INDEXED BY i
  // shows.
  expect_from_shapes(cases);
}

// The forms land in four different fields of the table. AT and BEFORE with a parenthesised point
// fill when, CHANGES fills changes with its own at_before and end points, FOR SYSTEM_TIME is kept
// as text in system_time, and the AS OF forms fill version. Dremio's AT SNAPSHOT '123' joins the
// last group as VERSION AS OF '123', so its own spelling is not in the tree.
TEST(TableSuffixes, TimeTravelAndChanges) {
  // As system_time is text, what matters is where it ends. BETWEEN a AND b must take its own AND
  // and stop before WHERE, CONTAINED IN (a, (b)) must run to the matching outer parenthesis, and a
  // point on a joined table must stop before ON, or the join would lose its condition. Quotes
  // around a date stay in the text, and SYSTEM TIME in two words is written back as SYSTEM_TIME.
  const ShapeCase cases[] = {
    {"SELECT * FROM t AT(TIMESTAMP => '2024-01-01'::timestamp) AS x", "snowflake",
     R"J("alias":{"name":"x"},"alias_explicit_as":true,"when":{"this":{"identifier":{"name":"AT"}},"kind":"TIMESTAMP","expression":{"cast":)J"},
    {"SELECT * FROM t before(statement => 'q1')", "snowflake",
     R"J("when":{"this":{"identifier":{"name":"BEFORE"}},"kind":"STATEMENT","expression":{"literal":{"literal_type":"string","value":"q1"}}})J"},
    // The closing parenthesis of a point is optional.
    {"SELECT * FROM t AT(TIMESTAMP => x", "snowflake", R"J("when":{"this":{"identifier":{"name":"AT"}},"kind":"TIMESTAMP")J"},
    {"SELECT * FROM t AT(TIMESTAMP => 1 +)", "snowflake", "ERR Unexpected token: RParen"},
    {"SELECT * FROM t CHANGES (INFORMATION => APPEND_ONLY) AT(TIMESTAMP => x) END(TIMESTAMP => y)", "snowflake",
     R"J("changes":{"information":{"var":{"this":"APPEND_ONLY"}},"at_before":{"historical_data":{"this":{"identifier":{"name":"AT"}},"kind":"TIMESTAMP","expression":{"column":{"name":{"name":"x"}}}}},"end":{"historical_data":{"this":{"identifier":{"name":"END"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME AS OF '2024-01-01' AS x WHERE a = 1", "tsql",
     R"J("alias":{"name":"x"},"alias_explicit_as":true,"system_time":"FOR SYSTEM_TIME AS OF '2024-01-01'"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME BETWEEN a AND b WHERE x = 1", "tsql", R"J("system_time":"FOR SYSTEM_TIME BETWEEN a AND b"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME FROM a TO b WHERE x = 1", "tsql", R"J("system_time":"FOR SYSTEM_TIME FROM a TO b"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME CONTAINED IN (a, (b))", "tsql", R"J("system_time":"FOR SYSTEM_TIME CONTAINED IN (a, (b))"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME ALL", "tsql", R"J("system_time":"FOR SYSTEM_TIME ALL"}})J"},
    {"SELECT * FROM t FOR SYSTEM_TIME AS x", "tsql", R"J("alias":{"name":"x"},"system_time":"FOR SYSTEM_TIME AS"}})J"},
    {"SELECT * FROM t FOR SYSTEM TIME AS OF x", "", R"J("system_time":"FOR SYSTEM_TIME AS OF x"}})J"},
    // A call in the operand stays whole, commas and parentheses included.
    {"SELECT * FROM t AS x FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR) WHERE y", "bigquery",
     R"J("system_time":"FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR)"}})J"},
    // A join condition after the point is not part of it.
    {"SELECT * FROM a LEFT JOIN u AS b FOR SYSTEM_TIME AS OF f(x, 1) ON b.id = a.id", "bigquery",
     R"J("system_time":"FOR SYSTEM_TIME AS OF f(x, 1)"}},"on":{"eq":)J"},
    {"SELECT * FROM a JOIN u FOR SYSTEM_TIME AS OF '2024-01-01' ON u.id = a.id", "tsql",
     R"J("system_time":"FOR SYSTEM_TIME AS OF '2024-01-01'"}},"on":{"eq":)J"},
    {"SELECT * FROM t FOR VERSION AS OF 3", "databricks",
     R"J("version":{"this":{"identifier":{"name":"VERSION"}},"kind":"AS OF","expression":{"literal":{"literal_type":"number","value":"3"}}}}})J"},
    {"SELECT * FROM t TIMESTAMP AS OF now() AS x", "databricks",
     R"J("alias":{"name":"x"},"alias_explicit_as":true,"version":{"this":{"identifier":{"name":"TIMESTAMP"}},"kind":"AS OF","expression":{"function":{"name":"now"}}}}})J"},
    {"SELECT * FROM t FOR VERSION 3", "", "ERR Unsupported syntax: FOR VERSION without AS OF"},
    {"SELECT * FROM t AT SNAPSHOT '123'", "dremio", R"J("version":{"this":{"identifier":{"name":"VERSION"}},"kind":"AS OF","expression":{"literal":{"literal_type":"string","value":"123"}}}}})J"},
    {"SELECT * FROM t AT TIMESTAMP x", "dremio", R"J("version":{"this":{"identifier":{"name":"TIMESTAMP"}})J"},
    {"SELECT * FROM t AT SNAPSHOT", "dremio", "ERR Expected Dremio time travel expression"},
    {"SELECT * FROM t AS x AT (VERSION => 3)", "duckdb", R"J("alias":{"name":"x"},"alias_explicit_as":true,"when":{"this":{"identifier":{"name":"AT"}},"kind":"VERSION")J"},
  };
  // AT(TIMESTAMP => 1 +) is an error, while the reader tests expect AT(TIMESTAMP => ) to give the
  // cursor back: with no value there is no point, but a value that has begun must be complete. FOR
  // VERSION commits in a similar way, so FOR VERSION 3 fails for want of AS OF instead of leaving
  // the words to another reader.
  expect_from_shapes(cases);
}

// Suffixes that only a table can hold are refused by name on other factors
// rather than read and dropped.
TEST(TableSuffixes, TableOnlySuffixesOnOtherFactorsAreRefused) {
  // Two cases put the same AT point before and after the alias of a subquery, because both places
  // must refuse it. The message names the clause that was written, so VERSION AS OF and FOR
  // VERSION have separate texts, while AT(...) and Dremio's AT SNAPSHOT share one. Sampling is not
  // in this list: on a subquery it is accepted and wraps the factor in a table_sample node.
  const ShapeCase cases[] = {
    {"SELECT * FROM (SELECT 1) AT(TIMESTAMP => '2020-01-01')", "snowflake", "ERR Unsupported syntax: AT time travel"},
    {"SELECT * FROM (SELECT 1) AS s AT(TIMESTAMP => '2020-01-01')", "snowflake", "ERR Unsupported syntax: AT time travel"},
    {"SELECT * FROM (SELECT 1) CHANGES (INFORMATION => DEFAULT)", "snowflake", "ERR Unsupported syntax: CHANGES"},
    {"SELECT * FROM f(x) FOR SYSTEM_TIME ALL", "tsql", "ERR Unsupported syntax: FOR SYSTEM_TIME time travel"},
    {"SELECT * FROM (SELECT 1) AS s FOR SYSTEM_TIME AS OF '2020-01-01'", "", "ERR Unsupported syntax: FOR SYSTEM_TIME time travel"},
    {"SELECT * FROM (SELECT 1) FOR VERSION AS OF 3", "databricks", "ERR Unsupported syntax: FOR VERSION time travel"},
    {"SELECT * FROM (SELECT 1) VERSION AS OF 3", "databricks", "ERR Unsupported syntax: VERSION AS OF time travel"},
    {"SELECT * FROM (SELECT 1) AT SNAPSHOT '1'", "dremio", "ERR Unsupported syntax: AT time travel"},
    {"SELECT * FROM (SELECT 1) PARTITION (p1)", "mysql", "ERR Unsupported syntax: PARTITION list"},
    {"SELECT * FROM (SELECT 1) INDEXED BY i", "sqlite", "ERR Unsupported syntax: INDEXED BY"},
    {"SELECT * FROM (SELECT 1) NOT INDEXED", "sqlite", "ERR Unsupported syntax: NOT INDEXED"},
    {"SELECT * FROM (SELECT 1) s WITH (NOLOCK)", "tsql", "ERR Unsupported syntax: table hints"},
    {"SELECT * FROM (SELECT 1) s USE INDEX (i)", "mysql", "ERR Unsupported syntax: index hints"},
    {"SELECT * FROM (SELECT 1) FINAL", "clickhouse", "ERR Unsupported syntax: FINAL"},
    {"SELECT * FROM t AS x WITH OFFSET AS pos", "bigquery", "ERR Unsupported syntax: WITH OFFSET on a source that is not UNNEST"},
    {"SELECT * FROM c.orders AS o TABLESAMPLE (1) AT i", "", "ERR Invalid expression / Unexpected token"},
    {"SELECT * FROM c.orders AS o WITH (NOLOCK) AT i", "tsql", "ERR Unsupported syntax: AT index on a table with access options"},
  };
  // The last three cases are about plain tables. WITH OFFSET needs an UNNEST source, and AT i
  // after an alias is refused once the table has a sample or hints. The accepted form, c.orders AS
  // o AT i in the last test of this file, is expected as an at_index over an aliased column named
  // c.orders, with no table node left in it.
  expect_from_shapes(cases);
}

// Where an alias is stored depends on the factor and on its column list. A plain table holds the
// name itself, but t AS (a, b) is wrapped in an alias node with an empty name. For a function,
// untyped columns as in t(a, b) give an alias node with column_aliases, while typed ones as in t(a
// INT, b TEXT) give a tuple of the call and a table_alias with column definitions.
TEST(TableSuffixes, Aliases) {
  // alias_explicit_as does not prove that AS was written: first, window and UNPIVOT used as bare
  // aliases set it too, while option does not. Some words are aliases only by what follows them.
  // window before a comma is one, but WINDOW w AS (...) opens the window clause; UNPIVOT before
  // WHERE is one, having no parenthesis after it; and LOOP before JOIN in T-SQL is a join hint. An
  // empty column list is dropped after AS x but is an error after a bare x.
  const ShapeCase cases[] = {
    {"SELECT * FROM t AS x", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM t x", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"x"}}})J"},
    {"SELECT * FROM t \"X\"", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"X","quoted":true}}})J"},
    // A keyword alias reads as an explicit one.
    {"SELECT * FROM t first", "duckdb", R"J({"table":{"name":{"name":"t"},"alias":{"name":"first"},"alias_explicit_as":true}})J"},
    // Outside ClickHouse and DuckDB FIRST is no alias: it is left, and refused.
    {"SELECT * FROM t first", "postgres", "ERR Invalid expression / Unexpected token"},
    {"SELECT * FROM (SELECT 1) as s", "", R"J("alias":{"name":"s"},"alias_explicit_as":true,"alias_keyword":"as"}})J"},
    {"SELECT * FROM f() AS t(a INT, b TEXT)", "",
     R"J({"tuple":{"expressions":[{"function":{"name":"f"}},{"table_alias":{"this":{"identifier":{"name":"t"}},"columns":[{"column_def":{"name":{"name":"a"},"data_type":{"data_type":"int"}}},{"column_def":{"name":{"name":"b"},"data_type":{"data_type":"text"}}}]}}]}})J"},
    {"SELECT * FROM f() AS t(a, b)", "",
     R"J({"alias":{"this":{"function":{"name":"f"}},"alias":{"name":"t"},"column_aliases":[{"name":"a"},{"name":"b"}],"alias_explicit_as":true,"alias_keyword":"AS"}})J"},
    {"SELECT * FROM t AS (a, b)", "", R"J({"alias":{"this":{"table":{"name":{"name":"t"}}},"alias":{"name":""},"column_aliases":[{"name":"a"},{"name":"b"}]}})J"},
    {"SELECT * FROM t x()", "", "ERR Expected identifier, got RParen"},
    {"SELECT * FROM t AS x()", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM t option WHERE x", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"option"}}})J"},
    {"SELECT * FROM t window, u", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"window"},"alias_explicit_as":true}},{"table":{"name":{"name":"u"}}})J"},
    {"SELECT * FROM t WINDOW w AS (PARTITION BY a)", "", R"J({"table":{"name":{"name":"t"}}}]},"windows":)J"},
    {"SELECT * FROM t LOOP JOIN u", "tsql", R"J("joins":[{"this":{"table":{"name":{"name":"u"}}},"kind":"Inner","join_hint":"LOOP")J"},
    {"SELECT * FROM t UNPIVOT WHERE x", "", R"J({"table":{"name":{"name":"t"},"alias":{"name":"UNPIVOT"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM generate_series(1, 3) AS g", "clickhouse", R"J("alias":{"name":"g"},"column_aliases":[{"name":"generate_series"}])J"},
    {"SELECT * FROM generate_series(1, 3) AS g(x)", "clickhouse", R"J("alias":{"name":"g"},"column_aliases":[{"name":"x"}])J"},
    {"SELECT * FROM (SELECT 1, 2) (a, b)", "clickhouse", R"J("column_aliases":[{"name":"a"},{"name":"b"}]}})J"},
    {"SELECT * FROM t AS x FINAL", "clickhouse", R"J({"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true,"final_":true}})J"},
  };
  // In ClickHouse an aliased generate_series(1, 3) AS g gets a column alias from the function's
  // name, and a written list as in g(x) replaces it instead of adding to it. A subquery there may
  // also take a column list with no table name in front. FINAL is read after the alias and still
  // ends up on the table node.
  expect_from_shapes(cases);
}

// The place of an alias decides which node owns it. In t x PIVOT (...) p the x stays on the inner
// table and p goes to the pivot, and MATCH_RECOGNIZE splits its two aliases in the same way. These
// wrapping clauses do not chain freely: MATCH_RECOGNIZE after PIVOT, or a second MATCH_RECOGNIZE
// after the first, is left unread and then reported as an unexpected token.
TEST(TableSuffixes, PivotMatchRecognizeAndReshaping) {
  // The first two cases run the same SQL, one for the front of the tree and one for the alias at
  // its end. The row pattern is kept as text without its outer parentheses, so ((a | b)* c)
  // becomes (a | b)* c and only the inner pair remains. Row options are folded into single names
  // such as AllRowsPerMatchShowEmptyMatches, and a skip target that needs a variable carries it,
  // as in ToFirst with a. PATTERN itself may be absent, as the ToNextRow case shows.
  const ShapeCase cases[] = {
    {"SELECT * FROM t PIVOT (SUM(a) FOR b IN (1, 2)) AS p", "", R"J({"pivot":{"this":{"table":{"name":{"name":"t"}}},"expressions":[{)J"},
    {"SELECT * FROM t PIVOT (SUM(a) FOR b IN (1, 2)) AS p", "", R"J("alias":{"name":"p"}}})J"},
    {"SELECT * FROM t x PIVOT (SUM(a) FOR b IN (1)) p", "", R"J({"pivot":{"this":{"table":{"name":{"name":"t"},"alias":{"name":"x"}}})J"},
    {"SELECT * FROM t UNPIVOT (v FOR k IN (a, b))", "", R"J({"unpivot":{"this":{"table":{"name":{"name":"t"}}},"value_column":{"name":"v"})J"},
    {"SELECT * FROM t PIVOT (SUM(a) FOR b IN (1)) MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true)", "",
     "ERR Invalid expression / Unexpected token"},
    {"SELECT * FROM t MATCH_RECOGNIZE (PARTITION BY a ORDER BY b MEASURES FINAL COUNT(*) AS c ONE ROW PER MATCH "
     "AFTER MATCH SKIP PAST LAST ROW PATTERN (x y+) DEFINE y AS y.v > x.v) m", "snowflake",
     R"J({"match_recognize":{"this":{"table":{"name":{"name":"t"}}},"partition_by":[{"column":{"name":{"name":"a"}}}],"order_by":[{"this":{"column":{"name":{"name":"b"}}})J"},
    {"SELECT * FROM t MATCH_RECOGNIZE (MEASURES FINAL COUNT(*) AS c ONE ROW PER MATCH AFTER MATCH SKIP PAST LAST ROW "
     "PATTERN (x y+) DEFINE y AS y.v > x.v) m", "snowflake",
     R"J("window_frame":"Final"}],"rows":"OneRowPerMatch","after":"PastLastRow","pattern":"x y+","define":[[{"name":"y"},{"gt":)J"},
    {"SELECT * FROM t MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) AS m", "",
     R"J("pattern":"a","define":[[{"name":"a"},{"boolean":{"value":true}}]],"alias":{"name":"m"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM t MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) AS m(x)", "", "ERR Unsupported syntax: column list on a MATCH_RECOGNIZE alias"},
    // An alias of the input before the clause, with or without one of its own after it.
    {"SELECT * FROM t AS x MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) AS m", "trino",
     R"J({"match_recognize":{"this":{"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true}},"pattern":"a","define":[[{"name":"a"},{"boolean":{"value":true}}]],"alias":{"name":"m"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM t x MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) m", "snowflake",
     R"J({"match_recognize":{"this":{"table":{"name":{"name":"t"},"alias":{"name":"x"}}},"pattern":"a","define":[[{"name":"a"},{"boolean":{"value":true}}]],"alias":{"name":"m"}}})J"},
    {"SELECT * FROM t AS x MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true)", "",
     R"J({"match_recognize":{"this":{"table":{"name":{"name":"t"},"alias":{"name":"x"},"alias_explicit_as":true}},"pattern":"a","define":[[{"name":"a"},{"boolean":{"value":true}}]]}})J"},
    {"SELECT * FROM t AS x MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) AS m(y)", "trino", "ERR Unsupported syntax: column list on a MATCH_RECOGNIZE alias"},
    {"SELECT * FROM t MATCH_RECOGNIZE (PATTERN (a) DEFINE a AS true) m MATCH_RECOGNIZE (PATTERN (b) DEFINE b AS true)", "trino",
     "ERR Invalid expression / Unexpected token"},
    {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH WITH UNMATCHED ROWS AFTER MATCH SKIP TO FIRST a PATTERN ((a | b)* c))", "",
     R"J("rows":"AllRowsPerMatchWithUnmatchedRows","after":{"ToFirst":{"name":"a"}},"pattern":"(a | b)* c")J"},
    {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH SHOW EMPTY MATCHES AFTER MATCH SKIP TO NEXT ROW)", "",
     R"J("rows":"AllRowsPerMatchShowEmptyMatches","after":"ToNextRow")J"},
    {"SELECT * FROM t MATCH_RECOGNIZE (ALL ROWS PER MATCH SHOW EMPTY)", "", "ERR Expected EMPTY MATCHES after SHOW"},
    {"SELECT * FROM t MATCH_RECOGNIZE (ONE ROWS PER MATCH)", "", "ERR Expected ROW after ONE"},
    {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP TO 3)", "", "ERR Expected NEXT ROW, FIRST x, or LAST x after TO"},
    {"SELECT * FROM t MATCH_RECOGNIZE (AFTER MATCH SKIP PATTERN (a))", "", "ERR Expected PAST LAST ROW or TO ... after AFTER MATCH SKIP"},
    {"SELECT * FROM t MATCH_RECOGNIZE (PATTERN (a b", "", "ERR Unclosed parenthesis in PATTERN clause"},
    {"SELECT * FROM UNNEST(arr) AS x WITH OFFSET AS pos", "bigquery",
     R"J({"unnest":{"this":{"column":{"name":{"name":"arr"}}},"with_ordinality":true,"alias":{"name":"x"},"offset_alias":{"name":"pos"}}})J"},
    {"SELECT * FROM c.orders AS o AT i", "",
     R"J({"at_index":{"this":{"alias":{"this":{"column":{"name":{"name":"c.orders"}}},"alias":{"name":"o"}}},"expression":{"identifier":{"name":"i"}}}})J"},
    {"SELECT * FROM proj.INFORMATION_SCHEMA.TABLES", "bigquery",
     R"J({"table":{"name":{"name":"INFORMATION_SCHEMA.TABLES","quoted":true},"schema":{"name":"proj"},"alias":{"name":"TABLES"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM INFORMATION_SCHEMA.TABLES AS t", "bigquery",
     R"J({"table":{"name":{"name":"INFORMATION_SCHEMA.TABLES","quoted":true},"alias":{"name":"t"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM `region-us.INFORMATION_SCHEMA.TABLES` x", "bigquery",
     R"J({"table":{"name":{"name":"region-us.INFORMATION_SCHEMA.TABLES","quoted":true},"alias":{"name":"x"}}})J"},
    // An alias without AS before a clause word: the name is still folded,
    // and the alias written is kept as written.
    {"SELECT * FROM proj.INFORMATION_SCHEMA.TABLES x WHERE TRUE", "bigquery",
     R"J({"table":{"name":{"name":"INFORMATION_SCHEMA.TABLES","quoted":true},"schema":{"name":"proj"},"alias":{"name":"x"}}})J"},
  };
  // In BigQuery INFORMATION_SCHEMA.TABLES is folded into one quoted name, and a part before it
  // becomes the schema: proj.INFORMATION_SCHEMA.TABLES keeps proj there. With no alias written,
  // TABLES is supplied as one and marked explicit, which leaves the view's short name usable after
  // the fold. A written alias takes its place, and x without AS must not gain the explicit mark on
  // the way. A path inside one pair of backticks is not split, so region-us stays in the name.
  expect_from_shapes(cases);
}

}  // namespace
}  // namespace varilex::testing

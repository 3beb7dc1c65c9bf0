/*
 * Runs statement readers on short SQL texts and compares the outcome as text. An expected outcome
 * is the result as JSON, then `@` and the token where the cursor stopped, with END for the end of
 * input; `none` means that the reader declined and ERR that it failed. The stop mark matters as
 * much as the tree, because it shows what is left for the caller. Readers that start after a
 * keyword are wrapped in a lambda that first steps over it. Index keys are built by hand instead
 * of parsed, and untyped column lists have their own renderer because they return columns and
 * constraints, not one expression.
 */
#include <gtest/gtest.h>

#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

namespace varilex::testing {
namespace {

// The target may be a table name, a string or a query. The word TABLE is kept as a flag beside the
// target: `SUMMARIZE TABLE t` has `table` true, while `SUMMARIZE s.t` has no such field. With
// nothing after the keyword the reader does not fail but gives an identifier with an empty name.
TEST(StatementPieces, Summarize) {
  auto after_word = [](Parser& p) {
    ++p.cursor;  // SUMMARIZE, consumed by the dispatcher
    return parse_summarize(p);
  };
  const ReaderCase cases[] = {
    {"SUMMARIZE TABLE t", R"J({"summarize":{"this":{"table":{"name":{"name":"t"}}},"table":{"boolean":{"value":true}}}} @END)J"},
    {"SUMMARIZE s.t", R"J({"summarize":{"this":{"table":{"name":{"name":"t"},"schema":{"name":"s"}}}}} @END)J"},
    {"SUMMARIZE 'data.csv'", R"J({"summarize":{"this":{"literal":{"literal_type":"string","value":"data.csv"}}}} @END)J"},
    {"SUMMARIZE SELECT a FROM t UNION SELECT b FROM u", R"J({"summarize":{"this":{"union":{)J"},
    {"SUMMARIZE WITH x AS (SELECT 1) SELECT * FROM x", R"J({"summarize":{"this":{"select":{)J"},
    {"SUMMARIZE", R"J({"summarize":{"this":{"identifier":{"name":""}}}} @END)J"},
  };
  // Prefixes are compared because the two query cases break off after the node kind: they fix that
  // the target becomes a union or a select, not what is inside it.
  expect_reader_prefixes(after_word, cases);
}

// SECONDARY ROLES counts as a kind only when both words are there, so `USE secondary` reads a
// plain name. With no role after it the name becomes ALL. A list or a dotted name is kept as one
// text, `r1, r2` or `db.sch`, not split into parts. The kind has a fixed spelling whatever the
// letter case of the input: `role` gives Role.
TEST(StatementPieces, UseStatement) {
  const ReaderCase cases[] = {
    {"USE SECONDARY ROLES ALL", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"ALL"}}} @END)J"},
    {"USE SECONDARY ROLES", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"ALL"}}} @END)J"},
    {"USE SECONDARY ROLES r1, r2", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"r1, r2"}}} @END)J"},
    {"USE secondary", R"J({"use":{"this":{"name":"secondary"}}} @END)J"},
    {"USE WAREHOUSE wh", R"J({"use":{"kind":"Warehouse","this":{"name":"wh"}}} @END)J"},
    {"USE role r", R"J({"use":{"kind":"Role","this":{"name":"r"}}} @END)J"},
    {"USE db.sch", R"J({"use":{"this":{"name":"db.sch"}}} @END)J"},
    {"USE", "ERR Expected identifier, got end of input"},
  };
  expect_reader(parse_use_statement, cases);
}

// The modes are kept as one text in the letter case of the input, `read only`, while the mark is
// START even for `start`. A comma at the end is dropped from the text, and the modes stop before a
// semicolon, which stays at the cursor.
TEST(StatementPieces, StartTransaction) {
  const ReaderCase cases[] = {
    {"START TRANSACTION", R"J({"transaction":{"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"start transaction read only", R"J({"transaction":{"modes":{"identifier":{"name":"read only"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION ISOLATION LEVEL SERIALIZABLE, READ WRITE",
     R"J({"transaction":{"modes":{"identifier":{"name":"ISOLATION LEVEL SERIALIZABLE, READ WRITE"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION READ ONLY,", R"J({"transaction":{"modes":{"identifier":{"name":"READ ONLY"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION; x", R"J({"transaction":{"mark":{"identifier":{"name":"START"}}}} @;)J"},
  };
  expect_reader(parse_start_transaction, cases);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // outcome begins with the error. The rest of the message is left open.
  EXPECT_EQ(run_reader(parse_start_transaction, "START WORK").rfind("ERR Expected Transaction", 0), 0u);
}

// WITH is optional and is recorded in `with_`. When SERDEPROPERTIES does not follow it, the cursor
// must be back on WITH so that the caller can read the word as something else. `SERDEPROPERTIES
// ()` and `SERDEPROPERTIES x` give the same empty node and differ only in the stop mark. An entry
// need not be a pair, and a trailing comma is accepted, but an open list without its `)` is an
// error.
TEST(StatementPieces, SerdeProperties) {
  const ReaderCase cases[] = {
    {"WITH SERDEPROPERTIES ('field.delim' = ',', 'x' = 'y')",
     R"J({"serde_properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"field.delim"}},"right":{"literal":{"literal_type":"string","value":","}}}},{"eq":{"left":{"literal":{"literal_type":"string","value":"x"}},"right":{"literal":{"literal_type":"string","value":"y"}}}}],"with_":{"boolean":{"value":true}}}} @END)J"},
    {"SERDEPROPERTIES ('a' = '1',)",
     R"J({"serde_properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"a"}},"right":{"literal":{"literal_type":"string","value":"1"}}}}]}} @END)J"},
    {"SERDEPROPERTIES ('flag')", R"J({"serde_properties":{"expressions":[{"literal":{"literal_type":"string","value":"flag"}}]}} @END)J"},
    {"SERDEPROPERTIES ()", R"J({"serde_properties":{}} @END)J"},
    {"SERDEPROPERTIES x", R"J({"serde_properties":{}} @x)J"},
    {"WITH x", "none @WITH"},
    {"SERDEPROPERTIES ('a' = '1'", "ERR Expected RParen, got end of input"},
  };
  expect_reader_prefixes(parse_serde_properties, cases);
}

// The option words are written in upper case: `delta` gives DELTA and `noscan` gives NOSCAN. FOR
// COLUMNS goes into `this` and the columns themselves into `expressions`, so the phrase and the
// list must be read together.
TEST(StatementPieces, ComputeStatistics) {
  auto after_compute = [](Parser& p) {
    ++p.cursor;  // COMPUTE, matched by the ANALYZE parser
    return parse_compute_statistics(p);
  };
  const ReaderCase cases[] = {
    {"COMPUTE STATISTICS", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @END)J"},
    {"compute delta statistics noscan",
     R"J({"analyze_statistics":{"kind":"COMPUTE","option":{"identifier":{"name":"DELTA"}},"this":{"identifier":{"name":"NOSCAN"}}}} @END)J"},
    {"COMPUTE STATISTICS FOR ALL COLUMNS", R"J({"analyze_statistics":{"kind":"COMPUTE","this":{"identifier":{"name":"FOR ALL COLUMNS"}}}} @END)J"},
    {"COMPUTE STATISTICS FOR COLUMNS a, b",
     R"J({"analyze_statistics":{"kind":"COMPUTE","this":{"identifier":{"name":"FOR COLUMNS"}},"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}} @END)J"},
    {"COMPUTE STATISTICS SAMPLE 10 PERCENT",
     R"J({"analyze_statistics":{"kind":"COMPUTE","expressions":[{"analyze_sample":{"kind":"PERCENT","sample":{"literal":{"literal_type":"number","value":"10"}}}}]}} @END)J"},
    {"COMPUTE STATISTICS SAMPLE 10 ROWS",
     R"J({"analyze_statistics":{"kind":"COMPUTE","expressions":[{"analyze_sample":{"kind":"","sample":{"literal":{"literal_type":"number","value":"10"}}}}]}} @ROWS)J"},
    // Words that form no clause are left for the caller to refuse.
    {"COMPUTE DELTA", "none @DELTA"},
    {"COMPUTE STATISTICS FOR x", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @FOR)J"},
    {"COMPUTE STATISTICS SAMPLE x", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @SAMPLE)J"},
  };
  // A clause that does not complete gives back its first word too: `FOR x` stops at FOR, not at x,
  // and the statistics node read before it is kept. Without STATISTICS there is no node, and the
  // cursor returns to the word after COMPUTE.
  expect_reader(after_compute, cases);
}

// PARTITIONS becomes an anonymous call inside a table hint inside a tuple, its name in upper case.
// In `(2, 4 TO 6)` the 2 stays a literal and `4 TO 6` becomes one partition range. Other words in
// the parentheses are read as table hints. PARTITIONS must stand alone, so a comma after its list
// is an error. `WITH ()` is consumed although it gives nothing, whereas `WITH x` leaves the cursor
// on WITH.
TEST(StatementPieces, TruncateWithOptions) {
  const ReaderCase cases[] = {
    {"WITH (PARTITIONS (2, 4 TO 6))",
     R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"anonymous":{"this":{"identifier":{"name":"PARTITIONS"}},"expressions":[{"literal":{"literal_type":"number","value":"2"}},{"partition_range":{"this":{"literal":{"literal_type":"number","value":"4"}},"expression":{"literal":{"literal_type":"number","value":"6"}}}}]}}]}}]}} @END)J"},
    {"with (partitions (1,))", R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"anonymous":{"this":{"identifier":{"name":"PARTITIONS"}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}]}}]}} @END)J"},
    {"WITH (NOLOCK, INDEX(ix))",
     R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"var":{"this":"NOLOCK"}},{"function":{"name":"INDEX","args":[{"column":{"name":{"name":"ix"}}}]}}]}}]}} @END)J"},
    {"WITH () x", "none @x"},
    {"WITH x", "none @WITH"},
    {"WITH (PARTITIONS (1), NOLOCK)", "ERR Expected RParen, got Comma"},
  };
  expect_reader_prefixes(parse_truncate_with_options, cases, "tsql");
}

// The reader takes the whole list or nothing. In `CLUSTER BY a, 1` the name a is fine, but the 1
// makes the reader decline and put the cursor back on CLUSTER, so no half-read list reaches the
// caller. Parentheses are declined in the same way.
TEST(StatementPieces, ClusterByColumns) {
  const ReaderCase cases[] = {
    {"CLUSTER BY a, \"b\"", R"J({"cluster_by_columns_property":{"columns":[{"name":"a"},{"name":"b","quoted":true}]}} @END)J"},
    {"CLUSTER BY (a)", "none @CLUSTER"},
    {"CLUSTER BY a, 1", "none @CLUSTER"},
    {"CLUSTER a", "none @CLUSTER"},
  };
  expect_reader(parse_cluster_by_columns, cases);
}

// Key parts collapse to a plain column list only when each one is a bare name with no attribute.
// Otherwise the parts are kept as they are and `columns` stays empty, so a caller finds the keys
// in one of the two lists.
TEST(StatementPieces, IndexKeySimplification) {
  // Sets nothing but the expression; the other fields keep their defaults, which is what makes the
  // part count as plain.
  auto part = [](Expression e) {
    ast::IndexKeyPart k;
    k.expression = std::move(e);
    return k;
  };
  auto id = [](const char* n) { return identifier_node(bare_identifier(n)); };
  std::vector<ast::IndexKeyPart> names{part(id("a")), part(id("b"))};
  IndexKeys plain = simplify_index_key_parts(names);
  // Must stop the test on failure, since the next line indexes the second column.
  ASSERT_EQ(plain.columns.size(), 2u);
  EXPECT_EQ(plain.columns[1].name, "b");
  EXPECT_TRUE(plain.parts.empty());
  // Each pass sets one attribute on one part, on the first for variants 0 and 3 and on the second
  // for 1 and 2, so a check that looks at only one position would be caught. The vector is rebuilt
  // in the loop so that an attribute does not carry over.
  for (int variant = 0; variant < 4; ++variant) {
    std::vector<ast::IndexKeyPart> parts{part(id("a")), part(id("b"))};
    if (variant == 0) parts[0].prefix_length = "10";
    if (variant == 1) parts[1].desc = true;
    if (variant == 2) parts[1].nulls_first = true;
    if (variant == 3) parts[0].opclass = "text_ops";
    IndexKeys kept = simplify_index_key_parts(parts);
    EXPECT_TRUE(kept.columns.empty()) << variant;
    // Both parts must survive, including the one without an attribute.
    EXPECT_EQ(kept.parts.size(), 2u) << variant;
  }
  IndexKeys empty = simplify_index_key_parts({});
  EXPECT_TRUE(empty.parts.empty() && empty.columns.empty());
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

// Renders each column followed by a semicolon, then the number of constraints and the stop mark.
// For `a DEFAULT 0)` the text ends in `; constraints=0 @)`. A failure gives only ERR and the
// message, without the cursor.
std::string untyped(std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = parse_untyped_column_list(p);
  if (!r.ok()) return "ERR " + r.error().message;
  std::string out;
  for (const auto& c : r->columns) {
    ast::ColumnDef copy = c;
    out += render_value(Expression::make(ExpressionKind::ColumnDef, std::move(copy))) + ";";
  }
  return out + " constraints=" + std::to_string(r->constraints.size()) + " " + cursor_text(p);
}

// A column without a type gets the type `unknown`. A default is stored both as `default` and among
// the constraints. In `NOT NULL NULL` the later word decides `nullable`, while `constraint_order`
// keeps both. A constraint name is kept for NOT NULL and refused for DEFAULT.
TEST(StatementPieces, UntypedColumnList) {
  const ReaderCase cases[] = {
    {"a DEFAULT 0)",
     R"J({"column_def":{"name":{"name":"a"},"data_type":{"data_type":"unknown"},"default":{"literal":{"literal_type":"number","value":"0"}},"constraints":[{"Default":{"literal":{"literal_type":"number","value":"0"}}}],"constraint_order":["Default"]}}; constraints=0 @))J"},
    {"a NOT NULL NULL)", R"J({"column_def":{"name":{"name":"a"},"data_type":{"data_type":"unknown"},"nullable":true,"constraint_order":["NotNull","Null"]}}; constraints=0 @))J"},
    {"a CONSTRAINT nn NOT NULL)", R"J("constraint_order":["NotNull"],"not_null_constraint_name":"nn"}}; constraints=0 @))J"},
    {"a DEFAULT 1 WITH OPTIONS, b)", R"J(}}; constraints=0 @))J"},
    {"a WITH OPTIONS DEFAULT 1)", R"J({"column_def":{"name":{"name":"a"},"data_type":{"data_type":"unknown"}}}; constraints=0 @DEFAULT)J"},
    {"a CONSTRAINT d DEFAULT 1)", "ERR Unsupported syntax: named column constraint d"},
  };
  for (const ReaderCase& c : cases) {
    const std::string got = untyped(c.sql);
    // The expected text may lie anywhere in the outcome, since some cases give only its tail. `}};
    // constraints=0 @)` still proves that b was read: had the list ended earlier, the cursor would
    // not be on the parenthesis.
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.sql << "\n  got: " << got;
  }
  // ClickHouse ends the list at a trailing comma; elsewhere another element
  // must follow it.
  EXPECT_NE(untyped("a DEFAULT 1,)", "clickhouse").find("@)"), std::string::npos);
  EXPECT_EQ(untyped("a DEFAULT 1,)", "postgres").rfind("ERR", 0), 0u);
}

}  // namespace
}  // namespace varilex::testing

// SERDEPROPERTIES, ROW FORMAT bodies, CLUSTER BY columns, index key lists
// and untyped column lists.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"

namespace varilex::testing {
namespace {

// Exercises the readers for storage clauses and key lists one at a time, without a statement
// around them. Most cases compare a single string: the rendered node, or "none", followed by `@`
// and the token the cursor rests on, with `@END` for used-up input. That suffix matters as much as
// the tree, since the caller continues from there. Index key simplification works on nodes built
// by hand, and untyped column lists go through a helper that renders columns, constraint count and
// cursor together.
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
  // A clause that does not begin is handed back whole: `WITH x` leaves the cursor on WITH, so
  // another reader can try it. Once SERDEPROPERTIES has been read the node exists even without a
  // list, as in `SERDEPROPERTIES x`, but an open list that is not closed is an error.
  expect_reader_prefixes(parse_serde_properties, cases);
}

// The body after ROW FORMAT: each part once, in its fixed order; a part out
// of order, or a value that is no string, stays at the cursor.
TEST(StatementPieces, RowFormat) {
  auto lit = [](const char* v) { return std::string(R"J({"literal":{"literal_type":"string","value":")J") + v + "\"}}"; };
  // The expected text has `with_` set, so this helper fits just those cases that spell WITH before
  // SERDEPROPERTIES.
  auto serde_props = [&](const char* k, const char* v) {
    return R"J({"serde_properties":{"expressions":[{"eq":{"left":)J" + lit(k) + R"J(,"right":)J" + lit(v) +
           R"J(}}],"with_":{"boolean":{"value":true}}}})J";
  };
  auto delimited = [](const std::string& fields) { return R"J({"row_format_delimited_property":{)J" + fields + "}}"; };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SERDE 'my.Serde' WITH SERDEPROPERTIES ('k' = 'v')",
       R"J({"row_format_serde_property":{"this":)J" + lit("my.Serde") + R"J(,"serde_properties":)J" + serde_props("k", "v") + "}} @END"},
      {"SERDE WITH SERDEPROPERTIES ('k' = 'v')",
       R"J({"row_format_serde_property":{"this":{"null":null},"serde_properties":)J" + serde_props("k", "v") + "}} @END"},
      {"DELIMITED FIELDS TERMINATED BY ',' ESCAPED BY '#' LINES TERMINATED BY '|'",
       delimited(R"J("fields":)J" + lit(",") + R"J(,"escaped":)J" + lit("#") + R"J(,"lines":)J" + lit("|")) + " @END"},
      // DELIMITED may be left out; lower-case words read alike
      {"fields terminated by ','", delimited(R"J("fields":)J" + lit(",")) + " @END"},
      {"DELIMITED COLLECTION ITEMS TERMINATED BY ',' MAP KEYS TERMINATED BY '|' NULL DEFINED AS '' WITH SERDEPROPERTIES ('a' = 'b')",
       delimited(R"J("collection_items":)J" + lit(",") + R"J(,"map_keys":)J" + lit("|") + R"J(,"null":)J" + lit("") +
                 R"J(,"serde":)J" + serde_props("a", "b")) + " @END"},
      {"DELIMITED ESCAPED BY '#'", delimited("") + " @ESCAPED"},
      {"DELIMITED LINES TERMINATED BY '|' FIELDS TERMINATED BY ','", delimited(R"J("lines":)J" + lit("|")) + " @FIELDS"},
      {"DELIMITED FIELDS TERMINATED BY 9", delimited("") + " @9"},
      {"SERDE 'x' SERDEPROPERTIES ('a' = '1'", "ERR Expected RParen, got end of input ('') near ['a' = '1']"},
  };
  // Words already matched are not given back here. `DELIMITED FIELDS TERMINATED BY 9` stops at 9
  // with no field recorded, and LINES before FIELDS keeps the lines value and stops at FIELDS.
  // ESCAPED counts just after a FIELDS value, so directly after DELIMITED it stays unread. SERDE
  // without a string gets a null node as its name.
  for (const auto& [sql, expected] : cases) EXPECT_EQ(run_reader(parse_row_format, sql, ""), expected) << sql;
}

TEST(StatementPieces, ClusterByColumns) {
  const ReaderCase cases[] = {
    {"CLUSTER BY a, \"b\"", R"J({"cluster_by_columns_property":{"columns":[{"name":"a"},{"name":"b","quoted":true}]}} @END)J"},
    {"CLUSTER BY (a)", "none @CLUSTER"},
    {"CLUSTER BY a, 1", "none @CLUSTER"},
    {"CLUSTER a", "none @CLUSTER"},
  };
  // This reader takes the whole clause or nothing. In `CLUSTER BY a, 1` the first column is good,
  // yet the 1 sends the cursor back to CLUSTER and drops `a`; a parenthesized list is refused the
  // same way.
  expect_reader(parse_cluster_by_columns, cases);
}

TEST(StatementPieces, IndexKeySimplification) {
  auto part = [](Expression e) {
    ast::IndexKeyPart k;
    k.expression = std::move(e);
    return k;
  };
  auto id = [](const char* n) { return identifier_node(bare_identifier(n)); };
  std::vector<ast::IndexKeyPart> names{part(id("a")), part(id("b"))};
  // Parts that are bare identifiers collapse into plain column names, and the result fills either
  // `columns` or `parts`, not both. Code that uses IndexKeys has to look at both lists.
  IndexKeys plain = simplify_index_key_parts(names);
  ASSERT_EQ(plain.columns.size(), 2u);
  EXPECT_EQ(plain.columns[1].name, "b");
  EXPECT_TRUE(plain.parts.empty());
  // Each round decorates one part out of two with a single attribute: a prefix length, DESC, a
  // nulls order or an operator class. One such part is enough to keep the whole list as parts,
  // because a plain name has no room for the attribute. The undecorated neighbour stays a part
  // too, hence size 2.
  for (int variant = 0; variant < 4; ++variant) {
    std::vector<ast::IndexKeyPart> parts{part(id("a")), part(id("b"))};
    if (variant == 0) parts[0].prefix_length = "10";
    if (variant == 1) parts[1].desc = true;
    if (variant == 2) parts[1].nulls_first = true;
    if (variant == 3) parts[0].opclass = "text_ops";
    IndexKeys kept = simplify_index_key_parts(parts);
    EXPECT_TRUE(kept.columns.empty()) << variant;
    EXPECT_EQ(kept.parts.size(), 2u) << variant;
  }
  IndexKeys empty = simplify_index_key_parts({});
  EXPECT_TRUE(empty.parts.empty() && empty.columns.empty());
}

// Renders the list as each column followed by `;`, then the constraint count and the cursor.
// Errors are reduced to their message, without position.
std::string untyped(std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = parse_untyped_column_list(p);
  if (!r.ok()) return "ERR " + r.error().message;
  std::string out;
  for (const auto& c : r->columns) {
    // The loop variable is a const reference into the result, so a copy is needed before the
    // column can be moved into an expression node.
    ast::ColumnDef copy = c;
    out += render_value(Expression::make(ExpressionKind::ColumnDef, std::move(copy))) + ";";
  }
  return out + " constraints=" + std::to_string(r->constraints.size()) + " " + cursor_text(p);
}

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
    // Matching is by substring, so a case may pin down just the part it cares about. `a DEFAULT 1
    // WITH OPTIONS, b)` checks the tail: no table constraints, and the closing parenthesis left
    // for the caller. In `a NOT NULL NULL` the later word decides `nullable`, while
    // `constraint_order` keeps both. After WITH OPTIONS a column is finished, so a following
    // DEFAULT stays at the cursor.
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.sql << "\n  got: " << got;
  }
  // ClickHouse ends the list at a trailing comma; elsewhere another element
  // must follow it.
  EXPECT_NE(untyped("a DEFAULT 1,)", "clickhouse").find("@)"), std::string::npos);
  EXPECT_EQ(untyped("a DEFAULT 1,)", "postgres"), "ERR Expected identifier, got RParen");
}
}  // namespace
}  // namespace varilex::testing

// Table bodies and their options: view columns, stage options, column and
// table element clauses, index key parts, table properties, option pairs.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/tests/sql_fixture.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {
namespace {

using testing::compact_json;
using testing::parser_for;

// Runs the readers for table bodies and their options on fragments of SQL and inspects the nodes
// they return. Each fragment begins where the reader's caller would hand over, so leading words
// such as OUTPUT may be absent. Where a reader should stop early, the test also checks the token
// under the cursor, because the next reader depends on it. Some readers report errors, others just
// return what they could take, and the assertions differ accordingly.
TEST(Clauses, OutputAndViewColumns) {
  Parser out = parser_for("inserted.a, inserted.b AS x INTO log_table");
  auto o = parse_output_clause(out);
  ASSERT_TRUE(o.ok()) << testing::error_of(o);
  // INTO ends the column list, so its target is not counted as a third column. An AS name wraps
  // the column in an Alias node.
  EXPECT_EQ(o->columns.size(), 2u);
  EXPECT_TRUE(o->columns[1].is(ExpressionKind::Alias));
  EXPECT_TRUE(o->into_table.has_value());

  Parser view = parser_for("(a, b OPTIONS(description = 'x') COMMENT 'c')");
  auto v = parse_view_column_list(view);
  ASSERT_TRUE(v.ok()) << testing::error_of(v);
  ASSERT_EQ(v->size(), 2u);
  // OPTIONS comes before COMMENT on a view column. The reversed order further down fails at
  // OPTIONS, bytes 15 to 22, because after a comment the reader expects a comma or the closing
  // parenthesis.
  EXPECT_EQ((*v)[1].options.size(), 1u);
  EXPECT_EQ((*v)[1].comment, "c");
  Parser empty = parser_for("()");
  EXPECT_EQ(testing::error_of(parse_view_column_list(empty)), "ERR 1:3 [1,2) Expected identifier, got RParen");
  Parser order = parser_for("(a COMMENT 'c' OPTIONS(x))");
  // `rfind(..., 0) == 0` is a starts-with test, so the rest of the message may change without
  // breaking this case.
  EXPECT_EQ(testing::error_of(parse_view_column_list(order)).rfind("ERR 1:23 [15,22) Expected RParen, got Var", 0), 0u);
}

TEST(Clauses, StageOptionLists) {
  struct Case {
    const char* sql;
    const char* expected;
    const char* next;  // text of the token the cursor ends on ("" at the end)
  } cases[] = {
      {"= (TYPE = CSV SKIP_HEADER = 1 NULL_IF = ('', 'NULL'))",
       R"j({"tuple":{"expressions":[{"property":{"this":{"var":{"this":"TYPE"}},"value":{"var":{"this":"CSV"}}}},{"property":{"this":{"var":{"this":"SKIP_HEADER"}},"value":{"literal":{"literal_type":"number","value":"1"}}}},{"property":{"this":{"var":{"this":"NULL_IF"}},"value":{"tuple":{"expressions":[{"literal":{"literal_type":"string","value":""}},{"literal":{"literal_type":"string","value":"NULL"}}]}}}}]}})j",
       ""},
      {"(A = 'x', B = 1)", R"j({"tuple":{"expressions":[{"property":{"this":{"var":{"this":"A"}},"value":{"literal":{"literal_type":"string","value":"x"}}}}]}})j", ","},
      {"(A = B = C)", R"j({"tuple":{"expressions":[{"property":{"this":{"var":{"this":"A"}},"value":{"var":{"this":"B"}}}}]}})j", "="},
      {"()", "none", ""},
      {"(A = 1", R"j({"tuple":{"expressions":[{"property":{"this":{"var":{"this":"A"}},"value":{"literal":{"literal_type":"number","value":"1"}}}}]}})j", ""},
      {"(A B = 1)", "none", "A"},
      // A value list that meets a token it cannot take ends there.
      {"(A = (B = C))", R"j({"tuple":{"expressions":[{"property":{"this":{"var":{"this":"A"}},"value":{"tuple":{}}}}]}})j", "B"},
  };
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, "snowflake");
    auto r = parse_stage_option_list(p);
    // Every case succeeds, whatever its input; trouble shows in the cursor instead. `(A = 'x', B =
    // 1)` keeps A and stops at the comma, since options are separated by blanks, while commas
    // belong inside a value list such as `('', 'NULL')`. `(A B = 1)` has no `=` after A, so the
    // cursor returns to A and no node is made. A caller has to check where the cursor ended.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r ? compact_json(**r) : std::string("none"), c.expected) << c.sql;
    EXPECT_EQ(p.at_end() ? std::string() : std::string(token_text(p, p.tokens[p.cursor])), c.next) << c.sql;
  }
}

TEST(Clauses, ColumnAndTableElementClauses) {
  ast::ColumnDef col;
  Parser attrs = parser_for("DEFERRABLE IMMEDIATE NOT CASESPECIFIC UPPERCASE CHARACTER SET latin1 NOT NULL");
  int taken = 0;
  while (skip_ignored_column_attribute(attrs, col)) ++taken;
  // One call takes one attribute, however many tokens it spans: DEFERRABLE, IMMEDIATE, NOT
  // CASESPECIFIC, UPPERCASE and CHARACTER SET latin1 make five. The final NOT NULL ends the loop
  // with NOT still unread, so the reader must look past NOT before consuming it, or nullability
  // would be lost.
  EXPECT_EQ(taken, 5);
  EXPECT_EQ(col.casespecific, false);
  EXPECT_TRUE(col.uppercase);
  EXPECT_EQ(col.character_set, "latin1");
  EXPECT_TRUE(attrs.check(TokenType::Not));

  ast::ColumnDef total;
  Parser persisted = parser_for("(price * qty) PERSISTED DECIMAL(10, 2) NOT NULL", "tsql");
  ASSERT_TRUE(parse_computed_column(persisted, total).ok());
  ASSERT_EQ(total.constraints.size(), 1u);
  // The reference points into `total`, so it holds as long as the constraint list is not changed.
  // The size check above guards the index.
  const auto& cc = total.constraints[0].get_if<ast::ColumnConstraint::ComputedColumn>()->value;
  EXPECT_EQ(cc.persistence_kind, "PERSISTED");
  EXPECT_TRUE(cc.persisted);
  // After PERSISTED the data type and NOT NULL belong to the computed column itself. After STORED,
  // below, NOT NULL is left at the cursor for the ordinary column constraints. Lower-case `stored`
  // is recorded as STORED.
  EXPECT_TRUE(cc.not_null);
  ASSERT_TRUE(cc.data_type.has_value());
  EXPECT_EQ(total.constraint_order[0], ast::ConstraintType::ComputedColumn);

  ast::ColumnDef stored;
  Parser lower = parser_for("(a + b) stored NOT NULL");
  ASSERT_TRUE(parse_computed_column(lower, stored).ok());
  const auto& sc = stored.constraints[0].get_if<ast::ColumnConstraint::ComputedColumn>()->value;
  EXPECT_EQ(sc.persistence_kind, "STORED");
  EXPECT_FALSE(sc.not_null);
  EXPECT_TRUE(lower.check(TokenType::Not));

  Parser on = parser_for("scheme (col1, col2)");
  auto s = parse_name_with_column_list(on);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->as<ast::Schema>().expressions.size(), 2u);
  Parser bare = parser_for("fg");
  // Without parentheses the name stays a plain Identifier; with them it becomes a Schema node
  // holding the columns. Empty parentheses are an error rather than an empty Schema.
  EXPECT_TRUE(parse_name_with_column_list(bare)->is(ExpressionKind::Identifier));
  Parser empty = parser_for("scheme ()");
  EXPECT_FALSE(parse_name_with_column_list(empty).ok());
}

TEST(SmallReaders, IndexKeyPartsAndProperties) {
  Parser parts = parser_for("a, b DESC, name(10) ASC, (lower(name))", "mysql");
  auto r = parse_index_key_parts(parts);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_EQ(r->size(), 4u);
  EXPECT_TRUE((*r)[1].desc);
  // A number in parentheses after a name is a prefix length, kept as text. A part that itself
  // begins with a parenthesis is an index expression and keeps its Paren node. `name(x)` is
  // neither, so it is refused at `x`.
  EXPECT_EQ((*r)[2].prefix_length, "10");
  EXPECT_TRUE((*r)[2].asc);
  EXPECT_TRUE((*r)[3].expression.is(ExpressionKind::Paren));
  Parser bad = parser_for("name(x)", "mysql");
  EXPECT_EQ(testing::error_of(parse_index_key_parts(bad)),
            "ERR 1:7 [5,6) Expected a numeric prefix length or a parenthesized index expression");

  Parser opts = parser_for("OPTIONS(description = 'x', expiration = 3)", "bigquery");
  auto o = parse_options_property(opts);
  // Two layers are tested before dereferencing: the parse succeeded, and a property was present.
  ASSERT_TRUE(o.ok() && *o);
  EXPECT_EQ((*o)->as<ast::OptionsProperty>().entries.size(), 2u);
  Parser mixed = parser_for("OPTIONS(a = 1, 2)", "bigquery");
  // A single entry that is not `key = value`, here the 2, turns the whole list into generic
  // Properties. An empty list still gives an OptionsProperty.
  EXPECT_TRUE((*parse_options_property(mixed))->is(ExpressionKind::Properties));
  Parser empty = parser_for("options()", "bigquery");
  EXPECT_TRUE((*parse_options_property(empty))->as<ast::OptionsProperty>().entries.empty());

  Parser part = parser_for("PARTITION BY DATE(ts), region CLUSTER BY x", "bigquery");
  auto pb = parse_partition_by_property(part);
  ASSERT_TRUE(pb);
  EXPECT_EQ(pb->as<ast::PartitionByProperty>().expressions.size(), 2u);
  EXPECT_TRUE(part.check(TokenType::Cluster));
  Parser none = parser_for("PARTITION BY )", "bigquery");
  EXPECT_FALSE(parse_partition_by_property(none));
  // This reader has no error to return, so an unusable list must put the cursor back on PARTITION
  // for the caller to try something else.
  EXPECT_EQ(none.cursor, 0u);
}

TEST(SmallReaders, TeradataTail) {
  Parser p = parser_for("WITH DATA AND NO STATISTICS UNIQUE PRIMARY INDEX idx (id), INDEX (b) NO PRIMARY INDEX ON COMMIT",
                        "teradata");
  TeradataTableTail t = parse_teradata_table_tail(p);
  EXPECT_EQ(t.with_data, true);
  EXPECT_EQ(t.with_statistics, false);
  // The comma between index definitions is optional: one stands before INDEX (b), none before NO
  // PRIMARY INDEX, and all three are collected in written order. ON COMMIT is not part of this
  // tail and stays at the cursor.
  ASSERT_EQ(t.indexes.size(), 3u);
  EXPECT_EQ(t.indexes[0].kind, ast::TeradataIndexKind::UniquePrimary);
  EXPECT_EQ(t.indexes[0].name, "idx");
  EXPECT_EQ(t.indexes[1].kind, ast::TeradataIndexKind::Secondary);
  EXPECT_EQ(t.indexes[2].kind, ast::TeradataIndexKind::NoPrimary);
  EXPECT_TRUE(p.check(TokenType::On));
}

TEST(SmallReaders, OptionPairs) {
  // Builds the equality node directly, so the conversion is tested without a parser.
  auto eq = [](Expression l, Expression r) {
    ast::BinaryOp op;
    op.left = std::move(l);
    op.right = std::move(r);
    return Expression::make(ExpressionKind::Eq, std::move(op));
  };
  auto col = [](const char* n) {
    return Expression::make(ExpressionKind::Column, ast::Column{bare_identifier(n), {}, false, {}, {}, {}});
  };
  auto pair = option_pair_from_equality(
      eq(col("NAME"), Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{"abc"}))));
  EXPECT_EQ(pair, (std::pair<std::string, std::string>{"NAME", "abc"}));
  auto number = option_pair_from_equality(
      eq(col("SIZE"), Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"5"}))));
  // A literal that is not a string keeps the option name but gives an empty value: SIZE = 5
  // becomes {"SIZE", ""}. A Boolean node is no literal of this kind and gives no pair at all, as
  // the last check shows.
  EXPECT_EQ(number, (std::pair<std::string, std::string>{"SIZE", ""}));
  EXPECT_FALSE(option_pair_from_equality(eq(col("ENABLED"), Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{true}))));
}
}  // namespace
}  // namespace varilex

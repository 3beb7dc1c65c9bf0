// Clause bodies and small readers: postfix access, OUTPUT, view columns,
// multi-table INSERT, stage options, column clauses, simple calls and
// windows, VALUES, interval units, query tails, index key parts, table
// properties, the Teradata tail, raw clause text and COLLATE.
#include <gtest/gtest.h>

#include "sql/parser/clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/small_readers.h"
#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex {
namespace {

using testing::compact_json;
using testing::parser_for;

// Each case reads a base value with parse_option_value_expression and passes it to
// parse_postfix_access, which wraps it in the access node. In these one-line inputs the span's
// column is the end offset plus one: b in "a.b" covers [2,3) and is reported at column 4.
TEST(Clauses, PostfixAccess) {
  struct Case {
    const char* dialect;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"", "a[1]", R"j({"subscript":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"index":{"literal":{"literal_type":"number","value":"1"}}}})j"},
      {"", "a.b", R"j({"dot":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"field":{"name":"b","span":{"start":2,"end":3,"line":1,"column":4}}}})j"},
      {"teradata", "d (FORMAT 'YYYY')", R"j({"format_phrase":{"this":{"column":{"name":{"name":"d","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"format":"YYYY"}})j"},
  };
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto v = parse_option_value_expression(p);
    // Two checks are needed: the parse may fail, or it may succeed without finding a value. The
    // double dereference below relies on both.
    ASSERT_TRUE(v.ok() && *v) << c.sql;
    auto r = parse_postfix_access(p, std::move(**v));
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    EXPECT_EQ(compact_json(*r), c.expected) << c.sql;
    // Without this check a reader that stopped early could still return the expected tree for the
    // part it had read.
    EXPECT_TRUE(p.at_end()) << c.sql;
  }
  // The call succeeds although input is left: x, the cast operator, SYSUDTLIB and the dot are
  // behind the cursor, and t is the next token to read.
  Parser cast = parser_for("x::SYSUDTLIB.t");
  auto x = parse_option_value_expression(cast);
  ASSERT_TRUE(parse_postfix_access(cast, std::move(**x)).ok());
  EXPECT_EQ(token_text(cast.tokens[cast.cursor]), "t");
  // A trailing star turns the whole path into one Star node. Its qualifier is a single identifier
  // with the joined text "a.b", not a nested dot access.
  Parser star = parser_for("a.b.*");
  auto a = parse_option_value_expression(star);
  auto s = parse_postfix_access(star, std::move(**a));
  ASSERT_TRUE(s.ok()) << testing::error_of(s);
  ASSERT_TRUE(s->is(ExpressionKind::Star));
  EXPECT_EQ(s->as<ast::Star>().table->name, "a.b");
}

TEST(Clauses, OutputAndViewColumns) {
  // The input starts after the OUTPUT keyword, because parse_output_clause expects its caller to
  // have consumed it.
  Parser out = parser_for("inserted.a, inserted.b AS x INTO log_table");
  auto o = parse_output_clause(out);
  ASSERT_TRUE(o.ok()) << testing::error_of(o);
  EXPECT_EQ(o->columns.size(), 2u);
  EXPECT_TRUE(o->columns[1].is(ExpressionKind::Alias));
  EXPECT_TRUE(o->into_table.has_value());

  // OPTIONS and COMMENT belong to the column they follow, so both land on b, the second entry, and
  // OPTIONS must come first when both are given.
  Parser view = parser_for("(a, b OPTIONS(description = 'x') COMMENT 'c')");
  auto v = parse_view_column_list(view);
  ASSERT_TRUE(v.ok()) << testing::error_of(v);
  ASSERT_EQ(v->size(), 2u);
  EXPECT_EQ((*v)[1].options.size(), 1u);
  EXPECT_EQ((*v)[1].comment, "c");
  // An empty column list is an error, not an empty result. It is reported on the closing
  // parenthesis, which covers [1,2).
  Parser empty = parser_for("()");
  EXPECT_EQ(testing::error_of(parse_view_column_list(empty)), "ERR 1:3 [1,2) Expected identifier, got RParen");
  // In the reverse order the list is expected to close after the comment, so OPTIONS at [15,22) is
  // refused. Comparing rfind at position 0 with 0 tests only the start of the message.
  Parser order = parser_for("(a COMMENT 'c' OPTIONS(x))");
  EXPECT_EQ(testing::error_of(parse_view_column_list(order)).rfind("ERR 1:23 [15,22) Expected RParen, got Var", 0), 0u);
}

TEST(Clauses, MultitableInsert) {
  Parser p = parser_for("INSERT FIRST WHEN a > 1 THEN INTO t1 WHEN a > 0 INTO t2 ELSE INTO t3 (a, b) VALUES (x, y) SELECT 1",
                        "snowflake");
  // Tokens 0 and 1 are INSERT and FIRST. The parser must be called just behind them, as it finds
  // the kind in the token before the cursor; neither of the other arguments carries it.
  p.cursor = 2;
  auto r = parse_multitable_insert(p, {}, false);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  const auto& m = r->as<ast::MultitableInserts>();
  EXPECT_EQ(m.kind, "FIRST");
  ASSERT_EQ(m.expressions.size(), 3u);
  // The first branch has THEN before INTO and the second does not, and both must keep their
  // condition: THEN is optional.
  EXPECT_TRUE(m.expressions[0].as<ast::ConditionalInsert>().expression.has_value());
  EXPECT_TRUE(m.expressions[1].as<ast::ConditionalInsert>().expression.has_value());
  // The ELSE branch shares the node type of the WHEN branches and is told apart by else_. Its
  // this_ is a full Insert with its own columns and rows.
  const auto& third = m.expressions[2].as<ast::ConditionalInsert>();
  EXPECT_TRUE(third.else_.has_value());
  const auto& ins = third.this_.as<ast::Insert>();
  EXPECT_EQ(ins.table.name.name, "t3");
  EXPECT_EQ(ins.columns.size(), 2u);
  ASSERT_EQ(ins.values.size(), 1u);
  // The closing SELECT feeds all the branches, so it sits on the outer node and not in the insert
  // for t3.
  EXPECT_TRUE(m.source.has_value());

  // A WHEN with no INTO after it would lose its condition: refused.
  Parser lost = parser_for("INSERT ALL WHEN c THEN SELECT 1", "snowflake");
  lost.cursor = 2;
  // The error is placed on SELECT, [23,29), the token found where INTO had to be.
  EXPECT_EQ(testing::error_of(parse_multitable_insert(lost, {}, false)),
            "ERR 1:30 [23,29) Expected INTO after WHEN or ELSE of a multi-table INSERT");
  // The row is never closed, so SELECT turns up inside the VALUES list and the whole statement
  // fails.
  Parser open = parser_for("INSERT ALL INTO t1 VALUES (1, 2 SELECT 1", "snowflake");
  open.cursor = 2;
  EXPECT_FALSE(parse_multitable_insert(open, {}, false).ok());
}

// A malformed list does not give an error here. The reader returns the pairs it completed and
// leaves the cursor on the token it could not take, so a caller has to look at the cursor to learn
// whether the list was closed. For "(A = 'x', B = 1)" that is the pair A with the cursor on the
// comma.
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
    ASSERT_TRUE(r.ok());
    // "none" stands for a successful parse without a list. Both "()" and "(A B = 1)" give it, the
    // second with the opening parenthesis already consumed and the cursor on A.
    EXPECT_EQ(*r ? compact_json(**r) : std::string("none"), c.expected) << c.sql;
    // An empty text means the input is used up. That alone does not prove a closed list: "(A = 1"
    // also ends this way.
    EXPECT_EQ(p.at_end() ? std::string() : std::string(token_text(p.tokens[p.cursor])), c.next) << c.sql;
  }
}

TEST(Clauses, ColumnAndTableElementClauses) {
  ast::ColumnDef col;
  Parser attrs = parser_for("DEFERRABLE IMMEDIATE NOT CASESPECIFIC UPPERCASE CHARACTER SET latin1 NOT NULL");
  // Counts the calls that consumed an attribute. The five are DEFERRABLE, IMMEDIATE, NOT
  // CASESPECIFIC, UPPERCASE and CHARACTER SET latin1; the loop ends on the first call that takes
  // nothing.
  int taken = 0;
  while (skip_ignored_column_attribute(attrs, col)) ++taken;
  EXPECT_EQ(taken, 5);
  EXPECT_EQ(col.casespecific, false);
  EXPECT_TRUE(col.uppercase);
  EXPECT_EQ(col.character_set, "latin1");
  // NOT begins both NOT CASESPECIFIC and NOT NULL, so the reader must look at the second word
  // before it consumes anything. NOT NULL stays for the constraint parser.
  EXPECT_TRUE(attrs.check(TokenType::Not));

  ast::ColumnDef total;
  // After PERSISTED the data type and NOT NULL are part of the computed column itself, so they end
  // up in one constraint and not in separate ones.
  Parser persisted = parser_for("(price * qty) PERSISTED DECIMAL(10, 2) NOT NULL", "tsql");
  ASSERT_TRUE(parse_computed_column(persisted, total).ok());
  ASSERT_EQ(total.constraints.size(), 1u);
  const auto& cc = total.constraints[0].get_if<ast::ColumnConstraint::ComputedColumn>()->value;
  EXPECT_EQ(cc.persistence_kind, "PERSISTED");
  EXPECT_TRUE(cc.persisted);
  EXPECT_TRUE(cc.not_null);
  ASSERT_TRUE(cc.data_type.has_value());
  // constraint_order records the kind of each constraint beside the constraints list, so a parser
  // that adds to one must add to the other.
  EXPECT_EQ(total.constraint_order[0], ast::ConstraintType::ComputedColumn);

  ast::ColumnDef stored;
  // The keyword is matched in any case and recorded in upper case. Unlike the PERSISTED input
  // above, the NOT NULL after it is left unread and not_null stays false.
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
  // Without parentheses the result is a plain Identifier, not a Schema with no columns, so callers
  // must handle both kinds.
  Parser bare = parser_for("fg");
  EXPECT_TRUE(parse_name_with_column_list(bare)->is(ExpressionKind::Identifier));
  // Once the parenthesis is open, at least one column is required.
  Parser empty = parser_for("scheme ()");
  EXPECT_FALSE(parse_name_with_column_list(empty).ok());
}

// The reader gives a function node, a window function when OVER follows, or an empty success when
// the text is not a simple call. The no_parens flag keeps NOW apart from NOW(), so that each can
// be written back as it was.
TEST(Clauses, SimpleCallsKeepTheirWindow) {
  struct Case {
    const char* dialect;
    const char* sql;
    const char* expected;
  } cases[] = {
      {"", "NOW", R"j({"function":{"name":"NOW","no_parens":true}})j"},
      {"", "NOW()", R"j({"function":{"name":"NOW"}})j"},
      {"", "LEFT(x, 2)", R"j({"function":{"name":"LEFT","args":[{"column":{"name":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}},"span":{"start":5,"end":6,"line":1,"column":7}}},{"literal":{"literal_type":"number","value":"2"}}]}})j"},
      {"", "my_func(DISTINCT a", R"j({"function":{"name":"my_func","args":[{"column":{"name":{"name":"a","span":{"start":17,"end":18,"line":1,"column":19}},"span":{"start":17,"end":18,"line":1,"column":19}}}],"distinct":true}})j"},
      {"", "f() OVER (w PARTITION BY a)",
       R"j({"window_function":{"this":{"function":{"name":"f"}},"over":{"window_name":{"name":"w","span":{"start":10,"end":11,"line":1,"column":12}},"partition_by":[{"column":{"name":{"name":"a","span":{"start":25,"end":26,"line":1,"column":27}},"span":{"start":25,"end":26,"line":1,"column":27}}}]}}})j"},
      {"clickhouse", "CURRENT_TIMESTAMP", "none"},
      {"", "CAST(a)", "none"},
      {"", "\"q\"(a)", "none"},
  };
  // The position is not checked after the call. "my_func(DISTINCT a" has no closing parenthesis
  // and still yields the function with its distinct flag.
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto r = parse_simple_function_call(p);
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    EXPECT_EQ(*r ? compact_json(**r) : std::string("none"), c.expected) << c.sql;
  }
  // A base window name is accepted inside OVER (...) above, but refused when the specification is
  // read through this function directly. The error falls on the last token, a at [15,16), and not
  // on w.
  Parser spec = parser_for("w PARTITION BY a");
  EXPECT_EQ(testing::error_of(parse_window_specification(spec)),
            "ERR 1:17 [15,16) Unsupported syntax: base window name in a window definition");
}

TEST(Clauses, NamedWindowsAndConnectBy) {
  // The second window builds on the first. Its base name is stored as a reference, w, and the
  // PARTITION BY of w is not copied into it.
  Parser p = parser_for("w AS (PARTITION BY a), v AS (w ORDER BY b)");
  auto r = parse_named_windows(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_FALSE((*r)[0].spec.window_name.has_value());
  EXPECT_EQ((*r)[1].spec.window_name->name, "w");
  EXPECT_EQ((*r)[1].spec.order_by.size(), 1u);

  // PRIOR binds tighter than the comparison: the tree is (PRIOR id) = parent_id, with Prior as the
  // left operand of Eq.
  Parser c = parser_for("PRIOR id = parent_id", "oracle");
  auto e = parse_connect_by_comparison(c);
  ASSERT_TRUE(e.ok()) << testing::error_of(e);
  ASSERT_TRUE(e->is(ExpressionKind::Eq));
  EXPECT_TRUE(e->as<ast::BinaryOp>().left.is(ExpressionKind::Prior));
}

// Rows may be bare values or parenthesised lists: "VALUES 1, 2" is two rows of one value. A
// trailing comma inside a row is tolerated and adds no row.
TEST(SmallReaders, ValuesLists) {
  struct Case {
    const char* dialect;
    const char* sql;
    std::size_t rows;
    const char* alias;
    std::size_t column_aliases;
  } cases[] = {
      {"", "VALUES 1, 2", 2, "", 0},
      {"", "VALUES (1, 'a'), (2, 'b') AS t(id, name)", 2, "t", 2},
      {"", "VALUES (1, 2,)", 1, "", 0},
      {"", "VALUES (DEFAULT, 1)", 1, "", 0},
      {"clickhouse", "VALUES (1), (2), 3", 2, "", 0},
  };
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto r = parse_values_list(p, false);
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    const auto& v = r->as<ast::Values>();
    EXPECT_EQ(v.expressions.size(), c.rows) << c.sql;
    // A missing alias is compared as an empty string, so the table can hold plain text for both
    // situations.
    EXPECT_EQ(v.alias ? v.alias->name : "", c.alias) << c.sql;
    EXPECT_EQ(v.column_aliases.size(), c.column_aliases) << c.sql;
  }
  // DEFAULT in a row becomes a variable node spelled in upper case, whatever the case of the
  // input.
  Parser def = parser_for("VALUES (default)");
  EXPECT_EQ(compact_json(*parse_values_list(def, false)), R"j({"values":{"expressions":[{"expressions":[{"var":{"this":"DEFAULT"}}]}]}})j");
  // The same text gives two rows in the ClickHouse case above, but is an error for Postgres: a
  // bare value may not follow parenthesised rows there.
  Parser pg = parser_for("VALUES (1), (2), 3", "postgres");
  EXPECT_FALSE(parse_values_list(pg, false).ok());
}

TEST(SmallReaders, IntervalUnits) {
  using U = ast::IntervalUnit;
  struct Case {
    const char* text;
    std::optional<U> unit;
  } cases[] = {
      {" days ", U::Day}, {"Ms", U::Millisecond}, {"n", U::Minute}, {"m", std::nullopt}, {"millisecons", U::Millisecond},
      {"ss", U::Second},  {"s", U::Second},        {"weeks", U::Week}, {"wks", U::Week},   {"", std::nullopt},
      {"   ", std::nullopt}, {"dáy", std::nullopt}, {"QTRS", U::Quarter},
  };
  // Surrounding blanks and letter case are ignored, so " days " is Day and "Ms" is Millisecond. A
  // single "n" is Minute while "m" has no unit, and text that is empty, blank or not a known
  // spelling gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(interval_unit_from_text(c.text), c.unit) << c.text;
}

TEST(SmallReaders, SetOperationTailKeepsFlags) {
  ast::Select s;
  ast::Limit limit;
  limit.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"10"}));
  limit.percent = true;
  s.limit = std::move(limit);
  ast::Offset offset;
  offset.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"5"}));
  offset.rows = true;
  s.offset = std::move(offset);
  Expression q = Expression::make(ExpressionKind::Select, std::move(s));
  // The tail is moved out of the query, so that the limit and offset can be attached to the set
  // operation without also staying on its last SELECT.
  SetOperationTail tail = take_set_operation_tail(q);
  ASSERT_TRUE(tail.limit && tail.offset);
  // A limit with a flag such as percent is returned as a whole Limit node, since the bare number
  // would lose the flag. The same holds for the offset and its rows flag.
  ASSERT_TRUE(tail.limit->is(ExpressionKind::Limit));
  EXPECT_TRUE(tail.limit->as<ast::Limit>().percent);
  ASSERT_TRUE(tail.offset->is(ExpressionKind::Offset));
  EXPECT_EQ(tail.offset->as<ast::Offset>().rows, true);
  EXPECT_FALSE(q.as<ast::Select>().limit.has_value());

  ast::Select plain;
  ast::Limit l2;
  l2.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"3"}));
  plain.limit = std::move(l2);
  Expression q2 = Expression::make(ExpressionKind::Select, std::move(plain));
  // With no flag set, the tail is just the count expression, here the literal 3. Code that reads
  // the tail must accept both shapes.
  EXPECT_TRUE(take_set_operation_tail(q2).limit->is(ExpressionKind::Literal));
}

TEST(SmallReaders, ClickHouseOutputClauses) {
  Parser p = parser_for("FORMAT JSONEachRow SETTINGS max_threads = 4", "clickhouse");
  auto r = parse_clickhouse_output_clauses(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_TRUE(r->settings && r->format);
  EXPECT_EQ(r->settings->size(), 1u);
  // Null is a keyword elsewhere, but after FORMAT it is a name and keeps its written case.
  Parser null_format = parser_for("FORMAT Null", "clickhouse");
  EXPECT_EQ(compact_json(*parse_clickhouse_output_clauses(null_format)->format), R"j({"identifier":{"name":"Null"}})j");
  // Inline data after the format name is refused, not silently dropped.
  Parser data = parser_for("FORMAT CSV 1,2", "clickhouse");
  EXPECT_FALSE(parse_clickhouse_output_clauses(data).ok());
  // For other dialects the reader succeeds with nothing set and leaves the cursor at 0, so it can
  // be called without checking the dialect first.
  Parser other = parser_for("SETTINGS a = 1", "postgres");
  auto none = parse_clickhouse_output_clauses(other);
  EXPECT_FALSE(none->settings);
  EXPECT_EQ(other.cursor, 0u);
}

TEST(SmallReaders, IndexKeyPartsAndProperties) {
  // Parentheses have two meanings here: after a name they hold a prefix length, kept as the text
  // "10", and at the start of a part they hold an indexed expression.
  Parser parts = parser_for("a, b DESC, name(10) ASC, (lower(name))", "mysql");
  auto r = parse_index_key_parts(parts);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_EQ(r->size(), 4u);
  EXPECT_TRUE((*r)[1].desc);
  EXPECT_EQ((*r)[2].prefix_length, "10");
  EXPECT_TRUE((*r)[2].asc);
  EXPECT_TRUE((*r)[3].expression.is(ExpressionKind::Paren));
  // A name followed by a non-numeric argument fits neither form. The error points at x, [5,6).
  Parser bad = parser_for("name(x)", "mysql");
  EXPECT_EQ(testing::error_of(parse_index_key_parts(bad)),
            "ERR 1:7 [5,6) Expected a numeric prefix length or a parenthesized index expression");

  Parser opts = parser_for("OPTIONS(description = 'x', expiration = 3)", "bigquery");
  auto o = parse_options_property(opts);
  ASSERT_TRUE(o.ok() && *o);
  EXPECT_EQ((*o)->as<ast::OptionsProperty>().entries.size(), 2u);
  // One entry that is not a key and value pair changes the node kind: the list comes back as
  // generic Properties in place of OptionsProperty.
  Parser mixed = parser_for("OPTIONS(a = 1, 2)", "bigquery");
  EXPECT_TRUE((*parse_options_property(mixed))->is(ExpressionKind::Properties));
  Parser empty = parser_for("options()", "bigquery");
  EXPECT_TRUE((*parse_options_property(empty))->as<ast::OptionsProperty>().entries.empty());

  // The comma inside the list continues it, and CLUSTER ends it unread for the next property
  // reader.
  Parser part = parser_for("PARTITION BY DATE(ts), region CLUSTER BY x", "bigquery");
  auto pb = parse_partition_by_property(part);
  ASSERT_TRUE(pb);
  EXPECT_EQ(pb->as<ast::PartitionByProperty>().expressions.size(), 2u);
  EXPECT_TRUE(part.check(TokenType::Cluster));
  // Nothing can be read after PARTITION BY, so the result is empty and the cursor goes back to 0,
  // before the two keywords already passed.
  Parser none = parser_for("PARTITION BY )", "bigquery");
  EXPECT_FALSE(parse_partition_by_property(none));
  EXPECT_EQ(none.cursor, 0u);
}

TEST(SmallReaders, TeradataTail) {
  Parser p = parser_for("WITH DATA AND NO STATISTICS UNIQUE PRIMARY INDEX idx (id), INDEX (b) NO PRIMARY INDEX ON COMMIT",
                        "teradata");
  // The result is a plain struct with no error channel: the reader takes what it recognises and
  // stops at the first other token, here ON. Index entries may be separated by a comma or by
  // nothing, as before NO PRIMARY INDEX.
  TeradataTableTail t = parse_teradata_table_tail(p);
  EXPECT_EQ(t.with_data, true);
  EXPECT_EQ(t.with_statistics, false);
  ASSERT_EQ(t.indexes.size(), 3u);
  EXPECT_EQ(t.indexes[0].kind, ast::TeradataIndexKind::UniquePrimary);
  EXPECT_EQ(t.indexes[0].name, "idx");
  EXPECT_EQ(t.indexes[1].kind, ast::TeradataIndexKind::Secondary);
  EXPECT_EQ(t.indexes[2].kind, ast::TeradataIndexKind::NoPrimary);
  EXPECT_TRUE(p.check(TokenType::On));
}

TEST(SmallReaders, RawClauseTextKeepsGapsAndQuotes) {
  using T = TokenType;
  // This joiner sets no blanks around "=". With the same items join_identifier_texts gives "ENGINE
  // = InnoDB", because it glues "=" only before a literal, so the two are not interchangeable.
  EXPECT_EQ(join_option_token_texts({{"ENGINE", T::Var}, {"=", T::Eq}, {"InnoDB", T::Var}}), "ENGINE=InnoDB");
  EXPECT_EQ(join_option_token_texts({{"KEY", T::Var}, {"=", T::Eq}, {"(", T::LParen}, {"a", T::Var}, {",", T::Comma},
                                     {"b", T::Var}, {")", T::RParen}}),
            "KEY=(a, b)");
  struct Case {
    const char* sql;
    const char* text;
  } cases[] = {
      {"('2020-01-01', 5)", "('2020-01-01', 5)"},
      {"(a+b)", "(a+b)"},
      {"(x int)", "(x int)"},
      {"((1), 2)", "((1), 2)"},
      {"('it''s')", "('it''s')"},
      {"(a, b", "(a, b)"},
  };
  // The gaps follow the source: "a+b" stays tight and "x int" keeps its blank. Inner quotes are
  // doubled again, and a parenthesis left open at the end of input is closed in the text.
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql);
    std::string out;
    append_parenthesized_token_text(p, out);
    EXPECT_EQ(out, c.text) << c.sql;
  }
  ast::Identifier plain;
  plain.name = "idx";
  EXPECT_EQ(quote_identifier_for_text(plain), "idx");
  plain.name = "a b";
  EXPECT_EQ(quote_identifier_for_text(plain), "`a b`");
  // A no-break space also forces quotes, so the check for a plain name must not look for the ASCII
  // blank alone.
  plain.name = "a\u00a0b";
  EXPECT_EQ(quote_identifier_for_text(plain), "`a\u00a0b`");
  // A backquote inside the name is doubled, so that it does not end the quoted name early.
  plain.name = "we`ird";
  plain.quoted = true;
  EXPECT_EQ(quote_identifier_for_text(plain), "`we``ird`");
}

TEST(SmallReaders, CollateSuffixAndDottedNames) {
  Parser p = parser_for("COLLATE 'd''e'", "clickhouse");
  Expression name = Expression::make(ExpressionKind::Column, ast::Column{bare_identifier("name"), {}, false, {}, {}, {}});
  // The token text has its quotes resolved to d'e, so they are doubled again when the Raw text is
  // built. A double-quoted collation, as below, is written without quotes.
  auto r = parse_collate_suffix(p, name);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  EXPECT_EQ(r->as<ast::Raw>().sql, "name COLLATE 'd''e'");
  Parser q = parser_for("COLLATE \"de\"", "clickhouse");
  EXPECT_EQ(parse_collate_suffix(q, name)->as<ast::Raw>().sql, "name COLLATE de");
  Parser end = parser_for("COLLATE", "clickhouse");
  EXPECT_EQ(testing::error_of(parse_collate_suffix(end, name)), "ERR 1:8 [0,7) Expected collation after COLLATE");
  // Outside ClickHouse the expression is returned unchanged and COLLATE stays unread at cursor 0.
  Parser pg = parser_for("COLLATE 'de'", "postgres");
  EXPECT_TRUE(parse_collate_suffix(pg, name)->is(ExpressionKind::Column));
  EXPECT_EQ(pg.cursor, 0u);

  // The column brings its own qualifier, s, which is written before its name. The two nested dot
  // accesses then add a and b from the inside out, giving "s.t.a.b".
  ast::Column st{bare_identifier("t"), bare_identifier("s"), false, {}, {}, {}};
  ast::DotAccess a{Expression::make(ExpressionKind::Column, st), bare_identifier("a"), {}};
  ast::DotAccess b{Expression::make(ExpressionKind::Dot, std::move(a)), bare_identifier("b"), {}};
  EXPECT_EQ(dotted_name_text(Expression::make(ExpressionKind::Dot, std::move(b))), "s.t.a.b");
  // A base that is not a name contributes empty text, so the result begins with the dot.
  ast::DotAccess odd{function_node("f", {}), bare_identifier("a"), {}};
  EXPECT_EQ(dotted_name_text(Expression::make(ExpressionKind::Dot, std::move(odd))), ".a");
}

TEST(SmallReaders, OptionPairs) {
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
  // A number keeps the key but gives an empty value, so an empty value does not prove that an
  // empty string was written. A boolean, as below, gives no pair at all.
  auto number = option_pair_from_equality(
      eq(col("SIZE"), Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"5"}))));
  EXPECT_EQ(number, (std::pair<std::string, std::string>{"SIZE", ""}));
  EXPECT_FALSE(option_pair_from_equality(eq(col("ENABLED"), Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{true}))));
}

}  // namespace
}  // namespace varilex

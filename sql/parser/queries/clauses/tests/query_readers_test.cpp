// Query readers with no statement of their own: postfix access on a light
// operand, simple calls with their window, named windows, CONNECT BY, VALUES,
// interval units, set-operation tails, ClickHouse SETTINGS/FORMAT, raw
// clause text and COLLATE.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/tests/sql_fixture.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {
namespace {

using testing::compact_json;
using testing::parser_for;

// The operand is read first and then handed over, so the postfix reader sees only what follows it.
// Spans are kept in these renderings: start and end are zero-based offsets with end exclusive,
// while column is end plus one, so b in "a.b" has start 2, end 3 and column 4.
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
    ASSERT_TRUE(v.ok() && *v) << c.sql;
    auto r = parse_postfix_access(p, std::move(**v));
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    EXPECT_EQ(compact_json(*r), c.expected) << c.sql;
    EXPECT_TRUE(p.at_end()) << c.sql;
  }
  // The reader succeeds after passing "::SYSUDTLIB." and stops on t: the type name itself is still
  // unread.
  Parser cast = parser_for("x::SYSUDTLIB.t");
  auto x = parse_option_value_expression(cast);
  ASSERT_TRUE(parse_postfix_access(cast, std::move(**x)).ok());
  EXPECT_EQ(token_text(cast, cast.tokens[cast.cursor]), "t");
  Parser star = parser_for("a.b.*");
  auto a = parse_option_value_expression(star);
  auto s = parse_postfix_access(star, std::move(**a));
  ASSERT_TRUE(s.ok()) << testing::error_of(s);
  ASSERT_TRUE(s->is(ExpressionKind::Star));
  // A star after a dotted chain keeps its qualifier as one flat name, "a.b", instead of nested dot
  // nodes.
  EXPECT_EQ(s->as<ast::Star>().table->name, "a.b");
}

// NOW without parentheses is still a call and is marked no_parens, so it can be told from NOW().
// The keyword LEFT works as a function name, and a missing ")" is tolerated, as in
// "my_func(DISTINCT a". CAST, a quoted name and the bare CURRENT_TIMESTAMP of ClickHouse are
// declined with an empty result, not an error.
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
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto r = parse_simple_function_call(p);
    ASSERT_TRUE(r.ok()) << c.sql << " " << testing::error_of(r);
    EXPECT_EQ(*r ? compact_json(**r) : std::string("none"), c.expected) << c.sql;
  }
  // A base window name is accepted inline after OVER, as in the f() case above, but refused by
  // this reader. The reported span [15,16) is the last token, a, not the offending w at offset 0.
  Parser spec = parser_for("w PARTITION BY a");
  EXPECT_EQ(testing::error_of(parse_window_specification(spec)),
            "ERR 1:17 [15,16) Unsupported syntax: base window name in a window definition");
}

TEST(Clauses, NamedWindowsAndConnectBy) {
  Parser p = parser_for("w AS (PARTITION BY a), v AS (w ORDER BY b)");
  auto r = parse_named_windows(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_EQ(r->size(), 2u);
  // The first window has no base name; the second names w as its base and adds only its own ORDER
  // BY. The base is kept as a reference and is not merged in.
  EXPECT_FALSE((*r)[0].spec.window_name.has_value());
  EXPECT_EQ((*r)[1].spec.window_name->name, "w");
  EXPECT_EQ((*r)[1].spec.order_by.size(), 1u);

  Parser c = parser_for("PRIOR id = parent_id", "oracle");
  auto e = parse_connect_by_comparison(c);
  ASSERT_TRUE(e.ok()) << testing::error_of(e);
  ASSERT_TRUE(e->is(ExpressionKind::Eq));
  // PRIOR binds tighter than "=": it wraps id alone, and the comparison is the root. With the
  // opposite nesting, PRIOR would cover both sides.
  EXPECT_TRUE(e->as<ast::BinaryOp>().left.is(ExpressionKind::Prior));
}

// Bare values count as one row each, so "VALUES 1, 2" has two rows, while "(1, 2,)" is a single
// row despite its trailing comma. An empty alias in the table means none is expected. For
// ClickHouse, "(1), (2), 3" gives two rows and no error.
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
    EXPECT_EQ(v.alias ? v.alias->name : "", c.alias) << c.sql;
    EXPECT_EQ(v.column_aliases.size(), c.column_aliases) << c.sql;
  }
  // DEFAULT inside a row becomes a word node in upper case, even when written in lower case.
  Parser def = parser_for("VALUES (default)");
  EXPECT_EQ(compact_json(*parse_values_list(def, false)), R"j({"values":{"expressions":[{"expressions":[{"var":{"this":"DEFAULT"}}]}]}})j");
  // The same mix of rows and a bare value that ClickHouse reads as two rows is an error in
  // Postgres.
  Parser pg = parser_for("VALUES (1), (2), 3", "postgres");
  EXPECT_FALSE(parse_values_list(pg, false).ok());
}

TEST(SmallReaders, IntervalUnits) {
  using U = ast::IntervalUnit;
  // Surrounding blanks and letter case are ignored, and plurals and short forms are accepted. "n"
  // means minute, while "m" gives no unit. The misspelt "millisecons" is accepted on purpose in
  // this table, but a non-ASCII letter, as in "dáy", or blank text gives none.
  struct Case {
    const char* text;
    std::optional<U> unit;
  } cases[] = {
      {" days ", U::Day}, {"Ms", U::Millisecond}, {"n", U::Minute}, {"m", std::nullopt}, {"millisecons", U::Millisecond},
      {"ss", U::Second},  {"s", U::Second},        {"weeks", U::Week}, {"wks", U::Week},   {"", std::nullopt},
      {"   ", std::nullopt}, {"dáy", std::nullopt}, {"QTRS", U::Quarter},
  };
  for (const auto& c : cases) EXPECT_EQ(interval_unit_from_text(c.text), c.unit) << c.text;
}

TEST(SmallReaders, SetOperationTailKeepsFlags) {
  ast::Select s;
  ast::Limit limit;
  limit.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"10"}));
  // This flag cannot be expressed by the count alone, so it decides what form the tail takes
  // below.
  limit.percent = true;
  s.limit = std::move(limit);
  ast::Offset offset;
  offset.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"5"}));
  offset.rows = true;
  s.offset = std::move(offset);
  Expression q = Expression::make(ExpressionKind::Select, std::move(s));
  SetOperationTail tail = take_set_operation_tail(q);
  ASSERT_TRUE(tail.limit && tail.offset);
  // Because percent is set, the tail holds the whole Limit node; handing over just the literal 10
  // would turn ten percent into ten rows. The offset keeps its node for its rows flag in the same
  // way.
  ASSERT_TRUE(tail.limit->is(ExpressionKind::Limit));
  EXPECT_TRUE(tail.limit->as<ast::Limit>().percent);
  ASSERT_TRUE(tail.offset->is(ExpressionKind::Offset));
  EXPECT_EQ(tail.offset->as<ast::Offset>().rows, true);
  // The limit is moved, not copied. If it stayed on the select, it would apply both to that
  // operand and to the set operation around it.
  EXPECT_FALSE(q.as<ast::Select>().limit.has_value());

  ast::Select plain;
  ast::Limit l2;
  l2.this_ = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{"3"}));
  plain.limit = std::move(l2);
  Expression q2 = Expression::make(ExpressionKind::Select, std::move(plain));
  // With no flags to keep, the tail is just the count expression, here the literal 3, so a caller
  // has to handle both forms.
  EXPECT_TRUE(take_set_operation_tail(q2).limit->is(ExpressionKind::Literal));
}

TEST(SmallReaders, ClickHouseOutputClauses) {
  // FORMAT comes before SETTINGS here, and both must be found.
  Parser p = parser_for("FORMAT JSONEachRow SETTINGS max_threads = 4", "clickhouse");
  auto r = parse_clickhouse_output_clauses(p);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  ASSERT_TRUE(r->settings && r->format);
  EXPECT_EQ(r->settings->size(), 1u);
  // Null is a keyword elsewhere, but after FORMAT it is a name and keeps its spelling.
  Parser null_format = parser_for("FORMAT Null", "clickhouse");
  EXPECT_EQ(compact_json(*parse_clickhouse_output_clauses(null_format)->format), R"j({"identifier":{"name":"Null"}})j");
  // Anything that looks like inline data after the format name is refused instead of being left
  // behind.
  Parser data = parser_for("FORMAT CSV 1,2", "clickhouse");
  EXPECT_FALSE(parse_clickhouse_output_clauses(data).ok());
  // In other dialects the clause is not read: the result is ok but empty, and SETTINGS stays under
  // the cursor.
  Parser other = parser_for("SETTINGS a = 1", "postgres");
  auto none = parse_clickhouse_output_clauses(other);
  EXPECT_FALSE(none->settings);
  EXPECT_EQ(other.cursor, 0u);
}

TEST(SmallReaders, RawClauseTextKeepsGapsAndQuotes) {
  using T = TokenType;
  // Joining works from tokens without their original gaps, so spacing follows fixed rules: none
  // around "=" or inside parentheses, one space after a comma.
  EXPECT_EQ(join_option_token_texts({{"ENGINE", T::Var}, {"=", T::Eq}, {"InnoDB", T::Var}}), "ENGINE=InnoDB");
  EXPECT_EQ(join_option_token_texts({{"KEY", T::Var}, {"=", T::Eq}, {"(", T::LParen}, {"a", T::Var}, {",", T::Comma},
                                     {"b", T::Var}, {")", T::RParen}}),
            "KEY=(a, b)");
  // Here the gaps follow the input: "(a+b)" stays tight and "(x int)" keeps its space. String
  // quotes stay doubled, nested parentheses are followed to their match, and a missing ")" is
  // supplied, so "(a, b" becomes "(a, b)".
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
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql);
    std::string out;
    append_parenthesized_token_text(p, out);
    EXPECT_EQ(out, c.text) << c.sql;
  }
  // A plain name is written as it is. One that holds a space, including the non-breaking U+00A0,
  // is put in backticks even though it is not marked as quoted. A backtick inside is doubled:
  // we`ird becomes `we``ird`.
  ast::Identifier plain;
  plain.name = "idx";
  EXPECT_EQ(quote_identifier_for_text(plain), "idx");
  plain.name = "a b";
  EXPECT_EQ(quote_identifier_for_text(plain), "`a b`");
  plain.name = "a\u00a0b";
  EXPECT_EQ(quote_identifier_for_text(plain), "`a\u00a0b`");
  plain.name = "we`ird";
  plain.quoted = true;
  EXPECT_EQ(quote_identifier_for_text(plain), "`we``ird`");
}

TEST(SmallReaders, CollateSuffixAndDottedNames) {
  Parser p = parser_for("COLLATE 'd''e'", "clickhouse");
  // The same operand is passed to every call below, so the reader must not empty it.
  Expression name = Expression::make(ExpressionKind::Column, ast::Column{bare_identifier("name"), {}, false, {}, {}, {}});
  auto r = parse_collate_suffix(p, name);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  // The collation keeps its quotes: a string, or a quoted name.
  const auto& c = r->as<ast::CollationExpr>();
  EXPECT_TRUE(c.this_.is(ExpressionKind::Column));
  // The doubled quote is unescaped in the stored name, and the quoted flag records that quotes are
  // needed when it is written out again.
  EXPECT_EQ(c.collation, "d'e");
  EXPECT_TRUE(c.quoted);
  Parser q = parser_for("COLLATE \"de\"", "clickhouse");
  auto quoted_name = parse_collate_suffix(q, name);
  ASSERT_TRUE(quoted_name.ok()) << testing::error_of(quoted_name);
  EXPECT_EQ(quoted_name->as<ast::CollationExpr>().collation, "de");
  EXPECT_TRUE(quoted_name->as<ast::CollationExpr>().double_quoted);
  // Nothing follows the keyword, so the error points at COLLATE itself, offsets 0 to 7.
  Parser end = parser_for("COLLATE", "clickhouse");
  EXPECT_EQ(testing::error_of(parse_collate_suffix(end, name)), "ERR 1:8 [0,7) Expected collation after COLLATE");
  // Here the operand comes back unwrapped and COLLATE is not consumed, which leaves the clause to
  // another reader.
  Parser pg = parser_for("COLLATE 'de'", "postgres");
  EXPECT_TRUE(parse_collate_suffix(pg, name)->is(ExpressionKind::Column));
  EXPECT_EQ(pg.cursor, 0u);

  // The column is given as name then table, so t and s render as "s.t". The dots nest to the left,
  // with s.t innermost, and the text is built from there outward: "s.t.a.b".
  ast::Column st{bare_identifier("t"), bare_identifier("s"), false, {}, {}, {}};
  ast::DotAccess a{Expression::make(ExpressionKind::Column, st), bare_identifier("a"), {}};
  ast::DotAccess b{Expression::make(ExpressionKind::Dot, std::move(a)), bare_identifier("b"), {}};
  EXPECT_EQ(dotted_name_text(Expression::make(ExpressionKind::Dot, std::move(b))), "s.t.a.b");
  // A base that is not a name, such as a call, contributes no text, and only ".a" remains. The
  // leading dot is the visible sign that the base was left out.
  ast::DotAccess odd{function_node("f", {}), bare_identifier("a"), {}};
  EXPECT_EQ(dotted_name_text(Expression::make(ExpressionKind::Dot, std::move(odd))), ".a");
}
}  // namespace
}  // namespace varilex

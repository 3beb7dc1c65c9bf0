// The multi-table INSERT body.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/tests/sql_fixture.h"

#include "sql/ast/generated/records_dml.h"

namespace varilex {
namespace {

using testing::compact_json;
using testing::parser_for;

TEST(Clauses, MultitableInsert) {
  Parser p = parser_for("INSERT FIRST WHEN a > 1 THEN INTO t1 WHEN a > 0 INTO t2 ELSE INTO t3 (a, b) VALUES (x, y) SELECT 1",
                        "snowflake");
  // Tokens 0 and 1 are INSERT and FIRST, so the body parser starts at the first WHEN; kind must
  // still come out as FIRST.
  p.cursor = 2;
  auto r = parse_multitable_insert(p, {}, false);
  ASSERT_TRUE(r.ok()) << testing::error_of(r);
  const auto& m = r->as<ast::MultitableInserts>();
  EXPECT_EQ(m.kind, "FIRST");
  // Stops the test before the indexing below could run past the end. The second WHEN has no THEN
  // and must still form a branch.
  ASSERT_EQ(m.expressions.size(), 3u);
  EXPECT_TRUE(m.expressions[0].as<ast::ConditionalInsert>().expression.has_value());
  EXPECT_TRUE(m.expressions[1].as<ast::ConditionalInsert>().expression.has_value());
  // The ELSE branch is marked by else_, and its insert keeps its own columns and VALUES row; the
  // closing SELECT 1 belongs to the whole statement as source.
  const auto& third = m.expressions[2].as<ast::ConditionalInsert>();
  EXPECT_TRUE(third.else_.has_value());
  const auto& ins = third.this_.as<ast::Insert>();
  EXPECT_EQ(ins.table.name.name, "t3");
  EXPECT_EQ(ins.columns.size(), 2u);
  ASSERT_EQ(ins.values.size(), 1u);
  EXPECT_TRUE(m.source.has_value());

  // A WHEN with no INTO after it would lose its condition: refused.
  Parser lost = parser_for("INSERT ALL WHEN c THEN SELECT 1", "snowflake");
  lost.cursor = 2;
  // SELECT fills offsets 23 to 28, hence [23,29); column 30 is offset 29 counted from one, just
  // past the word.
  EXPECT_EQ(testing::error_of(parse_multitable_insert(lost, {}, false)),
            "ERR 1:30 [23,29) Expected INTO after WHEN or ELSE of a multi-table INSERT");
  // The row's parenthesis is never closed, so parsing must fail; the message is left open.
  Parser open = parser_for("INSERT ALL INTO t1 VALUES (1, 2 SELECT 1", "snowflake");
  open.cursor = 2;
  EXPECT_FALSE(parse_multitable_insert(open, {}, false).ok());
}
}  // namespace
}  // namespace varilex

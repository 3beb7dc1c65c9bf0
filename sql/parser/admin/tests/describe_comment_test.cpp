// DESCRIBE / DESC / EXPLAIN and COMMENT ON from the statement entry.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

std::string describe(const std::string& target, const std::string& fields = "") {
  return R"({"describe":{"target":)" + target + fields + "}}";
}

TEST(DescribeStatement, TargetsModifiersAndKinds) {
  const std::string t = table("t");
  run({
      {"DESCRIBE t", "", describe(t)},
      {"DESC t", "mysql", describe(t)},
      {"explain t", "", describe(t)},
      // EXPLAIN of a query is marked: its plan is asked for, not its columns.
      {"EXPLAIN SELECT 1", "", describe(select1(), R"(,"explain":true)")},
      {"DESCRIBE SELECT 1", "", describe(select1())},
      {"EXPLAIN ((SELECT 1))", "",
       describe(R"({"subquery":{"this":{"subquery":{"this":)" + select1() + "}}}}", R"(,"explain":true)")},
      {"EXPLAIN ANALYZE SELECT 1", "", describe(select1(), R"(,"style":"ANALYZE","explain":true)")},
      {"EXPLAIN (analyze on) SELECT 1", "postgres", describe(select1(), R"(,"style":"ANALYZE","explain":true)")},
      {"EXPLAIN (ANALYZE false) SELECT 1", "postgres", describe(select1(), R"(,"explain":true)")},
      // an option the node has no field for keeps the statement as written
      {"EXPLAIN (ANALYZE, FORMAT JSON) SELECT 'a''b'", "postgres", command("EXPLAIN (ANALYZE, FORMAT JSON) SELECT 'a''b'")},
      {"DESCRIBE EXTENDED t", "spark", describe(t, R"(,"extended":true)")},
      {"DESCRIBE FORMATTED t", "spark", describe(t, R"(,"formatted":true)")},
      {"DESCRIBE HISTORY t", "databricks", describe(t, R"(,"style":"HISTORY")")},
      {"DESCRIBE history.t", "databricks", describe(R"({"table":{"name":)" + name("t") + R"(,"schema":)" + name("history") + "}}")},
      {"DESC VIEW v", "snowflake", describe(table("v"), R"(,"kind":"VIEW")")},
      {"DESCRIBE SEMANTIC VIEW v", "snowflake", describe(table("v"), R"(,"kind":"SEMANTIC VIEW")")},
      {"DESCRIBE FUNCTION f(INT, varchar(10))", "snowflake",
       describe(table("f"), R"J(,"kind":"FUNCTION","params":["INT","VARCHAR ( 10 )"])J")},
      {"DESCRIBE FUNCTION f()", "snowflake", describe(table("f"), R"(,"kind":"FUNCTION")")},
      {"DESCRIBE t PARTITION (ds = '2024-01-01', hr = 1)", "spark",
       describe(t, R"(,"partition":{"partition":{"expressions":[)" + eq(col("ds"), str("2024-01-01")) + "," + eq(col("hr"), num("1")) + "]}}")},
      {"DESCRIBE t AS JSON", "databricks", describe(t, R"(,"as_json":true)")},
      {"DESC TABLE t TYPE = STAGE", "snowflake", describe(t, R"(,"kind":"TABLE","properties":[["type","STAGE"]])")},
      // a string value keeps its quotes
      {"DESC t a = 'x''y' b = 2", "snowflake", describe(t, R"(,"properties":[["a","'x''y'"],["b","2"]])")},
      {"EXPLAIN QUERY PLAN SELECT 1", "sqlite", describe(select1(), R"(,"style":"QUERY PLAN","explain":true)")},
      {"EXPLAIN PLAN FOR SELECT 1", "oracle", describe(select1(), R"(,"explain":true)")},
      {"EXPLAIN PLAN INTO plans FOR SELECT 1", "oracle", command("EXPLAIN PLAN INTO plans FOR SELECT 1")},
  });
}

TEST(DescribeStatement, Errors) {
  run({
      // a word that is no form of the statement is refused, not dropped
      {"DESCRIBE t foo", "", "ERR Expected = after DESCRIBE option"},
      {"DESC t TYPE =", "snowflake", "ERR Unexpected end of input"},
      {"DESCRIBE FUNCTION f(INT", "snowflake", "ERR Expected RParen, got end of input ('') near [f(INT]"},
      // Oracle explains only with PLAN FOR (SET and INTO kept as written)
      // and has no ANALYZE
      {"EXPLAIN ANALYZE SELECT 1", "oracle", "ERR Unsupported syntax: EXPLAIN ANALYZE in Oracle"},
      {"EXPLAIN PLAN SELECT 1", "oracle", "ERR Expected For, got Select ('SELECT') near [EXPLAIN PLAN SELECT 1]"},
  });
}

TEST(CommentStatement, ObjectsAndValues) {
  auto comment = [](const std::string& object, const char* kind, const std::string& value, const char* flags = "") {
    return R"({"comment":{"this":)" + object + R"(,"kind":")" + kind + R"(","expression":)" + value + flags + "}}";
  };
  run({
      {"comment on table orders is 'Order facts'", "postgres", comment(ident("orders"), "TABLE", str("Order facts"))},
      {"COMMENT ON COLUMN orders.amount IS 'x'", "postgres", comment(qcol("orders", "amount"), "COLUMN", str("x"))},
      {"COMMENT ON COLUMN sales.orders.amount IS 'x'", "postgres", comment(qcol("sales.orders", "amount"), "COLUMN", str("x"))},
      {"COMMENT IF EXISTS ON MATERIALIZED VIEW mv IS NULL", "", comment(ident("mv"), "VIEW", R"({"null":null})", R"(,"exists":true,"materialized":true)")},
      {"COMMENT ON FUNCTION util.f(integer, text) IS 'x'", "postgres", comment(ident("util.f(integer, text)"), "FUNCTION", str("x"))},
      {"COMMENT ON PROCEDURE p() IS 'x'", "postgres", comment(ident("p()"), "PROCEDURE", str("x"))},
      // quoted parts keep their quotes: the flag on a name, the quotes inside
      // a joined table name
      {"COMMENT ON TABLE \"My T\" IS 'x'", "postgres", comment(R"({"identifier":)" + qname("My T") + "}", "TABLE", str("x"))},
      {"COMMENT ON COLUMN \"s\".t.c IS 'x'", "postgres", comment(qcol(R"(\"s\".t)", "c"), "COLUMN", str("x"))},
      {"COMMENT ON TABLE t 'x'", "postgres", "ERR Expected IS in COMMENT ON statement"},
      // a parameter type with its own parentheses is part of the signature
      {"COMMENT ON FUNCTION f(varchar(10)) IS 'x'", "postgres", comment(ident("f(varchar(10))"), "FUNCTION", str("x"))},
      {"COMMENT ON FUNCTION f(numeric(10,2), int) IS 'x'", "postgres",
       comment(ident("f(numeric(10, 2), int)"), "FUNCTION", str("x"))},
      // a parameter is words: a literal is refused, a number stands only in
      // a type's modifier
      {"COMMENT ON FUNCTION f(int, 'x') IS 'y'", "postgres", "ERR Unexpected token: String"},
      {"COMMENT ON FUNCTION f(varchar(10), 1) IS 'y'", "postgres", "ERR Unexpected token: Number"},
      // or in an array bound
      {"COMMENT ON FUNCTION f(int[3]) IS 'x'", "postgres", comment(ident("f(int[3])"), "FUNCTION", str("x"))},
      {"COMMENT ON FUNCTION f(int array[4], text) IS 'x'", "postgres",
       comment(ident("f(int array[4], text)"), "FUNCTION", str("x"))},
      {"COMMENT ON FUNCTION f(int[3], 1) IS 'y'", "postgres", "ERR Unexpected token: Number"},
  });
}

// Objects named by a signature, or on a table, are kept as written; they
// still need IS and a value, as the record's form does.
TEST(CommentStatement, KeptAsWritten) {
  run({
      {"COMMENT ON CAST (a AS b) IS 'x'", "postgres", command("COMMENT ON CAST (a AS b) IS 'x'")},
      {"COMMENT ON OPERATOR +(int, int) IS 'x'", "postgres", command("COMMENT ON OPERATOR +(int, int) IS 'x'")},
      {"COMMENT ON OPERATOR - (NONE, int) IS NULL", "postgres", command("COMMENT ON OPERATOR - (NONE, int) IS NULL")},
      {"COMMENT ON LARGE OBJECT 1 IS 'x'", "postgres", command("COMMENT ON LARGE OBJECT 1 IS 'x'")},
      {"COMMENT ON CONSTRAINT c ON t IS 'x'; SELECT 1", "postgres", command("COMMENT ON CONSTRAINT c ON t IS 'x'") + " ; " + select1()},
      {"COMMENT ON CAST (a AS b)", "postgres", "ERR Expected IS in COMMENT ON statement"},
      // the signature's own shape is checked before the rest is kept
      {"COMMENT ON CAST (int AS text IS 'x'", "postgres", "ERR Expected RParen, got Is ('IS') near [int AS text IS 'x']"},
      {"COMMENT ON CAST int AS text IS 'x'", "postgres", "ERR Expected LParen, got Var ('int') near [COMMENT ON CAST int AS text IS]"},
      {"COMMENT ON LARGE OBJECT IS 'x'", "postgres", "ERR Expected Number, got Is ('IS') near [ON LARGE OBJECT IS 'x']"},
      {"COMMENT ON LARGE 1 IS 'x'", "postgres", "ERR Expected OBJECT after COMMENT ON LARGE"},
      {"COMMENT ON LARGE OBJECT 1 IS", "postgres", "ERR Unexpected token: Is"},
      // nothing stands between the signature and IS, and a cast names two types
      {"COMMENT ON CAST (int AS text)) IS 'x'", "postgres", "ERR Expected IS in COMMENT ON statement"},
      {"COMMENT ON CAST (int AS text) garbage IS 'x'", "postgres", "ERR Expected IS in COMMENT ON statement"},
      {"COMMENT ON CAST (int text) IS 'x'", "postgres", "ERR Expected AS in COMMENT ON CAST"},
      {"COMMENT ON LARGE OBJECT 12 34 IS 'x'", "postgres", "ERR Expected IS in COMMENT ON statement"},
      {"COMMENT ON CONSTRAINT c ON t IS;", "postgres", "ERR Unexpected token: Semicolon"},
      {"COMMENT ON TRIGGER tr ON t IS 'x' y", "postgres", "ERR Invalid expression / Unexpected token"},
  });
}

}  // namespace
}  // namespace varilex::testing

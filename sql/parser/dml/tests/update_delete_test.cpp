// UPDATE and DELETE read from the statement entry: each case is the SQL, its
// dialect and the tree it must give (compact, without spans), the statement
// kept as its text, or the error with its position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/tree_writers.h"
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex::testing {
namespace {

using trees::col;
using trees::eq;
using trees::list;
using trees::name;
using trees::num;
using trees::qcol;
using trees::qname;

// Runs whole UPDATE and DELETE statements and compares the outcome with text built from small JSON
// writers. They nest: ref gives a table, where, set1 and id_join give the parts around it, and del
// or upd closes the statement node. All of it is joined as plain text, so the fields of a case
// stand in the order the tree is printed, which often differs from the SQL. Other cases expect
// kept text or an error, and the last test calls the parser itself to set a depth limit.
std::string ref(const char* n) { return R"({"name":)" + name(n) + "}"; }
// The table as an expression node, the form that joins and from_clause hold. The using, tables and
// extra_tables lists take the bare ref instead.
std::string table_node(const char* n) { return R"({"table":)" + ref(n) + "}"; }
// Starts with a comma because a table always stands before it in the node.
std::string where(const std::string& e) { return R"(,"where_clause":{"this":)" + e + "}"; }
// The text opens at the value of "table", so fields must begin with a table reference and go on
// with comma-led fields. The two braces that close the node are added here.
std::string del(const std::string& fields) { return R"({"delete":{"table":)" + fields + "}}"; }
std::string upd(const std::string& fields) { return R"({"update":{"table":)" + fields + "}}"; }
using trees::ident;

// A SET target: a bare name is an identifier node, a qualified one a column.
std::string pair(const std::string& column, const std::string& value) { return "[" + column + "," + value + "]"; }
// Takes the column as finished JSON, so a qualified or quoted column goes through here. The value
// is written as a number literal.
std::string set1(const std::string& column, const char* value) { return R"(,"set":[)" + pair(column, num(value)) + "]"; }
// A string literal picks this overload and a std::string the one above. So set1("a", "1") wraps a
// in an identifier node, while set1(qcol("t1", "a"), "1") uses the column node as it is.
std::string set1(const char* column, const char* value) { return set1(ident(column), value); }
// The condition is fixed to t1.id = t2.id, so a case that uses this must join t2 with exactly that
// ON clause.
std::string id_join(const char* kind = "Inner") {
  return R"({"this":)" + table_node("t2") + R"(,"on":)" + eq(qcol("t1", "id"), qcol("t2", "id")) + R"(,"kind":")" +
         kind + R"(","nesting_group":0})";
}

// When names stand before FROM, "table" holds the first source after FROM and "tables" the names.
// With `DELETE FROM t1, t2 USING`, tables_from_using records the other spelling. An alias sets
// alias_explicit_as when AS was written, so `t AS x` and `t x` stay distinct.
TEST(DeleteStatement, TargetsAndSources) {
  run({
      {"DELETE FROM t WHERE a = 1", "", del(ref("t") + where(eq(col("a"), num("1"))))},
      {"DELETE t WHERE a = 1", "", del(ref("t") + where(eq(col("a"), num("1"))) + R"(,"no_from":true)")},
      {"DELETE FROM ONLY t", "postgres", del(R"({"name":)" + name("t") + R"(,"only":true})")},
      {"DELETE FROM s.t", "", del(R"({"name":)" + name("t") + R"(,"schema":)" + name("s") + "}")},
      // the names before FROM are the tables rows are deleted from
      {"DELETE t1, t2 FROM t1 JOIN t2 ON t1.id = t2.id", "mysql",
       del(ref("t1") + R"(,"tables":)" + list({ref("t1"), ref("t2")}) + R"(,"joins":[)" + id_join() + "]")},
      {"DELETE FROM t1, t2 USING t1 JOIN t2 ON t1.id = t2.id", "mysql",
       del(ref("t1") + R"(,"using":[)" + ref("t1") + R"(],"tables":)" + list({ref("t1"), ref("t2")}) +
           R"(,"tables_from_using":true,"joins":[)" + id_join() + "]")},
      {"DELETE FROM t AS x USING u, s.v w WHERE x.id = u.id", "postgres",
       del(ref("t") + R"(,"alias":)" + name("x") + R"(,"alias_explicit_as":true,"using":[)" + ref("u") +
           R"(,{"name":)" + name("v") + R"(,"schema":)" + name("s") + R"(,"alias":)" + name("w") + "}]" +
           where(eq(qcol("x", "id"), qcol("u", "id"))))},
      {"DELETE FROM t x WHERE x.a = 1", "postgres",
       del(ref("t") + R"(,"alias":)" + name("x") + where(eq(qcol("x", "a"), num("1"))))},
      {"DELETE FROM t AS \"X\"", "postgres", del(ref("t") + R"(,"alias":)" + qname("X") + R"(,"alias_explicit_as":true)")},
      {"DELETE FROM t FORCE INDEX (i) WHERE a = 1", "mysql",
       del(ref("t") + where(eq(col("a"), num("1"))) + R"(,"force_index":"i")")},
      // VALUES rows as a USING source: an unnamed table holding the rows
      {"DELETE FROM t USING (VALUES (1), (2)) AS v(a) WHERE t.a = v.a", "postgres",
       del(ref("t") + R"(,"using":[{"name":{"name":""},"alias":)" + name("v") +
           R"(,"alias_explicit_as":true,"column_aliases":[)" + name("a") +
           R"(],"hints":[{"paren":{"this":{"values":{"expressions":[{"expressions":[)" + num("1") +
           R"(]},{"expressions":[)" + num("2") + "]}]}}}}]}]" + where(eq(qcol("t", "a"), qcol("v", "a"))))},
  });
}

TEST(DeleteStatement, OutputAndTail) {
  // Printed after where_clause although OUTPUT stands before WHERE in the SQL.
  const std::string output = R"(,"output":{"columns":[)" + qcol("deleted", "a") + "]}";
  // A DELETE with a name on both sides of OUTPUT has the same fields as the plain one plus the
  // "tables" list. In the tail case "limit" is printed ahead of "order_by", the reverse of the
  // SQL.
  run({
      {"DELETE FROM t OUTPUT deleted.a WHERE a = 1", "tsql", del(ref("t") + where(eq(col("a"), num("1"))) + output)},
      {"DELETE t OUTPUT deleted.a FROM t WHERE a = 1", "tsql",
       del(ref("t") + where(eq(col("a"), num("1"))) + output + R"(,"tables":[)" + ref("t") + "]")},
      {"DELETE FROM t ORDER BY a LIMIT 10 RETURNING a", "",
       del(ref("t") + R"(,"limit":)" + num("10") + R"(,"order_by":{"expressions":[{"this":)" + col("a") +
           R"(}]},"returning":[)" + col("a") + "]")},
      {"WITH x AS (SELECT 1) DELETE FROM t", "postgres",
       R"({"delete":{"table":{"name":)" + name("t") +
           R"(},"with":{"ctes":[{"alias":)" + name("x") + R"(,"this":)" + trees::select1() +
           R"(,"alias_first":true}]}}})"},
      {"DELETE /*+ PARALLEL(4) */ FROM t", "oracle",
       del(ref("t") + R"x(,"hint":{"expressions":[{"Raw":"PARALLEL(4)"}]})x")},
      {"DELETE FROM t ON CLUSTER c WHERE x = 1", "clickhouse",
       del(ref("t") + R"(,"on_cluster":{"this":)" + trees::ident("c") + "}" + where(eq(col("x"), num("1"))))},
  });
}

// Clauses the node has no field for keep the statement as written, quotes
// and backslashes included.
TEST(DeleteStatement, ClickHouseClausesKeepTheText) {
  // The SQL itself holds one backslash, which the C++ literal writes as two.
  const char* partition = "DELETE FROM t ON CLUSTER c IN PARTITION 'a''b\\c' WHERE x = \"q\" AND y = `z`";
  // The two spaces before SETTINGS are part of the check: they would be lost if the text were put
  // together again from tokens.
  const char* settings = "DELETE FROM t WHERE s = 'it''s'  SETTINGS mutations_sync = 2";
  // The expected text is JSON inside a C++ literal, so it is escaped twice: the one backslash of
  // the SQL is two in JSON and four here, and a double quote becomes a backslash and a quote.
  run({
      {partition, "clickhouse", command("DELETE FROM t ON CLUSTER c IN PARTITION 'a''b\\\\c' WHERE x = \\\"q\\\" AND y = `z`")},
      {settings, "clickhouse", command("DELETE FROM t WHERE s = 'it''s'  SETTINGS mutations_sync = 2")},
  });
}

TEST(DeleteStatement, Errors) {
  // An error reads as line:column, then the byte span of the token, then the message. The column
  // is one past the token's end, counted from 1: `i` spans [26,27) and gives 1:28. At the end of
  // input the last token is reported, so a lone DELETE gives [0,6) and 1:7.
  run({
      {"DELETE FROM t FORCE INDEX i", "mysql", "ERR 1:28 [26,27) Expected LParen, got Var ('i') near [t FORCE INDEX i]"},
      {"DELETE FROM t USING (SELECT 1) AS", "postgres", "ERR 1:34 [31,33) Expected identifier, got end of input"},
      // LIMIT ends the tail: ORDER BY after it is left to the statement end
      {"DELETE FROM t LIMIT 1 ORDER BY a", "mysql", "ERR 1:28 [22,27) Invalid expression / Unexpected token"},
      {"DELETE", "", "ERR 1:7 [0,6) Expected identifier, got end of input"},
  });
}

// The first target stays in "table" and the others go to extra_tables. A SET column is an
// identifier node when bare and a column node when qualified, which the second case mixes: x.a,
// then b.
TEST(UpdateStatement, TargetsAndAssignments) {
  run({
      {"UPDATE t SET a = 1", "", upd(ref("t") + set1("a", "1"))},
      {"UPDATE db.sch.t AS x SET x.a = 1, b = 2 WHERE c", "",
       upd(R"({"name":)" + name("t") + R"(,"schema":)" + name("sch") + R"(,"catalog":)" + name("db") + R"(,"alias":)" +
           name("x") + R"(,"alias_explicit_as":true})" + R"(,"set":[)" + pair(qcol("x", "a"), num("1")) + "," +
           pair(ident("b"), num("2")) + "]" + where(col("c")))},
      {"UPDATE t x SET a = 1", "", upd(R"({"name":)" + name("t") + R"(,"alias":)" + name("x") + "}" + set1("a", "1"))},
      {"UPDATE ONLY t SET a = 1", "postgres", upd(R"({"name":)" + name("t") + R"(,"only":true})" + set1("a", "1"))},
      {"UPDATE \"T\" AS \"X\" SET a = 1", "postgres",
       upd(R"({"name":)" + qname("T") + R"(,"alias":)" + qname("X") + R"(,"alias_explicit_as":true})" + set1("a", "1"))},
      {"WITH x AS (SELECT 1) UPDATE t SET a = 1", "postgres",
       upd(ref("t") + set1("a", "1") + R"(,"with":{"ctes":[{"alias":)" + name("x") + R"(,"this":)" + trees::select1() +
           R"(,"alias_first":true}]})")},
      {"UPDATE t1, t2 SET t1.a = t2.b", "mysql",
       upd(ref("t1") + R"(,"extra_tables":[)" + ref("t2") + R"(],"set":[)" + pair(qcol("t1", "a"), qcol("t2", "b")) + "]")},
  });
}

// Joins written before SET go to table_joins. FROM gives the same from_clause on either side of
// SET, so from_before_set is what keeps its place.
TEST(UpdateStatement, JoinsAndFrom) {
  const std::string set_t1 = set1(qcol("t1", "a"), "1");
  run({
      {"UPDATE t1 JOIN t2 ON t1.id = t2.id SET t1.a = 1", "mysql",
       upd(ref("t1") + R"(,"table_joins":[)" + id_join() + "]" + set_t1)},
      {"UPDATE t1 LEFT JOIN t2 ON t1.id = t2.id SET t1.a = 1", "mysql",
       upd(ref("t1") + R"(,"table_joins":[)" + id_join("Left") + "]" + set_t1)},
      {"UPDATE t FROM s SET a = s.a", "teradata",
       upd(ref("t") + R"(,"set":[)" + pair(ident("a"), qcol("s", "a")) + R"(],"from_clause":{"expressions":[)" +
           table_node("s") + R"(]},"from_before_set":true)")},
      {"UPDATE t SET a = s.a FROM s WHERE t.id = s.id", "postgres",
       upd(ref("t") + R"(,"set":[)" + pair(ident("a"), qcol("s", "a")) + R"(],"from_clause":{"expressions":[)" +
           table_node("s") + "]}" + where(eq(qcol("t", "id"), qcol("s", "id"))))},
  });
}

// OUTPUT is read right after the last assignment and before WHERE, while RETURNING comes after
// WHERE and before ORDER BY and LIMIT.
TEST(UpdateStatement, OutputAndTail) {
  run({
      {"UPDATE t SET a = 1 OUTPUT inserted.a WHERE b = 2", "tsql",
       upd(ref("t") + set1("a", "1") + where(eq(col("b"), num("2"))) + R"(,"output":{"columns":[)" +
           qcol("inserted", "a") + "]}")},
      {"UPDATE t SET a = 1 WHERE b RETURNING a ORDER BY a LIMIT 5", "",
       upd(ref("t") + set1("a", "1") + where(col("b")) + R"(,"returning":[)" + col("a") + R"(],"limit":)" + num("5") +
           R"(,"order_by":{"expressions":[{"this":)" + col("a") + "}]}")},
  });
}

// A qualified SET column keeps its table and each part's quotes; parts past
// the second are field accesses on the column, as in an expression.
TEST(UpdateStatement, QualifiedSetColumns) {
  // Takes finished name nodes rather than plain names, so that the table and the column can be
  // quoted independently, as in x."A".
  const auto column = [](const std::string& table, const std::string& n) {
    return R"({"column":{"name":)" + n + R"(,"table":)" + table + "}}";
  };
  // Shared by the double-quoted and the bracketed spelling: both must give the same tree, in which
  // a part is quoted or not, whatever the quote character was.
  const std::string quoted_xa = column(qname("x"), qname("a"));
  // In s.x.a the first two parts make column x of table s, and a becomes the field of a dot node
  // around it.
  run({
      {"UPDATE t SET \"x\".\"a\" = 'it''s'", "postgres",
       upd(ref("t") + R"(,"set":[)" + pair(quoted_xa, trees::str("it's")) + "]")},
      {"UPDATE t SET [x].[a] = 1", "tsql", upd(ref("t") + set1(quoted_xa, "1"))},
      {"UPDATE t SET x.\"A\" = 1", "snowflake", upd(ref("t") + set1(column(name("x"), qname("A")), "1"))},
      {"UPDATE t1 JOIN t2 ON t1.id = t2.id SET `t1`.a = 1", "mysql",
       upd(ref("t1") + R"(,"table_joins":[)" + id_join() + "]" + set1(column(qname("t1"), name("a")), "1"))},
      {"UPDATE t SET s.x.a = 1", "snowflake",
       upd(ref("t") + set1(R"({"dot":{"this":)" + qcol("s", "x") + R"(,"field":)" + name("a") + "}}", "1"))},
      {"UPDATE t SET x. = 1", "", "ERR 1:18 [16,17) Expected identifier, got Eq"},
  });
}

// UPDATE STATISTICS and T-SQL TOP keep the statement as written.
TEST(UpdateStatement, KeptAsText) {
  // The double space after UPDATE must survive, as the text is kept and not rebuilt.
  run({
      {"UPDATE  STATISTICS t WITH FULLSCAN", "tsql", command("UPDATE  STATISTICS t WITH FULLSCAN")},
      // T-SQL TOP limits the rows touched: no field holds it
      {"UPDATE TOP (10) t SET a = 1", "tsql", command("UPDATE TOP (10) t SET a = 1")},
      {"DELETE TOP (10) FROM t", "tsql", command("DELETE TOP (10) FROM t")},
  });
}

TEST(UpdateStatement, Errors) {
  // In `UPDATE t a = 1` the a is taken as an alias of t, so the complaint is about the equals sign
  // after it and not about a.
  run({
      {"UPDATE t SET (a, b) = (1, 2)", "postgres", "ERR 1:15 [13,14) Expected identifier, got LParen"},
      {"UPDATE t a = 1", "", "ERR 1:13 [11,12) Expected Set, got Eq ('=') near [UPDATE t a = 1]"},
      {"UPDATE t SET a 1", "", "ERR 1:17 [15,16) Expected Eq, got Number ('1') near [t SET a 1]"},
      // LIMIT ends the tail: a WHERE after it is left to the statement end
      {"UPDATE t SET a = 1 LIMIT 5 WHERE b", "mysql", "ERR 1:33 [27,32) Invalid expression / Unexpected token"},
  });
}

// Deep nesting in a condition stops at the depth guard instead of
// overflowing the stack.
TEST(UpdateDelete, DeepConditionsStopAtTheGuard) {
  // The parentheses are balanced, so the nesting depth is what the parser has to refuse here, not
  // the syntax.
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  // Starting without limits keeps the size of the input from tripping another limit before the
  // depth one.
  ComplexityGuardOptions depth_only = ComplexityGuardOptions::unlimited();
  depth_only.max_parser_depth = 1024;
  // The nesting is tried in the WHERE condition, the SET value and the USING source, since they
  // are reached by different paths.
  for (const std::string& sql : {"DELETE FROM t WHERE a = " + deep, "UPDATE t SET a = " + deep,
                                 "DELETE FROM t USING " + deep + " AS v"}) {
    auto r = parse_sql_for_dialect_type(sql, DialectType::PostgreSQL, depth_only);
    // Must be an ASSERT, as the next line reads the error and a successful result has none. The
    // label is cut to 30 characters because the SQL is over 200,000 long.
    ASSERT_FALSE(r.ok()) << sql.substr(0, 30);
    // The value is 1025, one past the limit, which shows that the parser stops at the first level
    // too many and does not read on.
    EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
  }
}

}  // namespace
}  // namespace varilex::testing

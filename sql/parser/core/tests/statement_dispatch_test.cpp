// The statement dispatcher: the route each leading token, word and dialect
// takes, the statements that wrap another (hint, parentheses), the
// expression statement with its alias and comments, and the small inline
// statements.
#include <gtest/gtest.h>

#include "sql/parser/grammar.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"

namespace varilex {
namespace {

using testing::shape;
using testing::StatementCase;

// The tree of the literal 1 is pasted into most of the expected strings below. It holds no span,
// and `shape` strips spans from its output, so it matches wherever the literal stands in the
// source.
const std::string kOne = R"({"literal":{"literal_type":"number","value":"1"}})";
// Built from `kOne`, so it must stay below it: globals of one translation unit are initialised in
// the order they are defined, and swapped they would leave this string without its literal.
const std::string kSelect1 = R"({"select":{"expressions":[)" + kOne + "]}}";

// The text goes into the JSON unescaped. The single quotes used in the cases need nothing, but a
// case with a double quote or a backslash would have to pass it already escaped, or the expected
// string would not match the rendering.
std::string command(std::string_view text) { return R"({"command":{"this":")" + std::string(text) + "\"}}"; }

// A mismatch is reported with its SQL and dialect and the loop goes on, so one broken route does
// not hide the results of the cases after it.
void run(const std::vector<StatementCase>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql << " [" << c.dialect << "]";
}

// Separators in front of a statement are dropped without leaving an empty statement behind, but
// input made of nothing else is an error, not an empty list.
TEST(Dispatch, SeparatorsAndTheEndOfInput) {
  run({
      {";;; SELECT 1", "", kSelect1},
      {";;;", "", "ERR Unexpected end of input"},
  });
  // Called directly, the dispatcher skips separators itself.
  Parser p = testing::parser_for("; ;", "");
  // `shape` leaves positions out, so this check goes through `error_of`. The error is placed on
  // the last token, the second semicolon at [2,3), and the column 4 is the one just past it.
  EXPECT_EQ(testing::error_of(dispatch_statement(p)), "ERR 1:4 [2,3) Unexpected end of input");
}

// The routes depend on the dialect as much as on the word: EXPLAIN, GRANT and EXECUTE give text
// here, while the same words give describe, grant and execute trees under PostgreSQL or the
// generic dialect further down. A change to the shared switch must keep both results.
TEST(Dispatch, ClickHouseKeepsItsAdministrativeStatementsAsText) {
  // Kept text ends at the separator. In the SHOW TABLES case the command stops before the
  // semicolon and the SELECT after it comes back as a parsed statement of its own, not as part of
  // the text.
  run({
      {"ALTER TABLE t UPDATE x = 1 WHERE y", "clickhouse", command("ALTER TABLE t UPDATE x = 1 WHERE y")},
      {"ALTER USER u IDENTIFIED BY 'p'", "clickhouse", command("ALTER USER u IDENTIFIED BY 'p'")},
      // an UPDATE of the next statement does not count: the ALTER is read
      // as an ALTER TABLE with its mutation kept as text, and the UPDATE on
      // its own
      {"ALTER TABLE t DELETE WHERE y; UPDATE t SET a = 1", "clickhouse",
       R"({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DELETE WHERE y"}}]}})"
       R"( ; {"update":{"table":{"name":{"name":"t"}},"set":[[{"identifier":{"name":"a"}},{"literal":{"literal_type":"number","value":"1"}}]]}})"},
      {"GRANT SELECT ON db.* TO u", "clickhouse", command("GRANT SELECT ON db.* TO u")},
      {"SYSTEM FLUSH LOGS", "clickhouse", command("SYSTEM FLUSH LOGS")},
      {"SHOW TABLES; SELECT 1", "clickhouse", command("SHOW TABLES") + " ; " + kSelect1},
      {"OPTIMIZE TABLE t FINAL", "clickhouse", command("OPTIMIZE TABLE t FINAL")},
      {"EXPLAIN SELECT 1", "clickhouse", command("EXPLAIN SELECT 1")},
      {"EXISTS TABLE t", "clickhouse", command("EXISTS TABLE t")},
      {"EXECUTE p", "clickhouse", command("EXECUTE p")},
      {"REPLACE TABLE t AS SELECT 1", "clickhouse", command("REPLACE TABLE t AS SELECT 1")},
      {"RENAME TABLE a TO b", "clickhouse", command("RENAME TABLE a TO b")},
      {"ATTACH TABLE t", "clickhouse", command("ATTACH TABLE t")},
      {"UNDROP TABLE t", "clickhouse", command("UNDROP TABLE t")},
  });
}

// The same words must stay usable as names in other dialects. Under Spark, CONVERT is therefore
// read as the start of an expression, and the statement fails on the words left over. The
// mixed-case Split shows that the word is matched without regard to case.
TEST(Dispatch, DialectWordsBeforeTheSecondSwitch) {
  run({
      {"APPLY CHANGES INTO t FROM s", "databricks", command("APPLY CHANGES INTO t FROM s")},
      {"AUTO CDC INTO t", "databricks", command("AUTO CDC INTO t")},
      {"GENERATE symlink_format_manifest FOR TABLE t", "databricks",
       command("GENERATE symlink_format_manifest FOR TABLE t")},
      {"CONVERT TO DELTA t", "databricks", command("CONVERT TO DELTA t")},
      {"Split TABLE t BY (1)", "tidb", R"({"split_table":{"table":{"name":{"name":"t"}},"partition_scope":{"type":"table"},"mode":{"type":"by","points":[[{"literal":{"literal_type":"number","value":"1"}}]]}}})"},
      {"FLASHBACK TABLE t", "tidb", R"({"flashback_table":{"table":{"name":{"name":"t"}}}})"},
      // elsewhere these words are ordinary expression starts
      {"CONVERT TO DELTA t", "spark", "ERR Invalid expression / Unexpected token"},
  });
}

// These commands are put together again from their tokens and not cut from the source, which shows
// where the two differ: `open c` comes back as `OPEN c` and `db . t` as `db.t`. A string has to
// get its quotes back, with an inner quote doubled, or 'it''s' would no longer be valid SQL.
TEST(Dispatch, StatementsKeptAsRespacedCommands) {
  run({
      {"PRINT 'it''s'", "tsql", command("PRINT 'it''s'")},
      {"WAITFOR DELAY '00:00:01'", "tsql", command("WAITFOR DELAY '00:00:01'")},
      {"BULK INSERT t FROM 'f'", "tsql", command("BULK INSERT t FROM 'f'")},
      {"open c", "tsql", command("OPEN c")},
      {"LOCK TABLES t READ", "", command("LOCK TABLES t READ")},
      {"OPTIMIZE TABLE db . t", "mysql", command("OPTIMIZE TABLE db.t")},
      {"EXECUTE IMMEDIATE 'x'", "", command("EXECUTE IMMEDIATE 'x'")},
      {"RENAME TABLE a TO b", "teradata", command("RENAME TABLE a TO b")},
      {"WHILE x > 0 LOOP", "", command("WHILE x > 0 LOOP")},
      {"VACUUM a.b", "", command("VACUUM a.b")},
      {"RESET x", "postgres", command("RESET x")},
      {"RESET SESSION AUTHORIZATION", "postgres", command("RESET SESSION AUTHORIZATION")},
      // OPTIMIZE is no statement in PostgreSQL: the fallback rejects the rest
      {"OPTIMIZE TABLE t", "postgres", "ERR Invalid expression / Unexpected token"},
  });
}

// Here the expected text equals the input character for character. Stage paths such as
// `@my_stage/path` and `@%t` would change their meaning if blanks were put between their tokens,
// so they must not take the respacing route of the test above.
TEST(Dispatch, StageFileRemovalIsKeptAsWritten) {
  run({
      {"RM @my_stage/path", "snowflake", command("RM @my_stage/path")},
      {"REMOVE @%t PATTERN = '.*it''s.*'", "snowflake", command("REMOVE @%t PATTERN = '.*it''s.*'")},
  });
}

// An action is rendered under the name of its variant. AddColumn therefore shows that the ALTER
// was really parsed, where the ClickHouse mutation further up gives a Raw action holding text.
TEST(Dispatch, DefinitionStatementsReachTheirReaders) {
  run({
      {"CREATE TABLE t (a INT)", "",
       R"({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}]}})"},
      {"ALTER TABLE t ADD c INT", "",
       R"({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AddColumn":{"column":{"name":{"name":"c"},"data_type":{"data_type":"int"}}}}]}})"},
  });
}

// `run` is not used here because it compares whole renderings. A match only says that the fragment
// occurs somewhere in the tree, not that it is the root: UNPIVOT, for example, is recognised by
// its flag.
TEST(Dispatch, StatementsOfTheQueryParser) {
  // Routed to the query parser's readers, whose trees its own tests check:
  // each case names a fragment of the tree it expects.
  const StatementCase cases[] = {
      {"PIVOT t ON y USING sum(x)", "duckdb", R"({"pivot":)"},
      {"UNPIVOT t ON a, b INTO NAME k VALUE v", "duckdb", R"("unpivot":true)"},
      {"PIVOT_WIDER t ON y USING sum(x)", "duckdb", R"({"pivot":)"},
      {"SUMMARIZE t", "duckdb", R"({"summarize":)"},
      {"USE WAREHOUSE w", "snowflake", R"({"use":)"},
      {"START TRANSACTION", "", R"({"transaction":)"},
      {"FROM t", "duckdb", R"({"select":)"},
      {"WITH a AS (SELECT 1) SELECT 1", "", R"({"select":)"},
      {"USE db", "clickhouse", command("USE db")},
      {"INSERT INTO t VALUES (1)", "", R"({"insert":)"},
      {"GRANT SELECT ON t TO u", "postgres", R"({"grant":)"},
      {"TRUNCATE TABLE t", "", R"({"truncate":)"},
      {"EXPLAIN SELECT 1", "postgres", R"({"describe":)"},
      {"CACHE TABLE t", "spark", R"({"cache":)"},
      {"EXECUTE p", "", R"({"execute":)"},
      {"LOAD DATA INPATH 'x' INTO TABLE t", "hive", R"({"load_data":)"},
      {"GET @s file:///tmp", "snowflake", R"({"command":)"},
      {"MERGE INTO t USING s ON a WHEN MATCHED THEN DELETE", "", R"({"merge":)"},
  };
  // A failed parse renders as "ERR message", which holds none of these JSON fragments, so it fails
  // the check too. The second call of `shape` is part of the failure message and runs only when
  // the expectation does not hold.
  for (const auto& c : cases)
    EXPECT_NE(shape(c.sql, c.dialect).find(c.expected), std::string::npos)
        << c.sql << " [" << c.dialect << "]: " << shape(c.sql, c.dialect);
}

// A word that opens a statement is still a function name when a parenthesis follows it, and a
// plain column when nothing else fits. `DATABASE sales` thus becomes the column DATABASE with the
// alias sales, although Teradata reads the same text as a USE.
TEST(Dispatch, ExpressionFormsOfStatementWords) {
  // A number is kept in the tree as its text, so 1.5 is compared as the string "1.5" and no
  // conversion or rounding can enter.
  const std::string truncate_call =
      R"({"function":{"name":"TRUNCATE","args":[{"literal":{"literal_type":"number","value":"1.5"}}]}})";
  // Expected under ClickHouse as well as the generic dialect: there REPLACE TABLE is kept as text,
  // so the parenthesis alone must turn the word back into a call.
  const std::string replace_call =
      R"({"function":{"name":"REPLACE","args":[{"literal":{"literal_type":"string","value":"abc"}},)"
      R"({"literal":{"literal_type":"string","value":"b"}},{"literal":{"literal_type":"string","value":"c"}}]}})";
  // `FOO 1` fails because FOO is read as a column and a number cannot be its alias, which leaves
  // the 1 over.
  run({
      {"TRUNCATE(1.5)", "", truncate_call},
      {"REPLACE('abc', 'b', 'c')", "", replace_call},
      {"REPLACE('abc', 'b', 'c')", "clickhouse", replace_call},
      {"GET(1)", "", R"({"function":{"name":"GET","args":[)" + kOne + "]}}"},
      {"VALUES (1), (2)", "",
       R"({"values":{"expressions":[{"expressions":[)" + kOne +
           R"(]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}})"},
      {"DATABASE sales", "", R"({"alias":{"this":{"column":{"name":{"name":"DATABASE"}}},"alias":{"name":"sales"}}})"},
      {"FOO 1", "", "ERR Invalid expression / Unexpected token"},
  });
}

// END is a statement only when nothing follows it; with IF behind it the text is refused and not
// kept as a command.
TEST(Dispatch, InlineStatements) {
  // The kind is upper-cased for the object words the reader knows, even when there are two of them
  // (`dynamic table` gives DYNAMIC TABLE), but `notebook` keeps its spelling. A dotted name fills
  // from the right: in `db.s.t`, t is the name, s the schema and db the catalog.
  run({
      {"UNDROP TABLE t", "snowflake", R"({"undrop":{"kind":"TABLE","name":{"name":{"name":"t"}}}})"},
      {"UNDROP dynamic table IF EXISTS db.s.t RENAME TO t2", "snowflake",
       R"({"undrop":{"kind":"DYNAMIC TABLE","name":{"name":{"name":"t"},"schema":{"name":"s"},)"
       R"("catalog":{"name":"db"}},"if_exists":true,"rename_to":{"name":{"name":"t2"}}}})"},
      {"UNDROP notebook n", "snowflake", R"({"undrop":{"kind":"notebook","name":{"name":{"name":"n"}}}})"},
      {"UNDROP SCHEMA s", "snowflake", R"({"undrop":{"kind":"SCHEMA","name":{"name":{"name":"s"}}}})"},
      {"UNDROP VIEW v", "snowflake", "ERR Expected TABLE, SCHEMA, DATABASE, or Snowflake object kind after UNDROP"},
      {"DATABASE sales", "teradata", R"({"use":{"this":{"name":"sales"}}})"},
      {"END", "", command("END")},
      {"END IF", "", "ERR Invalid expression / Unexpected token"},
  });
}

TEST(HintedStatement, TheHintLandsOnTheStatementsThatTakeIt) {
  using T = TokenType;
  // These trees are rendered with `compact_json`, which keeps spans where `shape` removes them.
  // The cases use literals alone; one with a column would have to write out its span.
  struct Case {
    std::vector<testing::TokSpec> tokens;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{T::Hint, "  INDEX(t i)\n"}, {T::Select, "SELECT"}, {T::Number, "1"}},
       R"({"select":{"expressions":[)" + kOne + R"(],"leading_comments":["/* + INDEX(t i) */"]}})"},
      // a set operation takes no hint
      {{{T::Hint, "x"}, {T::Select, "SELECT"}, {T::Number, "1"}, {T::Union, "UNION"}, {T::Select, "SELECT"},
        {T::Number, "1"}},
       R"({"union":{"left":)" + kSelect1 + R"(,"right":)" + kSelect1 + "}}"},
      {{{T::Hint, "x"}, {T::LParen, "("}, {T::Select, "SELECT"}, {T::Number, "1"}, {T::RParen, ")"}},
       R"({"subquery":{"this":)" + kSelect1 + "}}"},
  };
  for (const auto& c : cases) {
    Parser p = testing::make_parser(c.tokens);
    auto r = dispatch_statement(p);
    // This has to be an ASSERT, since the next line reads the tree out of the result and a failed
    // parse has none.
    ASSERT_TRUE(r.ok()) << testing::error_of(r);
    EXPECT_EQ(testing::compact_json(*r), c.expected);
  }
}

// What stands inside decides the node: a query gives a subquery, an expression a paren. Clauses
// after the closing parenthesis belong to the outer node, so LIMIT lands on the subquery and not
// on the select in it, and the ORDER BY after a UNION on the union and not on its right side.
TEST(ParenthesizedStatement, QueriesExpressionsAndAliases) {
  const std::string sub1 = R"({"subquery":{"this":)" + kSelect1 + "}}";
  // Three LIMIT forms are easy to mix up. `LIMIT 1 PERCENT` sets a flag, `LIMIT 1 % 2` is a modulo
  // because an operand follows the sign, and MySQL's `LIMIT 1, 2` puts the offset first, giving
  // offset 1 and limit 2.
  run({
      {"(SELECT 1) UNION (SELECT 1) ORDER BY 1", "",
       R"({"union":{"left":)" + sub1 + R"(,"right":)" + sub1 + R"(,"order_by":{"expressions":[{"this":)" + kOne +
           "}]}}}"},
      {"(SELECT 1) LIMIT 1", "", R"({"subquery":{"this":)" + kSelect1 + R"(,"limit":{"this":)" + kOne + "}}}"},
      {"(SELECT 1) LIMIT 1 PERCENT OFFSET 1 ROWS", "",
       R"({"subquery":{"this":)" + kSelect1 + R"(,"limit":{"this":)" + kOne + R"(,"percent":true},"offset":{"this":)" +
           kOne + R"(,"rows":true}}})"},
      {"(SELECT 1) LIMIT 1 % 2", "",
       R"({"subquery":{"this":)" + kSelect1 + R"(,"limit":{"this":{"mod":{"left":)" + kOne +
           R"(,"right":{"literal":{"literal_type":"number","value":"2"}}}}}}})"},
      // FETCH and MySQL's "offset, count" are read after a parenthesised
      // query as after a SELECT
      {"(SELECT 1) FETCH FIRST 1 ROWS ONLY", "",
       R"({"subquery":{"this":)" + kSelect1 + R"(,"fetch":{"direction":"FIRST","count":)" + kOne +
           R"(,"rows":true}}})"},
      {"(SELECT 1) LIMIT 1, 2", "mysql",
       R"({"subquery":{"this":)" + kSelect1 +
           R"(,"limit":{"this":{"literal":{"literal_type":"number","value":"2"}}},"offset":{"this":)" + kOne +
           "}}}"},
      {"(WITH x AS (SELECT 1) SELECT 1)", "",
       R"({"subquery":{"this":{"select":{"expressions":[)" + kOne +
           R"(],"with":{"ctes":[{"alias":{"name":"x"},"this":)" + kSelect1 + R"(,"alias_first":true}]}}}}})"},
      {"(FROM t SELECT 1)", "duckdb",
       R"({"subquery":{"this":{"select":{"expressions":[)" + kOne +
           R"(],"from":{"expressions":[{"table":{"name":{"name":"t"}}}]}}}}})"},
      {"((SELECT 1)) as q", "",
       R"({"alias":{"this":{"subquery":{"this":)" + sub1 +
           R"(}},"alias":{"name":"q"}}})"},
      {"((SELECT 1) UNION SELECT 1)", "",
       R"({"subquery":{"this":{"union":{"left":)" + sub1 + R"(,"right":)" + kSelect1 + "}}}}"},
      {"(VALUES (1)) UNION SELECT 1", "",
       R"({"union":{"left":{"subquery":{"this":{"values":{"expressions":[{"expressions":[)" + kOne +
           R"(]}]}}}},"right":)" + kSelect1 + "}}"},
      {"(EXPLAIN SELECT 1)", "clickhouse", R"({"subquery":{"this":)" + command("EXPLAIN SELECT 1") + "}}"},
      {"(SELECT 1", "", "ERR Expected RParen, got end of input ('') near [(SELECT 1]"},
      {"(1 + 2) AS s", "",
       R"({"alias":{"this":{"paren":{"this":{"add":{"left":)" + kOne +
           R"(,"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"alias":{"name":"s"}}})"},
      // no implicit alias after a parenthesised expression
      {"(1) s", "", "ERR Invalid expression / Unexpected token"},
      {"(", "", "ERR Unexpected token: LParen"},
  });
}

// An alias without AS is accepted after a call, though not after a parenthesised expression. A
// keyword such as `show` may serve as one, but `where` may not, since it opens a clause.
TEST(ExpressionStatement, AliasesAndComments) {
  const std::string fx = R"({"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}})";
  // The alias records how it was written: `As` is kept in its own spelling, and the implicit form
  // leaves both AS fields out. A column list leaves the name empty. Comments before the expression
  // also end up among the trailing ones, behind those that follow it, hence "after" ahead of
  // "lead". A line comment loses its dashes, a block comment keeps its marks.
  run({
      {"1 + 2", "", R"({"add":{"left":)" + kOne + R"(,"right":{"literal":{"literal_type":"number","value":"2"}}}})"},
      {"-- note\n1", "", R"({"annotated":{"this":)" + kOne + R"(,"trailing_comments":[" note"]}})"},
      {"1 /* c */", "", R"({"annotated":{"this":)" + kOne + R"(,"trailing_comments":["/* c */"]}})"},
      {"f(x) y", "", R"({"alias":{"this":)" + fx + R"(,"alias":{"name":"y"}}})"},
      {"f(x) As y", "", R"({"alias":{"this":)" + fx + R"(,"alias":{"name":"y"},"alias_explicit_as":true,"alias_keyword":"As"}})"},
      {"f(x) AS (a, b)", "",
       R"({"alias":{"this":)" + fx +
           R"(,"alias":{"name":""},"column_aliases":[{"name":"a"},{"name":"b"}],"alias_explicit_as":true,"alias_keyword":"AS"}})"},
      {"f(x) show", "", R"({"alias":{"this":)" + fx + R"(,"alias":{"name":"show"}}})"},
      {"f(x) where", "", "ERR Invalid expression / Unexpected token"},
      {"/* lead */ f(x) AS y /* after */", "",
       R"({"alias":{"this":)" + fx +
           R"(,"alias":{"name":"y"},"alias_explicit_as":true,"alias_keyword":"AS","trailing_comments":["/* after */","/* lead */"]}})"},
      {"f(x) AS", "", "ERR Expected identifier, got end of input"},
      {"f(x) AS (a", "", "ERR Expected RParen, got end of input ('') near [AS (a]"},
  });
}

}  // namespace
}  // namespace varilex

namespace varilex {
namespace {

// Two paths are driven to the same depth, since a parenthesised query and a parenthesised
// expression build different nodes and either could recurse without passing the guard.
TEST(ParenthesizedStatement, DeepNestingNeitherOverflowsNorEscapesTheGuard) {
  const std::size_t depth = 20000;
  std::string nested = std::string(depth, '(') + "SELECT 1" + std::string(depth, ')');
  std::string expression = std::string(depth, '(') + "1" + std::string(depth, ')');
  for (const std::string& sql : {nested, expression}) {
    // With no limit set, parsing has to get through all 20000 levels, and so does the rendering,
    // because `parse_outcome` turns the finished tree into JSON.
    std::string unlimited = testing::parse_outcome(sql, "", ComplexityGuardOptions::unlimited());
    EXPECT_EQ(unlimited.rfind("ERR", 0), std::string::npos) << unlimited.substr(0, 200);
    // Under the default limits the check accepts whichever guard code comes first, so it holds
    // even if another stage is the one to refuse the nesting.
    EXPECT_NE(testing::parse_outcome(sql, "").find("E_GUARD_"), std::string::npos);
  }
}

}  // namespace
}  // namespace varilex

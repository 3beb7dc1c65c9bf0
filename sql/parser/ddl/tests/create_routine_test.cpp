// CREATE FUNCTION and CREATE PROCEDURE by dialect: heads, RETURNS forms,
// characteristics in any order, bodies, and the texts kept as written.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex::testing {
namespace {

using T = TokenType;

// CREATE [OR REPLACE] [TEMPORARY] [TABLE] FUNCTION | PROCEDURE ..., the
// modifiers read here as the CREATE statement reads them.
ParseResult<Expression> create_routine(Parser& p) {
  ++p.cursor;  // CREATE
  bool or_replace = false;
  if (p.check(T::Or) && p.check_next(T::Replace)) {
    p.cursor += 2;
    or_replace = true;
  }
  const bool temporary = p.eat(T::Temporary);
  if (p.check(T::Procedure)) return parse_create_procedure(p, or_replace, false);
  const bool table = p.eat(T::Table);
  return parse_create_function(p, or_replace, false, temporary, table);
}

std::string fn(std::string_view fields) { return R"({"create_function":{"name":{"name":{"name":"f"}})" + std::string(fields) + "}}"; }
std::string proc(std::string_view fields) { return R"({"create_procedure":{"name":{"name":{"name":"p"}})" + std::string(fields) + "}}"; }

constexpr const char* kInt = R"({"data_type":"int"})";
// Outside MySQL a bare word after RETURNS is taken as written, without type
// parsing, so that a user type keeps its letters.
constexpr const char* kIntWord = R"({"data_type":"custom","name":"INT"})";
constexpr const char* kSelect1 = R"({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})";
constexpr const char* kOne = R"({"literal":{"literal_type":"number","value":"1"}})";

TEST(CreateFunction, HeadAndReturns) {
  const std::string int_type = std::string(R"(,"return_type":)") + kIntWord;
  const ClauseCase cases[] = {
      {"", "CREATE FUNCTION f RETURNS INT AS 'select 1'",
       fn(int_type + R"(,"body":{"StringLiteral":"select 1"},"property_order":["As"])") + " @END"},
      {"postgres",
       "CREATE OR REPLACE TEMPORARY FUNCTION IF NOT EXISTS s.f(a INT) LANGUAGE SQL RETURNS INT IMMUTABLE STRICT "
       "RETURN a + 1",
       R"({"create_function":{"name":{"name":{"name":"f"},"schema":{"name":"s"}},)"
       R"("parameters":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"return_type":{"data_type":"custom","name":"INT"},)"
       R"("body":{"Return":{"add":{"left":{"column":{"name":{"name":"a"}}},"right":)" +
           std::string(kOne) +
           R"(}}},"or_replace":true,"if_not_exists":true,"temporary":true,"language":"SQL","deterministic":true,)"
           R"("returns_null_on_null_input":true,"has_parens":true,"language_first":true,"strict":true,)"
           R"("property_order":["Determinism","NullInput"]}} @END)"},
      // A bare word is a user type with its letters as written; MySQL reads
      // every RETURNS type as a data type.
      {"postgres", "CREATE FUNCTION f() RETURNS My_Type AS 'x'",
       fn(R"(,"return_type":{"data_type":"custom","name":"My_Type"},"body":{"StringLiteral":"x"},"has_parens":true,"property_order":["As"])") +
           " @END"},
      {"", "CREATE FUNCTION f() RETURNS TABLE (a INT, \"b c\" INT) AS 'x'",
       fn(R"j(,"body":{"StringLiteral":"x"},"has_parens":true,"returns_table_body":"TABLE (a INT, \"b c\" INT)","property_order":["As"])j") +
           " @END"},
      {"", "CREATE FUNCTION f() RETURNS TABLE <a INT> AS 'x'",
       fn(R"(,"body":{"StringLiteral":"x"},"has_parens":true,"returns_table_body":"TABLE <a INT>","property_order":["As"])") +
           " @END"},
      {"", "CREATE FUNCTION f() RETURNS TABLE <a INT AS 'x'",
       "ERR 1:44 [41,43) Expected > after TABLE column definitions"},
      {"tsql", "CREATE FUNCTION f() RETURNS TABLE AS RETURN SELECT 1",
       fn(R"(,"return_type":{"data_type":"custom","name":"TABLE"},"body":{"Return":)" + std::string(kSelect1) +
          R"(},"has_parens":true,"property_order":["As"])") +
           " @END"},
      // The table variable's columns are kept as written, quotes included.
      {"tsql", "CREATE FUNCTION f() RETURNS @t TABLE (id INT, [n m] VARCHAR(10) DEFAULT 'it''s') AS BEGIN RETURN END",
       fn(R"(,"return_type":{"data_type":"custom","name":"TABLE"},"body":{"Block":"RETURN"},"has_parens":true,)"
          R"j("returns_table_body":"@t TABLE (id INT, [n m] VARCHAR(10) DEFAULT 'it''s')","property_order":["As"])j") +
           " @END"},
      {"", "CREATE FUNCTION f() RETURNS INT NOT NULL", fn(int_type + R"(,"has_parens":true)") + " @NULL"},
  };
  expect_clauses(create_routine, cases);
}

TEST(CreateFunction, CharacteristicsInAnyOrder) {
  const ClauseCase cases[] = {
      {"mysql",
       "CREATE FUNCTION f() RETURNS INT NOT DETERMINISTIC READS SQL DATA SQL SECURITY INVOKER NO SQL RETURN 1",
       fn(std::string(R"(,"return_type":)") + kInt + R"(,"body":{"Return":)" + kOne +
          R"(},"deterministic":false,"security":"Invoker","has_parens":true,"sql_data_access":"NoSql",)"
          R"("property_order":["Determinism","SqlDataAccess","Security"])") +
           " @END"},
      {"postgres",
       "CREATE FUNCTION f() RETURNS INT LANGUAGE plpgsql SECURITY DEFINER SET search_path = 'it''s' SET x TO y "
       "SET z FROM CURRENT CALLED ON NULL INPUT AS 'b' LANGUAGE sql",
       fn(std::string(R"(,"return_type":)") + kIntWord +
          R"(,"body":{"StringLiteral":"b"},"language":"sql","returns_null_on_null_input":false,"security":"Definer",)"
          R"("has_parens":true,"set_options":[{"name":"search_path","value":{"Value":{"value":"'it''s'"}}},)"
          R"({"name":"x","value":{"Value":{"value":"y","use_to":true}}},{"name":"z","value":"FromCurrent"}],)"
          R"("property_order":["Language","Security","Set","NullInput","As"])") +
           " @END"},
      {"postgres", "CREATE FUNCTION f() RETURNS INT RETURNS NULL ON NULL INPUT VOLATILE RETURNS TEXT AS 'b'",
       fn(R"(,"return_type":{"data_type":"text"},"body":{"StringLiteral":"b"},"deterministic":false,)"
          R"("returns_null_on_null_input":true,"has_parens":true,"property_order":["NullInput","Determinism","As"])") +
           " @END"},
      {"snowflake",
       "CREATE FUNCTION f() RETURNS INT LANGUAGE PYTHON RUNTIME_VERSION = '3.8' PACKAGES = ('numpy', 'pandas') "
       "HANDLER = 'h' AS 'code'",
       fn(std::string(R"(,"return_type":)") + kIntWord +
          R"(,"body":{"StringLiteral":"code"},"language":"PYTHON","has_parens":true,)"
          R"("property_order":["Language","RuntimeVersion","Packages","Handler","As"],"handler":"h","handler_uses_eq":true,)"
          R"("runtime_version":"3.8","packages":["numpy","pandas"])") +
           " @END"},
      // PACKAGES without a list is still present, and empty.
      {"snowflake", "CREATE FUNCTION f() PACKAGES SECURITY PARAMETER STYLE general",
       fn(R"(,"has_parens":true,"property_order":["Packages","Security","ParameterStyle"],"packages":[],"parameter_style":"GENERAL")") +
           " @END"},
      {"hive", "CREATE FUNCTION f AS 'com.x.F' USING JAR 'a.jar', file 'b.py' ARCHIVE 'c.zip'",
       fn(R"(,"body":{"StringLiteral":"com.x.F"},"property_order":["As","Using"],)"
          R"("using_resources":[{"kind":"JAR","uri":"a.jar"},{"kind":"FILE","uri":"b.py"},{"kind":"ARCHIVE","uri":"c.zip"}])") +
           " @END"},
      // LANGUAGE written as a string names the same language; anything else
      // fails as a name does.
      {"postgres", "CREATE FUNCTION f() LANGUAGE 'sql' AS 'b'",
       fn(R"(,"body":{"StringLiteral":"b"},"language":"sql","has_parens":true,"language_first":true,"property_order":["As"])") + " @END"},
      {"postgres", "CREATE FUNCTION f() RETURNS INT AS 'b' LANGUAGE 'plpgsql'",
       fn(std::string(R"(,"return_type":)") + kIntWord +
          R"(,"body":{"StringLiteral":"b"},"language":"plpgsql","has_parens":true,"property_order":["As","Language"])") + " @END"},
      {"postgres", "CREATE FUNCTION f() LANGUAGE 5", "ERR 1:31 [29,30) Expected identifier, got Number"},
      {"postgres", "CREATE FUNCTION f() SET x y", "ERR 1:28 [26,27) Expected = or TO after SET key"},
      {"postgres", "CREATE FUNCTION f() SET x FROM y", "ERR 1:31 [26,30) Expected CURRENT after FROM in SET option"},
  };
  expect_clauses(create_routine, cases);
}

TEST(CreateFunction, Bodies) {
  const ClauseCase cases[] = {
      {"postgres", "CREATE FUNCTION f() AS $$ select 1 $$",
       fn(R"(,"body":{"DollarQuoted":{"content":" select 1 "}},"has_parens":true,"property_order":["As"])") + " @END"},
      {"postgres", "CREATE FUNCTION f() AS $fn$x$fn$",
       fn(R"(,"body":{"DollarQuoted":{"content":"x","tag":"fn"}},"has_parens":true,"property_order":["As"])") + " @END"},
      {"", "CREATE FUNCTION f() AS SELECT 1",
       fn(std::string(R"(,"body":{"Expression":)") + kSelect1 + R"(},"has_parens":true,"property_order":["As"])") + " @END"},
      {"", "CREATE FUNCTION f() RETURN SELECT 1",
       fn(std::string(R"(,"body":{"Return":)") + kSelect1 + R"(},"has_parens":true)") + " @END"},
      {"", "CREATE FUNCTION f() SELECT 1",
       fn(std::string(R"(,"body":{"Expression":)") + kSelect1 + R"(},"has_parens":true)") + " @END"},
      {"", "CREATE FUNCTION f() AS 1",
       fn(std::string(R"(,"body":{"Expression":)") + kOne + R"(},"has_parens":true,"property_order":["As"])") + " @END"},
      {"", "CREATE FUNCTION f() EXTERNAL NAME 'lib.fn'",
       fn(R"(,"body":{"External":"lib.fn"},"has_parens":true)") + " @END"},
      {"", "CREATE FUNCTION f() EXTERNAL lib", fn(R"(,"body":{"External":"lib"},"has_parens":true)") + " @END"},
      // A later body replaces the earlier one.
      {"", "CREATE FUNCTION f() AS 'a' AS 'b'",
       fn(R"(,"body":{"StringLiteral":"b"},"has_parens":true,"property_order":["As"])") + " @END"},
      // AS TABLE names the result TABLE only when RETURNS did not.
      {"", "CREATE FUNCTION f() RETURNS INT AS TABLE SELECT 1",
       fn(std::string(R"(,"return_type":)") + kIntWord + R"(,"body":{"Return":)" + kSelect1 +
          R"(},"has_parens":true,"property_order":["As"])") +
           " @END"},
  };
  expect_clauses(create_routine, cases);
}

// A BEGIN ... END body is kept as written between BEGIN and its END: strings
// and quoted names keep their quotes, and END IF or END LOOP or the END of a
// CASE does not close the block.
TEST(CreateFunction, BlockBodies) {
  const ClauseCase cases[] = {
      {"tsql", "CREATE FUNCTION f() AS BEGIN IF 1 = 1 BEGIN RETURN 1 END RETURN 2 END",
       fn(R"(,"body":{"Block":"IF 1 = 1 BEGIN RETURN 1 END RETURN 2"},"has_parens":true,"property_order":["As"])") +
           " @END"},
      {"", "CREATE FUNCTION f() AS BEGIN IF x THEN RETURN 1; END IF; LOOP x; END LOOP; RETURN CASE WHEN y THEN 2 END; END",
       fn(R"(,"body":{"Block":"IF x THEN RETURN 1; END IF; LOOP x; END LOOP; RETURN CASE WHEN y THEN 2 END;"},)"
          R"("has_parens":true,"property_order":["As"])") +
           " @END"},
      {"tsql", "CREATE FUNCTION f() AS BEGIN RETURN 'a''b\\`' + \"c d\" END",
       fn(R"(,"body":{"Block":"RETURN 'a''b\\`' + \"c d\""},"has_parens":true,"property_order":["As"])") + " @END"},
      {"", "CREATE FUNCTION f() AS BEGIN RETURN 1",
       fn(R"(,"body":{"Block":"RETURN 1"},"has_parens":true,"property_order":["As"])") + " @END"},
  };
  expect_clauses(create_routine, cases);
}

TEST(CreateProcedure, Forms) {
  const ClauseCase cases[] = {
      {"tsql", "CREATE PROC p AS SELECT 1",
       proc(std::string(R"(,"body":{"Expression":)") + kSelect1 + R"(},"use_proc_keyword":true)") + " @END"},
      // The bare T-SQL list: names as written, "=" and a default; empty
      // statements inside BEGIN ... END are skipped.
      {"tsql", "CREATE PROCEDURE p @a INT, @B INT = 1 WITH EXECUTE AS 'it''s', recompile AS BEGIN SELECT 1;; SELECT 1; END",
       proc(std::string(R"(,"parameters":[{"name":{"name":"@a"},"data_type":)") + kInt + R"(},{"name":{"name":"@B"},"data_type":)" +
            kInt + R"(,"default":)" + kOne + R"(}],"body":{"Statements":[)" + kSelect1 + "," + kSelect1 +
            R"(]},"with_options":["EXECUTE AS 'it''s'","RECOMPILE"])") +
           " @END"},
      // A statement kept as text ends at the block's END: no ";" before it.
      {"tsql", "CREATE PROC p AS BEGIN PRINT 'x' END",
       proc(R"(,"body":{"Statements":[{"command":{"this":"PRINT 'x'"}}]},"use_proc_keyword":true)") + " @END"},
      {"tsql", "CREATE PROC p AS BEGIN PRINT 'x'", "ERR 1:33 [29,32) Expected End, got end of input ('') near [BEGIN PRINT 'x']"},
      {"tsql", "CREATE PROCEDURE p @a INT, AS BEGIN END",
       proc(std::string(R"(,"parameters":[{"name":{"name":"@a"},"data_type":)") + kInt + R"(}],"body":{"Statements":[]})") +
           " @END"},
      {"snowflake",
       "CREATE OR REPLACE PROCEDURE p(x INT) RETURNS INT NULL LANGUAGE SQL EXECUTE AS CALLER AS 'select 1' SECURITY INVOKER",
       proc(std::string(R"(,"parameters":[{"name":{"name":"x"},"data_type":)") + kInt +
            R"(}],"body":{"StringLiteral":"select 1"},"or_replace":true,"language":"SQL","security":"Invoker","return_type":)" +
            kInt + R"(,"execute_as":"CALLER")") +
           " @END"},
      // NOT NULL on the result has no place in the record: the statement is
      // kept as written.
      {"snowflake", "CREATE PROCEDURE p() RETURNS INT NOT NULL LANGUAGE SQL AS 'it''s'",
       R"({"command":{"this":"CREATE PROCEDURE p() RETURNS INT NOT NULL LANGUAGE SQL AS 'it''s'"}} @END)"},
      {"postgres", "CREATE PROCEDURE IF NOT EXISTS p() BEGIN", proc(R"(,"if_not_exists":true)") + " @BEGIN"},
      {"", "CREATE PROCEDURE p() SECURITY maybe", proc("") + " @maybe"},
      {"tsql", "CREATE PROCEDURE p() EXECUTE AS 'x'", proc("") + " @x"},
      {"", "CREATE PROCEDURE p() AS 'a' AS 'b'", proc(R"(,"body":{"StringLiteral":"b"})") + " @END"},
      {"tsql", "CREATE PROCEDURE p() WITH EXECUTE x",
       "ERR 1:36 [34,35) Expected As, got Var ('x') near [) WITH EXECUTE x]"},
      // OUTPUT (or OUT) after the type and the default: the caller's value
      // goes in and out; the word is kept as written, in a bare list or in
      // parentheses.
      {"tsql", "CREATE PROCEDURE p @a INT OUTPUT, @b INT = 1 out AS SELECT 1",
       proc(std::string(R"(,"parameters":[{"name":{"name":"@a"},"data_type":)") + kInt +
            R"(,"mode":"InOut","mode_text":"OUTPUT"},{"name":{"name":"@b"},"data_type":)" + kInt +
            R"(,"mode":"InOut","default":)" + kOne + R"(,"mode_text":"out"}],"body":{"Expression":)" + kSelect1 + "}") +
           " @END"},
      // Only T-SQL reads OUTPUT there.
      {"mysql", "CREATE PROCEDURE p @a INT OUTPUT AS SELECT 1",
       proc(std::string(R"(,"parameters":[{"name":{"name":"@a"},"data_type":)") + kInt + "}]") + " @OUTPUT"},
      {"tsql", "CREATE PROCEDURE p (@a INT OUT) AS SELECT 1",
       proc(std::string(R"(,"parameters":[{"name":{"name":"@a"},"data_type":)") + kInt +
            R"(,"mode":"InOut","mode_text":"OUT"}],"body":{"Expression":)" + kSelect1 + "}") +
           " @END"},
  };
  expect_clauses(create_routine, cases);
}

// A T-SQL body runs on past its first statement: what follows is read as
// statements, so a stray ELSE or END, a lone value or a parenthesis that
// does not pair stays an error instead of passing inside the kept text.
TEST(CreateProcedure, StatementsAfterTheBodyAreRead) {
  const ClauseCase cases[] = {
      {"tsql", "CREATE PROCEDURE p AS SELECT 1 ELSE", "ERR 1:36 [31,35) Invalid expression / Unexpected token"},
      {"tsql", "CREATE PROCEDURE p AS SELECT 1 END", "ERR 1:35 [31,34) Invalid expression / Unexpected token"},
      {"tsql", "CREATE PROCEDURE p AS BEGIN SELECT 1 END END", "ERR 1:45 [41,44) Invalid expression / Unexpected token"},
      {"tsql", "CREATE FUNCTION f() RETURNS INT AS BEGIN RETURN 1 END ELSE",
       "ERR 1:59 [54,58) Invalid expression / Unexpected token"},
      {"tsql", "CREATE PROCEDURE p AS SELECT 1 2", "ERR 1:33 [31,32) Invalid expression / Unexpected token"},
      {"tsql", "CREATE PROCEDURE p AS SELECT 1 SELECT 2)", "ERR 1:41 [39,40) Unexpected token: RParen"},
      // A statement whose first word no reader knows runs to the next
      // statement: what follows it is still read, its parentheses paired.
      {"tsql", "CREATE PROCEDURE p AS BEGIN SELECT 1 END THROW 50000, 'x', 1 ELSE",
       "ERR 1:66 [61,65) Invalid expression / Unexpected token"},
      {"tsql", "CREATE PROCEDURE p AS BEGIN SELECT 1 END THROW 50000, 'x'), 1",
       "ERR 1:59 [57,58) Invalid expression / Unexpected token"},
  };
  expect_clauses(create_routine, cases);
}

// The MySQL and BigQuery body without AS is kept whole as written; END IF
// and END CASE and the END of a CASE expression do not close it, and a label
// after its END goes with it.
TEST(CreateProcedure, BlockWithoutAs) {
  const std::string in_a = R"(,"parameters":[{"name":{"name":"a"},"data_type":{"data_type":"int"},"mode":"In","mode_text":"IN"}])";
  const ClauseCase cases[] = {
      {"mysql", "CREATE PROCEDURE p(IN a INT) BEGIN IF a > 0 THEN SELECT 'x''y'; END IF; SELECT CASE WHEN a THEN 1 END; END lbl",
       proc(in_a + R"(,"body":{"RawBlock":"BEGIN IF a > 0 THEN SELECT 'x''y'; END IF; SELECT CASE WHEN a THEN 1 END; END"})") +
           " @END"},
      {"mysql", "CREATE PROCEDURE p(IN a INT) BEGIN CASE a WHEN 1 THEN SELECT 1; END CASE; END; SELECT 2",
       proc(in_a + R"(,"body":{"RawBlock":"BEGIN CASE a WHEN 1 THEN SELECT 1; END CASE; END"})") + " @;"},
      {"mysql", "CREATE PROCEDURE p() BEGIN SELECT 1;", "ERR 1:37 [35,36) Expected End, got end of input ('') near [SELECT 1;]"},
      {"bigquery", "CREATE PROCEDURE p() BEGIN SELECT 1; END", proc(R"(,"body":{"RawBlock":"BEGIN SELECT 1; END"})") + " @END"},
      {"bigquery", "CREATE PROCEDURE ds.p(x INT64, OUT y STRING) BEGIN DECLARE z INT64; SET y = 'it''s'; END",
       R"({"create_procedure":{"name":{"name":{"name":"p"},"schema":{"name":"ds"}},"parameters":[{"name":{"name":"x"},)"
       R"("data_type":{"data_type":"big_int"}},{"name":{"name":"y"},"data_type":{"data_type":"string"},"mode":"Out",)"
       R"("mode_text":"OUT"}],"body":{"RawBlock":"BEGIN DECLARE z INT64; SET y = 'it''s'; END"}}} @END)"},
      {"bigquery", "CREATE PROCEDURE p() BEGIN IF x THEN SELECT 1; END IF; END; SELECT 2",
       proc(R"(,"body":{"RawBlock":"BEGIN IF x THEN SELECT 1; END IF; END"})") + " @;"},
  };
  expect_clauses(create_routine, cases);
}

// The parameter list's parentheses are not in the tree's text; the record
// keeps whether they were written.
TEST(CreateProcedure, ParenthesesAreRecorded) {
  for (auto [sql, parens] : {std::pair{"CREATE PROCEDURE p() AS 'x'", true}, std::pair{"CREATE PROCEDURE p AS 'x'", false}}) {
    Parser p = parser_for(sql, "");
    auto r = create_routine(p);
    ASSERT_TRUE(r.ok()) << sql;
    const auto* node = r->get_if<ast::CreateProcedure>();
    ASSERT_NE(node, nullptr) << sql;
    EXPECT_EQ(node->has_parens, parens) << sql;
  }
}

}  // namespace
}  // namespace varilex::testing

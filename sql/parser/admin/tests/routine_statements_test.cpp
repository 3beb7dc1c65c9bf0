// FOR, CALL, PREPARE and PRAGMA from the statement entry.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Rows hold the SQL, the dialect and the expected result, which is a tree, a command text or an
// ERR message. CALL and the MySQL PREPARE ... FROM text form end up as commands. The CALL row
// starts from a lower-case "call" and expects "CALL", while the procedure name and arguments keep
// their case. PREPARE with empty parentheses gives the same tree as PREPARE with none, so an empty
// list adds no parameter types.
TEST(RoutineStatements, ForCallAndPrepare) {
  // The loop header is expected as an ordinary IN expression: the variable r is a column under
  // "this" and the parenthesised SELECT sits under "query".
  const std::string in_query = R"({"in":{"this":)" + col("r") + R"(,"query":)" + select1() + "}}";
  const std::string body = R"({"select":{"expressions":[)" + col("r") + "]}}";
  // The rows with and without DO share this one string, so they also check that the optional DO
  // leaves no trace in the tree.
  const std::string loop = R"({"for_in":{"this":)" + in_query + R"(,"expression":)" + body + "}}";
  run({
      {"FOR r IN (SELECT 1) DO SELECT r", "", loop},
      {"FOR r IN (SELECT 1) SELECT r", "", loop},
      {"FOR;", "", "ERR Expected expression after FOR"},
      // the string argument keeps its quotes (an inner quote doubled)
      {"call proc_a(1, 'it''s', \"Q\")", "postgres", command(R"(CALL proc_a(1, 'it''s', \"Q\"))")},
      {"CALL", "", command("CALL")},
      {"PREPARE q AS SELECT 1", "postgres", R"({"prepare":{"name":)" + name("q") + R"(,"statement":)" + select1() + "}}"},
      {"PREPARE q () AS SELECT 1", "postgres", R"({"prepare":{"name":)" + name("q") + R"(,"statement":)" + select1() + "}}"},
      // the MySQL text form has no tree: kept as written
      {"PREPARE s FROM 'SELECT ''x'''", "mysql", command("PREPARE s FROM 'SELECT ''x'''")},
      {"PREPARE q (INT AS SELECT 1", "postgres", "ERR Expected RParen, got As ('AS') near [q (INT AS SELECT 1]"},
  });
}

// This calls shape() directly because only part of the tree is checked.
TEST(RoutineStatements, PreparedParameterTypes) {
  // two types are read; their own shape belongs to the type tests
  const std::string out = shape("PREPARE q (INT, TEXT) AS SELECT $1", "postgres");
  // The brace after the bracket matters: an empty parameter list would not match.
  EXPECT_NE(out.find(R"("parameter_types":[{)"), std::string::npos) << out;
  // The search starts at the key, so a pair of objects earlier in the tree cannot satisfy it. If
  // the key is absent, the inner find gives npos, and a find starting there also gives npos, so
  // the check fails cleanly.
  EXPECT_NE(out.find(R"(},{)", out.find("parameter_types")), std::string::npos) << out;
}

// A value after "=" goes under "value" and sets use_assignment_syntax, while parenthesised values
// go under "args". Empty parentheses add nothing, so f() gives a name alone.
TEST(RoutineStatements, Pragma) {
  auto pragma = [](const std::string& fields) { return R"({"pragma":{)" + fields + "}}"; };
  // ON and OFF become lower-case var nodes whatever their spelling, so "= OFF" expects var("off")
  // and f(ON, 1) expects var("on"). Another bare word, such as WAL, is a column and keeps its
  // case.
  run({
      {"PRAGMA foreign_keys", "sqlite", pragma(R"("name":)" + name("foreign_keys"))},
      {"PRAGMA main.journal_mode = WAL", "sqlite",
       pragma(R"("schema":)" + name("main") + R"(,"name":)" + name("journal_mode") + R"(,"value":)" + col("WAL") +
              R"(,"use_assignment_syntax":true)")},
      {"pragma foreign_keys = on", "sqlite", pragma(R"("name":)" + name("foreign_keys") + R"(,"value":)" + var("on") + R"(,"use_assignment_syntax":true)")},
      {"PRAGMA foreign_keys = OFF", "sqlite", pragma(R"("name":)" + name("foreign_keys") + R"(,"value":)" + var("off") + R"(,"use_assignment_syntax":true)")},
      {"PRAGMA table_info('users')", "sqlite", pragma(R"("name":)" + name("table_info") + R"(,"args":[)" + str("users") + "]")},
      {"PRAGMA f(ON, 1)", "sqlite", pragma(R"("name":)" + name("f") + R"(,"args":[)" + var("on") + "," + num("1") + "]")},
      {"PRAGMA f()", "sqlite", pragma(R"("name":)" + name("f"))},
      // a quoted name keeps its flag
      {"PRAGMA \"s\".f", "sqlite", pragma(R"("schema":)" + qname("s") + R"(,"name":)" + name("f"))},
      {"PRAGMA f(1", "sqlite", "ERR Expected RParen, got end of input ('') near [f(1]"},
  });
}

}  // namespace
}  // namespace varilex::testing

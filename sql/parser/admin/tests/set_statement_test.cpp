// SET from the statement entry, in its dialect forms.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Builds one expected assignment. The name and value must already be JSON nodes, while kind is a
// plain word that gets its quotes here. A null kind and a false no_equals write no key, so a case
// that sets only no_equals has to pass nullptr for kind first. For example, item(ident("x"),
// num("1"), "LOCAL") ends in "kind":"LOCAL" and has no no_equals key.
std::string item(const std::string& name_node, const std::string& value, const char* kind = nullptr, bool no_equals = false) {
  // The conditionals need their parentheses because + binds tighter than ?:. The std::string
  // around the first literal is also needed, since a literal and a const char* cannot be added.
  return R"({"name":)" + name_node + R"(,"value":)" + value + (kind ? std::string(R"(,"kind":")") + kind + "\"" : "") +
         (no_equals ? R"(,"no_equals":true)" : "") + "}";
}
// One statement gives one node however many assignments it holds, so "SET a = 1, b = 2" is a
// single set() call with two items in source order.
std::string set(const std::vector<std::string>& items) { return R"({"set_statement":{"items":)" + list(items) + "}}"; }
// The value key is written even when the statement gives no value, and this empty identifier fills
// it, as for "SET x" or a bare "SET TRANSACTION".
const std::string kEmpty = ident("");

// The signs =, TO and := leave no difference in the tree, but a value with no sign at all sets
// no_equals. A scope word belongs to the one assignment it precedes: in "SET VAR a = 1, b = 2"
// only a gets the kind. VAR is recorded as VARIABLE, yet "SET var = 1" assigns a setting called
// var because the sign follows directly.
TEST(SetStatement, Assignments) {
  const std::string x1 = set({item(ident("x"), num("1"))});
  // Dots and leading @ signs stay inside one identifier. In "search_path TO public, x = 1" the
  // comma starts a new assignment rather than a second value. NOCOUNT ON is read as a two-word
  // name with no value. A trailing comma, a lone scope word or a lone @ runs into the end of the
  // input and is an error.
  run({
      {"SET x = 1", "", x1},
      {"SET x TO 1", "postgres", x1},
      {"SET x := 1", "", x1},
      {"SET x 1", "", set({item(ident("x"), num("1"), nullptr, true)})},
      {"SET a = 1, b = 2", "", set({item(ident("a"), num("1")), item(ident("b"), num("2"))})},
      {"SET GLOBAL max_connections = 100", "mysql", set({item(ident("max_connections"), num("100"), "GLOBAL")})},
      {"SET LOCAL x = 1", "postgres", set({item(ident("x"), num("1"), "LOCAL")})},
      {"SET x = 1, GLOBAL y = 2", "mysql", set({item(ident("x"), num("1")), item(ident("y"), num("2"), "GLOBAL")})},
      {"SET VARIABLE v = 1", "duckdb", set({item(ident("v"), num("1"), "VARIABLE")})},
      {"SET VAR a = 1, b = 2", "duckdb", set({item(ident("a"), num("1"), "VARIABLE"), item(ident("b"), num("2"))})},
      {"SET var = 1", "", set({item(ident("var"), num("1"))})},
      {"SET @a = 1", "mysql", set({item(ident("@a"), num("1"))})},
      {"SET @@session.sql_mode = 'x'", "mysql", set({item(ident("@@session.sql_mode"), str("x"))})},
      {"SET a.b.c = 1", "", set({item(ident("a.b.c"), num("1"))})},
      {"SET search_path TO public, x = 1", "postgres", set({item(ident("search_path"), col("public")), item(ident("x"), num("1"))})},
      {"SET NOCOUNT ON", "tsql", set({item(ident("NOCOUNT ON"), kEmpty)})},
      {"SET x = DEFAULT", "", set({item(ident("x"), ident("DEFAULT"))})},
      {"SET x; SELECT 1", "", set({item(ident("x"), kEmpty)}) + " ; " + select1()},
      // a quoted name keeps its flag; inside a dotted name, its quotes
      {"SET \"my var\" = 1", "postgres", set({item(R"({"identifier":)" + qname("my var") + "}", num("1"))})},
      {"SET a.\"b\" = 1", "postgres", set({item(ident(R"(a.\"b\")"), num("1"))})},
      {"SET a = 1,", "", "ERR Unexpected end of input"},
      {"SET GLOBAL", "mysql", "ERR Unexpected end of input"},
      {"SET @", "mysql", "ERR Unexpected end of input"},
      {"SET x = 1", "clickhouse", command("SET x = 1")},
  });
}

// These forms have names of fixed words, so the words after SET cannot be read as a setting and
// its value. SESSION AUTHORIZATION and IDENTITY_INSERT set no_equals, while TRANSACTION, CHARACTER
// SET and NAMES do not. DEFAULT becomes an identifier, whereas a user or character set name
// becomes a column.
TEST(SetStatement, FixedForms) {
  // IDENTITY_INSERT carries two things in one value, so it expects a tuple: the table, with dbo as
  // its schema, and the switch, recorded as ON although written "on". The transaction modes become
  // one identifier with their comma kept. LOCAL before SESSION AUTHORIZATION goes into the kind
  // and not into the name.
  run({
      {"SET SESSION AUTHORIZATION DEFAULT", "postgres", set({item(ident("SESSION AUTHORIZATION"), ident("DEFAULT"), nullptr, true)})},
      {"SET LOCAL SESSION AUTHORIZATION alice", "postgres",
       set({item(ident("SESSION AUTHORIZATION"), col("alice"), "LOCAL", true)})},
      {"SET SESSION AUTHORIZATION;", "postgres", "ERR Expected user name or DEFAULT after SET SESSION AUTHORIZATION"},
      {"SET TRANSACTION", "", set({item(ident("TRANSACTION"), kEmpty)})},
      {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED, READ ONLY", "postgres",
       set({item(ident("TRANSACTION"), ident("ISOLATION LEVEL READ COMMITTED, READ ONLY"))})},
      {"SET IDENTITY_INSERT dbo.t on", "tsql",
       set({item(ident("IDENTITY_INSERT"),
                 tuple({R"({"table":{"name":)" + name("t") + R"(,"schema":)" + name("dbo") + "}}", ident("ON")}), nullptr, true)})},
      {"SET IDENTITY_INSERT t maybe", "tsql", "ERR Expected ON or OFF after SET IDENTITY_INSERT table"},
      {"SET STATISTICS IO ON", "tsql", command("SET STATISTICS IO ON")},
      {"SET CHARACTER SET utf8", "mysql", set({item(ident("CHARACTER SET"), col("utf8"))})},
      {"SET CHARACTER utf8", "mysql", "ERR Expected Set, got Var ('utf8') near [SET CHARACTER utf8]"},
      // the primary reader takes the COLLATE suffix with the name
      {"SET NAMES utf8mb4 COLLATE utf8mb4_bin", "mysql",
       set({item(ident("NAMES"), R"({"collation":{"this":)" + col("utf8mb4") + R"(,"collation":"utf8mb4_bin"}})")})},
      {"SET NAMES DEFAULT", "mysql", set({item(ident("NAMES"), ident("DEFAULT"))})},
  });
}

// The forms that assign nothing are kept as written in each dialect that has
// them; where a dialect lacks one, its words are read as an ordinary setting.
TEST(SetStatement, FormsKeptAsWritten) {
  // Whether ROLE starts a kept statement depends on what follows it: with = or TO after it, role
  // is a setting name and gives an item. LOCAL and SESSION in front stay in the kept text and do
  // not become a kind. The same statement is repeated for several dialects because each one's
  // handling is checked separately.
  run({
      {"SET ROLE admin", "", command("SET ROLE admin")},
      {"SET LOCAL ROLE NONE", "", command("SET LOCAL ROLE NONE")},
      {"SET TIME ZONE 'UTC'", "", command("SET TIME ZONE 'UTC'")},
      {"SET CONSTRAINTS ALL DEFERRED", "", command("SET CONSTRAINTS ALL DEFERRED")},
      {"SET ROLE admin", "cockroachdb", command("SET ROLE admin")},
      {"SET SESSION ROLE admin", "cockroachdb", command("SET SESSION ROLE admin")},
      {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", "cockroachdb",
       command("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")},
      {"SET TIME ZONE 'UTC'", "redshift", command("SET TIME ZONE 'UTC'")},
      {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", "redshift",
       command("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")},
      {"SET TIME ZONE 'UTC'", "materialize", command("SET TIME ZONE 'UTC'")},
      {"SET TIME ZONE 'UTC'", "risingwave", command("SET TIME ZONE 'UTC'")},
      // MySQL's SET ROLE takes DEFAULT, NONE, ALL [EXCEPT ...] or roles;
      // DEFAULT is the keyword, not a role of that name.
      {"SET ROLE DEFAULT", "mysql", command("SET ROLE DEFAULT")},
      {"SET ROLE ALL EXCEPT 'r1'@'%'", "mysql", command("SET ROLE ALL EXCEPT 'r1'@'%'")},
      // an assignment of the setting named role stays one
      {"SET role = admin", "", set({item(ident("role"), col("admin"))})},
      {"SET role TO admin", "cockroachdb", set({item(ident("role"), col("admin"))})},
  });
}

}  // namespace
}  // namespace varilex::testing

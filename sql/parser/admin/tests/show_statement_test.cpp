// SHOW from the statement entry: the object kind, its target and the clauses.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Builds the expected node. The extra fields are appended right after the closing quote of the
// kind, so they must bring their own leading comma: show("TABLES", R"(,"terse":true)") gives
// "this":"TABLES","terse":true. The kind must be in upper case, as "show full processlist" expects
// FULL PROCESSLIST.
std::string show(const char* kind, const std::string& fields = "") {
  return std::string(R"({"show":{"this":")") + kind + "\"" + fields + "}}";
}

// Most qualifying words stay in the kind, such as FULL, JSON after PLAN or the whole PROFILE list,
// but TERSE is taken out and becomes a flag. A bare SHOW, or SHOW TERSE with nothing after it,
// gives an empty kind and no error.
TEST(ShowStatement, KindsAndTargets) {
  // The target's form depends on the object: CREATE TABLE expects a table node with its schema,
  // CREATE PIPELINE an identifier, PLAN a number. A missing target, as in "SHOW CREATE VIEW", just
  // leaves the key out. ENGINE writes mutex even when it is false, unlike terse, which appears
  // only when set.
  run({
      {"SHOW TABLES", "mysql", show("TABLES")},
      {"show full processlist", "mysql", show("FULL PROCESSLIST")},
      {"SHOW TERSE TABLES", "snowflake", show("TABLES", R"(,"terse":true)")},
      {"SHOW TERSE", "snowflake", show("", R"(,"terse":true)")},
      {"SHOW;", "mysql", show("")},
      {"SHOW PROFILE CPU, BLOCK IO", "mysql", show("PROFILE CPU, BLOCK IO")},
      {"SHOW CREATE TABLE db.t", "mysql",
       show("CREATE TABLE", R"(,"target":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("db") + "}}")},
      {"SHOW CREATE VIEW", "mysql", show("CREATE VIEW")},
      {"SHOW CREATE PIPELINE p", "singlestore", show("CREATE PIPELINE", R"(,"target":)" + ident("p"))},
      {"SHOW GRANTS ON TABLE t", "snowflake", show("GRANTS ON TABLE", R"(,"target":)" + ident("t"))},
      {"SHOW GRANTS ON t", "snowflake", show("GRANTS ON", R"(,"target":)" + ident("t"))},
      {"SHOW ENGINE InnoDB STATUS", "mysql", show("ENGINE", R"(,"target":)" + ident("InnoDB") + R"(,"mutex":false)")},
      {"SHOW ENGINE InnoDB MUTEX", "mysql", show("ENGINE", R"(,"target":)" + ident("InnoDB") + R"(,"mutex":true)")},
      {"SHOW ENGINES", "mysql", show("ENGINES")},
      {"SHOW PLAN 42", "singlestore", show("PLAN", R"(,"target":)" + num("42"))},
      {"SHOW PLAN JSON 42", "singlestore", show("PLAN JSON", R"(,"target":)" + num("42"))},
      {"SHOW REPRODUCTION INTO OUTFILE 'r.zip'", "singlestore", show("REPRODUCTION INTO OUTFILE", R"(,"target":)" + str("r.zip"))},
      {"SHOW HISTORY", "", show("HISTORY")},
      {"SHOW TABLES", "clickhouse", command("SHOW TABLES")},
  });
}

// When IN is followed by a bare name, the scope kind comes from the object shown: SCHEMA for
// TABLES, TABLE for PRIMARY KEYS, and none for DATABASES. A kind word written out is used instead,
// and it may stand without a name, as in "IN DATABASE". IN with nothing after it is an error.
TEST(ShowStatement, Clauses) {
  // A scope name is expected as a table node whatever it names, so the rows for a schema, a
  // database and a table share this string.
  const std::string d = table("d");
  // Fields come out in a fixed order and not in source order: "LIMIT 5 LIKE 'a'" still expects
  // like before limit. A second LIKE is not read and fails as a leftover token. The two MySQL
  // COLUMNS spellings fill the same from and db keys, but with columns when FROM is repeated and
  // with identifiers when the name is dotted. STARTS works without its WITH, and a WITH that no
  // PRIVILEGES follows adds nothing.
  run({
      {"SHOW TABLES HISTORY LIKE 'x%' IN DATABASE d STARTS WITH 'a' LIMIT 10 FROM 'b'", "snowflake",
       show("TABLES", R"(,"history":true,"like":)" + str("x%") + R"(,"scope_kind":"DATABASE","scope":)" + d +
                          R"(,"starts_with":)" + str("a") + R"(,"limit":{"this":)" + num("10") + R"(},"from":)" + str("b"))},
      {"SHOW TABLES IN d", "snowflake", show("TABLES", R"(,"scope_kind":"SCHEMA","scope":)" + d)},
      {"SHOW DATABASES IN d", "snowflake", show("DATABASES", R"(,"scope":)" + d)},
      {"SHOW PRIMARY KEYS IN d", "snowflake", show("PRIMARY KEYS", R"(,"scope_kind":"TABLE","scope":)" + d)},
      {"SHOW TABLES IN DATABASE", "snowflake", show("TABLES", R"(,"scope_kind":"DATABASE")")},
      {"SHOW SCHEMAS IN ACCOUNT", "snowflake", show("SCHEMAS", R"(,"scope_kind":"ACCOUNT")")},
      {"SHOW TABLES IN APPLICATION PACKAGE p", "snowflake", show("TABLES", R"(,"scope_kind":"APPLICATION PACKAGE","scope":)" + table("p"))},
      {"SHOW TABLES STARTS 'a'", "snowflake", show("TABLES", R"(,"starts_with":)" + str("a"))},
      {"SHOW COLUMNS FROM t FROM d", "mysql", show("COLUMNS", R"(,"from":)" + col("t") + R"(,"db":)" + col("d"))},
      {"SHOW COLUMNS FROM d.t", "mysql", show("COLUMNS", R"(,"from":)" + ident("t") + R"(,"db":)" + ident("d"))},
      {"SHOW INDEX FROM t", "mysql", show("INDEX", R"(,"from":)" + col("t"))},
      {"SHOW TABLES LIMIT 5 LIKE 'a'", "snowflake", show("TABLES", R"(,"like":)" + str("a") + R"(,"limit":{"this":)" + num("5") + "}")},
      // the string keeps its quotes, an inner quote doubled
      {"SHOW GRANTS FOR 'u''s' admin", "mysql", show("GRANTS", R"(,"for_target":)" + ident("'u''s' admin"))},
      {"SHOW GRANTS WITH PRIVILEGES select, usage", "snowflake", show("GRANTS", R"(,"privileges":["SELECT","USAGE"])")},
      {"SHOW TABLES WITH", "snowflake", show("TABLES")},
      {"SHOW TABLES WHERE a = 1", "mysql", show("TABLES", R"(,"where_clause":)" + eq(col("a"), num("1")))},
      {"SHOW TABLES IN", "snowflake", "ERR Expected identifier, got end of input"},
      {"SHOW TABLES LIKE 'a' LIKE 'b'", "mysql", "ERR Invalid expression / Unexpected token"},
  });
}

}  // namespace
}  // namespace varilex::testing

// ALTER SESSION SET / UNSET from the statement entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Checks how ALTER SESSION SET and UNSET statements parse, by comparing the resulting tree, or the
// error text, with an expected string. session() wraps a list of items in the alter_session node
// and writes the unset field only when asked, so the trees for SET carry no such field. SET cases
// fill the list with item() pairs, while UNSET cases pass bare identifiers.
std::string session(const std::vector<std::string>& items, bool unset = false) {
  return R"({"alter_session":{"expressions":)" + list(items) + (unset ? R"(,"unset":)" + boolean(true) : "") + "}}";
}
// Both arguments are JSON already, from writers such as col() or num(), and go in unquoted.
std::string item(const std::string& name, const std::string& value) {
  return R"({"set_item":{"name":)" + name + R"(,"value":)" + value + "}}";
}

// SET TRANSACTION has no assignment, so its name is a var instead of a column and its value a null
// node. UNSET without names drops the expressions field altogether.
TEST(AlterSession, SetAndUnset) {
  run({
      {"ALTER SESSION SET QUERY_TAG = 'it''s nightly'", "snowflake", session({item(col("QUERY_TAG"), str("it's nightly"))})},
      {"ALTER SESSION SET AUTOCOMMIT = TRUE, USE_CACHED_RESULT = FALSE", "snowflake",
       session({item(col("AUTOCOMMIT"), boolean(true)), item(col("USE_CACHED_RESULT"), boolean(false))})},
      // TO and := assign like "="
      {"ALTER SESSION SET x TO y", "snowflake", session({item(col("x"), var("y"))})},
      {"alter session set x := y", "snowflake", session({item(col("x"), var("y"))})},
      {"ALTER SESSION SET week_start = 1", "snowflake", session({item(col("week_start"), num("1"))})},
      {"ALTER SESSION SET TRANSACTION", "snowflake", session({item(var("TRANSACTION"), R"({"null":null})")})},
      {"ALTER SESSION UNSET QUERY_TAG, \"Tz\"", "snowflake", session({ident("QUERY_TAG"), R"({"identifier":)" + qname("Tz") + "}"}, true)},
      {"ALTER SESSION UNSET", "snowflake", R"({"alter_session":{"unset":)" + boolean(true) + "}}"},
  });
}

TEST(AlterSession, OtherFormsAndLeftovers) {
  run({
      // no SET or UNSET: the statement is kept as written
      {"ALTER SESSION ENABLE PARALLEL DML", "oracle", R"({"raw":{"sql":"ALTER SESSION ENABLE PARALLEL DML"}})"},
      // an item without "=" is not read; the statement end reports it
      {"ALTER SESSION SET x", "snowflake", "ERR Invalid expression / Unexpected token"},
  });
}

}  // namespace
}  // namespace varilex::testing

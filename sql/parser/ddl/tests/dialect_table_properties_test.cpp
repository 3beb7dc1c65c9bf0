// Dialect table properties read directly: the list the reader returns (as
// one tuple) and where it left the cursor, or the error; and the same
// clauses inside whole CREATE TABLE statements.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/create_table_fixture.h"
#include "sql/parser/ddl/tests/ddl_cases.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex::testing {
namespace {

// Wraps the reader's list in one tuple so that it can be checked as a single expression. An empty
// list shows as {"tuple":{}}: the reader succeeded but produced no property.
ParseResult<Expression> dialect_properties(Parser& p) {
  auto r = parse_dialect_table_properties(p);
  // The error is moved over by itself because the two results hold different value types; this
  // must come before value() is taken below.
  if (!r.ok()) return std::move(r).take_error();
  return Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(r).value()});
}

// The policy is stored as text that always starts with WITH, written or not, and with its keywords
// in upper case. It runs up to TAG, COMMENT, COPY or a semicolon outside parentheses, and the
// cursor stays on that token for the next reader. For WITH TAG nothing is read and the cursor is
// still on WITH.
TEST(DialectTableProperties, SnowflakeRowAccessPolicy) {
  const ReaderCase cases[] = {
      {"WITH ROW ACCESS POLICY p ON (a, b) TAG (t = 'x')",
       R"J({"tuple":{"expressions":[{"raw":{"sql":"WITH ROW ACCESS POLICY p ON (a, b)"}}]}} @TAG)J"},
      {"row access policy p ON (a, b) TAG (t = 'x')",
       R"J({"tuple":{"expressions":[{"raw":{"sql":"WITH ROW ACCESS POLICY p ON (a, b)"}}]}} @TAG)J"},
      {"ROW ACCESS POLICY;", R"J({"tuple":{"expressions":[{"raw":{"sql":"WITH ROW ACCESS POLICY"}}]}} @;)J"},
      // A stop word inside parentheses belongs to the policy.
      {"ROW ACCESS POLICY p ON (tag) COMMENT = 'c'",
       R"J({"tuple":{"expressions":[{"raw":{"sql":"WITH ROW ACCESS POLICY p ON (tag)"}}]}} @COMMENT)J"},
      {"ROW ACCESS POLICY p ON (a) COPY GRANTS", R"J({"tuple":{"expressions":[{"raw":{"sql":"WITH ROW ACCESS POLICY p ON (a)"}}]}} @COPY)J"},
      {"WITH TAG (t = 'x')", R"J({"tuple":{}} @WITH)J"},
  };
  expect_reader(dialect_properties, cases, "snowflake");
}

// An empty key list still gives a key property, but empty PROPERTIES gives none. A trailing comma
// in the key list is accepted, while two names without a comma between them fail.
TEST(DialectTableProperties, DorisKeyModel) {
  const ReaderCase cases[] = {
      {"UNIQUE KEY(k1, `k 2`) DISTRIBUTED BY HASH(k1) BUCKETS 10 PROPERTIES ('replication_num' = '1')",
       R"J({"tuple":{"expressions":[{"unique_key_property":{"expressions":[{"identifier":{"name":"k1"}},{"identifier":{"name":"k 2","quoted":true}}]}},{"distributed_by_property":)J"},
      {"DUPLICATE KEY()", R"J({"tuple":{"expressions":[{"duplicate_key_property":{}}]}} @END)J"},
      {"UNIQUE KEY(a,)", R"J({"tuple":{"expressions":[{"unique_key_property":{"expressions":[{"identifier":{"name":"a"}}]}}]}} @END)J"},
      {"PROPERTIES ()", R"J({"tuple":{}} @END)J"},
      // Only the first key model is read here.
      {"UNIQUE KEY(a) DUPLICATE KEY(b)", R"J({"tuple":{"expressions":[{"unique_key_property":{"expressions":[{"identifier":{"name":"a"}}]}}]}} @DUPLICATE)J"},
      {"UNIQUE KEY(a b)", "ERR Expected RParen, got Var ('b') near [KEY(a b)]"},
  };
  // Prefixes are compared because the first expectation breaks off inside distributed_by_property.
  expect_reader_prefixes(dialect_properties, cases, "doris");
}

// OFF is shown by a missing "on" member: the property is still there, with only with_ set. The
// value of DATA_CONSISTENCY_CHECK is kept as an identifier, not a boolean, and number and unit of
// the retention period are joined into one text, "3 MONTHS".
TEST(DialectTableProperties, SystemVersioning) {
  const ReaderCase cases[] = {
      {"WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.h, DATA_CONSISTENCY_CHECK = ON))",
       R"J({"tuple":{"expressions":[{"with_system_versioning_property":{"on":{"boolean":{"value":true}},"this":{"table":{"name":{"name":"h"},"schema":{"name":"dbo"}}},"data_consistency":{"identifier":{"name":"ON"}},"with_":{"boolean":{"value":true}}}}]}} @END)J"},
      // The retention period is kept, not skipped.
      {"WITH (SYSTEM_VERSIONING = ON (HISTORY_RETENTION_PERIOD = 3 MONTHS))",
       R"J({"tuple":{"expressions":[{"with_system_versioning_property":{"on":{"boolean":{"value":true}},"retention_period":{"var":{"this":"3 MONTHS"}},"with_":{"boolean":{"value":true}}}}]}} @END)J"},
      {"WITH (SYSTEM_VERSIONING = OFF)",
       R"J({"tuple":{"expressions":[{"with_system_versioning_property":{"with_":{"boolean":{"value":true}}}}]}} @END)J"},
      {"WITH (SYSTEM_VERSIONING = MAYBE)", "ERR Expected ON or OFF after SYSTEM_VERSIONING="},
      {"WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = h", "ERR Expected RParen, got end of input ('') near [HISTORY_TABLE = h]"},
      {"WITH (DATA_COMPRESSION = PAGE)", R"J({"tuple":{}} @WITH)J"},
  };
  // In the last case the reader has to look past WITH and the parenthesis to see that the option
  // is not its own, yet the cursor must end on WITH.
  expect_reader(dialect_properties, cases, "tsql");
}

// The tree expectations start with a property, not with the statement's kind, so they are searched
// for inside the whole tree; the first even stops before its closing braces. "kept as text" must
// match exactly.
TEST(DialectTableProperties, InCreateTable) {
  // These cases list the dialect first and the SQL second, but the callback receives the SQL
  // first. Both are strings, so a swap would still compile.
  expect_ddl_cases(
      {
          {"tsql", "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.h))",
           R"j({"with_system_versioning_property":{"on":{"boolean":{"value":true}},"this":{"table":{"name":{"name":"h"},"schema":{"name":"dbo"}}})j"},
          // An option without a field keeps the statement as written.
          {"tsql", "CREATE TABLE t (a INT) WITH (SYSTEM_VERSIONING = ON (LEDGER = ON))", "kept as text"},
          {"doris", "CREATE TABLE t (k1 INT) DUPLICATE KEY(k1) DISTRIBUTED BY HASH(k1) BUCKETS 10",
           R"j({"duplicate_key_property":{"expressions":[{"identifier":{"name":"k1"}}]}})j"},
          {"snowflake", "CREATE TABLE t (a INT) WITH ROW ACCESS POLICY p ON (a)",
           R"j({"raw":{"sql":"WITH ROW ACCESS POLICY p ON (a)"}})j"},
      },
      [](std::string_view sql, std::string_view dialect) { return create_table_outcome(sql, dialect); });
}

}  // namespace
}  // namespace varilex::testing

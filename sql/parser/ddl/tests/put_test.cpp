// PUT: the source and the stage kept as written, the stage forms, and the
// upload parameters.
#include "sql/core/tokenize.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

#include "sql/ast/generated/records_dml.h"

namespace varilex::testing {
namespace {

// Parses PUT statements from the PUT word on and compares the tree and the final cursor position
// with text built by two helpers. The first two tests call parse_put_statement directly, covering
// source and stage spellings and then the parameters after them. The last goes through the general
// SQL entry point, to show that PUT is recognized there and ends at a semicolon.
ParseResult<Expression> put(Parser& p) { return parse_put_statement(p); }

// source_quoted and params are printed only when set, so a bare source or an empty parameter list
// must leave its field out. The row adds the cursor mark itself.
std::string put_of(std::string_view source, bool quoted, std::string_view target, std::string_view params = "") {
  return R"({"put":{"source":")" + std::string(source) + "\"" + (quoted ? R"(,"source_quoted":true)" : "") + R"(,"target":)" +
         std::string(target) + (params.empty() ? "" : R"(,"params":[)" + std::string(params) + "]") + "}}";
}
std::string stage(std::string_view text) { return R"({"literal":{"literal_type":"string","value":")" + std::string(text) + "\"}}"; }

TEST(Put, SourcesAndStages) {
  // The target must start with @ or be a placeholder. When it is missing at the end of input, the
  // error falls on the last token, here the source at [4,7); otherwise it falls on the offending
  // word.
  const ClauseCase cases[] = {
      {"snowflake", "PUT 'file:///tmp/a.csv' @~", put_of("file:///tmp/a.csv", true, stage("@~")) + " @END"},
      {"snowflake", "PUT file:/tmp/a @~/sub/dir", put_of("file:/tmp/a", false, stage("@~/sub/dir")) + " @END"},
      {"snowflake", "PUT 'f' @%orders", put_of("f", true, stage("@%orders")) + " @END"},
      // A quoted stage name keeps its quotes, doubled ones included.
      {"snowflake", R"(PUT 'f' @db.sch."my ""st"/p/)", put_of("f", true, stage(R"(@db.sch.\"my \"\"st\"/p/)")) + " @END"},
      {"snowflake", "PUT 'f' ?", put_of("f", true, R"({"placeholder":{}})") + " @END"},
      {"snowflake", "PUT 'f'", "ERR 1:8 [4,7) Expected stage reference starting with @"},
      {"snowflake", "PUT 'f' x", "ERR 1:10 [8,9) Expected stage reference starting with @"},
  };
  expect_clauses(put, cases);
}

TEST(Put, Parameters) {
  // A parameter's value is an expression, so 4 arrives as a number and TRUE as a boolean.
  // OVERWRITE written alone has no value field, though eq is true there too.
  const std::string four = R"({"name":"PARALLEL","value":{"literal":{"literal_type":"number","value":"4"}},"eq":true})";
  const std::string overwrite = R"({"name":"OVERWRITE","value":{"boolean":{"value":true}},"eq":true})";
  const ClauseCase cases[] = {
      {"snowflake", "PUT 'f' @s PARALLEL = 4 OVERWRITE = TRUE", put_of("f", true, stage("@s"), four + "," + overwrite) + " @END"},
      {"snowflake", "PUT 'f' @s OVERWRITE", put_of("f", true, stage("@s"), R"({"name":"OVERWRITE","eq":true})") + " @END"},
      // A path word followed by "=" is the first parameter.
      {"snowflake", "PUT 'f' @s/dir/ AUTO_COMPRESS = TRUE",
       put_of("f", true, stage("@s/dir/"), R"({"name":"AUTO_COMPRESS","value":{"boolean":{"value":true}},"eq":true})") + " @END"},
  };
  expect_clauses(put, cases);
}

TEST(Put, IsAStatement) {
  auto r = parse_sql_for_dialect_type("PUT 'f' @s; SELECT 1", DialectType::Snowflake, std::nullopt);
  ASSERT_TRUE(r.ok());
  // The size is asserted before the first element is read. Two statements also prove that the
  // stage text stopped before the semicolon.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_NE((*r)[0].get_if<ast::PutStmt>(), nullptr);
}

}  // namespace
}  // namespace varilex::testing

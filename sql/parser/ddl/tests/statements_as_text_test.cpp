// Statements kept as their text: the Snowflake DECLARE block, USING ... and
// CREATE FILE FORMAT. Each case is the whole statement list.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

TEST(StatementsAsText, SnowflakeDeclareBlock) {
  run({
      {"DECLARE x INT; BEGIN x := 1; RETURN x; END;", "snowflake",
       command("DECLARE x INT; BEGIN x := 1; RETURN x; END")},
      // A nested block stays inside; the statement after END is its own.
      {"declare c INT; begin begin c := 1; end; end; SELECT 1", "snowflake",
       command("declare c INT; begin begin c := 1; end; end") +
           R"( ; {"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})"},
      // END IF, END LOOP and END CASE close only their own construct.
      {"DECLARE v INT; BEGIN IF (v > 0) THEN v := 1; END IF; CASE WHEN v > 1 THEN v := 2; END CASE; END", "snowflake",
       command("DECLARE v INT; BEGIN IF (v > 0) THEN v := 1; END IF; CASE WHEN v > 1 THEN v := 2; END CASE; END")},
      {"DECLARE v INT DEFAULT CASE WHEN 1 > 0 THEN 1 END; BEGIN RETURN v; END", "snowflake",
       command("DECLARE v INT DEFAULT CASE WHEN 1 > 0 THEN 1 END; BEGIN RETURN v; END")},
      {"DECLARE x VARCHAR DEFAULT 'it''s'; BEGIN RETURN x; END", "snowflake",
       command("DECLARE x VARCHAR DEFAULT 'it''s'; BEGIN RETURN x; END")},
  });
}

// DECLARE looks for its BEGIN among the next 128 tokens only: past that it
// is an ordinary DECLARE statement.
TEST(StatementsAsText, DeclareBeginLookaheadIsBounded) {
  auto declare_with_names = [](int names) {
    std::string sql = "DECLARE";
    for (int i = 0; i < names; ++i) sql += " a";
    return sql;
  };
  const std::string near = declare_with_names(126) + " BEGIN NULL; END";
  const std::string far = declare_with_names(128) + " BEGIN NULL; END";
  run({
      {near.c_str(), "snowflake", command(near)},
      // Past the bound the ordinary DECLARE reader takes it, and "a a" is no
      // declaration there.
      {far.c_str(), "snowflake", "ERR 1:14 [12,13) Invalid expression / Unexpected token"},
  });
}

TEST(StatementsAsText, UsingAndFileFormat) {
  run({
      {"USING x SELECT 'it''s'", "", command("USING x SELECT 'it''s'")},
      {"create or replace temporary file format my_fmt TYPE = CSV FIELD_DELIMITER = '|'", "snowflake",
       R"({"raw":{"sql":"CREATE OR REPLACE TEMPORARY FILE FORMAT my_fmt TYPE = CSV FIELD_DELIMITER = '|'"}})"},
      {"CREATE FILE FORMAT \"My Fmt\" TYPE = CSV", "snowflake",
       R"({"raw":{"sql":"CREATE FILE FORMAT \"My Fmt\" TYPE = CSV"}})"},
      {"CREATE FILE FORMAT", "snowflake", R"({"raw":{"sql":"CREATE FILE FORMAT "}})"},
  });
}

}  // namespace
}  // namespace varilex

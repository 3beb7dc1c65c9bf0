// CREATE TYPE (enum, composite, range, shell; the base-type form kept as
// text), CREATE TASK and CREATE TAG from the statement entry.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

std::string type_of(const std::string& name, const std::string& definition, const std::string& rest = "") {
  return R"({"create_type":{"name":{"name":)" + name + R"(},"definition":)" + definition + rest + "}}";
}
std::string n(const char* text) { return std::string(R"({"name":")") + text + "\"}"; }
std::string custom(const char* written) { return std::string(R"({"data_type":"custom","name":")") + written + "\"}"; }
const std::string kInt = R"({"data_type":"int"})";
// no AS: a shell type, its support functions not named
const std::string kShell = R"({"Base":{"input":"","output":""}})";

TEST(CreateType, Definitions) {
  const StatementCase cases[] = {
      {"CREATE TYPE t", "postgres", type_of(n("t"), kShell)},
      {"CREATE TYPE IF NOT EXISTS s.t", "postgres",
       R"({"create_type":{"name":{"name":{"name":"t"},"schema":{"name":"s"}},"definition":{"Base":{"input":"","output":""}},"if_not_exists":true}})"},
      {"CREATE TYPE mood AS ENUM ()", "postgres", type_of(n("mood"), R"({"Enum":[]})")},
      // a label keeps its text; a doubled quote is one quote of the label
      {"CREATE TYPE mood AS ENUM ('sad', 'it''s ok')", "postgres", type_of(n("mood"), R"({"Enum":["sad","it's ok"]})")},
      // a quoted attribute name keeps its quotes as a flag
      {R"(CREATE TYPE c AS (a INT, "B" INT))", "postgres",
       type_of(n("c"), R"({"Composite":[{"name":{"name":"a"},"data_type":)" + kInt + R"(},{"name":{"name":"B","quoted":true},"data_type":)" + kInt + "}]}")},
      // the type reader folds a COLLATE into the type's name, quotes kept
      {R"(CREATE TYPE c AS (a VARCHAR(5) COLLATE "de_DE"))", "postgres",
       type_of(n("c"), R"({"Composite":[{"name":{"name":"a"},"data_type":)" + custom(R"(VARCHAR(5) COLLATE \"de_DE\")") + "}]}")},
      {"CREATE TYPE r AS RANGE (SUBTYPE = float8, SUBTYPE_DIFF = float8mi)", "postgres",
       type_of(n("r"), R"({"Range":{"subtype":)" + custom("float8") + R"(,"subtype_diff":"float8mi"}})")},
      // SUBTYPE and "=" may be left out; a function name keeps its schema
      {"CREATE TYPE r AS RANGE (INT, CANONICAL public.f)", "postgres",
       type_of(n("r"), R"({"Range":{"subtype":)" + kInt + R"(,"canonical":"public.f"}})")},
      // a quoted subtype and function name keep their quotes
      {R"(CREATE TYPE r AS RANGE ("my ""t""", CANONICAL "f ""x"""))", "postgres",
       type_of(n("r"), R"({"Range":{"subtype":)" + custom(R"(\"my \"\"t\"\"\")") + R"(,"canonical":"\"f \"\"x\"\"\""}})")},
      // options the tree has no field for keep the statement as written
      {"CREATE TYPE b (INPUT = b_in, OUTPUT = b_out, ALIGNMENT = double)", "postgres",
       command("CREATE TYPE b (INPUT = b_in, OUTPUT = b_out, ALIGNMENT = double)")},
      {"CREATE TYPE r AS RANGE (SUBTYPE = inet, MULTIRANGE_TYPE_NAME = m)", "postgres",
       command("CREATE TYPE r AS RANGE (SUBTYPE = inet, MULTIRANGE_TYPE_NAME = m)")},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

TEST(CreateType, Errors) {
  const StatementCase cases[] = {
      {"CREATE TYPE t AS TABLE", "postgres",
       "ERR 1:23 [17,22) Expected ENUM, composite type definition, or RANGE after AS"},
      {"CREATE TYPE t AS", "postgres", "ERR 1:17 [14,16) Expected ENUM, composite type definition, or RANGE after AS"},
      {"CREATE TYPE t AS ENUM (1)", "postgres", "ERR 1:25 [23,24) Expected String, got Number ('1') near [AS ENUM (1)]"},
      {"CREATE TYPE c AS (a INT", "postgres", "ERR 1:24 [20,23) Expected RParen, got end of input ('') near [(a INT]"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

TEST(CreateTaskAndTag, Statements) {
  const std::string insert_x =
      R"({"insert":{"table":{"name":{"name":"x"}},"query":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}})";
  const std::string select_1 = R"({"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})";
  const StatementCase cases[] = {
      {"CREATE TASK db.sch.t WAREHOUSE = wh SCHEDULE = '5 MINUTE' AS INSERT INTO x SELECT 1", "snowflake",
       R"({"create_task":{"name":"db.sch.t","properties":"WAREHOUSE = wh SCHEDULE = '5 MINUTE'","body":)" + insert_x + "}}"},
      {"CREATE OR REPLACE TASK IF NOT EXISTS t AS SELECT 1", "snowflake",
       R"({"create_task":{"or_replace":true,"if_not_exists":true,"name":"t","properties":"","body":)" + select_1 + "}}"},
      // a quoted name part keeps its quotes; AS inside parentheses of a WHEN
      // condition does not end the options; a quote in an option is kept
      {R"(CREATE TASK "My Task" WHEN CAST(x AS INT) > 1 COMMENT = 'it''s' AS SELECT 1)", "snowflake",
       R"({"create_task":{"name":"\"My Task\"","properties":"WHEN CAST(x AS INT) > 1 COMMENT = 'it''s'","body":)" + select_1 +
           "}}"},
      {R"(CREATE TASK t COMMENT = 'a''b "c" `d` \e' AS SELECT 1)", "snowflake",
       R"({"create_task":{"name":"t","properties":"COMMENT = 'a''b \"c\" `d` \\e'","body":)" + select_1 + "}}"},
      {"CREATE TASK t WAREHOUSE = wh; SELECT 1", "snowflake", "ERR 1:30 [28,29) Expected AS keyword in CREATE TASK"},
      {"CREATE OR REPLACE TAG t COMMENT = 'a''b \"c\" `d` \\e'", "snowflake",
       R"({"raw":{"sql":"CREATE OR REPLACE TAG t COMMENT = 'a''b \"c\" `d` \\e'"}})"},
      {"CREATE TAG", "snowflake", R"({"raw":{"sql":"CREATE TAG "}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex

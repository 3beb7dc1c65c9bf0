// COPY read from the statement entry: targets, directions, file lists, the
// two option styles, credentials, file locations and option values. Each
// case is the SQL, its dialect and the compact tree or the error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// The fields after "this" are given as written in the compact tree.
std::string copy_of(const std::string& target, const std::string& rest) {
  return R"({"copy":{"this":)" + target + rest + "}}";
}
std::string files(const std::vector<std::string>& items) { return R"(,"files":)" + list(items); }
std::string params(const std::vector<std::string>& items) { return R"(,"params":)" + list(items); }
std::string param(const char* n, const std::string& value = "", bool eq = false) {
  std::string out = std::string(R"({"name":")") + n + "\"";
  if (!value.empty()) out += R"(,"value":)" + value;
  return out + (eq ? R"(,"eq":true})" : "}");
}
std::string listed(const char* n, const std::vector<std::string>& values, bool eq) {
  return std::string(R"({"name":")") + n + R"(","values":)" + list(values) + (eq ? R"(,"eq":true})" : "}");
}
std::string schema(const std::string& t, const std::vector<std::string>& columns) {
  return R"({"schema":{"this":)" + t + R"(,"expressions":)" + list(columns) + "}}";
}
std::string qcolumn(const char* n) { return R"({"column":{"name":)" + qname(n) + "}}"; }
const std::string kFrom = R"(,"kind":true)";
const std::string kInto = R"(,"is_into":true)";
const std::string kWith = R"(,"with_wrapped":true)";
const std::string kPlaceholder = R"({"placeholder":{}})";

TEST(CopyStatement, TargetsAndDirections) {
  const std::string sel = R"({"subquery":{"this":)" + select1() + "}}";
  run({
      {"COPY INTO t FROM @stage FILE_FORMAT = (TYPE = CSV)", "snowflake",
       copy_of(table("t"), kFrom + files({str("@stage")}) +
                               params({listed("FILE_FORMAT", {eq(col("TYPE"), col("CSV"))}, true)}) + kInto)},
      {"COPY t (a, \"B\") FROM 'f.csv'", "postgres",
       copy_of(schema(table("t"), {col("a"), qcolumn("B")}), kFrom + files({str("f.csv")}))},
      {"COPY (SELECT 1) TO 'out.csv'", "duckdb", copy_of(sel, files({str("out.csv")}))},
      // "(" followed by SELECT after the table is the source, not a column list
      {"COPY t (SELECT 1)", "", copy_of(table("t"), files({sel}))},
      {"COPY INTO @stage/out FROM (SELECT 1)", "snowflake",
       copy_of(str("@stage/out"), kFrom + files({sel}) + kInto)},
      {"COPY t FROM ?", "", copy_of(table("t"), kFrom + files({kPlaceholder}))},
      {"COPY t FROM STDIN", "postgres", copy_of(table("t"), kFrom + files({col("STDIN")}))},
      // a copy of a whole database has no tree: kept as written
      {"COPY FROM DATABASE a TO b", "duckdb", command("COPY FROM DATABASE a TO b")},
  });
}

TEST(CopyStatement, FileLists) {
  const std::string cont = param("ON_ERROR", col("CONTINUE"), true);
  run({
      {"COPY t FROM a.b, 'x.csv'", "", copy_of(table("t"), kFrom + files({R"({"table":{"name":)" + name("b") +
                                                                             R"(,"schema":)" + name("a") + "}}",
                                                                         str("x.csv")}))},
      // without "," the next word is an option; with "," followed by NAME =
      // the comma is consumed and the option ends the list
      {"COPY t FROM 'a', 'b' ON_ERROR = CONTINUE", "snowflake",
       copy_of(table("t"), kFrom + files({str("a"), str("b")}) + params({cont}))},
      {"COPY t FROM 'a', ON_ERROR = CONTINUE", "snowflake",
       copy_of(table("t"), kFrom + files({str("a")}) + params({cont}))},
      {"COPY t FROM \"f\"", "", copy_of(table("t"), kFrom + files({R"({"identifier":)" + qname("f") + "}"}))},
      {"COPY t FROM 'f' WITH", "", copy_of(table("t"), kFrom + files({str("f")}))},
  });
}

TEST(CopyStatement, StageLocations) {
  run({
      {"COPY INTO t FROM @~", "snowflake", copy_of(table("t"), kFrom + files({str("@~")}) + kInto)},
      {"COPY INTO t FROM @%orders", "snowflake", copy_of(table("t"), kFrom + files({str("@%orders")}) + kInto)},
      // "to" inside a path is a segment, not the direction
      {"COPY INTO t FROM @s/path/to/file.csv", "snowflake",
       copy_of(table("t"), kFrom + files({str("@s/path/to/file.csv")}) + kInto)},
      {"COPY INTO t FROM @s/dir PATTERN = '.*'", "snowflake",
       copy_of(table("t"), kFrom + files({str("@s/dir")}) + params({param("PATTERN", str(".*"), true)}) + kInto)},
      // a quoted stage name keeps its quotes in the reference's text
      {R"(COPY INTO t FROM @db.sch."my st"/d/)", "snowflake",
       copy_of(table("t"), kFrom + files({str(R"(@db.sch.\"my st\"/d/)")}) + kInto)},
      // a stage path holds no blank: the word after one is an option
      {"COPY INTO t FROM @s/dir PURGE", "snowflake",
       copy_of(table("t"), kFrom + files({str("@s/dir")}) + params({param("PURGE")}) + kInto)},
  });
}

TEST(CopyStatement, OptionStyles) {
  run({
      {"COPY t FROM 'f.csv' WITH (FORMAT = CSV, HEADER = TRUE)", "postgres",
       copy_of(table("t"), kFrom + files({str("f.csv")}) +
                               params({param("FORMAT", col("CSV"), true), param("HEADER", boolean(true), true)}) + kWith)},
      {"COPY t FROM 'f.csv' (FORMAT CSV)", "duckdb",
       copy_of(table("t"), kFrom + files({str("f.csv")}) + params({param("FORMAT", col("CSV"))}))},
      {"COPY t FROM 'f' DELIMITER '|' IGNOREHEADER 1 NOLOAD TRUNCATECOLUMNS", "redshift",
       copy_of(table("t"), kFrom + files({str("f")}) +
                               params({param("DELIMITER", str("|")), param("IGNOREHEADER", num("1")), param("NOLOAD"),
                                       param("TRUNCATECOLUMNS")}))},
      // GZIP is no bare flag: the word after it is its value
      {"COPY t FROM 'f' GZIP TRUNCATECOLUMNS", "redshift",
       copy_of(table("t"), kFrom + files({str("f")}) + params({param("GZIP", col("TRUNCATECOLUMNS"))}))},
      // a word followed by a value is an option of its own, not the value
      // of the option before it
      {"COPY t FROM 'f' FORMAT AS CSV DELIMITER ','", "redshift",
       copy_of(table("t"), kFrom + files({str("f")}) +
                               params({param("FORMAT", col("AS")), param("CSV"), param("DELIMITER", str(","))}))},
      // a quoted part keeps its quotes, doubled ones included
      {R"(COPY t FROM 'f' FORMAT = a."b ""c""")", "",
       copy_of(table("t"), kFrom + files({str("f")}) + params({param("FORMAT", col(R"(a.\"b \"\"c\"\"\")"), true)}))},
      {"COPY t FROM 'f' FORMAT = a.b.c", "", copy_of(table("t"), kFrom + files({str("f")}) + params({param("FORMAT", col("a.b.c"), true)}))},
      {"COPY INTO t FROM @s FILES = ('a.csv', 'b.csv')", "snowflake",
       copy_of(table("t"), kFrom + files({str("@s")}) + params({listed("FILES", {str("a.csv"), str("b.csv")}, true)}) + kInto)},
      // keys of a name list are upper-cased, values kept as written
      {"COPY INTO t FROM @s FILE_FORMAT = (type = csv)", "snowflake",
       copy_of(table("t"), kFrom + files({str("@s")}) + params({listed("FILE_FORMAT", {eq(col("TYPE"), col("csv"))}, true)}) + kInto)},
      {"COPY INTO t FROM 'p' FORMAT_OPTIONS ('inferSchema' = 'true')", "databricks",
       copy_of(table("t"), kFrom + files({str("p")}) + params({listed("FORMAT_OPTIONS", {eq(str("inferSchema"), str("true"))}, false)}) + kInto)},
      // the option-list names in any letter case; another name's list is
      // one tuple
      {"COPY INTO t FROM 'p' format_options ('a' = 'b')", "databricks",
       copy_of(table("t"), kFrom + files({str("p")}) + params({listed("format_options", {eq(str("a"), str("b"))}, false)}) + kInto)},
      {"COPY t FROM 'f' FORMAT (1, 2)", "",
       copy_of(table("t"), kFrom + files({str("f")}) + params({param("FORMAT", tuple({num("1"), num("2")}))}))},
  });
}

TEST(CopyStatement, Credentials) {
  const std::string pairs = R"(,"credentials":{"credentials":[["AWS_KEY_ID","k"],["AWS_SECRET_KEY","it's"]]})";
  const std::string integration = param("STORAGE_INTEGRATION", col("si"), true);
  run({
      {"COPY INTO t FROM @s STORAGE_INTEGRATION = si credentials = (AWS_KEY_ID = 'k' AWS_SECRET_KEY = 'it''s')",
       "snowflake", copy_of(table("t"), kFrom + files({str("@s")}) + params({integration}) + pairs + kInto)},
      {"COPY t FROM 'f' CREDENTIALS 'aws_iam_role=x'", "redshift",
       copy_of(table("t"), kFrom + files({str("f")}) + R"(,"credentials":{"credentials":[["","aws_iam_role=x"]]})")},
      // the last CREDENTIALS wins
      {"COPY t FROM 'f' CREDENTIALS 'a' CREDENTIALS 'b'", "redshift",
       copy_of(table("t"), kFrom + files({str("f")}) + R"(,"credentials":{"credentials":[["","b"]]})")},
      // values the pairs cannot hold stay an option as written
      {"COPY t FROM 'f' CREDENTIALS 5", "", copy_of(table("t"), kFrom + files({str("f")}) + params({param("CREDENTIALS", num("5"))}))},
      {"COPY t FROM 'f' CREDENTIALS = (K = 5)", "",
       copy_of(table("t"), kFrom + files({str("f")}) + params({listed("CREDENTIALS", {eq(col("K"), num("5"))}, true)}))},
      // inside a WITH list it is one more option
      {"COPY t FROM 'f' WITH (CREDENTIALS 'x')", "",
       copy_of(table("t"), kFrom + files({str("f")}) + params({param("CREDENTIALS", str("x"))}) + kWith)},
  });
}

TEST(CopyStatement, Errors) {
  run({
      {"COPY t () FROM 'f'", "", "ERR Expected identifier, got RParen"},
      {"COPY t (a FROM 'f'", "", "ERR Expected RParen, got From ('FROM') near [t (a FROM 'f']"},
      {"COPY t FROM 'f' DELIMITER = , X", "", "ERR Expected value for COPY parameter"},
      {"COPY t FROM 'f' WITH (FORMAT CSV", "", "ERR Expected RParen, got end of input ('') near [(FORMAT CSV]"},
      // an option after the closing parenthesis is not read
      {"COPY t FROM 'f' (FORMAT CSV) HEADER", "", "ERR Invalid expression / Unexpected token"},
  });
}

// Deep nesting in the source, an option value or a DECLARE default stops at
// the depth guard rather than overflowing the stack.
TEST(CopyStatement, DeepInputsStopAtTheGuard) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  expect_deep_inputs_stop({"COPY (SELECT " + deep + ") TO 'f'", "COPY t FROM 'f' FORMAT (" + deep + ")",
                           "COPY t FROM 'f' FILE_FORMAT = (TYPE = " + deep + ")", "DECLARE x INT = " + deep},
                          DialectType::Snowflake);
}

}  // namespace
}  // namespace varilex::testing

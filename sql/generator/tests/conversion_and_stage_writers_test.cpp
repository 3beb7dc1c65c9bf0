// Date texts to Unix time and back per target, JSON_OBJECTAGG,
// CURRENT_SCHEMA, stage references and the LOCKING modifier, over
// hand-built trees.
#include <gtest/gtest.h>

#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_datetime_conversion_functions.h"
#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// With with_value false, this_ stays unset, which lets a row show what is written for a node
// without its operand.
Expression str_to_unix(std::optional<std::string> format, bool with_value = true) {
  ast::StrToUnix s;
  if (with_value) s.this_ = id("x");
  s.format = std::move(format);
  return node(s);
}

// The operand is always x; only the format varies between the rows.
Expression unix_to_str(std::optional<std::string> format) { return node(ast::UnixToStr{id("x"), std::move(format)}); }

// Pins how each target writes the format: left out, kept as given or turned into pattern letters.
// Presto and Trino need it in both notations, percent directives for DATE_PARSE and pattern
// letters for PARSE_DATETIME.
TEST(ConversionWriters, StrToUnix) {
  // Shared by the Hive, Spark and Presto rows to show the two widths of pattern letters: Hive and
  // Spark get 'yyyy-M-d H:m:s', Presto 'yyyy-MM-dd HH:mm:ss'.
  const std::string strftime = "%Y-%m-%d %H:%M:%S";
  // Without a format DuckDB simply drops the argument, while Trino fills in '%Y-%m-%d %T'. The %T
  // has no pattern letters of its own here and stays as it is in 'yyyy-MM-dd %T'. A quote inside a
  // format is doubled, so %Y' is written '%Y'''.
  run({
      {"duckdb", str_to_unix("%Y"), "EPOCH(STRPTIME(x, '%Y'))", D::DuckDB},
      {"duckdb without format", str_to_unix(std::nullopt), "EPOCH(STRPTIME(x))", D::DuckDB},
      // Hive leaves out its default pattern; strftime directives become
      // pattern letters, one letter where the directive allows it.
      {"hive default pattern", str_to_unix("yyyy-MM-dd HH:mm:ss"), "UNIX_TIMESTAMP(x)", D::Hive},
      {"hive strftime", str_to_unix(strftime), "UNIX_TIMESTAMP(x, 'yyyy-M-d H:m:s')", D::Hive},
      {"spark strftime", str_to_unix(strftime), "UNIX_TIMESTAMP(x, 'yyyy-M-d H:m:s')", D::Spark},
      {"databricks keeps the default pattern", str_to_unix("yyyy-MM-dd HH:mm:ss"),
       "UNIX_TIMESTAMP(x, 'yyyy-MM-dd HH:mm:ss')", D::Databricks},
      {"trino without format", str_to_unix(std::nullopt),
       "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y-%m-%d %T')), "
       "PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), '%Y-%m-%d %T'), 'yyyy-MM-dd %T')))",
       D::Trino},
      {"presto strftime", str_to_unix(strftime),
       "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y-%m-%d %H:%M:%S')), "
       "PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), '%Y-%m-%d %H:%M:%S'), 'yyyy-MM-dd HH:mm:ss')))",
       D::Presto},
      {"trino lower case", str_to_unix("%d"),
       "to_unixtime(coalesce(try(date_parse(cast(x as varchar), '%d')), "
       "parse_datetime(date_format(cast(x as timestamp), '%d'), 'dd')))",
       D::Trino, true},
      {"doris", str_to_unix("%Y"), "UNIX_TIMESTAMP(x, '%Y')", D::Doris},
      {"athena takes the generic form", str_to_unix("%Y"), "STR_TO_UNIX(x, '%Y')", D::Athena},
      {"no value", str_to_unix("%Y", false), "STR_TO_UNIX(, '%Y')"},
      {"format with a quote", str_to_unix("%Y'"), "STR_TO_UNIX(x, '%Y''')", D::PostgreSQL},
  });
}

// A missing format is treated differently by target: DuckDB and Trino still write a second
// argument, Hive and the generic form leave it out. Hive also drops its default pattern, which
// Spark keeps.
TEST(ConversionWriters, UnixToStr) {
  run({
      {"duckdb without format", unix_to_str(std::nullopt), "STRFTIME(TO_TIMESTAMP(x), '')", D::DuckDB},
      {"trino without format", unix_to_str(std::nullopt), "DATE_FORMAT(FROM_UNIXTIME(x), '')", D::Trino},
      {"presto", unix_to_str("%Y"), "DATE_FORMAT(FROM_UNIXTIME(x), '%Y')", D::Presto},
      {"hive without format", unix_to_str(std::nullopt), "FROM_UNIXTIME(x)", D::Hive},
      {"hive default pattern", unix_to_str("yyyy-MM-dd HH:mm:ss"), "FROM_UNIXTIME(x)", D::Hive},
      // The format is never converted.
      {"hive strftime", unix_to_str("%Y-%m-%d"), "FROM_UNIXTIME(x, '%Y-%m-%d')", D::Hive},
      {"spark default pattern", unix_to_str("yyyy-MM-dd HH:mm:ss"), "FROM_UNIXTIME(x, 'yyyy-MM-dd HH:mm:ss')",
       D::Spark},
      {"doris takes the generic form", unix_to_str("%Y"), "UNIX_TO_STR(x, '%Y')", D::Doris},
      {"no target", unix_to_str(std::nullopt), "unix_to_str(x)", kNoDialect, true},
  });
}

// Covers each clause written, left out or reported. The trees are copies of one another, so the
// order in which they are changed matters.
TEST(ConversionWriters, JsonObjectAgg) {
  ast::JSONObjectAgg clauses;
  clauses.expressions = {id("k"), id("v")};
  clauses.null_handling = var("ABSENT ON NULL");
  clauses.unique_keys = boolean(true);
  clauses.return_type = var("JSON");
  // The copy keeps the two expressions; the lines below turn the unique-keys flag to false and
  // clear the other clauses. A flag of false is not the same as none: it writes WITHOUT UNIQUE
  // KEYS.
  ast::JSONObjectAgg without = clauses;
  without.unique_keys = boolean(false);
  without.null_handling.reset();
  without.return_type.reset();
  ast::JSONObjectAgg odd = without;
  // A name where a boolean is expected. Nothing is written for it but the space before the clause,
  // hence "v )" in the expected text, and the loss is reported.
  odd.unique_keys = var("x");
  ast::JSONObjectAgg encoded = without;
  // Cleared so that the encoding is the only clause left and its message the only one expected.
  encoded.unique_keys.reset();
  encoded.encoding = var("UTF8");
  ast::JSONObjectAgg pair;
  // One expression holding both parts, unlike the two separate ones above; the MySQL and StarRocks
  // rows must still come out as "k, v".
  pair.expressions = {node(ast::JSONKeyValue{id("k"), id("v")})};
  // The last list of a row holds the messages expected for what the writer leaves out.
  run({
      {"nothing", node(ast::JSONObjectAgg{}), "JSON_OBJECTAGG()"},
      {"every clause", node(clauses), "JSON_OBJECTAGG(k, v ABSENT ON NULL WITH UNIQUE KEYS RETURNING JSON)"},
      {"without unique keys", node(without), "json_objectagg(k, v without unique keys)", kNoDialect, true},
      {"unique keys that are no flag", node(odd), "JSON_OBJECTAGG(k, v )", kNoDialect, false, false, 1, false,
       {"a unique-keys clause of JSON_OBJECTAGG that is not WITH or WITHOUT is not written"}},
      {"encoding", node(encoded), "JSON_OBJECTAGG(k, v)", kNoDialect, false, false, 1, false,
       {"the ENCODING of JSON_OBJECTAGG is not written"}},
      // The MySQL family takes key and value as two arguments.
      {"key and value, mysql", node(pair), "JSON_OBJECTAGG(k, v)", D::MySQL},
      {"key and value, starrocks", node(pair), "JSON_OBJECTAGG(k, v)", D::StarRocks},
  });
}

// The name is written without parentheses, and an argument is dropped with a message rather than
// silently.
TEST(ConversionWriters, CurrentSchema) {
  run({
      {"postgresql", node(ast::CurrentSchema{}), "CURRENT_SCHEMA", D::PostgreSQL},
      {"snowflake lower case", node(ast::CurrentSchema{}), "current_schema", D::Snowflake, true},
      {"argument", node(ast::CurrentSchema{id("x")}), "CURRENT_SCHEMA", D::DuckDB, false, false, 1, false,
       {"the argument of CURRENT_SCHEMA is not written"}},
  });
}

// The two nullopt values are the file format and the pattern; rows that need those build the
// record themselves.
Expression stage(std::string name, std::optional<std::string> path = std::nullopt, bool quoted = false) {
  return node(K::StageReference,
              ast::StageReference{std::move(name), std::move(path), std::nullopt, std::nullopt, quoted});
}

// Pins when a stage is written bare and when as a string. A name or path that doesn't fit the bare
// form is quoted even with the quoted flag false, so "@s; DROP TABLE t" ends up inside a literal
// and can't become a statement of its own.
TEST(ConversionWriters, StageReferences) {
  // The three records cover both options together and each one alone, to check that the comma
  // appears only between two of them.
  ast::StageReference both{"@s", "/p", var("ff"), ".*[.]csv", false};
  ast::StageReference pattern{"@s", std::nullopt, std::nullopt, "it's", false};
  ast::StageReference format{"@s", std::nullopt, var("ff"), std::nullopt, false};
  // Quotes inside the literal follow the target: Snowflake writes \' and the generic form doubles
  // the quote. A quoted part within a name, as in @db."my stage", keeps the stage bare as long as
  // it is closed.
  run({
      {"name and path", stage("@s", "/dir/f.csv"), "@s/dir/f.csv"},
      {"table and user stages", stage("@%t"), "@%t"},
      {"user stage", stage("@~", "/a"), "@~/a"},
      {"quoted part of a name", stage("@db.\"my stage\"", "/p"), "@db.\"my stage\"/p"},
      {"quoted with a path", stage("@s", "/a b", true), "'@s/a b'"},
      {"quoted, snowflake", stage("@s", "/it's", true), "'@s/it\\'s'", D::Snowflake},
      // Anything a bare stage cannot hold takes the quoted form.
      {"name that is no stage name", stage("@s; DROP TABLE t"), "'@s; DROP TABLE t'"},
      {"path that is no path", stage("@s", "/a' b"), "'@s/a'' b'"},
      {"unclosed quoted part", stage("@\"s"), "'@\"s'"},
      {"file format and pattern", node(K::StageReference, both), "@s/p (FILE_FORMAT => ff, PATTERN => '.*[.]csv')"},
      {"pattern with a quote", node(K::StageReference, pattern), "@s (PATTERN => 'it''s')"},
      {"file format lower case", node(K::StageReference, format), "@s (file_format => ff)", kNoDialect, true},
  });
}

// The modifier comes first, then one space, then the statement. Plain var nodes stand for both
// parts, so only the joining is tested.
TEST(ConversionWriters, LockingStatement) {
  run({
      {"modifier and statement", node(ast::LockingStatement{var("LOCKING TABLE t FOR ACCESS"), var("SELECT 1")}),
       "LOCKING TABLE t FOR ACCESS SELECT 1"},
  });
}

}  // namespace
}  // namespace varilex

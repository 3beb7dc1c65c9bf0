// A comment on a line of its own before a FROM or JOIN source is kept on the
// source, or on a wrapper around it where the source has no place for it.
// Either way it changes no fact: the qualified text (less the comment), the
// validation, the analysis and the output types of each query must be those
// of the same query with blanks where the comment was (so that every
// position agrees as well).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sql/analysis/analysis.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/diagnostics.h"
#include "sql/validation/validate.h"

namespace varilex::analysis {
namespace {

constexpr const char* kComment = "-- c";

// t's columns: n a number, arr an array (or semi-structured value), doc a
// JSON text; a and b two tables joined on x.
constexpr const char* kSchema = R"({"tables": [
  {"name": "t", "columns": [{"name": "n", "type": "INT"}, {"name": "arr", "type": "VARIANT"},
                            {"name": "doc", "type": "VARCHAR"}]},
  {"name": "a", "columns": [{"name": "x", "type": "INT"}, {"name": "y", "type": "INT"}]},
  {"name": "b", "columns": [{"name": "x", "type": "INT"}, {"name": "z", "type": "INT"}]}]})";

struct Facts {
  std::string qualified;
  std::string validation;
  std::string analysis;
  std::vector<std::string> columns;  // the output columns' names and types
};

std::string without_comment_text(std::string text) {
  for (const std::string mark : {" /* c */", "/* c */"})
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
  return text;
}

Facts facts_of(DialectType dialect, const std::string& sql) {
  Facts out;
  auto schema = optimizer::read_validation_schema(kSchema);
  EXPECT_TRUE(schema.ok());
  auto parsed = parse_sql(dialect_from_type(dialect), sql);
  if (!parsed.ok()) {
    ADD_FAILURE() << sql << ": " << parsed.error().message;
    return out;
  }
  EXPECT_EQ(parsed->size(), 1u) << sql;
  const Expression statement = parsed->front();

  const optimizer::NamespaceSchema names = optimizer::build_namespace_schema(*schema, dialect);
  auto qualified = optimizer::rewrite_statement_for_analysis(statement, names, dialect);
  if (qualified.ok()) {
    auto text = generate_sql(dialect_from_type(dialect), *qualified);
    out.qualified = text.ok() ? without_comment_text(*text) : "generate error: " + text.error().message;
  } else {
    out.qualified = "qualify error: " + qualified.error().message();
  }

  validation::SchemaValidationOptions checks;
  checks.semantic = true;
  checks.check_references = true;
  out.validation =
      validation::result_json(validation::validate_statement_with_schema({statement}, dialect, *schema, checks));

  QueryAnalysisOptions options;
  options.dialect = dialect;
  options.schema = *schema;
  auto analysis = analyze_query(statement, std::move(options), AnalysisMode::Full, nullptr, false);
  if (analysis.ok()) write_query_analysis_json(out.analysis, *analysis);
  else out.analysis = "analysis error: " + to_string(analysis.error());

  Expression typed = qualified.ok() ? std::move(qualified).value() : statement;
  for (const auto& c : optimizer::annotate_statement_types(typed, &names, dialect))
    out.columns.push_back(c.name + " " + optimizer::type_display_text(dialect, c.type));
  return out;
}

bool has_relation(const std::string& analysis_json, const std::string& name) {
  return analysis_json.find("{\"name\":\"" + name + "\"") != std::string::npos;
}

TEST(SourceComments, ChangeNoFactOfTheQuery) {
  struct Case {
    DialectType dialect;
    std::string sql;             // "-- c" stands on a line of its own
    std::string qualified_item;  // a qualified select item the query must have ("" for none to check)
    std::string relation;        // a relation the analysis must list ("" for none to check)
  };
  const std::vector<Case> cases = {
      // LATERAL table functions: the column is the function's, not t's.
      {DialectType::PostgreSQL, "SELECT x FROM t,\n-- c\nLATERAL generate_series(1, t.n) AS g(x)", "g.x AS x", "g"},
      {DialectType::PostgreSQL, "SELECT x FROM\n-- c\nLATERAL generate_series(1, 3) AS g(x), t", "g.x AS x", "g"},
      {DialectType::Snowflake, "SELECT f.value FROM t,\n-- c\nLATERAL FLATTEN(input => t.arr) f", "f.value AS value",
       "f"},
      {DialectType::Snowflake, "SELECT f.value FROM t JOIN\n-- c\nLATERAL FLATTEN(input => t.arr) f ON TRUE",
       "f.value AS value", "f"},
      {DialectType::Snowflake, "SELECT f.value FROM t,\n-- c\nTABLE(FLATTEN(input => t.arr)) f", "f.value AS value",
       "f"},
      // A lateral derived table: its column comes through it.
      {DialectType::PostgreSQL,
       "SELECT s.y FROM a JOIN\n-- c\nLATERAL (SELECT b.z AS y FROM b WHERE b.x = a.x) AS s ON TRUE", "s.y AS y", "s"},
      // UNNEST: a single column named by the alias.
      {DialectType::PostgreSQL, "SELECT u FROM t,\n-- c\nUNNEST(t.arr) AS u", "u.u AS u", "u"},
      {DialectType::BigQuery, "SELECT u FROM t,\n-- c\nUNNEST(t.arr) AS u", "", ""},
      // Sources with no place of their own for a comment.
      {DialectType::Oracle, "SELECT * FROM\n-- c\nJSON_TABLE(doc, '$' COLUMNS (id INT PATH '$.id'))", "", ""},
      {DialectType::MySQL, "SELECT * FROM t,\n-- c\nJSON_TABLE(t.doc, '$[*]' COLUMNS (id INT PATH '$.id')) AS jt", "",
       ""},
      {DialectType::PostgreSQL, "SELECT * FROM t CROSS JOIN\n-- c\nROWS FROM (generate_series(1, t.n)) AS r", "", ""},
      {DialectType::Snowflake, "SELECT $1 FROM\n-- c\n@mystage", "", ""},
      {DialectType::TSQL, "SELECT j.id FROM t CROSS APPLY\n-- c\nOPENJSON(t.doc) WITH (id INT '$.id') AS j", "", ""},
      // Sources led by another, which keeps the comment.
      {DialectType::Snowflake, "SELECT * FROM\n-- c\nt AS m MATCH_RECOGNIZE (PATTERN (A) DEFINE A AS n > 0)", "", ""},
      {DialectType::Snowflake, "SELECT * FROM\n-- c\nt PIVOT(SUM(n) FOR doc IN ('a')) AS p", "", "p"},
      {DialectType::Snowflake, "SELECT * FROM\n-- c\nt PIVOT(SUM(n) FOR doc IN ('a')) PIVOT(SUM(arr) FOR doc IN ('b'))",
       "", ""},
      {DialectType::PostgreSQL, "SELECT b.z FROM t JOIN\n-- c\n(a JOIN b ON a.x = b.x) ON t.n = a.y", "", ""},
      {DialectType::Snowflake, "SELECT * FROM\n-- c\n(a JOIN b ON a.x = b.x) AS j", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::size_t at = c.sql.find(kComment);
    ASSERT_NE(at, std::string::npos);
    std::string plain = c.sql;
    plain.replace(at, std::string(kComment).size(), std::string(std::string(kComment).size(), ' '));

    const Facts with = facts_of(c.dialect, c.sql);
    const Facts without = facts_of(c.dialect, plain);
    EXPECT_EQ(with.qualified, without.qualified);
    EXPECT_EQ(with.validation, without.validation);
    EXPECT_EQ(with.analysis, without.analysis);
    EXPECT_EQ(with.columns, without.columns);
    if (!c.qualified_item.empty()) {
      EXPECT_NE(with.qualified.find(c.qualified_item), std::string::npos) << with.qualified;
    }
    if (!c.relation.empty()) {
      EXPECT_TRUE(has_relation(with.analysis, c.relation)) << with.analysis;
    }
  }
}

// The reported case: t has no column x, so x is the series' column and the
// query is valid, comment or not.
TEST(SourceComments, ALateralFunctionColumnIsNoUnknownColumnOfTheTable) {
  auto schema = optimizer::read_validation_schema(
      R"({"tables": [{"name": "t", "columns": [{"name": "n", "type": "INT"}, {"name": "arr", "type": "INT[]"}]}]})");
  ASSERT_TRUE(schema.ok());
  auto parsed = parse_sql(dialect_from_type(DialectType::PostgreSQL),
                          "SELECT x FROM t,\n-- c\nLATERAL generate_series(1, t.n) AS g(x)");
  ASSERT_TRUE(parsed.ok());
  validation::SchemaValidationOptions checks;
  checks.semantic = true;
  checks.check_references = true;
  const auto result = validation::validate_statement_with_schema(*parsed, DialectType::PostgreSQL, *schema, checks);
  EXPECT_TRUE(result.valid) << validation::result_json(result);
}

}  // namespace
}  // namespace varilex::analysis

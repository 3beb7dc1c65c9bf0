// The TPC-H and TPC-DS queries of the benchmark corpus are valid against the
// published schemas of the two benchmarks (tests/data): validation must
// find nothing in them beyond the style warnings a query may well deserve
// (SELECT *, DISTINCT with ORDER BY, LIMIT without ORDER BY, and the
// potential-cartesian-join warning that a comma-listed table after an
// explicit JOIN draws, its condition being in WHERE).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/validate.h"
#include "tools/dev/corpus_location.h"

namespace varilex::validation {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

optimizer::ValidationSchema read_schema(const std::string& name) {
  auto schema = optimizer::read_validation_schema(read_file(fs::path(VARILEX_VALIDATION_DATA) / name));
  EXPECT_TRUE(schema.ok()) << name << ": " << (schema.ok() ? "" : schema.error());
  return schema.ok() ? std::move(schema).value() : optimizer::ValidationSchema{};
}

void check_folder(const std::string& folder, const std::string& schema_file,
                  DialectType dialect = DialectType::Spark) {
  const fs::path dir = vantrel_corpus::corpus_dir() / folder;
  ASSERT_EQ(vantrel_corpus::corpus_missing(vantrel_corpus::corpus_dir()), "");
  const optimizer::ValidationSchema schema = read_schema(schema_file);
  ASSERT_FALSE(schema.tables.empty());
  const std::set<std::string> style = {"W001", "W003", "W004", "W220"};
  SchemaValidationOptions options;
  options.semantic = true;
  options.check_references = true;
  options.check_types = true;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".sql") continue;
    ++files;
    ValidationResult result = validate_sql_with_schema(read_file(entry.path()), dialect, schema, options);
    for (const auto& d : result.errors)
      EXPECT_TRUE(style.contains(d.code)) << dialect_type_debug_name(dialect) << " " << entry.path().filename() << ": " << d.code << " " << d.message << " @"
                                          << (d.start ? std::to_string(*d.start) : std::string("-"));
    EXPECT_TRUE(result.valid) << entry.path().filename();
  }
  EXPECT_GT(files, 0u) << dir;
}

TEST(ValidationCorpus, TpchQueriesAgainstTheirSchema) { check_folder("tpch-spark", "tpch_schema.json"); }
TEST(ValidationCorpus, TpcdsQueriesAgainstTheirSchema) { check_folder("tpcds-spark", "tpcds_schema.json"); }

// The dialects with typing profiles and built-in signatures run every type
// check; the queries read the same there.
TEST(ValidationCorpus, TypedDialectsFindNothingEither) {
  for (DialectType dialect : {DialectType::BigQuery, DialectType::Snowflake, DialectType::DuckDB}) {
    check_folder("tpch-spark", "tpch_schema.json", dialect);
    check_folder("tpcds-spark", "tpcds_schema.json", dialect);
  }
}

// The same schema with one column dropped: the query that reads it is told.
TEST(ValidationCorpus, AMissingColumnIsFound) {
  optimizer::ValidationSchema schema = read_schema("tpch_schema.json");
  for (auto& table : schema.tables)
    if (table.name == "lineitem")
      std::erase_if(table.columns, [](const auto& c) { return c.name == "l_discount"; });
  SchemaValidationOptions options;
  options.semantic = true;
  ValidationResult result =
      validate_sql_with_schema("SELECT SUM(l_extendedprice * (1 - l_discount)) FROM lineitem", DialectType::Spark,
                               schema, options);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].code, "E201");
  EXPECT_EQ(result.errors[0].message, "Unknown column 'l_discount' in table 'lineitem'");
}

// Analysis hands over a scope it built: the reduced run reports the table
// and column findings of the scope walk, and no structure finding.
TEST(ValidationCorpus, AScopeFromAnalysis) {
  optimizer::ValidationSchema schema = read_schema("tpch_schema.json");
  auto parsed = parse_sql(dialect_from_type(DialectType::Spark), "SELECT * FROM nation LIMIT 1; SELECT zz FROM nowhere");
  ASSERT_TRUE(parsed.ok());
  SchemaValidationOptions options;
  options.semantic = true;
  for (std::size_t i = 0; i < 2; ++i) {
    auto scope = optimizer::build_query_scope_with_schema((*parsed)[i], optimizer::SourceMap{}, kNoDialect);
    ValidationResult result = validate_scope_for_analysis(scope, DialectType::Spark, schema, options);
    if (i == 0) {
      EXPECT_TRUE(result.valid);
      EXPECT_TRUE(result.errors.empty());  // W001 and W004 are structure findings
    } else {
      ASSERT_EQ(result.errors.size(), 1u);
      EXPECT_EQ(result.errors[0].message, "Unknown table 'nowhere'");
    }
  }
}

}  // namespace
}  // namespace varilex::validation

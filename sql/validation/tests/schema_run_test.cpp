// What a run derives from its schema is kept for the next run over a schema
// of the same contents: runs over schemas that differ in any one thing the
// checks read must each see their own schema, on any thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sql/validation/validate.h"

namespace varilex::validation {
namespace {

optimizer::ValidationSchema schema_of(const std::string& json) {
  auto schema = optimizer::read_validation_schema(json);
  EXPECT_TRUE(schema.ok()) << json;
  return schema.ok() ? std::move(schema).value() : optimizer::ValidationSchema{};
}

std::vector<std::string> codes_of(std::string_view sql, DialectType dialect, const optimizer::ValidationSchema& schema) {
  SchemaValidationOptions options;
  options.semantic = true;
  options.check_references = true;
  options.check_types = true;
  std::vector<std::string> out;
  for (const auto& d : validate_sql_with_schema(sql, dialect, schema, options).errors) out.push_back(d.code);
  return out;
}

struct Case {
  const char* what;
  const char* sql;
  DialectType dialect;
  const char* schema;
  std::vector<std::string> codes;
};

// Neighbours differ from each other in one thing only: column name, type,
// table name, alias, foreign key target, key flag, dialect.
const std::vector<Case>& cases() {
  static const std::vector<Case> rows = {
      {"column b is unknown", "SELECT b FROM t", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"a","type":"INT"}]}]})", {"E201"}},
      {"column b is known", "SELECT b FROM t", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT"}]}]})", {}},
      {"string assigned to an integer", "UPDATE t SET b = 'x'", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT"}]}]})", {"W212"}},  // Spark may cast the text: a warning
      {"string assigned to a string", "UPDATE t SET b = 'x'", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"STRING"}]}]})", {}},
      {"table u is unknown", "SELECT b FROM u", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"STRING"}]}]})", {"E200"}},
      {"table u is an alias of t", "SELECT b FROM u", DialectType::Spark,
       R"({"tables":[{"name":"t","aliases":["u"],"columns":[{"name":"b","type":"STRING"}]}]})", {}},
      {"foreign key to a missing column", "SELECT 1", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT","references":{"table":"u","column":"x"}}]},
                     {"name":"u","columns":[{"name":"y","type":"INT","primaryKey":true}]}]})", {"E220"}},
      {"foreign key to a key column", "SELECT 1", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT","references":{"table":"u","column":"y"}}]},
                     {"name":"u","columns":[{"name":"y","type":"INT","primaryKey":true}]}]})", {}},
      {"foreign key to a column that is no key", "SELECT 1", DialectType::Spark,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT","references":{"table":"u","column":"y"}}]},
                     {"name":"u","columns":[{"name":"y","type":"INT"}]}]})", {"W222"}},
      {"quoted name of another case, folding dialect", R"(SELECT "B" FROM t)", DialectType::PostgreSQL,
       R"({"tables":[{"name":"t","columns":[{"name":"b","type":"INT"}]}]})", {"E201"}},
  };
  return rows;
}

TEST(SchemaRun, EachRunSeesItsOwnSchema) {
  std::vector<optimizer::ValidationSchema> schemas;
  for (const Case& c : cases()) schemas.push_back(schema_of(c.schema));
  // Twice over, so that every case follows a neighbour it differs from in
  // one thing and the kept run is both reused and replaced.
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < cases().size(); ++i) {
      const Case& c = cases()[i];
      EXPECT_EQ(codes_of(c.sql, c.dialect, schemas[i]), c.codes) << c.what;
      // The same again, and against a copy (another address, same contents).
      EXPECT_EQ(codes_of(c.sql, c.dialect, schemas[i]), c.codes) << c.what;
      const optimizer::ValidationSchema copy = schemas[i];
      EXPECT_EQ(codes_of(c.sql, c.dialect, copy), c.codes) << c.what;
    }
}

TEST(SchemaRun, ThreadsKeepTheirOwn) {
  std::vector<optimizer::ValidationSchema> schemas;
  for (const Case& c : cases()) schemas.push_back(schema_of(c.schema));
  std::vector<std::vector<std::string>> failures(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (std::size_t k = 0; k < cases().size(); ++k) {
          // Each thread walks the cases from another start.
          const std::size_t i = (k + t * 3) % cases().size();
          const Case& c = cases()[i];
          if (codes_of(c.sql, c.dialect, schemas[i]) != c.codes) failures[t].push_back(c.what);
        }
    });
  for (auto& thread : threads) thread.join();
  for (const auto& f : failures) EXPECT_TRUE(f.empty()) << f.front();
}

}  // namespace
}  // namespace varilex::validation

// When the projections-only analysis may skip the uncertain-occurrence walk:
// only when nothing the query names can be uncertain.
#include <gtest/gtest.h>

#include "sql/analysis/analysis_internal.h"
#include "sql/parser/core/entries.h"

namespace varilex::analysis {
namespace {

constexpr const char* kUsers = R"({"tables":[{"name":"users","columns":[{"name":"id"},{"name":"name"}]}]})";
constexpr const char* kUsersInSales =
    R"({"tables":[{"name":"users","schema":"sales","aliases":["people"],"columns":[{"name":"id"}]}]})";
constexpr const char* kTwoTables =
    R"({"tables":[{"name":"users","columns":[{"name":"id"}]},{"name":"orders","columns":[{"name":"id"}]}]})";
constexpr const char* kStarColumns = R"({"tables":[{"name":"users","columns":[{"name":"id"},{"name":"*"}]}]})";
constexpr const char* kNoColumns = R"({"tables":[{"name":"users","columns":[]}]})";

struct SkipCase {
  const char* sql;
  const char* schema;  // null: no schema
  bool skippable;
};

const SkipCase kCases[] = {
    {"SELECT id, name FROM users", kUsers, true},
    {"SELECT u.id FROM users AS u WHERE name = 'x'", kUsers, true},
    // Names are compared as written.
    {"SELECT ID FROM users", kUsers, false},
    {"SELECT nope FROM users", kUsers, false},
    {"SELECT id FROM users", nullptr, false},
    {"SELECT id FROM users", kTwoTables, false},
    {"SELECT id FROM users", kStarColumns, false},
    {"SELECT 1 FROM users", kNoColumns, false},
    {"SELECT id FROM orders", kUsers, false},
    // The table's aliases and its schema name it; another schema does not.
    {"SELECT id FROM people", kUsersInSales, true},
    {"SELECT id FROM SALES.USERS", kUsersInSales, true},
    {"SELECT id FROM other.users", kUsersInSales, false},
    {"SELECT id FROM sales.users", kUsers, false},
    // More than the one table read.
    {"SELECT id FROM users, users AS v", kUsers, false},
    {"SELECT id FROM users WHERE id IN (SELECT id FROM users)", kUsers, false},
    {"SELECT id FROM (SELECT id FROM users) AS d", kUsers, false},
    {"WITH c AS (SELECT 1 AS id) SELECT id FROM users", kUsers, false},
    {"SELECT id FROM users UNION SELECT id FROM users", kUsers, false},
};

TEST(OccurrencesWalk, SkippedOnlyWhenNothingCanBeUncertain) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sql);
    auto statement = parse_one_statement(c.sql, DialectType::Generic, std::nullopt);
    ASSERT_TRUE(statement.ok());
    std::optional<optimizer::ValidationSchema> schema;
    if (c.schema) schema = optimizer::read_validation_schema(c.schema).value();
    const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
    EXPECT_EQ(occurrences_walk_skippable(root, schema ? &*schema : nullptr), c.skippable);
  }
}

// Skipping the walk changes nothing: the same facts as the full walk gives
// (checked through the mode that walks, which also qualifies nothing here).
TEST(OccurrencesWalk, SkippedWalkLeavesTheFactsAlone) {
  for (const char* sql : {"SELECT id, name FROM users", "SELECT u.id FROM users AS u WHERE name IS NOT NULL"}) {
    SCOPED_TRACE(sql);
    QueryAnalysisOptions options;
    options.schema = optimizer::read_validation_schema(kUsers).value();
    auto skipped = analyze_query_sql(sql, options, AnalysisMode::Projections);
    auto walked = analyze_query_sql(sql, options, AnalysisMode::FullEnriched);
    ASSERT_TRUE(skipped.ok() && walked.ok());
    ASSERT_EQ(skipped->projections.size(), walked->projections.size());
    for (std::size_t i = 0; i < skipped->projections.size(); ++i) {
      EXPECT_EQ(skipped->projections[i].upstream, walked->projections[i].upstream);
      EXPECT_EQ(skipped->projections[i].nullability, walked->projections[i].nullability);
      ASSERT_FALSE(skipped->projections[i].upstream.empty());
      EXPECT_EQ(skipped->projections[i].upstream.front().confidence, ReferenceConfidence::Resolved);
    }
  }
}

}  // namespace
}  // namespace varilex::analysis

/*
 * Exercises validate_analysis_query and the text test mentions_using_or_qualify over a schema
 * whose two tables share no column name. Because of that, a USING list over both tables is bound
 * to name a column one side lacks, which gives the checks something to report. The cases cover
 * adding errors to a valid result, preferring a statement that is already parsed, and returning
 * early.
 */
#include <gtest/gtest.h>

#include "native/services/validation/service.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace vantrel::validation {
namespace {

ValidationSchema schema() {
  auto s = varilex::optimizer::read_validation_schema(
      R"({"tables":[{"name":"a","columns":[{"name":"id"}]},{"name":"b","columns":[{"name":"x"}]}]})");
  EXPECT_TRUE(s.ok());
  return s.value();
}

// Table b has only x, so id is missing on one side and the USING check must report it.
constexpr std::string_view kSql = "SELECT * FROM a JOIN b USING (id)";

TEST(AnalysisQuery, AddsTheOwnChecksToAValidResult) {
  auto r = validate_analysis_query({}, kSql, schema(), varilex::DialectType::Generic, nullptr);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().errors.size(), 1u);
  EXPECT_EQ(r.value().errors[0].message, "Unknown column 'id' in JOIN USING");
  EXPECT_EQ(r.value().errors[0].code, "E201");
  // These diagnostics carry no source position, so callers must cope with an empty start.
  EXPECT_FALSE(r.value().errors[0].start);
  EXPECT_FALSE(r.value().valid);
}

TEST(AnalysisQuery, UsesTheGivenStatement) {
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(varilex::DialectType::Generic),
                                   "SELECT * FROM a JOIN b USING (x)");
  ASSERT_TRUE(parsed.ok());
  // The text says USING (id) but the statement says USING (x). An error naming x proves that the
  // statement was checked and kSql was not parsed again.
  auto r = validate_analysis_query({}, kSql, schema(), varilex::DialectType::Generic, &parsed.value()[0]);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().errors.size(), 1u);
  EXPECT_EQ(r.value().errors[0].message, "Unknown column 'x' in JOIN USING");
}

TEST(AnalysisQuery, LeavesInvalidResultsAndPlainSqlAlone) {
  ValidationResult invalid;
  invalid.valid = false;
  auto r = validate_analysis_query(invalid, kSql, schema(), varilex::DialectType::Generic, nullptr);
  ASSERT_TRUE(r.ok());
  // kSql would yield an E201 error on a valid result, so the empty list shows that the checks were
  // skipped.
  EXPECT_TRUE(r.value().errors.empty());
  // No USING or QUALIFY in the text: not even parsed, so unreadable SQL passes.
  auto plain = validate_analysis_query({}, "SELECT FROM WHERE (", schema(), varilex::DialectType::Generic, nullptr);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain.value().valid);
  // The word using passes the text test, so this SQL does reach the parser, and the parse failure
  // becomes the call's error.
  auto broken = validate_analysis_query({}, "SELECT using FROM (", schema(), varilex::DialectType::Generic, nullptr);
  EXPECT_FALSE(broken.ok());
}

TEST(AnalysisQuery, MentionsUsingOrQualify) {
  // A match inside a string literal counts too; the cost of such a false hit is only a needless
  // parse.
  EXPECT_TRUE(mentions_using_or_qualify("select 'confusing'"));
  EXPECT_TRUE(mentions_using_or_qualify("QUALIFY"));
  EXPECT_FALSE(mentions_using_or_qualify("usin"));
  EXPECT_FALSE(mentions_using_or_qualify("qualif"));
  EXPECT_FALSE(mentions_using_or_qualify("SELECT a FROM t"));
}

}  // namespace
}  // namespace vantrel::validation

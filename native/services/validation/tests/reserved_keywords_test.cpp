/*
 * Pins a sample of words in the per-dialect reserved keyword sets, both present and absent, so
 * that a word added to the wrong dialect's set shows up.
 */
#include "native/services/validation/reserved_keywords.h"

#include <gtest/gtest.h>

namespace vantrel::validation {
namespace {

using varilex::DialectType;

// SELECT is the baseline, while ALTER and QUALIFY are words on which the dialects disagree.
TEST(ReservedKeywords, ByDialect) {
  for (DialectType d : {DialectType::Snowflake, DialectType::PostgreSQL, DialectType::DuckDB, DialectType::BigQuery,
                        DialectType::TSQL, DialectType::Generic, DialectType::MySQL, DialectType::Trino})
    EXPECT_TRUE(is_reserved_keyword(d, "SELECT")) << static_cast<int>(d);
  // Databricks does not report even SELECT as reserved, so a false answer there says nothing about
  // the word.
  EXPECT_FALSE(is_reserved_keyword(DialectType::Databricks, "SELECT"));

  EXPECT_TRUE(is_reserved_keyword(DialectType::Snowflake, "ALTER"));
  EXPECT_TRUE(is_reserved_keyword(DialectType::TSQL, "ALTER"));
  for (DialectType d : {DialectType::MySQL, DialectType::Generic, DialectType::PostgreSQL, DialectType::DuckDB,
                        DialectType::BigQuery})
    EXPECT_FALSE(is_reserved_keyword(d, "ALTER"));

  EXPECT_TRUE(is_reserved_keyword(DialectType::DuckDB, "QUALIFY"));
  EXPECT_TRUE(is_reserved_keyword(DialectType::BigQuery, "QUALIFY"));
  EXPECT_TRUE(is_reserved_keyword(DialectType::Snowflake, "QUALIFY"));
  // QUALIFY is reserved in the three dialects above but not here, so PostgreSQL must not share
  // their sets.
  EXPECT_FALSE(is_reserved_keyword(DialectType::PostgreSQL, "QUALIFY"));

  // The sets hold upper-cased words; underscores and longer words as listed.
  EXPECT_FALSE(is_reserved_keyword(DialectType::Snowflake, "select"));
  // The lookup is exact, so callers have to convert a word to upper case before asking.
  EXPECT_TRUE(is_reserved_keyword(DialectType::TSQL, "SEMANTICSIMILARITYDETAILSTABLE"));
  EXPECT_TRUE(is_reserved_keyword(DialectType::BigQuery, "ASSERT_ROWS_MODIFIED"));
  EXPECT_FALSE(is_reserved_keyword(DialectType::TSQL, "QUALIFY"));
  EXPECT_FALSE(is_reserved_keyword(DialectType::Generic, ""));
}

}  // namespace
}  // namespace vantrel::validation

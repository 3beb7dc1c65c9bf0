#include "native/services/validation/function_names.h"

#include <gtest/gtest.h>

namespace vantrel::validation {
namespace {

using varilex::DialectType;

TEST(FunctionNames, CastLikeKeywordsAreAlwaysFunctions) {
  for (DialectType d : {DialectType::Generic, DialectType::MySQL, DialectType::DuckDB, DialectType::Snowflake})
    for (const char* name : {"CAST", "EXTRACT", "CONVERT", "TRY_CAST", "SAFE_CAST", "TRY_CONVERT"})
      EXPECT_TRUE(is_known_function_name(d, name)) << name;
}

TEST(FunctionNames, CatalogueAndSignatureTables) {
  // DuckDB asks its catalogue only, by the lower-cased name.
  EXPECT_TRUE(is_known_function_name(DialectType::DuckDB, "STRFTIME"));
  EXPECT_FALSE(is_known_function_name(DialectType::DuckDB, "no_such_function_at_all"));
  // Snowflake's arity table knows iff; the DuckDB catalogue is not Snowflake's.
  EXPECT_TRUE(function_known_in_catalogue("snowflake", "iff"));
  EXPECT_TRUE(is_known_function_name(DialectType::Snowflake, "IFF"));
  EXPECT_FALSE(function_known_in_catalogue("", "no_such_function_at_all"));
  EXPECT_FALSE(is_known_function_name(DialectType::MySQL, "no_such_function_at_all"));
}

TEST(FunctionNames, ParserRecognisedNames) {
  // A name the parser reads into a node of its own is known to the dialect
  // even without a catalogue (MySQL falls back to the generic parser set).
  const auto generic = collect_parser_function_names(DialectType::Generic);
  EXPECT_FALSE(generic.empty());
  EXPECT_TRUE(generic.contains("coalesce"));
  EXPECT_FALSE(generic.contains("strftime_probe_never"));
  EXPECT_TRUE(is_known_function_name(DialectType::MySQL, "coalesce"));
  EXPECT_TRUE(is_known_function_name(DialectType::MySQL, "COALESCE"));
}

}  // namespace
}  // namespace vantrel::validation

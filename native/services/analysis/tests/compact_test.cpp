// The pieces of the compact answer and the type texts of the project
// analysis that the Python tests cannot reach one by one.
#include <gtest/gtest.h>

#include "native/services/analysis/compact.h"
#include "native/services/analysis/project.h"

namespace vantrel::analysis {
namespace {

// An index is the position of the text in texts(), so a repeated text must return its first index
// and add nothing. The empty text is interned like the others and takes index 2 here.
TEST(CompactStringTable, InternsEachTextOnceInFirstUseOrder) {
  CompactStringTable table;
  EXPECT_EQ(table.intern("a"), 0u);
  EXPECT_EQ(table.intern("b"), 1u);
  EXPECT_EQ(table.intern("a"), 0u);
  EXPECT_EQ(table.intern(""), 2u);
  EXPECT_EQ(table.intern(""), 2u);
  EXPECT_EQ(table.texts(), (std::vector<std::string>{"a", "b", ""}));
}

// With two slots, index 2 is the first one out of range. Slot 1 accepts one result and refuses the
// next, and slot 0 must still be empty after both refusals.
TEST(CompactTemplateSlots, RefuseAnIndexOutOfRangeAndASecondResult) {
  std::vector<std::optional<CompactTemplateResult>> slots(2);
  EXPECT_TRUE(place_compact_template(slots, 1, {}).ok());
  auto second = place_compact_template(slots, 1, {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "compact project analysis received a duplicate projection index");
  auto beyond = place_compact_template(slots, 2, {});
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), "compact project analysis received an invalid projection index");
  EXPECT_FALSE(slots[0].has_value());
}

// Elements are written as arrays by position, so an unset member has to appear as null instead of
// being left out, as the first validation and the first fact show.
TEST(CompactAnswer, WritesEveryFormOfItsElements) {
  CompactResult r;
  varilex::validation::ValidationResult valid;
  r.validations.emplace();
  r.validations->push_back(std::nullopt);
  r.validations->push_back(valid);
  r.strings = {"a\"b", "INT"};
  r.facts.push_back({0, std::nullopt, 2, 5, 0, {}});
  r.facts.push_back({0, 1, 1, 3, 2, {{0, 1, 0}}});
  CompactTemplateResult failed;
  failed.failure = "no such dialect";
  CompactTemplateResult native_typed{{0, 1}, true, true, std::nullopt};
  CompactTemplateResult fallback{{1}, false, std::string("native project type recovery requires legacy fallback"),
                                 std::nullopt};
  // The four forms in order: a failure is written as its bare text, a native result ends in true,
  // a fallback puts its reason in that last place, and a default result gives [[],false,false].
  r.templates = {failed, native_typed, fallback, CompactTemplateResult{}};
  r.analyses.push_back({3, {{0, 0}}});
  r.unique_query_count = 7;
  r.unique_projection_count = 4;
  EXPECT_EQ(write_compact_project_analysis(r),
            R"({"validations":[null,{"valid":true,"errors":[]}],"strings":["a\"b","INT"],)"
            R"("facts":[[0,null,2,5,0,[]],[0,1,1,3,2,[[0,1,0]]]],)"
            R"("templates":["no such dialect",[[0,1],true,true],)"
            R"([[1],false,"native project type recovery requires legacy fallback"],[[],false,false]],)"
            R"("analyses":[[3,[[0,0]]]],"uniqueQueryCount":7,"uniqueProjectionCount":4})");
}

// Matching ignores case, and the argument of a text type comes out in upper case, as "max" shows.
// Types outside these two rules keep their case and inner spaces.
TEST(ProjectTypes, CanonicalForms) {
  EXPECT_EQ(canonical_sql_type("varchar"), "TEXT");
  EXPECT_EQ(canonical_sql_type("VarChar"), "TEXT");
  EXPECT_EQ(canonical_sql_type("text(10)"), "VARCHAR(10)");
  EXPECT_EQ(canonical_sql_type("text(max)"), "VARCHAR(MAX)");
  // Not longer than five characters: left as it came.
  EXPECT_EQ(canonical_sql_type("text("), "text(");
  EXPECT_EQ(canonical_sql_type("INTEGER"), "INTEGER");
  EXPECT_EQ(canonical_sql_type("decimal(10, 2)"), "decimal(10, 2)");
}

// Empty lists are still written as arrays, so a reader finds all three keys even when there are no
// columns.
TEST(ProjectAnalysisJson, WithoutColumns) {
  std::string out;
  write_project_analysis(out, ProjectAnalysis{});
  EXPECT_EQ(out, R"({"columns":[],"lineageColumns":[],"hasStar":false})");
}

}  // namespace
}  // namespace vantrel::analysis

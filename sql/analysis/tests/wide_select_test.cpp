// A SELECT of more than 64 items over one source traces its plain columns
// through that source once each instead of once per output position. Each
// case puts its items before 64 plain columns and checks the base columns
// of one item, that a narrow SELECT of the same items agrees, and, for the
// first item (the only one the stage lines name), the path it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sql/analysis/analysis.h"

namespace varilex::analysis {
namespace {

optimizer::ValidationSchema wide_schema() {
  std::string json = R"({"tables":[{"name":"t","columns":[{"name":"a","type":"INT"},{"name":"b","type":"INT"})";
  for (int i = 0; i < 64; ++i) json += R"(,{"name":"c)" + std::to_string(i) + R"(","type":"INT"})";
  json += "]}]}";
  return optimizer::read_validation_schema(json).value();
}

std::string show(const std::vector<ProjectionSource>& list) {
  std::string out;
  for (const auto& s : list) {
    if (!out.empty()) out += ", ";
    out += (s.table ? *s.table : s.source_name.value_or("?")) + "." + s.column;
    if (s.confidence != ReferenceConfidence::Resolved) out += "?" + std::string(confidence_text(s.confidence));
  }
  return out;
}

struct FirstItem {
  std::string upstream;  // of the first item
  std::string path;      // "cached", "scoped" or "" (no line)
};

FirstItem item_at(const std::string& sql, AnalysisMode mode, std::size_t probe = 0,
                  DialectType dialect = DialectType::Generic) {
  ::setenv("VARILEX_PROFILE_QUERY_ANALYSIS", "", 1);
  testing::internal::CaptureStderr();
  QueryAnalysisOptions options;
  options.schema = wide_schema();
  options.dialect = dialect;
  auto result = analyze_query_sql(sql, options, mode);
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("VARILEX_PROFILE_QUERY_ANALYSIS");
  EXPECT_TRUE(result.ok()) << sql;
  if (!result.ok() || result->projections.size() <= probe) return {};
  FirstItem run;
  run.upstream = show(result->projections[probe].upstream);
  if (err.find("projection_0_cached_lineage") != std::string::npos) run.path = "cached";
  else if (err.find("projection_0_scoped_lineage") != std::string::npos) run.path = "scoped";
  return run;
}

struct WideCase {
  const char* items;     // the items before the fillers
  std::size_t probe;     // the item whose base columns are checked
  const char* from;      // the FROM clause
  const char* path;      // the path of the first item in a wide SELECT
  const char* upstream;  // the probed item's base columns
  DialectType dialect = DialectType::Generic;
};

// A derived table with every column of t, its a renamed `a_name`.
std::string derived_with_a_as(const char* a_name) {
  std::string out = std::string("(SELECT a AS ") + a_name + ", b";
  for (int i = 0; i < 64; ++i) out += ", c" + std::to_string(i);
  return out + " FROM t) AS d";
}
const std::string kQuotedLowerA = derived_with_a_as("\"a\"");
const std::string kQuotedUpperA = derived_with_a_as("\"A\"");

const WideCase kCases[] = {
    {"a", 0, "t", "cached", "t.a"},
    // Read last operand first, as the trace of the whole item reads them.
    {"a + b AS s", 0, "t", "cached", "t.b, t.a"},
    {"t.a", 0, "t", "cached", "t.a"},
    {"x.a", 0, "t AS x", "cached", "t.a"},
    // The alias b is a column of t too: the column is meant.
    {"b, a AS b", 0, "t", "cached", "t.b"},
    // A qualifier that names no source, a scalar subquery: the whole trace.
    {"z.a", 0, "t", "scoped", "z.a?unknown"},
    {"(SELECT MAX(b) FROM t) AS m", 0, "t", "scoped", "t.b"},
    // k is only a select alias: where the dialect lets an item read one,
    // k + 1 reads the alias, which reads a. Traced through the source, k
    // would be a column t lacks.
    {"a AS k, k + 1 AS j", 1, "t", "cached", "t.a", DialectType::Snowflake},
    // A column of a derived table is traced into it.
    {"a", 0, "(SELECT b AS a, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, "
     "c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31, c32, c33, c34, c35, c36, c37, c38, c39, "
     "c40, c41, c42, c43, c44, c45, c46, c47, c48, c49, c50, c51, c52, c53, c54, c55, c56, c57, c58, c59, c60, c61, "
     "c62, c63 FROM t) AS d",
     "cached", "t.b"},
    // A name written quoted is looked for as the dialect matches quoted
    // names: where plain names fold up, "a" is no column a of t, "A" is.
    {"\"a\" AS x", 0, "t", "cached", "t.a?unknown", DialectType::Snowflake},
    {"\"A\" AS x", 0, "t", "cached", "t.A", DialectType::Snowflake},
    // An output written quoted is read by the same quoted name, and by a
    // plain name with its match key, as the column it is computed from.
    {"\"a\" AS x", 0, kQuotedLowerA.c_str(), "cached", "t.a", DialectType::Snowflake},
    {"a AS x", 0, kQuotedUpperA.c_str(), "cached", "t.a", DialectType::Snowflake},
    {"\"A\" AS x", 0, kQuotedUpperA.c_str(), "cached", "t.a"},
    {"a AS x", 0, kQuotedUpperA.c_str(), "cached", "d.a?unknown"},
};

TEST(WideSelect, PerSourcePathAgreesWithTheWholeTrace) {
  for (const auto& c : kCases) {
    std::string wide = std::string("SELECT ") + c.items;
    for (int i = 0; i < 64; ++i) wide += ", c" + std::to_string(i);
    wide += std::string(" FROM ") + c.from;
    const std::string narrow = std::string("SELECT ") + c.items + " FROM " + c.from;
    for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::Projections}) {
      SCOPED_TRACE(std::string(c.items) + " FROM " + c.from +
                   (c.dialect == DialectType::Generic ? "" : " (snowflake)") +
                   (mode == AnalysisMode::Full ? " (full)" : " (projections)"));
      const FirstItem w = item_at(wide, mode, c.probe, c.dialect);
      EXPECT_EQ(w.path, c.path);
      EXPECT_EQ(w.upstream, c.upstream);
      const FirstItem n = item_at(narrow, mode, c.probe, c.dialect);
      EXPECT_EQ(n.path, "scoped");
      EXPECT_EQ(n.upstream, w.upstream);
    }
  }
}

TEST(WideSelect, SixtyFourItemsTakeTheWholeTrace) {
  std::string sql = "SELECT a";
  for (int i = 0; i < 63; ++i) sql += ", c" + std::to_string(i);
  EXPECT_EQ(item_at(sql + " FROM t", AnalysisMode::Full).path, "scoped");
  EXPECT_EQ(item_at(sql + ", c63 FROM t", AnalysisMode::Full).path, "cached");
  // Two sources: no single source to trace through.
  EXPECT_EQ(item_at(sql + ", c63 FROM t, t AS u", AnalysisMode::Full).path, "scoped");
}

// A scope that reads many columns finds the column nodes it made before by
// hash rather than by comparing each in turn: items after forty columns of
// one scope (below the per-source path's sixty-four) still name the right
// base columns, whether the column was read before or not, and a name no
// source stands behind stays unknown.
TEST(WideSelect, ManyColumnsOfOneScope) {
  struct Case {
    const char* items;     // after the forty columns
    std::size_t probe;     // among `items`
    const char* from;
    const char* upstream;  // the probed item's base columns
  };
  const Case cases[] = {
      {"c3 + c17 AS x", 0, "t", "t.c17, t.c3"},
      {"c50", 0, "t", "t.c50"},
      {"c50, c50 + c3 AS y", 1, "t", "t.c3, t.c50"},
      {"t.c5 AS q", 0, "t", "t.c5"},
      {"x.c7 AS q", 0, "t AS x", "t.c7"},
      {"z.c1 AS q", 0, "t", "z.c1?unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    std::string sql = "SELECT ";
    for (int i = 0; i < 40; ++i) sql += "c" + std::to_string(i) + ", ";
    sql += std::string(c.items) + " FROM " + c.from;
    const FirstItem run = item_at(sql, AnalysisMode::Full, 40 + c.probe);
    EXPECT_EQ(run.upstream, c.upstream);
  }
}

// ORDER BY names that a star's RENAME gives are found by their keys: each
// of 32,000 names reads the column renamed to it (bench/analysis_bench's
// BM_AnalyseStarRenames shows the cost stays linear as the list doubles).
TEST(WideSelect, ManyNamesAStarRenames) {
  constexpr int kNames = 32000;
  std::string renames = "SELECT * RENAME (";
  for (int i = 0; i < kNames; ++i) {
    renames += (i ? ", c" : "c") + std::to_string(i) + " AS z" + std::to_string(i);
  }
  renames += ") FROM t ORDER BY ";
  for (int i = 0; i < kNames; ++i) {
    renames += (i ? ", z" : "z") + std::to_string(i);
  }
  auto result = analyze_query_sql(renames, QueryAnalysisOptions{}, AnalysisMode::Full);
  ASSERT_TRUE(result.ok());
  const auto& uses = result->column_uses;
  ASSERT_EQ(uses.size(), std::size_t{kNames});
  for (const std::size_t at : {std::size_t{0}, std::size_t{kNames / 2}, uses.size() - 1}) {
    SCOPED_TRACE(uses[at].expression_sql);
    ASSERT_EQ(uses[at].references.size(), 1u);
    const ProjectionSource& read = uses[at].references[0].source;
    EXPECT_EQ(read.table.value_or("?") + "." + read.column, "t.c" + uses[at].expression_sql.substr(1));
    EXPECT_EQ(read.confidence, ReferenceConfidence::Resolved);
  }
}

}  // namespace
}  // namespace varilex::analysis

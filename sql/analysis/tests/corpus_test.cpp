// Every query of the benchmark corpus analyses without failure, and the
// TPC-H and TPC-DS queries, analysed against their published schemas, trace
// every output column to table columns (or to nothing but literals).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sql/analysis/analysis.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/parser/core/entries.h"
#include "tools/dev/corpus_location.h"

namespace varilex::analysis {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

DialectType corpus_dialect(const fs::path& p) {
  if (p.parent_path().filename() == "clickbench") {
    auto r = parse_dialect_type(p.stem().string());
    if (r.ok()) return *r;
  }
  return DialectType::Spark;
}

TEST(AnalysisCorpus, EveryQueryAnalyses) {
  const fs::path root = vantrel_corpus::corpus_dir();
  ASSERT_EQ(vantrel_corpus::corpus_missing(root), "");
  std::size_t analysed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".sql") continue;
    const DialectType dialect = corpus_dialect(entry.path());
    for (const std::string& sql : vantrel_corpus::split_statements(read_file(entry.path()))) {
      auto parsed = parse_one_statement(sql, dialect, std::nullopt);
      if (!parsed.ok()) continue;  // the parser's own corpus test reports these
      QueryAnalysisOptions options;
      options.dialect = dialect;
      auto result = analyze_query_sql_full(sql, options);
      if (!optimizer::is_query(*parsed)) {
        EXPECT_FALSE(result.ok()) << entry.path();
        continue;
      }
      ++analysed;
      ASSERT_TRUE(result.ok()) << entry.path() << ": " << to_string(result.error()) << "\n" << sql;
      EXPECT_FALSE(result->projections.empty()) << entry.path();
      EXPECT_FALSE(query_analysis_json(*result).empty());
    }
  }
  EXPECT_GT(analysed, 100u);
}

// Calls `check(file, sql, options)` for each query of `folder`, with
// options for Spark and the folder's published schema.
template <class Check>
void for_each_with_schema(const std::string& folder, const std::string& schema_file, Check&& check) {
  auto schema = optimizer::read_validation_schema(read_file(fs::path(VARILEX_VALIDATION_DATA) / schema_file));
  ASSERT_TRUE(schema.ok());
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(vantrel_corpus::corpus_dir() / folder)) {
    if (entry.path().extension() != ".sql") continue;
    ++files;
    QueryAnalysisOptions options;
    options.dialect = DialectType::Spark;
    options.schema = *schema;
    check(entry.path(), read_file(entry.path()), options);
  }
  EXPECT_GT(files, 0u);
}

void check_traced(const std::string& folder, const std::string& schema_file) {
  for_each_with_schema(folder, schema_file, [](const fs::path& path, const std::string& sql, QueryAnalysisOptions& options) {
    for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::Projections}) {
      auto result = analyze_query_sql(sql, options, mode);
      ASSERT_TRUE(result.ok()) << path << ": " << to_string(result.error());
      // Without qualification an unqualified name over several tables is
      // not attributed; the full analysis qualifies against the schema.
      if (mode != AnalysisMode::Full) continue;
      for (const auto& p : result->projections)
        for (const auto& s : p.upstream) {
          // A column a derived table or CTE computes from literals alone
          // (COUNT(*), 'store' AS channel) keeps the reference it is read by.
          EXPECT_TRUE(s.source_kind == SourceKind::Table || s.source_kind == SourceKind::DerivedTable ||
                      s.source_kind == SourceKind::Cte)
              << path.filename() << " " << p.name.value_or("?") << ": " << s.column;
          EXPECT_NE(s.confidence, ReferenceConfidence::Ambiguous)
              << path.filename() << " " << p.name.value_or("?") << ": " << s.column;
        }
    }
  });
}

TEST(AnalysisCorpus, TpchColumnsTraceToTables) { check_traced("tpch-spark", "tpch_schema.json"); }
TEST(AnalysisCorpus, TpcdsColumnsTraceToTables) { check_traced("tpcds-spark", "tpcds_schema.json"); }

// Without the CTEs' own facts the projections mode types the CTE and
// derived columns only where they are read; the statement's facts (types,
// type hints, nullability, lineage) are those of the whole typing.
void check_typed_on_demand(const std::string& folder, const std::string& schema_file) {
  for_each_with_schema(folder, schema_file, [](const fs::path& path, const std::string& sql, QueryAnalysisOptions& options) {
    auto whole = analyze_query_sql(sql, options, AnalysisMode::Projections);
    options.cte_projections = false;
    auto on_demand = analyze_query_sql(sql, options, AnalysisMode::Projections);
    ASSERT_TRUE(whole.ok() && on_demand.ok()) << path;
    whole->cte_facts.clear();
    on_demand->cte_facts.clear();
    EXPECT_EQ(query_analysis_json(*on_demand), query_analysis_json(*whole)) << path.filename();
  });
}

TEST(AnalysisCorpus, TpchTypedOnDemandAsWhole) { check_typed_on_demand("tpch-spark", "tpch_schema.json"); }
TEST(AnalysisCorpus, TpcdsTypedOnDemandAsWhole) { check_typed_on_demand("tpcds-spark", "tpcds_schema.json"); }

}  // namespace
}  // namespace varilex::analysis

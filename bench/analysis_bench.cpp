// Query analysis of the TPC-H and TPC-DS queries against the published
// schemas of the two benchmarks (full mode: qualification, shape facts,
// projection facts with lineage and column uses), beside parsing the same
// texts: statements per second of each, whose ratio is the price of the
// analysis over the parse. bench/analysis_peer_bench.py runs this beside a
// peer column-lineage library on the same queries.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_corpus.h"
#include "sql/analysis/analysis.h"

namespace {

namespace fs = std::filesystem;

struct Workload {
  // Shared read-only, as a batch's queries read their schema: the schema is
  // neither copied nor compared per query.
  std::shared_ptr<const varilex::optimizer::ValidationSchema> schema;
  std::vector<std::string> texts;
};

Workload load(const std::string& folder, const std::string& schema_file) {
  Workload w;
  auto schema = varilex::optimizer::read_validation_schema(
      bench_corpus::read_file(fs::path(VANTREL_SOURCE_DIR) / "sql/validation/tests/data" / schema_file));
  if (!schema.ok()) {
    std::fprintf(stderr, "analysis_bench: %s: %s\n", schema_file.c_str(), schema.error().c_str());
    std::exit(1);
  }
  w.schema = std::make_shared<const varilex::optimizer::ValidationSchema>(std::move(schema).value());
  for (const auto& path : bench_corpus::sql_files(vantrel_corpus::corpus_dir() / folder, false)) {
    std::string text = bench_corpus::read_file(path);
    auto parsed = varilex::parse_sql(bench_corpus::dialect_of(varilex::DialectType::Spark), text);
    if (!parsed.ok() || parsed->size() != 1) continue;
    w.texts.push_back(std::move(text));
  }
  if (w.texts.empty()) {
    std::fprintf(stderr, "analysis_bench: no queries under %s\n", (vantrel_corpus::corpus_dir() / folder).c_str());
    std::exit(1);
  }
  return w;
}

const Workload& tpch() {
  static const Workload w = load("tpch-spark", "tpch_schema.json");
  return w;
}
const Workload& tpcds() {
  static const Workload w = load("tpcds-spark", "tpcds_schema.json");
  return w;
}

void parse_all(benchmark::State& state, const Workload& w) {
  const auto& dialect = bench_corpus::dialect_of(varilex::DialectType::Spark);
  for (auto _ : state)
    for (const auto& text : w.texts) benchmark::DoNotOptimize(varilex::parse_sql(dialect, text));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.texts.size()));
}

void analyse_all(benchmark::State& state, const Workload& w, varilex::analysis::AnalysisMode mode) {
  for (auto _ : state)
    for (const auto& text : w.texts) {
      varilex::analysis::QueryAnalysisOptions options;
      options.dialect = varilex::DialectType::Spark;
      options.shared_schema = w.schema;
      // The lineage-only runs do the work of the lineage-only service batch
      // for a request that recovers no CTE facts (the peer's like-for-like
      // work): the CTEs' own columns get no facts.
      options.cte_projections = mode != varilex::analysis::AnalysisMode::Projections;
      auto result = varilex::analysis::analyze_query_sql(text, std::move(options), mode);
      if (!result.ok()) state.SkipWithError("a query did not analyse");
      benchmark::DoNotOptimize(result);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.texts.size()));
}

using varilex::analysis::AnalysisMode;
void BM_ParseTpch(benchmark::State& s) { parse_all(s, tpch()); }
void BM_AnalyseTpch(benchmark::State& s) { analyse_all(s, tpch(), AnalysisMode::Full); }
void BM_AnalyseTpchProjections(benchmark::State& s) { analyse_all(s, tpch(), AnalysisMode::Projections); }
void BM_ParseTpcds(benchmark::State& s) { parse_all(s, tpcds()); }
void BM_AnalyseTpcds(benchmark::State& s) { analyse_all(s, tpcds(), AnalysisMode::Full); }
void BM_AnalyseTpcdsProjections(benchmark::State& s) { analyse_all(s, tpcds(), AnalysisMode::Projections); }

// One generated statement analysed in full mode, over and over.
void analyse_one(benchmark::State& s, const std::string& sql, varilex::DialectType dialect) {
  for (auto _ : s) {
    varilex::analysis::QueryAnalysisOptions options;
    options.dialect = dialect;
    auto result = varilex::analysis::analyze_query_sql(sql, std::move(options), AnalysisMode::Full);
    if (!result.ok()) s.SkipWithError("the query did not analyse");
    benchmark::DoNotOptimize(result);
  }
}

// A star renaming n columns and an ORDER BY naming each new name (no
// schema): the names are found by key, so the time doubles with n.
void BM_AnalyseStarRenames(benchmark::State& s) {
  std::string sql = "SELECT * RENAME (";
  for (std::int64_t i = 0; i < s.range(0); ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " AS z" + std::to_string(i);
  sql += ") FROM t ORDER BY ";
  for (std::int64_t i = 0; i < s.range(0); ++i) sql += (i ? ", z" : "z") + std::to_string(i);
  analyse_one(s, sql, varilex::DialectType::Generic);
}

// One WITH of n CTEs, each reading the one before it, and a query of the
// last: every CTE's scope sees those before it, so a cost per scope that
// grows with what it sees makes the whole grow with n squared.
void BM_AnalyseCteChain(benchmark::State& s) {
  std::string sql = "WITH c0 AS (SELECT a, b FROM t)";
  for (std::int64_t i = 1; i < s.range(0); ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT a, b + 1 AS b FROM c" + std::to_string(i - 1) + ")";
  sql += " SELECT a, b FROM c" + std::to_string(s.range(0) - 1);
  analyse_one(s, sql, varilex::DialectType::PostgreSQL);
}

// A WITH around n sibling subqueries, each with a WITH of one name: all the
// siblings' CTEs go into one store, where a name's entries from every
// sibling lie together, so a lookup that walked them all would make the
// whole grow with n squared.
void BM_AnalyseSiblingWiths(benchmark::State& s) {
  std::string sql = "WITH z AS (SELECT 1 AS a) SELECT 1 FROM ";
  for (std::int64_t i = 0; i < s.range(0); ++i)
    sql += (i ? ", (WITH y AS (SELECT 1 AS a) SELECT a FROM y) s" : "(WITH y AS (SELECT 1 AS a) SELECT a FROM y) s") +
           std::to_string(i);
  analyse_one(s, sql, varilex::DialectType::PostgreSQL);
}

// The same under a WITH of n CTEs, each sibling's WITH naming two: every
// sibling's chain is long, and adding its second CTE asks whether an
// earlier one of that name is seen, among the n siblings' entries of it.
void BM_AnalyseSiblingWithsUnderLongWith(benchmark::State& s) {
  std::string sql = "WITH a0 AS (SELECT 1 AS a)";
  for (std::int64_t i = 1; i < s.range(0); ++i) sql += ", a" + std::to_string(i) + " AS (SELECT 1 AS a)";
  sql += " SELECT 1 FROM ";
  for (std::int64_t i = 0; i < s.range(0); ++i)
    sql += (i ? ", (" : "(") + std::string("WITH y AS (SELECT 1 AS a), w AS (SELECT a FROM y) SELECT a FROM w) s") +
           std::to_string(i);
  analyse_one(s, sql, varilex::DialectType::PostgreSQL);
}

// A CTE whose column list is shorter than its body (n plain columns) or
// names a star left whole (n names, no schema), and a query reading every
// column: each list and body is read once, not once per column read, so
// the time doubles with n.
void analyse_cte_list(benchmark::State& s, bool over_star) {
  std::string names, list = "p";
  for (std::int64_t i = 0; i < s.range(0); ++i) names += (i ? ", " : "") + std::string(over_star ? "p" : "x") + std::to_string(i);
  if (over_star) list = names;
  const std::string sql =
      "WITH c(" + list + ") AS (SELECT " + (over_star ? std::string("*") : names) + " FROM t) SELECT " + names + " FROM c";
  analyse_one(s, sql, varilex::DialectType::PostgreSQL);
}
void BM_AnalyseCteShortList(benchmark::State& s) { analyse_cte_list(s, false); }
void BM_AnalyseCteListOverStar(benchmark::State& s) { analyse_cte_list(s, true); }

// n copies of one derived table of 100 columns over a schema table, each
// read on another column, in the lineage-only mode: each copy is typed only
// where it is read, so the copies differ, and finding a copy's scope by
// comparing it whole with the copies before it made the whole grow with n
// squared.
void BM_AnalyseAlikeDerivedTables(benchmark::State& s) {
  constexpr int kWidth = 100;
  std::string schema_json = R"({"tables": [{"name": "t", "columns": [)";
  std::string columns;
  for (int i = 0; i < kWidth; ++i) {
    schema_json += (i ? R"(, {"name": "c)" : R"({"name": "c)") + std::to_string(i) + R"(", "type": "INT"})";
    columns += (i ? ", c" : "c") + std::to_string(i);
  }
  schema_json += "]}]}";
  auto schema = varilex::optimizer::read_validation_schema(schema_json);
  if (!schema.ok()) return s.SkipWithError("the schema did not read");
  const auto shared = std::make_shared<const varilex::optimizer::ValidationSchema>(std::move(schema).value());
  std::string items, from;
  for (std::int64_t j = 0; j < s.range(0); ++j) {
    const std::string d = "d" + std::to_string(j);
    items += (j ? ", " : "") + d + ".c" + std::to_string(j % kWidth) + " AS o" + std::to_string(j);
    from += (j ? ", (SELECT " : "(SELECT ") + columns + " FROM t) " + d;
  }
  const std::string sql = "SELECT " + items + " FROM " + from;
  for (auto _ : s) {
    varilex::analysis::QueryAnalysisOptions options;
    options.dialect = varilex::DialectType::DuckDB;
    options.shared_schema = shared;
    options.cte_projections = false;
    auto result = varilex::analysis::analyze_query_sql(sql, std::move(options), AnalysisMode::Projections);
    if (!result.ok()) s.SkipWithError("the query did not analyse");
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(BM_ParseTpch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTpch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTpchProjections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTpcds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTpcds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTpcdsProjections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseStarRenames)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseCteChain)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseSiblingWiths)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseSiblingWithsUnderLongWith)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseCteShortList)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseCteListOverStar)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseAlikeDerivedTables)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

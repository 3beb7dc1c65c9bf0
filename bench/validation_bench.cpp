// Validation of the TPC-H and TPC-DS queries against the published schemas
// of the two benchmarks, beside parsing the same texts: statements per
// second of each, whose ratio is the price of validation over the parse.
// bench/validation_peer_bench.py runs this interleaved with DuckDB
// preparing the same queries.
#include <benchmark/benchmark.h>

#include "bench/bench_corpus.h"
#include "sql/validation/validate.h"

namespace {

namespace fs = std::filesystem;

struct Workload {
  varilex::optimizer::ValidationSchema schema;
  std::vector<std::string> texts;
  std::size_t statements = 0;
};

// VALIDATION_BENCH_ONLY names a file listing the query file names to keep
// (the peer comparison times only what both sides take).
bool kept(const fs::path& path) {
  static const std::optional<std::string> only = []() -> std::optional<std::string> {
    const char* file = std::getenv("VALIDATION_BENCH_ONLY");
    if (file == nullptr || *file == '\0') return std::nullopt;
    return "\n" + bench_corpus::read_file(file) + "\n";
  }();
  return !only || only->find("\n" + path.filename().string() + "\n") != std::string::npos;
}

Workload load(const std::string& folder, const std::string& schema_file) {
  Workload w;
  auto schema = varilex::optimizer::read_validation_schema(
      bench_corpus::read_file(fs::path(VANTREL_SOURCE_DIR) / "sql/validation/tests/data" / schema_file));
  if (!schema.ok()) {
    std::fprintf(stderr, "validation_bench: %s: %s\n", schema_file.c_str(), schema.error().c_str());
    std::exit(1);
  }
  w.schema = std::move(schema).value();
  for (const auto& path : bench_corpus::sql_files(vantrel_corpus::corpus_dir() / folder, false)) {
    if (!kept(path)) continue;
    std::string text = bench_corpus::read_file(path);
    auto parsed = varilex::parse_sql(bench_corpus::dialect_of(varilex::DialectType::Spark), text);
    if (!parsed.ok()) continue;
    w.statements += parsed->size();
    w.texts.push_back(std::move(text));
  }
  if (w.texts.empty()) {
    std::fprintf(stderr, "validation_bench: no queries under %s\n", (vantrel_corpus::corpus_dir() / folder).c_str());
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
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.statements));
}

void validate_all(benchmark::State& state, const Workload& w) {
  varilex::validation::SchemaValidationOptions options;
  options.semantic = true;
  options.check_references = true;
  for (auto _ : state)
    for (const auto& text : w.texts)
      benchmark::DoNotOptimize(
          varilex::validation::validate_sql_with_schema(text, varilex::DialectType::Spark, w.schema, options));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.statements));
}

void BM_ParseTpch(benchmark::State& s) { parse_all(s, tpch()); }
void BM_ValidateTpch(benchmark::State& s) { validate_all(s, tpch()); }
void BM_ParseTpcds(benchmark::State& s) { parse_all(s, tpcds()); }
void BM_ValidateTpcds(benchmark::State& s) { validate_all(s, tpcds()); }

BENCHMARK(BM_ParseTpch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateTpch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTpcds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateTpcds)->Unit(benchmark::kMillisecond);

}  // namespace

// Generator throughput beside the parser's, in the same run and over the
// same statements: MB/s of SQL written and statements/s.
//
// Statement sets:
//  - corpus: the benchmark corpus (TPC-DS, TPC-H, ClickBench) statements
//    that parse in their file's dialect and that the generator writes
//    today; statements reaching a writer still to come are counted
//    (`pending`) and left out, so the set grows as the writers arrive;
//  - generated: queries built from templates with a fixed seed out of the
//    constructs the generator writes (joins, filters, grouping, ordering,
//    casts, arithmetic and calls over NULL and constant calls; no column or
//    literal, whose writers come with the expression writers).
// For each set, Parse* parses the statements' text and Generate* writes
// the parsed trees back for the same dialect; bytes/s is the SQL written
// (Generate) or read (Parse).
//
//   build/bench/generator_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_corpus.h"
#include "sql/generator/entries.h"

namespace {

using bench_corpus::dialect_of;
using varilex::DialectType;

struct Written {
  DialectType dialect;
  std::string text;
  varilex::Expression tree;
  std::size_t output_bytes = 0;
};

struct Set {
  std::vector<Written> items;
  std::size_t input_bytes = 0;
  std::size_t output_bytes = 0;
  std::size_t pending = 0;
  std::size_t failed = 0;
};

// Keeps the statements of `text` that the generator writes for `dialect`.
void add_statements(Set& set, DialectType dialect, const std::string& text) {
  auto parsed = varilex::parse_sql_with_options(dialect_of(dialect), text, std::nullopt);
  if (!parsed.ok() || parsed->size() != 1) return;
  auto out = varilex::generate_sql(dialect_of(dialect), (*parsed)[0]);
  if (!out.ok()) {
    if (out.error().message.rfind("no writer yet for ", 0) == 0) {
      ++set.pending;
    } else {
      ++set.failed;
    }
    return;
  }
  set.input_bytes += text.size();
  set.output_bytes += out->size();
  set.items.push_back(Written{dialect, text, std::move((*parsed)[0]), out->size()});
}

const Set& corpus() {
  static const Set s = [] {
    Set set;
    for (const auto& f : bench_corpus::corpus_files("generator_bench"))
      for (const auto& stmt : f.statements) add_statements(set, bench_corpus::corpus_dialect(f.path), stmt);
    std::fprintf(stderr, "generator_bench: corpus statements written %zu, pending %zu, failed %zu\n", set.items.size(),
                 set.pending, set.failed);
    return set;
  }();
  return s;
}

class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  std::string statement() {
    std::string s = "SELECT ";
    const int items = pick(4, 16);
    for (int i = 0; i < items; ++i) {
      if (i) s += ", ";
      s += expr(3);
    }
    s += " FROM sales AS s JOIN stores AS st ON " + predicate(2);
    if (coin()) s += " LEFT JOIN regions AS r ON " + predicate(1);
    s += " WHERE " + predicate(3);
    if (coin()) s += " GROUP BY " + expr(1) + ", " + expr(1) + " HAVING " + predicate(1);
    s += " ORDER BY " + expr(1) + (coin() ? " DESC" : "") + " LIMIT PI()";
    return s;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return pick(0, 1) == 1; }

  std::string leaf() {
    static const char* leaves[] = {"NULL", "PI()", "NULL", "CAST(NULL AS INT)", "CAST(NULL AS VARCHAR(20))",
                                   "CAST(NULL AS DECIMAL(10, 2))", "RANDOM()"};
    return leaves[pick(0, 6)];
  }
  std::string expr(int depth) {
    if (depth == 0) return leaf();
    switch (pick(0, 5)) {
      case 0: return expr(depth - 1) + " + " + expr(depth - 1) + " * " + expr(depth - 1);
      case 1: return "ABS(" + expr(depth - 1) + ")";
      case 2: return "COALESCE(" + expr(depth - 1) + ", " + expr(depth - 1) + ")";
      case 3: return "UPPER(" + expr(depth - 1) + ")";
      case 4: return "SUM(" + expr(depth - 1) + ")";
      default: return "(" + expr(depth - 1) + " - " + expr(depth - 1) + ")";
    }
  }
  std::string predicate(int depth) {
    std::string p = expr(1) + (coin() ? " = " : " < ") + expr(1);
    for (int i = 0; i < depth; ++i) p += (coin() ? " AND " : " OR ") + expr(1) + " <> " + expr(1);
    return p;
  }

  std::mt19937 rng_;
};

const Set& generated() {
  static const Set s = [] {
    Set set;
    Gen gen(42);
    for (DialectType d : {DialectType::Generic, DialectType::PostgreSQL, DialectType::Snowflake,
                          DialectType::BigQuery, DialectType::DuckDB}) {
      for (int i = 0; i < 2000; ++i) add_statements(set, d, gen.statement());
    }
    std::fprintf(stderr, "generator_bench: generated statements written %zu, failed %zu\n", set.items.size(),
                 set.failed);
    return set;
  }();
  return s;
}

void set_rates(benchmark::State& state, const Set& set, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(set.items.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["statements"] = static_cast<double>(set.items.size());
  state.counters["pending"] = static_cast<double>(set.pending);
}

void run_parse(benchmark::State& state, const Set& set) {
  if (set.items.empty()) {
    state.SkipWithError("no statement is written by the generator yet");
    return;
  }
  for (auto _ : state) {
    for (const auto& w : set.items) {
      auto r = varilex::parse_sql_with_options(dialect_of(w.dialect), w.text, std::nullopt);
      benchmark::DoNotOptimize(r);
    }
  }
  set_rates(state, set, set.input_bytes);
}

void run_generate(benchmark::State& state, const Set& set) {
  if (set.items.empty()) {
    state.SkipWithError("no statement is written by the generator yet");
    return;
  }
  for (auto _ : state) {
    for (const auto& w : set.items) {
      auto r = varilex::generate_sql(dialect_of(w.dialect), w.tree);
      benchmark::DoNotOptimize(r);
    }
  }
  set_rates(state, set, set.output_bytes);
}

void BM_ParseCorpus(benchmark::State& state) { run_parse(state, corpus()); }
void BM_GenerateCorpus(benchmark::State& state) { run_generate(state, corpus()); }
void BM_ParseGenerated(benchmark::State& state) { run_parse(state, generated()); }
void BM_GenerateGenerated(benchmark::State& state) { run_generate(state, generated()); }

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateGenerated)->Unit(benchmark::kMillisecond);

}  // namespace

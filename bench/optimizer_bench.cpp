// Qualification and annotation over the benchmark corpus, beside parsing the
// same statements: the analysis rewrite (fresh names, qualification, alias and
// star expansion) with an empty schema of each statement's dialect. The
// qualify figure includes copying each parsed tree, which the rewrite
// consumes; the copy alone is measured too.
#include <benchmark/benchmark.h>

#include "bench/bench_corpus.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/types/statement_annotation.h"

namespace {

using bench_corpus::Corpus;

// Loads the corpus on the first call and hands out the same object afterwards, so all benchmarks
// here work on the same statements.
const Corpus& corpus() {
  static const Corpus c = bench_corpus::load_corpus("optimizer_bench");
  return c;
}

// A tree with the dialect it was parsed in. The dialect is needed again later, both as an argument
// and as the index of the matching schema.
struct Parsed {
  varilex::DialectType dialect;
  varilex::Expression tree;
};

// Parses the corpus once and shares the trees as const, so a benchmark that needs to change or
// give away a tree must copy it.
const std::vector<Parsed>& parsed() {
  static const std::vector<Parsed> trees = [] {
    std::vector<Parsed> out;
    for (const auto& s : corpus().stmts) {
      auto r = varilex::parse_sql_with_options(bench_corpus::dialect_of(s.dialect), s.text, std::nullopt);
      if (!r.ok()) continue;
      // One text can yield several trees, and each becomes its own entry. The rates below
      // therefore count trees, not texts.
      for (auto& t : *r) out.push_back(Parsed{s.dialect, std::move(t)});
    }
    return out;
  }();
  return trees;
}

void BM_ParseCorpus(benchmark::State& state) { bench_corpus::run_parse(state, corpus()); }

// The baseline for BM_QualifyCorpus: taking this time from that one leaves roughly the rewrite
// alone.
void BM_CopyCorpusTrees(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& p : parsed()) {
      varilex::Expression copy(p.tree);
      benchmark::DoNotOptimize(copy);
    }
  // The library multiplies the count by the iterations and divides by the time: 1000 trees over 10
  // iterations in 2 seconds give 5000 per second.
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(parsed().size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QualifyCorpus(benchmark::State& state) {
  std::vector<varilex::optimizer::NamespaceSchema> schemas;
  // One schema per dialect, added in enum order, so that a dialect's numeric value is its index in
  // the vector. The lookup in the loop relies on this.
  for (std::size_t i = 0; i < varilex::kDialectTypeCount; ++i)
    schemas.emplace_back(static_cast<varilex::DialectType>(i), true);
  std::size_t failed = 0;
  for (auto _ : state)
    for (const auto& p : parsed()) {
      auto r = varilex::optimizer::rewrite_statement_for_analysis(
          varilex::Expression(p.tree), schemas[static_cast<std::size_t>(p.dialect)], p.dialect);
      // A failed rewrite is counted but stays in the timing and in the rate.
      if (!r.ok()) ++failed;
      benchmark::DoNotOptimize(r);
    }
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(parsed().size()), benchmark::Counter::kIsIterationInvariantRate);
  // The count runs over all iterations, so it is divided back to failures per pass: 60 failures in
  // 5 iterations show as 12.
  state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}

// Annotation of the qualified statements (qualified once, outside the loop;
// each round annotates a copy).
void BM_AnnotateCorpus(benchmark::State& state) {
  std::vector<varilex::optimizer::NamespaceSchema> schemas;
  for (std::size_t i = 0; i < varilex::kDialectTypeCount; ++i)
    schemas.emplace_back(static_cast<varilex::DialectType>(i), true);
  std::vector<Parsed> qualified;
  for (const auto& p : parsed()) {
    auto r = varilex::optimizer::rewrite_statement_for_analysis(
        varilex::Expression(p.tree), schemas[static_cast<std::size_t>(p.dialect)], p.dialect);
    // Where the rewrite fails, the unqualified tree is kept instead, so this list is as long as
    // parsed().
    qualified.push_back(Parsed{p.dialect, r.ok() ? std::move(r).value() : varilex::Expression(p.tree)});
  }
  for (auto _ : state)
    for (const auto& p : qualified) {
      // Each round starts from the same unannotated tree; the cost of the copy is part of the
      // figure.
      varilex::Expression copy(p.tree);
      auto columns = varilex::optimizer::annotate_statement_types(
          copy, &schemas[static_cast<std::size_t>(p.dialect)], p.dialect);
      benchmark::DoNotOptimize(columns);
    }
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(qualified.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCorpusTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QualifyCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnnotateCorpus)->Unit(benchmark::kMillisecond);

}  // namespace

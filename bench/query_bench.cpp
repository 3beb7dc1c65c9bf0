// Whole-query parser throughput: tokenize + parse through the guarded entry.
//
//  - files: the written analytics queries (sql/parser/queries/analytics/
//    queries, one statement per file in the dialect its name starts with) and
//    the statements of the benchmark corpus; statements the parser rejects
//    today are skipped and counted (`rejected`), so the figures cover parsed
//    statements only;
//  - generated: very large queries, one parse per iteration, at several sizes
//    so that the growth shows in the per-unit counters (time per branch, CTE
//    or nesting level; bytes/s):
//      UNION ALL chains of N SELECT branches,
//      WITH lists of N CTEs, each reading the one before,
//      N nested parentheses around a literal.
//    The default guard allows 512 levels of tree depth and of parentheses; a
//    chain of set operations is a left-deep tree as deep as it has branches,
//    so the sizes beyond the defaults run with raised limits (all limits still
//    set and checked), named in the benchmark's label.
//
//   build/bench/query_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_corpus.h"

namespace {

using varilex::ComplexityGuardOptions;
using varilex::DialectType;
using namespace bench_corpus;

const Corpus& analytics_files() {
  static const Corpus c = [] {
    Corpus c;
    const fs::path root = fs::path(VANTREL_SOURCE_DIR) / "sql/parser/queries/analytics/queries";
    const auto paths = sql_files(root, false);
    for (const auto& p : paths) {
      const std::string stem = p.stem().string();
      auto d = varilex::parse_dialect_type(stem.substr(0, stem.find("__")));
      if (!d.ok()) {
        ++c.rejected;
        continue;
      }
      keep_if_parses(c, Stmt{d.value(), read_file(p)}, p.filename().string(), "query_bench");
    }
    std::fprintf(stderr, "query_bench: analytics files %zu, parsed %zu (%.1f KB), rejected %zu\n", paths.size(),
                 c.stmts.size(), static_cast<double>(c.bytes) / 1e3, c.rejected);
    return c;
  }();
  return c;
}

const Corpus& corpus_files() {
  static const Corpus c = load_corpus("query_bench");
  return c;
}

void BM_AnalyticsFiles(benchmark::State& state) { run_parse(state, analytics_files()); }
void BM_CorpusStatements(benchmark::State& state) { run_parse(state, corpus_files()); }

// ---- generated large queries ------------------------------------------------
std::string union_all_query(std::int64_t n) {
  std::string s;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i) s += "\nUNION ALL\n";
    const std::string k = std::to_string(i);
    s += "SELECT o.id, o.region, o.amount * " + k + " AS v FROM sales.orders_" + k +
         " AS o WHERE o.amount > " + k + " AND o.status <> 'void'";
  }
  return s;
}

std::string cte_chain_query(std::int64_t n) {
  std::string s = "WITH c0 AS (SELECT 1 AS v, 'a' AS tag)";
  for (std::int64_t i = 1; i < n; ++i) {
    const std::string k = std::to_string(i), prev = std::to_string(i - 1);
    s += ",\nc" + k + " AS (SELECT v + " + k + " AS v, tag FROM c" + prev + " WHERE v > " + k + ")";
  }
  s += "\nSELECT v, tag FROM c" + std::to_string(n - 1);
  return s;
}

std::string nested_parens_query(std::int64_t n) {
  return "SELECT " + std::string(static_cast<std::size_t>(n), '(') + "1" +
         std::string(static_cast<std::size_t>(n), ')') + " AS v";
}

// The dialect defaults, with the depth limits raised to `depth` when that is
// above them and the node and token limits raised to fit the largest inputs.
ComplexityGuardOptions limits_for(std::uint64_t depth) {
  ComplexityGuardOptions o = ComplexityGuardOptions::defaults_for(DialectType::PostgreSQL);
  auto raise = [](std::optional<std::uint64_t>& limit, std::uint64_t at_least) {
    if (limit && *limit < at_least) limit = at_least;
  };
  raise(o.max_parser_depth, depth + 64);
  raise(o.max_ast_depth, depth + 64);
  raise(o.max_parenthesis_depth, depth + 64);
  raise(o.max_tokens, 10'000'000);
  raise(o.max_ast_nodes, 10'000'000);
  return o;
}

void run_generated(benchmark::State& state, const std::string& sql, std::uint64_t depth, const char* unit) {
  const std::int64_t n = state.range(0);
  const ComplexityGuardOptions defaults = ComplexityGuardOptions::defaults_for(DialectType::PostgreSQL);
  const bool fits_defaults = varilex::parse_sql_with_options(dialect_of(DialectType::PostgreSQL), sql, defaults).ok();
  const ComplexityGuardOptions limits = fits_defaults ? defaults : limits_for(depth);
  {
    auto r = varilex::parse_sql_with_options(dialect_of(DialectType::PostgreSQL), sql, limits);
    if (!r.ok()) {
      state.SkipWithError(varilex::to_string(r.error()).c_str());
      return;
    }
  }
  for (auto _ : state) {
    auto r = varilex::parse_sql_with_options(dialect_of(DialectType::PostgreSQL), sql, limits);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sql.size()));
  state.counters[std::string("s/") + unit] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["KB"] = static_cast<double>(sql.size()) / 1e3;
  state.SetLabel(fits_defaults ? "default guard" : "raised depth limits");
}

void BM_UnionAllBranches(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  run_generated(state, union_all_query(n), static_cast<std::uint64_t>(n), "branch");
}

void BM_CteChain(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  run_generated(state, cte_chain_query(n), static_cast<std::uint64_t>(n), "cte");
}

void BM_NestedParentheses(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  run_generated(state, nested_parens_query(n), static_cast<std::uint64_t>(n), "level");
}

BENCHMARK(BM_AnalyticsFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusStatements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionAllBranches)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CteChain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedParentheses)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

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

#include "sql/dialects/dialect.h"
#include "sql/parser/entries.h"

namespace {

using varilex::ComplexityGuardOptions;
using varilex::DialectType;
namespace fs = std::filesystem;

const varilex::Dialect& dialect_of(DialectType t) {
  static const std::vector<varilex::Dialect> all = [] {
    std::vector<varilex::Dialect> v;
    for (std::size_t i = 0; i < varilex::kDialectTypeCount; ++i)
      v.push_back(varilex::dialect_from_type(static_cast<DialectType>(i)));
    return v;
  }();
  return all[static_cast<std::size_t>(t)];
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> sql_files(const fs::path& root, bool recursive) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().extension() == ".sql") out.push_back(it->path());
  } else {
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".sql") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- written queries and the corpus -----------------------------------------
struct Stmt {
  DialectType dialect;
  std::string text;
};

struct Corpus {
  std::vector<Stmt> stmts;
  std::size_t bytes = 0;
  std::size_t statements = 0;
  std::size_t rejected = 0;
};

void keep_if_parses(Corpus& c, Stmt s, const std::string& what) {
  auto r = varilex::parse_sql_with_options(dialect_of(s.dialect), s.text, std::nullopt);
  if (!r.ok()) {
    if (++c.rejected <= 3)
      std::fprintf(stderr, "query_bench: %s rejected: %s\n", what.c_str(), varilex::to_string(r.error()).c_str());
    return;
  }
  c.statements += r.value().size();
  c.bytes += s.text.size();
  c.stmts.push_back(std::move(s));
}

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
      keep_if_parses(c, Stmt{d.value(), read_file(p)}, p.filename().string());
    }
    std::fprintf(stderr, "query_bench: analytics files %zu, parsed %zu (%.1f KB), rejected %zu\n", paths.size(),
                 c.stmts.size(), static_cast<double>(c.bytes) / 1e3, c.rejected);
    return c;
  }();
  return c;
}

std::string corpus_dir() {
  if (const char* env = std::getenv("VARILEX_CORPUS_DIR")) return env;
  return std::string(VANTREL_CORPUS_DIR);
}

// ClickBench files are named after their system; the TPC files are Spark SQL.
DialectType corpus_dialect(const fs::path& p) {
  if (p.parent_path().filename() == "clickbench") {
    auto r = varilex::parse_dialect_type(p.stem().string());
    if (r.ok()) return r.value();
  }
  return DialectType::Spark;
}

// Every statement of every corpus file (split at a ";" ending a line).
const Corpus& corpus_files() {
  static const Corpus c = [] {
    Corpus c;
    const auto paths = sql_files(corpus_dir(), true);
    for (const auto& p : paths) {
      const std::string text = read_file(p);
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find(";\n", start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string stmt = text.substr(start, end - start);
        start = end;
        if (stmt.find_first_not_of(" \t\r\n;") == std::string::npos) continue;
        keep_if_parses(c, Stmt{corpus_dialect(p), std::move(stmt)}, p.filename().string());
      }
    }
    std::fprintf(stderr, "query_bench: corpus files %zu, statements parsed %zu (%.1f KB), rejected %zu\n",
                 paths.size(), c.statements, static_cast<double>(c.bytes) / 1e3, c.rejected);
    return c;
  }();
  return c;
}

void run_corpus(benchmark::State& state, const Corpus& c) {
  if (c.stmts.empty()) {
    state.SkipWithError("no statement parses");
    return;
  }
  for (auto _ : state) {
    for (const auto& s : c.stmts) {
      auto r = varilex::parse_sql_with_options(dialect_of(s.dialect), s.text, std::nullopt);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(c.statements), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["statements"] = static_cast<double>(c.statements);
  state.counters["KB"] = static_cast<double>(c.bytes) / 1e3;
  state.counters["rejected"] = static_cast<double>(c.rejected);
}

void BM_AnalyticsFiles(benchmark::State& state) { run_corpus(state, analytics_files()); }
void BM_CorpusStatements(benchmark::State& state) { run_corpus(state, corpus_files()); }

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

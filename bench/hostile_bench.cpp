// Wall-clock view of hostile input through the guarded parse entry: the time
// of each nesting shape as its depth doubles (linear cost doubles the time),
// many deep statements under the default guard, a text far over the token
// budget, and the shapes that once re-read the whole text per statement or
// per alias. The tests count work; this shows what it costs.
//
//   build/bench/hostile_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace {

using varilex::ComplexityGuardOptions;
using varilex::DialectType;

std::string repeated(std::string_view unit, std::int64_t times) {
  std::string s;
  s.reserve(unit.size() * static_cast<std::size_t>(times));
  for (std::int64_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Parses `sql` once per iteration; the outcome (statements or the guard's
// error) is part of the work measured.
void run(benchmark::State& state, DialectType dialect, const std::string& sql,
         const std::optional<ComplexityGuardOptions>& guard) {
  const varilex::Dialect d = varilex::dialect_from_type(dialect);
  for (auto _ : state) {
    auto r = varilex::parse_sql_with_options(d, sql, guard);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}

// SELECT <open>^depth 1 <close>^depth with every limit off.
void nested(benchmark::State& state, std::string_view open, std::string_view close) {
  const std::int64_t depth = state.range(0);
  const std::string sql = "SELECT " + repeated(open, depth) + "1" + repeated(close, depth);
  run(state, DialectType::Generic, sql, ComplexityGuardOptions::unlimited());
}

void BM_NestedParentheses(benchmark::State& state) { nested(state, "(", ")"); }
void BM_NestedIfBrackets(benchmark::State& state) { nested(state, "IF[", "]"); }
void BM_IfMinusChain(benchmark::State& state) { nested(state, "IF - ", ""); }
void BM_NestedIfMinusParentheses(benchmark::State& state) { nested(state, "IF -(", ")"); }
BENCHMARK(BM_NestedParentheses)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedIfBrackets)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IfMinusChain)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedIfMinusParentheses)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// T-SQL IF readings nested in the readings around them: each level tries a
// drop guard, a bare condition and IF ... THEN over the same inner IF, which
// is read once (it was read again by every reading of every level around
// it: 14 s at 22 levels). Under the default guard, which stops the depth.
void tsql_if(benchmark::State& state, const std::string& sql) { run(state, DialectType::TSQL, sql, std::nullopt); }
void BM_TsqlIfObjectIdNesting(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  tsql_if(state, repeated("IF OBJECT_ID(", n) + "x)" + repeated(" AS INT)", n - 1));
}
void BM_TsqlIfNotThenNesting(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  tsql_if(state, repeated("IF NOT ", n) + "x" + repeated(" THEN 1 END", n));
}
BENCHMARK(BM_TsqlIfObjectIdNesting)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TsqlIfNotThenNesting)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// 651 statements of IF[ nested 510 deep (1.3 MB): within every default limit.
void BM_ManyDeepIfStatementsDefaultGuard(benchmark::State& state) {
  const std::string one = "SELECT " + repeated("IF[", 510) + "1" + repeated("]", 510) + ";\n";
  run(state, DialectType::Generic, repeated(one, 651), std::nullopt);
}
BENCHMARK(BM_ManyDeepIfStatementsDefaultGuard)->Unit(benchmark::kMillisecond);

// 16 MiB of commas: refused by the token budget of the default guard.
void BM_CommasOverTheTokenBudget(benchmark::State& state) {
  run(state, DialectType::Generic, "SELECT " + repeated(",", (std::int64_t{16} << 20) - 8), std::nullopt);
}
BENCHMARK(BM_CommasOverTheTokenBudget)->Unit(benchmark::kMillisecond);

// ClickHouse: many failing statements that take the raw-text fallback, and
// many aliases in a non-ASCII text (each alias slices the source).
void BM_ClickHouseFallbackStatements(benchmark::State& state) {
  run(state, DialectType::ClickHouse, repeated("SELECT (1 AS MATERIALIZED SELECT;\n", state.range(0)), std::nullopt);
}
void BM_ClickHouseAliasesNonAscii(benchmark::State& state) {
  run(state, DialectType::ClickHouse, "SELECT 'é', " + repeated("a AS b, ", state.range(0)) + "1", std::nullopt);
}
BENCHMARK(BM_ClickHouseFallbackStatements)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickHouseAliasesNonAscii)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

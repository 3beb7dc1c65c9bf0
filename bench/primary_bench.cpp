// Primary-expression parse throughput: a long list of mixed primaries
// (names, qualified names, literals of several kinds, calls, CASE, CAST,
// arrays, parameters) read element by element with parse_expression. The
// tokens are built once; each iteration parses them again from a fresh
// cursor, so the figure is the parser's alone.
//
//   build/bench/primary_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sql/core/guard.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/grammar.h"

namespace {

std::string mixed_primaries(int n) {
  static const char* const kItems[] = {
      "a", "t.col", "'text'", "42", "1.5e3", "TRUE", "NULL", "f(a, 2)", "CASE WHEN a THEN 1 ELSE 2 END",
      "CAST(x AS INT)", "[1, 2, 3]", "(a, b)", ":param", "DATE '2024-01-01'", "{'k': 1}", "x IS NOT NULL"};
  std::string sql;
  for (int i = 0; i < n; ++i) {
    if (i) sql += ", ";
    sql += kItems[i % (sizeof(kItems) / sizeof(kItems[0]))];
  }
  return sql;
}

void BM_PrimaryList(benchmark::State& state) {
  using namespace varilex;
  const std::string sql = mixed_primaries(static_cast<int>(state.range(0)));
  auto tokens = tokenize_guarded(dialect_from_type(DialectType::DuckDB), sql, ComplexityGuardOptions::unlimited());
  if (!tokens.ok()) {
    state.SkipWithError("tokenize failed");
    return;
  }
  auto stats = std::make_shared<const TokenNestingStats>(tokens->output.nesting);
  ParserOptions o;
  o.dialect = DialectType::DuckDB;
  o.guard_limits = ComplexityGuardOptions::unlimited();
  Parser p = new_parser_from_shared_tokens(tokens->output.tokens, stats, o, tokens->source);
  std::size_t items = 0;
  for (auto _ : state) {
    p.cursor = 0;
    while (p.cursor < p.tokens.size()) {
      auto e = parse_expression(p);
      if (!e.ok()) {
        state.SkipWithError(e.error().message.c_str());
        return;
      }
      benchmark::DoNotOptimize(e);
      ++items;
      p.eat(TokenType::Comma);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_PrimaryList)->Arg(1000)->Arg(20000);

}  // namespace

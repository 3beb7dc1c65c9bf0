// The in-process side of the developer tool's `parse --stats` figure: the
// same text, parsed through the same streaming entry, each tree counted and
// released, with no process start, reading or teardown around it.
//
// The text: every corpus file that parses whole as PostgreSQL, in sorted
// order, each ended by a ";" where it has none and a newline, repeated until it reaches 4.2 MB. With
// VARILEX_TOOL_TEXT=PATH set it is also written there, so that the tool is
// timed on exactly these bytes:
//
//   VARILEX_TOOL_TEXT=/tmp/pg4m.sql build/bench/tool_text_bench
//   build/tools/varilex/varilex parse --dialect postgres --stats < /tmp/pg4m.sql
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_corpus.h"

namespace {

constexpr std::size_t kTargetBytes = 4'200'000;

const std::string& tool_text() {
  static const std::string text = [] {
    const varilex::Dialect& pg = bench_corpus::dialect_of(varilex::DialectType::PostgreSQL);
    std::string once;
    std::size_t files = 0;
    for (const auto& p : bench_corpus::sql_files(vantrel_corpus::corpus_dir(), true)) {
      std::string sql = bench_corpus::read_file(p);
      if (!varilex::parse_sql_with_options(pg, sql, std::nullopt).ok()) continue;
      once += sql;
      // Files whose last statement has no ";" would run into the next file.
      const std::size_t last = sql.find_last_not_of(" \t\r\n");
      if (last != std::string::npos && sql[last] != ';') once += ';';
      once += '\n';
      ++files;
    }
    std::string all;
    while (!once.empty() && all.size() < kTargetBytes) all += once;
    std::fprintf(stderr, "tool_text_bench: %zu files, %zu bytes once, %zu bytes in all\n", files, once.size(),
                 all.size());
    if (const char* path = std::getenv("VARILEX_TOOL_TEXT")) {
      std::ofstream out(path, std::ios::binary);
      out << all;
    }
    return all;
  }();
  return text;
}

// What `varilex parse --stats` does between reading and writing.
void BM_ParseEachCounted(benchmark::State& state) {
  const std::string& text = tool_text();
  const varilex::Dialect& pg = bench_corpus::dialect_of(varilex::DialectType::PostgreSQL);
  std::uint64_t statements = 0, nodes = 0;
  for (auto _ : state) {
    statements = nodes = 0;
    auto r = varilex::parse_sql_each(pg, text, std::nullopt, [&](varilex::Expression, std::uint64_t n) {
      ++statements;
      nodes += n;
    });
    if (!r.ok()) {
      state.SkipWithError("the text does not parse");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ParseEachCounted)->Unit(benchmark::kMillisecond);

}  // namespace

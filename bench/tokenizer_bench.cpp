// Tokenizer throughput over the benchmark corpus (TPC-DS, TPC-H, ClickBench):
// file by file, and concatenated and repeated to a few megabytes. The ASCII
// text takes the byte road; a copy with non-ASCII identifiers and comments
// takes the char road; a one-line statement shows the fixed cost of a call.
// Times include dropping the tokens.
//
//   build/bench/tokenizer_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "sql/dialects/dialect.h"
#include "sql/tokens/tokenizer.h"
#include "tools/dev/corpus_location.h"

namespace {

// Every .sql file of the corpus, in a fixed order.
std::vector<std::string> load_corpus_files() {
  std::vector<std::string> texts;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(vantrel_corpus::corpus_dir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".sql") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    texts.push_back(ss.str());
  }
  return texts;
}

std::string load_corpus() {
  std::string all;
  for (const auto& t : load_corpus_files()) {
    all += t;
    all += "\n;\n";
  }
  if (all.empty()) {
    // No corpus: a synthetic query with the usual mix of tokens.
    all =
        "SELECT c.customer_id, SUM(o.amount) AS total, 'status: ok' AS note -- totals\n"
        "FROM customers AS c JOIN orders o ON o.customer_id = c.customer_id\n"
        "WHERE o.created_at >= DATE '2024-01-01' AND o.amount > 10.5 GROUP BY 1 ORDER BY total DESC;\n";
  }
  return all;
}

std::string repeat_to(const std::string& text, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + text.size());
  while (out.size() < bytes) out += text;
  return out;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

const std::string& ascii_text() {
  static const std::string text = repeat_to(load_corpus(), 4 << 20);
  return text;
}

const std::string& unicode_text() {
  static const std::string text = [] {
    std::string base = load_corpus();
    base = replace_all(base, "customer", "kundé");
    base = replace_all(base, "item", "artíkel");
    base = replace_all(base, "count", "zählung");
    return repeat_to("-- Größe und Maße\n" + base, 4 << 20);
  }();
  return text;
}

const varilex::TokenizerSettings& spark_settings() {
  static const varilex::Dialect d = varilex::dialect_from_type(varilex::DialectType::Spark);
  return *d.tokenizer_settings;
}

void report(benchmark::State& state, std::size_t bytes, std::size_t tokens) {
  // bytes_per_second counts in MiB; "MB/s" in millions of bytes, the unit
  // the throughput aim is stated in.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["tokens"] = static_cast<double>(tokens);
}

void BM_TokenizeShared(benchmark::State& state, const std::string& text) {
  varilex::SharedSource source = varilex::SharedSource::copy_of(text);
  std::size_t tokens = 0;
  for (auto _ : state) {
    auto out = varilex::tokenize_shared(spark_settings(), source);
    if (!out.ok()) {
      state.SkipWithError("tokenize failed");
      return;
    }
    tokens = out->tokens.size();
    benchmark::DoNotOptimize(out);
  }
  report(state, text.size(), tokens);
}

void BM_TokenizeOwned(benchmark::State& state, const std::string& text) {
  std::size_t tokens = 0;
  for (auto _ : state) {
    auto out = varilex::tokenize_owned(spark_settings(), text);
    if (!out.ok()) {
      state.SkipWithError("tokenize failed");
      return;
    }
    tokens = out->size();
    benchmark::DoNotOptimize(out);
  }
  report(state, text.size(), tokens);
}

// One call per corpus file (a few hundred bytes to 15 KB each), as the
// services tokenize one model at a time.
void BM_SharedPerFile(benchmark::State& state) {
  static const std::vector<std::string> files = load_corpus_files();
  std::vector<varilex::SharedSource> sources;
  std::size_t bytes = 0, tokens = 0;
  for (const auto& f : files) {
    sources.push_back(varilex::SharedSource::copy_of(f));
    bytes += f.size();
  }
  for (auto _ : state) {
    tokens = 0;
    for (const auto& src : sources) {
      auto out = varilex::tokenize_shared(spark_settings(), src);
      tokens += out.ok() ? out->tokens.size() : 0;
      benchmark::DoNotOptimize(out);
    }
  }
  report(state, bytes, tokens);
}

void BM_OwnedPerFile(benchmark::State& state) {
  static const std::vector<std::string> files = load_corpus_files();
  std::size_t bytes = 0, tokens = 0;
  for (const auto& f : files) bytes += f.size();
  for (auto _ : state) {
    tokens = 0;
    for (const auto& f : files) {
      auto out = varilex::tokenize_owned(spark_settings(), f);
      tokens += out.ok() ? out->size() : 0;
      benchmark::DoNotOptimize(out);
    }
  }
  report(state, bytes, tokens);
}

// One short statement per call: the fixed cost of a call dominates.
const std::string& short_query() {
  static const std::string text = "SELECT id, name FROM users WHERE id = 42";
  return text;
}

void BM_SharedAscii(benchmark::State& s) { BM_TokenizeShared(s, ascii_text()); }
void BM_OwnedAscii(benchmark::State& s) { BM_TokenizeOwned(s, ascii_text()); }
void BM_SharedUnicode(benchmark::State& s) { BM_TokenizeShared(s, unicode_text()); }
void BM_OwnedUnicode(benchmark::State& s) { BM_TokenizeOwned(s, unicode_text()); }

void BM_SharedShortQuery(benchmark::State& s) { BM_TokenizeShared(s, short_query()); }
void BM_OwnedShortQuery(benchmark::State& s) { BM_TokenizeOwned(s, short_query()); }

BENCHMARK(BM_SharedPerFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnedPerFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnedAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnedUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedShortQuery);
BENCHMARK(BM_OwnedShortQuery);

}  // namespace

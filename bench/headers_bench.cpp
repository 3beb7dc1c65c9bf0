// Model-header batches: headers parsed per second on one worker thread and on
// the batch's full pool of four, over a fixed set of synthetic headers of the
// size a model file carries; then the tokenizer alone. Times include dropping
// the parsed values (on the calling thread, as the module does).
//
//   build/bench/headers_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "native/services/headers/header_batch.h"
#include "native/services/headers/header_tokens.h"

namespace {

std::string header_for(std::size_t i) {
  std::string n = std::to_string(i);
  return "materialized table, owner 'data team " + n + "', tags [finance, daily, t" + n +
         "],\n"
         "columns (id (type INT), amount (type DECIMAL(10, 2)), name_" + n +
         " (type VARCHAR(100))),\n"
         "thresholds (warn (outside 1 " + n + "), error (outside 0 1000)),\n"
         "pre_hooks [sql('grant', role: 'reader'), inline_sql('analyze t" + n +
         "')], ref __ref('orders_" + n + "') -- owner note\n";
}

const std::vector<std::string>& headers() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < 10'000; ++i) v.push_back(header_for(i));
    return v;
  }();
  return all;
}

void BM_ParseModelHeaders(benchmark::State& state) {
  const auto& texts = headers();
  std::vector<std::string_view> views(texts.begin(), texts.end());
  auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    auto r = vantrel::headers::parse_model_headers_impl(views, threads);
    if (!r.ok() || !r.value().back().ok()) state.SkipWithError("batch failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * views.size()));
  state.counters["headers_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * views.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseModelHeaders)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The tokenizer alone over the same headers, one thread.
void BM_TokenizeHeaders(benchmark::State& state) {
  const auto& texts = headers();
  for (auto _ : state) {
    for (const auto& t : texts) {
      auto r = vantrel::headers::tokenize_model_header_impl(t);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_TokenizeHeaders)->Unit(benchmark::kMillisecond);

void BM_TokenizeShortHeader(benchmark::State& state) {
  for (auto _ : state) {
    auto r = vantrel::headers::tokenize_model_header_impl("materialized table");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TokenizeShortHeader);

}  // namespace

// varilex beside the PostgreSQL parser library (libpg_query) on the same
// statements: the benchmark corpus split into statements, keeping those that
// both accept (varilex in the postgres dialect), each distinct text once.
//
// Side by side, in interleaved rounds (each round runs every workload once,
// starting one later than the round before, for about --round-ms each), and
// the median of the rounds per workload, in millions of source bytes per
// second:
//   varilex tokenize      tokenize_sql (tokens owning their texts), and
//                         tokenize_shared (the parser's tokens, shared text)
//   varilex parse         parse_sql, the tree released
//   varilex parse + JSON  parse_sql and the trees' JSON form in one string
//   pg_query_scan         the peer's tokens
//   pg_query_raw_parse    the peer's parse tree (declared in the package's
//                         pg_query_internal.h), in its own memory context
//   pg_query_parse        the peer's parse and JSON form
// The ratios are varilex over peer: of the medians, and the median of the
// per-round ratios (steadier on a busy machine).
//
// Before the rounds, one counted pass of varilex's parse: tree nodes,
// allocations per tree node and bytes allocated per source byte.
//
//   build/bench/peer_bench [--rounds N] [--round-ms MS]
//   build/bench/peer_bench --profile N   (only N passes of varilex parse, for
//                                         a profiler: no peer, no rounds)
//   build/bench/peer_bench --profile-json N   (the same with parse + JSON)
#include <pg_query.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/bench_corpus.h"
#include "sql/ast/json.h"
#include "sql/core/tokenize.h"
#include "sql/support/json/writer.h"
#include "sql/tokens/tokenizer.h"
#include "sql/traversal/ast_limits.h"

// The raw parse and its memory context, as pg_query_internal.h declares them
// (that header needs the server's headers, which the package leaves out).
extern "C" {
struct PgQueryRawParseResult {
  void* tree;  // List*
  char* stderr_buffer;
  PgQueryError* error;
};
PgQueryRawParseResult pg_query_raw_parse(const char* input);
void* pg_query_enter_memory_context();
void pg_query_exit_memory_context(void* context);
void pg_query_free_error(PgQueryError* error);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Statement {
  std::string text;
  varilex::SharedSource source;  // for the shared tokenizer, copied once here
};

const varilex::Dialect& postgres() {
  static const varilex::Dialect d = varilex::dialect_from_type(varilex::DialectType::PostgreSQL);
  return d;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "peer_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- the workloads: one statement each; false on a failure ------------------

bool varilex_tokenize(const Statement& s) { return varilex::tokenize_sql(postgres(), s.text).ok(); }

bool varilex_tokenize_shared(const Statement& s) {
  return varilex::tokenize_shared(*postgres().tokenizer_settings, s.source).ok();
}

bool varilex_parse(const Statement& s) { return varilex::parse_sql(postgres(), s.text).ok(); }

bool varilex_parse_json(const Statement& s) {
  auto r = varilex::parse_sql(postgres(), s.text);
  if (!r.ok()) return false;
  std::string out;
  vantrel::json::Writer w(out);
  w.begin_array();
  for (const auto& e : *r) varilex::write_expression_json(w, e);
  w.end_array();
  return !out.empty();
}

bool peer_scan(const Statement& s) {
  PgQueryScanResult r = pg_query_scan(s.text.c_str());
  const bool ok = r.error == nullptr;
  pg_query_free_scan_result(r);
  return ok;
}

bool peer_raw_parse(const Statement& s) {
  void* context = pg_query_enter_memory_context();
  PgQueryRawParseResult r = pg_query_raw_parse(s.text.c_str());
  const bool ok = r.error == nullptr && r.tree != nullptr;
  pg_query_exit_memory_context(context);
  // The error and the captured output are malloc'd, outside the context.
  if (r.error != nullptr) pg_query_free_error(r.error);
  std::free(r.stderr_buffer);
  return ok;
}

bool peer_parse_json(const Statement& s) {
  PgQueryParseResult r = pg_query_parse(s.text.c_str());
  const bool ok = r.error == nullptr && r.parse_tree != nullptr;
  pg_query_free_parse_result(r);
  return ok;
}

struct Workload {
  const char* name;
  bool (*run)(const Statement&);
  std::vector<double> mb_per_s{};  // one per round
};

// A varilex workload and the peer workload it is measured against.
struct Pair {
  std::size_t varilex, peer;
};

// ---- the corpus ---------------------------------------------------------------

struct Kept {
  std::vector<Statement> statements;
  std::size_t read = 0, duplicates = 0, varilex_rejected = 0, peer_rejected = 0;
  std::size_t bytes = 0;
};

Kept load_statements() {
  Kept k;
  std::set<std::string> seen;
  for (const auto& file : bench_corpus::corpus_files("peer_bench")) {
    for (const auto& text : file.statements) {
      ++k.read;
      if (!seen.insert(text).second) {
        ++k.duplicates;
        continue;
      }
      Statement s{text, varilex::SharedSource::copy_of(text)};
      if (!varilex_parse(s)) {
        ++k.varilex_rejected;
        continue;
      }
      if (!peer_parse_json(s)) {
        ++k.peer_rejected;
        continue;
      }
      k.bytes += s.text.size();
      k.statements.push_back(std::move(s));
    }
  }
  return k;
}

// ---- the counted parse --------------------------------------------------------

void report_memory(const Kept& k) {
  std::uint64_t statements = 0, nodes = 0, calls = 0, bytes = 0;
  for (const auto& s : k.statements) {
    const std::uint64_t calls0 = bench_alloc::g_alloc_calls, bytes0 = bench_alloc::g_alloc_bytes;
    auto r = varilex::parse_sql(postgres(), s.text);
    calls += bench_alloc::g_alloc_calls - calls0;
    bytes += bench_alloc::g_alloc_bytes - bytes0;
    if (!r.ok()) die("a kept statement no longer parses");
    statements += r->size();
    nodes += varilex::measure_syntax_tree(*r, false, 0, false, 0).nodes;
  }
  const auto per = [](std::uint64_t a, std::uint64_t b) { return b == 0 ? 0.0 : double(a) / double(b); };
  std::printf("varilex parse, one counted pass: %llu statements, %llu tree nodes (%.1f per statement)\n",
              (unsigned long long)statements, (unsigned long long)nodes, per(nodes, statements));
  std::printf("  allocations: %llu, %.2f per tree node, %.1f per statement\n", (unsigned long long)calls,
              per(calls, nodes), per(calls, statements));
  std::printf("  bytes allocated: %.1f KB, %.1f per source byte, %.1f KB per statement\n", double(bytes) / 1e3,
              per(bytes, k.bytes), per(bytes, statements) / 1e3);
}

// ---- the rounds ---------------------------------------------------------------

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the whole corpus through `w` until `budget` has passed; MB/s.
double measure(const Workload& w, const std::vector<Statement>& statements, std::size_t bytes, Clock::duration budget) {
  std::size_t passes = 0;
  const auto start = Clock::now();
  Clock::time_point now;
  do {
    for (const auto& s : statements)
      if (!w.run(s)) die(std::string(w.name) + " failed on a kept statement");
    ++passes;
    now = Clock::now();
  } while (now - start < budget);
  const double seconds = std::chrono::duration<double>(now - start).count();
  return double(bytes) * double(passes) / seconds / 1e6;
}

struct Options {
  std::size_t rounds = 15;
  std::size_t round_ms = 100;
  std::size_t profile_passes = 0;  // when set: only varilex parse, this many passes
  std::size_t profile_json_passes = 0;  // the same for varilex parse + JSON
};

Options read_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    std::size_t* target = a == "--rounds"     ? &o.rounds
                          : a == "--round-ms" ? &o.round_ms
                          : a == "--profile"  ? &o.profile_passes
                          : a == "--profile-json" ? &o.profile_json_passes
                                              : nullptr;
    const long v = target != nullptr && i + 1 < argc ? std::strtol(argv[++i], nullptr, 10) : 0;
    if (v <= 0) {
      std::fprintf(stderr, "usage: peer_bench [--rounds N] [--round-ms MS] [--profile N] [--profile-json N] (positive numbers)\n");
      std::exit(2);
    }
    *target = static_cast<std::size_t>(v);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = read_options(argc, argv);
  const std::size_t rounds = options.rounds;
  const auto budget = std::chrono::milliseconds(options.round_ms);

  const Kept k = load_statements();
  std::printf("peer_bench: %zu statements that both accept, %.1f KB (of %zu read: %zu repeated texts, %zu that "
              "varilex rejects, %zu that pg_query rejects)\n",
              k.statements.size(), double(k.bytes) / 1e3, k.read, k.duplicates, k.varilex_rejected,
              k.peer_rejected);
  if (k.statements.empty()) die("no statement to measure");
  if (options.profile_passes > 0 && options.profile_json_passes > 0)
    die("--profile and --profile-json exclude each other");
  if (options.profile_passes > 0 || options.profile_json_passes > 0) {
    const bool json = options.profile_json_passes > 0;
    const Workload pass =
        json ? Workload{"varilex parse + JSON", varilex_parse_json} : Workload{"varilex parse", varilex_parse};
    for (std::size_t i = 0; i < (json ? options.profile_json_passes : options.profile_passes); ++i)
      for (const auto& s : k.statements)
        if (!pass.run(s)) die(std::string(pass.name) + " failed on a kept statement");
    return 0;
  }
  report_memory(k);

  std::vector<Workload> w = {
      {"varilex tokenize (owned texts)", varilex_tokenize},
      {"varilex tokenize (shared text)", varilex_tokenize_shared},
      {"varilex parse", varilex_parse},
      {"varilex parse + JSON", varilex_parse_json},
      {"pg_query_scan", peer_scan},
      {"pg_query_raw_parse", peer_raw_parse},
      {"pg_query_parse (parse + JSON)", peer_parse_json},
  };
  const Pair pairs[] = {{0, 4}, {1, 4}, {2, 5}, {3, 6}};

  // One unmeasured round warms the caches and both allocators.
  for (const auto& x : w) measure(x, k.statements, k.bytes, budget / 4);
  for (std::size_t r = 0; r < rounds; ++r)
    for (std::size_t i = 0; i < w.size(); ++i) {
      Workload& x = w[(r + i) % w.size()];
      x.mb_per_s.push_back(measure(x, k.statements, k.bytes, budget));
    }

  std::printf("\n%zu interleaved rounds of about %lld ms per workload; MB/s (millions of source bytes per second)\n",
              rounds, static_cast<long long>(budget.count()));
  std::printf("  %-32s %9s %9s %9s\n", "workload", "median", "min", "max");
  for (const auto& x : w) {
    const auto [lo, hi] = std::minmax_element(x.mb_per_s.begin(), x.mb_per_s.end());
    std::printf("  %-32s %9.1f %9.1f %9.1f\n", x.name, median(x.mb_per_s), *lo, *hi);
  }
  std::printf("\nvarilex / peer: ratio of the medians (median of the per-round ratios)\n");
  for (const auto& p : pairs) {
    const Workload& a = w[p.varilex];
    const Workload& b = w[p.peer];
    std::vector<double> per_round;
    for (std::size_t r = 0; r < rounds; ++r) per_round.push_back(a.mb_per_s[r] / b.mb_per_s[r]);
    std::printf("  %-32s / %-30s %6.2fx (%.2fx)\n", a.name, b.name, median(a.mb_per_s) / median(b.mb_per_s),
                median(per_round));
  }
  return 0;
}

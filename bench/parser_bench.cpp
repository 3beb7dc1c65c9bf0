// Parser throughput and memory: tokenize + parse through the guarded entry.
//
// Corpora:
//  - generated: expression-heavy analytics SELECT lists (arithmetic, CASE,
//    CAST, predicates, literals, JSON access, arrays) built from templates
//    with a fixed seed, a few MB per dialect flavour; statements the parser
//    rejects are dropped and counted (`rejected`), so the figures always
//    cover parsed statements only;
//  - files: the statements of the benchmark corpus (TPC-DS, TPC-H,
//    ClickBench) in the dialect of their file; statements the parser
//    rejects today are skipped and counted.
//
// Memory: operator new goes through mi_new_nothrow; this binary links the
// allocator built with a counter of requested bytes and calls, and parses each
// statement on a fresh mi_heap to measure what the result keeps alive.
//
//   build/bench/parser_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/bench_corpus.h"

namespace {

using varilex::DialectType;

using namespace bench_corpus;
using bench_alloc::g_alloc_bytes;
using bench_alloc::g_alloc_calls;

// ---- generated corpus -----------------------------------------------------
class Gen {
 public:
  // The same dialect and seed repeat the same statements in a given build. Another standard
  // library may produce others, since the standard fixes the output of mt19937 but not that of
  // uniform_int_distribution.
  explicit Gen(DialectType d, std::uint32_t seed) : d_(d), rng_(seed) {}

  // Joins 6 to 24 items into a SELECT list without a FROM clause. The aliases c0, c1 and so on
  // keep the output names distinct.
  std::string statement() {
    std::string s = "SELECT ";
    const int items = pick(6, 24);
    for (int i = 0; i < items; ++i) {
      if (i) s += ",\n       ";
      s += item();
      s += " AS c";
      s += std::to_string(i);
    }
    return s;
  }

 private:
  // Both bounds are inclusive. The calls that index an array pass its last index as a literal,
  // such as 13 for the 14 column names, so the literal must change when an entry is added or
  // removed.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return pick(0, 1) == 1; }

  std::string col() {
    static const char* tables[] = {"o", "c", "li", "ev", "s"};
    static const char* names[] = {"amount", "quantity", "price", "discount", "tax", "status", "region_id",
                                  "created_at", "user_id", "score", "category", "flag", "ship_mode", "ratio"};
    std::string c;
    if (coin()) {
      c += tables[pick(0, 4)];
      c += '.';
    }
    c += names[pick(0, 13)];
    return c;
  }
  // Gives an integer, a decimal such as 12.5, an exponent form such as 3e4 or a fraction below
  // one. None has a sign; negation comes from operand(), which applies it to columns.
  std::string num() {
    switch (pick(0, 3)) {
      case 0: return std::to_string(pick(0, 1000));
      case 1: return std::to_string(pick(0, 999)) + "." + std::to_string(pick(0, 99));
      case 2: return std::to_string(pick(1, 9)) + "e" + std::to_string(pick(1, 6));
      default: return "0." + std::to_string(pick(1, 99));
    }
  }
  std::string str() {
    static const char* words[] = {"'active'", "'closed'", "'it''s ok'", "'N/A'", "'2024-Q1'", "'EU-west'"};
    return words[pick(0, 5)];
  }
  // A depth of zero forces a plain column or number, which is what ends the recursion between
  // operand() and arith(). Above zero, half of the picks are still plain.
  std::string operand(int depth) {
    if (depth <= 0) return coin() ? col() : num();
    switch (pick(0, 5)) {
      // The one case that recurses, and it passes a smaller depth. Starting from arith(2),
      // parentheses nest at most two deep.
      case 0: return "(" + arith(depth - 1) + ")";
      case 1: return "-" + col();
      case 2: return "CAST(" + col() + " AS DECIMAL(18, " + std::to_string(pick(0, 6)) + "))";
      default: return coin() ? col() : num();
    }
  }
  // Chains two to five operands, without regard to precedence. The spaces around the operators
  // matter: a minus before a negated column gives " - -price", whereas "--" would start a comment.
  std::string arith(int depth) {
    static const char* ops[] = {" + ", " - ", " * ", " / ", " % "};
    std::string s = operand(depth);
    const int n = pick(1, 4);
    for (int i = 0; i < n; ++i) {
      s += ops[pick(0, 4)];
      s += operand(depth);
    }
    return s;
  }
  // The depth bounds only the OR case, which calls pred() twice with one less and turns into an IS
  // NULL test at zero. Two of the eight picks fall to the comparison at the end.
  std::string pred(int depth) {
    switch (pick(0, 7)) {
      case 0: return col() + " BETWEEN " + num() + " AND " + num();
      case 1: return col() + " IN (" + num() + ", " + num() + ", " + num() + ")";
      case 2: return col() + " IS NOT NULL";
      case 3: return col() + " LIKE 'abc%'";
      case 4: return "NOT " + col() + " <> " + str();
      case 5: return depth > 0 ? "(" + pred(depth - 1) + " OR " + pred(depth - 1) + ")" : col() + " IS NULL";
      default: return arith(1) + (coin() ? " >= " : " < ") + arith(0);
    }
  }
  // Picks between the simple form, which compares a column with 0, 1, 2 and so on, and the
  // searched form, where each WHEN has its own predicate.
  std::string case_expr() {
    std::string s = "CASE";
    if (coin()) {
      s += " " + col();
      // The branch count is drawn once, in the loop's initializer. Drawn in the condition, it
      // would change at every step and use up further random numbers.
      for (int i = 0, n = pick(2, 5); i < n; ++i) s += " WHEN " + std::to_string(i) + " THEN " + str();
    } else {
      for (int i = 0, n = pick(2, 4); i < n; ++i) s += " WHEN " + pred(1) + " THEN " + arith(1);
    }
    if (coin()) s += " ELSE " + (coin() ? str() : std::string("NULL"));
    return s + " END";
  }
  std::string literal() {
    switch (pick(0, 6)) {
      // The month runs from 01 to 09 and the day from 10 to 19, so every result is a real date:
      // picks of 3 and 7 give 2024-03-17.
      case 0: return "DATE '2024-0" + std::to_string(pick(1, 9)) + "-1" + std::to_string(pick(0, 9)) + "'";
      case 1: return "TIMESTAMP '2024-03-01 12:34:56'";
      case 2: return "X'0aFF'";
      case 3: return "TRUE";
      case 4: return "NULL";
      case 5: return str();
      default: return num();
    }
  }
  // Dialect-specific: JSON access and arrays.
  std::string special() {
    switch (d_) {
      case DialectType::PostgreSQL:
        switch (pick(0, 4)) {
          case 0: return "ev.payload -> 'user' ->> 'name'";
          // The parentheses are needed because :: binds tighter than ->>; without them the cast
          // would apply to the key 'amount'.
          case 1: return "(ev.payload ->> 'amount')::NUMERIC * " + num();
          case 2: return "ARRAY[" + num() + ", " + num() + ", " + num() + "]";
          case 3: return "ev.tags[" + std::to_string(pick(1, 5)) + "]";
          default: return col() + "::TEXT || '-' || " + col() + "::TEXT";
        }
      case DialectType::Snowflake:
        switch (pick(0, 3)) {
          case 0: return "ev.v:user.name::STRING";
          case 1: return "ev.v:items[0].price::NUMBER(10, 2) * " + num();
          case 2: return "ev.v:meta.tags[" + std::to_string(pick(0, 4)) + "]";
          default: return "[" + num() + ", " + num() + "]";
        }
      case DialectType::DuckDB:
        switch (pick(0, 3)) {
          case 0: return "ev.payload -> '$.user.name'";
          case 1: return "ev.payload ->> '$.amount'";
          case 2: return "[" + num() + ", " + num() + ", " + num() + "]";
          default: return "ev.arr[" + std::to_string(pick(1, 5)) + "]";
        }
      default:
        // Reached by the Generic flavour, which gets a standard cast and concatenation in place of
        // JSON access and arrays.
        return "CAST(" + col() + " AS VARCHAR) || '-' || " + str();
    }
  }
  std::string item() {
    // The case labels set the mix: of ten picks, three are arithmetic, two CASE, two
    // dialect-specific, and one each a predicate, a cast and a literal.
    switch (pick(0, 9)) {
      case 0: case 1: case 2: return arith(2);
      case 3: case 4: return case_expr();
      case 5: return pred(2);
      case 6: return "CAST(" + arith(1) + " AS " + (coin() ? "BIGINT" : "DOUBLE") + ")";
      case 7: return literal();
      default: return special();
    }
  }

  DialectType d_;
  // All choices draw from this one engine, so an added or removed pick() shifts the text of
  // everything generated after it.
  std::mt19937 rng_;
};

// About `bytes_per_dialect` of statements for each of four flavours.
const Corpus& generated() {
  static const Corpus c = [] {
    Corpus c;
    const std::size_t bytes_per_dialect = 1 << 20;
    const DialectType flavours[] = {DialectType::Generic, DialectType::PostgreSQL, DialectType::Snowflake,
                                    DialectType::DuckDB};
    std::uint32_t seed = 42;
    for (DialectType d : flavours) {
      // Each flavour has its own seed, 42 to 45 in the order of the list, so reordering the list
      // changes the corpus.
      Gen g(d, seed++);
      std::size_t made = 0;
      // Counts all generated text, rejected statements included, so the loop ends even if the
      // parser accepts none. The kept bytes can fall short of the target for the same reason.
      while (made < bytes_per_dialect) {
        Stmt s{d, g.statement()};
        // The size is read before the statement is moved away on the next line.
        made += s.text.size();
        keep_if_parses(c, std::move(s), "generated", "parser_bench");
      }
    }
    std::fprintf(stderr, "parser_bench: generated statements %zu (%.2f MB), rejected %zu\n", c.stmts.size(),
                 static_cast<double>(c.bytes) / 1e6, c.rejected);
    return c;
  }();
  return c;
}

// Every statement of every corpus file that parses.
const Corpus& files() {
  static const Corpus c = load_corpus("parser_bench");
  return c;
}

// ---- throughput -------------------------------------------------------------
void BM_ParseGenerated(benchmark::State& state) { run_parse(state, generated()); }
// The corpus is an argument, so it is loaded before run_parse starts.
void BM_ParseCorpusFiles(benchmark::State& state) { run_parse(state, files()); }

// ---- memory -----------------------------------------------------------------
bool add_area(const mi_heap_t*, const mi_heap_area_t* area, void*, std::size_t, void* arg) {
  *static_cast<std::size_t*>(arg) += area->used * area->block_size;
  // Returning true lets the visit go on to the next area; false would stop it and leave the sum
  // short.
  return true;
}

// Per parse: bytes requested from operator new (every temporary included),
// number of allocations, and the bytes the returned statements keep alive
// (block sizes as mimalloc rounds them).
void run_memory(benchmark::State& state, const Corpus& c) {
  // Without statements, the averages at the end would divide by zero.
  if (c.stmts.empty()) {
    state.SkipWithError("empty corpus");
    return;
  }
  const std::size_t statements = c.statements;
  std::uint64_t requested = 0, calls = 0, retained = 0;
  for (auto _ : state) {
    // Reset on every pass, so the counters describe the last pass and need no division by the
    // iteration count.
    requested = calls = retained = 0;
    for (const auto& s : c.stmts) {
      mi_heap_t* heap = mi_heap_new();
      // Makes the new heap the thread's default, so that what the parse allocates lands there and
      // can be counted apart from everything else.
      mi_heap_t* previous = mi_heap_set_default(heap);
      const std::uint64_t b0 = g_alloc_bytes, n0 = g_alloc_calls;
      // Held in an optional so that the result can be destroyed at a chosen point, after the live
      // blocks are counted and before the heap goes.
      std::optional<vantrel::Result<varilex::Statements, varilex::SqlError>> r;
      r.emplace(varilex::parse_sql_with_options(dialect_of(s.dialect), s.text, std::nullopt));
      requested += g_alloc_bytes - b0;
      calls += g_alloc_calls - n0;
      std::size_t live = 0;
      // With false, the visitor is called per area and not per block. An area with 10 used blocks
      // of 64 bytes adds 640.
      mi_heap_visit_blocks(heap, false, add_area, &live);
      retained += live;
      // The order matters: the result is freed while its heap still exists, then the old default
      // returns, and only then is the heap deleted.
      r.reset();
      mi_heap_set_default(previous);
      mi_heap_delete(heap);
    }
  }
  const double n = static_cast<double>(statements);
  const double bytes = static_cast<double>(c.bytes);
  state.counters["alloc_B/stmt"] = static_cast<double>(requested) / n;
  state.counters["allocs/stmt"] = static_cast<double>(calls) / n;
  // Relates the requests to the size of the source: 3,000,000 bytes requested for 100,000 bytes of
  // SQL show as 30.
  state.counters["alloc_B/src_B"] = static_cast<double>(requested) / bytes;
  state.counters["kept_B/stmt"] = static_cast<double>(retained) / n;
  state.counters["kept_B/src_B"] = static_cast<double>(retained) / bytes;
  state.counters["src_B/stmt"] = bytes / n;
}

void BM_MemoryGenerated(benchmark::State& state) { run_memory(state, generated()); }
void BM_MemoryCorpusFiles(benchmark::State& state) { run_memory(state, files()); }

BENCHMARK(BM_ParseGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCorpusFiles)->Unit(benchmark::kMillisecond);
// One pass is enough, since the counters keep only the last one and the time is not the point
// here.
BENCHMARK(BM_MemoryGenerated)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryCorpusFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Stack held per level of nesting while the parser reads deeply nested SQL
// with the limits off: each shape is parsed on a thread whose stack is one
// large lazily mapped region (so no stack segment is ever needed), and the
// pages the parse touched are counted with mincore. The figure is the peak
// stack in bytes over the nesting depth, measured against a flat statement.
//
//   build/bench/nesting_stack_bench [--depth N]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sql/parser/core/entries.h"
#include "sql/support/stack_probe.h"

namespace {

struct Shape {
  const char* name;
  std::string (*build)(std::size_t depth);
};

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const Shape kShapes[] = {
    {"parentheses", [](std::size_t n) { return "SELECT " + repeat("(", n) + "1" + repeat(")", n); }},
    {"subqueries", [](std::size_t n) { return repeat("SELECT * FROM (", n) + "SELECT 1" + repeat(")", n); }},
    {"calls", [](std::size_t n) { return "SELECT " + repeat("f(", n) + "1" + repeat(")", n); }},
    {"CASE", [](std::size_t n) { return "SELECT " + repeat("CASE WHEN a THEN ", n) + "1" + repeat(" END", n); }},
    {"arrays", [](std::size_t n) { return "SELECT " + repeat("ARRAY[", n) + "1" + repeat("]", n); }},
    {"brackets", [](std::size_t n) { return "SELECT " + repeat("[", n) + "1" + repeat("]", n); }},
};

struct Job {
  std::string sql;
  bool ok = false;
  std::string error;
};

// Bytes of a fresh thread stack that the parse of `job.sql` touched.
std::size_t stack_touched(Job& job) {
  const auto touched = vantrel::stack_bytes_touched([&job] {
    auto r = varilex::parse_sql_for_dialect_type(job.sql, varilex::DialectType::Generic,
                                                 varilex::ComplexityGuardOptions::unlimited());
    job.ok = r.ok();
    if (!r.ok()) job.error = r.error().message;
  });
  if (!touched) {
    std::fprintf(stderr, "nesting_stack_bench: no thread with a large stack region\n");
    std::exit(1);
  }
  return *touched;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t depth = 10000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
      depth = std::strtoul(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: nesting_stack_bench [--depth N]\n");
      return 2;
    }
  }
  if (depth == 0) depth = 1;
  Job flat;
  flat.sql = "SELECT 1";
  const std::size_t base = stack_touched(flat);
  std::printf("stack per nesting level, %zu levels, limits off (peak stack over a flat statement)\n", depth);
  for (const Shape& s : kShapes) {
    Job job;
    job.sql = s.build(depth);
    const std::size_t touched = stack_touched(job);
    if (!job.ok) {
      std::printf("  %-12s parse failed: %s\n", s.name, job.error.c_str());
      continue;
    }
    const double per_level = touched > base ? double(touched - base) / double(depth) : 0.0;
    std::printf("  %-12s %9.0f bytes per level (%.1f MB in all)\n", s.name, per_level, double(touched) / 1e6);
  }
  return 0;
}

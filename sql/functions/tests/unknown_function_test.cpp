#include <gtest/gtest.h>

#include <thread>

#include "sql/functions/known_functions.h"
#include "sql/functions/tests/case_file.h"
#include "sql/functions/unknown_functions.h"

namespace varilex {
namespace {

using function_tests::dialect_named;
using function_tests::read_cases;

// The answers the case files rely on, so that the scan's own rules decide.
void seed(FunctionSupportCache& cache) {
  for (DialectType d : {DialectType::DuckDB, DialectType::Snowflake}) {
    for (std::size_t n = 0; n <= 8; ++n) {
      for (const char* name : {"MY_FN", "MY_TABLE_FN", "EXISTS", "UPPER"}) cache.store(d, name, n, "SUGGESTED");
      cache.store(d, "ONLY_TWO", n, n == 2 ? std::optional<std::string>("SUGGESTED") : std::nullopt);
      cache.store(d, "ONLY_ZERO", n, n == 0 ? std::optional<std::string>("SUGGESTED") : std::nullopt);
    }
  }
}

TEST(UnknownFunctions, Scan) {
  FunctionSupportCache cache;
  seed(cache);
  for (const auto& c : read_cases("scan.cases", 3)) {
    auto findings = find_unknown_function_calls(c.fields[1], dialect_named(c.fields[0]), cache);
    std::string got;
    for (const auto& f : findings) {
      if (!got.empty()) got += ' ';
      got += std::to_string(f.start) + "-" + std::to_string(f.end);
      EXPECT_EQ(f.name, c.fields[1].substr(f.start, f.end - f.start));
    }
    EXPECT_EQ(got.empty() ? "-" : got, c.fields[2]) << "scan.cases:" << c.line << " " << c.fields[1];
  }
}

TEST(UnknownFunctions, Diagnostics) {
  FunctionSupportCache cache;
  seed(cache);
  for (const auto& c : read_cases("diagnostics.cases", 3)) {
    auto diags = collect_unknown_function_calls(c.fields[1], dialect_named(c.fields[0]), cache);
    std::string got;
    for (const auto& d : diags) {
      EXPECT_EQ(d.code, "B101");
      EXPECT_EQ(d.severity, UnknownFunctionDiagnostic::Severity::Error);
      ASSERT_TRUE(d.line && d.column && d.start && d.end);
      if (!got.empty()) got += " | ";
      got += std::to_string(*d.line) + ":" + std::to_string(*d.column) + ":" + std::to_string(*d.start) + ":" +
             std::to_string(*d.end) + ":" + d.message;
    }
    EXPECT_EQ(got.empty() ? "-" : got, c.fields[2]) << "diagnostics.cases:" << c.line;
  }
}

TEST(UnknownFunctions, FindingsOutOfOrderAreAnInternalFault) {
  std::vector<UnknownFunctionFinding> bad{{"f", "G", 5, 6}, {"f", "G", 1, 2}};
  EXPECT_THROW(build_unknown_function_diagnostics(bad, DialectType::DuckDB, "SELECT f(1)"), vantrel::InternalFailure);
  std::vector<UnknownFunctionFinding> past_end{{"f", "G", 5, 60}};
  EXPECT_THROW(build_unknown_function_diagnostics(past_end, DialectType::DuckDB, "SELECT f(1)"),
               vantrel::InternalFailure);
  // An offset inside the two bytes of "é".
  std::vector<UnknownFunctionFinding> inside{{"f", "G", 9, 10}};
  EXPECT_THROW(build_unknown_function_diagnostics(inside, DialectType::DuckDB, "SELECT '\xc3\xa9'"),
               vantrel::InternalFailure);
}

TEST(UnknownFunctions, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"", "ABC", 3},        {"ABC", "", 3},       {"SUBSTR", "SUBSTRING", 3}, {"NVL", "NVL2", 1},
      {"\xc3\xa9", "e", 1},  {"a", "A", 1},        {"", "", 0},                {"KITTEN", "SITTING", 3},
      {"COALESCE", "COALESCE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(levenshtein_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(UnknownFunctions, NearestSpelling) {
  struct Case {
    const char* name;
    std::vector<std::string> candidates;  // the first is the starting best
    const char* nearest;
  } cases[] = {
      {"NVL3", {"NVL2", "NVL"}, "NVL"},  // equal distance: a prefix is smaller
      {"NVL3", {"NVL", "NVL2"}, "NVL"},
      {"B", {"C", "A"}, "A"},
      {"ZZ", {"A", "ZZZ"}, "ZZZ"},  // a smaller distance wins over byte order
      {"SUBSTRNG", {"SUBSTR", "SUBSTRING", "SUBSTRINGS"}, "SUBSTRING"},
      {"X", {"ONLY"}, "ONLY"},
  };
  for (const Case& c : cases) {
    SpellingDistance start{levenshtein_distance(c.name, c.candidates.front()), c.candidates.front()};
    auto rest = std::span<const std::string>(c.candidates).subspan(1);
    SpellingDistance got = nearest_spelling(c.name, rest, start);
    EXPECT_EQ(got.spelling, c.nearest) << c.name;
    EXPECT_EQ(got.distance, levenshtein_distance(c.name, c.nearest)) << c.name;
  }
}

TEST(UnknownFunctions, CacheKeys) {
  FunctionSupportCache cache;
  cache.store(DialectType::DuckDB, "Foo", 9, "X");
  // Counts above eight share the entry of eight; names are keys as given.
  EXPECT_EQ(cache.known_spelling(DialectType::DuckDB, "Foo", 12), "X");
  EXPECT_EQ(cache.known_spelling(DialectType::DuckDB, "Foo", 8), "X");
  EXPECT_EQ(cache.size(), 1u);
  // "foo" is another key: a real probe, whose answer is stored.
  EXPECT_EQ(cache.known_spelling(DialectType::DuckDB, "foo", 8), std::nullopt);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(is_function_known_cached(cache, DialectType::DuckDB, "Foo", 8), "X");
}

TEST(UnknownFunctions, ProbeOfAPlainCallAnswersNothing) {
  // A name the parser has no knowledge of reads as a plain call of itself.
  EXPECT_EQ(probe_function_call_parses(DialectType::DuckDB, "MY_UNHEARD_OF_FN", 2),
            (ProbeOutcome{ProbeOutcome::GenericCall{"MY_UNHEARD_OF_FN"}}));
  EXPECT_EQ(probe_function_support(DialectType::DuckDB, "MY_UNHEARD_OF_FN", 2), std::nullopt);
  // A probe that does not parse, or parses to no call.
  EXPECT_EQ(probe_function_call_parses(DialectType::DuckDB, "(", 0), ProbeOutcome{});
  EXPECT_EQ(probe_function_call_parses(DialectType::DuckDB, "", 1), ProbeOutcome{});
  // Other dialects get no answer.
  EXPECT_EQ(probe_function_support(DialectType::PostgreSQL, "NVL", 2), std::nullopt);
  EXPECT_EQ(probe_function_support(DialectType::DuckDB, "NVL", 9), std::nullopt);
}

TEST(UnknownFunctions, KnownSpellingWithADedicatedNodeAnswersItself) {
  // Every known spelling that the parser reads as a node of its own is its
  // own nearest spelling (distance 0).
  for (DialectType d : {DialectType::DuckDB, DialectType::Snowflake}) {
    const KnownFunctionSet& known =
        d == DialectType::DuckDB ? duckdb_known_functions() : snowflake_function_spellings();
    int typed = 0;
    for (const std::string& name : known) {
      ProbeOutcome o = probe_function_call_parses(d, name, 1);
      if (!std::holds_alternative<ProbeOutcome::TypedCall>(o.value)) continue;
      ++typed;
      EXPECT_EQ(probe_function_support(d, name, 1), name) << name;
      if (typed == 20) break;
    }
    EXPECT_GT(typed, 0);
  }
}

TEST(UnknownFunctions, SuggestionsAreKnownSpellingsReadTheSameWay) {
  // Whatever the parser makes of these calls, an answer must be a spelling of
  // the dialect's set that it reads the same way with the same count, and no
  // other spelling of that reading may be nearer.
  struct Case {
    DialectType dialect;
    const char* name;
    std::size_t count;
  } cases[] = {
      {DialectType::Snowflake, "LOCATE", 2}, {DialectType::Snowflake, "INSTR", 2},
      {DialectType::Snowflake, "STRING_AGG", 2}, {DialectType::Snowflake, "RAND", 0},
      {DialectType::DuckDB, "NVL", 2},       {DialectType::DuckDB, "NVL", 3},
      {DialectType::DuckDB, "LOCATE", 2},    {DialectType::DuckDB, "CHARINDEX", 2},
  };
  for (const Case& c : cases) {
    auto answer = probe_function_support(c.dialect, c.name, c.count);
    if (!answer) continue;
    const KnownFunctionSet& known =
        c.dialect == DialectType::DuckDB ? duckdb_known_functions() : snowflake_function_spellings();
    EXPECT_TRUE(known.contains(*answer)) << c.name;
    ProbeOutcome outcome = probe_function_call_parses(c.dialect, c.name, c.count);
    EXPECT_EQ(probe_function_call_parses(c.dialect, *answer, c.count), outcome) << c.name;
    std::size_t best = levenshtein_distance(c.name, *answer);
    for (const std::string& other : known) {
      if (levenshtein_distance(c.name, other) >= best) continue;
      EXPECT_NE(probe_function_call_parses(c.dialect, other, c.count), outcome) << c.name << " nearer: " << other;
    }
  }
}

TEST(UnknownFunctions, DeeplyNestedCallsScanInOnePass) {
  // Each nested call's list is counted from one pass over the text, so this
  // finishes at once; counting every list afresh would read ~10^10 bytes.
  FunctionSupportCache cache;
  seed(cache);
  const std::size_t depth = 50000;
  std::string open_only;
  for (std::size_t i = 0; i < depth; ++i) open_only += "my_fn(";
  EXPECT_TRUE(find_unknown_function_calls(open_only, DialectType::DuckDB, cache).empty());
  std::string balanced = open_only + std::string(depth, ')');
  auto findings = find_unknown_function_calls(balanced, DialectType::DuckDB, cache);
  ASSERT_EQ(findings.size(), depth);
  EXPECT_EQ(findings.back().start, (depth - 1) * 6);
}

TEST(UnknownFunctions, ConcurrentScansShareOneCache) {
  FunctionSupportCache cache;
  seed(cache);
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(4);
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const char* sql = "SELECT my_fn(1), nvl(a, b), upper(x)";
      counts[t] = find_unknown_function_calls(sql, DialectType::DuckDB, cache).size();
    });
  for (auto& th : threads) th.join();
  for (std::size_t n : counts) EXPECT_EQ(n, counts[0]);
}

}  // namespace
}  // namespace varilex

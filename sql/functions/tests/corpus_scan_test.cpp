// The benchmark corpus (TPC-H, TPC-DS, ClickBench) scanned for calls of
// functions that DuckDB or Snowflake know under another spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sql/functions/unknown_functions.h"
#include "sql/support/ascii.h"
#include "tools/dev/corpus_location.h"

namespace varilex {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
  std::string name;  // relative to the corpus folder
  std::vector<std::string> statements;
};

std::vector<CorpusFile> corpus_files() {
  const fs::path root = vantrel_corpus::corpus_dir();
  std::string missing = vantrel_corpus::corpus_missing(root);
  EXPECT_TRUE(missing.empty()) << missing;
  std::vector<CorpusFile> out;
  if (!missing.empty()) return out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".sql") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    out.push_back({fs::relative(e.path(), root).generic_string(), vantrel_corpus::split_statements(text.str())});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// Every corpus file read as DuckDB and as Snowflake SQL. The TPC queries and
// the ClickBench queries written for DuckDB and Snowflake call nothing those
// dialects spell otherwise. The queries written for Doris use IF, which
// Snowflake spells IFF, and LOCATE, which neither has: DuckDB's nearest
// spelling of the same position search is INSTR, Snowflake's POSITION.
TEST(CorpusScan, OnlyForeignSpellingsAreReported) {
  const std::map<std::string, std::size_t> expected = {
      {"clickbench/doris.sql Snowflake IF IFF", 7},
      {"clickbench/doris.sql Snowflake LOCATE POSITION", 1},
      {"clickbench/doris.sql DuckDB LOCATE INSTR", 1},
  };
  std::map<std::string, std::size_t> got;
  std::size_t statements = 0;
  FunctionSupportCache duckdb_cache, snowflake_cache;
  for (const CorpusFile& f : corpus_files()) {
    for (const std::string& sql : f.statements) {
      ++statements;
      for (DialectType d : {DialectType::DuckDB, DialectType::Snowflake}) {
        auto& cache = d == DialectType::DuckDB ? duckdb_cache : snowflake_cache;
        for (const auto& finding : find_unknown_function_calls(sql, d, cache)) {
          std::string key = f.name + " " + std::string(dialect_type_debug_name(d)) + " " +
                            vantrel::ascii::upper(finding.name) + " " + finding.suggestion;
          ++got[key];
        }
      }
    }
  }
  EXPECT_GT(statements, 500u);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace varilex

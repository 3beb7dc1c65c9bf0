// Every script of the statement corpus parses in the dialect of its folder;
// the statement count per dialect and in all is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {
namespace {

namespace fs = std::filesystem;

TEST(StatementsCorpus, EveryScriptParsesInItsDialect) {
  const fs::path root = VARILEX_STATEMENTS_CORPUS_DIR;
  std::map<std::string, std::size_t> per_dialect;
  std::size_t files = 0;
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    const std::string dialect = dir.path().filename().string();
    for (const auto& f : fs::directory_iterator(dir.path())) {
      if (f.path().extension() != ".sql") continue;
      ++files;
      auto r = parse_sql_for_dialect_type(read_file(f.path()), dialect_named(dialect), std::nullopt);
      if (!r.ok()) {
        ADD_FAILURE() << f.path().string() << " [" << dialect << "] " << r.error().line << ":" << r.error().column
                      << " " << r.error().message;
        continue;
      }
      EXPECT_FALSE(r->empty()) << f.path().string() << " holds no statement";
      per_dialect[dialect] += r->size();
    }
  }
  ASSERT_GT(files, 0u) << "no .sql file under " << root;
  std::size_t total = 0;
  for (const auto& [dialect, count] : per_dialect) {
    std::cout << dialect << ": " << count << " statements\n";
    total += count;
  }
  std::cout << "statement corpus: " << total << " statements in " << files << " files\n";
  RecordProperty("statements", static_cast<int>(total));
}

}  // namespace
}  // namespace varilex::testing

// Every statement of the benchmark corpus parses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sql/parser/queries/tests/query_fixture.h"
#include "sql/traversal/ast_limits.h"
#include "tools/dev/corpus_location.h"

namespace varilex::testing {
namespace {

namespace fs = std::filesystem;

struct CorpusStatement {
  std::string file;
  std::string sql;
  std::string dialect;
};

std::vector<CorpusStatement> corpus_statements(const fs::path& root) {
  std::vector<CorpusStatement> out;
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    const std::string family = dir.path().filename().string();
    for (const auto& f : fs::directory_iterator(dir.path())) {
      if (f.path().extension() != ".sql") continue;
      const std::string text = read_file(f.path());
      if (family == "clickbench") {
        // One query per line, named after the system that runs it.
        std::string dialect = f.path().stem().string();
        if (dialect == "postgresql") dialect = "postgres";
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
          if (line.find_first_not_of(" \t\r") != std::string::npos)
            out.push_back({f.path().string(), line, dialect});
      } else {
        out.push_back({f.path().string(), text, "spark"});
      }
    }
  }
  return out;
}

TEST(QueryCorpus, EveryStatementParses) {
  const fs::path root = vantrel_corpus::corpus_dir();
  const std::string missing = vantrel_corpus::corpus_missing(root);
  ASSERT_TRUE(missing.empty()) << missing;
  const auto statements = corpus_statements(root);
  ASSERT_FALSE(statements.empty()) << "no .sql file in the folders of the corpus at " << root;
  std::size_t parsed = 0;
  for (const auto& s : statements) {
    auto r = parse_sql_for_dialect_type(s.sql, dialect_named(s.dialect), std::nullopt);
    if (r.ok())
      ++parsed;
    else
      ADD_FAILURE() << s.file << " [" << s.dialect << "]: " << r.error().message << "\n" << s.sql;
  }
  std::printf("corpus: %zu of %zu statements parse\n", parsed, statements.size());
}

// The guard measures a tree within its limits in one pass and walks it in
// order only when a limit is passed; over real statements both must see the
// same tree.
TEST(QueryCorpus, GuardMeasuresAgreeWithTheStoppingWalk) {
  const fs::path root = vantrel_corpus::corpus_dir();
  const std::string missing = vantrel_corpus::corpus_missing(root);
  ASSERT_TRUE(missing.empty()) << missing;
  std::size_t measured = 0;
  for (const auto& s : corpus_statements(root)) {
    auto r = parse_sql_for_dialect_type(s.sql, dialect_named(s.dialect), std::nullopt);
    if (!r.ok()) continue;  // reported by the test above
    const Statements& trees = *r;
    const SyntaxTreeMeasure whole = measure_syntax_tree(trees, false, 0, false, 0);
    ASSERT_GT(whole.nodes, 0u) << s.file;
    EXPECT_EQ(measure_syntax_tree(trees, true, whole.nodes, true, whole.depth), whole) << s.file;
    EXPECT_EQ(measure_syntax_tree(trees, true, whole.nodes - 1, false, 0).nodes, whole.nodes) << s.file;
    if (whole.depth > 0) {
      EXPECT_EQ(measure_syntax_tree(trees, false, 0, true, whole.depth - 1).depth, whole.depth) << s.file;
    }
    ++measured;
  }
  EXPECT_GT(measured, 0u);
}

}  // namespace
}  // namespace varilex::testing

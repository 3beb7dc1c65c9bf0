// The generator's oracle: every corpus statement whose node kinds all have
// writers is parsed in its dialect, written for the same dialect, parsed
// again and written again; the two texts and the two trees (positions
// aside) must be equal. Statements that reach a writer still to come are
// counted apart, so the coverage shows as the writers arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/entries.h"
#include "sql/parser/entries.h"
#include "sql/traversal/walk.h"
#include "tools/dev/corpus_location.h"

namespace varilex {
namespace {

namespace fs = std::filesystem;

struct Source {
  std::string name;
  DialectType dialect;
  std::string text;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<Source> sources() {
  std::vector<Source> out;
  const fs::path corpus = vantrel_corpus::corpus_dir();
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(corpus); it != fs::recursive_directory_iterator(); ++it)
    if (it->path().extension() == ".sql") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // ClickBench files are named after their system; the TPC files are Spark.
    DialectType d = DialectType::Spark;
    if (f.parent_path().filename() == "clickbench") {
      if (auto r = parse_dialect_type(f.stem().string()); r.ok()) d = *r;
    }
    for (auto& s : vantrel_corpus::split_statements(read_file(f))) out.push_back({f.filename().string(), d, std::move(s)});
  }
  std::vector<fs::path> analytics;
  for (const auto& e : fs::directory_iterator(VARILEX_ANALYTICS_QUERY_DIR))
    if (e.path().extension() == ".sql") analytics.push_back(e.path());
  std::sort(analytics.begin(), analytics.end());
  for (const auto& f : analytics) {
    const std::string stem = f.stem().string();
    auto d = parse_dialect_type(stem.substr(0, stem.find("__")));
    if (d.ok()) out.push_back({f.filename().string(), *d, read_file(f)});
  }
  return out;
}

bool every_kind_has_writer(const Expression& root) {
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (!kind_has_writer(e->kind())) return false;
    append_direct_children(*e, stack);
  }
  return true;
}

bool is_pending(const SqlError& e) { return e.message.rfind("no writer yet for ", 0) == 0; }

TEST(GeneratorRoundTrip, CorpusStatementsWriteBackToTheSameTree) {
  const std::string missing = vantrel_corpus::corpus_missing(vantrel_corpus::corpus_dir());
  ASSERT_TRUE(missing.empty()) << missing;
  std::size_t statements = 0, covered = 0, pending = 0;
  for (const auto& src : sources()) {
    const Dialect dialect = dialect_from_type(src.dialect);
    auto parsed = parse_sql(dialect, src.text);
    if (!parsed.ok()) continue;  // the parser's own tests cover what it rejects
    for (const auto& stmt : *parsed) {
      ++statements;
      if (!every_kind_has_writer(stmt)) continue;
      auto first = generate_sql(dialect, stmt);
      if (!first.ok() && is_pending(first.error())) {
        ++pending;
        continue;
      }
      ASSERT_TRUE(first.ok()) << src.name << ": " << to_string(first.error());
      auto reparsed = parse_sql(dialect, *first);
      ASSERT_TRUE(reparsed.ok()) << src.name << ": the written SQL does not parse: " << *first << "\n  "
                                 << to_string(reparsed.error());
      ASSERT_EQ(reparsed->size(), 1u) << src.name << ": " << *first;
      auto second = generate_sql(dialect, (*reparsed)[0]);
      ASSERT_TRUE(second.ok()) << src.name << ": " << to_string(second.error());
      EXPECT_EQ(*first, *second) << src.name;
      EXPECT_TRUE((*reparsed)[0] == stmt) << src.name << ": the tree changed through " << *first;
      ++covered;
    }
  }
  std::printf("round trip: %zu of %zu statements covered, %zu reach a writer still to come\n", covered, statements,
              pending);
  RecordProperty("covered", static_cast<int>(covered));
  RecordProperty("statements", static_cast<int>(statements));
  EXPECT_GT(statements, 0u);
}

}  // namespace
}  // namespace varilex

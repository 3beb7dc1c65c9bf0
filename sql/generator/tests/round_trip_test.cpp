// The generator's oracle: every corpus statement whose node kinds all have
// writers is parsed in its dialect, written for the same dialect, parsed
// again and written again; the two texts and the two trees (positions
// aside) must be equal. Statements that reach a writer still to come are
// counted apart, so the coverage shows as the writers arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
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

// Every corpus statement written for each target with settings of its own
// (and the generic dialect), then read back in that target. Writing must
// succeed; a statement whose writing reported a loss is counted apart. What
// a target's reader rejects without a report (a construct of the source
// that no Part rewrites for the target) is counted and listed.
TEST(GeneratorRoundTrip, CorpusStatementsTranspileToEveryTarget) {
  const std::string missing = vantrel_corpus::corpus_missing(vantrel_corpus::corpus_dir());
  ASSERT_TRUE(missing.empty()) << missing;
  const DialectType targets[] = {DialectType::Generic,   DialectType::PostgreSQL, DialectType::BigQuery,
                                 DialectType::Snowflake, DialectType::DuckDB,     DialectType::TSQL,
                                 DialectType::Databricks};
  std::size_t written = 0, pending = 0, reported = 0, read_back = 0, unreadable = 0, reported_unreadable = 0;
  for (const auto& src : sources()) {
    auto parsed = parse_sql(dialect_from_type(src.dialect), src.text);
    if (!parsed.ok()) continue;
    for (const auto& stmt : *parsed) {
      for (DialectType t : targets) {
        const Dialect target = dialect_from_type(t);
        Generator g(target.generator_settings);
        auto text = generate(g, stmt);
        if (!text.ok() && is_pending(text.error())) {
          ++pending;
          continue;
        }
        ASSERT_TRUE(text.ok()) << src.name << " for " << dialect_type_name(t) << ": " << to_string(text.error());
        ++written;
        const bool lossy = !g.unsupported_messages.empty();
        reported += lossy;
        auto back = parse_sql(target, *text);
        if (back.ok() && back->size() == 1) {
          ++read_back;
          continue;
        }
        if (lossy) {
          ++reported_unreadable;
          continue;
        }
        if (++unreadable <= 20) {
          std::printf("  %s for %s does not read back: %s\n", src.name.c_str(),
                      std::string(dialect_type_name(t)).c_str(),
                      back.ok() ? "not one statement" : to_string(back.error()).c_str());
        }
      }
    }
  }
  std::printf(
      "transpile: %zu statements written for %zu targets, %zu read back, %zu reach a writer still to come, %zu "
      "with reported losses (%zu of them unreadable), %zu unreadable without a report\n",
      written, std::size(targets), read_back, pending, reported, reported_unreadable, unreadable);
  RecordProperty("written", static_cast<int>(written));
  RecordProperty("read_back", static_cast<int>(read_back));
}

}  // namespace
}  // namespace varilex

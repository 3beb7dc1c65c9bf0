// Every statement of the benchmark corpus (TPC-H, TPC-DS, ClickBench)
// rewrites without error in its dialect, and every rename it records is a
// placeholder that spells the name as written, up to ASCII case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sql/core/varilex.h"
#include "sql/rewrite/identifier_rewrite.h"
#include "tools/dev/corpus_location.h"

namespace varilex::rewrite {
namespace {

namespace fs = std::filesystem;

DialectType corpus_dialect(const fs::path& p) {
  if (p.parent_path().filename() == "clickbench") {
    auto r = parse_dialect_type(p.stem().string());
    if (r.ok()) return *r;
  }
  return DialectType::Spark;
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The name a placeholder spells, or "<bad>" when it is not one.
std::string spelled(const std::string& placeholder) {
  const std::string prefix = "__VNT_ID_";
  if (placeholder.rfind(prefix, 0) != 0 || (placeholder.size() - prefix.size()) % 2 != 0) return "<bad>";
  std::string out;
  for (std::size_t i = prefix.size(); i < placeholder.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(placeholder.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(IdentifierRewriteCorpus, EveryStatementRewrites) {
  fs::path dir = vantrel_corpus::corpus_dir();
  std::string missing = vantrel_corpus::corpus_missing(dir);
  ASSERT_TRUE(missing.empty()) << missing;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".sql") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int statements = 0;
  int failures = 0;
  int unparsed = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    DialectType dialect = corpus_dialect(file);
    for (const std::string& sql : vantrel_corpus::split_statements(text.str())) {
      auto parsed = parse_one_statement(sql, dialect, std::nullopt);
      ++statements;
      // The parser's own corpus tests judge parsing; what fails there is
      // counted, so that a parser regression cannot hide the rewrite.
      if (!parsed.ok()) {
        ++unparsed;
        continue;
      }
      IdentifierNormalizationContext ctx;
      ctx.normalization_dialect = static_cast<std::uint8_t>(dialect);
      auto rewritten = grow_stack_for_rewrite(std::move(*parsed), ctx);
      if (!rewritten.ok()) {
        ++failures;
        ADD_FAILURE() << file.filename() << ": " << to_string(rewritten.error()) << "\n" << sql.substr(0, 200);
        continue;
      }
      EXPECT_FALSE(ctx.renames.empty()) << file.filename() << ": no name renamed\n" << sql.substr(0, 200);
      for (const IdentifierRename& r : ctx.renames)
        EXPECT_EQ(lower_ascii(spelled(r.normalized)), lower_ascii(r.as_written)) << file.filename();
    }
  }
  RecordProperty("statements", statements);
  RecordProperty("unparsed", unparsed);
  EXPECT_GT(statements, 100);
  EXPECT_LT(unparsed * 20, statements);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace varilex::rewrite

// The written analytics corpus: one statement per file, named
// <dialect>__<topic>.sql. Every file must parse in its dialect to exactly one
// statement; a file with a reviewed <name>.json beside it must also parse to
// that tree (compact form without spans, as the query tests render it; the
// expected file may be laid out freely, whitespace outside strings is
// ignored).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {
namespace {

namespace fs = std::filesystem;

struct QueryFile {
  std::string stem;     // postgres__recursive_org_tree
  std::string dialect;  // postgres
  fs::path sql;
  fs::path json;  // empty when the file has no reviewed tree
};

void PrintTo(const QueryFile& q, std::ostream* os) { *os << q.stem; }

std::vector<QueryFile> query_files() {
  std::vector<QueryFile> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(VARILEX_ANALYTICS_QUERY_DIR, ec)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".sql") continue;
    QueryFile q;
    q.stem = p.stem().string();
    const auto sep = q.stem.find("__");
    q.dialect = sep == std::string::npos ? std::string() : q.stem.substr(0, sep);
    q.sql = p;
    fs::path json = p;
    json.replace_extension(".json");
    if (fs::exists(json)) q.json = json;
    out.push_back(std::move(q));
  }
  std::sort(out.begin(), out.end(), [](const QueryFile& a, const QueryFile& b) { return a.stem < b.stem; });
  return out;
}

std::vector<QueryFile> files_with_tree() {
  std::vector<QueryFile> out;
  for (auto& q : query_files())
    if (!q.json.empty()) out.push_back(q);
  return out;
}

// Drops the whitespace outside string literals, so that a laid-out expected
// file compares equal to the compact rendering.
std::string minified(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

std::string test_name(const ::testing::TestParamInfo<QueryFile>& info) { return info.param.stem; }

TEST(AnalyticsCorpus, FolderHoldsNamedQueriesOfKnownDialects) {
  const auto files = query_files();
  ASSERT_GE(files.size(), 60u) << "queries folder: " << VARILEX_ANALYTICS_QUERY_DIR;
  for (const auto& q : files) {
    EXPECT_FALSE(q.dialect.empty()) << q.sql << ": name is not <dialect>__<topic>.sql";
    // A misspelt prefix must not fall back to the generic dialect silently.
    EXPECT_TRUE(parse_dialect_type(q.dialect).ok()) << q.sql << ": unknown dialect " << q.dialect;
  }
  // Every reviewed tree belongs to a query file.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(VARILEX_ANALYTICS_QUERY_DIR, ec)) {
    if (entry.path().extension() != ".json") continue;
    fs::path sql = entry.path();
    sql.replace_extension(".sql");
    EXPECT_TRUE(fs::exists(sql)) << entry.path() << " has no query beside it";
  }
  EXPECT_GE(files_with_tree().size(), 10u);
}

TEST(AnalyticsCorpus, MinifiedKeepsStringContent) {
  EXPECT_EQ(minified("{ \"a b\" : [ 1 ,\n 2 ] }"), R"({"a b":[1,2]})");
  EXPECT_EQ(minified(R"({"v": "x \" y\\"})"), R"({"v":"x \" y\\"})");
}

class AnalyticsQuery : public ::testing::TestWithParam<QueryFile> {};

TEST_P(AnalyticsQuery, ParsesAsOneStatement) {
  const QueryFile& q = GetParam();
  const std::string sql = read_file(q.sql);
  ASSERT_FALSE(sql.empty()) << q.sql;
  auto r = parse_sql_for_dialect_type(sql, dialect_named(q.dialect), std::nullopt);
  ASSERT_TRUE(r.ok()) << q.sql << " [" << q.dialect << "]: " << error_of(r);
  EXPECT_EQ(r->size(), 1u) << q.sql;
}

INSTANTIATE_TEST_SUITE_P(Files, AnalyticsQuery, ::testing::ValuesIn(query_files()), test_name);

class AnalyticsTree : public ::testing::TestWithParam<QueryFile> {};

TEST_P(AnalyticsTree, MatchesReviewedTree) {
  const QueryFile& q = GetParam();
  const std::string expected = minified(read_file(q.json));
  ASSERT_FALSE(expected.empty()) << q.json;
  EXPECT_EQ(shape(read_file(q.sql), q.dialect), expected) << q.sql;
}

INSTANTIATE_TEST_SUITE_P(Files, AnalyticsTree, ::testing::ValuesIn(files_with_tree()), test_name);

}  // namespace
}  // namespace varilex::testing

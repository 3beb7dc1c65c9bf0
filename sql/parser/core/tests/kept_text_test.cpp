// parse_sql_noting_kept_text: the stretches of source the readers kept as
// written text, as span offsets of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/parser/core/kept_text_entry.h"

namespace varilex {
namespace {

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

struct KeptCase {
  DialectType dialect;
  std::string sql;
  std::vector<std::string> kept;  // the source texts of the noted stretches, any order
};

TEST(ParseSqlNotingKeptText, NotesTheStretchesKeptAsWritten) {
  const std::vector<KeptCase> cases = {
      // Read into the tree: nothing kept.
      {DialectType::Generic, "SELECT a, b FROM t WHERE a = 1", {}},
      // A statement no reader reads stays text whole, comments and blanks too.
      {DialectType::Exasol, "CREATE LUA SCRIPT s () AS\n  local x = [[ ( x ) ]]\n  -- c\n/",
       {"CREATE LUA SCRIPT s () AS\n  local x = [[ ( x ) ]]\n  -- c\n/"}},
      // A trigger body kept as a block of text.
      {DialectType::MySQL, "CREATE TRIGGER g BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = ( 1 ); END",
       {"SET NEW.a = ( 1 );"}},
  };
  for (const KeptCase& c : cases) {
    Ranges ranges;
    auto parsed = parse_sql_noting_kept_text(dialect_from_type(c.dialect), c.sql, std::nullopt, ranges);
    ASSERT_TRUE(parsed.ok()) << c.sql;
    std::vector<std::string> texts;
    for (auto [start, end] : ranges) texts.push_back(c.sql.substr(start, end - start));  // ASCII: characters are bytes
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::vector<std::string> want = c.kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts, want) << c.sql;
  }
}

}  // namespace
}  // namespace varilex

#include "native/services/format/syntax_masking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel::format {
namespace {

using varilex::DialectType;

MaskedSql mask(std::string_view sql, DialectType dialect) {
  auto tokens = varilex::tokenize_sql(varilex::dialect_from_type(dialect), sql);
  EXPECT_TRUE(tokens.ok()) << sql;
  Chars chars = to_chars(sql);
  auto masked = mask_formatter_syntax(chars, tokens.value(), {}, true);
  EXPECT_TRUE(masked.ok()) << sql;
  return masked.ok() ? masked.value() : MaskedSql{};
}

struct ColonCase {
  DialectType dialect;
  std::string sql;
  std::string masked;  // N stands for the first placeholder name, M for the second
};

std::string with_names(std::string text) {
  for (auto [mark, name] : {std::pair{'N', "__vantrel_format_0__"}, std::pair{'M', "__vantrel_format_1__"}})
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
      text.replace(at, 1, name);
  return text;
}

// Only a path accessor's colon is masked (as ".name"); every other colon is
// the parser's to read and stays.
TEST(MaskFormatterSyntax, ColonsThatArePathAccessors) {
  const std::vector<ColonCase> cases = {
      {DialectType::Snowflake, "select v:a from t", "select v.N from t"},
      {DialectType::Snowflake, "select v:a:b, f(x):c, v:a[0]:d", "select v.N.M, f(x).__vantrel_format_2__, "
                                                                 "v.__vantrel_format_3__[0].__vantrel_format_4__"},
      // A word typed as a keyword names a column when the colon touches it.
      {DialectType::Snowflake, "select key:c, t.value:d", "select key.N, t.value.M"},
      // Bind parameters: after an operator, a comma, a bracket or a clause word.
      {DialectType::PostgreSQL, "select x from t where y = :name and z in (:a, :1) limit :n",
       "select x from t where y = :name and z in (:a, :1) limit :n"},
      {DialectType::Oracle, "select :x from t where :y=1", "select :x from t where :y=1"},
      // Slices: a colon inside brackets.
      {DialectType::DuckDB, "select l[a:b], [1,2,3][2:3], l[:2], l[a:]", "select l[a:b], [1,2,3][2:3], l[:2], l[a:]"},
      // Keys of brace literals; a path colon inside a value is still a path.
      {DialectType::DuckDB, "select {name: x}, map {k: 1, 2: v}", "select {name: x}, map {k: 1, 2: v}"},
      {DialectType::Snowflake, "select {'k': v:a, k2: w}", "select {'N': v.M, k2: w}"},
      // The colon that ends a lambda's parameters.
      {DialectType::DuckDB, "select list_transform(l, lambda x: x + 1), list_reduce(l, lambda a, b: a + b)",
       "select list_transform(l, lambda x: x + 1), list_reduce(l, lambda a, b: a + b)"},
  };
  for (const ColonCase& c : cases) EXPECT_EQ(mask(c.sql, c.dialect).text, with_names(c.masked)) << c.sql;
}

TEST(MaskedSql, MessagesAndPositionsTellTheAuthoredText) {
  // authored: select v:a from t   masked: select v.N from t
  MaskedSql m = mask("select v:a from t", DialectType::Snowflake);
  ASSERT_EQ(m.text, with_names("select v.N from t"));
  EXPECT_EQ(m.unmask(with_names("Unexpected token near [v.N from]")), "Unexpected token near [v:a from]");
  EXPECT_EQ(m.unmask(with_names("got Var ('N')")), "got Var (':a')");
  EXPECT_EQ(m.unmask("no name here"), "no name here");
  const std::size_t name_end = 8 + with_names(".N").size();
  const std::vector<std::tuple<std::uint64_t, bool, std::uint64_t>> offsets = {
      {0, false, 0},   {7, false, 7},          // before the replacement: unchanged
      {8, false, 8},   {8, true, 8},           // at its start
      {12, false, 8},  {12, true, 10},         // inside: its authored start, or its end
      {name_end, false, 10},                   // just after it: the authored end
      {name_end + 1, false, 11},               // "from" after it
  };
  for (const auto& [masked, at_end, authored] : offsets)
    EXPECT_EQ(m.authored_offset(masked, at_end), authored) << masked << (at_end ? " at end" : "");
}

}  // namespace
}  // namespace vantrel::format

// One writer over many parts of a tree: each part comes out as a writer of
// its own would give it, whatever the part before it left behind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"
#include "sql/generator/entries.h"
#include "sql/generator/part_writer.h"

namespace varilex {
namespace {

using K = ExpressionKind;

Expression col(std::string name) {
  ast::Column c;
  c.name.name = std::move(name);
  return Expression::make(K::Column, std::move(c));
}

// PostgreSQL that turns any report of an unsupported feature into a failure
// once the part is written.
Dialect strict_postgres() {
  Dialect d = dialect_from_type(DialectType::PostgreSQL);
  auto settings = std::make_shared<GeneratorConfig>(*d.generator_settings);
  settings->unsupported_level = 2;
  d.generator_settings = std::move(settings);
  return d;
}

TEST(MeasuredPartWriter, EachPartAsWrittenAlone) {
  struct Row {
    const char* what;
    Expression part;
    std::optional<std::string> expected;
  };
  // PostgreSQL has no NTH_VALUE ... FROM LAST: that part fails, and the
  // parts after it must not inherit its report.
  ast::NthValueFunc from_last{col("x"), Expression::make(K::Literal, ast::Literal(ast::Literal::Number{"2"})), true,
                              false};
  std::vector<Row> rows;
  rows.push_back({"nullif", Expression::make(K::Nullif, ast::Nullif{col("a"), col("b")}), "NULLIF(a, b)"});
  rows.push_back({"a longer part", Expression::make(K::Nullif, ast::Nullif{col("first_column"), col("second_column")}),
                  "NULLIF(first_column, second_column)"});
  rows.push_back({"a shorter one after it", col("c"), "c"});
  rows.push_back({"unsupported", Expression::make(K::NthValue, from_last), std::nullopt});
  rows.push_back({"after a failure", Expression::make(K::Nullif, ast::Nullif{col("a"), col("b")}), "NULLIF(a, b)"});
  const Dialect dialect = strict_postgres();
  MeasuredPartWriter writer(dialect);
  for (const Row& r : rows) {
    const std::optional<std::string_view> text = writer.write(r.part);
    ASSERT_EQ(text.has_value(), r.expected.has_value()) << r.what;
    if (text) {
      EXPECT_EQ(*text, *r.expected) << r.what;
    }
    // The same answer as the entry that sets up a generator per part.
    auto alone = generate_sql_of_measured_part(dialect, r.part);
    ASSERT_EQ(alone.ok(), r.expected.has_value()) << r.what;
    if (alone.ok()) {
      EXPECT_EQ(*alone, *r.expected) << r.what;
    }
  }
}

}  // namespace
}  // namespace varilex

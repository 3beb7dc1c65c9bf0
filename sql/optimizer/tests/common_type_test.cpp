// Common types of two data types (cases/common_types.cases), one line a case:
//   DIALECT: LEFT TYPE | RIGHT TYPE ==> RESULT
// Both types are read with the dialect's type parser; RESULT is the common
// set-operation type as the dialect's writer spells it, or "none".
#include <gtest/gtest.h>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/optimizer/types/common_type.h"
#include "sql/optimizer/types/snowflake_set_types.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

std::optional<ast::DataType> read_type(const Dialect& dialect, const std::string& text) {
  auto node = parse_data_type_guarded(dialect, text, std::nullopt);
  if (!node.ok()) return std::nullopt;
  return node->as<ast::DataType>();
}

std::string run(const Case& c) {
  const Dialect dialect = dialect_from_type(c.dialect);
  std::size_t bar = c.sql.find(" | ");
  if (bar == std::string::npos) return "malformed case";
  auto left = read_type(dialect, c.sql.substr(0, bar));
  auto right = read_type(dialect, c.sql.substr(bar + 3));
  if (!left || !right) return "type does not parse";
  auto common = common_set_operation_type(*left, *right, c.dialect);
  return common ? type_display_text(c.dialect, *common) : "none";
}

TEST(CommonTypeCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/common_types.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

// Snowflake's column type of two branch types (cases/snowflake_set_types.cases):
//   snowflake: LEFT | RIGHT ==> RESULT
// where a side "none" has no type.
std::string run_snowflake(const Case& c) {
  const Dialect dialect = dialect_from_type(c.dialect);
  std::size_t bar = c.sql.find(" | ");
  if (bar == std::string::npos) return "malformed case";
  auto side = [&](const std::string& text, bool& ok) -> std::optional<ast::DataType> {
    if (text == "none") return std::nullopt;
    auto type = read_type(dialect, text);
    ok = ok && type.has_value();
    return type;
  };
  bool ok = true;
  auto left = side(c.sql.substr(0, bar), ok);
  auto right = side(c.sql.substr(bar + 3), ok);
  if (!ok) return "type does not parse";
  auto merged = set_operation_result_type(left, right);
  return merged ? type_display_text(c.dialect, *merged) : "none";
}

TEST(SnowflakeSetTypeCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/snowflake_set_types.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run_snowflake(c), c.expected) << c.where << ": " << c.sql;
}

}  // namespace
}  // namespace varilex::optimizer::tests

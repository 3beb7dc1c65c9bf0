#include "native/services/text_scan/tree_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace vantrel::text_scan {
namespace {

// The projection items of one SELECT.
std::vector<varilex::Expression> items_of(const std::string& sql) {
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(varilex::DialectType::Generic), sql);
  EXPECT_TRUE(parsed.ok()) << sql;
  return parsed.value().front().as<varilex::ast::Select>().expressions;
}

TEST(AllConstantExpressions, Cases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"SELECT 1, 'a', TRUE, NULL, -2, 1.5", true},
      {"SELECT 1, x", false},
      {"SELECT -x", false},        // a sign before a column
      {"SELECT - -1", false},      // a sign before a signed number is no literal
      {"SELECT 1 + 1", false},     // computed, if constant
      {"SELECT (1)", false},       // parenthesised: not as written
  };
  for (const auto& [sql, constant] : cases) EXPECT_EQ(all_constant_expressions(items_of(sql)), constant) << sql;
  EXPECT_TRUE(all_constant_expressions({}));
}

}  // namespace
}  // namespace vantrel::text_scan

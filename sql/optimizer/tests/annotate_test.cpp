// Annotation cases (cases/annotate.cases): each statement qualified as
// analysis does, then annotated; the expected text lists the output columns
// as "name TYPE", joined with ", " (statements with " | "), the type as the
// dialect's writer spells it.
#include <gtest/gtest.h>

#include "sql/dialects/dialect.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

std::string run(const Case& c) {
  const Dialect dialect = dialect_from_type(c.dialect);
  NamespaceSchema schema = case_schema(c);
  auto parsed = parse_sql(dialect, c.sql);
  if (!parsed.ok()) return "parse error: " + parsed.error().message;
  std::string out;
  for (Expression& statement : *parsed) {
    auto qualified = rewrite_statement_for_analysis(statement, schema, c.dialect);
    Expression tree = qualified.ok() ? std::move(qualified).value() : std::move(statement);
    if (!out.empty()) out += " | ";
    std::string columns;
    for (const auto& col : annotate_statement_types(tree, &schema, c.dialect))
      columns += (columns.empty() ? "" : ", ") + col.name + " " + type_display_text(c.dialect, col.type);
    out += columns;
  }
  return out;
}

TEST(AnnotateCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/annotate.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

}  // namespace
}  // namespace varilex::optimizer::tests

// Qualification cases (cases/qualify.cases): each statement after the
// analysis rewrite, written back in the case's dialect; several statements
// are joined with "; ". Options:
//   schema=NAME  the named schema (else an empty schema of the dialect)
//   strict       qualify_columns without partial qualification (alias and
//                star expansion on), so unknown and ambiguous columns fail
//   nostars      the analysis rewrite's options without star expansion
// Every case that succeeds is qualified a second time: the text must not
// change.
#include <gtest/gtest.h>

#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

struct Outcome {
  bool failed = false;
  std::string text;
};

Outcome qualify_text(const Case& c, const std::string& sql) {
  const Dialect dialect = dialect_from_type(c.dialect);
  NamespaceSchema schema = case_schema(c);
  auto parsed = parse_sql(dialect, sql);
  if (!parsed.ok()) return {true, "parse error: " + parsed.error().message};
  std::string out;
  for (Expression& statement : *parsed) {
    vantrel::Result<Expression, ResolverError> qualified = Expression();
    if (c.options.contains("strict") || c.options.contains("nostars")) {
      QualifyOptions options;
      options.expand_alias_refs = true;
      options.expand_stars = !c.options.contains("nostars");
      options.allow_partial_qualification = !c.options.contains("strict");
      qualified = qualify_columns(std::move(statement), schema, options);
    } else {
      // Written back as SQL: a star over repeated names stays a star.
      qualified = rewrite_statement_for_analysis(std::move(statement), schema, c.dialect, std::nullopt, false,
                                                 /*list_repeated_names=*/false);
    }
    if (!qualified.ok()) return {true, qualified.error().message()};
    auto text = generate_sql(dialect, *qualified);
    if (!text.ok()) return {true, "generate error: " + text.error().message};
    if (!out.empty()) out += "; ";
    out += *text;
  }
  return {false, out};
}

TEST(QualifyCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/qualify.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    Outcome once = qualify_text(c, c.sql);
    EXPECT_EQ(once.failed, c.expects_error) << c.where << ": " << c.sql << "\n  got: " << once.text;
    EXPECT_EQ(once.text, c.expected) << c.where << ": " << c.sql;
    if (once.failed) continue;
    Outcome twice = qualify_text(c, once.text);
    EXPECT_EQ(twice.text, once.text) << c.where << ": qualifying twice changed the text";
  }
}

}  // namespace
}  // namespace varilex::optimizer::tests

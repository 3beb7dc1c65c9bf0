// The names the writers make up for nameless relations are unique over the
// whole statement, also where a part of it is written by a generator of its
// own (here a hint's arguments, which no reader builds from SQL text).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/generator.h"
#include "sql/parser/core/entries.h"

namespace varilex {
namespace {

using D = DialectType;
using K = ExpressionKind;

// BigQuery's nameless UNNEST WITH OFFSET: written for an ordinality target
// as a subquery under a made-up name.
Expression bigquery(const std::string& sql) {
  auto parsed = parse_sql(dialect_from_type(D::BigQuery), sql);
  EXPECT_TRUE(parsed.ok() && parsed->size() == 1) << sql;
  return parsed.ok() && parsed->size() == 1 ? (*parsed)[0] : Expression::empty(K::Null);
}

Expression subquery(const std::string& sql) {
  ast::Subquery s;
  s.this_ = bigquery(sql);
  return Expression::make(K::Subquery, std::move(s));
}

struct Row {
  std::string what;
  // The statement, with one nameless UNNEST in a part written apart.
  std::function<Expression()> tree;
  std::string expected;
};

std::string written(const Row& r) {
  auto config = std::make_shared<GeneratorConfig>(*dialect_from_type(D::PostgreSQL).generator_settings);
  config->source_dialect = D::BigQuery;
  Generator g(std::move(config));
  auto text = generate(g, r.tree());
  return text.ok() ? *text : "error: " + to_string(text.error());
}

TEST(RelationNames, UniqueOverPartsWrittenApart) {
  const std::string unnest_a =
      R"(LATERAL (SELECT value, "offset" - 1 AS "offset" FROM UNNEST(a) WITH ORDINALITY AS _u(value, "offset")) AS _u)";
  const std::string unnest_b =
      R"(LATERAL (SELECT value, "offset" - 1 AS "offset" FROM UNNEST(b) WITH ORDINALITY AS _u_1(value, "offset")) AS _u_1)";
  const Row rows[] = {
      {"a hint's argument",
       [] {
         Expression e = bigquery("SELECT * FROM UNNEST(b) WITH OFFSET");
         ast::Hint hint;
         hint.expressions.emplace_back(
             ast::HintExpression::Function{"F", {subquery("SELECT 1 FROM UNNEST(a) WITH OFFSET")}});
         e.as<ast::Select>().hint = std::move(hint);
         return e;
       },
       "SELECT /*+ F((SELECT 1 FROM " + unnest_a + ")) */ * FROM " + unnest_b},
  };
  for (const auto& r : rows) EXPECT_EQ(written(r), r.expected) << r.what;
}

// The made-up names of a statement, in the order its text gives them.
std::vector<std::string> made_up_names(const std::string& text) {
  static const std::regex name(R"(AS (_u(_[0-9]+)?)\()");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

// A pretty JSON_TABLE writes each column once: a column of several lines
// breaks the list even where the columns would fit its line, so it is never
// written again at another level. Its relations are named once, and the
// relations after the JSON_TABLE go on from them.
TEST(RelationNames, JsonTableColumnOfSeveralLinesIsWrittenOnce) {
  Expression e = bigquery("SELECT j FROM UNNEST(b) WITH OFFSET");
  auto& projection = e.as<ast::Select>().expressions;
  ast::JSONSchema schema;
  schema.expressions.push_back(subquery("SELECT 1 FROM UNNEST(a) WITH OFFSET"));
  ast::JSONTable table;
  table.this_ = projection[0];
  table.schema = Expression::make(K::JSONSchema, std::move(schema));
  projection[0] = Expression::make(K::JSONTable, std::move(table));

  auto config = std::make_shared<GeneratorConfig>(*dialect_from_type(D::PostgreSQL).generator_settings);
  config->source_dialect = D::BigQuery;
  config->pretty = true;
  config->max_text_width = 1000;  // wide enough for the columns together
  Generator g(std::move(config));
  auto text = generate(g, e);
  ASSERT_TRUE(text.ok());
  // The column spans lines: the list breaks before it.
  EXPECT_NE(text->find("COLUMNS(\n"), std::string::npos) << *text;
  EXPECT_EQ(text->find("COLUMNS(("), std::string::npos) << *text;
  EXPECT_EQ(made_up_names(*text), (std::vector<std::string>{"_u", "_u_1"})) << *text;
  // UNNEST(a) in the column, UNNEST(b) after it.
  EXPECT_LT(text->find("UNNEST(a) WITH ORDINALITY AS _u(value"), text->find("UNNEST(b) WITH ORDINALITY AS _u_1(value"))
      << *text;
}

}  // namespace
}  // namespace varilex

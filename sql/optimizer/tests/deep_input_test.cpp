// Deep and long inputs qualify and annotate without exhausting the stack, and
// the work (nodes handed to the clause transforms, types computed) grows
// linearly with the input.
#include <gtest/gtest.h>

#include <string>

#include "sql/dialects/dialect.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/qualify/scope_transform.h"
#include "sql/optimizer/types/annotator.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex::optimizer {
namespace {

std::string chain(std::size_t terms) {
  std::string sql = "SELECT a";
  for (std::size_t i = 1; i < terms; ++i) sql += " + a";
  return sql + " FROM t";
}

std::string nested_derived(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT a FROM (" + sql + ") AS d" + std::to_string(i);
  return sql;
}

std::string nested_in(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT a FROM t WHERE a IN (" + sql + ")";
  return sql;
}

// ARRAY(SELECT ...) within ARRAY(SELECT ...): a query a call holds without
// parentheses is typed once, not again from a copy at each level.
std::string nested_array_query(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT ARRAY(" + sql + ") FROM t";
  return sql;
}

struct Work {
  std::uint64_t qualify = 0;
  std::uint64_t annotate = 0;
};

// The transform visits of qualifying `sql` and the types computed annotating
// the result; fails the test when it does not qualify.
Work work(const std::string& sql) {
  const Dialect dialect = dialect_from_type(DialectType::Generic);
  ComplexityGuardOptions unlimited;
  unlimited.max_parser_depth = 100000;
  unlimited.max_ast_depth = 100000;
  unlimited.max_ast_nodes = 10000000;
  unlimited.max_parenthesis_depth = 100000;
  unlimited.max_function_call_depth = 100000;
  auto parsed = parse_sql_with_options(dialect, sql, unlimited);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  if (!parsed.ok()) return {};
  NamespaceSchema schema(DialectType::Generic);
  std::vector<std::pair<std::string, ast::DataType>> columns{{"a", ast::DataType(ast::DataType::Tag::Boolean)}};
  EXPECT_TRUE(schema.schema_add_table("t", columns).ok());
  scope_transform_visits = 0;
  auto q = rewrite_statement_for_analysis(std::move((*parsed)[0]), schema);
  EXPECT_TRUE(q.ok()) << (q.ok() ? "" : q.error().message());
  if (!q.ok()) return {};
  Work w;
  w.qualify = scope_transform_visits;
  type_evaluations = 0;
  auto outputs = annotate_statement_types(*q, &schema, DialectType::Generic);
  EXPECT_EQ(outputs.size(), 1u);
  w.annotate = type_evaluations;
  return w;
}

void expect_linear(Work small, Work large) {
  ASSERT_GT(small.qualify, 0u);
  ASSERT_GT(small.annotate, 0u);
  // Twice the input, at most a little over twice the work.
  EXPECT_LE(static_cast<double>(large.qualify), 2.2 * static_cast<double>(small.qualify))
      << small.qualify << " then " << large.qualify;
  EXPECT_LE(static_cast<double>(large.annotate), 2.2 * static_cast<double>(small.annotate))
      << small.annotate << " then " << large.annotate;
}

TEST(DeepInput, LongChain) { expect_linear(work(chain(5000)), work(chain(10000))); }

TEST(DeepInput, NestedDerivedTables) { expect_linear(work(nested_derived(500)), work(nested_derived(1000))); }

TEST(DeepInput, NestedSubqueriesInWhere) { expect_linear(work(nested_in(500)), work(nested_in(1000))); }

TEST(DeepInput, NestedQueriesHeldByCalls) {
  expect_linear(work(nested_array_query(500)), work(nested_array_query(1000)));
}

}  // namespace
}  // namespace varilex::optimizer

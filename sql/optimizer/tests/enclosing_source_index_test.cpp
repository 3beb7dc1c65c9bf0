// The index of enclosing sources answers from the scope as it is when asked:
// a scope that changed under the same address since the index was made
// (qualification rewrites scopes while it runs) is neither found naming a
// source it lost nor missing one it gained.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sql/dialects/dialect.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

// SELECT over tables t1..t<count>, each under the alias <prefix><i>.
std::string aliased_tables(const char* prefix, int count) {
  std::string sql = "SELECT 1 FROM ";
  for (int i = 1; i <= count; ++i)
    sql += (i > 1 ? ", t" : "t") + std::to_string(i) + " AS " + prefix + std::to_string(i);
  return sql;
}

struct NameCase {
  const char* key;
  bool named;
};

TEST(EnclosingSourceIndex, AnswersFromTheScopeAsItIsNow) {
  const auto dialect = dialect_from_type(DialectType::Spark);
  auto first = parse_sql(dialect, aliased_tables("x", 40));
  auto second = parse_sql(dialect, aliased_tables("y", 40));
  ASSERT_TRUE(first.ok() && second.ok());
  const QueryScope first_root = build_query_scope_no_schema(first->front(), kNoDialect);
  const QueryScope second_root = build_query_scope_no_schema(second->front(), kNoDialect);

  EnclosingSourceIndex index;
  std::optional<QueryScope> scope(build_query_scope(first_root));
  ASSERT_EQ(scope->sources.size(), 40u);
  // An aliased table is named by its alias only.
  const NameCase first_cases[] = {{"x1", true}, {"x7", true}, {"x40", true}, {"t7", false},
                                  {"y7", false}, {"x41", false}, {"x7", true}};
  for (const NameCase& c : first_cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(index.names(*scope, DialectType::Spark, c.key), c.named);
  }

  // Another scope in the same place: the sources indexed for the first are
  // gone, its own are there.
  const QueryScope* place = &*scope;
  scope.reset();
  scope.emplace(build_query_scope(second_root));
  ASSERT_EQ(&*scope, place);
  const NameCase second_cases[] = {{"x7", false}, {"y7", true}, {"x1", false}, {"y1", true}, {"y40", true},
                                   {"x7", false}};
  for (const NameCase& c : second_cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(index.names(*scope, DialectType::Spark, c.key), c.named);
  }
}

}  // namespace
}  // namespace varilex::optimizer::tests

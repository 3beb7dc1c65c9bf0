// Whether an unqualified name is ambiguous in a scope: listed by two of its
// sources or more (tables from the schema, CTEs and derived tables from their
// queries), however many names the sources list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

// Two wide tables, so that many names of a scope share some trait of the
// lookup: wide_a lists a, b, shared and a0..a39; wide_b lists c, shared and
// b0..b39.
std::string wide_schema() {
  auto columns = [](std::initializer_list<const char*> named, const char* prefix) {
    std::string out;
    for (const char* n : named) out += std::string(out.empty() ? "" : ",") + "{\"name\":\"" + n + "\"}";
    for (int i = 0; i < 40; ++i) out += ",{\"name\":\"" + std::string(prefix) + std::to_string(i) + "\"}";
    return out;
  };
  return R"({"tables":[{"name":"wide_a","columns":[)" + columns({"a", "b", "shared"}, "a") +
         R"(]},{"name":"wide_b","columns":[)" + columns({"c", "shared"}, "b") + "]}]}";
}

struct AmbiguityCase {
  const char* name;
  bool ambiguous;
};

TEST(ResolverAmbiguity, NamesListedByTwoSourcesOrMore) {
  const NamespaceSchema schema = build_namespace_schema(read_validation_schema(wide_schema()).value(), DialectType::Spark);
  auto parsed = parse_sql(dialect_from_type(DialectType::Spark),
                          "WITH q AS (SELECT 1 AS a, 2 AS only_q) "
                          "SELECT 1 FROM wide_a JOIN wide_b ON TRUE JOIN q ON TRUE "
                          "JOIN (SELECT 3 AS only_d, 4 AS c) AS d ON TRUE");
  ASSERT_TRUE(parsed.ok());
  const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
  const QueryScope scope = build_query_scope(root);
  ASSERT_EQ(scope.sources.size(), 4u);

  const AmbiguityCase kCases[] = {
      {"a", true},        // wide_a and the CTE
      {"shared", true},   // both tables
      {"c", true},        // wide_b and the derived table
      {"b", false},       // wide_a only
      {"only_q", false},  // the CTE only
      {"only_d", false},  // the derived table only
      {"a17", false},
      {"b17", false},
      {"nope", false},
      // Spark folds unquoted names to lower case: A is a.
      {"A", true},
      {"B", false},
      {"SHARED", true},
  };
  Resolver resolver(scope, schema, false);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolver.is_ambiguous(c.name), c.ambiguous);
  }
  // Every column of one table alone is listed once, asked first or after
  // the resolver has looked its providers up.
  for (int i = 0; i < 40; ++i)
    for (const char* prefix : {"a", "b"}) {
      const std::string name = prefix + std::to_string(i);
      SCOPED_TRACE(name);
      Resolver fresh(scope, schema, false);
      EXPECT_FALSE(fresh.is_ambiguous(name));
      EXPECT_FALSE(resolver.is_ambiguous(name));
      EXPECT_EQ(resolver.sources_with_column(name).size(), 1u);
      EXPECT_FALSE(resolver.is_ambiguous(name));
    }
}

// One resolver asked for many names, each once and then again (in the case
// written and in upper case, which Spark folds to the same column): the
// answers stay each name's own however many names were asked before.
TEST(ResolverAmbiguity, ManyNamesKeepTheirOwnSource) {
  const NamespaceSchema schema = build_namespace_schema(read_validation_schema(wide_schema()).value(), DialectType::Spark);
  auto parsed = parse_sql(dialect_from_type(DialectType::Spark), "SELECT 1 FROM wide_a JOIN wide_b ON TRUE");
  ASSERT_TRUE(parsed.ok());
  const QueryScope root = build_query_scope_no_schema(parsed->front(), kNoDialect);
  const QueryScope scope = build_query_scope(root);
  Resolver resolver(scope, schema, false);
  struct Expected {
    std::string name;
    const char* source;  // null: no single source
    bool ambiguous;
  };
  std::vector<Expected> cases = {{"shared", nullptr, true}, {"nope", nullptr, false}, {"c", "wide_b", false}};
  for (int i = 0; i < 40; ++i) {
    cases.push_back({"a" + std::to_string(i), "wide_a", false});
    cases.push_back({"B" + std::to_string(i), "wide_b", false});
  }
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " round " + std::to_string(round));
      bool ambiguous = !c.ambiguous;
      const std::string* source = resolver.column_source(c.name, ambiguous);
      EXPECT_EQ(ambiguous, c.ambiguous);
      if (c.source == nullptr) {
        EXPECT_EQ(source, nullptr);
      } else {
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(*source, c.source);
      }
    }
}

}  // namespace
}  // namespace varilex::optimizer::tests

// What the schema says of a column for nullability: key or not, nullable or
// not, by the path the table is asked for (a quoted part exact, a plain one
// folded by the dialect); a later table or column reached by the same path
// wins.
#include <gtest/gtest.h>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/analysis.h"

namespace varilex::analysis {
namespace {

constexpr const char* kSchema = R"({"tables":[
  {"name":"Orders","schema":"Sales","aliases":["o"],"primaryKey":["ID"],
   "columns":[{"name":"id"},{"name":"Amount","nullable":false},{"name":"note","nullable":true},{"name":"code"}]},
  {"name":"items","columns":[{"name":"sku","primaryKey":true},{"name":"qty"},{"name":"qty","nullable":false}]},
  {"name":"o","columns":[{"name":"code","nullable":true}]},
  {"name":"\"Items\"","columns":[{"name":"sku","nullable":true}]}
]})";

struct FactCase {
  const char* path;  // as table_lookup_path writes it
  const char* column;  // lower case, as the lookup is made
  const char* expected;  // "KEY NULLABLE" (true/false/absent), or "none"
};

// In PostgreSQL: plain names fold to lower case, quoted ones are exact.
const FactCase kCases[] = {
    // Each path of the first table: its name, schema.name and alias, plain
    // in any case or quoted as the folded name.
    {"orders", "id", "key absent"},
    {"Orders", "id", "key absent"},
    {"\"orders\"", "id", "key absent"},
    {"sales.orders", "amount", "plain false"},
    {"SALES.Orders", "amount", "plain false"},
    {"o", "note", "plain true"},
    {"orders", "code", "plain absent"},
    // The later table reached by o wins for the column it has, not for others.
    {"o", "code", "plain true"},
    {"o", "id", "key absent"},
    // The later of two columns of one name wins; a key flag of the column.
    {"items", "qty", "plain false"},
    {"items", "sku", "key absent"},
    // A quoted name is its own table: "Items" is not items, nor is the
    // quoted "Orders" the table Orders (folded to orders).
    {"\"Items\"", "sku", "plain true"},
    {"ITEMS", "sku", "key absent"},
    {"\"Orders\"", "id", "none"},
    {"sales", "id", "none"},
    {"items", "nope", "none"},
};

TEST(SchemaColumnFacts, ByEachPathLastWins) {
  const optimizer::ValidationSchema schema = optimizer::read_validation_schema(kSchema).value();
  const optimizer::NamespaceSchema names = optimizer::build_namespace_schema(schema, DialectType::PostgreSQL);
  const SchemaColumnFacts facts(schema, names);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + "." + c.column);
    auto fact = facts.find(c.path, c.column);
    std::string shown = "none";
    if (fact)
      shown = std::string(fact->first ? "key" : "plain") + " " +
              (fact->second ? (*fact->second ? "true" : "false") : "absent");
    EXPECT_EQ(shown, c.expected);
  }
}

// Analyses one after the other against schemas of the same table names
// share what those names give (the namespace, the index of table keys), but
// each reads its own columns' facts: a key or NOT NULL column is not null,
// a nullable one may be, and a column the schema says nothing of is unknown.
TEST(SchemaColumnFacts, EachAnalysisReadsItsOwnSchemasFacts) {
  constexpr const char* kSql = "SELECT id, amount FROM sales.orders";
  struct Step {
    const char* schema;
    Nullability id;
    Nullability amount;
    bool shared;  // through QueryAnalysisOptions::shared_schema
  };
  const Step kSteps[] = {
      {R"({"tables":[{"name":"orders","schema":"sales","primaryKey":["id"],
           "columns":[{"name":"id"},{"name":"amount","nullable":false}]}]})",
       Nullability::NonNull, Nullability::NonNull, false},
      {R"({"tables":[{"name":"orders","schema":"sales",
           "columns":[{"name":"id","nullable":true},{"name":"amount","nullable":true}]}]})",
       Nullability::Nullable, Nullability::Nullable, false},
      {R"({"tables":[{"name":"orders","schema":"sales",
           "columns":[{"name":"id"},{"name":"amount","primaryKey":true}]}]})",
       Nullability::Unknown, Nullability::NonNull, true},
      {R"({"tables":[{"name":"orders","schema":"sales",
           "columns":[{"name":"id","nullable":false},{"name":"amount"}]}]})",
       Nullability::NonNull, Nullability::Unknown, true},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.schema);
    QueryAnalysisOptions options;
    optimizer::ValidationSchema schema = optimizer::read_validation_schema(step.schema).value();
    if (step.shared)
      options.shared_schema = std::make_shared<const optimizer::ValidationSchema>(std::move(schema));
    else
      options.schema = std::move(schema);
    auto analysis = analyze_query_sql(kSql, options, AnalysisMode::Full);
    ASSERT_TRUE(analysis.ok());
    ASSERT_EQ(analysis->projections.size(), 2u);
    EXPECT_EQ(analysis->projections[0].nullability, step.id);
    EXPECT_EQ(analysis->projections[1].nullability, step.amount);
  }
}

}  // namespace
}  // namespace varilex::analysis

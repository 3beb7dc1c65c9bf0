// What the schema says of a column for nullability: key or not, nullable or
// not, by each of a table's keys; a later table or column of the same key
// and name wins.
#include <gtest/gtest.h>

#include "sql/analysis/analysis_internal.h"

namespace varilex::analysis {
namespace {

constexpr const char* kSchema = R"({"tables":[
  {"name":"Orders","schema":"Sales","aliases":["o"],"primaryKey":["ID"],
   "columns":[{"name":"id"},{"name":"Amount","nullable":false},{"name":"note","nullable":true},{"name":"code"}]},
  {"name":"items","columns":[{"name":"sku","primaryKey":true},{"name":"qty"},{"name":"qty","nullable":false}]},
  {"name":"o","columns":[{"name":"code","nullable":true}]}
]})";

struct FactCase {
  const char* table_key;
  const char* column;  // lower case, as the lookup is made
  const char* expected;  // "KEY NULLABLE" (true/false/absent), or "none"
};

const FactCase kCases[] = {
    // Each key of the first table: its name, schema.name and alias.
    {"orders", "id", "key absent"},
    {"sales.orders", "amount", "plain false"},
    {"o", "note", "plain true"},
    {"orders", "code", "plain absent"},
    // The later table keyed o wins for the column it has, not for others.
    {"o", "code", "plain true"},
    {"o", "id", "key absent"},
    // The later of two columns of one name wins; a key flag of the column.
    {"items", "qty", "plain false"},
    {"items", "sku", "key absent"},
    // Keys are lower case: a key written otherwise names nothing.
    {"Orders", "id", "none"},
    {"sales", "id", "none"},
    {"items", "nope", "none"},
};

TEST(SchemaColumnFacts, ByEachKeyLastWins) {
  const optimizer::ValidationSchema schema = optimizer::read_validation_schema(kSchema).value();
  const SchemaColumnFacts facts(schema);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.table_key) + "." + c.column);
    auto fact = facts.find(c.table_key, c.column);
    std::string shown = "none";
    if (fact)
      shown = std::string(fact->first ? "key" : "plain") + " " +
              (fact->second ? (*fact->second ? "true" : "false") : "absent");
    EXPECT_EQ(shown, c.expected);
  }
}

}  // namespace
}  // namespace varilex::analysis

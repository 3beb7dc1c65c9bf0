/*
 * Checks when plain_schema_match accepts two table lists as the same simple schema, in which case
 * it returns its first argument, and when it gives null.
 */
#include "native/services/validation/schema_match.h"

#include <gtest/gtest.h>

namespace vantrel::validation {
namespace {

std::vector<SchemaTable> tables(std::string_view json) {
  auto schema = varilex::optimizer::read_validation_schema(json);
  EXPECT_TRUE(schema.ok()) << schema.error();
  return schema.value().tables;
}

TEST(PlainSchemaMatch, Cases) {
  const auto orders = tables(R"({"tables":[{"name":"Orders","columns":[{"name":"ID","type":"INT"},{"name":"amount"}]}]})");
  const auto same = tables(R"({"tables":[{"name":"orders","columns":[{"name":"id"},{"name":"AMOUNT","nullable":true}]}]})");
  const auto swapped = tables(R"({"tables":[{"name":"orders","columns":[{"name":"AMOUNT"},{"name":"id"}]}]})");
  const auto unique = tables(R"({"tables":[{"name":"orders","columns":[{"name":"id","unique":true}]}]})");
  const auto keyed = tables(R"({"tables":[{"name":"orders","columns":[{"name":"id"}],"primaryKey":["id"]}]})");
  const auto twice = tables(R"({"tables":[{"name":"orders","columns":[{"name":"id"},{"name":"amount"}]},
                                          {"name":"ORDERS","columns":[{"name":"x"}]}]})");
  const auto x_first = tables(R"({"tables":[{"name":"orders","columns":[{"name":"x"}]},
                                            {"name":"orders","columns":[{"name":"id"},{"name":"amount"}]}]})");
  const std::vector<SchemaTable> empty;

  // A missing first list never matches, whatever the second holds.
  EXPECT_EQ(plain_schema_match(nullptr, &orders), nullptr);
  EXPECT_EQ(plain_schema_match(&empty, &empty), &empty);
  // With no second list, only the first has to qualify; unique below fails this even alone.
  EXPECT_EQ(plain_schema_match(&orders, nullptr), &orders);
  // Names are compared without case, and differences in type or nullable are ignored: ID INT
  // matches id, and amount matches a nullable AMOUNT.
  EXPECT_EQ(plain_schema_match(&orders, &same), &orders);
  // Column order counts, though both lists hold the same names.
  EXPECT_EQ(plain_schema_match(&orders, &swapped), nullptr);
  // A unique column rules a schema out even against itself, and so does a primary key in the
  // second list below.
  EXPECT_EQ(plain_schema_match(&unique, &unique), nullptr);
  EXPECT_EQ(plain_schema_match(&unique, nullptr), nullptr);
  EXPECT_EQ(plain_schema_match(&orders, &keyed), nullptr);
  EXPECT_EQ(plain_schema_match(&orders, &empty), nullptr);
  // Only the first of two tables of one name is compared.
  // Only the first table of a name in the second list is compared: orders
  // (x) meets orders (id, amount), never ORDERS (x).
  EXPECT_EQ(plain_schema_match(&x_first, &twice), nullptr);
  // Even the same list fails: its second table, ORDERS (x), is looked up by name and meets orders
  // (id, amount) first.
  EXPECT_EQ(plain_schema_match(&twice, &twice), nullptr);
}

}  // namespace
}  // namespace vantrel::validation

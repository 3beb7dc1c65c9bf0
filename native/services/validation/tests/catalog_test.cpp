/*
 * Covers the two ways a binding catalog yields a schema: binding references against its relations,
 * optionally with a registered override, and looking up relations stored by an analysis update.
 * The catalog is changed in place by registrations and updates, so the order of calls within each
 * test matters. Name folding under quoted_ignore_case is checked on the second path.
 */
#include "native/services/validation/catalog.h"

#include <gtest/gtest.h>

namespace vantrel::validation {
namespace {

BindingCatalog catalog(bool quoted_ignore_case = false) {
  CatalogInput input;
  input.dialect = "duckdb";
  input.quoted_ignore_case = quoted_ignore_case;
  input.relations = {{"orders", {{"id", "INT"}}}};
  auto c = new_binding_catalog(input);
  EXPECT_TRUE(c.ok());
  return std::move(c.value());
}

// Shortens a schema to "table:column count" strings, so "orders:1" is the table orders with one
// column.
std::vector<std::string> names(const ValidationSchema& s) {
  std::vector<std::string> out;
  for (const auto& t : s.tables) out.push_back(t.name + ":" + std::to_string(t.columns.size()));
  return out;
}

TEST(BindingCatalog, BindAgainstOverrides) {
  BindingCatalog c = catalog();
  // The flag marks a reference the catalog must know: events is false and binds with zero columns,
  // while nope below is true and fails.
  const std::vector<RelationReference> refs = {{"orders", true}, {"events", false}};
  auto plain = bind_query_against_catalog(c, refs, std::nullopt);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(names(plain.value()), (std::vector<std::string>{"orders:1", "events:0"}));
  EXPECT_EQ(plain.value().strict, std::optional<bool>(true));
  // The return value is the index to bind with later, counted from 0. An empty override still
  // takes an index.
  EXPECT_EQ(register_catalog_override(c, {{"events", {{"a", std::nullopt}, {"b", "INT"}}}}), 0u);
  EXPECT_EQ(register_catalog_override(c, {}), 1u);
  auto overridden = bind_query_against_catalog(c, refs, 0);
  ASSERT_TRUE(overridden.ok());
  EXPECT_EQ(names(overridden.value()), (std::vector<std::string>{"orders:1", "events:2"}));
  EXPECT_EQ(overridden.value().tables[1].columns[0].type, "UNKNOWN");
  // Two overrides exist, at 0 and 1, so 2 is the first index out of range.
  auto bad = bind_query_against_catalog(c, refs, 2);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid native binding override");
  auto missing = bind_query_against_catalog(c, {{"nope", true}}, 0);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "binding catalog has no relation nope");
}

TEST(BindingCatalog, AnalysisSchemaAndAliases) {
  BindingCatalog c = catalog(true);
  EXPECT_EQ(analysis_schema_for_references(c, {{"r", "x"}}), std::nullopt);
  // The second list sets the result's columns and their order, b, a, c; types are looked up by
  // name in the first. c has no entry there, so its type becomes UNKNOWN.
  update_catalog_analysis(c, {{"r", {{{"a", "INT"}, {"b", "TEXT"}}, {{"b", "nullable"}, {"a", "non_null"}, {"c", std::nullopt}}}},
                              {"empty", {{{"a", "INT"}}, {}}}});
  const SchemaTable& r = c.analysis_relations.at("r");
  EXPECT_EQ(r.name, "R");
  ASSERT_EQ(r.columns.size(), 3u);
  EXPECT_EQ(r.columns[0].name, "b");
  EXPECT_EQ(r.columns[0].type, "TEXT");
  EXPECT_EQ(r.columns[0].nullable, std::optional<bool>(true));
  EXPECT_EQ(r.columns[1].nullable, std::optional<bool>(false));
  EXPECT_EQ(r.columns[2].type, "UNKNOWN");
  EXPECT_EQ(r.columns[2].nullable, std::nullopt);
  // Only r comes back: empty was stored with no analysed columns and none was never stored. The
  // alias replaces the name and keeps its lower case here.
  auto schema = analysis_schema_for_references(c, {{"empty", "e"}, {"r", "alias"}, {"none", "n"}});
  ASSERT_TRUE(schema);
  EXPECT_EQ(names(*schema), (std::vector<std::string>{"alias:3"}));
  EXPECT_EQ(schema->strict, std::nullopt);

  std::vector<SchemaTable> tables(2);
  // Tables and references are paired by position. orders has no alias and keeps the name it had,
  // while ev is folded to upper case.
  apply_binding_aliases(c, tables, {{"orders", true}, {"events", false}}, {{"events", "ev"}});
  EXPECT_EQ(tables[0].name, "");
  EXPECT_EQ(tables[1].name, "EV");
}

}  // namespace
}  // namespace vantrel::validation

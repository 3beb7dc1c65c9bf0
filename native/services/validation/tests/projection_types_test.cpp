/*
 * Exercises the inference of output column names and types from a parsed query, along with the
 * type helpers it rests on. Most cases parse SQL, run infer_relation_columns over known relations
 * and compare the whole column list, so names, types and order are all pinned. Two outcomes must
 * not be confused: an empty optional means the type cannot be told, while a marker string means
 * the value is a plain NULL. The last test uses the same rules to compare one projection with a
 * declared type.
 */
#include "native/services/validation/projection_types.h"

#include <gtest/gtest.h>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace vantrel::validation {
namespace {

using varilex::DialectType;

// The marker for a NULL projection; it gives way to a real type when merged, which an unknown type
// does not.
const TypeText kNull = std::string(kNullTypeMarker);

std::vector<InferredColumn> infer(std::string_view sql, const std::vector<KnownRelation>& relations,
                                  const std::unordered_map<std::string, std::string>& functions = {},
                                  DialectType dialect = DialectType::DuckDB, bool* fallback = nullptr) {
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(dialect), sql);
  EXPECT_TRUE(parsed.ok()) << sql;
  // Without a parsed statement there is nothing to index below, so the helper returns no columns
  // after recording the failure.
  if (!parsed.ok()) return {};
  InferredRelation r = infer_relation_columns(parsed.value()[0], relations, functions, dialect);
  if (fallback != nullptr) *fallback = r.used_fallback;
  return r.columns;
}

// id is in both relations as INT and INTEGER, two spellings of one canonical type, which the USING
// case needs. x has no declared type, so whatever reads it directly stays unknown.
const std::vector<KnownRelation> kOrders = {{"orders", {{"id", "INT"}, {"amount", "DECIMAL(10,2)"}, {"name", "VARCHAR(20)"}, {"code", "INT"}}},
                                            {"other", {{"id", "INTEGER"}, {"x", std::nullopt}}}};

TEST(ProjectionTypes, TypeNames) {
  // Spaces are removed and a bare VARCHAR counts as TEXT, but a length keeps the type apart:
  // VARCHAR(10) stays as it is.
  EXPECT_EQ(canonical_type_name("var char"), "TEXT");
  EXPECT_EQ(canonical_type_name("Varchar(10)"), "VARCHAR(10)");
  EXPECT_EQ(canonical_type_name("int"), "INT");
  // Types that agree canonically merge, and the result keeps the first one's spelling.
  EXPECT_EQ(merge_column_types("varchar", "STRING"), TypeText("varchar"));
  EXPECT_EQ(merge_column_types("INT", "INTEGER"), TypeText("INT"));
  // There is no widening: INT and BIGINT are different types, so the merge gives no answer.
  EXPECT_EQ(merge_column_types("INT", "BIGINT"), std::nullopt);
  EXPECT_EQ(merge_column_types(kNull, std::nullopt), std::nullopt);
  // Two NULLs merge to unknown, not to another NULL marker.
  EXPECT_EQ(merge_column_types(kNull, kNull), std::nullopt);
  EXPECT_EQ(merge_column_types(kNull, "INT"), TypeText("INT"));
  const RelationColumns columns = {{"Id", "A"}, {"id", "B"}};
  // An exact spelling wins even when it comes second. ID below matches neither exactly and gets
  // the first match that ignores case, Id with type A.
  EXPECT_EQ(lookup_relation_column(columns, "id"), std::optional<TypeText>("B"));
  EXPECT_EQ(lookup_relation_column(columns, "ID"), std::optional<TypeText>("A"));
  EXPECT_EQ(lookup_relation_column(columns, "x"), std::nullopt);
  EXPECT_TRUE(is_text_type("VARCHAR(20)"));
  // The test expects a name already in upper case and does no folding itself.
  EXPECT_FALSE(is_text_type("varchar"));
}

TEST(ProjectionTypes, Projections) {
  EXPECT_EQ(infer("select id, amount > 0 as positive, null as nothing from orders", kOrders),
            (std::vector<InferredColumn>{{"id", "INT"}, {"positive", "BOOLEAN"}, {"nothing", kNull}}));
  // x is not a column of orders, yet the cast's target alone settles the type. The space in
  // decimal(10, 2) is gone from the result.
  EXPECT_EQ(infer("select cast(x as varchar(12)) as v, cast(x as decimal(10, 2)) as d from orders", kOrders),
            (std::vector<InferredColumn>{{"v", "VARCHAR(12)"}, {"d", "DECIMAL(10,2)"}}));
  // The null branch yields to amount, and coalesce(null, id, code) merges two INTs. In
  // coalesce(id, amount), INT meets DECIMAL(10,2), so the type is unknown.
  EXPECT_EQ(infer("select case when id > 1 then null else amount end as c, coalesce(null, id, code) as k, "
                  "coalesce(id, amount) as m from orders",
                  kOrders),
            (std::vector<InferredColumn>{{"c", "DECIMAL(10,2)"}, {"k", "INT"}, {"m", std::nullopt}}));
  // Concatenation is TEXT only when both sides are text; id is an INT, so u stays unknown.
  EXPECT_EQ(infer("select 'a' || name as t, 'a' || id as u from orders", kOrders),
            (std::vector<InferredColumn>{{"t", "TEXT"}, {"u", std::nullopt}}));
}

TEST(ProjectionTypes, SourcesAndUsing) {
  // id is in both: ambiguous, unless USING joins it with the same canonical type.
  EXPECT_EQ(infer("select id from orders, other", kOrders), (std::vector<InferredColumn>{{"id", std::nullopt}}));
  // INT and INTEGER agree canonically, so the joined id is one column and takes the spelling from
  // orders.
  EXPECT_EQ(infer("select id from orders join other using (id)", kOrders),
            (std::vector<InferredColumn>{{"id", "INT"}}));
  EXPECT_EQ(infer("select o.amount, x.x from orders o join other x on true", kOrders),
            (std::vector<InferredColumn>{{"amount", "DECIMAL(10,2)"}, {"x", std::nullopt}}));
}

TEST(ProjectionTypes, StarsCtesValuesAndSetOperations) {
  bool fallback = false;
  // The replacement keeps the place of name in the star and takes its type from the function map,
  // whose key is in upper case although the SQL writes upper.
  EXPECT_EQ(infer("select * exclude (amount) replace (upper(name) as name) from orders", kOrders,
                  {{"UPPER", "VARCHAR"}}, DialectType::Snowflake, &fallback),
            (std::vector<InferredColumn>{{"id", "INT"}, {"name", "VARCHAR"}, {"code", "INT"}}));
  EXPECT_FALSE(fallback);
  // Without a return type for UPPER the library's annotation is the fallback.
  infer("select * replace (upper(name) as name) from orders", kOrders, {}, DialectType::Snowflake, &fallback);
  EXPECT_TRUE(fallback);
  // RENAME changes only the name; the column keeps its type and its place.
  EXPECT_EQ(infer("select o.* rename (id as k) from orders o", kOrders, {}, DialectType::Snowflake),
            (std::vector<InferredColumn>{{"k", "INT"}, {"amount", "DECIMAL(10,2)"}, {"name", "VARCHAR(20)"},
                                         {"code", "INT"}}));
  // DuckDB names a VALUES list's columns col0, col1, ...; PostgreSQL column1, ....
  const auto values = infer("values (1, null), (2, 'x')", {});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "col0");
  EXPECT_EQ(values[1].name, "col1");
  // The two rows are merged, and NULL with NULL gives unknown; a single row, as in the cases
  // below, keeps the marker.
  EXPECT_EQ(infer("values (null), (null)", {}), (std::vector<InferredColumn>{{"col0", std::nullopt}}));
  // The alias list is shorter than the row: it names the first column, and the second falls back
  // to its default name.
  EXPECT_EQ(infer("select * from (values (null, null)) as v(a)", {}),
            (std::vector<InferredColumn>{{"a", kNull}, {"col1", kNull}}));
  const auto pg = infer("values (1, null)", {}, {}, DialectType::PostgreSQL);
  ASSERT_EQ(pg.size(), 2u);
  EXPECT_EQ(pg[1].name, "column2");
  EXPECT_EQ(infer("select * from (values (null)) as v(a)", {}), (std::vector<InferredColumn>{{"a", kNull}}));
  // The CTE hides the known relation of the same name, so z is found and no column of the real
  // orders appears. The expected type is itself inferred, so the test does not fix how a literal
  // is typed.
  EXPECT_EQ(infer("with orders as (select 1 as z) select * from orders", kOrders),
            (std::vector<InferredColumn>{{"z", infer("select 1 as z", {})[0].type}}));
  // One column against two cannot be paired by position, so the whole result is empty.
  EXPECT_TRUE(infer("select id from orders union all select id, code from orders", kOrders).empty());
  // BY NAME pairs id with id despite the different order and count, then appends code, which only
  // the right side has.
  EXPECT_EQ(infer("select id from orders union all by name select code, id from orders", kOrders),
            (std::vector<InferredColumn>{{"id", "INT"}, {"code", "INT"}}));
  // A table that is neither known nor a CTE adds no source.
  EXPECT_EQ(infer("select q from unknown_table", kOrders), (std::vector<InferredColumn>{{"q", std::nullopt}}));
}

}  // namespace
}  // namespace vantrel::validation

namespace vantrel::validation {
namespace {

// A projection against a declared type: compared canonically, a NULL never
// differs, one whose type the rules cannot tell always does (a bare column
// stands outside any query here).
TEST(ProjectionTypes, ProjectionTypeDiffers) {
  // The key is in upper case while the cases call my_fn, so the lookup must fold the name.
  const std::unordered_map<std::string, std::string> functions = {{"MY_FN", "INTEGER"}};
  struct Case {
    std::string declared;
    std::string projection;
    bool differs;
  };
  // The cases show which differences count. Case, aliases, parentheses and the space in
  // DECIMAL(10, 2) do not, and VARCHAR equals TEXT; a length does, so VARCHAR(10) differs from
  // VARCHAR(12). A function missing from the map has no known type and therefore differs.
  const Case cases[] = {
      {"INT", "NULL AS x", false},
      {"DATE", "((NULL)) AS x", false},
      {"BOOLEAN", "a > 0 AS flag", false},
      {"boolean", "(a > 0)", false},
      {"INT", "a > 0", true},
      {"TEXT", "CAST(a AS VARCHAR) AS v", false},
      {"VARCHAR(10)", "CAST(a AS VARCHAR(12))", true},
      {"VARCHAR(12)", "CAST(a AS VARCHAR(12))", false},
      {"INTEGER", "CAST(a AS INT)", false},
      {"DECIMAL(10, 2)", "CAST(a AS DECIMAL(10,2)) AS d", false},
      {"INT", "a AS id", true},
      {"INT", "t.a", true},
      {"int", "my_fn(a)", false},
      {"DATE", "my_fn(a) AS d", true},
      {"INT", "other_fn(a)", true},
  };
  for (const Case& c : cases) {
    auto parsed = varilex::parse_sql(varilex::dialect_from_type(DialectType::DuckDB), "SELECT " + c.projection);
    ASSERT_TRUE(parsed.ok()) << c.projection;
    const auto* select = parsed.value()[0].get_if<varilex::ast::Select>();
    // This has to stop the test, since the next statement dereferences select and reads its first
    // expression.
    ASSERT_TRUE(select != nullptr && select->expressions.size() == 1) << c.projection;
    EXPECT_EQ(projection_type_differs(c.declared, functions, DialectType::DuckDB, select->expressions[0]), c.differs)
        << c.declared << " vs " << c.projection;
  }
  // The type itself, through the wrappers.
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(DialectType::DuckDB), "SELECT (CAST(a AS DATE)) AS d");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(infer_projection_type(functions, DialectType::DuckDB,
                                  parsed.value()[0].as<varilex::ast::Select>().expressions[0]),
            TypeText("DATE"));
}

}  // namespace
}  // namespace vantrel::validation

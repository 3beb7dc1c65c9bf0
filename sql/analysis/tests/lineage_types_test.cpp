// Lineage views and their entry points; and the type the node of a column
// an UNNEST produces carries where the tree knows it: the element type of
// the array argument, BIGINT for the offset or ordinality column, nothing
// for other table functions.
#include <gtest/gtest.h>

#include "sql/analysis/analysis_internal.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {
namespace {

constexpr const char* kSchema =
    R"({"tables":[{"name":"t","columns":[{"name":"arr","type":"ARRAY<INT>"},{"name":"s","type":"STRING"}]}]})";

struct TypeCase {
  DialectType dialect;
  const char* sql;
  std::uint64_t position;  // the output column traced
  const char* type;        // the type on the table function's column node, "-" for none
};

// BigQuery's INT is its INT64: the elements are BIGINT.
const TypeCase kCases[] = {
    {DialectType::BigQuery, "SELECT x FROM t, UNNEST(t.arr) AS x", 0, "BIGINT"},
    {DialectType::BigQuery, "SELECT pos FROM t, UNNEST(t.arr) AS x WITH OFFSET AS pos", 0, "BIGINT"},
    {DialectType::BigQuery, "SELECT x FROM t, UNNEST(t.arr) AS x WITH OFFSET AS pos", 0, "BIGINT"},
    {DialectType::BigQuery, "SELECT X FROM t, UNNEST(t.arr) AS x", 0, "BIGINT"},
    // The argument's type is not known: the element type is Unknown.
    {DialectType::BigQuery, "SELECT x FROM t, UNNEST(t.nope) AS x", 0, "-"},
    // A FLATTEN names its columns but gives them no type.
    {DialectType::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr) f", 0, "-"},
};

std::string virtual_node_type(const LineageContext& lineage, NodeIndex root) {
  std::vector<NodeIndex> stack{root};
  while (!stack.empty()) {
    const LineageNode& n = lineage.node(stack.back());
    stack.pop_back();
    if (n.kind == SourceKind::Virtual && n.expression() != nullptr && n.expression()->is(ExpressionKind::Column)) {
      const ast::DataType* type = ast::inferred_type_of(*n.expression());
      if (type == nullptr || type->tag() == ast::DataType::Tag::Unknown) return "-";
      // Written in the generic dialect, whatever the query's.
      return data_type_sql(*type, DialectType::Generic).value_or("?");
    }
    for (NodeIndex c : n.downstream) stack.push_back(c);
  }
  return "no table function node";
}

TEST(LineageTypes, TableFunctionColumns) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sql);
    auto statement = parse_one_statement(c.sql, c.dialect, std::nullopt);
    ASSERT_TRUE(statement.ok());
    auto schema = optimizer::shared_namespace_schema(optimizer::read_validation_schema(kSchema).value(), c.dialect);
    optimizer::annotate_statement_types(*statement, schema.get(), c.dialect);
    const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
    ScopeLineage view = build_scope_lineage(root, c.dialect, schema.get());
    auto node = trace_scope_output(view, c.position);
    ASSERT_TRUE(node.ok());
    EXPECT_EQ(virtual_node_type(*view.context, *node), c.type);
  }
}

// The entry points of a view: the one column of the root's n-th scalar
// subquery, and a column read through a named source.
TEST(LineageViews, ScalarSubqueriesAndSourceColumns) {
  auto statement = parse_one_statement("SELECT (SELECT MAX(s) FROM t) AS m, (SELECT 1) AS k, d.y FROM "
                                       "(SELECT arr AS y FROM t) AS d",
                                       DialectType::Generic, std::nullopt);
  ASSERT_TRUE(statement.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  ScopeLineage view = build_scope_lineage(root, DialectType::Generic, nullptr);
  auto first = trace_scalar_subquery_output(view, 0);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(view.context->leaf_sources(*first).size(), 1u);
  EXPECT_EQ(view.context->leaf_sources(*first).front().column, "s");
  EXPECT_EQ(view.context->leaf_sources(*first).front().table, "t");
  // The second subquery reads no column.
  auto second = trace_scalar_subquery_output(view, 1);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(view.context->leaf_sources(*second).empty());
  auto past = trace_scalar_subquery_output(view, 2);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(to_string(past.error()), "Internal error: missing scalar subquery scope");
  // d.y is t.arr under another name.
  const NodeIndex y = trace_source_column(view, "d", "y");
  ASSERT_EQ(view.context->leaf_sources(y).size(), 1u);
  EXPECT_EQ(view.context->leaf_sources(y).front().column, "arr");
  EXPECT_EQ(view.context->leaf_sources(y).front().table, "t");
  // A view rooted at the derived table traces its own output; a scope of
  // another tree has no view.
  std::optional<ScopeLineage> derived = scope_lineage_view(view, root.derived_table_scopes.front());
  ASSERT_TRUE(derived.has_value());
  auto out = trace_scope_output(*derived, 0);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(view.context->leaf_sources(*out).front().column, "arr");
  const optimizer::QueryScope other = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  EXPECT_FALSE(scope_lineage_view(view, other).has_value());
}

// A CTE's column list names the columns of the set operation behind it: a
// column traced by that name reaches the operation's step under the same
// name, which the step keeps (the name asked for does not outlive the
// trace), and the operands' columns below it.
TEST(LineageViews, CteColumnListOverSetOperation) {
  auto statement = parse_one_statement(
      "WITH c(a_column_with_a_long_name) AS (SELECT x FROM t UNION ALL SELECT y FROM u) "
      "SELECT a_column_with_a_long_name FROM c",
      DialectType::Generic, std::nullopt);
  ASSERT_TRUE(statement.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  ScopeLineage view = build_scope_lineage(root, DialectType::Generic, nullptr);
  const NodeIndex start = trace_source_column(view, "c", "a_column_with_a_long_name");
  const LineageNode& first = view.context->node(start);
  ASSERT_EQ(first.downstream.size(), 1u);
  const LineageNode& operation = view.context->node(first.downstream.front());
  EXPECT_EQ(operation.name, "a_column_with_a_long_name");
  std::vector<std::string> columns;
  for (const auto& s : view.context->leaf_sources(start)) columns.push_back(s.table.value_or("?") + "." + s.column);
  EXPECT_EQ(columns, (std::vector<std::string>{"t.x", "u.y"}));
}

// The sources an output column is traced to, each once, as table.column:
// names are matched in the dialect's compared form (an alias written in
// another letter case, in a short or a long select list), a column read
// twice is one source, and a star is the star of its source.
struct SourceCase {
  std::string sql;
  std::uint64_t position;
  std::vector<std::string> sources;
  DialectType dialect = DialectType::Generic;
};

std::string wide_select_with_lateral_alias() {
  // More items than a short list compares in turn: the alias is looked up.
  std::string sql = "SELECT a AS Base";
  for (int i = 1; i <= 20; ++i) sql += ", c" + std::to_string(i);
  return sql + ", base + 1 AS next FROM t";
}

TEST(LineageViews, SourcesOfOutputColumns) {
  const SourceCase cases[] = {
      {"WITH c AS (SELECT y AS LowerMe FROM t) SELECT LOWERME FROM c", 0, {"t.y"}},
      {"SELECT d.Total FROM (SELECT SUM(x) AS TOTAL FROM t) AS d", 0, {"t.x"}},
      {"SELECT a + a AS s FROM t", 0, {"t.a"}},
      {"WITH c AS (SELECT a, a AS b FROM t) SELECT a + b FROM c", 0, {"t.a"}},
      {"WITH c AS (SELECT a AS p, b AS q FROM t) SELECT q + p + q FROM c", 0, {"t.b", "t.a"}},
      // An earlier item's alias, by a name in another case, where the
      // dialect lets an item read it and in the generic dialect; elsewhere,
      // with no schema to say t lacks it, the name is t's column.
      {"SELECT a AS Base, base + 1 AS next FROM t", 1, {"t.a"}, DialectType::DuckDB},
      {wide_select_with_lateral_alias(), 21, {"t.a"}, DialectType::DuckDB},
      {"SELECT a AS Base, base + 1 AS next FROM t", 1, {"t.a"}},
      {wide_select_with_lateral_alias(), 21, {"t.a"}},
      {"SELECT a AS Base, base + 1 AS next FROM t", 1, {"t.base"}, DialectType::PostgreSQL},
      // An alias of the name after the item is none it can read.
      {"SELECT base + 1 AS next, a AS Base FROM t", 0, {"t.base"}, DialectType::DuckDB},
      {wide_select_with_lateral_alias(), 21, {"t.base"}, DialectType::PostgreSQL},
      // A name only the star's one source can supply is that source's column.
      {"SELECT d.x FROM (SELECT * FROM t) AS d", 0, {"t.x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto statement = parse_one_statement(c.sql, c.dialect, std::nullopt);
    ASSERT_TRUE(statement.ok());
    const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
    ScopeLineage view = build_scope_lineage(root, c.dialect, nullptr);
    auto node = trace_scope_output(view, c.position);
    ASSERT_TRUE(node.ok());
    std::vector<std::string> sources;
    for (const auto& s : view.context->leaf_sources(*node)) sources.push_back(s.table.value_or("?") + "." + s.column);
    EXPECT_EQ(sources, c.sources);
  }
  // A star read by its name is the star of each source it covers.
  auto statement = parse_one_statement("SELECT * FROM t, u AS v", DialectType::Generic, std::nullopt);
  ASSERT_TRUE(statement.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  ScopeLineage view = build_scope_lineage(root, DialectType::Generic, nullptr);
  auto star = view.context->trace_named(view.root, "*");
  ASSERT_TRUE(star.ok());
  std::vector<std::string> sources;
  for (const auto& s : view.context->leaf_sources(*star)) sources.push_back(s.table.value_or("?") + "." + s.column);
  EXPECT_EQ(sources, (std::vector<std::string>{"t.*", "u.*"}));
}

// A select item read past a star (whose columns are unknown here) is traced
// by its place in the list; the same item asked for again is the same tree,
// an item the list does not have is no trace, however often asked, and no
// output position stands for an item past the star.
TEST(LineageViews, ItemTracesPastAStar) {
  auto statement = parse_one_statement("SELECT *, a + 1 AS b, c FROM t", DialectType::Generic, std::nullopt);
  ASSERT_TRUE(statement.ok());
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  ScopeLineage view = build_scope_lineage(root, DialectType::Generic, nullptr);
  auto sources_of = [&](NodeIndex node) {
    std::vector<std::string> out;
    for (const auto& s : view.context->leaf_sources(node)) out.push_back(s.table.value_or("?") + "." + s.column);
    return out;
  };
  auto b = view.context->trace_item(view.root, 1);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(sources_of(*b), (std::vector<std::string>{"t.a"}));
  auto c = view.context->trace_item(view.root, 2);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(sources_of(*c), (std::vector<std::string>{"t.c"}));
  auto again = view.context->trace_item(view.root, 1);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *b);
  EXPECT_FALSE(view.context->trace_item(view.root, 3).ok());
  EXPECT_FALSE(view.context->trace_item(view.root, 3).ok());
  // Output position 1 is not item 1: the star's width is not known.
  EXPECT_FALSE(view.context->trace_output(view.root, 1).ok());
}

// The functions an output column can be computed by: a call (of a function
// the parser knows no form of), the aggregates SUM, AVG, MIN and MAX,
// string aggregation and the date functions are; COUNT, operators, CASE,
// COALESCE, casts, columns and literals are not. is_transform_function
// judges a node as classify_transform_function does.
struct TransformCase {
  const char* item;
  bool recognised;
};

const TransformCase kTransformCases[] = {
    {"f(x)", true},
    {"g(x, 1)", true},
    {"SUM(x)", true},
    {"AVG(x)", true},
    {"MIN(x)", true},
    {"MAX(x)", true},
    {"STRING_AGG(s, ',')", true},
    {"DATE_ADD(d, 1)", true},
    {"DATEDIFF(d, e)", true},
    {"DATE_TRUNC('month', d)", true},
    {"EXTRACT(YEAR FROM d)", true},
    {"COUNT(x)", false},
    {"x + 1", false},
    {"-x", false},
    {"CAST(x AS INT)", false},
    {"CASE WHEN x > 1 THEN s ELSE t END", false},
    {"COALESCE(x, 0)", false},
    {"'a'", false},
    {"x", false},
};

TEST(TransformFunctions, RecognisedKinds) {
  for (const auto& c : kTransformCases) {
    SCOPED_TRACE(c.item);
    auto statement = parse_one_statement(std::string("SELECT ") + c.item + " FROM t", DialectType::Spark, std::nullopt);
    ASSERT_TRUE(statement.ok());
    const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
    const Expression& item = statement->as<ast::Select>().expressions.at(0);
    EXPECT_EQ(is_transform_function(item), c.recognised);
    EXPECT_EQ(classify_transform_function(item, root, DialectType::Spark).has_value(), c.recognised);
  }
}

// A node's list of steps below it, held in place while short and in a block
// of its own beyond: its order and contents through growth, copies and
// moves, for lengths on both sides of the change.
TEST(LineageNodeList, OrderThroughGrowthCopiesAndMoves) {
  auto filled = [](std::size_t n) {
    NodeList list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(static_cast<NodeIndex>(100 + i));
    return list;
  };
  auto expect_run = [](const NodeList& list, std::size_t n) {
    ASSERT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);
    std::size_t i = 0;
    for (NodeIndex x : list) EXPECT_EQ(x, 100 + i++);
    EXPECT_EQ(i, n);
    if (n > 0) {
      EXPECT_EQ(list.front(), 100u);
      EXPECT_EQ(list[n - 1], 100 + n - 1);
    }
  };
  for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 40u}) {
    SCOPED_TRACE(n);
    NodeList list = filled(n);
    expect_run(list, n);
    NodeList copy(list);
    expect_run(copy, n);
    expect_run(list, n);
    NodeList moved(std::move(copy));
    expect_run(moved, n);
    EXPECT_TRUE(copy.empty());
    // Assigned over lists shorter and longer than itself.
    for (std::size_t m : {0u, 2u, 6u, 50u}) {
      NodeList target = filled(m);
      target = list;
      expect_run(target, n);
      NodeList taker = filled(m);
      NodeList source = filled(n);
      taker = std::move(source);
      expect_run(taker, n);
      EXPECT_TRUE(source.empty());
    }
    const NodeList& same = list;
    list = same;
    expect_run(list, n);
    // Growing after a copy leaves the original as it was.
    NodeList grown(list);
    grown.push_back(7);
    EXPECT_EQ(grown.size(), n + 1);
    EXPECT_EQ(grown[n], 7u);
    expect_run(list, n);
  }
}

}  // namespace
}  // namespace varilex::analysis

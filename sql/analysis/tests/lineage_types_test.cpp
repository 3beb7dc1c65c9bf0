// The node of a column an UNNEST produces carries the column's type where
// the tree knows it: the element type of the array argument, BIGINT for the
// offset or ordinality column, nothing for other table functions.
#include <gtest/gtest.h>

#include "sql/analysis/analysis_internal.h"
#include "sql/ast/node_ops.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"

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

const TypeCase kCases[] = {
    {DialectType::BigQuery, "SELECT x FROM t, UNNEST(t.arr) AS x", 0, "INT"},
    {DialectType::BigQuery, "SELECT pos FROM t, UNNEST(t.arr) AS x WITH OFFSET AS pos", 0, "BIGINT"},
    {DialectType::BigQuery, "SELECT x FROM t, UNNEST(t.arr) AS x WITH OFFSET AS pos", 0, "INT"},
    {DialectType::BigQuery, "SELECT X FROM t, UNNEST(t.arr) AS x", 0, "INT"},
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
    if (n.kind == SourceKind::Virtual && n.expression.is(ExpressionKind::Column)) {
      const ast::DataType* type = ast::inferred_type_of(n.expression);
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
    const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{});
    ScopeLineage view = build_scope_lineage(root, c.dialect, schema.get());
    auto node = trace_scope_output(view, c.position);
    ASSERT_TRUE(node.ok());
    EXPECT_EQ(virtual_node_type(*view.context, *node), c.type);
  }
}

}  // namespace
}  // namespace varilex::analysis

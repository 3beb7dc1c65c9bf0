// Writing inferred types into a whole statement, with column references typed
// against the relations in scope where they stand: the caller's schema, the
// statement's CTEs and each SELECT's FROM and JOIN sources (derived tables
// typed from their own queries first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/types/annotation_reach.h"

namespace varilex::optimizer {

class TypeAnnotator;

struct OutputColumn {
  std::string name;
  ast::DataType type;
};

// Types `node` and everything below it in place.
void annotate_subtree(TypeAnnotator& annotator, Expression& node);

// Types the query in place and returns its output columns.
std::vector<OutputColumn> annotate_query_types(Expression& query, const SchemaLookup* base, DialectType dialect,
                                               const SchemaLookup* outer, bool wanted,
                                               AnnotationReach reach = AnnotationReach::Whole);

// The statement's output columns (empty for a statement that is no query).
std::vector<OutputColumn> annotate_statement_types(Expression& statement, const SchemaLookup* schema,
                                                   DialectType dialect);

// As annotate_statement_types, typing only the projection items of each
// query level and what they read (AnnotationReach::Projections): for callers
// that read no other type.
std::vector<OutputColumn> annotate_statement_projection_types(Expression& statement, const SchemaLookup* schema,
                                                              DialectType dialect);
// The typing of the tree for a caller that reads only the projection items'
// types written into it (AnnotationReach::Items): the statement's own output
// columns are not built.
void annotate_projection_types_in_tree(Expression& statement, const SchemaLookup* schema, DialectType dialect);
// As annotate_projection_types_in_tree, for a caller that reads the types
// of the statement's own projection items alone (AnnotationReach::Demanded):
// the items of CTEs, derived tables and their sources are typed only as far
// as those types read them.
void annotate_output_types_in_tree(Expression& statement, const SchemaLookup* schema, DialectType dialect);

// A type as the dialect's writer spells it, for display: "UNKNOWN" for the
// Unknown type, and a nullable type as "Nullable(inner)" even where the
// writer has no spelling for it.
std::string type_display_text(DialectType dialect, const ast::DataType& type);

// Whether the dialect knows the function's name.
bool try_annotate_expression(const Expression& function, DialectType dialect);

// The output columns of a set operation (the BY NAME alignment, the NULL and
// string-literal rules, the dialect's common type per column).
std::vector<OutputColumn> set_operation_column_types(const Expression& query, DialectType dialect);

}  // namespace varilex::optimizer

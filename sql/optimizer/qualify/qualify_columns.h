// Column qualification: every column names its source, list aliases are
// expanded where used, stars become column lists, every projection gets an
// output name, GROUP BY positions become expressions and JOIN USING becomes
// an explicit ON condition. One query level at a time, nested queries first.
#pragma once

#include <optional>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/resolve/errors.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/support/result.h"

namespace varilex::optimizer {

struct QualifyOptions {
  bool expand_alias_refs = false;
  bool expand_stars = false;
  bool allow_partial_qualification = false;
  // Unset: infer from unknown sources exactly when the schema is empty.
  std::optional<bool> infer_schema;
  // For comparing CTE names; none means the schema's dialect.
  std::optional<DialectType> dialect;
};

vantrel::Result<Expression, ResolverError> qualify_columns(Expression statement, const SchemaLookup& schema,
                                                           const QualifyOptions& options);

// The rewrite query analysis and validation run before they read columns:
// unaliased derived tables get fresh names, then columns are qualified with
// alias expansion, star expansion and partial qualification. `dialect` none
// means the schema's.
vantrel::Result<Expression, ResolverError> rewrite_statement_for_analysis(Expression statement,
                                                                          const SchemaLookup& schema,
                                                                          DialectType dialect = kNoDialect);

// The projection at `position` (from 0) with an output name: a column is
// aliased by its name, an alias or a star stays, anything else is aliased by
// its output name or "_col_{position}".
Expression name_projection(Expression projection, std::size_t position);

// Points column qualifiers that name one of `names` (ASCII case-insensitive)
// at `replacement`, except below a SELECT that has a source of that name.
void rename_column_qualifiers(Expression& node, std::vector<std::string> names, const ast::Identifier& replacement);

}  // namespace varilex::optimizer

// Column qualification: every column names its source, list aliases are
// expanded where used, stars become column lists, every projection gets an
// output name, GROUP BY positions become expressions and JOIN USING becomes
// an explicit ON condition. One query level at a time, nested queries first.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/ast/expression.h"
#include "sql/core/guard_options.h"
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
  // Columns written with their table's full path are made that table's
  // columns first (resolve_table_path_columns); off for a caller that did.
  bool resolve_table_paths = true;
  // A name that an enclosing lambda binds is that lambda's parameter, no
  // column: it is left as written (bind_lambda_parameters without casts).
  // Off for a caller that bound the parameters itself.
  bool bind_lambda_parameters = true;
  // Qualification fails with AstBudgetExceeded when star expansion makes
  // the statement larger than this many nodes (the guard's max_ast_nodes),
  // or adds more than that: a chain of self-joins doubles its columns at
  // each level. None: no bound.
  std::optional<std::uint64_t> max_ast_nodes;
  // A star covering a source whose output names repeat (SELECT 1 AS y,
  // 2 AS y) cannot be written as s.y, s.y without reading the first y
  // twice: it stays as written unless this is set. Analysis sets it, as it
  // reads each listed column by its source's name.
  bool list_repeated_names = false;
};

vantrel::Result<Expression, ResolverError> qualify_columns(Expression statement, const SchemaLookup& schema,
                                                           const QualifyOptions& options);

// Columns written with their table's full path (db.t.a, cat.db.t.a), which
// parse as field accesses, become columns of that table (t.a) where the
// SELECT reads the table without alias and the first part names no source.
// It walks the whole tree: callers ask may_hold_table_path_columns (or know
// a field access is there) first.
void resolve_table_path_columns(Expression& statement);
// Whether the statement has a field access on a qualified column, which
// resolve_table_path_columns may change.
bool may_hold_table_path_columns(const Expression& statement);

// The rewrite query analysis and validation run before they read columns:
// unaliased derived tables get fresh names, then columns are qualified with
// alias expansion, star expansion and partial qualification. `dialect` none
// means the schema's. The guard's max_ast_nodes bounds star expansion (see
// QualifyOptions): the caller's guard, else the dialect's defaults, as a
// parse takes them. `lambdas_bound`: the caller bound lambda parameters.
// `list_repeated_names`: see QualifyOptions; off where the result is
// written back as SQL.
vantrel::Result<Expression, ResolverError> rewrite_statement_for_analysis(
    Expression statement, const SchemaLookup& schema, DialectType dialect = kNoDialect,
    const std::optional<ComplexityGuardOptions>& guard = std::nullopt, bool lambdas_bound = false,
    bool list_repeated_names = true);

// The projection at `position` (from 0) with an output name: a column is
// aliased by its name, an alias or a star stays, anything else is aliased by
// its output name or "_col_{position}".
Expression name_projection(Expression projection, std::size_t position);

// Points column qualifiers that name one of `names` (ASCII case-insensitive)
// at `replacement`, except below a SELECT that has a source of that name
// (its tables naming CTEs by the rules of `dialect`).
void rename_column_qualifiers(Expression& node, std::vector<std::string> names, const ast::Identifier& replacement,
                              DialectType dialect);

}  // namespace varilex::optimizer

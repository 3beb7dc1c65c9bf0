// Query analysis: what one SELECT or set-operation statement reads and what
// each of its output columns is. The entry points parse (or take) one
// statement, qualify, type and scope it, and fill a QueryAnalysis stage by
// stage: CTEs, relations, base tables, stars, set operations and one
// ProjectionFact per output column, whose upstream sources come from column
// lineage (lineage.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/result.h"
#include "sql/traversal/column_uses.h"
#include "sql/validation/validate.h"

namespace varilex::analysis {

// Kind of a relation or a lineage source.
enum class SourceKind : std::uint8_t { Root = 0, Table = 1, DerivedTable = 2, Cte = 3, Virtual = 4, Unknown = 5 };
enum class ReferenceConfidence : std::uint8_t { Resolved = 0, Ambiguous = 1, Unknown = 2 };
enum class TransformKind : std::uint8_t { Direct = 0, Cast = 1, Aggregation = 2, Constant = 3, Expression = 4, Star = 5 };
enum class Nullability : std::uint8_t { NonNull = 0, Nullable = 1, Unknown = 2 };

// The JSON texts of the enumerations ("derived_table", "non_null", ...).
std::string_view source_kind_text(SourceKind k);
std::string_view confidence_text(ReferenceConfidence c);
std::string_view transform_kind_text(TransformKind k);
std::string_view nullability_text(Nullability n);

// The projections mode is the query's column lineage alone: it leaves out
// what its callers never read (the facts' direct sources, a transform
// function's arguments: it is named only).
enum class AnalysisMode : std::uint8_t { Full = 0, FullEnriched = 1, Projections = 2 };

struct QueryAnalysisOptions {
  std::optional<ComplexityGuardOptions> guard;
  std::optional<optimizer::ValidationSchema> schema;
  // Read when `schema` is empty: a schema shared read-only (a batch's
  // queries read one schema without copying it, and it must not change).
  std::shared_ptr<const optimizer::ValidationSchema> shared_schema;
  DialectType dialect = DialectType::Generic;
  // Whether each CTE's output columns get facts of their own (the
  // projections of a CteFact; its name, columns and body are listed
  // anyway). The query's own projections read none of them: a caller after
  // the query's column lineage alone leaves them out.
  bool cte_projections = true;
};

// One source column of an output column.
struct ProjectionSource {
  std::optional<std::string> source_name;
  std::optional<std::string> source_alias;
  SourceKind source_kind = SourceKind::Unknown;
  std::optional<std::string> table;
  std::string column;
  bool unqualified = false;
  ReferenceConfidence confidence = ReferenceConfidence::Unknown;
  // Whether the column was written quoted: the schema's list is searched
  // for it as the dialect matches quoted names. Not part of the output,
  // nor of what makes two sources one.
  bool quoted = false;
  // The table's node in the analysed tree, where the source is a table
  // (else null): the schema is asked for the table under its lookup path
  // (quoted parts kept quoted), which `table`, as shown, does not keep.
  // Read only while the analysis runs, over the tree it analyses, and null
  // in the result it returns; not part of the output, nor of what makes two
  // sources one.
  const Expression* table_node = nullptr;
  bool operator==(const ProjectionSource& o) const {
    return source_name == o.source_name && source_alias == o.source_alias && source_kind == o.source_kind &&
           table == o.table && column == o.column && unqualified == o.unqualified && confidence == o.confidence;
  }
};

// The recognised function an output column is computed by.
struct TransformFunction {
  std::string name;
  std::vector<std::string> literal_args;
  std::vector<ProjectionSource> column_args;
  // For SUM, AVG, MIN and MAX the plain column aggregated; else column_args.
  std::vector<ProjectionSource> argument_sources;
};

struct ProjectionFact {
  std::uint64_t index = 0;
  std::optional<std::string> name;
  bool is_star = false;
  std::optional<std::string> star_table;
  TransformKind transform_kind = TransformKind::Expression;
  std::optional<TransformFunction> transform_function;
  std::optional<std::string> cast_type;
  std::optional<std::string> type_hint;
  Nullability nullability = Nullability::Unknown;
  std::vector<ProjectionSource> upstream;
  std::optional<std::string> passthrough_source;
  std::optional<std::string> passthrough_column;
  // The column the item is when it is a plain column, in its own scope.
  std::vector<ProjectionSource> direct_sources;
};

struct CteFact {
  std::string name;
  std::vector<std::string> columns;
  std::string body_sql;
  std::vector<std::string> output_columns;
  std::vector<ProjectionFact> projections;
  std::optional<bool> is_set_operation;
};

// Column names, read only. A table's list is the schema's own, shared
// rather than copied into each fact that names the table; it lives as long
// as any holder, the schema gone or not.
class SharedColumnNames {
 public:
  SharedColumnNames() = default;
  // A list of its own (a derived table's, one renamed by an alias).
  SharedColumnNames(std::vector<std::string> names)  // NOLINT(google-explicit-constructor): a list is its names
      : list_(names.empty() ? nullptr : std::make_shared<const std::vector<std::string>>(std::move(names))) {}
  explicit SharedColumnNames(std::shared_ptr<const std::vector<std::string>> list) : list_(std::move(list)) {}

  const std::vector<std::string>& list() const { return list_ ? *list_ : none(); }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const std::string& operator[](std::size_t i) const { return list()[i]; }
  auto begin() const { return list().begin(); }
  auto end() const { return list().end(); }
  friend bool operator==(const SharedColumnNames& a, const SharedColumnNames& b) { return a.list() == b.list(); }

 private:
  static const std::vector<std::string>& none();
  std::shared_ptr<const std::vector<std::string>> list_;
};

struct RelationFact {
  std::string name;
  SharedColumnNames columns;
  std::optional<std::string> alias;
  std::optional<std::string> catalog;
  std::optional<std::string> schema;
  std::optional<std::string> table;
  SourceKind kind = SourceKind::Unknown;
};

struct StarProjection {
  std::optional<std::string> table;
  std::vector<std::string> expanded_columns;
  std::uint64_t index = 0;
};

enum class BranchRole : std::uint8_t { Value = 0, Filter = 1 };

struct SetOperationBranch {
  std::vector<ProjectionFact> projections;
  std::uint64_t index = 0;
  BranchRole role = BranchRole::Value;
};

struct SetOperationFact {
  std::string kind;  // "union", "intersect", "except"
  std::vector<std::string> output_columns;
  std::vector<SetOperationBranch> branches;
  bool all = false;
  bool distinct = false;
};

// One column reference of a clause expression, resolved as far as the
// query and the schema allow.
struct ColumnUseReference {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> span;
  ProjectionSource source;
};

// One clause expression that uses columns (a WHERE condition, a GROUP BY
// item, a join condition or USING list, a window's PARTITION BY ...).
struct ColumnUse {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> span;
  std::string scope_path;
  std::string expression_path;
  std::string expression_sql;
  std::vector<ColumnUseReference> references;
  ColumnUseContext context = ColumnUseContext::Filter;
};

struct QueryAnalysis {
  std::vector<std::string> ctes;
  std::vector<CteFact> cte_facts;
  std::vector<ProjectionFact> projections;
  std::vector<RelationFact> relations;
  std::vector<RelationFact> base_tables;
  std::vector<StarProjection> star_projections;
  std::vector<SetOperationFact> set_operations;
  std::vector<ColumnUse> column_uses;
  bool leftmost_select_has_star = false;
  bool is_set_operation = false;
};

struct CompiledQuery {
  std::optional<Expression> statement;
  validation::ValidationResult validation;
  vantrel::Result<QueryAnalysis, SqlError> analysis;
};

// Validation of the scope the analysis builds, in place of a second scope
// build (compile_query).
struct InlineValidation {
  std::optional<validation::ValidationResult> result;
  DialectType dialect = DialectType::Generic;
  optimizer::ValidationSchema schema;
  validation::SchemaValidationOptions options;
};

vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql(std::string_view sql, QueryAnalysisOptions options,
                                                           AnalysisMode mode);
vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql_full(std::string_view sql, QueryAnalysisOptions options);
vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql_projections(std::string_view sql,
                                                                       QueryAnalysisOptions options);
vantrel::Result<QueryAnalysis, SqlError> analyze_query(Expression statement, QueryAnalysisOptions options,
                                                       AnalysisMode mode, InlineValidation* inline_validation,
                                                       bool prune_ctes);

// Strict parse, analysis and validation in one call.
CompiledQuery compile_query(std::string_view sql, const QueryAnalysisOptions& options,
                            const optimizer::ValidationSchema& validation_schema,
                            const validation::SchemaValidationOptions& validation_options, bool projections_only,
                            bool prune_ctes);
CompiledQuery compile_query_entry(std::string_view sql, const QueryAnalysisOptions& options,
                                  const optimizer::ValidationSchema& validation_schema,
                                  const validation::SchemaValidationOptions& validation_options,
                                  bool projections_only);

// The "analysis" JSON object of an analysis (compact, fixed key order).
void write_query_analysis_json(std::string& out, const QueryAnalysis& analysis);
std::string query_analysis_json(const QueryAnalysis& analysis);

}  // namespace varilex::analysis

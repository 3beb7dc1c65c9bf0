// The project catalog behind ProjectCatalog: the project's relations with
// their typed columns, analysis relations, override sets and the validation
// switches that follow from the dialect, kept across calls so that requests
// only name the relations a query reads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/services/validation/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/functions/unknown_functions.h"
#include "sql/support/result.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::validation {

using varilex::optimizer::SchemaColumn;
using varilex::optimizer::SchemaTable;

// (column name, type text or none), in the caller's order.
using ColumnList = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Relation name to its columns; names are kept exactly as given.
using RelationMap = std::vector<std::pair<std::string, ColumnList>>;
// Relation name to (types, nullability words).
using AnalysisRelationMap = std::vector<std::pair<std::string, std::pair<ColumnList, ColumnList>>>;

struct RelationReference {
  std::string name;
  bool from_catalog = false;
};

struct BindingRequest {
  std::string sql;
  std::vector<RelationReference> references;
  RelationMap relations;
};

struct CatalogInput {
  std::string dialect;
  bool quoted_ignore_case = false;
  std::vector<std::string> known_functions;
  std::vector<std::string> known_types;
  RelationMap relations;
};

struct BindingCatalog {
  SchemaValidationOptions options;
  std::vector<std::unordered_map<std::string, SchemaTable>> overrides;
  std::unordered_map<std::string, SchemaTable> relations;
  std::unordered_map<std::string, SchemaTable> analysis_relations;
  // Shared by the pool threads of one call under its own mutex.
  std::unique_ptr<varilex::FunctionSupportCache> function_support_cache =
      std::make_unique<varilex::FunctionSupportCache>();
  bool quoted_ignore_case = false;
  varilex::DialectType dialect = varilex::DialectType::Generic;
};

// The catalog of a request; an unknown dialect fails with the library's
// display text.
Result<BindingCatalog, std::string> new_binding_catalog(const CatalogInput& input);
// A second catalog: the same switches, relations and analysis relations,
// no override sets, an empty function-support cache; then `relations` added.
BindingCatalog catalog_with_relations(const BindingCatalog& catalog, const RelationMap& relations);

std::string fold_catalog_name(const BindingCatalog& catalog, std::string_view text);
SchemaTable new_binding_table(const BindingCatalog& catalog, std::string_view name, const ColumnList& columns);
void rebuild_catalog_relations(BindingCatalog& catalog, const RelationMap& relations);
void update_catalog_analysis(BindingCatalog& catalog, const AnalysisRelationMap& relations);
std::size_t register_catalog_override(BindingCatalog& catalog, const RelationMap& relations);

// The schema of one request: per reference, the request's own relation (used
// up), else the catalog's when the reference must come from it, else a
// table known by name only.
Result<ValidationSchema, std::string> catalog_relation_missing(const BindingCatalog& catalog,
                                                               const std::vector<RelationReference>& references,
                                                               RelationMap relations);

// The schema of a query of the compact analysis: as catalog_relation_missing
// with no relations of its own, then each table replaced by the override
// set's table of its reference's name, when an override index is given.
Result<ValidationSchema, std::string> bind_query_against_catalog(const BindingCatalog& catalog,
                                                                 const std::vector<RelationReference>& references,
                                                                 std::optional<std::size_t> override_index);

// The analysis relations named by (relation, alias) pairs, each renamed to
// its alias; nothing when none of them has columns.
std::optional<ValidationSchema> analysis_schema_for_references(
    const BindingCatalog& catalog, const std::vector<std::pair<std::string, std::string>>& references);

// Renames table i to the folded alias of reference i's name, where given.
void apply_binding_aliases(const BindingCatalog& catalog, std::vector<SchemaTable>& tables,
                           const std::vector<RelationReference>& references,
                           const std::unordered_map<std::string, std::string>& aliases);

// A JSON array of validation requests, one per binding request.
Result<std::string, std::string> catalog_validation_payload(const BindingCatalog& catalog,
                                                            std::vector<BindingRequest> requests);

// The binding diagnostics of each request, in request order, on up to four
// threads.
Result<std::vector<std::vector<varilex::validation::ValidationDiagnostic>>, std::string> catalog_binding_results(
    const BindingCatalog& catalog, std::vector<BindingRequest> requests);

// The declared output columns under the names the query spells them with.
Result<std::vector<std::pair<std::string, std::optional<std::string>>>, std::string> catalog_inferred_schema(
    const BindingCatalog& catalog, std::string_view sql, const ColumnList& columns, const RelationMap& inputs);

}  // namespace vantrel::validation

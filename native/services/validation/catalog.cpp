/*
 * Keeps the relations of one dialect as ready-built tables and assembles from them the schema each
 * SQL statement is checked against. Plain relations, analysis relations with nullability, and
 * override sets are stored apart. catalog_relation_missing gives one table per reference in the
 * same order, and overrides and aliases rely on that order to match tables to references by index.
 * catalog_binding_results checks each statement against its schema and hands the errors to
 * build_binding_diagnostics. Its workers read one shared catalog, so it must not be changed while
 * they run.
 */
#include "native/services/validation/catalog.h"

#include "native/services/validation/binding.h"
#include "native/services/validation/identifiers.h"
#include "sql/ast/records.h"
#include "sql/core/error.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"
#include "sql/traversal/walk.h"

namespace vantrel::validation {

namespace ast = varilex::ast;
using varilex::DialectType;
using varilex::Expression;
using varilex::validation::ValidationDiagnostic;

namespace {

constexpr std::string_view kUnknownType = "UNKNOWN";

// The project's switches: every check on, strict, and a call-depth limit
// deep enough for generated SQL.
SchemaValidationOptions catalog_options(const CatalogInput& input, DialectType dialect) {
  SchemaValidationOptions o;
  // Only the call-depth limit is set here; the other limits keep their defaults.
  varilex::ComplexityGuardOptions guard;
  guard.max_function_call_depth = 512;
  o.complexity_guard = guard;
  o.known_functions = input.known_functions;
  o.known_types = input.known_types;
  // Type checks run for these four dialects only, while the reference and semantic checks below
  // run for all.
  o.check_types = dialect == DialectType::PostgreSQL || dialect == DialectType::BigQuery ||
                  dialect == DialectType::Snowflake || dialect == DialectType::DuckDB;
  o.check_references = true;
  o.semantic = true;
  // Two separate switches: this one is off although `strict` is on.
  o.strict_syntax = false;
  o.strict = true;
  return o;
}

// A name in double quotes with inner quotes doubled.
std::string quoted_spelling(const ast::Identifier& id) {
  // An unquoted name stays bare; a quoted a"b comes out as "a""b".
  if (!id.quoted) return id.name;
  std::string out = "\"";
  for (char c : id.name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

// Upper-cases ASCII letters when quoted names ignore case, otherwise returns the text as it is.
// Names that are to match each other must all go through here.
std::string fold_catalog_name(const BindingCatalog& catalog, std::string_view text) {
  std::string out(text);
  if (catalog.quoted_ignore_case)
    for (char& c : out) c = ascii::to_upper(c);
  return out;
}

SchemaTable new_binding_table(const BindingCatalog& catalog, std::string_view name, const ColumnList& columns) {
  SchemaTable table;
  table.name = fold_catalog_name(catalog, name);
  table.columns.reserve(columns.size());
  for (const auto& [column, type] : columns) {
    SchemaColumn c;
    c.name = fold_catalog_name(catalog, column);
    // A column without a type stays in the table under the UNKNOWN type, so its name can still be
    // found.
    c.type = type ? *type : std::string(kUnknownType);
    table.columns.push_back(std::move(c));
  }
  return table;
}

Result<BindingCatalog, std::string> new_binding_catalog(const CatalogInput& input) {
  auto dialect = varilex::parse_dialect_type(input.dialect);
  if (!dialect.ok()) return make_err(varilex::to_string(dialect.error()));
  BindingCatalog catalog;
  catalog.options = catalog_options(input, dialect.value());
  catalog.quoted_ignore_case = input.quoted_ignore_case;
  catalog.dialect = dialect.value();
  // Must come after quoted_ignore_case is set, since the names of the tables are folded by it.
  rebuild_catalog_relations(catalog, input.relations);
  return catalog;
}

// Override sets are not copied, so an index from register_catalog_override on the original means
// nothing for the copy. The function-support cache is not carried over either. The given relations
// are laid over the copied ones, and the original stays as it was.
BindingCatalog catalog_with_relations(const BindingCatalog& catalog, const RelationMap& relations) {
  BindingCatalog copy;
  copy.options = catalog.options;
  copy.relations = catalog.relations;
  copy.analysis_relations = catalog.analysis_relations;
  copy.quoted_ignore_case = catalog.quoted_ignore_case;
  copy.dialect = catalog.dialect;
  rebuild_catalog_relations(copy, relations);
  return copy;
}

// Adds relations or replaces those of the same name; relations not listed stay. The map key is the
// name as given while the table inside has the folded one, so lookups must use the given spelling.
void rebuild_catalog_relations(BindingCatalog& catalog, const RelationMap& relations) {
  for (const auto& [name, columns] : relations) catalog.relations.insert_or_assign(name, new_binding_table(catalog, name, columns));
}

void update_catalog_analysis(BindingCatalog& catalog, const AnalysisRelationMap& relations) {
  for (const auto& [name, lists] : relations) {
    const auto& [types, nullability] = lists;
    // Keys and pointers lead into `types`, so the map is good for this relation only. For a column
    // listed twice the last type wins.
    std::unordered_map<std::string_view, const std::optional<std::string>*> type_of;
    for (const auto& [column, type] : types) type_of.insert_or_assign(column, &type);
    SchemaTable table = new_binding_table(catalog, name, {});
    // The nullability list decides which columns exist and in what order; a type for a column
    // missing from it is ignored. Column names are kept as given here, and only the table name is
    // folded.
    for (const auto& [column, word] : nullability) {
      SchemaColumn c;
      c.name = column;
      auto it = type_of.find(column);
      c.type = it != type_of.end() && *it->second ? **it->second : std::string(kUnknownType);
      // Any other word leaves the nullability unset, which is different from either answer.
      if (word == "non_null") c.nullable = false;
      if (word == "nullable") c.nullable = true;
      table.columns.push_back(std::move(c));
    }
    catalog.analysis_relations.insert_or_assign(name, std::move(table));
  }
}

// The returned index is what bind_query_against_catalog takes. Sets are only appended, so earlier
// indexes keep their meaning.
std::size_t register_catalog_override(BindingCatalog& catalog, const RelationMap& relations) {
  std::unordered_map<std::string, SchemaTable> set;
  for (const auto& [name, columns] : relations) set.insert_or_assign(name, new_binding_table(catalog, name, columns));
  catalog.overrides.push_back(std::move(set));
  return catalog.overrides.size() - 1;
}

// For each reference the request's own relation comes first, then the catalog's if the reference
// asks for it, then a table without columns. `relations` is taken by value because the search uses
// it up.
Result<ValidationSchema, std::string> catalog_relation_missing(const BindingCatalog& catalog,
                                                               const std::vector<RelationReference>& references,
                                                               RelationMap relations) {
  ValidationSchema schema;
  schema.strict = true;
  schema.tables.reserve(references.size());
  for (const RelationReference& ref : references) {
    auto own = std::find_if(relations.begin(), relations.end(), [&](const auto& r) { return r.first == ref.name; });
    if (own != relations.end()) {
      schema.tables.push_back(new_binding_table(catalog, ref.name, own->second));
      // Erased only after the table is built from it. A later reference to the same name no longer
      // finds this entry and goes on to the other cases.
      relations.erase(own);
    } else if (ref.from_catalog) {
      auto it = catalog.relations.find(ref.name);
      // One missing catalog relation fails the whole schema, not just its table.
      if (it == catalog.relations.end()) return make_err("binding catalog has no relation " + ref.name);
      schema.tables.push_back(it->second);
    } else {
      schema.tables.push_back(new_binding_table(catalog, ref.name, {}));
    }
  }
  return schema;
}

Result<ValidationSchema, std::string> bind_query_against_catalog(const BindingCatalog& catalog,
                                                                 const std::vector<RelationReference>& references,
                                                                 std::optional<std::size_t> override_index) {
  // No relations of its own are passed, so tables come from the catalog or are empty. This runs
  // before the override is looked at: an overridden relation marked from_catalog must still exist
  // in the catalog.
  auto schema = catalog_relation_missing(catalog, references, {});
  if (!schema.ok()) return schema;
  if (!override_index) return schema;
  if (*override_index >= catalog.overrides.size()) return make_err(std::string("invalid native binding override"));
  const auto& set = catalog.overrides[*override_index];
  std::vector<SchemaTable>& tables = schema.value().tables;
  // An override replaces the whole table, columns included; references the set does not name keep
  // theirs.
  for (std::size_t i = 0; i < tables.size() && i < references.size(); ++i)
    if (auto it = set.find(references[i].name); it != set.end()) tables[i] = it->second;
  return schema;
}

std::optional<ValidationSchema> analysis_schema_for_references(
    const BindingCatalog& catalog, const std::vector<std::pair<std::string, std::string>>& references) {
  ValidationSchema schema;
  for (const auto& [name, alias] : references) {
    auto it = catalog.analysis_relations.find(name);
    // Unknown relations and those without columns are left out; if none remains the result is
    // nothing, not an empty schema.
    if (it == catalog.analysis_relations.end() || it->second.columns.empty()) continue;
    SchemaTable table = it->second;
    // Renames a copy, so one relation referenced under two aliases gives two tables. The alias is
    // not folded.
    table.name = alias;
    schema.tables.push_back(std::move(table));
  }
  if (schema.tables.empty()) return std::nullopt;
  return schema;
}

void apply_binding_aliases(const BindingCatalog& catalog, std::vector<SchemaTable>& tables,
                           const std::vector<RelationReference>& references,
                           const std::unordered_map<std::string, std::string>& aliases) {
  // Table i belongs to reference i, so `tables` must still be in the order
  // catalog_relation_missing gave it. Aliases are looked up by the name in the reference, not by
  // the folded table name.
  for (std::size_t i = 0; i < tables.size() && i < references.size(); ++i)
    if (auto it = aliases.find(references[i].name); it != aliases.end())
      tables[i].name = fold_catalog_name(catalog, it->second);
}

Result<std::string, std::string> catalog_validation_payload(const BindingCatalog& catalog,
                                                            std::vector<BindingRequest> requests) {
  std::string out;
  json::Writer w(out);
  w.begin_array();
  for (BindingRequest& request : requests) {
    // Moves the relations out of the request, which is this call's own copy. A failure here
    // discards the whole payload, including the requests already written.
    auto schema = catalog_relation_missing(catalog, request.references, std::move(request.relations));
    if (!schema.ok()) return make_err(std::move(schema.error()));
    w.begin_object();
    w.key("sql").string(request.sql);
    w.key("dialect").string(varilex::dialect_type_name(catalog.dialect));
    w.key("schema");
    json::write_into(w, schema.value());
    w.key("options");
    write_validation_options(w, catalog.options);
    w.key("quoted_ignore_case").boolean(catalog.quoted_ignore_case);
    w.end_object();
  }
  w.end_array();
  return out;
}

Result<std::vector<std::vector<ValidationDiagnostic>>, std::string> catalog_binding_results(
    const BindingCatalog& catalog, std::vector<BindingRequest> requests) {
  if (requests.empty()) return std::vector<std::vector<ValidationDiagnostic>>{};
  const NormalizationSettings settings{catalog.options, catalog.quoted_ignore_case, catalog.dialect};
  return parallel_map<std::vector<ValidationDiagnostic>, std::string>(
      requests.size(), [&](std::size_t i) -> Result<std::vector<ValidationDiagnostic>, std::string> {
        // Each index touches only its own request, so moving out of it needs no lock.
        BindingRequest& request = requests[i];
        auto schema = catalog_relation_missing(catalog, request.references, std::move(request.relations));
        if (!schema.ok()) return make_err(std::move(schema.error()));
        auto result = normalize_sql_identifiers(settings, request.sql, schema.value(), nullptr);
        if (!result.ok()) return make_err(std::move(result.error()));
        // Only the errors of the normalization are used, and they are placed in the SQL as it was
        // sent. The function-support cache belongs to the catalog and is shared by its requests.
        return build_binding_diagnostics(request.sql, catalog.dialect, std::move(result.value().errors),
                                         *catalog.function_support_cache)
            .rows;
      });
}

// Returns the columns with their names spelled as they were written: as in the first SELECT, else
// as a quoted input column, else unchanged.
Result<std::vector<std::pair<std::string, std::optional<std::string>>>, std::string> catalog_inferred_schema(
    const BindingCatalog& catalog, std::string_view sql, const ColumnList& columns, const RelationMap& inputs) {
  auto statements = varilex::parse_sql(varilex::dialect_from_type(catalog.dialect), sql);
  if (!statements.ok()) return make_err(varilex::to_string(statements.error()));
  std::unordered_map<std::string, std::string> projected;
  for (const Expression& statement : statements.value()) {
    const ast::Select* select = nullptr;
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next())
      if ((select = node->get_if<ast::Select>()) != nullptr) break;
    if (select == nullptr) continue;
    for (const Expression& item : select->expressions) {
      // Keyed by the bare name with the quoted spelling as value. Items that are neither a column
      // nor aliased have no name to offer and are skipped.
      if (const auto* c = item.get_if<ast::Column>())
        projected.insert_or_assign(c->name.name, quoted_spelling(c->name));
      else if (const auto* a = item.get_if<ast::Alias>())
        projected.insert_or_assign(a->alias.name, quoted_spelling(a->alias));
    }
    // Only the first statement that contains a SELECT counts.
    break;
  }
  std::unordered_map<std::string, std::string> quoted_inputs;
  for (const auto& [relation, input_columns] : inputs) {
    for (const auto& [name, type] : input_columns) {
      // Requires two characters, so a lone quote is not taken for both the opening and the closing
      // one.
      if (name.size() < 2 || name.front() != '"' || name.back() != '"') continue;
      std::string inner;
      for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        inner += name[i];
        // Skips the second of two doubled quotes, so "a""b" is read as a"b. The bound keeps the
        // closing quote from being taken as half of a pair.
        if (name[i] == '"' && i + 2 < name.size() && name[i + 1] == '"') ++i;
      }
      quoted_inputs.insert_or_assign(std::move(inner), name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  std::unordered_map<std::string, std::size_t> at;
  for (const auto& [name, type] : columns) {
    std::string output = name;
    if (auto p = projected.find(name); p != projected.end())
      output = p->second;
    else if (auto q = quoted_inputs.find(name); q != quoted_inputs.end())
      output = q->second;
    // Two columns that end up with the same spelling become one: it keeps the first place and
    // takes the later type, so x INT, x TEXT gives x TEXT.
    if (auto seen = at.find(output); seen != at.end()) {
      out[seen->second].second = type;
      continue;
    }
    // Must come before the next line, which moves `output` away and changes the size stored here.
    at.emplace(output, out.size());
    out.emplace_back(std::move(output), type);
  }
  return out;
}

}  // namespace vantrel::validation

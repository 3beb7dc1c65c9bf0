#include "sql/optimizer/types/scope_schema.h"

#include <algorithm>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

using vantrel::make_err;

ScopeSchema::ScopeSchema(const SchemaLookup* enclosing, const SchemaLookup* fallback,
                         std::optional<DialectType> dialect)
    : enclosing_(enclosing), fallback_(fallback), dialect_(dialect) {}

DialectType ScopeSchema::schema_dialect() const {
  if (dialect_) return *dialect_;
  return enclosing_ != nullptr ? enclosing_->schema_dialect() : kNoDialect;
}

std::string ScopeSchema::table_key(std::string_view path) const {
  return normalize_name_for_dialect(path, schema_dialect(), true);
}

std::string ScopeSchema::column_key(std::string_view column) const {
  return normalize_name_for_dialect(column, schema_dialect(), false);
}

vantrel::Status<SchemaError> ScopeSchema::schema_add_table(
    std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) {
  OrderedMap<ast::DataType> map;
  for (const auto& [name, type] : columns)
    if (!name.empty()) map.insert(column_key(name), type);
  local_tables_.insert(table_key(path), std::move(map));
  return vantrel::ok_unit();
}

vantrel::Result<ColumnList, SchemaError> ScopeSchema::schema_column_names(std::string_view path) const {
  if (const auto* table = local_tables_.find(table_key(path))) {
    ColumnList names;
    for (const auto& [name, type] : *table) names.push_back(name);
    return names;
  }
  if (enclosing_ != nullptr) return enclosing_->schema_column_names(path);
  return make_err(SchemaError{SchemaError::Kind::TableNotFound, std::string(path), {}});
}

vantrel::Result<ast::DataType, SchemaError> ScopeSchema::schema_column_type(std::string_view path,
                                                                            std::string_view column) const {
  const SchemaLookup* next = use_enclosing ? enclosing_ : fallback_;
  if (!path.empty()) {
    if (const auto* table = local_tables_.find(table_key(path))) {
      if (const auto* type = table->find(column_key(column))) return *type;
      return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
    }
  } else {
    std::string key = column_key(column);
    std::vector<std::string> holders;
    const ast::DataType* found = nullptr;
    for (const auto& [name, table] : local_tables_)
      if (const auto* type = table.find(key)) {
        holders.push_back(name);
        found = type;
      }
    if (holders.size() == 1) return *found;
    if (holders.size() > 1) {
      std::string detail;
      for (const auto& h : holders) detail += (detail.empty() ? "" : ", ") + h;
      return make_err(SchemaError{SchemaError::Kind::AmbiguousTable, "", detail});
    }
  }
  if (next != nullptr) return next->schema_column_type(path, column);
  return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
}

bool ScopeSchema::schema_has_column(std::string_view path, std::string_view column) const {
  return schema_column_type(path, column).ok();
}

std::vector<std::string> ScopeSchema::schema_table_path_parts() const { return {"this", "db", "catalog"}; }

bool ScopeSchema::schema_is_empty() const {
  if (!local_tables_.empty()) return false;
  return enclosing_ == nullptr || enclosing_->schema_is_empty();
}

std::size_t ScopeSchema::schema_depth() const {
  return enclosing_ == nullptr ? 1 : std::max<std::size_t>(1, enclosing_->schema_depth());
}

std::vector<std::string> ScopeSchema::schema_tables_with_column(std::string_view column) const {
  std::vector<std::string> out;
  std::string key = column_key(column);
  for (const auto& [name, table] : local_tables_)
    if (table.contains(key)) out.push_back(name);
  if (enclosing_ != nullptr)
    for (auto& name : enclosing_->schema_tables_with_column(column))
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  return out;
}

}  // namespace varilex::optimizer

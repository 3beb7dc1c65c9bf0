#include "sql/optimizer/types/scope_schema.h"

#include <algorithm>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

using vantrel::make_err;

ScopeSchema::ScopeSchema(const SchemaLookup* enclosing, const SchemaLookup* fallback,
                         std::optional<DialectType> dialect)
    : enclosing_(enclosing), fallback_(fallback), dialect_(dialect) {}

// Nested queries chain their scope schemas as deep as the queries nest:
// every walk along the chain is a loop, never a recursion.
DialectType ScopeSchema::schema_dialect() const {
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    if (s->dialect_) return *s->dialect_;
    cur = s->enclosing_;
  }
  return cur != nullptr ? cur->schema_dialect() : kNoDialect;
}

std::string ScopeSchema::table_key(std::string_view path) const {
  return normalize_name_for_dialect(path, schema_dialect(), true);
}

std::string ScopeSchema::column_key(std::string_view column) const {
  return normalize_name_for_dialect(column, schema_dialect(), false);
}

vantrel::Status<SchemaError> ScopeSchema::schema_add_table(
    std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) {
  LocalTable table;
  for (const auto& [name, type] : columns)
    if (!name.empty()) table.own.insert(column_key(name), type);
  local_tables_.insert(table_key(path), std::move(table));
  return vantrel::ok_unit();
}

bool ScopeSchema::add_table_view(std::string_view name, std::string_view path) {
  const DialectType dialect = schema_dialect();
  const Columns* found = nullptr;
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    // Names and types would be looked up along two different chains.
    if (!s->use_enclosing) return false;
    if (const auto* table = s->local_tables_.find(s->table_key(path))) {
      // Only a schema table is stable: a local one moves when its schema
      // registers the next.
      if (table->shared == nullptr || s->schema_dialect() != dialect) return false;
      found = table->shared;
      break;
    }
    cur = s->enclosing_;
  }
  if (found == nullptr) {
    const auto* names = dynamic_cast<const NamespaceSchema*>(cur);
    if (names == nullptr || !names->normalizes() || names->schema_dialect() != dialect) return false;
    auto table = names->schema_find_table(path);
    if (!table.ok()) return false;
    found = *table;
  }
  // A copy keys each column by its key folded once more: the same key only
  // where folding leaves it as it is.
  for (const auto& [key, type] : *found)
    if (key.empty() || !is_column_match_key(key, dialect)) return false;
  LocalTable view;
  view.shared = found;
  local_tables_.insert(table_key(name), std::move(view));
  return true;
}

vantrel::Result<ColumnList, SchemaError> ScopeSchema::schema_column_names(std::string_view path) const {
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    if (const auto* table = s->local_tables_.find(s->table_key(path))) {
      ColumnList names;
      for (const auto& [name, type] : table->columns()) names.push_back(name);
      return names;
    }
    cur = s->enclosing_;
  }
  if (cur != nullptr) return cur->schema_column_names(path);
  return make_err(SchemaError{SchemaError::Kind::TableNotFound, std::string(path), {}});
}

vantrel::Result<ast::DataType, SchemaError> ScopeSchema::schema_column_type(std::string_view path,
                                                                            std::string_view column) const {
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    if (!path.empty()) {
      if (const auto* table = s->local_tables_.find(s->table_key(path))) {
        if (const auto* type = table->columns().find(s->column_key(column))) return *type;
        return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
      }
    } else {
      std::string key = s->column_key(column);
      std::vector<std::string> holders;
      const ast::DataType* found = nullptr;
      for (const auto& [name, table] : s->local_tables_)
        if (const auto* type = table.columns().find(key)) {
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
    cur = s->use_enclosing ? s->enclosing_ : s->fallback_;
  }
  if (cur != nullptr) return cur->schema_column_type(path, column);
  return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
}

bool ScopeSchema::schema_has_column(std::string_view path, std::string_view column) const {
  return schema_column_type(path, column).ok();
}

std::vector<std::string> ScopeSchema::schema_table_path_parts() const { return {"this", "db", "catalog"}; }

bool ScopeSchema::schema_is_empty() const {
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    if (!s->local_tables_.empty()) return false;
    cur = s->enclosing_;
  }
  return cur == nullptr || cur->schema_is_empty();
}

std::size_t ScopeSchema::schema_depth() const {
  const SchemaLookup* cur = enclosing_;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) cur = s->enclosing_;
  return cur == nullptr ? 1 : std::max<std::size_t>(1, cur->schema_depth());
}

std::vector<std::string> ScopeSchema::schema_tables_with_column(std::string_view column) const {
  std::vector<std::string> out;
  auto add = [&](std::string name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  };
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    std::string key = s->column_key(column);
    for (const auto& [name, table] : s->local_tables_)
      if (table.columns().contains(key)) add(name);
    cur = s->enclosing_;
  }
  if (cur != nullptr)
    for (auto& name : cur->schema_tables_with_column(column)) add(std::move(name));
  return out;
}

std::vector<ast::DataType> ScopeSchema::column_types(std::string_view path, const ColumnList& columns) const {
  using Tag = ast::DataType::Tag;
  std::vector<ast::DataType> out;
  out.reserve(columns.size());
  auto one_by_one = [&](const SchemaLookup& schema) {
    for (const auto& c : columns) {
      auto type = schema.schema_column_type(path, c);
      out.push_back(type.ok() ? std::move(type).value() : ast::DataType(Tag::Unknown));
    }
    return out;
  };
  // An empty path looks the column up in every local table.
  if (path.empty()) return one_by_one(*this);
  const SchemaLookup* cur = this;
  while (const auto* s = dynamic_cast<const ScopeSchema*>(cur)) {
    if (const auto* table = s->local_tables_.find(s->table_key(path))) {
      for (const auto& c : columns) {
        const auto* type = table->columns().find(s->column_key(c));
        out.push_back(type != nullptr ? *type : ast::DataType(Tag::Unknown));
      }
      return out;
    }
    cur = s->use_enclosing ? s->enclosing_ : s->fallback_;
  }
  if (cur == nullptr) return std::vector<ast::DataType>(columns.size(), ast::DataType(Tag::Unknown));
  const auto* names = dynamic_cast<const NamespaceSchema*>(cur);
  if (names == nullptr) return one_by_one(*cur);
  auto table = names->schema_find_table(path);
  if (!table.ok()) return std::vector<ast::DataType>(columns.size(), ast::DataType(Tag::Unknown));
  for (const auto& c : columns) {
    const auto* type = (*table)->find(names->schema_normalize_name(c, false));
    out.push_back(type != nullptr ? *type : ast::DataType(Tag::Unknown));
  }
  return out;
}

}  // namespace varilex::optimizer

#include "sql/validation/table_index.h"

#include "sql/ast/records.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::validation {

using optimizer::unicode_lower;

TableColumnIndex build_table_column_index(const std::vector<optimizer::SchemaTable>& tables,
                                          const optimizer::NamespaceSchema& schema) {
  TableColumnIndex index;
  index.schema = &schema;
  index.tables.reserve(tables.size());
  for (const auto& table : tables) {
    TableColumns columns;
    for (const auto& column : table.columns) {
      std::string name = unicode_lower(column.name);
      columns.types[name] = type_name_class(column.type);
      columns.names.push_back(std::move(name));
    }
    const std::size_t at = index.tables.size();
    index.tables.push_back(std::move(columns));
    // The names build_namespace_schema adds the table under, each with its
    // index key.
    for (const std::string& written : optimizer::namespace_table_paths(table)) {
      std::string key = unicode_lower(written);
      // The schema table a name reaches is the one the schema holds under it
      // once every table is in: a later table under the same key replaced
      // the earlier, and comes later here too.
      if (auto found = schema.schema_find_table(written); found.ok())
        index.by_table.insert_or_assign(*found, TableColumnIndex::Found{key, at});
      index.keys.insert_or_assign(std::move(key), at);
    }
  }
  return index;
}

std::unordered_set<std::string> unique_key_columns(const optimizer::SchemaTable& table) {
  std::unordered_set<std::string> out;
  for (const auto& column : table.columns)
    if (column.primary_key || column.unique) out.insert(unicode_lower(column.name));
  for (const auto& name : table.primary_key) out.insert(unicode_lower(name));
  for (const auto& key : table.unique_keys)
    if (key.size() == 1) out.insert(unicode_lower(key.front()));
  return out;
}

std::string table_display_name(const ast::TableRef& table) {
  std::string out;
  if (table.catalog) out += table.catalog->name + ".";
  if (table.schema) out += table.schema->name + ".";
  return out + table.name.name;
}

std::optional<FoundTable> find_table_columns(const ast::TableRef& table, const TableColumnIndex& index) {
  if (index.schema == nullptr) return std::nullopt;
  const auto found_at = [&index](std::string_view path) -> std::optional<FoundTable> {
    auto found = index.schema->schema_find_table(path);
    if (!found.ok()) return std::nullopt;
    if (auto it = index.by_table.find(*found); it != index.by_table.end())
      return FoundTable{&it->second.key, it->second.table, &index.tables[it->second.table]};
    return std::nullopt;
  };
  // Most tables are named by one plain part: asked in place, nothing copied.
  if (!table.schema && !table.catalog && !table.name.quoted) return found_at(table.name.name);
  // catalog.schema.name, schema.name, name (those the table has), the
  // longest first.
  std::vector<ast::TableRef> paths;
  auto add_path = [&](bool schema, bool catalog) {
    ast::TableRef& path = paths.emplace_back();
    path.name = table.name;
    if (schema) path.schema = table.schema;
    if (catalog) path.catalog = table.catalog;
  };
  if (table.schema && table.catalog) add_path(true, true);
  if (table.schema) add_path(true, false);
  add_path(false, false);
  for (auto& path : paths) {
    const Expression ref = Expression::make(std::move(path));
    if (auto found = found_at(optimizer::table_lookup_path(ref, index.schema->schema_dialect()))) return found;
  }
  return std::nullopt;
}

}  // namespace varilex::validation

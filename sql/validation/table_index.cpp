#include "sql/validation/table_index.h"

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::validation {

using optimizer::unicode_lower;

TableColumnIndex build_table_column_index(const std::vector<optimizer::SchemaTable>& tables) {
  TableColumnIndex index;
  for (const auto& table : tables) {
    TableColumns columns;
    for (const auto& column : table.columns) {
      std::string name = unicode_lower(column.name);
      columns.types[name] = type_name_class(column.type);
      columns.names.push_back(std::move(name));
    }
    index[unicode_lower(table.name)] = columns;
    if (table.schema) index[unicode_lower(*table.schema) + "." + unicode_lower(table.name)] = columns;
    for (const auto& alias : table.aliases) index[unicode_lower(alias)] = columns;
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

std::vector<std::string> table_lookup_names(const ast::TableRef& table) {
  std::vector<std::string> out;
  const std::string name = unicode_lower(table.name.name);
  if (table.schema) {
    const std::string schema = unicode_lower(table.schema->name);
    if (table.catalog) out.push_back(unicode_lower(table.catalog->name) + "." + schema + "." + name);
    out.push_back(schema + "." + name);
  }
  out.push_back(name);
  return out;
}

std::string table_display_name(const ast::TableRef& table) {
  std::string out;
  if (table.catalog) out += table.catalog->name + ".";
  if (table.schema) out += table.schema->name + ".";
  return out + table.name.name;
}

std::optional<std::pair<std::string, const TableColumns*>> find_table_columns(const ast::TableRef& table,
                                                                              const TableColumnIndex& index) {
  for (auto& name : table_lookup_names(table))
    if (auto it = index.find(name); it != index.end()) return std::make_pair(it->first, &it->second);
  return std::nullopt;
}

}  // namespace varilex::validation

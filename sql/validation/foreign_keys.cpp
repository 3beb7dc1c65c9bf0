// The caller's foreign-key declarations checked against the schema itself:
// referenced tables and columns exist, types are compatible, counts agree,
// and a referenced column is a key of its table.
#include <unordered_map>
#include <unordered_set>

#include "sql/optimizer/schema/names.h"
#include "sql/validation/relationships.h"

namespace varilex::validation {

namespace {

using optimizer::unicode_lower;

bool in_group(TypeClass c, std::initializer_list<TypeClass> group) {
  for (TypeClass g : group)
    if (g == c) return true;
  return false;
}

// An Unknown class matches anything, so a type that could not be classified causes no mismatch
// finding. Otherwise the classes must be equal or share one of the two groups: Date with Timestamp
// passes, Integer with Numeric passes, Integer with Date does not.
bool compatible(TypeClass a, TypeClass b) {
  if (a == b || a == TypeClass::Unknown || b == TypeClass::Unknown) return true;
  const auto temporal = {TypeClass::Date, TypeClass::Time, TypeClass::Timestamp, TypeClass::Interval};
  if (in_group(a, temporal) && in_group(b, temporal)) return true;
  const auto number = {TypeClass::Integer, TypeClass::Numeric};
  return in_group(a, number) && in_group(b, number);
}

// Keeps the declared spelling because it is meant for messages; lookups use lowered names instead.
std::string display_name(const optimizer::SchemaTable& table) {
  return table.schema ? *table.schema + "." + table.name : table.name;
}

// Holds references to the index and the output list, so both must outlive it. key_columns is
// addressed by the same table number as index.tables and has to be filled before the first check.
struct Checker {
  const TableColumnIndex& index;
  bool strict;
  Diagnostics& out;
  std::vector<std::unordered_set<std::string>> key_columns;  // per table of the index

  void key_check(const ReferencedTable& target, const std::string& column) {
    const auto& keys = key_columns[target.table];
    // The column is lowered to match the stored key names. A table with no key columns at all is
    // reported too.
    if (keys.empty() || !keys.contains(unicode_lower(column)))
      out.push_back(make_diagnostic(MessageId::fk_target_not_key, strict, std::nullopt, {target.key, column}));
  }

  // Checks references declared on a single column. A missing table or column ends the work for
  // that reference, since the later steps need both, while a type mismatch does not stop the key
  // check, so one reference can give two findings.
  void column_keys(const optimizer::SchemaTable& t, const std::string& shown) {
    for (const auto& c : t.columns) {
      if (!c.references) continue;
      const TypeClass own_class = type_name_class(c.type);
      const auto& ref = *c.references;
      // The declaring table's schema is passed along so that an unqualified name can be tried
      // there.
      auto target = resolve_referenced_table(ref.table, ref.schema, t.schema, index);
      if (!target) {
        out.push_back(make_diagnostic(MessageId::fk_unknown_table, strict, std::nullopt, {shown, c.name, ref.table}));
        continue;
      }
      const TableColumns& entry = index.tables[target->table];
      auto found = entry.types.find(unicode_lower(ref.column));
      if (found == entry.types.end()) {
        out.push_back(make_diagnostic(MessageId::fk_unknown_column, strict, std::nullopt,
                                      {shown, c.name, target->key, ref.column}));
        continue;
      }
      if (!compatible(own_class, found->second))
        out.push_back(make_diagnostic(MessageId::fk_type_mismatch, strict, std::nullopt,
                                      {shown, c.name, target->key, ref.column, type_class_name(own_class),
                                       type_class_name(found->second)}));
      key_check(*target, ref.column);
    }
  }

  // Checks references declared on the table, which may span several columns. Source types come
  // from the table's own index entry, so own must belong to t.
  void table_keys(const optimizer::SchemaTable& t, const std::string& shown, const TableColumns& own) {
    for (const auto& fk : t.foreign_keys) {
      const std::size_t n = fk.columns.size(), m = fk.references.columns.size();
      // Tested before the counts are compared, so 0 columns against 2 is reported as empty and not
      // as a count mismatch.
      if (n == 0 || m == 0) {
        out.push_back(make_diagnostic(MessageId::table_fk_empty, strict, std::nullopt, {shown}));
        continue;
      }
      // Equal counts are what lets the loop below read both lists with one index.
      if (n != m) {
        out.push_back(make_diagnostic(MessageId::table_fk_count, strict, std::nullopt,
                                      {shown, std::to_string(n), std::to_string(m)}));
        continue;
      }
      auto target = resolve_referenced_table(fk.references.table, fk.references.schema, t.schema, index);
      if (!target) {
        out.push_back(make_diagnostic(MessageId::table_fk_unknown_table, strict, std::nullopt,
                                      {shown, fk.references.table}));
        continue;
      }
      const TableColumns& entry = index.tables[target->table];
      // Columns pair up by position. A bad pair is reported and the loop moves on, so one foreign
      // key can give findings for several pairs. An unknown source column hides an unknown target
      // in the same pair.
      for (std::size_t i = 0; i < n; ++i) {
        const std::string& source = fk.columns[i];
        const std::string& dest = fk.references.columns[i];
        auto own_column = own.types.find(unicode_lower(source));
        if (own_column == own.types.end()) {
          out.push_back(make_diagnostic(MessageId::table_fk_unknown_source, strict, std::nullopt, {shown, source}));
          continue;
        }
        auto target_column = entry.types.find(unicode_lower(dest));
        if (target_column == entry.types.end()) {
          out.push_back(make_diagnostic(MessageId::table_fk_unknown_target, strict, std::nullopt,
                                        {shown, target->key, dest}));
          continue;
        }
        if (!compatible(own_column->second, target_column->second))
          out.push_back(make_diagnostic(MessageId::table_fk_type_mismatch, strict, std::nullopt,
                                        {shown, source, target->key, dest, type_class_name(own_column->second),
                                         type_class_name(target_column->second)}));
        key_check(*target, dest);
      }
    }
  }
};

}  // namespace

// Builds the possible spellings in order of preference and returns the first one found. Table
// orders with schema sales, declared in a table of schema app, tries sales.orders, app.orders,
// then orders. A dotted db.orders without a schema tries db.orders, then orders.
std::optional<ReferencedTable> resolve_referenced_table(std::string_view table,
                                                        const std::optional<std::string>& schema,
                                                        const std::optional<std::string>& own_schema,
                                                        const TableColumnIndex& index) {
  const std::string name(table);
  std::vector<std::string> candidates;  // as the schema spells them
  if (schema) candidates.push_back(*schema + "." + name);
  if (name.find('.') == std::string::npos) {
    if (own_schema) candidates.push_back(*own_schema + "." + name);
    candidates.push_back(name);
  } else {
    candidates.push_back(name);
    candidates.push_back(name.substr(name.rfind('.') + 1));
  }
  for (const auto& candidate : candidates) {
    // The lowered key is both the fallback lookup and the name returned for messages. It is moved
    // out only when returning, so it is still intact if the exact lookup finds nothing.
    std::string key = unicode_lower(candidate);
    // The table the schema holds under the name as spelled: in a dialect
    // that keeps case, Mixed and mixed are two tables under one key.
    if (index.schema != nullptr)
      if (auto found = index.schema->schema_find_table(candidate); found.ok())
        if (auto it = index.by_table.find(*found); it != index.by_table.end())
          return ReferencedTable{std::move(key), it->second.table};
    if (auto it = index.keys.find(key); it != index.keys.end()) return ReferencedTable{std::move(key), it->second};
  }
  return std::nullopt;
}

Diagnostics check_foreign_keys(const std::vector<optimizer::SchemaTable>& tables, const TableColumnIndex& index,
                               bool strict) {
  Diagnostics out;
  Checker checker{index, strict, out, {}};
  // The index holds one entry per table, in this order.
  checker.key_columns.reserve(tables.size());
  // The key columns of all tables are gathered before any check, because a foreign key may point
  // to a table later in the list or to its own table.
  for (const auto& t : tables) checker.key_columns.push_back(unique_key_columns(t));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::string shown = display_name(tables[i]);
    checker.column_keys(tables[i], shown);
    checker.table_keys(tables[i], shown, index.tables[i]);
  }
  return out;
}

}  // namespace varilex::validation

#include "sql/optimizer/types/scope_schema.h"

#include <algorithm>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

using vantrel::make_err;

namespace {

// The match key of a name, folded for a dialect at most once per lookup; no
// string is built where folding leaves the name as it is (a plain name
// already in the dialect's case).
class MatchKey {
 public:
  MatchKey(std::string_view name, bool table_part) : name_(name), table_part_(table_part) {}
  MatchKey(const MatchKey&) = delete;
  MatchKey& operator=(const MatchKey&) = delete;

  std::string_view in(DialectType dialect) {
    if (!folded_ || dialect != dialect_) {
      dialect_ = dialect;
      folded_ = true;
      key_ = name_key_for_dialect(name_, dialect, table_part_, storage_);
      hashed_.reset();
    }
    return key_;
  }
  // The key with its hash, made once for the several tables asked.
  const HashedName& hashed_in(DialectType dialect) {
    const std::string_view key = in(dialect);
    if (!hashed_) hashed_.emplace(key);
    return *hashed_;
  }

 private:
  std::string_view name_;
  bool table_part_;
  bool folded_ = false;
  DialectType dialect_ = kNoDialect;
  std::string storage_;
  std::string_view key_;
  std::optional<HashedName> hashed_;
};

// Local tables are keyed as names, not as parts of a schema's table path.
constexpr bool kLocalTablePart = false;

// Whether a table's name is its path: a table without an alias is named by
// the very text its path is read from, told without comparing it.
bool named_by_path(std::string_view name, std::string_view path) {
  return name.size() == path.size() && (name.data() == path.data() || name == path);
}

}  // namespace

const ast::DataType* ScopeSchema::LocalTable::typed(const ast::DataType* found) const {
  // A column's place is told by its type's address.
  deferred->type_column(deferred->columns().place_of_value(*found));
  return found;
}

void ScopeSchema::LocalTable::type_every_column() const {
  if (deferred == nullptr) return;
  for (std::size_t i = 0; i < deferred->columns().size(); ++i) deferred->type_column(i);
}

ScopeSchema::ScopeSchema(const SchemaLookup* enclosing, const SchemaLookup* fallback,
                         std::optional<DialectType> dialect)
    : enclosing_(enclosing),
      fallback_(fallback),
      enclosing_scope_(exact_cast<ScopeSchema>(enclosing)),
      fallback_scope_(exact_cast<ScopeSchema>(fallback)),
      dialect_(dialect) {}

void ScopeSchema::empty_local_tables(const std::vector<bool>& hidden) {
  static const Columns kNoColumns;
  std::size_t place = 0;
  for (auto& [name, table] : local_tables_) {
    if (place < hidden.size() && hidden[place]) {
      table.shared = &kNoColumns;
      table.own.reset();
      table.deferred = nullptr;
      table.hash_bits = NameBits();
    }
    ++place;
  }
}

// Nested queries chain their scope schemas as deep as the queries nest:
// every walk along the chain is a loop, never a recursion.
DialectType ScopeSchema::schema_dialect() const {
  const SchemaLookup* cur = this;
  for (const ScopeSchema* s = this; s != nullptr; s = s->enclosing_scope_) {
    if (s->dialect_) return *s->dialect_;
    cur = s->enclosing_;
  }
  return cur != nullptr ? cur->schema_dialect() : kNoDialect;
}

// A local table (a CTE, a derived table, an alias) is named as a table
// names a CTE (cte_name_key): a dialect that ignores the case of those
// names (BigQuery's, which keeps that of its schema's tables) ignores it
// here too.
std::string ScopeSchema::table_key(std::string_view path) const {
  return owned_name_key(path, schema_dialect(), kLocalTablePart);
}

vantrel::Status<SchemaError> ScopeSchema::schema_add_table(
    std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) {
  add_table(path, std::vector<std::pair<std::string, ast::DataType>>(columns));
  return vantrel::ok_unit();
}

void ScopeSchema::add_table(std::string_view path, std::vector<std::pair<std::string, ast::DataType>>&& columns) {
  const DialectType dialect = schema_dialect();
  // A name already in its folded form is its own key, kept as it is.
  std::string storage;
  for (auto& entry : columns)
    if (!entry.first.empty() && &name_key_in(entry.first, dialect, false, storage) == &storage)
      entry.first = std::move(storage);
  add_keyed_table(path, std::move(columns));
}

void ScopeSchema::add_deferred_table(std::string_view path, DeferredColumnTypes& deferred) {
  LocalTable table;
  table.deferred = &deferred;
  local_tables_.insert(table_key(path), std::move(table));
}

void ScopeSchema::add_keyed_table(std::string_view path,
                                  std::vector<std::pair<std::string, ast::DataType>>&& columns) {
  LocalTable table;
  table.own = keyed_map(std::move(columns), table.hash_bits);
  local_tables_.insert(table_key(path), std::move(table));
}

std::shared_ptr<ScopeSchema::Columns> ScopeSchema::keyed_map(std::vector<std::pair<std::string, ast::DataType>>&& columns,
                                                             NameBits& hash_bits) {
  auto own = std::make_shared<Columns>();
  key_columns(std::move(columns), *own, hash_bits);
  return own;
}

void ScopeSchema::key_columns(std::vector<std::pair<std::string, ast::DataType>>&& columns, Columns& out,
                              NameBits& hash_bits) {
  out.reserve(columns.size());
  hash_bits = NameBits();
  for (auto& [key, type] : columns)
    if (!key.empty()) key_column(std::move(key), std::move(type), out, hash_bits);
}

std::pair<std::size_t, bool> ScopeSchema::key_column(std::string&& key, ast::DataType&& type, Columns& out,
                                                     NameBits& hash_bits) {
  const std::size_t hash = name_hash(key);
  const NameBits::Name bits = NameBits::of(hash);
  const bool may_hold = hash_bits.may_hold(bits);
  hash_bits.add(bits);
  // A key whose bits the keys before it have not all set is none of them:
  // added without looking for it among them.
  if (!may_hold) {
    out.insert_absent(std::move(key), std::move(type), hash);
    return {out.size() - 1, true};
  }
  const std::size_t before = out.size();
  ast::DataType& slot = out.insert(std::move(key), std::move(type));
  return {out.place_of_value(slot), out.size() != before};
}

std::string ScopeSchema::column_key(std::string_view name) const {
  return owned_name_key(name, schema_dialect(), false);
}

std::vector<std::pair<std::string, ast::DataType>> ScopeSchema::keyed_columns(std::string_view path, bool past_own) const {
  using Tag = ast::DataType::Tag;
  const DialectType dialect = schema_dialect();
  std::vector<std::pair<std::string, ast::DataType>> out;
  MatchKey key(path, kLocalTablePart);
  const SchemaLookup* cur = past_own ? enclosing_ : this;
  for (const ScopeSchema* s = past_own ? enclosing_scope_ : this; s != nullptr;) {
    const DialectType here = s->schema_dialect();
    if (const auto* table = s->local_tables_.find(key.in(here))) {
      table->type_every_column();
      out.reserve(table->columns().size());
      for (const auto& [name, type] : table->columns())
        out.emplace_back(here == dialect ? name : column_key(name), type);
      return out;
    }
    cur = s->use_enclosing ? s->enclosing_ : s->fallback_;
    s = s->use_enclosing ? s->enclosing_scope_ : s->fallback_scope_;
  }
  if (cur == nullptr) return out;
  auto names = cur->schema_column_names(path);
  if (!names.ok()) return out;
  out.reserve(names->size());
  // The schema's keys find their types as they are; they are this schema's
  // keys too where the schema folds names as this one does. Any other
  // schema's names are asked of it by name and folded here.
  const auto* schema = exact_cast<NamespaceSchema>(cur);
  if (schema != nullptr && schema->normalizes()) {
    auto table = schema->schema_find_table(path);
    if (!table.ok()) return out;
    const bool same_keys = schema->schema_dialect() == dialect;
    for (auto& name : *names) {
      const auto* type = (*table)->find(name);
      out.emplace_back(same_keys ? std::move(name) : column_key(name),
                       type != nullptr ? *type : ast::DataType(Tag::Unknown));
    }
    return out;
  }
  for (auto& name : *names) {
    auto type = cur->schema_column_type(path, name);
    out.emplace_back(column_key(name), type.ok() ? std::move(type).value() : ast::DataType(Tag::Unknown));
  }
  return out;
}

bool ScopeSchema::add_table_view(std::string_view name, std::string_view path, bool past_own) {
  const DialectType dialect = schema_dialect();
  const Columns* found = nullptr;
  NameBits found_bits = NameBits::every();
  MatchKey key(path, kLocalTablePart);
  if (past_own && !use_enclosing) return false;
  const SchemaLookup* cur = past_own ? enclosing_ : this;
  for (const ScopeSchema* s = past_own ? enclosing_scope_ : this; s != nullptr; s = s->enclosing_scope_) {
    // Names and types would be looked up along two different chains.
    if (!s->use_enclosing) return false;
    const DialectType here = s->schema_dialect();
    if (const auto* table = s->local_tables_.find(key.in(here))) {
      if (here != dialect) return false;
      // A local table's own columns (a CTE's, a derived table's) are shared
      // with their keys as they are: a copy made from its column names would
      // fold each key once more, and a quoted name's kept case with it.
      if (table->shared == nullptr) {
        LocalTable view;
        view.own = table->own;
        view.hash_bits = table->hash_bits;
        view.deferred = table->deferred;
        local_tables_.insert(named_by_path(name, path) ? std::string(key.in(dialect)) : table_key(name), std::move(view));
        return true;
      }
      found = table->shared;
      found_bits = table->hash_bits;
      break;
    }
    cur = s->enclosing_;
  }
  // Only a table whose keys folding leaves as they are (the schema knows
  // that of its tables) is read in place; any other is copied under its
  // keys (keyed_columns).
  if (found == nullptr) {
    const auto* names = exact_cast<NamespaceSchema>(cur);
    if (names == nullptr || !names->normalizes() || names->schema_dialect() != dialect) return false;
    found = names->schema_find_match_key_table(path, &found_bits);
    if (found == nullptr) return false;
  } else if (!all_match_keys(*found, dialect)) {
    return false;
  }
  LocalTable view;
  view.shared = found;
  view.hash_bits = found_bits;
  // A table named by its own path (no alias) has the key its path was
  // looked up under.
  local_tables_.insert(named_by_path(name, path) ? std::string(key.in(dialect)) : table_key(name), std::move(view));
  return true;
}

vantrel::Result<ColumnList, SchemaError> ScopeSchema::schema_column_names(std::string_view path) const {
  MatchKey key(path, kLocalTablePart);
  const SchemaLookup* cur = this;
  for (const ScopeSchema* s = this; s != nullptr; s = s->enclosing_scope_) {
    if (const auto* table = s->local_tables_.find(key.in(s->schema_dialect()))) {
      ColumnList names;
      names.reserve(table->columns().size());
      for (const auto& [name, type] : table->columns()) names.push_back(name);
      return names;
    }
    cur = s->enclosing_;
  }
  if (cur != nullptr) return cur->schema_column_names(path);
  return make_err(SchemaError{SchemaError::Kind::TableNotFound, std::string(path), {}});
}

ScopeSchema::ColumnFound ScopeSchema::walk_column(std::string_view path, std::string_view column) const {
  using Kind = ColumnFound::Kind;
  ColumnFound out;
  MatchKey column_key(column, false);
  const SchemaLookup* cur = this;
  const ScopeSchema* s = this;
  // The level a name not found at `s` is looked for next.
  auto next_level = [&] {
    cur = s->use_enclosing ? s->enclosing_ : s->fallback_;
    s = s->use_enclosing ? s->enclosing_scope_ : s->fallback_scope_;
  };
  if (path.empty()) {
    // An unqualified name: the one local table of a level that holds it.
    for (; s != nullptr; next_level()) {
      const HashedName& key = column_key.hashed_in(s->schema_dialect());
      const NameBits::Name bits = NameBits::of(key.hash);
      std::size_t holders = 0;
      const LocalTable* holder = nullptr;
      for (const auto& [name, table] : s->local_tables_)
        if (const auto* type = table.find_untyped(key, bits)) {
          ++holders;
          out.type = type;
          holder = &table;
        }
      if (holders == 1) {
        // Only the one holder's column is typed: an ambiguous name reads
        // no type.
        if (holder->deferred != nullptr) holder->typed(out.type);
        out.kind = Kind::Type;
        return out;
      }
      if (holders > 1) {
        out.kind = Kind::Ambiguous;
        out.ambiguous_in = s;
        return out;
      }
    }
    out.rest = cur;
    return out;
  }
  // A qualified name: the first level with a local table of that name.
  MatchKey table_key(path, kLocalTablePart);
  for (; s != nullptr; next_level()) {
    const DialectType dialect = s->schema_dialect();
    if (const auto* table = s->local_tables_.find(table_key.in(dialect))) {
      out.type = table->find(column_key.hashed_in(dialect));
      out.kind = out.type != nullptr ? Kind::Type : Kind::NoColumn;
      return out;
    }
  }
  out.rest = cur;
  return out;
}

vantrel::Result<ast::DataType, SchemaError> ScopeSchema::schema_column_type(std::string_view path,
                                                                            std::string_view column) const {
  using Kind = ColumnFound::Kind;
  ColumnFound found = walk_column(path, column);
  switch (found.kind) {
    case Kind::Type:
      return *found.type;
    case Kind::Ambiguous:
      return make_err(SchemaError{SchemaError::Kind::AmbiguousTable, "", found.ambiguous_in->holders_text(column)});
    case Kind::Rest:
      if (found.rest != nullptr) return found.rest->schema_column_type(path, column);
      break;
    case Kind::NoColumn:
      break;
  }
  return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
}

std::optional<ast::DataType> ScopeSchema::find_column_type(std::string_view path, std::string_view column) const {
  ColumnFound found = walk_column(path, column);
  if (found.kind == ColumnFound::Kind::Type) return *found.type;
  if (found.kind != ColumnFound::Kind::Rest || found.rest == nullptr) return std::nullopt;
  auto type = found.rest->schema_column_type(path, column);
  if (!type.ok()) return std::nullopt;
  return std::move(type).value();
}

std::string ScopeSchema::holders_text(std::string_view column) const {
  MatchKey column_key(column, false);
  const HashedName& key = column_key.hashed_in(schema_dialect());
  const NameBits::Name bits = NameBits::of(key.hash);
  std::string detail;
  // Names only: an ambiguous column reads no type, so none is written.
  for (const auto& [name, table] : local_tables_)
    if (table.find_untyped(key, bits) != nullptr) {
      if (!detail.empty()) detail += ", ";
      detail += name;
    }
  return detail;
}

bool ScopeSchema::schema_has_column(std::string_view path, std::string_view column) const {
  return schema_column_type(path, column).ok();
}

std::vector<std::string> ScopeSchema::schema_table_path_parts() const { return {"this", "db", "catalog"}; }

bool ScopeSchema::schema_is_empty() const {
  const SchemaLookup* cur = this;
  for (const ScopeSchema* s = this; s != nullptr; s = s->enclosing_scope_) {
    if (!s->local_tables_.empty()) return false;
    cur = s->enclosing_;
  }
  return cur == nullptr || cur->schema_is_empty();
}

std::size_t ScopeSchema::schema_depth() const {
  const SchemaLookup* cur = enclosing_;
  for (const ScopeSchema* s = enclosing_scope_; s != nullptr; s = s->enclosing_scope_) cur = s->enclosing_;
  return cur == nullptr ? 1 : std::max<std::size_t>(1, cur->schema_depth());
}

std::vector<std::string> ScopeSchema::schema_tables_with_column(std::string_view column) const {
  std::vector<std::string> out;
  auto add = [&](std::string name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  };
  MatchKey key(column, false);
  const SchemaLookup* cur = this;
  for (const ScopeSchema* s = this; s != nullptr; s = s->enclosing_scope_) {
    std::string_view k = key.in(s->schema_dialect());
    for (const auto& [name, table] : s->local_tables_)
      if (table.columns().contains(k)) add(name);
    cur = s->enclosing_;
  }
  if (cur != nullptr)
    for (auto& name : cur->schema_tables_with_column(column)) add(std::move(name));
  return out;
}

}  // namespace varilex::optimizer

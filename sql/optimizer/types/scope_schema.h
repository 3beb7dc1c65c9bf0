// The relations one query level can name while it is annotated: its CTEs and
// FROM sources (typed by the annotation itself) in front of the caller's
// schema.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/schema/namespace_schema.h"

namespace varilex::optimizer {

// `schema` as a `Final` (a class no other derives from), or null when it is
// not one: the exact type is compared instead of searching the class tree.
template <class Final>
const Final* exact_cast(const SchemaLookup* schema) noexcept {
  static_assert(std::is_final_v<Final>);
  return schema != nullptr && typeid(*schema) == typeid(Final) ? static_cast<const Final*>(schema) : nullptr;
}

// The column keyed `key` (`bits` its NameBits) among the columns `columns()`
// gives, whose keys set `held`: a key some of whose bits are clear there is
// none of them, told without a lookup (nor the columns asked for).
template <class GetColumns>
[[gnu::always_inline]] inline const ast::DataType* find_column_by_bits(const NameBits& held, const HashedName& key,
                                                                       NameBits::Name bits, GetColumns&& columns) {
  return held.may_hold(bits) ? columns().find(key) : nullptr;
}

// A local table whose columns are keyed only when the table is first asked
// for, and typed only when a column is looked up: the output columns of a
// query that nobody reads are neither keyed nor typed.
class DeferredColumnTypes {
 public:
  using Columns = OrderedMap<ast::DataType>;
  DeferredColumnTypes() = default;
  DeferredColumnTypes(const DeferredColumnTypes&) = delete;
  DeferredColumnTypes& operator=(const DeferredColumnTypes&) = delete;
  virtual ~DeferredColumnTypes() = default;

  // The columns under their keys, in their first keys' order, each Unknown
  // until typed: keyed at the first call. The one map, however many
  // schemas (and copies of them) name the table.
  const Columns& columns() {
    if (!keyed_) {
      keyed_ = true;
      key_columns();
    }
    return columns_;
  }
  // The column keyed `key` (`bits` its NameBits), its type not written yet.
  const ast::DataType* find_untyped(const HashedName& key, NameBits::Name bits) {
    // Keyed first: the keying sets the bits.
    const Columns& all = columns();
    return find_column_by_bits(bits_, key, bits, [&]() -> const Columns& { return all; });
  }
  // Writes the type of the column at `place` (in the table's order) into
  // it; a column typed already is left as it is.
  virtual void type_column(std::size_t place) = 0;

 protected:
  // Fills columns_ and bits_ (ScopeSchema::key_columns), once.
  virtual void key_columns() = 0;
  Columns columns_;
  NameBits bits_ = NameBits::every();

 private:
  bool keyed_ = false;
};

class ScopeSchema final : public SchemaLookup {
 public:
  using Columns = OrderedMap<ast::DataType>;

  ScopeSchema(const SchemaLookup* enclosing, const SchemaLookup* fallback, std::optional<DialectType> dialect);

  // Column types of tables that are not local come from the enclosing schema
  // when set, from the fallback otherwise.
  bool use_enclosing = true;

  DialectType schema_dialect() const override;
  vantrel::Status<SchemaError> schema_add_table(
      std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) override;
  vantrel::Result<ColumnList, SchemaError> schema_column_names(std::string_view path) const override;
  vantrel::Result<ast::DataType, SchemaError> schema_column_type(std::string_view path,
                                                                 std::string_view column) const override;
  bool schema_has_column(std::string_view path, std::string_view column) const override;
  std::vector<std::string> schema_table_path_parts() const override;
  bool schema_is_empty() const override;
  std::size_t schema_depth() const override;
  std::vector<std::string> schema_tables_with_column(std::string_view column) const override;

  // Room for `n` local tables, so that registering them moves none.
  void reserve_tables(std::size_t n) { local_tables_.reserve(n); }
  // How many local tables are registered, each at its place from 0.
  std::size_t local_table_count() const noexcept { return local_tables_.size(); }
  // Leaves the local tables at the places `hidden` marks without columns:
  // no name is found in them, and they hide no table further out.
  void empty_local_tables(const std::vector<bool>& hidden);

  // schema_add_table taking the columns' types over instead of copying them.
  void add_table(std::string_view path, std::vector<std::pair<std::string, ast::DataType>>&& columns);

  // add_table for columns named by their keys already (column_key,
  // keyed_columns): a key folded once more may lose a quoted name's case.
  void add_keyed_table(std::string_view path, std::vector<std::pair<std::string, ast::DataType>>&& columns);

  // The key a column named `name` (quoted names in their quotes) is matched
  // under here.
  std::string column_key(std::string_view name) const;

  // The columns of the table `path` names, in order, under their keys here
  // and with their types; empty when the table is not found. `past_own`
  // skips this level's own tables: a table named in a FROM clause is read
  // there, whatever item of the level took its name.
  std::vector<std::pair<std::string, ast::DataType>> keyed_columns(std::string_view path,
                                                                   bool past_own = false) const;

  // The type of `column` as schema_column_type finds it, or none where that
  // fails; no error is built on the way.
  std::optional<ast::DataType> find_column_type(std::string_view path, std::string_view column) const;

  // Registers under `name` the columns of the table `path` names, read where
  // they are instead of copied, under the keys they have there. For a table
  // of the schema, what schema_add_table(name, the columns with their types)
  // would register; false (and nothing registered) when the table is not
  // found or its column keys are not surely this schema's. `past_own` as
  // for keyed_columns.
  bool add_table_view(std::string_view name, std::string_view path, bool past_own = false);

  // Registers under `path` the table `deferred` keys and types when it is
  // asked for; `deferred` outlives this schema and every copy of it.
  void add_deferred_table(std::string_view path, DeferredColumnTypes& deferred);

  // Columns named by their keys as a map (the first of a key shared keeps
  // its place, the last its value; a column without a key is left out),
  // with the bits of the keys in `hash_bits`.
  static void key_columns(std::vector<std::pair<std::string, ast::DataType>>&& columns, Columns& out,
                          NameBits& hash_bits);
  // key_columns for one column `key` (not empty) after those in `out`:
  // its place there, and whether it was added (a key shared keeps the first
  // place and takes the last value).
  static std::pair<std::size_t, bool> key_column(std::string&& key, ast::DataType&& type, Columns& out,
                                                 NameBits& hash_bits);

 private:
  // A local table: its own columns, or a table of the schema under the
  // chain, which outlives this schema and does not change under it.
  // The own columns sit behind a pointer: most local tables are views, and
  // a table entry is moved whenever the list of tables grows. They are
  // never changed once registered, so a copy of the schema (a lateral
  // source's view of its level) shares them. A deferred table's columns are
  // its DeferredColumnTypes', which every copy shares too: a lookup through
  // a const schema may key them and write their types into the tree.
  struct LocalTable {
    const Columns* shared = nullptr;
    std::shared_ptr<const Columns> own;
    // The bits of the column keys: a name whose bits are not all set is no
    // column here, told without a lookup (a name is asked of every table of
    // its level, and most tables lack it).
    NameBits hash_bits = NameBits::every();
    // What keys and types the columns when they are asked for, if they are
    // keyed and typed only then (neither `shared` nor `own` is set).
    DeferredColumnTypes* deferred = nullptr;
    const Columns& columns() const {
      return shared != nullptr ? *shared : deferred != nullptr ? deferred->columns() : *own;
    }
    // `bits`: the key's (NameBits::of its hash), made once for the several
    // tables asked. The type is not written yet where it is deferred.
    // Inline in each column walk, where most tables lack the name.
    [[gnu::always_inline]] const ast::DataType* find_untyped(const HashedName& key, NameBits::Name bits) const {
      if (deferred != nullptr) return deferred->find_untyped(key, bits);
      return find_column_by_bits(hash_bits, key, bits, [this]() -> const Columns& { return columns(); });
    }
    // `found`, one of the deferred columns, with its type written.
    const ast::DataType* typed(const ast::DataType* found) const;
    // Every column with its type written.
    void type_every_column() const;
    const ast::DataType* find(const HashedName& key, NameBits::Name bits) const {
      const ast::DataType* found = find_untyped(key, bits);
      return deferred != nullptr && found != nullptr ? typed(found) : found;
    }
    const ast::DataType* find(const HashedName& key) const { return find(key, NameBits::of(key.hash)); }
  };

  std::string table_key(std::string_view path) const;
  // The own columns of a local table under their keys (a column without
  // one left out), with the bits of those keys.
  static std::shared_ptr<Columns> keyed_map(std::vector<std::pair<std::string, ast::DataType>>&& columns,
                                            NameBits& hash_bits);

  // Where a column lookup ends: a type found, a table found without the
  // column, a name more than one local table of `ambiguous_in` holds, or
  // the schema past the chain (`rest`, possibly null) to ask.
  struct ColumnFound {
    enum class Kind : std::uint8_t { Type, NoColumn, Ambiguous, Rest } kind = Kind::Rest;
    const ast::DataType* type = nullptr;
    const SchemaLookup* rest = nullptr;
    const ScopeSchema* ambiguous_in = nullptr;
  };
  ColumnFound walk_column(std::string_view path, std::string_view column) const;
  // The names of the local tables that hold `column` (an ambiguous name's
  // holders, for its error), joined by ", ".
  std::string holders_text(std::string_view column) const;

  const SchemaLookup* enclosing_;
  const SchemaLookup* fallback_;
  // The two as scope schemas (null when they are not): the chain is walked
  // without a cast at each step.
  const ScopeSchema* enclosing_scope_;
  const ScopeSchema* fallback_scope_;
  OrderedMap<LocalTable> local_tables_;
  std::optional<DialectType> dialect_;
};

}  // namespace varilex::optimizer

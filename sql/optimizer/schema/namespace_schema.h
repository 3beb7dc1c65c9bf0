// The nested name schema: namespace levels (catalog, database, ...) whose
// leaves are tables mapping column names to data types. Every pass reads it
// through SchemaLookup; every name stored or looked up goes through one name
// rule (normalize_name_for_dialect with the schema's dialect and switch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/support/result.h"

namespace varilex::optimizer {

struct SchemaError {
  enum class Kind : std::uint8_t { TableNotFound, AmbiguousTable, ColumnNotFound, InvalidPath };
  Kind kind;
  std::string path;     // the table text (or message for InvalidPath)
  std::string column;   // ColumnNotFound: the column; AmbiguousTable: the detail (else "multiple matches")
  std::string message() const;
};

using ColumnList = std::vector<std::string>;

// How often the column list `list` holds the key `key`.
std::size_t listed_key_count(const ColumnList& list, std::string_view key);
// The same, or none when the list holds "*": a source some of whose columns
// are not known lists a name an unknown number of times.
std::optional<std::size_t> listed_key_count_if_known(const ColumnList& list, std::string_view key);

// A set of names told by bits their hashes (NameHash) pick: a name some of
// whose bits are clear is none of the set's, told without a lookup. A name is
// asked of every table of its level and most tables lack it; tables of a few
// dozen columns are common, so the bits are many and each name sets two: a
// name a table lacks passes for one of its keys far less often than with one
// bit of 64.
class NameBits {
 public:
  // The two bits one name picks, out of 256.
  struct Name {
    std::uint8_t first;
    std::uint8_t second;
  };
  // The bits of the name whose hash is `hash`.
  static constexpr Name of(std::size_t hash) {
    return {static_cast<std::uint8_t>(hash), static_cast<std::uint8_t>(hash >> 8)};
  }

  // No name.
  constexpr NameBits() = default;
  // Every bit: a set whose names are unknown, where no name is ruled out.
  static constexpr NameBits every() {
    NameBits all;
    for (auto& word : all.words_) word = ~std::uint64_t{0};
    return all;
  }
  constexpr void add(Name name) {
    set(name.first);
    set(name.second);
  }
  constexpr NameBits& operator|=(const NameBits& other) {
    for (std::size_t i = 0; i < kWords; ++i) words_[i] |= other.words_[i];
    return *this;
  }
  constexpr NameBits operator&(const NameBits& other) const {
    NameBits both = *this;
    for (std::size_t i = 0; i < kWords; ++i) both.words_[i] &= other.words_[i];
    return both;
  }
  // Whether `name` may be in the set: false where it surely is not.
  constexpr bool may_hold(Name name) const { return (bit(name.first) & bit(name.second)) != 0; }

 private:
  static constexpr std::size_t kWords = 4;
  constexpr std::uint64_t bit(std::uint8_t at) const { return (words_[at / 64] >> (at % 64)) & 1U; }
  constexpr void set(std::uint8_t at) { words_[at / 64] |= std::uint64_t{1} << (at % 64); }
  std::uint64_t words_[kWords] = {};
};

// A table's columns read in place: its column keys in order, and how often
// one key is listed (a key may be listed twice).
class SchemaColumnView {
 public:
  // `hash_bits`: the bits of its keys, or every bit.
  SchemaColumnView(const ColumnList& keys, const OrderedMap<ast::DataType>& map,
                   const NameBits& hash_bits = NameBits::every())
      : keys_(&keys), map_(&map), hash_bits_(hash_bits) {}
  const ColumnList& keys() const { return *keys_; }
  const NameBits& hash_bits() const { return hash_bits_; }
  // The key's hash is made once by the caller, which asks several tables.
  std::size_t count(const HashedName& key) const;

 private:
  const ColumnList* keys_;
  const OrderedMap<ast::DataType>* map_;
  // A name is asked of every table of a scope and most tables lack it: a
  // name whose bits are not all set is no key of the table, found without a
  // lookup.
  NameBits hash_bits_;
};


// The nine schema operations every semantic pass uses.
class SchemaLookup {
 public:
  virtual ~SchemaLookup() = default;
  virtual DialectType schema_dialect() const = 0;
  virtual vantrel::Status<SchemaError> schema_add_table(
      std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) = 0;
  virtual vantrel::Result<ColumnList, SchemaError> schema_column_names(std::string_view path) const = 0;
  // schema_column_names as one list to share, the schema's own where it
  // keeps one (never changed once made: a table added again gets a new
  // list); null when the table is unknown.
  virtual std::shared_ptr<const ColumnList> schema_shared_column_names(std::string_view path) const {
    auto names = schema_column_names(path);
    return names.ok() ? std::make_shared<const ColumnList>(std::move(*names)) : nullptr;
  }
  // The columns of the table at `path` read in place, without a copy;
  // none when the table is unknown or the schema keeps no such list. The
  // view points into the schema: it holds until the schema next changes.
  virtual std::optional<SchemaColumnView> schema_column_view(std::string_view path) const { return std::nullopt; }
  virtual vantrel::Result<ast::DataType, SchemaError> schema_column_type(std::string_view path,
                                                                         std::string_view column) const = 0;
  virtual bool schema_has_column(std::string_view path, std::string_view column) const = 0;
  virtual std::vector<std::string> schema_table_path_parts() const = 0;
  virtual bool schema_is_empty() const = 0;
  virtual std::size_t schema_depth() const = 0;
  virtual std::vector<std::string> schema_tables_with_column(std::string_view column) const = 0;
};

class NamespaceSchema final : public SchemaLookup {
 public:
  NamespaceSchema();
  NamespaceSchema(DialectType dialect, bool normalize = true);
  ~NamespaceSchema() override;
  NamespaceSchema(NamespaceSchema&&) noexcept;
  NamespaceSchema& operator=(NamespaceSchema&&) noexcept;

  void set_dialect(DialectType dialect) { dialect_ = dialect; }
  void set_normalize(bool normalize) { normalize_ = normalize; }
  bool normalizes() const { return normalize_; }

  DialectType schema_dialect() const override { return dialect_; }
  vantrel::Status<SchemaError> schema_add_table(
      std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) override;
  vantrel::Result<ColumnList, SchemaError> schema_column_names(std::string_view path) const override;
  std::shared_ptr<const ColumnList> schema_shared_column_names(std::string_view path) const override;
  std::optional<SchemaColumnView> schema_column_view(std::string_view path) const override;
  vantrel::Result<ast::DataType, SchemaError> schema_column_type(std::string_view path,
                                                                 std::string_view column) const override;
  bool schema_has_column(std::string_view path, std::string_view column) const override;
  std::vector<std::string> schema_table_path_parts() const override;
  bool schema_is_empty() const override;
  std::size_t schema_depth() const override { return depth_; }
  std::vector<std::string> schema_tables_with_column(std::string_view column) const override;

  std::string schema_normalize_name(std::string_view text, bool is_table_part) const;

  struct Node;
  using ColumnMap = OrderedMap<ast::DataType>;
  // The column map of the table at `path`.
  vantrel::Result<const ColumnMap*, SchemaError> schema_find_table(std::string_view path) const;
  // The column map of the table at `path` when every column key is a match
  // key of the schema's dialect (is_column_match_key: folding leaves it as
  // it is), else null; the answer is kept per table when it is added.
  // `hash_bits`, when given, receives the table's bits (NameBits of its
  // column keys).
  const ColumnMap* schema_find_match_key_table(std::string_view path, NameBits* hash_bits = nullptr) const;

 private:
  std::vector<std::string> normalized_parts(std::string_view path) const;
  // The table at the top level whose key is `path` as written, when that
  // key is surely what the path folds to; else null, and find_table_node
  // answers. No key is built and no result made on the way.
  const Node* top_level_table(std::string_view path) const;
  vantrel::Result<const Node*, SchemaError> find_table_node(std::string_view path) const;
  // find_table_node once top_level_table has missed: the top level asked by
  // the path's folded key (unless that key is the path), then the parts.
  // A caller that tried top_level_table itself goes on here, so that no
  // lookup is made twice.
  vantrel::Result<const Node*, SchemaError> find_table_node_past_top(std::string_view path) const;
  // find_table_node for the callers that need no failure: null for none.
  const Node* table_node_or_null(std::string_view path) const;
  // find_table_node past the top level: the path split at its dots, each
  // part keyed, found through the index. Out of line, so that the common
  // lookup builds none of it.
  [[gnu::noinline]] vantrel::Result<const Node*, SchemaError> find_table_node_by_parts(std::string_view path) const;

  OrderedMap<std::unique_ptr<Node>> root_;
  std::size_t depth_ = 0;
  // Registered tables, their normalised parts innermost first joined with
  // ".": a key that is only a prefix of registered keys is ambiguous.
  std::set<std::string> name_index_;
  DialectType dialect_;
  bool normalize_ = true;
};

// Whether every column key is non-empty and a match key (is_column_match_key)
// of `dialect`: a key that folding leaves as it is.
bool all_match_keys(const NamespaceSchema::ColumnMap& columns, DialectType dialect);

}  // namespace varilex::optimizer

// The resolver answers, for one query scope, which columns each source
// provides and which single source provides an unqualified column. Table
// columns come from the schema, the columns of every other source from its
// tree (source_columns.h). Both answers are cached for the resolver's life.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/resolve/errors.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/support/result.h"

namespace varilex::optimizer {

// The sources of enclosing scopes by match key (table rule), one index per
// scope, shared by the resolvers of one qualification: each correlated
// query has a resolver of its own, and a scan of the enclosing sources per
// lookup makes thousands of correlated queries over thousands of sources
// quadratic. Qualification rewrites scopes while it runs, so an entry is
// only a hint: a hit is checked against the scope as it is, and a miss
// scans the scope (making the index again when that finds the key).
class EnclosingSourceIndex {
 public:
  // Whether a source of `scope` has the match key `key`.
  bool names(const QueryScope& scope, DialectType dialect, std::string_view key);

 private:
  struct ScopeKeys {
    DialectType dialect;
    // Key -> the first source (its name) with that key.
    std::unordered_map<std::string, std::string, NameHash, NameEqual> sources;
  };
  std::unordered_map<const QueryScope*, ScopeKeys> scopes_;
};

class Resolver {
 public:
  Resolver(const QueryScope& scope, const SchemaLookup& schema, bool infer_from_unknown_sources);
  // The lookups point into the resolver's own cache: moved, never copied.
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  Resolver(Resolver&&) = default;
  Resolver& operator=(Resolver&&) = default;

  // Scopes of the enclosing queries, nearest first (correlated references).
  std::vector<const QueryScope*> extra_scopes;
  // Their sources' keys, shared with the other resolvers of the
  // qualification; without it each lookup scans them.
  EnclosingSourceIndex* enclosing_sources = nullptr;

  const QueryScope& scope() const { return *scope_; }
  const SchemaLookup& schema() const { return *schema_; }
  DialectType dialect() const { return dialect_; }
  bool infer_from_unknown_sources() const { return infer_; }

  vantrel::Result<ColumnList, QualifyError> source_columns(const std::string& source);
  // The same columns where the resolver keeps them (a schema table's where
  // the schema does), valid while it lives; null where source_columns fails.
  const ColumnList* source_columns_in_place(const std::string& source);
  // Every source whose columns can be computed, in the scope's order.
  OrderedMap<ColumnList> all_source_columns();
  std::optional<std::string> resolve_column_source(std::string_view column);
  // The same source where the scope keeps its key (no copy), valid while
  // the scope lives; null where there is none.
  const std::string* resolve_column_source_in_place(std::string_view column);
  bool is_ambiguous(std::string_view column);
  // is_ambiguous and resolve_column_source in one lookup, with no copy: the
  // source (null when there is none or the column is ambiguous, which sets
  // `ambiguous`), valid while the resolver lives.
  const std::string* column_source(std::string_view column, bool& ambiguous);
  std::vector<std::string> sources_with_column(std::string_view column);
  // `name` as written (delimiters included) against the sources of the
  // enclosing scopes, table rule.
  bool is_extra_source(std::string_view name) const;
  // Adds the source's columns not yet in `map` to it and to `out`; true when
  // every column of the source is named.
  bool register_source_columns(const std::string& source, std::unordered_map<std::string, std::string>& map,
                               ColumnList& out);
  std::optional<std::vector<ColumnList>> known_source_columns(const std::vector<std::string>& sources);

  // The column rule of this resolver's dialect.
  std::string normalize_column(std::string_view column) const;
  // scope_source_identifier of the resolver's scope: read from the entry
  // itself when `name` is the scope's own key string (as column_source
  // hands out), else looked up by name.
  ast::Identifier source_identifier(const std::string& name) const;
  // Its quoting alone.
  bool source_quoted(const std::string& name) const;
  // The source of the scope that `qualifier` (as written, delimiters
  // included) names by the table rule, or null; each source's name is
  // folded once per resolver.
  const std::string* source_named(std::string_view qualifier);

 private:
  const QueryScope* scope_;
  const SchemaLookup* schema_;
  std::unordered_map<std::string, ColumnList> source_columns_cache_;
  // Each source's columns, in the scope's order, read once: a schema table's
  // in place from the schema (its own index answers a name), any other
  // source's from the cache.
  struct SourceColumns {
    const std::string* name;
    const ColumnList* list;
    std::optional<SchemaColumnView> table;
    // The bits (NameBits) of the listed keys, every bit while unknown: a
    // table's from the schema, any other source's once shared_key_bits has
    // hashed its list. A name whose bit is clear is not listed, told
    // without a count.
    NameBits bits = NameBits::every();
    // How often each name is listed, made once a long list has been
    // scanned for sixteen names: a SELECT of n columns over a source of n
    // columns would scan n² names, while most sources are asked for a few.
    // Held out of line: most sources never build it.
    mutable std::unique_ptr<std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>> listed = {};
    mutable std::size_t scans = 0;
    std::size_t count(const HashedName& key) const;
    bool unknown() const;
  };
  std::optional<std::vector<SourceColumns>> sources_;
  // By the scope's order of sources, made with sources_ where the scope
  // has more than kScannedSources: a schema table's list read in place,
  // null for any other source.
  static constexpr std::size_t kScannedSources = 16;
  std::vector<const ColumnList*> tables_in_place_;
  // Kept out of line: most scopes have a few sources.
  [[gnu::noinline]] void place_tables_in_place();
  // Made on the first call; every later one (one per name looked up) is a
  // test, with no call.
  const std::vector<SourceColumns>& sources() { return sources_ ? *sources_ : make_sources(); }
  const std::vector<SourceColumns>& make_sources();
  // The bits (NameBits) of the keys two sources or more may list, made
  // on first need (filling in each source's bits): a key whose bit is clear
  // has one provider at most.
  std::optional<NameBits> shared_key_bits_;
  const NameBits& shared_key_bits();
  // A column as written -> the sources that list its normalised name (in
  // scope order) and how often it is listed (a name listed once names its
  // single source), found on the name's first lookup and kept. Nearly every name has one provider:
  // it is held in place, the rare others in a list that allocates only when
  // used.
  struct Providers {
    const std::string* first = nullptr;
    std::vector<const std::string*> others;
    std::size_t listed = 0;
    std::size_t provider_count() const { return (first != nullptr ? 1 : 0) + others.size(); }
  };
  // The names looked up so far, each with its hash: a scope looks up a
  // handful of names, most of them once, so a list scanned by hash (the
  // text compared on a match only) beats a hash map's node per name. Past
  // kScannedNames names, an index from hash to the first entry of that hash
  // (entries of one hash chained by `next`) keeps a wide SELECT linear.
  // An entry's text is held in provider_text_ (at `text_at`): one buffer
  // for the scope's names, where a string of each would allocate for most
  // (column names are often past the inline length).
  struct ProviderEntry {
    std::size_t hash = 0;
    std::size_t text_at = 0;
    std::size_t text_size = 0;
    Providers found;
    std::size_t next = kNoEntry;
  };
  std::string provider_text_;
  bool entry_names(const ProviderEntry& e, std::string_view column) const {
    return e.text_size == column.size() && std::string_view(provider_text_).substr(e.text_at, e.text_size) == column;
  }
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  static constexpr std::size_t kScannedNames = 32;
  std::vector<ProviderEntry> provider_entries_;
  std::unordered_map<std::size_t, std::size_t> provider_index_;
  // The entry of `column` (hashed as `hash`) through the index, or null.
  const ProviderEntry* find_indexed_provider_entry(std::string_view column, std::size_t hash) const;
  // The providers of `column`, computed on its first use. The reference is
  // into provider_entries_, which a later call may grow and move: it lasts
  // only until the next providers() call (the source names it points at
  // last as long as the resolver).
  const Providers& providers(std::string_view column);
  // The sources' names folded by the table rule, each key's first source,
  // as far as source_named has read them (the first `keyed_sources_` of
  // the scope's sources).
  OrderedMap<const std::string*> source_keys_;
  std::size_t keyed_sources_ = 0;
  // The sources whose columns cannot all be named.
  // Their names are the scope's own key strings, as every source name the
  // resolver hands out.
  std::optional<std::vector<const std::string*>> unknown_sources_;
  const std::vector<const std::string*>& unknown_sources();
  // The cached column list of a source (computed on first use), or null when
  // it cannot be computed.
  const ColumnList* cached_source_columns(const std::string& source);
  bool infer_;
  DialectType dialect_;
};

}  // namespace varilex::optimizer

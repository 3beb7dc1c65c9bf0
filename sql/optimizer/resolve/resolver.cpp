#include "sql/optimizer/resolve/resolver.h"

#include <algorithm>

#include "sql/optimizer/resolve/source_columns.h"
#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

Resolver::Resolver(const QueryScope& scope, const SchemaLookup& schema, bool infer_from_unknown_sources)
    : scope_(&scope), schema_(&schema), infer_(infer_from_unknown_sources), dialect_(schema.schema_dialect()) {}

std::string Resolver::normalize_column(std::string_view column) const {
  return normalize_name_for_dialect(column, dialect_, false, true);
}

vantrel::Result<ColumnList, QualifyError> Resolver::source_columns(const std::string& source) {
  if (auto it = source_columns_cache_.find(source); it != source_columns_cache_.end()) return it->second;
  const ScopeSource* s = scope_->sources.find(source);
  if (s == nullptr) return vantrel::make_err(QualifyError{QualifyError::Kind::UnknownTable, source, {}});
  VANTREL_ASSIGN_OR_RETURN(ColumnList columns, resolver_scope_source_columns(*this, *s));
  source_columns_cache_.emplace(source, columns);
  return columns;
}

OrderedMap<ColumnList> Resolver::all_source_columns() {
  OrderedMap<ColumnList> out;
  for (const auto& [name, source] : scope_->sources) {
    auto columns = source_columns(name);
    if (columns.ok()) out.insert(name, std::move(columns).value());
  }
  return out;
}

const ColumnList* Resolver::cached_source_columns(const std::string& source) {
  if (auto it = source_columns_cache_.find(source); it != source_columns_cache_.end()) return &it->second;
  const ScopeSource* s = scope_->sources.find(source);
  if (s == nullptr) return nullptr;
  auto columns = resolver_scope_source_columns(*this, *s);
  if (!columns.ok()) return nullptr;
  return &source_columns_cache_.emplace(source, std::move(columns).value()).first->second;
}

namespace {

// The quoting of a source named by a string other than the scope's own key.
// Kept out of line: the key itself is the common case.
[[gnu::noinline]] bool quoted_by_name(const QueryScope& scope, const std::string& name) {
  const ScopeSource* source = scope.sources.find(name);
  return source != nullptr && scope_source_quoted(*source, name);
}

// The match key of the scope's source `entry`, named `source`, as the scope
// reads now.
std::string_view source_key(const std::string& source, const ScopeSource& entry, DialectType dialect,
                            std::string& storage) {
  return identifier_key_view(source, scope_source_quoted(entry, source), dialect, storage, false);
}

}  // namespace

bool Resolver::source_quoted(const std::string& name) const {
  // The scope's own key is placed by its address, any other name looked up.
  const std::size_t at = scope_->sources.place_of_own_key(name);
  if (at == SourceMap::npos) return quoted_by_name(*scope_, name);
  return scope_source_quoted(scope_->sources.begin()[static_cast<std::ptrdiff_t>(at)].second, name);
}

ast::Identifier Resolver::source_identifier(const std::string& name) const {
  return ast::Identifier{.name = name, .quoted = source_quoted(name), .trailing_comments = {}, .span = {}};
}

const ColumnList* Resolver::source_columns_in_place(const std::string& source) {
  // A schema table the name lookups have read in place: its list is the
  // one the cache would copy from the schema. A few sources are compared
  // in turn; among many, the scope's own key is placed by its address, any
  // other name by the scope's lookup.
  if (sources_ && tables_in_place_.empty()) {
    for (const SourceColumns& s : *sources_)
      if (s.table && *s.name == source) return s.list;
  } else if (sources_) {
    std::size_t at = scope_->sources.place_of_own_key(source);
    if (at == SourceMap::npos) at = scope_->sources.place(source);
    if (at < tables_in_place_.size() && tables_in_place_[at] != nullptr) return tables_in_place_[at];
  }
  return cached_source_columns(source);
}

std::size_t Resolver::SourceColumns::count(const HashedName& key) const {
  if (table) return table->count(key);
  // A short list is scanned, and so is a long one for its first names:
  // building the index would cost more.
  constexpr std::size_t kScanned = 16;
  if (list->size() <= kScanned || (!listed && scans++ < kScanned))
    return listed_key_count(*list, key.text);
  if (!listed) {
    listed = std::make_unique<std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>>();
    listed->reserve(list->size());
    for (const std::string& column : *list) ++(*listed)[column];
  }
  auto it = listed->find(key);
  return it == listed->end() ? 0 : it->second;
}

bool Resolver::SourceColumns::unknown() const {
  if (list->empty()) return true;
  return count(HashedName("*")) > 0;
}

const std::vector<Resolver::SourceColumns>& Resolver::make_sources() {
  std::string path_storage;
  sources_.emplace();
  sources_->reserve(scope_->sources.size());
  for (const auto& [source, entry] : scope_->sources) {
    // A relation behind a join's alias is read through the alias: only the
    // join's own conditions see it, and they are not resolved here.
    if (entry.behind_alias) continue;
    // A schema table's columns are read where the schema holds them: no
    // copy, and the schema's own index answers each name.
    // A table whose alias renames its columns lists them under the new names.
    if (entry.expression->is(ExpressionKind::Table) && !source_columns_cache_.contains(source) &&
        entry.expression->as<ast::TableRef>().column_aliases.empty())
      if (auto view = schema_->schema_column_view(table_lookup_view(*entry.expression, dialect_, path_storage))) {
        sources_->push_back(SourceColumns{&source, &view->keys(), view, view->hash_bits()});
        continue;
      }
    const ColumnList* columns = cached_source_columns(source);
    if (columns == nullptr) continue;
    sources_->push_back(SourceColumns{&source, columns, std::nullopt});
  }
  if (scope_->sources.size() > kScannedSources) place_tables_in_place();
  return *sources_;
}

void Resolver::place_tables_in_place() {
  tables_in_place_.assign(scope_->sources.size(), nullptr);
  for (const SourceColumns& s : *sources_)
    if (s.table) tables_in_place_[scope_->sources.place_of_own_key(*s.name)] = s.list;
}

const Resolver::ProviderEntry* Resolver::find_indexed_provider_entry(std::string_view column,
                                                                      std::size_t hash) const {
  auto it = provider_index_.find(hash);
  if (it == provider_index_.end()) return nullptr;
  for (std::size_t at = it->second; at != kNoEntry; at = provider_entries_[at].next)
    if (entry_names(provider_entries_[at], column)) return &provider_entries_[at];
  return nullptr;
}

const Resolver::Providers& Resolver::providers(std::string_view column) {
  // Kept by the name as written: a name is folded on its first lookup only.
  // A short list is scanned by hash, the text compared on a match only.
  const HashedName written(column);
  if (provider_index_.empty()) {
    for (const ProviderEntry& e : provider_entries_)
      if (e.hash == written.hash && entry_names(e, column)) return e.found;
  } else if (const ProviderEntry* e = find_indexed_provider_entry(column, written.hash)) {
    return e->found;
  }
  // A name folding leaves as it is is its own key: no string is built and
  // its hash is the one just computed.
  std::string folded;
  const bool as_written = is_column_match_key(column, dialect_);
  if (!as_written) folded = normalize_column(column);
  const HashedName key = as_written ? written : HashedName(folded);
  // The sources made first: making them may look names up itself.
  const std::vector<SourceColumns>& all = sources();
  const std::size_t at = provider_entries_.size();
  // Room for a scope's usual names at once (most look up under a dozen),
  // so that the list seldom grows by doubling from one. Kept within 1 KiB:
  // the allocator serves larger blocks on a slower path, and a scope makes
  // this list whether it looks up two names or twenty.
  if (at == 0) {
    constexpr std::size_t kFirstNames = 1024 / sizeof(ProviderEntry);
    provider_entries_.reserve(kFirstNames);
    provider_text_.reserve(16 * kFirstNames);
  }
  // Filled in its place: no record to move in.
  ProviderEntry& entry = provider_entries_.emplace_back();
  entry.hash = written.hash;
  entry.text_at = provider_text_.size();
  entry.text_size = column.size();
  provider_text_.append(column);
  Providers& found = entry.found;
  const NameBits::Name bits = NameBits::of(key.hash);
  for (const SourceColumns& source : all) {
    // Most sources lack the name, and their bits tell so without a call.
    if (!source.bits.may_hold(bits)) continue;
    const std::size_t n = source.count(key);
    if (n == 0) continue;
    found.listed += n;
    if (found.first == nullptr)
      found.first = source.name;
    else
      found.others.push_back(source.name);
  }
  auto index = [&](std::size_t i) {
    auto [it, added] = provider_index_.try_emplace(provider_entries_[i].hash, i);
    // A later entry of a hash already indexed goes to the end of its chain.
    if (!added) {
      std::size_t last = it->second;
      while (provider_entries_[last].next != kNoEntry) last = provider_entries_[last].next;
      provider_entries_[last].next = i;
    }
  };
  if (!provider_index_.empty()) {
    index(at);
  } else if (provider_entries_.size() > kScannedNames) {
    provider_index_.reserve(2 * provider_entries_.size());
    for (std::size_t i = 0; i < provider_entries_.size(); ++i) index(i);
  }
  return provider_entries_[at].found;
}

const std::vector<const std::string*>& Resolver::unknown_sources() {
  if (unknown_sources_) return *unknown_sources_;
  unknown_sources_.emplace();
  for (const SourceColumns& source : sources())
    if (source.unknown()) unknown_sources_->push_back(source.name);
  return *unknown_sources_;
}

std::optional<std::string> Resolver::resolve_column_source(std::string_view column) {
  if (const std::string* source = resolve_column_source_in_place(column)) return *source;
  return std::nullopt;
}

const std::string* Resolver::resolve_column_source_in_place(std::string_view column) {
  // A name listed twice, by one source or by two, names no single source.
  if (const Providers& p = providers(column); p.listed == 1) return p.first;
  if (infer_ && unknown_sources().size() == 1) return unknown_sources().front();
  return nullptr;
}

const std::string* Resolver::column_source(std::string_view column, bool& ambiguous) {
  const Providers& p = providers(column);
  ambiguous = p.provider_count() > 1;
  if (ambiguous) return nullptr;
  if (p.listed == 1) return p.first;
  if (infer_ && unknown_sources().size() == 1) return unknown_sources().front();
  return nullptr;
}

std::vector<std::string> Resolver::sources_with_column(std::string_view column) {
  const Providers& p = providers(column);
  std::vector<std::string> out;
  if (p.first != nullptr) {
    out.reserve(p.provider_count());
    out.push_back(*p.first);
    for (const std::string* source : p.others) out.push_back(*source);
  }
  return out;
}

const NameBits& Resolver::shared_key_bits() {
  if (shared_key_bits_) return *shared_key_bits_;
  NameBits seen;
  NameBits shared;
  sources();
  for (SourceColumns& source : *sources_) {
    if (!source.table) {
      source.bits = NameBits();
      for (const std::string& column : *source.list) source.bits.add(NameBits::of(NameHash{}(column)));
    }
    shared |= seen & source.bits;
    seen |= source.bits;
  }
  return shared_key_bits_.emplace(shared);
}

bool Resolver::is_ambiguous(std::string_view column) {
  if (!is_column_match_key(column, dialect_)) return providers(column).provider_count() > 1;
  // A name that is its own key is asked of the sources as it is, with no
  // entry kept for it: most names of a scope are listed by one source at
  // most, and a name some of whose bits no two sources share is told apart
  // by that.
  const HashedName key(column);
  const NameBits::Name bits = NameBits::of(key.hash);
  if (!shared_key_bits().may_hold(bits)) return false;
  bool listed = false;
  for (const SourceColumns& source : *sources_) {
    if (!source.bits.may_hold(bits) || source.count(key) == 0) continue;
    if (listed) return true;
    listed = true;
  }
  return false;
}

const std::string* Resolver::source_named(std::string_view qualifier) {
  std::string storage;
  // Keyed as a name, not a table-path part: an alias or a table read as a
  // qualifier matches as the dialect matches qualifiers
  // (qualifier_names_source), BigQuery's without regard to case.
  const std::string_view key = name_key_for_dialect(qualifier, dialect_, false, storage);
  if (keyed_sources_ == 0) source_keys_.reserve(scope_->sources.size());
  if (const std::string* const* source = source_keys_.find(key)) return *source;
  // The sources not keyed yet, in the scope's order, each keyed as the
  // search reaches it: the first of the key is found with the keys of those
  // before it only.
  std::string source_storage;
  for (auto it = scope_->sources.begin() + static_cast<std::ptrdiff_t>(keyed_sources_);
       it != scope_->sources.end(); ++it) {
    const std::string& source = it->first;
    ++keyed_sources_;
    // Keyed from the entry in hand: no lookup of it by name, no identifier.
    const std::string_view keyed = source_key(source, it->second, dialect_, source_storage);
    const bool found = keyed == key;
    source_keys_.try_insert(std::string(keyed), &source);
    if (found) return &source;
  }
  return nullptr;
}

namespace {

bool scope_names(const QueryScope& scope, DialectType dialect, std::string_view key) {
  std::string storage;
  for (const auto& [source, entry] : scope.sources)
    if (source_key(source, entry, dialect, storage) == key) return true;
  return false;
}

}  // namespace

bool EnclosingSourceIndex::names(const QueryScope& scope, DialectType dialect, std::string_view key) {
  std::string storage;
  auto [it, added] = scopes_.try_emplace(&scope, ScopeKeys{dialect, {}});
  ScopeKeys& keys = it->second;
  auto build = [&] {
    keys.dialect = dialect;
    keys.sources.clear();
    for (const auto& [source, entry] : scope.sources)
      keys.sources.try_emplace(std::string(source_key(source, entry, dialect, storage)), source);
  };
  if (added || keys.dialect != dialect) build();
  if (auto found = keys.sources.find(key); found != keys.sources.end()) {
    if (const ScopeSource* entry = scope.sources.find(found->second);
        entry != nullptr && source_key(found->second, *entry, dialect, storage) == key)
      return true;
    keys.sources.erase(found);
  }
  // A miss, or a source renamed or gone since the index was made: the
  // scope as it is now answers, and a key found there means the index is
  // stale.
  if (!scope_names(scope, dialect, key)) return false;
  build();
  return true;
}

bool Resolver::is_extra_source(std::string_view name) const {
  std::string storage;
  const std::string key(name_key_for_dialect(name, dialect_, false, storage));
  // A scope of a few sources is scanned: an index costs more to make than
  // the scans it saves there.
  constexpr std::size_t kScannedSources = 32;
  for (const QueryScope* s : extra_scopes)
    if (enclosing_sources != nullptr && s->sources.size() > kScannedSources
            ? enclosing_sources->names(*s, dialect_, key)
            : scope_names(*s, dialect_, key))
      return true;
  return false;
}

bool Resolver::register_source_columns(const std::string& source, std::unordered_map<std::string, std::string>& map,
                                       ColumnList& out) {
  auto columns = source_columns(source);
  if (!columns.ok()) return false;
  bool named = !columns->empty();
  for (const auto& c : *columns) {
    if (c == "*" || c.empty()) named = false;
    if (map.emplace(c, source).second) out.push_back(c);
  }
  return named;
}

std::optional<std::vector<ColumnList>> Resolver::known_source_columns(const std::vector<std::string>& sources) {
  std::vector<ColumnList> out;
  for (const auto& s : sources) {
    auto columns = source_columns(s);
    if (!columns.ok() || columns->empty()) return std::nullopt;
    for (const auto& c : *columns)
      if (c == "*") return std::nullopt;
    out.push_back(std::move(columns).value());
  }
  return out;
}

}  // namespace varilex::optimizer

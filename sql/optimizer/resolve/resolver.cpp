#include "sql/optimizer/resolve/resolver.h"

#include "sql/optimizer/resolve/source_columns.h"
#include "sql/ast/display.h"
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
  VANTREL_ASSIGN_OR_RETURN(ColumnList columns, resolver_compute_source_columns(*this, *s->expression));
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
  auto columns = resolver_compute_source_columns(*this, *s->expression);
  if (!columns.ok()) return nullptr;
  return &source_columns_cache_.emplace(source, std::move(columns).value()).first->second;
}

void Resolver::build_index() {
  if (index_) return;
  index_.emplace();
  // The column lists are read in place from the cache, in the scope's order;
  // the index keys and providers point into the cache and the scope, which
  // neither changes nor moves while the resolver lives.
  std::vector<std::pair<const std::string*, const ColumnList*>> lists;
  lists.reserve(scope_->sources.size());
  std::size_t total = 0;
  for (const auto& [source, unused] : scope_->sources) {
    const ColumnList* columns = cached_source_columns(source);
    if (columns == nullptr) continue;
    lists.emplace_back(&source, columns);
    total += columns->size();
  }
  index_->reserve(total);
  for (const auto& [source, columns] : lists) {
    bool unknown = columns->empty();
    for (const auto& c : *columns) {
      if (c == "*") unknown = true;
      // List entries are match keys already.
      auto& entry = (*index_)[std::string_view(c)];
      ++entry.listed;
      const std::string* last = entry.others.empty() ? entry.first : entry.others.back();
      if (last == nullptr)
        entry.first = source;
      else if (*last != *source)
        entry.others.push_back(source);
    }
    if (unknown) unknown_sources_.push_back(*source);
  }
}

std::optional<std::string> Resolver::resolve_column_source(std::string_view column) {
  build_index();
  // A name listed twice, by one source or by two, names no single source.
  if (auto it = index_->find(normalize_column(column)); it != index_->end() && it->second.listed == 1)
    return *it->second.first;
  if (infer_ && unknown_sources_.size() == 1) return unknown_sources_.front();
  return std::nullopt;
}

std::vector<std::string> Resolver::sources_with_column(std::string_view column) {
  build_index();
  std::vector<std::string> out;
  if (auto it = index_->find(normalize_column(column)); it != index_->end()) {
    out.reserve(it->second.provider_count());
    out.push_back(*it->second.first);
    for (const std::string* source : it->second.others) out.push_back(*source);
  }
  return out;
}

bool Resolver::is_ambiguous(std::string_view column) {
  build_index();
  auto it = index_->find(normalize_column(column));
  return it != index_->end() && it->second.provider_count() > 1;
}

bool Resolver::is_extra_source(std::string_view name) const {
  std::string key = normalize_name_for_dialect(name, dialect_, true, true);
  for (const QueryScope* s : extra_scopes)
    for (const auto& [source, unused] : s->sources)
      if (normalize_name_for_dialect(render_identifier(scope_source_identifier(*s, source)), dialect_, true, true) ==
          key)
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

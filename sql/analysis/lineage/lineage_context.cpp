// The lineage context: the scopes laid out, CTE lists, the nodes and texts it
// keeps, and the walks over a traced tree; the tracer is in tracer.cpp.
#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/lineage/lineage_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/output_inference.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

}  // namespace

std::string table_qualified_name(const Expression& table) { return optimizer::table_path_text(table); }

std::string resolve_failure_text(ResolveFailure failure) {
  switch (failure) {
    case ResolveFailure::NotFound:
      return "not found";
    case ResolveFailure::Indeterminate:
      return "indeterminate because an output wildcard could not be expanded";
    case ResolveFailure::Ambiguous:
      return "ambiguous";
  }
  return "not found";
}

namespace {

// The lists of a scope's children, in the order the context lays them out:
// subqueries, derived tables and LATERAL items, CTEs, set operands.
std::array<const std::vector<QueryScope>*, 5> child_scope_lists(const QueryScope& scope) {
  return {&scope.subquery_scopes, &scope.derived_table_scopes, &scope.lateral_scopes, &scope.cte_scopes,
          &scope.set_operand_scopes};
}

// How many scopes the tree of `scope` has, itself included.
std::size_t scope_tree_size(const QueryScope& scope) {
  return vantrel::with_stack_growth([&] {
    std::size_t n = 1;
    for (const auto* list : child_scope_lists(scope))
      for (const QueryScope& c : *list) n += scope_tree_size(c);
    return n;
  });
}

}  // namespace

LineageContext::LineageContext(const QueryScope& root, DialectType dialect, const optimizer::SchemaLookup* schema)
    : dialect_(dialect),
      lateral_aliases_(query_rules(dialect).lateral_column_aliases || dialect == DialectType::Generic),
      schema_(schema) {
  swap_room(spare_room());
  // Room for every scope at once: no entry moves, nor any run of children.
  const std::size_t scopes = scope_tree_size(root);
  scopes_.reserve(scopes);
  children_.reserve(scopes - 1);
  parent_.reserve(scopes);
  cte_position_.reserve(scopes);
  register_scope(root);
  // The empty list of CTEs is the first.
  cte_runs_.push_back(CteRun{});
  scope_index_.build(scopes_);
  scope_state_.resize(scopes_.size());
  // Traces add nodes a few at a time; growing from empty moves every node
  // several times over.
  nodes_.reserve(16 * scopes_.size());
  // Each traced column takes a few steps per scope it passes: room for them
  // at once spares the table its early regrowths.
  // (A table taken over from the thread's room may have room enough: asked
  // for another size, it would be laid out again, smaller or larger.)
  if (steps_.bucket_count() < 8 * scopes_.size()) steps_.reserve(8 * scopes_.size());
  // Most steps and leaves make an entry.
  made_.reserve(16 * scopes_.size());
}

LineageContext::~LineageContext() {
  expression_walk().trim();
  source_walk().trim();
  // A huge statement's room is not kept by the thread for ever after; nor
  // is a context's own room while the thread's holds one already.
  constexpr std::size_t kKept = std::size_t{1} << 12;
  Room& room = spare_room();
  if (nodes_.capacity() > kKept || made_.capacity() > kKept || steps_.bucket_count() > kKept ||
      scopes_.capacity() > kKept || room.nodes.capacity() != 0)
    return;
  scopes_.clear();
  children_.clear();
  parent_.clear();
  cte_position_.clear();
  cte_runs_.clear();
  scope_index_.clear();
  nodes_.clear();
  made_.clear();
  scope_state_.clear();
  steps_.clear();
  swap_room(room);
}

LineageContext::Seldom& LineageContext::make_seldom() {
  seldom_ = std::make_unique<Seldom>();
  return *seldom_;
}

LineageContext::Room& LineageContext::spare_room() {
  constinit thread_local vantrel::PerThread<Room> room [[gnu::tls_model("initial-exec")]];
  return *room;
}

void LineageContext::swap_room(Room& room) noexcept {
  scopes_.swap(room.scopes);
  children_.swap(room.children);
  parent_.swap(room.parent);
  cte_position_.swap(room.cte_position);
  cte_runs_.swap(room.cte_runs);
  scope_index_.swap(room.scope_index);
  nodes_.swap(room.nodes);
  made_.swap(room.made);
  scope_state_.swap(room.scope_state);
  steps_.swap(room.steps);
}

NodeWalk& LineageContext::expression_walk() {
  constinit thread_local vantrel::PerThread<NodeWalk> walk [[gnu::tls_model("initial-exec")]];
  return *walk;
}

NodeWalk& LineageContext::source_walk() {
  constinit thread_local vantrel::PerThread<NodeWalk> walk [[gnu::tls_model("initial-exec")]];
  return *walk;
}

ScopeIndex LineageContext::register_scope(const QueryScope& scope) {
  // The children are held by value: each scope of the tree is met once.
  const auto index = static_cast<ScopeIndex>(scopes_.size());
  scopes_.emplace_back();
  parent_.push_back(index);
  cte_position_.push_back(kNotCte);
  const auto lists = child_scope_lists(scope);
  std::size_t count = 0;
  for (const auto* list : lists) count += list->size();
  // The scope's run is placed before its children's: the list has room for
  // every scope's, so it stays put while they are added.
  const std::size_t at = children_.size();
  children_.resize(at + count);
  ScopeIndex* const run = children_.data() + at;
  std::size_t k = 0;
  vantrel::with_stack_growth([&] {
    for (const auto* list : lists)
      for (const QueryScope& c : *list) {
        if (list == &scope.cte_scopes)
          if (const auto* cte = c.expression->get_if<ast::Cte>(); cte != nullptr && !cte->columns.empty())
            cte_column_lists_ = true;
        run[k++] = register_scope(c);
      }
  });
  for (std::size_t i = 0; i < count; ++i) parent_[run[i]] = index;
  const std::size_t subqueries = scope.subquery_scopes.size();
  const std::size_t derived = scope.derived_table_scopes.size() + scope.lateral_scopes.size();
  const std::size_t ctes = scope.cte_scopes.size();
  ScopeEntry& entry = scopes_[index];
  entry.scope = &scope;
  entry.subquery_children = ScopeChildren(run, subqueries);
  entry.derived_children = ScopeChildren(run + subqueries, derived);
  entry.cte_children = ScopeChildren(run + subqueries + derived, ctes);
  entry.branch_children = ScopeChildren(run + subqueries + derived + ctes, count - subqueries - derived - ctes);
  for (std::size_t c = 0; c < ctes; ++c) cte_position_[entry.cte_children[c]] = static_cast<std::uint32_t>(c);
  for (const ScopeChildren list : {entry.subquery_children, entry.branch_children})
    for (ScopeIndex c : list) scopes_[c].read_by_position = true;
  return index;
}

CteListId LineageContext::cte_list(ScopeIndex owner, std::uint32_t from, std::uint32_t to, CteListId rest) {
  if (from >= to) return rest;
  // A run that ends where the rest's first begins is one run with it.
  if (rest != 0 && cte_runs_[rest].owner == owner && cte_runs_[rest].from == to) {
    to = cte_runs_[rest].to;
    rest = cte_runs_[rest].rest;
  }
  const CteRun run{owner, from, to, rest};
  auto [it, added] = cte_run_index_.try_emplace(run, static_cast<CteListId>(cte_runs_.size()));
  if (added) cte_runs_.push_back(run);
  return it->second;
}

bool LineageContext::cte_list_has(CteListId list, ScopeIndex cte) const {
  const std::uint32_t position = cte_position_.at(cte);
  if (position == kNotCte) return false;
  const ScopeIndex owner = parent_[cte];
  for (; list != 0; list = cte_runs_[list].rest) {
    const CteRun& run = cte_runs_[list];
    if (run.owner == owner && run.from <= position && position < run.to) return true;
  }
  return false;
}

CteListId LineageContext::cte_list_without(CteListId list, ScopeIndex cte) {
  if (!cte_list_has(list, cte)) return list;
  const std::uint32_t position = cte_position_[cte];
  const ScopeIndex owner = parent_[cte];
  std::vector<CteRun> runs;
  for (; list != 0; list = cte_runs_[list].rest) runs.push_back(cte_runs_[list]);
  CteListId out = 0;
  for (std::size_t k = runs.size(); k-- > 0;) {
    const CteRun& run = runs[k];
    if (run.owner == owner && run.from <= position && position < run.to) {
      out = cte_list(owner, position + 1, run.to, out);
      out = cte_list(owner, run.from, position, out);
    } else {
      out = cte_list(run.owner, run.from, run.to, out);
    }
  }
  return out;
}

std::optional<ScopeIndex> LineageContext::cte_child_named(ScopeIndex owner, std::uint32_t from, std::uint32_t to,
                                                          std::string_view name) {
  const ScopeChildren ctes = scopes_[owner].cte_children;
  auto named = [&](ScopeIndex c) {
    const Expression& e = *scopes_[c].scope->expression;
    return e.is(K::Cte) && e.as<ast::Cte>().alias.name == name;
  };
  // A few are compared in turn; a long WITH is indexed by name once.
  constexpr std::size_t kScannedCtes = 8;
  if (ctes.size() <= kScannedCtes) {
    for (std::uint32_t k = from; k < to; ++k)
      if (named(ctes[k])) return ctes[k];
    return std::nullopt;
  }
  auto& index = scope_state_[owner].ctes_by_name;
  if (!index) {
    index.emplace();
    for (std::uint32_t k = 0; k < ctes.size(); ++k) {
      const Expression& e = *scopes_[ctes[k]].scope->expression;
      if (e.is(K::Cte)) (*index)[e.as<ast::Cte>().alias.name].push_back(k);
    }
  }
  const auto it = index->find(name);
  if (it == index->end()) return std::nullopt;
  const auto first = std::lower_bound(it->second.begin(), it->second.end(), from);
  if (first == it->second.end() || *first >= to) return std::nullopt;
  return ctes[*first];
}

std::optional<ScopeIndex> LineageContext::cte_named(CteListId list, std::string_view name) {
  for (; list != 0; list = cte_runs_[list].rest) {
    const CteRun& run = cte_runs_[list];
    if (auto c = cte_child_named(run.owner, run.from, run.to, name)) return c;
  }
  return std::nullopt;
}

// A CTE's body reads the CTEs defined before it, and itself only when the
// WITH is RECURSIVE (its scope then lists itself): a name of a later one,
// or its own, is a table's. The CTE's own query reading its name (no
// anchor to start from) reads a column of the CTE, a source of its own:
// tracing into itself would only loop and leave the read with no source at
// all. So the scope `at` sees of its parent's CTEs those before it, and a
// scope nested deeper sees `at` as well where it names itself.
CteListId LineageContext::enclosing_ctes(ScopeIndex at) {
  std::optional<CteListId>& out = scope_state_.at(at).enclosing_ctes;
  if (out) return *out;
  const ScopeIndex p = parent_[at];
  if (p == at) return out.emplace(0);
  const std::uint32_t position = cte_position_[at];
  const auto own = static_cast<std::uint32_t>(scopes_[p].cte_children.size());
  return out.emplace(cte_list(p, 0, position == kNotCte ? own : position, ctes_seen_below(p)));
}

CteListId LineageContext::ctes_seen_below(ScopeIndex at) {
  // Worked out from the nearest scope up whose list is known, down again:
  // a loop, however deep the nesting.
  std::vector<ScopeIndex> path;
  for (ScopeIndex s = at; !scope_state_[s].ctes_seen_below; s = parent_[s]) {
    path.push_back(s);
    if (parent_[s] == s) {
      scope_state_[s].ctes_seen_below = 0;
      path.pop_back();
      break;
    }
  }
  for (std::size_t k = path.size(); k-- > 0;) {
    const ScopeIndex s = path[k];
    const ScopeIndex p = parent_[s];
    const std::uint32_t position = cte_position_[s];
    const auto own = static_cast<std::uint32_t>(scopes_[p].cte_children.size());
    const std::uint32_t seen = position == kNotCte ? own : position + (sees_itself(s) ? 1 : 0);
    scope_state_[s].ctes_seen_below = cte_list(p, 0, seen, *scope_state_[p].ctes_seen_below);
  }
  return *scope_state_[at].ctes_seen_below;
}

bool LineageContext::sees_itself(ScopeIndex cte) const {
  const QueryScope& scope = *scopes_.at(cte).scope;
  if (!scope.expression->is(K::Cte)) return false;
  const ScopeSource* self = scope.cte_sources.find(scope.expression->as<ast::Cte>().alias.name);
  return self != nullptr && self->expression == scope.expression;
}

CteListId LineageContext::visible_ctes(ScopeIndex at) {
  return cte_list(at, 0, static_cast<std::uint32_t>(scopes_.at(at).cte_children.size()), enclosing_ctes(at));
}

const LineageContext::SourceNames& LineageContext::source_names(ScopeIndex at) {
  std::optional<SourceNames>& out = scope_state_.at(at).source_names;
  if (out) return *out;
  const QueryScope& scope = *scopes_[at].scope;
  out.emplace().names = visible_source_names(*scope.expression);
  // The names stay put from here: the list is made. Most scopes read no
  // table function: one pass over the kinds spares a lookup per name.
  if (std::none_of(scope.sources.begin(), scope.sources.end(), [](const auto& entry) {
        return entry.second.kind == optimizer::SourceKind::TableFunction;
      }))
    return *out;
  for (const std::string& name : out->names)
    if (const ScopeSource* s = scope.sources.find(name); s != nullptr && s->kind == optimizer::SourceKind::TableFunction)
      out->functions.emplace_back(&name, s);
  return *out;
}


void LineageContext::truncate_nodes(const NodeMark& mark) {
  const std::size_t from = mark.nodes;
  nodes_.resize(from);
  // An entry made since the mark that points at an older node stays.
  std::size_t kept = mark.made;
  for (std::size_t i = mark.made; i < made_.size(); ++i) {
    const Made& m = made_[i];
    if (m.node < from) {
      made_[kept++] = m;
      continue;
    }
    switch (m.kind) {
      case Made::Kind::Finished:
        if (m.step->finished == m.node) m.step->finished.reset();
        break;
      case Made::Kind::Cut:
        std::erase_if(m.step->cut, [&](const auto& c) { return c.second >= from; });
        break;
      case Made::Kind::Leaf: {
        // A scope's leaves are made in node order: the dropped ones are last.
        SharedLeaves& leaves = scope_state_[m.scope].leaves;
        while (!leaves.list.empty() && leaves.list.back().node >= from) {
          if (!leaves.index.empty()) {
            const SharedLeaf& leaf = leaves.list.back();
            auto [first, last] = leaves.index.equal_range(shared_leaf_hash(leaf.source, leaf.given, leaf.column));
            for (auto it = first; it != last; ++it)
              if (it->second == leaves.list.size() - 1) {
                leaves.index.erase(it);
                break;
              }
          }
          leaves.list.pop_back();
        }
        break;
      }
      case Made::Kind::Output:
      case Made::Kind::Item: {
        NodeIndex& trace = m.kind == Made::Kind::Item ? seldom().item_traces[m.scope][m.position]
                                                      : scope_state_[m.scope].output_traces[m.position];
        if (trace == m.node) trace = kNoTrace;
        break;
      }
      case Made::Kind::SourceColumn: {
        auto& traces = seldom().source_column_traces;
        if (auto it = traces.find(m.key); it != traces.end() && it->second >= from) traces.erase(it);
        break;
      }
      case Made::Kind::ItemColumn:
        if (m.item->finished && m.item->finished->newest >= from) m.item->finished.reset();
        std::erase_if(m.item->cut, [&](const auto& c) { return c.second.newest >= from; });
        break;
    }
  }
  made_.resize(kept);
}

// Texts are copied into blocks of this size (a longer one gets a block of
// its own): a statement's node texts mostly fit in one or two.
constexpr std::size_t kTextBlock = 2048;

char* LineageContext::text_room_in_new_block(std::size_t size) {
  const std::size_t block = std::max(size, kTextBlock);
  text_blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
  text_next_ = text_blocks_.back().get() + size;
  text_left_ = block - size;
  return text_blocks_.back().get();
}

std::string_view LineageContext::keep(std::string_view text) {
  if (text.empty()) return {};
  char* out = text_room(text.size());
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

std::string_view LineageContext::keep_joined(std::string_view a, char sep, std::string_view b) {
  const std::size_t size = a.size() + 1 + b.size();
  char* out = text_room(size);
  if (!a.empty()) std::memcpy(out, a.data(), a.size());
  out[a.size()] = sep;
  if (!b.empty()) std::memcpy(out + a.size() + 1, b.data(), b.size());
  return {out, size};
}

std::optional<ScopeIndex> LineageContext::index_of(const QueryScope& scope) const {
  return scope_index_.find(scope);
}


bool LineageContext::semi_hidden(ScopeIndex at, const std::string& key) {
  auto [it, added] = seldom().semi_hidden.try_emplace(at);
  if (added) {
    const QueryScope& scope = *scopes_[at].scope;
    const Expression& query = unwrap_query_wrappers(*scope.expression);
    if (query.is(K::Select)) it->second = optimizer::semi_joined_sources(scope, query.as<ast::Select>());
  }
  return it->second.contains(key);
}

optimizer::Resolver& LineageContext::resolver_for(ScopeIndex at) {
  if (optimizer::Resolver* lent = scope_state_.at(at).lent_resolver) return *lent;
  Seldom& parts = seldom();
  auto& own = parts.resolvers[at];
  if (!own) {
    const optimizer::SchemaLookup* schema = schema_;
    if (schema == nullptr) {
      if (!parts.no_schema) parts.no_schema = std::make_unique<optimizer::NamespaceSchema>(dialect_);
      schema = parts.no_schema.get();
    }
    own = std::make_unique<optimizer::Resolver>(*scopes_[at].scope, *schema, false);
  }
  return *own;
}

void LineageContext::lend_resolver(const QueryScope& scope, optimizer::Resolver& resolver) {
  if (auto at = index_of(scope)) scope_state_[*at].lent_resolver = &resolver;
}

const LineageContext::FirstName& LineageContext::first_source_name(ScopeIndex at) {
  std::optional<FirstName>& out = scope_state_.at(at).first_name;
  if (out) return *out;
  const QueryScope& scope = *scopes_[at].scope;
  out.emplace(FirstName{});  // clang: FirstName{} is not default-constructible inside its enclosing class
  // A table function's columns are looked for among the listed names.
  if (std::any_of(scope.sources.begin(), scope.sources.end(), [](const auto& entry) {
        return entry.second.kind == optimizer::SourceKind::TableFunction;
      })) {
    out->listed = true;
    return *out;
  }
  std::string storage;
  const auto first = first_visible_source_name(*scope.expression, storage);
  if (!first) {
    out->listed = true;
    return *out;
  }
  out->more = first->more;
  // A name the tree holds is read there (the tree outlives the context).
  if (first->first != nullptr) out->first = first->first == &storage ? keep(storage) : std::string_view(*first->first);
  return *out;
}

std::optional<std::string_view> LineageContext::unqualified_source(ScopeIndex at, const std::string& column) {
  // Most scopes are answered by their first names alone: the names are not
  // listed (nor copied) for them.
  if (const FirstName& named = first_source_name(at); !named.listed) {
    if (!named.more) return named.first;
    if (resolve_by_schema_) {
      if (const std::string* source = resolver_for(at).resolve_column_source_in_place(column);
          source != nullptr && !source->empty())
        return *source;
      return std::nullopt;
    }
    // Without the schema's say, only the list tells whether a name was
    // keyed past a NUL.
    if (schema_ == nullptr) return std::nullopt;
  }
  // The list stays put while the trace goes on: every scope's room was
  // made when the context was built.
  const SourceNames& listed = source_names(at);
  const std::vector<std::string>& names = listed.names;
  const std::string* function_match = nullptr;
  std::size_t function_matches = 0;
  for (const auto& [name, s] : listed.functions)
    if (virtual_source_has_column(*s, column, dialect_) && ++function_matches == 1) function_match = name;
  // A name another source lists as well is as ambiguous as any: it keeps
  // the form such a name has, not the function's.
  if (function_matches == 1 &&
      (names.size() == 1 || !resolver_for(at).is_ambiguous(resolver_for(at).normalize_column(column))))
    return *function_match;
  if (names.size() == 1) return names[0];
  // Qualification leaves a column of a source no written name reaches (a
  // second MATCH_RECOGNIZE of a name, keyed past a NUL) unqualified: the
  // schema decides it here too.
  if (names.size() > 1 &&
      (resolve_by_schema_ || (schema_ != nullptr && std::any_of(names.begin(), names.end(), [](const std::string& n) {
                                return optimizer::has_source_key_suffix(n);
                              })))) {
    // The source's key is read where the scope holds it: the scope outlives
    // the context (and every resolver here is built over it), so the name
    // needs no copy per column.
    if (const std::string* source = resolver_for(at).resolve_column_source_in_place(column);
        source != nullptr && !source->empty())
      return *source;
  }
  return std::nullopt;
}

bool LineageContext::alias_before(const ast::Select& select, std::size_t end) {
  const std::vector<Expression>& items = select.expressions;
  if (items.size() > kScannedAliasItems) return true;
  end = std::min(end, items.size());
  for (std::size_t i = 0; i < end; ++i)
    if (items[i].is(K::Alias)) return true;
  return false;
}

const Expression* LineageContext::earlier_alias(const ast::Select& select, std::size_t end, std::string_view key) {
  const std::vector<Expression>& items = select.expressions;
  end = std::min(end, items.size());
  if (items.size() <= kScannedAliasItems) {
    std::string storage;
    for (std::size_t i = 0; i < end; ++i) {
      if (!items[i].is(K::Alias)) continue;
      const ast::Identifier& alias = items[i].as<ast::Alias>().alias;
      if (name_key(alias, dialect_, storage) == key) return &items[i].as<ast::Alias>().this_;
    }
    return nullptr;
  }
  // The first item of the name overall is the first before `end`, if any.
  // Every unqualified column of the SELECT asks: its aliases are keyed once.
  auto [it, added] = seldom().alias_positions.try_emplace(&select);
  if (added) {
    std::string storage;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Expression& p = items[i];
      if (!p.is(K::Alias)) continue;
      it->second.try_emplace(kept_name_key(p.as<ast::Alias>().alias, storage), i);
    }
  }
  const auto at = it->second.find(key);
  if (at == it->second.end() || at->second >= end) return nullptr;
  return &items[at->second].as<ast::Alias>().this_;
}

bool LineageContext::read_by_position(ScopeIndex at) const { return scopes_[at].read_by_position; }

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_output(ScopeIndex at, std::uint64_t position) {
  return trace_position(at, position, false);
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_named(ScopeIndex at, const std::string& name) {
  return trace_target(at, LineageTarget::by_name(name));
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_item(ScopeIndex at, std::size_t item) {
  return trace_position(at, item, true);
}

std::vector<ProjectionSource> LineageContext::walk_leaf_sources(NodeIndex root, bool own_cte_reads,
                                                                void (*visit)(void*, const Expression&),
                                                                void* state) const {
  std::vector<ProjectionSource> out;
  // A column mostly comes from one to a few sources: room for them at once.
  out.reserve(4);
  // The ends of the tree from left to right, with an explicit stack: each
  // node is taken once, its steps pushed last first. Trees are mostly a few
  // nodes: the stack's room is kept for the thread's next walk.
  constinit thread_local vantrel::PerThread<std::vector<NodeIndex>> t_stack [[gnu::tls_model("initial-exec")]];
  std::vector<NodeIndex>& stack = *t_stack;
  stack.clear();
  // A node met again adds no source the first meeting did not.
  NodeWalk& walk = source_walk();
  // The root is checked once: the steps below it are nodes of the list.
  (void)nodes_.at(root);
  walk.start(nodes_.size());
  stack.push_back(root);
  while (!stack.empty()) {
    const NodeIndex at = stack.back();
    stack.pop_back();
    if (!walk.take(at)) continue;
    const LineageNode& n = nodes_[at];
    if (visit != nullptr)
      if (const Expression* e = n.expression()) visit(state, *e);
    // Only the ends of the tree are sources; inner steps are the columns on
    // the way there.
    if (!n.downstream.empty()) {
      for (std::size_t k = n.downstream.size(); k-- > 0;) stack.push_back(n.downstream[k]);
      continue;
    }
    if (n.reads_own_cte && !own_cte_reads) continue;
    const Expression* e = n.expression();
    if (!n.plain_column && (e == nullptr || !(e->is(K::Star) || e->is(K::Column)))) continue;
    // The source's fields are read as views first: a source the list has
    // already is dropped before any text of it is copied.
    std::string_view column;
    bool unqualified = false;
    bool quoted = false;
    // The qualifier of a column end, if it has one.
    const std::string* qualifier = nullptr;
    if (n.plain_column) {
      column = n.column;
      unqualified = !n.qualifier;
      quoted = n.quoted;
    } else if (e->is(K::Star)) {
      column = "*";
      unqualified = true;
    } else {
      const auto& c = e->as<ast::Column>();
      column = c.name.name;
      quoted = c.name.quoted;
      unqualified = !c.table.has_value();
      if (c.table) qualifier = &c.table->name;
    }
    // A known source that is a table got its path as its name when its node
    // was filled (fill_source_names: only a CTE has a recorded name).
    std::optional<std::string_view> table;
    const Expression* table_in_tree = nullptr;
    if (n.source_in_tree != nullptr && strip_paren(*n.source_in_tree).is(K::Table) && n.kind != SourceKind::Unknown) {
      table = n.source_name;
      table_in_tree = &strip_paren(*n.source_in_tree);
    } else if (n.plain_column && n.qualifier) {
      table = *n.qualifier;
    } else if (qualifier != nullptr) {
      table = *qualifier;
    }
    // A qualifier that names no source is as unknown as a name without one.
    const ReferenceConfidence confidence =
        n.kind == SourceKind::Unknown ? ReferenceConfidence::Unknown : ReferenceConfidence::Resolved;
    const bool has_source_name = !n.source_name.empty();
    auto same_text = [](const std::optional<std::string>& kept, bool present, std::string_view text) {
      return kept.has_value() == present && (!present || *kept == text);
    };
    const bool repeated = std::any_of(out.begin(), out.end(), [&](const ProjectionSource& s) {
      return s.column == column && s.unqualified == unqualified && s.source_kind == n.kind &&
             s.confidence == confidence && same_text(s.source_name, has_source_name, n.source_name) &&
             same_text(s.source_alias, n.source_alias.has_value(), n.source_alias.value_or(std::string_view())) &&
             same_text(s.table, table.has_value(), table.value_or(std::string_view()));
    });
    if (repeated) continue;
    ProjectionSource& s = out.emplace_back();
    s.column = std::string(column);
    s.quoted = quoted;
    s.unqualified = unqualified;
    if (has_source_name) s.source_name.emplace(n.source_name);
    if (n.source_alias) s.source_alias.emplace(*n.source_alias);
    s.source_kind = n.kind;
    if (table) s.table.emplace(*table);
    s.table_node = table_in_tree;
    s.confidence = confidence;
  }
  return out;
}

void LineageContext::tree_expressions(NodeIndex root, std::vector<const Expression*>& out) const {
  each_tree_expression(root, [&](const Expression& e) { out.push_back(&e); });
}

ScopeLineage build_scope_lineage(const QueryScope& scope, DialectType dialect, const optimizer::SchemaLookup* schema) {
  return ScopeLineage{std::make_shared<LineageContext>(scope, dialect, schema), 0};
}

std::optional<ScopeLineage> scope_lineage_view(const ScopeLineage& statement, const QueryScope& scope) {
  auto at = statement.context->index_of(scope);
  if (!at) return std::nullopt;
  return ScopeLineage{statement.context, *at};
}

vantrel::Result<NodeIndex, SqlError> trace_scope_output(const ScopeLineage& view, std::uint64_t position) {
  return view.context->trace_output(view.root, position);
}

vantrel::Result<NodeIndex, SqlError> trace_scalar_subquery_output(const ScopeLineage& view, std::size_t n) {
  const auto& children = view.context->scope(view.root).subquery_children;
  if (n >= children.size()) return vantrel::make_err(SqlError::internal("missing scalar subquery scope"));
  return view.context->trace_output(children[n], 0);
}

NodeIndex trace_source_column(const ScopeLineage& view, const std::string& source, const std::string& column,
                              bool quoted) {
  return view.context->trace_source_column(view.root, source, column, quoted);
}

}  // namespace varilex::analysis

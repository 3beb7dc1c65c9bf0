// The per-analysis context: schema column facts, the scope table with the
// sources outer joins make nullable, and the uncertain column occurrences.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_set>

#include "sql/ast/node_ops.h"
#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/ascii.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;


struct TableBuilder {
  AnalysisContext& cx;

  std::size_t add(const QueryScope& scope, ScopeRecord::VisibleCtes visible,
                  const Expression* recursive_cte) {
    return vantrel::with_stack_growth([&] { return add_here(scope, std::move(visible), recursive_cte); });
  }

  // A source's name under the dialect's match key, as nullability matches
  // qualifiers with it.
  std::string source_key_of(const ast::Identifier& id) { return optimizer::identifier_match_key(id, cx.dialect); }

  std::size_t add_here(const QueryScope& scope, ScopeRecord::VisibleCtes visible,
                       const Expression* recursive_cte) {
    const std::size_t index = cx.records.size();
    // Filled in its place: the children, added below, may move the list,
    // and are read through `index` from then on.
    ScopeRecord& rec = cx.records.emplace_back();
    rec.scope = &scope;
    if (recursive_cte) visible.add(optimizer::cte_name_key(recursive_cte->as<ast::Cte>().alias, cx.dialect), index);
    const Expression& query = unwrap_query_wrappers(*scope.expression);
    if (const Expression* left = leftmost_select(query)) {
      const auto& s = left->as<ast::Select>();
      // The names of the sources before a join are read only by a join that
      // makes them nullable (most queries have none).
      const bool any_earlier =
          std::any_of(s.joins.begin(), s.joins.end(), [](const ast::Join& j) { return join_extends_earlier(j.kind); });
      std::vector<std::string> names;
      if (any_earlier && s.from)
        for (const auto& item : s.from->expressions)
          if (const ast::Identifier* n = from_item_name(item)) names.push_back(source_key_of(*n));
      // The names before `extended` are in the set already: a chain of outer
      // joins adds each name once, not once per later join.
      std::size_t extended = 0;
      for (const auto& j : s.joins) {
        if (!any_earlier && !join_extends_joined(j.kind)) continue;
        const ast::Identifier* n = from_item_name(j.this_);
        if (join_extends_earlier(j.kind)) {
          rec.null_extended.insert(names.begin() + static_cast<std::ptrdiff_t>(extended), names.end());
          extended = names.size();
        }
        if (join_extends_joined(j.kind) && n) rec.null_extended.insert(source_key_of(*n));
        if (any_earlier && n) names.push_back(source_key_of(*n));
      }
      // An old-style outer join: a column marked (+) in the WHERE clause
      // belongs to the source that is extended with NULLs.
      rec.null_extended.mark_later(s, cx.dialect);
    }
    const ast::With* with = optimizer::query_with_clause(query);
    const bool recursive = with != nullptr && with->recursive;
    for (const auto& child : scope.cte_scopes) {
      if (!child.expression->is(K::Cte)) continue;
      // Without RECURSIVE, a CTE reads itself where the dialect needs no
      // such word: its scope then sees it (the WITH's records may have
      // been taken by the scopes, so the scope is asked, not the record).
      const optimizer::ScopeSource* self =
          optimizer::find_cte(child.cte_sources, child.expression->as<ast::Cte>().alias, child.dialect).source;
      const bool reads_itself = recursive || (self != nullptr && self->expression == child.expression);
      std::size_t c = add(child, visible, reads_itself ? child.expression : nullptr);
      visible.add(optimizer::cte_name_key(child.expression->as<ast::Cte>().alias, cx.dialect), c);
    }
    for (const auto& child : scope.derived_table_scopes) {
      std::size_t c = add(child, visible, nullptr);
      cx.records[index].derived_children.push_back(c);
    }
    for (const auto& child : scope.set_operand_scopes) {
      std::size_t c = add(child, visible, nullptr);
      cx.records[index].branch_children.push_back(c);
    }
    // The children took copies: the record takes this one.
    cx.records[index].visible_ctes = std::move(visible);
    return index;
  }
};

// How many records TableBuilder lays out for `scope` and the scopes below it.
std::size_t table_scope_count(const QueryScope& scope) {
  return vantrel::with_stack_growth([&] {
    std::size_t n = 1;
    for (const auto& child : scope.cte_scopes)
      if (child.expression->is(K::Cte)) n += table_scope_count(child);
    for (const auto& child : scope.derived_table_scopes) n += table_scope_count(child);
    for (const auto& child : scope.set_operand_scopes) n += table_scope_count(child);
    return n;
  });
}

// Whether every join of the join in parentheses `item`, at any depth,
// merges `name`, a NATURAL one taken to (its shared names are not read
// here); a relation on its own counts as merged.
bool merged_throughout(const Expression& item, std::string_view name) {
  const auto* jt = ast::strip_paren_annotated(item).get_if<ast::JoinedTable>();
  if (jt == nullptr) return true;
  if (jt->alias || !merged_throughout(jt->left, name)) return false;
  for (const auto& j : jt->joins) {
    const bool natural = ast::is_natural_join(j.kind);
    if (!natural && std::none_of(j.using_.begin(), j.using_.end(), [&](const ast::Identifier& u) {
          return optimizer::ascii_iequals(u.name, name);
        }))
      return false;
    if (!merged_throughout(j.this_, name)) return false;
  }
  return true;
}

bool is_merged_join_column(const Expression& query, std::string_view name) {
  if (!query.is(K::Select)) return false;
  const auto& s = query.as<ast::Select>();
  if (!s.from || s.from->expressions.size() != 1) return false;
  // One join in parentheses as the only item: its joins merge the name.
  if (s.joins.empty())
    return ast::strip_paren_annotated(s.from->expressions.front()).is(K::JoinedTable) &&
           merged_throughout(s.from->expressions.front(), name);
  for (const auto& j : s.joins) {
    if (ast::is_natural_join(j.kind)) continue;
    bool listed = std::any_of(j.using_.begin(), j.using_.end(),
                              [&](const ast::Identifier& u) { return optimizer::ascii_iequals(u.name, name); });
    if (!listed) return false;
  }
  return true;
}

// Names with their answers, in a table of open addressing: each name is
// known by its first seven bytes and its length (the name itself when it is
// no longer), its text compared only where those match. A scope of very
// many names keeps the first ones only, so that the table stays sparse.
class AnsweredNames {
 public:
  struct Slot {
    const bool* found;
    std::size_t at;
    std::uint64_t head;
  };
  // A new generation: every slot of the one before reads as empty.
  void clear() {
    if (++generation_ == 0) {
      slots_.fill({});
      generation_ = 1;
    }
    count_ = 0;
  }
  // The answer for `name`, else the slot it would take.
  [[gnu::always_inline]] Slot find(std::string_view name) const {
    std::uint64_t head = 0;
    if (name.size() >= 8) {
      std::memcpy(&head, name.data(), 8);
    } else {
      for (std::size_t i = 0; i < name.size(); ++i)
        head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    head = (head << 8) | std::min<std::size_t>(name.size(), 255);
    // Fewer names than slots are kept: the probe meets an empty slot.
    std::size_t at = static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ULL) >> 58);
    for (;; at = (at + 1) % kSlots) {
      const Entry& e = slots_[at];
      if (e.generation != generation_) return {nullptr, at, head};
      if (e.head == head && (name.size() <= 7 || e.name == name)) return {&e.ambiguous, at, head};
    }
  }
  [[gnu::always_inline]] void add(const Slot& slot, std::string_view name, bool ambiguous) {
    if (count_ == kKept) return;
    slots_[slot.at] = {slot.head, name, generation_, ambiguous};
    ++count_;
  }

 private:
  struct Entry {
    std::uint64_t head = 0;
    std::string_view name;
    std::uint32_t generation = 0;
    bool ambiguous = false;
  };
  // A power of two (the probe's start is the hash's top six bits).
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kKept = 48;
  std::array<Entry, kSlots> slots_{};
  std::uint32_t generation_ = 0;
  std::size_t count_ = 0;
};

// What the walk over a statement's scopes keeps from one scope to the next.
struct OccurrenceWalk {
  const optimizer::SchemaLookup& schema;
  UncertainOccurrences& out;
  PrebuiltScopes& prebuilt;
  // The thread's table, cleared at each scope: one made per statement
  // would write out all its slots each time.
  AnsweredNames& answered;
  // Restarted at each scope, keeping its storage.
  std::optional<optimizer::ExpressionWalk> walk;
  // Whether the columns of every clause are recorded, or only those a
  // projection's facts can read: its select items and the FROM items its
  // lineage may step through (see collect_uncertain_occurrences).
  bool every_clause = true;
  // Met by a walk of the select lists only: a table operator, whose input
  // query the lineage reads whole.
  bool met_table_operator = false;
  // The names a scope's one source lists twice, made where there is such a
  // source.
  std::set<std::string> twice{};
  // Over several sources, each source that lists names twice (its key and
  // those names), made where there is one.
  std::vector<std::pair<std::string, std::set<std::string>>> twice_by_source{};
};

// The same of a scope's one source.
const ast::Cte* only_source_cte_with_list(const QueryScope& scope) {
  if (scope.sources.size() != 1) return nullptr;
  return cte_with_list(scope.sources.begin()->second);
}

// The match keys the scope's source `source` lists twice: a CTE whose
// column list gives a name twice, or to one position while an output past
// the list (a star's column too) keeps it. Rarely asked: kept out of the
// walk's way.
[[gnu::cold, gnu::noinline]] std::set<std::string> names_listed_twice(const std::string& source,
                                                                    optimizer::Resolver& resolver) {
  std::set<std::string> seen, twice;
  const optimizer::ColumnList* listed = resolver.source_columns_in_place(source);
  if (listed == nullptr) return twice;
  // The resolver's lists hold match keys already: read again as text, a
  // quoted key would fold into a plain one ("B" into b).
  for (const std::string& key : *listed)
    if (key != "*" && !seen.insert(key).second) twice.insert(key);
  return twice;
}

// The sources of a scope of several that list names twice, with those
// names (see names_listed_twice); most scopes read no CTE with a column
// list and make nothing.
void sources_listing_twice(const QueryScope& scope, optimizer::Resolver& resolver,
                           std::vector<std::pair<std::string, std::set<std::string>>>& out) {
  out.clear();
  for (const auto& [name, entry] : scope.sources) {
    if (cte_with_list(entry) == nullptr) continue;
    std::set<std::string> twice = names_listed_twice(name, resolver);
    if (!twice.empty()) out.emplace_back(name, std::move(twice));
  }
}

bool is_table_operator(const Expression& e) {
  return e.is(K::Pivot) || e.is(K::Unpivot) || e.is(K::MatchRecognize);
}

// Walks the nodes under `part` (a query below it not entered), handing
// each column to `on_column`; with `watch`, whether a table operator was
// met on the way. Out of line: every walk of a scope's columns runs through
// one copy of the recording.
template <class OnColumn>
[[gnu::noinline]] bool walk_part(const Expression& part, bool watch, OccurrenceWalk& w, OnColumn& on_column) {
  // A column alone (most select items) needs no walk.
  if (part.is(K::Column)) {
    on_column(part.as<ast::Column>());
    return false;
  }
  bool met = false;
  if (w.walk) w.walk->restart(part);
  else w.walk.emplace(part, false);
  while (const Expression* e = w.walk->next()) {
    if (e->is(K::Column)) on_column(e->as<ast::Column>());
    else if (watch && is_table_operator(*e)) met = true;
  }
  return met;
}

// Walks the parts of a query the projections' facts read: a SELECT's FROM
// items, its joined items with their pivots and its lateral views, then
// (with `items`) its select items, less those that are nested queries (a
// derived table, a CTE: their columns are their own scopes'); any other
// query (a set operation's own clauses, VALUES) whole. Whether a table
// operator was met.
template <class OnColumn>
bool walk_projection_parts(const Expression& query, bool items, OccurrenceWalk& w, OnColumn& on_column) {
  if (!query.is(K::Select)) return walk_part(query, true, w, on_column);
  const auto& s = query.as<ast::Select>();
  bool met = false;
  auto walk = [&](const Expression& part) {
    // A table's columns end a lineage: nothing written in its reference (a
    // sample, a point in time) is a step of one, nor a table operator.
    if (part.is(K::Table) || optimizer::is_query(part) || part.is(K::Cte) ||
        (part.is(K::Subquery) && part.as<ast::Subquery>().alias.has_value()))
      return;
    met = walk_part(part, true, w, on_column) || met;
  };
  if (s.from)
    for (const auto& item : s.from->expressions) walk(item);
  for (const auto& j : s.joins) {
    walk(j.this_);
    for (const auto& p : j.pivots) walk(p);
  }
  for (const auto& lv : s.lateral_views) walk(lv.this_);
  if (items)
    for (const auto& e : s.expressions) walk(e);
  return met;
}

// Whether the query of `tree_scope` holds a table operator outside its
// select list: looked for in every scope when only select lists are walked,
// also where there is nothing to record.
[[gnu::noinline]] bool scope_meets_table_operator(const QueryScope& tree_scope, OccurrenceWalk& w) {
  const Expression& query = optimizer::scope_query_proper(tree_scope);
  if (is_table_operator(query)) return true;
  if (!query.is(K::Select)) return false;
  auto none = [](const ast::Column&) {};
  return walk_projection_parts(query, false, w, none);
}

// Records the unqualified columns of one scope of two sources or more,
// each name answered once (see record_scope_occurrences); over one source
// that lists names `twice`, only those, ambiguous. A source that lists a
// name twice makes that name ambiguous, qualified by the source or not
// (`by_source`, over several sources). Inline in the walk, which calls it
// for every column.
struct ScopeRecorder {
  OccurrenceWalk& w;
  optimizer::Resolver& resolver;
  const Expression& query;
  const std::set<std::string>* twice;
  const std::vector<std::pair<std::string, std::set<std::string>>>* by_source;
  // Columns another recorder answers (a semi or anti join's condition).
  const std::unordered_set<const ast::Column*>* skip = nullptr;

  const std::string* source_named(const ast::Identifier& qualifier) {
    return resolver.source_named(qualifier.quoted ? ast::render_identifier(qualifier) : qualifier.name);
  }
  [[gnu::noinline]] bool names_the_source(const ast::Identifier& qualifier) {
    return source_named(qualifier) != nullptr;
  }
  // Whether a source of several lists the name twice: any of them for a
  // bare name, the one the qualifier names for a qualified one.
  [[gnu::noinline]] bool listed_twice(const ast::Column& c) {
    const std::string* source = c.table ? source_named(*c.table) : nullptr;
    if (c.table && source == nullptr) return false;
    const std::string key = optimizer::identifier_match_key(c.name, resolver.dialect());
    for (const auto& [name, names] : *by_source)
      if ((source == nullptr || name == *source) && names.contains(key)) return true;
    return false;
  }
  [[gnu::always_inline]] bool is_ambiguous(std::string_view name) {
    const AnsweredNames::Slot slot = w.answered.find(name);
    if (slot.found != nullptr) return *slot.found;
    const bool ambiguous = resolver.is_ambiguous(name) && !is_merged_join_column(query, name);
    w.answered.add(slot, name, ambiguous);
    return ambiguous;
  }
  [[gnu::always_inline]] void operator()(const ast::Column& c) {
    if (c.name.name == "*") return;
    if (skip != nullptr && skip->contains(&c)) [[unlikely]]
      return;
    // A qualified name is ambiguous only where its qualifier names a source
    // that lists it twice (c.b over WITH c(b, b)); elsewhere it names one
    // column of one source, or a source of an enclosing query.
    if (c.table) {
      if (twice != nullptr ? !names_the_source(*c.table) : by_source == nullptr || !listed_twice(c)) return;
    }
    if (twice != nullptr && !twice->contains(optimizer::identifier_match_key(c.name, resolver.dialect()))) return;
    // With two sources or more no column is certain: each is recorded,
    // ambiguous when two sources list its name, or one lists it twice.
    const bool ambiguous =
        twice != nullptr || c.table || is_ambiguous(c.name.name) || (by_source != nullptr && listed_twice(c));
    // The same position the readers of the map look up: the column's own
    // span, else its name's.
    const auto& span = c.span ? c.span : c.name.span;
    if (!span) return;
    w.out.record({span->start(), span->end()}, static_cast<std::uint8_t>(ambiguous ? 1 : 2));
  }
};

// The columns of a SELECT with semi or anti joins. The relation of such a
// join is a candidate for the unqualified columns of its own condition
// only: the rest of the query reads the other sources (`full` records
// against them all).
[[gnu::cold, gnu::noinline]] void record_semi_join_scope(const QueryScope& scope, const ast::Select& s,
                                                         OccurrenceWalk& w, ScopeRecorder& full) {
  std::unordered_set<const ast::Column*> in_conditions;
  // The projections' facts read no join condition. The recorders walk as
  // the plain scope's does, so that the one walk over them stays inline.
  if (w.every_clause)
    for (std::size_t i = 0, from = ast::joins_visible_from(s.joins); i < s.joins.size(); ++i)
      if (const auto& j = s.joins[i]; optimizer::condition_reads_semi_joined(s.joins, i, from) && j.on) {
        auto note = [&](const ast::Column& c) { in_conditions.insert(&c); };
        walk_part(*j.on, false, w, note);
        walk_part(*j.on, false, w, full);
      }
  // A shallow copy: the resolver reads no child scope, and copying them made
  // each SELECT with a semi join cost as much as all the queries below it.
  const QueryScope seen = optimizer::without_semi_joined_sources(scope, s);
  // Over one source left, each of those columns is certain.
  if (seen.sources.size() < 2) {
    auto none = [](const ast::Column&) {};
    if (!w.every_clause) w.met_table_operator = walk_projection_parts(full.query, true, w, none);
    return;
  }
  optimizer::Resolver resolver(seen, w.schema, false);
  w.answered.clear();
  ScopeRecorder outside{w, resolver, full.query, nullptr, nullptr, &in_conditions};
  if (!w.every_clause) {
    w.met_table_operator = walk_projection_parts(full.query, true, w, outside);
    return;
  }
  walk_part(full.query, false, w, outside);
}

void record_scope_occurrences(const QueryScope& tree_scope, OccurrenceWalk& w) {
  if (w.met_table_operator) return;
  // The scope built below lists some of the tree scope's sources: with
  // fewer than two of those there is nothing to record (see below), and
  // nothing is built for it here, unless the one source is a CTE with a
  // column list.
  if (tree_scope.sources.size() < 2 && only_source_cte_with_list(tree_scope) == nullptr) {
    if (!w.every_clause) w.met_table_operator = scope_meets_table_operator(tree_scope, w);
    return;
  }
  PrebuiltScope& built = prebuilt_scope(w.prebuilt, tree_scope, w.schema);
  // The resolver names each source at most once, so with fewer than two
  // sources no name is ambiguous and every unqualified column is certain:
  // the walk (and the resolver's index) would record nothing.
  // Over one source, a column is ambiguous only where the source lists its
  // name twice: only those are recorded.
  const std::set<std::string>* twice = nullptr;
  const std::vector<std::pair<std::string, std::set<std::string>>>* by_source = nullptr;
  if (built.scope->sources.size() < 2) {
    if (only_source_cte_with_list(*built.scope) != nullptr)
      w.twice = names_listed_twice(built.scope->sources.begin()->first, *built.resolver);
    else w.twice.clear();
    if (w.twice.empty()) {
      if (!w.every_clause) w.met_table_operator = scope_meets_table_operator(tree_scope, w);
      return;
    }
    twice = &w.twice;
    w.out.mark_list_collision();
  } else {
    sources_listing_twice(*built.scope, *built.resolver, w.twice_by_source);
    if (!w.twice_by_source.empty()) {
      by_source = &w.twice_by_source;
      w.out.mark_list_collision();
    }
  }
  // A scope names most of its columns more than once (select list, joins,
  // grouping): each name's answer is found once. The names stay in the tree.
  w.answered.clear();
  const Expression& query = *built.query;
  ScopeRecorder record{w, *built.resolver, query, twice, by_source};
  if (built.scope->semi_joins) [[unlikely]]
    return record_semi_join_scope(*built.scope, query.as<ast::Select>(), w, record);
  // The whole query, or the parts the projections' facts read.
  if (!w.every_clause) {
    w.met_table_operator = walk_projection_parts(query, true, w, record);
    return;
  }
  walk_part(query, false, w, record);
}

void walk_occurrences(const QueryScope& scope, OccurrenceWalk& w) {
  vantrel::with_stack_growth([&] {
    record_scope_occurrences(scope, w);
    for (const auto& c : scope.cte_scopes) walk_occurrences(c, w);
    for (const auto& c : scope.derived_table_scopes) walk_occurrences(c, w);
    for (const auto& c : scope.subquery_scopes) walk_occurrences(c, w);
    for (const auto& c : scope.lateral_scopes) walk_occurrences(c, w);
    for (const auto& c : scope.set_operand_scopes) walk_occurrences(c, w);
  });
}

}  // namespace

SchemaTableIndex schema_table_index(const optimizer::ValidationSchema& schema,
                                    const optimizer::NamespaceSchema& names) {
  SchemaTableIndex out;
  for (std::size_t i = 0; i < schema.tables.size(); ++i)
    for (const std::string& path : optimizer::namespace_table_paths(schema.tables[i])) {
      // The table the path reaches now that every table is in: a later
      // table added under the same key replaced the earlier one there.
      auto found = names.schema_find_table(path);
      if (!found.ok()) continue;
      std::vector<std::size_t>& tables = out[*found];
      if (tables.empty() || tables.back() != i) tables.push_back(i);
    }
  return out;
}

SchemaColumnFacts::SchemaColumnFacts(const optimizer::ValidationSchema& schema,
                                     const optimizer::NamespaceSchema& names)
    : SchemaColumnFacts(schema, names, std::make_shared<const SchemaTableIndex>(schema_table_index(schema, names))) {}

SchemaColumnFacts::SchemaColumnFacts(const optimizer::ValidationSchema& schema,
                                     const optimizer::NamespaceSchema& names,
                                     std::shared_ptr<const SchemaTableIndex> index)
    : schema_(&schema), names_(&names), tables_(std::move(index)) {}

std::optional<std::pair<bool, std::optional<bool>>> SchemaColumnFacts::find(std::string_view path,
                                                                          const std::string& column) const {
  auto found = names_->schema_find_table(path);
  if (!found.ok()) return std::nullopt;
  auto it = tables_->find(*found);
  if (it == tables_->end()) return std::nullopt;
  // The last table and column of that path and name win.
  const std::string key = vantrel::ascii::lower(column);
  for (auto t = it->second.rbegin(); t != it->second.rend(); ++t) {
    const ColumnIndex& index = columns_of(*t);
    auto c = index.last.find(key);
    if (c == index.last.end()) continue;
    const auto& found_column = schema_->tables[*t].columns[c->second];
    return std::make_pair(found_column.primary_key || index.keys.contains(key), found_column.nullable);
  }
  return std::nullopt;
}

const SchemaColumnFacts::ColumnIndex& SchemaColumnFacts::columns_of(std::size_t table) const {
  auto [it, added] = columns_.try_emplace(table);
  if (added) {
    const auto& written = schema_->tables[table];
    for (std::size_t i = 0; i < written.columns.size(); ++i)
      it->second.last.insert_or_assign(vantrel::ascii::lower(written.columns[i].name), i);
    for (const std::string& k : written.primary_key) it->second.keys.insert(vantrel::ascii::lower(k));
  }
  return it->second;
}

const SchemaTableColumns& schema_table_columns(SchemaTableCache& cache, const optimizer::SchemaLookup& schema,
                                               DialectType dialect, const std::string& table) {
  return schema_table_entry(cache, schema, dialect, table).second;
}

const SchemaTableCache::value_type& schema_table_entry(SchemaTableCache& cache, const optimizer::SchemaLookup& schema,
                                                       DialectType dialect, const std::string& table) {
  auto [it, added] = cache.try_emplace(table);
  if (added) {
    SchemaTableColumns& entry = it->second;
    auto take = [&](const std::vector<std::string>& cols) {
      entry.known = true;
      entry.names.reserve(cols.size());
      // Most columns are their own keys: the set's copy is the only string made.
      std::string storage;
      for (const auto& c : cols) {
        if (c == "*") entry.star = true;
        entry.names.emplace(optimizer::name_key_for_dialect(c, dialect, false, storage));
      }
    };
    // The list is read in place where the schema lends it.
    if (auto view = schema.schema_column_view(table)) {
      take(view->keys());
    } else if (auto cols = schema.schema_column_names(table); cols.ok()) {
      take(*cols);
    }
  }
  return *it;
}

SharedSchemaCaches& shared_schema_caches(const std::shared_ptr<const optimizer::NamespaceSchema>& schema,
                                         DialectType dialect) {
  struct Last {
    std::shared_ptr<const optimizer::NamespaceSchema> schema;
    DialectType dialect;
    SharedSchemaCaches caches;
  };
  constinit thread_local vantrel::PerThread<std::optional<Last>> t_last [[gnu::tls_model("initial-exec")]];
  std::optional<Last>& last = *t_last;
  if (!last || last->schema != schema || last->dialect != dialect) {
    last.reset();
    last.emplace(Last{schema, dialect, {}});
  }
  return last->caches;
}

const ScopeRecord::FromJoinItems& ScopeRecord::from_join() const {
  if (from_join_) return *from_join_;
  FromJoinItems& items = from_join_.emplace();
  const Expression& query = unwrap_query_wrappers(*scope->expression);
  if (!query.is(K::Select)) return items;
  const auto& s = query.as<ast::Select>();
  auto bind = [&](const Expression& item) {
    const ast::Identifier* n = from_item_name(item);
    if (n == nullptr) return;
    items.insert(std::string_view(n->name), &ast::strip_paren_annotated(item));
  };
  items.reserve((s.from ? s.from->expressions.size() : 0) + s.joins.size());
  if (s.from)
    for (const auto& item : s.from->expressions) bind(item);
  for (const auto& j : s.joins) bind(j.this_);
  return items;
}

bool ScopeRecord::NullExtended::contains(const std::string& name) const {
  if (marked_in_ != nullptr) {
    for (const ast::Identifier* q : join_marked_qualifiers(*marked_in_))
      names_.insert(optimizer::identifier_match_key(*q, dialect_));
    marked_in_ = nullptr;
  }
  return names_.contains(name);
}

ScopeLineage& AnalysisContext::scope_lineage(const QueryScope& scope) {
  if (auto it = scope_lineages.find(&scope); it != scope_lineages.end()) return it->second;
  std::optional<ScopeLineage> view;
  if (statement_lineage) view = scope_lineage_view(*statement_lineage, scope);
  if (!view) {
    view = build_scope_lineage(scope, dialect, schema);
    if (resolve_by_schema) view->context->resolve_unqualified_by_schema();
  }
  return scope_lineages.emplace(&scope, std::move(*view)).first->second;
}

void AnalysisContext::WalkedUncertainty::grow() {
  std::vector<std::pair<const Expression*, std::optional<std::uint8_t>>> old = std::move(table_);
  table_.assign(old.empty() ? 64 : 2 * old.size(), {nullptr, std::nullopt});
  for (const auto& entry : old) {
    if (entry.first == nullptr) continue;
    std::size_t i = index_of(entry.first);
    while (table_[i].first != nullptr) i = (i + 1) & (table_.size() - 1);
    table_[i] = entry;
  }
}

void build_scope_table(AnalysisContext& cx, const QueryScope& root) {
  // Room for every record up front: a record is large to move.
  cx.records.reserve(table_scope_count(root));
  TableBuilder{cx}.add(root, {}, nullptr);
  cx.record_index.build(cx.records);
}

std::optional<std::size_t> AnalysisContext::record_of(const QueryScope& scope) const {
  return record_index.find(scope);
}

PrebuiltScope& prebuilt_scope(PrebuiltScopes& map, const QueryScope& tree_scope, const optimizer::SchemaLookup& schema) {
  auto [it, added] = map.try_emplace(&tree_scope);
  if (added) {
    // The walks over a prebuilt scope read its query's own clauses, never
    // its WITH: the query is read where it stands. A query that names every
    // CTE source of its tree scope reads that scope's sources as they are.
    PrebuiltScope& built = it->second;
    built.query = &optimizer::scope_query_proper(tree_scope);
    built.own = optimizer::build_query_scope_in_place_unless_same(tree_scope);
    built.scope = built.own ? &*built.own : &tree_scope;
    built.resolver = std::make_unique<optimizer::Resolver>(*built.scope, schema, false);
  }
  return it->second;
}

bool occurrences_walk_skippable(const QueryScope& root, const optimizer::ValidationSchema* schema) {
  if (schema == nullptr || schema->tables.size() != 1) return false;
  const optimizer::SchemaTable& table = schema->tables.front();
  if (table.columns.empty()) return false;
  if (root.sources.size() != 1 || !root.subquery_scopes.empty() || !root.derived_table_scopes.empty() ||
      !root.cte_scopes.empty() || !root.lateral_scopes.empty() || !root.set_operand_scopes.empty() ||
      !root.cte_sources.empty() || !root.lateral_sources.empty())
    return false;
  const optimizer::ScopeSource& source = root.sources.begin()->second;
  if (source.kind != optimizer::SourceKind::Table || source.has_scope || !source.expression ||
      !source.expression->is(K::Table))
    return false;
  const auto& ref = source.expression->as<ast::TableRef>();
  const bool named = optimizer::ascii_iequals(ref.name.name, table.name) ||
                     std::any_of(table.aliases.begin(), table.aliases.end(),
                                 [&](const std::string& a) { return optimizer::ascii_iequals(ref.name.name, a); });
  if (!named) return false;
  if (ref.schema && !(table.schema && optimizer::ascii_iequals(ref.schema->name, *table.schema))) return false;
  std::set<std::string_view> columns;
  for (const auto& c : table.columns) {
    if (c.name == "*") return false;
    columns.insert(c.name);
  }
  // Every name written is one of the table's columns as the schema writes
  // it: each unqualified one then has exactly that one source.
  DfsIter it(*root.expression);
  while (const Expression* n = it.next())
    if (n->is(K::Column) && !columns.contains(n->as<ast::Column>().name.name)) return false;
  return true;
}

bool collect_uncertain_occurrences(const QueryScope& root, const optimizer::SchemaLookup& schema, DialectType,
                                   UncertainOccurrences& out, PrebuiltScopes& prebuilt, OccurrenceReach reach) {
  // Room for a usual statement's occurrences up front.
  out.reserve(64);
  constinit thread_local vantrel::PerThread<AnsweredNames> t_answered [[gnu::tls_model("initial-exec")]];
  OccurrenceWalk walk{schema, out, prebuilt, *t_answered, {}, reach == OccurrenceReach::EveryClause, false};
  walk_occurrences(root, walk);
  const bool met_table_operator = walk.met_table_operator;
  if (met_table_operator) {
    // The lineage of a table operator reads its input query whole, any
    // clause of it: the walk starts over and records every clause.
    out = UncertainOccurrences{};
    out.reserve(64);
    walk.every_clause = true;
    walk.met_table_operator = false;
    walk_occurrences(root, walk);
  }
  out.seal();
  return met_table_operator;
}

std::size_t UncertainOccurrences::slot_of(Key key) const {
  std::uint64_t h = key.first * 0x9E3779B97F4A7C15ULL + key.second;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

void UncertainOccurrences::seal() {
  if (sealed_) return;
  sealed_ = true;
  // A few records are scanned as recorded (see find): no table for them.
  if (entries_.size() <= kScanned) {
    slots_.clear();
    return;
  }
  std::size_t size = 16;
  while (size < 2 * entries_.size()) size *= 2;
  slots_.assign(size, 0);
  // In the order recorded: a span met again takes the later value in the
  // place of its first record, and the list closes up behind the kept ones.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    for (std::size_t at = slot_of(entries_[i].first);; at = (at + 1) & (size - 1)) {
      if (slots_[at] == 0) {
        entries_[kept] = entries_[i];
        slots_[at] = static_cast<std::uint32_t>(++kept);
        break;
      }
      if (auto& e = entries_[slots_[at] - 1]; e.first == entries_[i].first) {
        e.second = entries_[i].second;
        break;
      }
    }
  }
  entries_.resize(kept);
}

const std::uint8_t* UncertainOccurrences::find(Key key) const {
  if (!sealed_ || slots_.empty()) {
    // Not sealed yet, or a few records: the last record of the span is the
    // one that holds.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->first == key) return &it->second;
    return nullptr;
  }
  for (std::size_t at = slot_of(key);; at = (at + 1) & (slots_.size() - 1)) {
    if (slots_[at] == 0) return nullptr;
    const auto& e = entries_[slots_[at] - 1];
    if (e.first == key) return &e.second;
  }
}

}  // namespace varilex::analysis

// One fact per output column: its select item's transform kind and
// function, types, nullability and the base columns it is computed from
// (traced through the scope tree by column lineage), and the enrichment
// steps that only the surrounding query can make.
#include <algorithm>
#include <array>
#include <map>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/optimizer/types/typing_modes.h"
#include "sql/support/per_thread.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

// Whether an operand has the aligned column (it supplies NULL otherwise).
struct ItemSource {
  const Expression* item = nullptr;
  bool forced_nullable = false;
};

std::optional<ItemSource> setop_column_source(const Expression& query, std::size_t position, DialectType dialect,
                                              std::uint32_t depth = 0) {
  if (depth > kLineageDepthLimit) return std::nullopt;
  const Expression& q = query.is(K::Paren) ? query.as<ast::Paren>().this_ : query;
  if (q.is(K::Subquery)) return setop_column_source(q.as<ast::Subquery>().this_, position, dialect, depth + 1);
  if (q.is(K::Select)) {
    const auto& items = q.as<ast::Select>().expressions;
    if (position >= items.size()) return std::nullopt;
    return ItemSource{&items[position], false};
  }
  if (!optimizer::is_set_operation(q)) return std::nullopt;
  auto view = optimizer::set_operation_view(q);
  auto info = optimizer::set_operation_info(q, dialect);
  if (info.ok() && *info) {
    if (position >= (*info)->size()) return std::nullopt;
    const auto& col = (**info)[position];
    if (col.left) {
      auto r = setop_column_source(*view.left, *col.left, dialect, depth + 1);
      if (r && !col.right) r->forced_nullable = true;
      return r;
    }
    if (col.right) {
      auto r = setop_column_source(*view.right, *col.right, dialect, depth + 1);
      if (r) r->forced_nullable = true;
      return r;
    }
    return std::nullopt;
  }
  return setop_column_source(*view.left, position, dialect, depth + 1);
}

// What one walk over a select item's core tells: whether it holds an
// aggregate, and the transform function it holds when it holds exactly one.
// It also tells whether the core holds a query of its own (a subquery,
// EXISTS, IN or a quantified comparison over one), or any query below its
// root (one held bare, as ARRAY(SELECT ...) holds it, too).
struct CoreTerms {
  bool has_aggregate = false;
  bool has_query = false;
  bool query_below_root = false;
  int transform_functions = 0;
  const Expression* first_transform_function = nullptr;

  // Whether the core's columns the walk lists are those of the item's own
  // query level: no query of any kind below it to leave out.
  bool columns_all_own() const { return !has_query && !query_below_root; }
};

// `stack`: room for the walk, kept by the caller from one core to the next.
// `columns`: every column of the core, the root first, children in slot
// order; the later steps read them instead of walking the core again.
CoreTerms core_terms(const Expression& core, std::vector<const Expression*>& stack,
                     std::vector<const ast::Column*>& columns) {
  CoreTerms terms;
  columns.clear();
  auto take = [&terms, &columns, &core](const Expression* n) {
    if (is_aggregate_kind(n->kind())) terms.has_aggregate = true;
    if (is_transform_function(*n) && ++terms.transform_functions == 1) terms.first_transform_function = n;
    switch (n->kind()) {
      case K::Column:
        columns.push_back(&n->as<ast::Column>());
        break;
      case K::Subquery:
      case K::Exists:
      case K::Any:
      case K::All:
        terms.has_query = true;
        break;
      case K::In:
        if (n->as<ast::In>().query) terms.has_query = true;
        break;
      default:
        if (n != &core && (optimizer::is_query(*n) || n->is(K::Cte))) terms.query_below_root = true;
        break;
    }
  };
  // A core of one node (a column, a literal: most of them) is read without
  // starting a walk. Else every node, the root first, children in slot
  // order.
  if (ast::childless_kind(core.kind())) {
    take(&core);
  } else {
    stack.assign(1, &core);
    while (!stack.empty()) {
      const Expression* n = stack.back();
      stack.pop_back();
      take(n);
      if (ast::childless_kind(n->kind())) continue;
      const std::size_t first = stack.size();
      append_direct_children(*n, stack);
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
  }
  // A function inside a query of the core (a scalar subquery's SUM) reads
  // that query's sources, not the item's scope's: only the functions
  // outside every nested query are the item's own.
  if (terms.has_query && terms.transform_functions > 0) {
    terms.transform_functions = 0;
    terms.first_transform_function = nullptr;
    stack.assign(1, &core);
    while (!stack.empty()) {
      const Expression* n = stack.back();
      stack.pop_back();
      if (n->is(K::Select) || n->is(K::Union) || n->is(K::Intersect) || n->is(K::Except) || n->is(K::Subquery))
        continue;
      if (is_transform_function(*n) && ++terms.transform_functions == 1) terms.first_transform_function = n;
      const std::size_t first = stack.size();
      append_direct_children(*n, stack);
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
  }
  return terms;
}

TransformKind transform_kind_of(const Expression& core, const CoreTerms& terms, bool& is_star) {
  is_star = false;
  if (core.is(K::Star) || (core.is(K::Column) && core.as<ast::Column>().name.name == "*")) {
    is_star = true;
    return TransformKind::Star;
  }
  if (core.is(K::Cast) || core.is(K::TryCast) || core.is(K::SafeCast)) return TransformKind::Cast;
  if (terms.has_aggregate) return TransformKind::Aggregation;
  if (core.is(K::Identifier) || core.is(K::Column)) return TransformKind::Direct;
  const Expression* p = &core;
  while (true) {
    if (p->is(K::Cast) || p->is(K::TryCast) || p->is(K::SafeCast)) p = &p->as<ast::Cast>().this_;
    else if (p->is(K::Neg) || p->is(K::BitwiseNot)) p = &p->as<ast::UnaryOp>().this_;
    else break;
  }
  if (p->is(K::Literal) || p->is(K::Boolean) || p->is(K::Null)) return TransformKind::Constant;
  return TransformKind::Expression;
}

bool contains_unknown(const ast::DataType& t) { return t.tag() == ast::DataType::Tag::Unknown; }

// The uncertainty the occurrences record for an ambiguous column; any
// other value is an unknown one.
constexpr std::uint8_t kAmbiguousColumn = 1;

// Combines a part's uncertainty into `answer`: an ambiguous column anywhere
// decides it, so parts combine in any order.
void fold_uncertainty(std::optional<std::uint8_t>& answer, std::optional<std::uint8_t> found) {
  if (found && answer != kAmbiguousColumn) answer = found;
}

// `walk`: a walk kept by the caller for its room, started over here.
std::optional<std::uint8_t> expression_uncertainty(const Expression& e, const UncertainOccurrences* occurrences,
                                                   std::optional<optimizer::ExpressionWalk>& walk) {
  if (occurrences == nullptr || occurrences->empty()) return std::nullopt;
  // A column has no children: most lineage steps end in one, so it is read
  // without starting a walk.
  if (const auto* c = e.get_if<ast::Column>()) return column_uncertainty(*c, *occurrences);
  std::optional<std::uint8_t> answer;
  if (walk) walk->restart(e);
  else walk.emplace(e, true);
  while (const Expression* n = walk->next()) {
    if (!n->is(K::Column)) continue;
    fold_uncertainty(answer, column_uncertainty(n->as<ast::Column>(), *occurrences));
  }
  return answer;
}

ReferenceConfidence confidence_of(std::uint8_t u) {
  return u == kAmbiguousColumn ? ReferenceConfidence::Ambiguous : ReferenceConfidence::Unknown;
}

// The per-source path of a wide SELECT over one source: a plain column is
// traced once through that source for the whole select list instead of once
// per output position.
struct ProjectionSourceCache {
  std::string source_name;
  const ScopeSource* source = nullptr;
  std::optional<std::string> source_alias;
  // The select items' aliases, folded for the dialect: a bare name that is
  // one of them may mean the alias rather than the source's column.
  std::set<std::string> alias_names;
  std::set<std::string> exact_columns;
  std::set<std::string> lower_columns;
  DialectType dialect = DialectType::Generic;
};

std::optional<ProjectionSourceCache> projection_source_cache(const Expression& query, const QueryScope& scope,
                                                             std::size_t items, AnalysisContext& cx) {
  const Expression* q = &ast::unwrap_annotated(query);
  if (items <= 64 || !q->is(K::Select)) return std::nullopt;
  const auto read = read_sources(scope);
  if (read.size() != 1 || read.front().second->expression == nullptr) return std::nullopt;
  ProjectionSourceCache cache;
  cache.dialect = cx.dialect;
  for (const auto& item : q->as<ast::Select>().expressions)
    if (item.is(K::Alias)) cache.alias_names.insert(optimizer::fold_identifier_case(item.as<ast::Alias>().alias, cx.dialect));
  cache.source_name = *read.front().first;
  cache.source = read.front().second;
  cache.source_alias = read.front().second->alias;
  for (auto& c : source_entry_column_names(*read.front().second, cx.schema, cx.dialect)) {
    cache.lower_columns.insert(optimizer::ascii_lower(c));
    cache.exact_columns.insert(std::move(c));
  }
  return cache;
}

// Whether the cache can attribute every column the core reads: a bare name
// that may be a select alias only when the source has that column too, a
// qualifier only when it names the one source.
bool projection_cache_accepts(const ProjectionSourceCache& cache, const Expression& core) {
  DfsIter it(core);
  while (const Expression* n = it.next()) {
    if (n->is(K::Subquery) || optimizer::is_query(*n)) return false;
    if (!n->is(K::Column)) continue;
    const auto& c = n->as<ast::Column>();
    if (!c.table) {
      if (!cache.alias_names.contains(optimizer::fold_identifier_case(c.name, cache.dialect))) continue;
      const bool has = c.name.quoted ? cache.exact_columns.contains(c.name.name)
                                     : cache.lower_columns.contains(optimizer::ascii_lower(c.name.name));
      if (!has) return false;
    } else if (c.table->quoted) {
      if (c.table->name != cache.source_name) return false;
    } else if (!optimizer::ascii_iequals(c.table->name, cache.source_name) &&
               !(cache.source_alias && optimizer::ascii_iequals(c.table->name, *cache.source_alias))) {
      return false;
    }
    // Beyond the spelling, the qualifier must name the source by the
    // dialect's rule (in PostgreSQL J is not the alias "J"); else the trace
    // decides.
    if (c.table && !optimizer::qualifier_names_scope_source(*c.table, *cache.source, cache.source_name, cache.dialect))
      return false;
  }
  return true;
}

void dedup_sources(std::vector<ProjectionSource>& list) {
  std::vector<ProjectionSource> out;
  for (auto& s : list)
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  list = std::move(out);
}

// The SQL text of a type, kept for the thread: the analyses one thread runs
// meet the same few types over and over, and writing one runs the
// generator. A type is its text in every analysis, so the list only has to
// stay short (it starts again when full). The text is read in place: it
// holds until the next call.
const std::optional<std::string>& thread_type_sql(const ast::DataType& type, DialectType dialect) {
  struct Known {
    ast::DataType type;
    DialectType dialect;
    std::optional<std::string> text;
  };
  constexpr std::size_t kKeptTypes = 64;
  constinit thread_local vantrel::PerThread<std::vector<Known>> t_known [[gnu::tls_model("initial-exec")]];
  std::vector<Known>& known = *t_known;
  for (const Known& k : known)
    // The tag first: most kept types differ in it, and comparing it is no call.
    if (k.dialect == dialect && k.type.tag() == type.tag() && k.type == type) return k.text;
  if (known.size() >= kKeptTypes) known.clear();
  return known.emplace_back(Known{type, dialect, data_type_sql(type, dialect)}).text;
}

// Whether an expression holds a query anywhere below it.
bool holds_query(const Expression& e) {
  DfsIter it(e);
  while (const Expression* n = it.next())
    if (n != &e && (n->is(K::Subquery) || optimizer::is_query(*n))) return true;
  return false;
}

// The source a column reads, with its key as the scope holds it: the one
// its qualifier names, else the scope's one source read; none when there is
// no such one.
std::pair<const std::string*, const ScopeSource*> column_source(const ast::Column& c, ScopeReads& reads) {
  if (!c.table) {
    const ReadSourceList& read = reads.sources();
    if (read.size() != 1) return {nullptr, nullptr};
    return read.front();
  }
  const auto named = optimizer::named_scope_source(reads.scope(), *c.table, reads.scope().dialect,
                                                  optimizer::NamedSourcePick::First);
  if (named.key != nullptr && reads.hidden_by_semi_join(*named.key)) return {nullptr, nullptr};
  return {named.key, named.source};
}

struct FactBuilder {
  FactBuilder(AnalysisContext& context, const QueryScope& query_scope, const ProjectionSourceCache* source_cache,
              std::optional<std::size_t> scope_record, bool set_operation)
      : cx(context),
        scope(query_scope),
        cache(source_cache),
        record(scope_record),
        set_operation_scope(set_operation),
        reads(query_scope) {}

  AnalysisContext& cx;
  const QueryScope& scope;
  const ProjectionSourceCache* cache = nullptr;
  // The scope's view of the statement's lineage, looked up on first need.
  ScopeLineage* lineage_view = nullptr;
  ScopeLineage& lineage() {
    if (lineage_view == nullptr) lineage_view = &cx.scope_lineage(scope);
    return *lineage_view;
  }
  // The SQL text of a type, from the thread's list of types written (a
  // list per SELECT on top of it cost more than it saved).
  const std::optional<std::string>& type_sql(const ast::DataType& type) { return thread_type_sql(type, cx.dialect); }

  // Whether a source of the scope is a join in parentheses under an alias,
  // looked up on first need: without one, no column is read through such
  // an alias and no star stands over one, so neither is looked for.
  std::optional<bool> joined_alias_seen;
  bool has_joined_alias() {
    if (!joined_alias_seen) {
      joined_alias_seen = false;
      for (const auto& [k, source] : scope.sources)
        if (source.kind == optimizer::SourceKind::Query && !source.has_scope && source.expression &&
            optimizer::aliased_joined_table(*source.expression) != nullptr)
        {
          joined_alias_seen = true;
          break;
        }
    }
    return *joined_alias_seen;
  }

  // The uncertainty of the columns `e` holds. An alias adds no column to
  // what it names, so it is read through. Only whether some column is
  // ambiguous (1) tells one answer from another, so answers of parts
  // combine in any order. A column, star or empty expression is answered
  // without the memo (a step's own ones are the trace's, not the tree's):
  // only expressions of the tree are remembered by address.
  // `own_columns`: the columns of `e` of its own query level when they
  // are known already (see CoreTerms::columns_all_own), read instead of a
  // walk.
  std::optional<std::uint8_t> uncertainty_of(const Expression& e,
                                             const std::vector<const ast::Column*>* own_columns = nullptr) {
    if (cx.occurrences == nullptr || cx.occurrences->empty()) return std::nullopt;
    if (const auto* c = e.get_if<ast::Column>()) return column_uncertainty(*c, *cx.occurrences);
    if (e.is(K::Star) || e.is(K::Null)) return expression_uncertainty(e, cx.occurrences, uncertainty_walk);
    const Expression* p = &e;
    while (p->is(K::Alias)) p = &p->as<ast::Alias>().this_;
    // A step shared by several traces (of this scope's columns or of
    // others'), and an item both traced and read as the fact's core, are
    // walked once.
    bool added = false;
    std::optional<std::uint8_t>& known = cx.walked_uncertainty.slot(p, added);
    // The walk adds nothing to the memo: the slot stays put through it.
    if (added) {
      if (own_columns != nullptr && p == &e) {
        // As the walk combines them: any ambiguous column makes the answer.
        for (const ast::Column* c : *own_columns) fold_uncertainty(known, column_uncertainty(*c, *cx.occurrences));
      } else {
        known = expression_uncertainty(*p, cx.occurrences, uncertainty_walk);
      }
    }
    return known;
  }

  // The sources the tree of `root` ends in and, where `uncertainty` is
  // given, the uncertainty the occurrences record for any column of the
  // tree (of all its steps, whatever `own_cte_reads` leaves out): one walk.
  std::vector<ProjectionSource> tree_sources(const LineageContext& lineage, NodeIndex root, bool own_cte_reads,
                                             std::optional<std::uint8_t>* uncertainty) {
    if (uncertainty == nullptr || cx.occurrences == nullptr || cx.occurrences->empty())
      return lineage.leaf_sources(root, own_cte_reads);
    return lineage.leaf_sources_visiting(root, own_cte_reads, [&](const Expression& e) {
      fold_uncertainty(*uncertainty, uncertainty_of(e));
    });
  }

  // Each column the core reads traced through its source once per scope,
  // in the order the trace of the whole item reads them, so that a column's
  // sources do not depend on how wide its SELECT is.
  std::vector<ProjectionSource> per_source_upstream(const Expression& core) {
    std::vector<ProjectionSource> direct = column_reference_sources(core, reads);
    const std::vector<LineageColumnRef> reading =
        direct.size() > 1 ? collect_lineage_sources(core) : std::vector<LineageColumnRef>{};
    auto rank = [&](const ProjectionSource& s) {
      for (std::size_t i = 0; i < reading.size(); ++i)
        if (*reading[i].column == s.column && !reading[i].table == s.unqualified &&
            (!reading[i].table || (s.source_name && reading[i].table->name == *s.source_name)))
          return i;
      return reading.size();
    };
    std::stable_sort(direct.begin(), direct.end(),
                     [&](const ProjectionSource& a, const ProjectionSource& b) { return rank(a) < rank(b); });
    return traced_sources(std::move(direct));
  }

  // The columns `direct` read, each traced through its source once per
  // scope.
  std::vector<ProjectionSource> traced_sources(std::vector<ProjectionSource> direct) {
    std::vector<ProjectionSource> out;
    for (auto& s : direct) {
      if (!s.source_name || s.source_kind == SourceKind::Unknown) {
        out.push_back(std::move(s));
        continue;
      }
      // "a" and a are two columns where quoted names keep their case.
      auto key = std::make_tuple(&scope, *s.source_name, s.column, s.quoted);
      auto it = cx.upstream_cache.find(key);
      if (it == cx.upstream_cache.end()) {
        ScopeLineage& view = lineage();
        const NodeIndex node = trace_source_column(view, *s.source_name, s.column, s.quoted);
        std::optional<std::uint8_t> u;
        AnalysisContext::TracedUpstream traced{tree_sources(*view.context, node, false, &u)};
        if (traced.list.empty()) {
          traced.list = view.context->leaf_sources(node, true);
          traced.own_reads = !traced.list.empty();
        }
        if (u)
          for (auto& x : traced.list) x.confidence = confidence_of(*u);
        it = cx.upstream_cache.emplace(std::move(key), std::move(traced)).first;
      }
      const AnalysisContext::TracedUpstream& traced = it->second;
      if (traced.own_reads) {
        // The column as the item reads it, named by the CTE the trace stops
        // at (as a column no trace finds names its CTE), not by an alias or
        // a query in between.
        for (const ProjectionSource& end : traced.list) {
          ProjectionSource named = s;
          named.source_name = end.source_name;
          named.source_alias = end.source_alias;
          named.source_kind = end.source_kind;
          named.table = end.table;
          named.table_node = end.table_node;
          named.column = end.column;
          named.quoted = end.quoted;
          out.push_back(std::move(named));
        }
      } else if (traced.list.empty()) {
        out.push_back(std::move(s));
      } else {
        out.insert(out.end(), traced.list.begin(), traced.list.end());
      }
    }
    dedup_sources(out);
    return out;
  }

  // Whether the scope's SELECT has no star item and reads some plain table
  // (asked once per scope).
  std::optional<bool> starless;
  // The scope's record, if it has one, and whether its query is a set
  // operation: asked once for all its items.
  std::optional<std::size_t> record;
  bool set_operation_scope = false;
  // The sources the scope reads, listed once for all its items.
  ScopeReads reads;

  // The source an unqualified column of select item `index` is read from,
  // as the item's trace reads it: null where the trace may read it
  // otherwise (an earlier item's alias of the name) or finds no source.
  const ScopeSource* unqualified_column_source(std::size_t index, const ast::Select& select,
                                               const LineageColumnRef& ref) {
    ScopeLineage& view = lineage();
    if (view.context->may_read_lateral_alias(select, index, *ref.column, ref.quoted)) return nullptr;
    const std::optional<std::string_view> name = view.context->unqualified_source(view.root, *ref.column);
    return name ? scope.sources.find(*name) : nullptr;
  }

  // The upstream of select item `index` when every column it reads is one
  // of a plain table of the scope (one the alias gives no column list), by
  // its qualifier or, unqualified, as the trace resolves it: those table
  // columns, which its trace would end in one step down, read off the item
  // without laying the trace out. None when the item needs the trace (any
  // other source, a star in the list, a query inside the item).
  // `own_columns`: the columns of the item walked for the fact, when all of
  // them are its own level's (then it holds no query either).
  std::optional<std::vector<ProjectionSource>> table_column_upstream(
      std::size_t index, const CoreTerms& terms, const Expression& walked_item,
      const std::vector<const ast::Column*>* own_columns) {
    if (terms.has_query) return std::nullopt;
    const Expression& query = unwrap_query(*scope.expression);
    if (!query.is(K::Select)) return std::nullopt;
    const auto& select = query.as<ast::Select>();
    if (index >= select.expressions.size()) return std::nullopt;
    if (!starless) {
      starless = std::none_of(select.expressions.begin(), select.expressions.end(), [](const Expression& item) {
        return is_star_item(item);
      });
      // A scope reading only CTEs and derived tables has every item traced.
      if (*starless)
        starless = std::any_of(scope.sources.begin(), scope.sources.end(), [](const auto& entry) {
          return plain_table_source(entry.second) != nullptr;
        });
    }
    if (!*starless) return std::nullopt;
    const Expression& item = select.expressions[index];
    std::vector<LineageColumnRef>& refs = item_refs;
    // The item's columns as the lineage lists them, last operand first: the
    // walk's list backwards. That holds while collect_lineage_sources lists
    // columns in reverse walk order; the two change together. A named
    // window adds its columns: it is read by the lineage's own walk.
    const bool walked = own_columns != nullptr && &item == &walked_item && !select.windows;
    if (walked) {
      refs.clear();
      for (auto c = own_columns->rbegin(); c != own_columns->rend(); ++c)
        refs.push_back({(*c)->table ? &*(*c)->table : nullptr, &(*c)->name.name, (*c)->name.quoted});
    } else {
      collect_lineage_sources(item, select.windows ? &*select.windows : nullptr, cx.dialect, refs);
    }
    if (refs.empty()) return std::nullopt;
    std::vector<ProjectionSource> out;
    out.reserve(refs.size());
    bool nested_query_checked = false;
    for (const LineageColumnRef& ref : refs) {
      const ScopeSource* source = nullptr;
      if (ref.table == nullptr) {
        // The trace follows a query an item holds anywhere (an ARRAY over a
        // SELECT too): such an item is left to it.
        if (!walked && !nested_query_checked && !scope.subquery_scopes.empty() && holds_query(item))
          return std::nullopt;
        nested_query_checked = true;
        source = unqualified_column_source(index, select, ref);
      } else if (!ref.table->quoted) {
        // A quoted qualifier is matched by the lineage, which knows its rule,
        // and so is one naming a side a semi or anti join hides.
        source = scope.sources.find(ref.table->name);
        if (source != nullptr && reads.hidden_by_semi_join(ref.table->name)) return std::nullopt;
      }
      // As the trace's end, the column keeps how it was written.
      if (!add_plain_table_column(source, ref, cx.dialect, out)) return std::nullopt;
    }
    // Each column is read from a plain table of the scope as the trace
    // would find it (an unqualified one where it resolves it): the item is
    // the trace's one step, so the uncertainty of its occurrences is the
    // core's own, which the caller applies as for a traced item.
    return out;
  }

  // A column read through a join in parentheses' alias names the relation
  // column behind it (both sides of a merged one, the right first as the
  // trace lists them), as a column of that relation read directly does:
  // a constant of a CTE there ends at the CTE's column, not at the alias.
  // A name the join gives no column or two stays as it is.
  // Where the trace ends in a CTE read under an alias (count(*) reads no
  // column), the source is that CTE, named as the trace names it: by the
  // CTE's own name, with the alias it is read under.
  std::vector<ProjectionSource> cte_names_over_aliases(std::vector<ProjectionSource> sources) const {
    for (auto& s : sources) {
      if (s.source_kind != SourceKind::Cte || !s.source_name) continue;
      const ScopeSource* entry = scope.sources.find(*s.source_name);
      if (entry == nullptr) continue;
      std::optional<std::string> name = recorded_source_name(*entry);
      if (!name || optimizer::unicode_lower(*name) == optimizer::unicode_lower(*s.source_name)) continue;
      if (!s.source_alias) s.source_alias = *s.source_name;
      s.table = *name;
      s.table_node = nullptr;
      s.source_name = std::move(name);
    }
    return sources;
  }

  std::vector<ProjectionSource> through_joined_aliases(std::vector<ProjectionSource> sources) {
    if (!has_joined_alias()) return sources;
    std::vector<ProjectionSource> out;
    out.reserve(sources.size());
    // Nested aliased joins are followed one level per round, within the
    // trace's own depth.
    bool any = false;
    // One resolver for the whole call, made on first need.
    std::optional<optimizer::NamespaceSchema> none;
    std::optional<optimizer::Resolver> resolver;
    for (std::uint32_t round = 0; round < 64; ++round) {
      bool changed = false;
      for (auto& s : sources) {
        const ScopeSource* entry = s.source_kind == SourceKind::DerivedTable && s.source_name
                                       ? scope.sources.find(*s.source_name)
                                       : nullptr;
        std::optional<std::vector<JoinedAliasColumn>> columns;
        if (entry != nullptr && entry->kind == optimizer::SourceKind::Query && !entry->has_scope &&
            entry->expression && optimizer::aliased_joined_table(*entry->expression) != nullptr)
        {
          if (!resolver) resolver.emplace(scope, cx.schema != nullptr ? *cx.schema : none.emplace(cx.dialect), false);
          columns = joined_alias_columns(scope, *entry->expression, *resolver);
        }
        const JoinedAliasColumn* found = nullptr;
        bool twice = false;
        std::string storage;
        std::string_view wanted;
        if (columns) {
          wanted = optimizer::identifier_key_view(s.column, s.quoted, cx.dialect, storage);
          for (const auto& c : *columns) {
            if (c.name != wanted) continue;
            twice = found != nullptr;
            found = &c;
          }
        }
        if (found == nullptr || twice) {
          out.push_back(std::move(s));
          continue;
        }
        changed = true;
        for (auto it = found->origins.rbegin(); it != found->origins.rend(); ++it) {
          const ScopeSource* relation = scope.sources.find(it->first);
          if (relation == nullptr) continue;
          ProjectionSource& r = out.emplace_back();
          if (it->second == wanted) {
            // Not renamed by the alias: named as written, as when read
            // from the relation directly.
            r.column = s.column;
            r.quoted = s.quoted;
          } else {
            r.column = it->second;
            std::string plain;
            r.quoted = optimizer::name_key_for_dialect(it->second, cx.dialect, false, plain) != it->second;
          }
          r.unqualified = false;
          fill_entry_source(r, it->first, *relation);
        }
      }
      sources = std::move(out);
      out.clear();
      if (!changed) break;
      any = true;
    }
    if (any) dedup_sources(sources);
    return sources;
  }

  // A star over a join in parentheses under an alias that stayed a star
  // (the qualification keeps it where a name repeats among the join's
  // columns, and without qualification nothing lists them): the scope's
  // key of the alias and the join's columns, in order; none for any other
  // item. An unqualified star is so only over that join alone, and one
  // with EXCEPT, REPLACE or RENAME lists is left whole.
  std::optional<std::pair<std::string, std::vector<JoinedAliasColumn>>> joined_alias_star(const Expression& item,
                                                                                          const ast::Select& select) {
    if (!has_joined_alias()) return std::nullopt;
    const Expression& core = strip_item_wrappers(item);
    if (!is_star_item(core) || optimizer::has_star_modifiers(core)) return std::nullopt;
    const std::optional<ast::Identifier> qualifier = star_qualifier(core);
    const Expression* only = nullptr;
    if (!qualifier) {
      if (!select.from || select.from->expressions.size() != 1 || !select.joins.empty() ||
          !select.lateral_views.empty())
        return std::nullopt;
      only = &ast::strip_paren_annotated(select.from->expressions.front());
    }
    std::string wanted_storage;
    const std::string_view wanted =
        qualifier ? optimizer::identifier_key_view(qualifier->name, qualifier->quoted, cx.dialect, wanted_storage)
                  : std::string_view();
    const std::string* key = nullptr;
    const ScopeSource* entry = nullptr;
    for (const auto& [k, source] : scope.sources) {
      if (source.behind_alias || source.kind != optimizer::SourceKind::Query || source.has_scope ||
          !source.expression || optimizer::aliased_joined_table(*source.expression) == nullptr)
        continue;
      if (only != nullptr && source.expression != only) continue;
      if (qualifier) {
        // The alias as written, quoted or not.
        const Expression& bare = ast::strip_paren_annotated(*source.expression);
        const ast::Identifier* alias = nullptr;
        if (const auto* a = bare.get_if<ast::Alias>()) alias = &a->alias;
        else if (const auto* jt = bare.get_if<ast::JoinedTable>(); jt != nullptr && jt->alias) alias = &*jt->alias;
        std::string storage;
        if (alias == nullptr ||
            optimizer::identifier_key_view(alias->name, alias->quoted, cx.dialect, storage) != wanted)
          continue;
      }
      if (key != nullptr) return std::nullopt;
      key = &k;
      entry = &source;
    }
    if (entry == nullptr) return std::nullopt;
    auto columns = joined_alias_columns(scope, *entry->expression, cx.schema, cx.dialect);
    if (!columns || columns->empty()) return std::nullopt;
    return std::make_pair(*key, std::move(*columns));
  }

  // The columns of a derived table or CTE of the scope (their keys in the
  // scope's list) with the type of each, or none: listed once per source,
  // as a star over a wide join asks for every column of it.
  struct QueryColumnTypes {
    optimizer::ColumnList names;
    std::vector<std::optional<ast::DataType>> types;
  };
  std::map<std::string, std::optional<QueryColumnTypes>, std::less<>> query_column_types_seen;

  const std::optional<QueryColumnTypes>& query_column_types(const std::string& key, const ScopeSource& relation) {
    if (auto found = query_column_types_seen.find(key); found != query_column_types_seen.end()) return found->second;
    std::optional<QueryColumnTypes>& out = query_column_types_seen[key];
    std::optional<optimizer::NamespaceSchema> none;
    optimizer::Resolver resolver(scope, cx.schema != nullptr ? *cx.schema : none.emplace(cx.dialect), false);
    const optimizer::ColumnList* names = resolver.source_columns_in_place(key);
    if (names == nullptr) return out;
    QueryColumnTypes& t = out.emplace();
    t.names = *names;
    t.types.resize(names->size());
    // A query's output at a position, as the typing of the tree found it;
    // none where a star of the query leaves the position unknown or the
    // type is not known.
    const Expression& query = unwrap_query(*relation.expression);
    if (optimizer::is_set_operation(query)) {
      const std::vector<optimizer::OutputColumn> outputs = optimizer::set_operation_column_types(query, cx.dialect);
      for (std::size_t at = 0; at < t.types.size() && at < outputs.size(); ++at)
        if (!contains_unknown(outputs[at].type)) t.types[at] = outputs[at].type;
      return out;
    }
    const auto* select = query.get_if<ast::Select>();
    if (select == nullptr || std::any_of(select->expressions.begin(), select->expressions.end(),
                                         [](const Expression& e) { return is_star_item(e); }))
      return out;
    for (std::size_t at = 0; at < t.types.size() && at < select->expressions.size(); ++at) {
      const Expression& item = select->expressions[at];
      const ast::DataType* type = ast::inferred_type_of(item);
      if (type == nullptr) type = ast::inferred_type_of(strip_item_wrappers(item));
      if (type != nullptr && !contains_unknown(*type)) t.types[at] = *type;
    }
    return out;
  }

  // The type of the column `column` (its key in the scope's list) of the
  // derived table or CTE `relation` (scope key `key`); none where the
  // name is not one column of it or its type is not known.
  std::optional<ast::DataType> query_column_type(const std::string& key, const ScopeSource& relation,
                                                 const std::string& column) {
    const std::optional<QueryColumnTypes>& t = query_column_types(key, relation);
    if (!t || optimizer::listed_key_count(t->names, column) != 1) return std::nullopt;
    return t->types[static_cast<std::size_t>(std::find(t->names.begin(), t->names.end(), column) - t->names.begin())];
  }

  // The fact of the column at `position` of such a star (the alias's scope
  // key `key`): read from the relation columns behind the alias, as a
  // column read through the alias by its name is, with the nullability of
  // the outer joins inside and around the alias.
  void fill_joined_star_column(ProjectionFact& f, std::size_t index, const std::string& key,
                               const std::vector<JoinedAliasColumn>& columns, std::size_t position) {
    const JoinedAliasColumn& c = columns[position];
    f.index = index;
    f.name.emplace(c.name);
    f.transform_kind = TransformKind::Direct;
    std::vector<ProjectionSource> direct;
    // A merged column lists its right side first, as the trace of one read
    // by its name does.
    for (auto it = c.origins.rbegin(); it != c.origins.rend(); ++it) {
      const ScopeSource* relation = scope.sources.find(it->first);
      if (relation == nullptr) continue;
      ProjectionSource& r = direct.emplace_back();
      r.column = it->second;
      std::string plain;
      r.quoted = optimizer::name_key_for_dialect(it->second, cx.dialect, false, plain) != it->second;
      r.unqualified = false;
      fill_entry_source(r, it->first, *relation);
    }
    if (cx.fact_details) f.direct_sources = direct;
    // Typed as the column read through the alias by its name is, a merged
    // one as the COALESCE of its sides: where each is a schema table's or
    // declared by a call's alias.
    optimizer::TypeResult type;
    for (const auto& [source_key, column] : c.origins) {
      const ScopeSource* relation = scope.sources.find(source_key);
      std::vector<optimizer::RowsFromColumn> layout;
      if (relation != nullptr && relation->expression &&
          optimizer::call_definition_layout(*relation->expression, layout)) {
        const optimizer::RowsFromColumn* declared = nullptr;
        for (const auto& d : layout)
          if (optimizer::identifier_match_key(*d.name, cx.dialect) == column) declared = &d;
        if (declared != nullptr) type = optimizer::coalesce_step(cx.dialect, type, *declared->declared);
        if (declared == nullptr || !type) {
          type.reset();
          break;
        }
        continue;
      }
      if (relation != nullptr && relation->expression &&
          (relation->has_scope || relation->kind == optimizer::SourceKind::Cte)) {
        const std::optional<ast::DataType> own = query_column_type(source_key, *relation, column);
        if (own) type = optimizer::coalesce_step(cx.dialect, type, *own);
        if (!own || !type) {
          type.reset();
          break;
        }
        continue;
      }
      if (cx.schema == nullptr || relation == nullptr || relation->kind != optimizer::SourceKind::Table ||
          !relation->expression || !strip_paren(*relation->expression).is(K::Table)) {
        type.reset();
        break;
      }
      std::string joined;
      auto t = cx.schema->schema_column_type(
          optimizer::table_lookup_view(strip_paren(*relation->expression), cx.dialect, joined), column);
      if (t.ok()) type = optimizer::coalesce_step(cx.dialect, type, *t);
      if (!t.ok() || !type) {
        type.reset();
        break;
      }
    }
    if (type && !contains_unknown(*type)) f.type_hint = type_sql(*type);
    f.upstream = traced_sources(std::move(direct));
    if (!f.upstream.empty()) check_schema_columns(f.upstream);
    if (record) f.nullability = joined_alias_column_nullability(cx, *record, key, c);
  }

  // `core_uncertainty`: the core's own, read once for the fact.
  std::vector<ProjectionSource> upstream_of(std::size_t index, const Expression& item, const Expression& core,
                                            const CoreTerms& terms, std::optional<std::uint8_t> core_uncertainty,
                                            const std::vector<const ast::Column*>* own_columns) {
    if (cache != nullptr && projection_cache_accepts(*cache, core)) {
      if (index == 0) stage_mark("projection_0_cached_lineage");
      return per_source_upstream(core);
    }
    // The columns the item reads, when lineage cannot say more (only then
    // worked out).
    auto fallback = [&] { return cte_names_over_aliases(through_joined_aliases(column_reference_sources(core, reads))); };
    if (index == 0) {
      stage_mark("projection_0_scoped_lineage");
      stage_mark("projection_0_before_scoped_lineage_new");
    }
    ScopeLineage& view = lineage();
    if (index == 0) stage_mark("projection_0_after_scoped_lineage_new");
    if (auto direct = table_column_upstream(index, terms, item, own_columns)) {
      if (index == 0) stage_mark("projection_0_lineage_output");
      return std::move(*direct);
    }
    auto root = trace_scope_output(view, index);
    if (!root.ok()) return fallback();
    if (index == 0) stage_mark("projection_0_lineage_output");
    // An item uncertain itself gives every source its own confidence (the
    // fact applies it over the trace's): its tree's is not read then.
    const bool item_uncertain = core_uncertainty.has_value();
    std::optional<std::uint8_t> u;
    std::vector<ProjectionSource> sources = tree_sources(*view.context, *root, false, item_uncertain ? nullptr : &u);
    if (sources.empty()) {
      // Ends where a CTE reads itself are named per column the item reads.
      if (!view.context->leaf_sources(*root, true).empty()) return per_source_upstream(core);
      return fallback();
    }
    if (u)
      for (auto& s : sources) s.confidence = confidence_of(*u);
    return sources;
  }

  // Room for the walks over one item after another, kept from each to the
  // next.
  std::vector<const Expression*> walk_stack;
  std::optional<optimizer::ExpressionWalk> uncertainty_walk;
  std::vector<LineageColumnRef> item_refs;
  // The core's columns, read by the steps of one fact only (no fact is built
  // in between): the thread's room, kept from one SELECT to the next.
  std::vector<const ast::Column*>& core_columns = thread_core_columns();
  static std::vector<const ast::Column*>& thread_core_columns() {
    constinit thread_local vantrel::PerThread<std::vector<const ast::Column*>> kept [[gnu::tls_model("initial-exec")]];
    return *kept;
  }

  // The tables the facts' sources named last, as the shared list keeps
  // them: a SELECT's items read the same few tables in turn, and finding a
  // table in the list hashes its whole text. Equal texts are one entry of
  // the list, so comparing the text finds the entry the list would.
  static constexpr std::size_t kRecentTables = 4;
  std::array<const SchemaTableCache::value_type*, kRecentTables> recent_tables{};
  std::size_t next_recent_table = 0;
  // A table path written for a lookup (schema_lookup_table), kept between
  // lookups so that none builds a string of its own.
  std::string lookup_path_storage{};
  const SchemaTableColumns& table_columns(const std::string& table) {
    for (const SchemaTableCache::value_type* kept : recent_tables)
      if (kept != nullptr && kept->first == table) return kept->second;
    const SchemaTableCache::value_type& entry =
        schema_table_entry(*cx.table_columns_cache, *cx.schema, cx.dialect, table);
    recent_tables[next_recent_table] = &entry;
    next_recent_table = (next_recent_table + 1) % kRecentTables;
    return entry.second;
  }

  // A source whose table the schema lists without the column is unknown.
  // A column written quoted where the trace ends keeps its case where the
  // dialect keeps quoted names' case; how the item itself names it says
  // nothing of that (`"a"` read from a CTE's `a AS "a"` is the table's a).
  void check_schema_columns(std::vector<ProjectionSource>& upstream) {
    if (cx.schema == nullptr) return;
    for (auto& s : upstream) {
      // An ambiguous reference (c.b over WITH c(b) AS (SELECT a, b ...))
      // stays so: which column it reads is what is not known. One already
      // unknown (an unqualified name over several sources, as its
      // occurrences say) has nothing left to lose: only a resolved one is
      // looked up.
      if (!s.table || s.confidence != ReferenceConfidence::Resolved) continue;
      // A trace that stops at a CTE, a derived table or a table function
      // names that, which the schema does not list even when one of its
      // tables has the name: the table's columns say nothing of it.
      if (s.source_kind == SourceKind::Cte || s.source_kind == SourceKind::DerivedTable ||
          s.source_kind == SourceKind::Virtual) {
        s.confidence = ReferenceConfidence::Unknown;
        continue;
      }
      const SchemaTableColumns& table = table_columns(schema_lookup_table(s, cx.dialect, lookup_path_storage));
      if (table.star) continue;
      std::string storage;
      if (!table.names.contains(optimizer::identifier_key_view(s.column, s.quoted, cx.dialect, storage)))
        s.confidence = ReferenceConfidence::Unknown;
    }
  }

  // A plain column (or its cast) copied from a CTE the demand can reach.
  void passthrough(ProjectionFact& f, const Expression& core) {
    if (set_operation_scope) return;
    const Expression* e = &core;
    if (e->is(K::Cast) || e->is(K::TryCast) || e->is(K::SafeCast)) e = &strip_item_wrappers(e->as<ast::Cast>().this_);
    if (!e->is(K::Column) || !record) return;
    const auto& c = e->as<ast::Column>();
    const auto [key, source] = column_source(c, reads);
    if (source == nullptr || source->kind != optimizer::SourceKind::Cte) return;
    const std::string name = recorded_source_name(*source).value_or(*key);
    if (!cx.cte_names.contains(optimizer::unicode_lower(name))) return;
    f.passthrough_source = name;
    f.passthrough_column = c.name.name;
  }

  // Fills `f`, a new fact, in place.
  void fill_fact(ProjectionFact& f, std::size_t index, std::optional<std::string>&& name, const Expression& item) {
    f.index = index;
    // The fact is new: its texts are made in place, not assigned over.
    if (name) f.name.emplace(std::move(*name));
    const Expression& core = strip_item_wrappers(item);
    const CoreTerms terms = core_terms(core, walk_stack, core_columns);
    // The walk's columns stand for the later walks over the item's own
    // level only where no query of any kind is below it.
    const std::vector<const ast::Column*>* own_columns =
        terms.columns_all_own() && !optimizer::is_query(core) ? &core_columns : nullptr;
    f.transform_kind = transform_kind_of(core, terms, f.is_star);
    const std::optional<std::uint8_t> core_uncertainty = uncertainty_of(core, own_columns);
    f.upstream = upstream_of(index, item, core, terms, core_uncertainty, own_columns);
    if (const auto& u = core_uncertainty)
      for (auto& s : f.upstream) s.confidence = confidence_of(*u);
    if (!f.upstream.empty()) check_schema_columns(f.upstream);
    if (!cx.cte_names.empty()) passthrough(f, core);
    // The core's function, else the one function the core holds, if it
    // holds exactly one.
    const Expression* function = nullptr;
    if (is_transform_function(core)) function = &core;
    else if (terms.transform_functions == 1) function = terms.first_transform_function;
    if (function != nullptr && cx.fact_details)
      f.transform_function = classify_transform_function(*function, reads, cx.dialect);
    else if (function != nullptr)
      f.transform_function.emplace().name = *transform_function_name(*function);
    if (f.transform_function && !f.upstream.empty()) {
      const bool any_doubtful = std::any_of(f.upstream.begin(), f.upstream.end(), [](const ProjectionSource& s) {
        return s.confidence != ReferenceConfidence::Resolved;
      });
      for (auto& c : f.transform_function->column_args) {
        auto match = std::find_if(f.upstream.begin(), f.upstream.end(), [&](const ProjectionSource& u) {
          return u.column == c.column && u.table == c.table;
        });
        if (match != f.upstream.end()) c.confidence = match->confidence;
        else if (any_doubtful) c.confidence = ReferenceConfidence::Unknown;
      }
    }
    const ast::DataType* type = ast::inferred_type_of(item);
    if (type == nullptr) type = ast::inferred_type_of(core);
    if (type != nullptr && !contains_unknown(*type))
      f.type_hint = type_sql(*type);
    if (f.is_star) {
      if (auto q = star_qualifier(core)) f.star_table = q->name;
    }
    if (core.is(K::Cast) || core.is(K::TryCast) || core.is(K::SafeCast))
      f.cast_type = type_sql(core.as<ast::Cast>().to);
    if (record) f.nullability = projection_nullability(cx, *record, index, 0);
    if (cx.fact_details) f.direct_sources = direct_column_sources(core, reads);
  }
};

}  // namespace

std::vector<ProjectionFact> build_projection_facts(const Expression& raw, const QueryScope& scope,
                                                   AnalysisContext& cx, const ProjectionFilter* filter) {
  const Expression* query = &raw;
  while (query->is(K::Subquery) || query->is(K::Paren) || query->is(K::Annotated)) {
    if (query->is(K::Subquery)) query = &query->as<ast::Subquery>().this_;
    else if (query->is(K::Paren)) query = &query->as<ast::Paren>().this_;
    else query = &query->as<ast::Annotated>().this_;
  }
  std::vector<ItemSource> sources;
  // One output name per position: a name-aligned column's, else the item's.
  std::vector<std::optional<std::string>> names;
  bool aligned = false;
  if (optimizer::is_set_operation(*query)) {
    auto info = optimizer::set_operation_info(*query, cx.dialect);
    if (info.ok() && *info) {
      aligned = true;
      for (std::size_t i = 0; i < (*info)->size(); ++i)
        if (auto s = setop_column_source(*query, i, cx.dialect)) {
          sources.push_back(*s);
          names.emplace_back((**info)[i].output.name);
        }
    }
  }
  const ast::Select* plain_select = nullptr;
  if (!aligned) {
    if (const Expression* select = leftmost_select(*query)) {
      if (select == query) plain_select = &select->as<ast::Select>();
      const auto& items = select->as<ast::Select>().expressions;
      sources.reserve(items.size());
      for (const auto& item : items) sources.push_back({&item, false});
    }
  }
  stage_mark("projection_sources");
  stage_mark("projection_names");
  const std::optional<ProjectionSourceCache> cache = projection_source_cache(*query, scope, sources.size(), cx);
  stage_mark("cached_lineage");
  std::vector<optimizer::OutputColumn> descriptors;
  const bool set_operation = optimizer::is_set_operation(*query);
  if (set_operation) descriptors = optimizer::set_operation_column_types(*query, cx.dialect);

  const std::optional<std::size_t> record = cx.record_of(scope);
  const bool set_operation_scope = optimizer::is_set_operation(unwrap_query_wrappers(*scope.expression));
  FactBuilder builder(cx, scope, cache ? &*cache : nullptr, record, set_operation_scope);
  std::vector<ProjectionFact> facts;
  facts.reserve(sources.size());
  // The output column the item stands at: a star over a join in
  // parentheses under an alias stands for as many as the join has.
  std::size_t position = 0;
  auto wanted = [&](std::size_t at, const std::optional<std::string>& name) {
    if (filter == nullptr) return true;
    std::optional<std::string> chosen_by =
        at < filter->names_by_index.size() ? std::optional<std::string>(filter->names_by_index[at]) : name;
    return chosen_by && filter->wanted.contains(optimizer::unicode_lower(*chosen_by));
  };
  for (std::size_t index = 0; index < sources.size(); ++index, ++position) {
    if (plain_select != nullptr)
      if (auto star = builder.joined_alias_star(*sources[index].item, *plain_select)) {
        const auto& [key, columns] = *star;
        for (std::size_t c = 0; c < columns.size(); ++c, ++position) {
          if (!wanted(position, columns[c].name)) continue;
          builder.fill_joined_star_column(facts.emplace_back(), position, key, columns, c);
        }
        --position;
        continue;
      }
    std::optional<std::string> name = index < names.size() && names[index] && !names[index]->empty()
                                          ? names[index]
                                          : projection_output_name(*sources[index].item);
    if (!wanted(position, name)) continue;
    // The mark's text is built only when marks are written: this loop is hot.
    if (index % 10 == 0 && stage_marks_on()) stage_mark("projection_fact_" + std::to_string(index));
    ProjectionFact& f = facts.emplace_back();
    // The name is not read again here: the fact takes it.
    builder.fill_fact(f, index, std::move(name), *sources[index].item);
    f.index = position;
    if (sources[index].forced_nullable) f.nullability = Nullability::Nullable;
    if (set_operation) {
      f.type_hint.reset();
      f.cast_type.reset();
      if (index < descriptors.size() && !contains_unknown(descriptors[index].type))
        f.type_hint = builder.type_sql(descriptors[index].type);
      const Expression& core = strip_item_wrappers(*sources[index].item);
      if (core.is(K::Cast) || core.is(K::TryCast) || core.is(K::SafeCast))
        f.cast_type = builder.type_sql(core.as<ast::Cast>().to);
    }
  }
  return facts;
}

void enrich_projection_passthrough(const QueryScope& start, std::vector<ProjectionFact>& facts, AnalysisContext&) {
  const QueryScope* scope = &start;
  while (optimizer::is_set_operation(unwrap_query_wrappers(*scope->expression))) {
    if (scope->set_operand_scopes.empty()) return;
    scope = &scope->set_operand_scopes.front();
  }
  // Only a CTE's column passes through: a scope reading none has nothing
  // to mark.
  if (std::none_of(scope->sources.begin(), scope->sources.end(),
                   [](const auto& entry) { return entry.second.kind == optimizer::SourceKind::Cte; }))
    return;
  const Expression& query = unwrap_query_wrappers(*scope->expression);
  if (!query.is(K::Select)) return;
  const auto& items = query.as<ast::Select>().expressions;
  ScopeReads reads(*scope);
  for (auto& f : facts) {
    if (f.index >= items.size()) continue;
    // A comment kept around the item changes nothing of what it copies.
    const Expression* item = &strip_item_wrappers(items[f.index]);
    if (!item->is(K::Column)) continue;
    const auto& c = item->as<ast::Column>();
    const auto [key, entry] = column_source(c, reads);
    if (entry == nullptr || entry->kind != optimizer::SourceKind::Cte) continue;
    f.passthrough_source =
        entry->expression && entry->expression->is(K::Cte) ? entry->expression->as<ast::Cte>().alias.name : *key;
    f.passthrough_column = c.name.name;
  }
}

void mark_where_not_null(const Expression& raw, std::vector<ProjectionFact>& facts) {
  const Expression& query = unwrap_query_wrappers(raw);
  if (!query.is(K::Select)) return;
  const auto& select = query.as<ast::Select>();
  if (!select.where_clause) return;
  std::vector<const ast::Column*> not_null;
  std::vector<const Expression*> stack{&select.where_clause->this_};
  while (!stack.empty()) {
    // Comments kept around a condition or its operands change nothing.
    const Expression* p = &ast::strip_paren_annotated(*stack.back());
    stack.pop_back();
    if (p->is(K::And)) {
      stack.push_back(&p->as<ast::BinaryOp>().right);
      stack.push_back(&p->as<ast::BinaryOp>().left);
      continue;
    }
    const Expression* operand = nullptr;
    if (p->is(K::Not)) {
      const Expression* inner = &ast::strip_paren_annotated(p->as<ast::UnaryOp>().this_);
      if (inner->is(K::IsNull) && !inner->as<ast::IsNull>().not_) operand = &inner->as<ast::IsNull>().this_;
    } else if (p->is(K::IsNull) && p->as<ast::IsNull>().not_) {
      operand = &p->as<ast::IsNull>().this_;
    }
    if (operand == nullptr) continue;
    operand = &ast::strip_paren_annotated(*operand);
    if (operand->is(K::Column)) not_null.push_back(&operand->as<ast::Column>());
  }
  // Without a column the WHERE clause keeps from NULL no fact changes.
  if (not_null.empty()) return;
  auto same = [](const ast::Identifier& a, const ast::Identifier& b) {
    if (a.quoted != b.quoted) return false;
    return a.quoted ? a.name == b.name : optimizer::ascii_iequals(a.name, b.name);
  };
  // A key a grouping set drops is NULL in that set's rows, whatever the
  // WHERE clause let through.
  const std::vector<const Expression*> dropped = dropped_grouping_keys(select);
  for (auto& f : facts) {
    if (f.index >= select.expressions.size()) continue;
    if (item_is_dropped_grouping_key(select, f.index, dropped)) continue;
    const Expression* item = &strip_item_wrappers(select.expressions[f.index]);
    if (!item->is(K::Column)) continue;
    const auto& c = item->as<ast::Column>();
    for (const ast::Column* k : not_null) {
      if (!same(c.name, k->name)) continue;
      if (c.table.has_value() != k->table.has_value()) continue;
      if (c.table && !same(*c.table, *k->table)) continue;
      f.nullability = Nullability::NonNull;
      break;
    }
  }
}

void enrich_cte_facts(std::vector<CteFact>& facts, const std::vector<const QueryScope*>& scopes, AnalysisContext& cx) {
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (scopes[i] == nullptr) continue;
    CteFact& f = facts[i];
    const QueryScope& scope = *scopes[i];
    const Expression& body = unwrap_query_wrappers(*scope.expression);
    f.is_set_operation = optimizer::is_set_operation(body);
    f.projections = build_projection_facts(body, scope, cx);
    enrich_projection_passthrough(scope, f.projections, cx);
    mark_where_not_null(body, f.projections);
    const std::size_t named = declared_names_reach(body, f.columns.size());
    for (std::size_t i = 0; i < named && i < f.projections.size(); ++i) f.projections[i].name = f.columns[i];
  }
}

std::optional<std::uint8_t> column_uncertainty(const ast::Column& c, const UncertainOccurrences& occurrences) {
  const auto& span = c.span ? c.span : c.name.span;
  if (!span) return std::nullopt;
  if (const std::uint8_t* found = occurrences.find({span->start(), span->end()})) return *found;
  return std::nullopt;
}

}  // namespace varilex::analysis

namespace varilex::analysis {

namespace {

// The (CTE, column) pairs a list of facts reaches through its direct and
// cast columns, lower-cased, among the CTE names.
void add_demand(const std::vector<ProjectionFact>& facts, const std::set<std::string>& names,
                std::map<std::string, std::set<std::string>>& demand) {
  auto add = [&](const std::optional<std::string>& source, const std::string& column) {
    if (!source) return;
    std::string key = optimizer::unicode_lower(*source);
    if (names.contains(key)) demand[key].insert(optimizer::unicode_lower(column));
  };
  for (const auto& f : facts) {
    if (f.transform_kind != TransformKind::Direct && f.transform_kind != TransformKind::Cast) continue;
    if (f.passthrough_source && f.passthrough_column) add(f.passthrough_source, *f.passthrough_column);
    for (const auto& u : f.upstream) add(u.source_name ? u.source_name : u.table, u.column);
  }
}

}  // namespace

void enrich_cte_facts_on_demand(std::vector<CteFact>& facts, const std::vector<ProjectionFact>& outer,
                                const std::vector<const QueryScope*>& scopes, AnalysisContext& cx) {
  std::map<std::string, std::set<std::string>> demand, computed;
  add_demand(outer, cx.cte_names, demand);
  for (bool pending = true; pending;) {
    pending = false;
    for (std::size_t i = facts.size(); i-- > 0;) {
      CteFact& f = facts[i];
      const std::string key = optimizer::unicode_lower(f.name);
      ProjectionFilter filter;
      for (const auto& column : demand[key])
        if (!computed[key].contains(column)) filter.wanted.insert(column);
      if (filter.wanted.empty()) continue;
      pending = true;
      computed[key].insert(filter.wanted.begin(), filter.wanted.end());
      const QueryScope* scope = scopes[i];
      if (scope == nullptr) continue;
      const Expression& body = unwrap_query_wrappers(*scope->expression);
      f.is_set_operation = optimizer::is_set_operation(body);
      const std::size_t named = declared_names_reach(body, f.columns.size());
      filter.names_by_index.assign(f.columns.begin(), f.columns.begin() + static_cast<std::ptrdiff_t>(named));
      std::vector<ProjectionFact> added = build_projection_facts(body, *scope, cx, &filter);
      enrich_projection_passthrough(*scope, added, cx);
      mark_where_not_null(body, added);
      add_demand(added, cx.cte_names, demand);
      for (auto& p : added) {
        if (p.index < named) p.name = f.columns[p.index];
        f.projections.push_back(std::move(p));
      }
    }
  }
  for (auto& f : facts)
    std::stable_sort(f.projections.begin(), f.projections.end(),
                     [](const ProjectionFact& a, const ProjectionFact& b) { return a.index < b.index; });
}

}  // namespace varilex::analysis

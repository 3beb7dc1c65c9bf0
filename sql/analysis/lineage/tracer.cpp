// The tracer: one trace over a lineage context, the recursive steps, with
// its pivot and input traces, and the context's entry points into it.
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

// One trace over a context: the recursive steps.
struct Tracer {
  LineageContext& cx;

  NodeIndex add(LineageNode&& node) {
    cx.nodes_.push_back(std::move(node));
    return static_cast<NodeIndex>(cx.nodes_.size() - 1);
  }
  // A new empty node, filled in place by the caller (before anything else
  // adds a node: the list may move).
  NodeIndex add() {
    cx.nodes_.emplace_back();
    return static_cast<NodeIndex>(cx.nodes_.size() - 1);
  }
  LineageNode& at(NodeIndex i) { return cx.nodes_[i]; }
  // The start of a trace from a source's column. It only names the column:
  // its kind stays unknown, so nothing reads a source of its own.
  NodeIndex start_node(const std::string& source, const std::string& column);
  // An expression built for a step, kept by the context.
  const Expression* own(Expression e) { return &cx.seldom().own_expressions.emplace_back(std::move(e)); }
  const QueryScope& scope_of(ScopeIndex i) { return *cx.scopes_.at(i).scope; }

  SourceKind kind_for_names(const QueryScope& scope, optimizer::ScopeKind type, std::string_view source_name,
                            std::string_view reference_name) {
    if (source_name.empty() && reference_name.empty()) return SourceKind::Root;
    if (const ScopeSource* s = scope.sources.find(source_name)) return analysis_source_kind(*s);
    if (scope.cte_sources.find(source_name) != nullptr) return SourceKind::Cte;
    switch (type) {
      case optimizer::ScopeKind::DerivedTable:
        return SourceKind::DerivedTable;
      case optimizer::ScopeKind::Cte:
        return SourceKind::Cte;
      case optimizer::ScopeKind::LateralSubquery:
        return SourceKind::Virtual;
      default:
        return SourceKind::Unknown;
    }
  }

  // What a step's tree depends on: the source it is read through (and
  // whether it has a reference at all, which decides its kind), the CTEs it
  // sees, its target and its scope. The names of the step that reached it
  // are not part of the tree, so steps reached from differently named
  // parents share one.
  // The key is written in one pass into a buffer sized up front: the
  // numbers as their raw bytes (the CTE list by its number: one list, one
  // number), the source name after its length, so that no two keys run
  // together whatever a quoted name holds.
  std::string_view step_key(std::string_view source_name, std::string_view reference_name,
                            CteListId ctes, const LineageTarget& target, ScopeIndex si) {
    const std::uint32_t source_size = static_cast<std::uint32_t>(source_name.size());
    const std::size_t target_size = target.is_ordinal ? sizeof target.ordinal : target.name.size();
    const std::size_t size = sizeof source_size + source_name.size() + 3 + sizeof ctes + 1 + target_size + 1 +
                             sizeof si;
    std::string& key = cx.step_key_buffer_;
    key.resize(size);
    char* out = key.data();
    auto put = [&out](const void* data, std::size_t n) {
      if (n != 0) std::memcpy(out, data, n);
      out += n;
    };
    put(&source_size, sizeof source_size);
    put(source_name.data(), source_name.size());
    *out++ = reference_name.empty() ? '0' : '1';
    *out++ = '\x1f';
    put(&ctes, sizeof ctes);
    *out++ = '\x1f';
    if (target.is_ordinal) {
      *out++ = target.item ? '@' : '#';
      put(&target.ordinal, sizeof target.ordinal);
    } else {
      *out++ = target.quoted ? '"' : '=';
      put(target.name.data(), target.name.size());
    }
    *out++ = '\x1f';
    put(&si, sizeof si);
    return {key.data(), size};
  }

  // The names of a step (the scope's, the source's and the reference's)
  // are views of texts that outlive the trace; the scope's and the
  // reference's, which the step keeps, are the context's node names (or
  // none) and live as long as it.
  vantrel::Result<NodeIndex, SqlError> trace(const LineageTarget& target, ScopeIndex si, std::string_view scope_name,
                                             std::string_view source_name, std::string_view reference_name,
                                             CteListId ancestor_ctes, std::uint32_t depth) {
    return vantrel::with_stack_growth(
        [&] { return trace_here(target, si, scope_name, source_name, reference_name, ancestor_ctes, depth); });
  }

  vantrel::Result<NodeIndex, SqlError> trace_here(const LineageTarget& target, ScopeIndex si,
                                                  std::string_view scope_name, std::string_view source_name,
                                                  std::string_view reference_name,
                                                  CteListId ancestor_ctes, std::uint32_t depth) {
    ++cx.steps_entered_;
    StepKey key{step_key(source_name, reference_name, ancestor_ctes, target, si), 0};
    key.hash = optimizer::name_hash(key.text);
    // One entry per step, found by one lookup: whether it was finished and
    // which names reached it in the current trace. Entries are never
    // dropped, so the reference stays valid through the step's own trace.
    auto [entry, added] = cx.steps_.try_emplace(key);
    // The buffer is written over by the next step.
    if (added) entry->first.text = cx.keep(key.text);
    LineageContext::StepState& state = entry->second;
    // A step finished whole before (in this trace or an earlier one) is the
    // same tree again where its steps fit under the depth limit; its nodes
    // are never changed, so it is shared. A tree the limit cut is the same
    // only at the depth it was traced at: the limit, not the order the
    // traces came in, decides where a long chain stops.
    if (state.finished && depth + state.height <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth + state.height);
      return *state.finished;
    }
    for (const auto& [at_depth, tree] : state.cut)
      if (at_depth == depth) {
        ++cx.depth_cuts_;
        return tree;
      }
    // Each step once per trace, told apart by the names that reached it as
    // well: a repeated step is an empty node, and every step around it is
    // incomplete, so none of them is kept.
    if (state.trace != cx.trace_count_) {
      state.trace = cx.trace_count_;
      state.reached = false;
      state.reached_also.clear();
    }
    bool repeated = state.reached && state.scope_name == scope_name && state.reference_name == reference_name;
    for (const auto& [scope, reference] : state.reached_also)
      repeated = repeated || (scope == scope_name && reference == reference_name);
    if (repeated) {
      ++cx.repeated_steps_;
      return add();
    }
    if (!state.reached) {
      state.reached = true;
      state.scope_name = scope_name;
      state.reference_name = reference_name;
    } else {
      state.reached_also.emplace_back(scope_name, reference_name);
    }
    // A step that failed by itself fails again (counted as reached, as
    // when it is tried), wherever the limit does not refuse it first.
    if (state.failed && depth <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth);
      return vantrel::make_err(*state.failed);
    }
    const std::uint64_t repeats = cx.repeated_steps_;
    const std::uint64_t cuts = cx.depth_cuts_;
    const std::uint64_t entered = cx.steps_entered_;
    const std::size_t nodes = cx.nodes_.size();
    const std::uint32_t deepest = cx.deepest_;
    cx.deepest_ = depth;
    auto r = trace_step(target, si, scope_name, source_name, reference_name, ancestor_ctes, depth);
    if (!r.ok() && cx.steps_entered_ == entered && cx.nodes_.size() == nodes && cx.depth_cuts_ == cuts &&
        cx.repeated_steps_ == repeats)
      state.failed = std::make_unique<SqlError>(r.error());
    // A step finished inside its own trace (reached again by other names)
    // keeps the tree it was given first.
    if (r.ok() && cx.repeated_steps_ == repeats) {
      if (cx.depth_cuts_ != cuts) {
        state.cut.emplace_back(depth, *r);
        cx.made({.kind = LineageContext::Made::Kind::Cut, .node = *r, .step = &state});
      } else if (!state.finished) {
        state.finished = *r;
        state.height = cx.deepest_ - depth;
        cx.made({.kind = LineageContext::Made::Kind::Finished, .node = *r, .step = &state});
      }
    }
    cx.deepest_ = std::max(deepest, cx.deepest_);
    return r;
  }

  // The first step of a trace by output position or select item that no
  // step can reach again (LineageContext::read_by_position): nothing of it
  // is kept for other steps, as nothing would look it up. The depth its
  // steps reach is counted as for any step.
  vantrel::Result<NodeIndex, SqlError> trace_first(const LineageTarget& target, ScopeIndex si, CteListId ctes) {
    return vantrel::with_stack_growth([&] {
      ++cx.steps_entered_;
      const std::uint32_t deepest = cx.deepest_;
      cx.deepest_ = 0;
      auto r = trace_step(target, si, "", "", "", ctes, 0);
      cx.deepest_ = std::max(deepest, cx.deepest_);
      return r;
    });
  }

  vantrel::Result<NodeIndex, SqlError> trace_step(const LineageTarget& target, ScopeIndex si,
                                                  std::string_view scope_name, std::string_view source_name,
                                                  std::string_view reference_name,
                                                  CteListId ancestor_ctes, std::uint32_t depth) {
    if (depth > kLineageDepthLimit) {
      ++cx.depth_cuts_;
      return vantrel::make_err(SqlError::internal("lineage recursion depth exceeded (>" + std::to_string(kLineageDepthLimit) +
                                ") \xE2\x80\x94 possible circular CTE reference for scope '" + std::string(scope_name) + "'"));
    }
    // Scopes are laid out when the context is built, so the entry stays put.
    const ScopeEntry& entry = cx.scopes_.at(si);
    const QueryScope& scope = *entry.scope;
    // The CTEs this step sees (its own, then the enclosing ones'), and
    // those its subqueries and branches see (without this scope).
    const CteListId visible =
        cx.cte_list(si, 0, static_cast<std::uint32_t>(entry.cte_children.size()), ancestor_ctes);
    // Asked once per column of a subquery: worked out on first need.
    std::optional<CteListId> without_self;
    auto child_ctes = [&] {
      if (!without_self) without_self = cx.cte_list_without(visible, si);
      return *without_self;
    };

    const Expression& query = unwrap_query(*scope.expression);
    LineageTarget effective = target;
    if (scope.expression->is(K::Cte) && !target.is_ordinal)
      if (auto at_position = position_in(scope.expression->as<ast::Cte>().columns, target.name, target.quoted))
        effective = LineageTarget::by_ordinal(*at_position);
    if (optimizer::is_set_operation(query)) {
      auto node = trace_set_operation(effective, si, query, scope.expression->is(K::Cte), scope_name, source_name,
                                      reference_name, child_ctes(), depth);
      if (node.ok() && !target.is_ordinal && effective.is_ordinal) at(*node).name = cx.keep(target.name);
      return node;
    }
    if (optimizer::is_statement_pivot(query) && !effective.is_ordinal)
      return trace_statement_pivot(effective, si, query.as<ast::Pivot>(), source_name, reference_name, visible, depth);
    std::optional<std::size_t> projection_index;
    std::optional<Expression> synthesized;
    auto projection = find_projection(si, query, effective, projection_index, synthesized);
    if (!projection.ok()) return vantrel::make_err(projection.error());
    const Expression& proj = **projection;

    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      if (!target.is_ordinal) {
        n.name = cx.keep(target.name);
      } else {
        // The projection's output name, read in place: a select item's is
        // the tree's own (a position always names one), a synthesised
        // projection's is kept.
        const Expression* named = &ast::unwrap_annotated(proj);
        const std::string* output = output_name_in_place(*named);
        const bool in_tree = !(synthesized && &proj == &*synthesized);
        n.name = named->is(K::Star)  ? std::string_view("*")
                 : output == nullptr ? std::string_view("?")
                 : in_tree           ? std::string_view(*output)
                                     : cx.keep(*output);
      }
      // A projection synthesised for this step lives no longer than the step.
      if (synthesized && &proj == &*synthesized) {
        n.defined_by = own(proj);
      } else {
        n.defined_by = &proj;
      }
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }

    const Expression& core = ast::unwrap_annotated(proj);
    if (core.is(K::Star)) {
      const auto& qualifier = core.as<ast::Star>().table;
      for (const auto& [key, s] : scope.sources) {
        if (!star_covers(qualifier, key, s, cx.dialect_)) continue;
        const NodeIndex c = add();
        LineageNode& child = at(c);
        child.name = cx.keep_joined(key, '.', "*");
        ast::Star star;
        star.table = qualifier;
        child.defined_by = own(Expression::make(K::Star, std::move(star)));
        child.source_in_tree = s.expression;
        fill_source_names(child, key, s);
        at(self).downstream.push_back(c);
      }
      return self;
    }

    // Subqueries the projection holds: their first output column. A scope
    // with no subquery scopes has none to trace.
    if (!entry.subquery_children.empty()) {
      // The name's text stays put while the node list moves.
      const std::string_view self_name = at(self).name;
      std::unordered_set<const Expression*> seen;
      optimizer::ExpressionWalk walk(proj, false);
      while (const Expression* e = walk.next()) {
        const Expression* q = nullptr;
        switch (e->kind()) {
          case K::Select:
          case K::Union:
          case K::Intersect:
          case K::Except:
            if (e != &proj) q = e;  // held bare, as in ARRAY(SELECT ...)
            break;
          case K::Subquery:
            if (const auto& sq = e->as<ast::Subquery>(); !sq.alias) q = &sq.this_;
            break;
          case K::In:
            if (e->as<ast::In>().query) q = &*e->as<ast::In>().query;
            break;
          case K::Exists:
            q = &e->as<ast::Exists>().this_;
            break;
          case K::Any:
          case K::All:
            q = &e->as<ast::QuantifiedExpr>().subquery;
            break;
          default:
            break;
        }
        if (q == nullptr) continue;
        // EXISTS reads no column of its query's rows, but keeps the trace of
        // the first column as it always has; any other holder takes the
        // value of every column (one for a scalar subquery, all of them for
        // a STRUCT, MAP or multi-column IN built from the rows).
        const bool first_only = e->is(K::Exists);
        while (q->is(K::Subquery) && !q->as<ast::Subquery>().alias) q = &q->as<ast::Subquery>().this_;
        if (!seen.insert(q).second) continue;
        for (ScopeIndex c : entry.subquery_children) {
          const Expression& candidate = unwrap_query(*scope_of(c).expression);
          // The scope of a query of the projection is mostly built over that
          // very node: no need to compare the two whole.
          if (&candidate != q && !(candidate == *q)) continue;
          const std::size_t columns = first_only ? 1 : std::max<std::size_t>(1, output_count(candidate));
          for (std::size_t i = 0; i < columns; ++i) {
            const LineageContext::NodeMark mark = cx.mark();
            auto sub = trace(LineageTarget::by_ordinal(i), c, self_name, "", "", child_ctes(), depth + 1);
            if (sub.ok()) at(self).downstream.push_back(*sub);
            else cx.truncate_nodes(mark);
          }
          break;
        }
      }
    }

    // The columns the projection reads.
    const std::string_view node_name = at(self).name;
    const std::vector<ast::NamedWindow>* windows = nullptr;
    if (query.is(K::Select) && query.as<ast::Select>().windows) windows = &*query.as<ast::Select>().windows;
    // A step's references are read into the thread's room for its depth:
    // the steps it reaches are deeper (every call below a step adds to the
    // depth), so none writes over them, and no list is made per step. The
    // rooms are laid out once, so that none moves while a step reads it.
    constinit thread_local vantrel::PerThread<std::vector<std::vector<LineageColumnRef>>> t_refs_by_depth
        [[gnu::tls_model("initial-exec")]];
    std::vector<std::vector<LineageColumnRef>>& refs_by_depth = *t_refs_by_depth;
    if (refs_by_depth.empty()) refs_by_depth.resize(kLineageDepthLimit + 1);
    std::vector<LineageColumnRef>& refs = refs_by_depth[depth];
    collect_lineage_sources(proj, windows, cx.dialect_, refs);
    for (const auto& ref : refs) {
      if (!ref.table && query.is(K::Select)) {
        if (const Expression* inner =
                lateral_alias(query.as<ast::Select>(), projection_index, *ref.column, ref.quoted, si)) {
          for (const auto& r : collect_lineage_sources(*inner, windows, cx.dialect_))
            follow(self, si, r, node_name, visible, depth);
          continue;
        }
      }
      follow(self, si, ref, node_name, visible, depth);
    }
    return self;
  }

  void follow(NodeIndex self, ScopeIndex si, const LineageColumnRef& ref, std::string_view node_name,
              CteListId visible, std::uint32_t depth) {
    if (!ref.table) return trace_unqualified(self, si, *ref.column, ref.quoted, node_name, visible, depth);
    // The quoting of the qualifier and of the source's name counts where the
    // dialect keeps quoted names' case: a source whose name only folds to
    // the qualifier, or whose quoted name the qualifier only spells, is not
    // named by it.
    const QueryScope& scope = scope_of(si);
    if (const std::string* key = named_source(scope, *ref.table)) {
      if (!scope.semi_joins || !cx.semi_hidden(si, *key)) [[likely]]
        return trace_qualified(self, si, *key, *ref.column, ref.quoted, node_name, visible, depth);
      return follow_hidden(self, si, ref, node_name, visible, depth);
    }
    if (scope.cte_sources.find(ref.table->name) == nullptr &&
        (scope.sources.find(ref.table->name) != nullptr || source_key_as_compared(scope, ref.table->name)))
      return leaf(self, si, ref.table->name, *ref.column);
    // Read by correlation, the qualifier names a source of a query around
    // by the same rule; one it only spells names nothing. A source there
    // hides a CTE of the name further out.
    if (auto owner = correlated_owner(si, ref.table->name, [&](const QueryScope& outer) {
          const std::string* key = named_source(outer, *ref.table);
          return key != nullptr ? std::optional<std::string_view>(*key) : std::nullopt;
        }))
      return trace_qualified(self, owner->first, owner->second, *ref.column, ref.quoted, node_name, visible,
                             depth + 1);
    if (correlated_owner(si, ref.table->name)) return leaf(self, si, ref.table->name, *ref.column);
    trace_qualified(self, si, ref.table->name, *ref.column, ref.quoted, node_name, visible, depth);
  }

  // A qualifier naming a side a semi or anti join hides names no source of
  // the scope: only a query around it can have one of the name.
  [[gnu::cold, gnu::noinline]] void follow_hidden(NodeIndex self, ScopeIndex si, const LineageColumnRef& ref,
                                                  std::string_view node_name, CteListId visible,
                                                  std::uint32_t depth) {
    if (auto owner = correlated_owner(si, ref.table->name, [&](const QueryScope& outer) {
          const std::string* key = named_source(outer, *ref.table);
          return key != nullptr ? std::optional<std::string_view>(*key) : std::nullopt;
        }))
      return trace_qualified(self, owner->first, owner->second, *ref.column, ref.quoted, node_name, visible,
                             depth + 1);
    leaf(self, si, ref.table->name, *ref.column);
  }

  // The source of `scope` a qualifier names (qualifier_names_scope_source).
  const std::string* named_source(const QueryScope& scope, const ast::Identifier& qualifier) const {
    return optimizer::named_scope_source(scope, qualifier, cx.dialect_, optimizer::NamedSourcePick::OwnKeyThenFirst)
        .key;
  }

  // The earlier select item's alias that an unqualified name reads instead
  // of a column. A source whose columns are known (a CTE, a derived table, a
  // VALUES list, a table the schema knows) and that has the name keeps it a
  // column; where the dialect lets an item name an alias (and in the generic
  // dialect) a table of unknown columns lists none, so the alias stays in
  // force. Elsewhere a query runs only when a source has the column: the
  // alias is read only when the schema knows every source and none has it.
  const Expression* lateral_alias(const ast::Select& select, std::optional<std::size_t> traced,
                                  const std::string& name, bool quoted, ScopeIndex si) {
    const std::size_t end = traced.value_or(select.expressions.size());
    if (!cx.may_name_alias() || !cx.alias_before(select, end)) return nullptr;
    std::string wanted_storage;
    const std::string_view wanted = cx.alias_key(name, quoted, wanted_storage);
    const Expression* candidate = cx.earlier_alias(select, end, wanted);
    if (candidate == nullptr) return nullptr;
    std::string storage;
    // The scope's resolver keeps each source's columns for the next name.
    optimizer::Resolver& resolver = cx.resolver_for(si);
    for (const auto& [key, s] : scope_of(si).sources) {
      const optimizer::ColumnList* cols = resolver.source_columns_in_place(key);
      // A table the schema lacks: its columns, inferred from the query's
      // names, prove nothing.
      const bool unknown = cols == nullptr || cols->empty() ||
                           std::find(cols->begin(), cols->end(), "*") != cols->end() ||
                           (s.expression->is(K::Table) && cx.schema_ != nullptr &&
                            !cx.schema_->schema_column_names(optimizer::table_lookup_path(*s.expression, cx.dialect_))
                                 .ok());
      if (unknown) {
        if (cx.lateral_aliases_) continue;
        return nullptr;
      }
      for (const auto& c : *cols)
        if (name_key(c, cx.dialect_, storage) == wanted) return nullptr;
    }
    return candidate;
  }

  // The projection behind `target`, read in place (or synthesised into
  // `synthesized`); `index` is its position in the select list when it is
  // one of the items (not a synthesised reference).
  // `query` is the query of scope `si`.
  vantrel::Result<const Expression*, SqlError> find_projection(ScopeIndex si, const Expression& query,
                                                               const LineageTarget& target,
                                                               std::optional<std::size_t>& index_out,
                                                               std::optional<Expression>& synthesized) {
    if (!query.is(K::Select)) {
      if (target.item) return not_found(target);
      return resolve_select_projection(query, target, cx.dialect_, &index_out, synthesized);
    }
    const auto& select = query.as<ast::Select>();
    if (target.item) {
      if (target.ordinal >= select.expressions.size()) return not_found(target);
      index_out = target.ordinal;
      return &select.expressions[*index_out];
    }
    // Kept with the scope after its first step.
    std::optional<SelectNameIndex>& known = cx.scope_state_[si].select;
    if (!known) lay_out_positions(known.emplace(), query);
    SelectNameIndex& positions = *known;
    if (positions.has_star) {
      // A position before the first star, or a name items give, is found
      // as without a star; the list is read whole only for what a star may
      // supply, so that each output of a wide list is not a pass over it.
      if (target.is_ordinal) {
        if (target.ordinal >= positions.before_star) return not_found(target, ResolveFailure::Indeterminate);
        index_out = target.ordinal;
        return &select.expressions[*index_out];
      }
      if (target.name != "*") {
        const SelectNameIndex& index = with_names(positions, query);
        std::string storage;
        const std::string_view key = name_key(target.name, target.quoted, cx.dialect_, storage);
        if (const SelectNameIndex::Named* found = index.find(key)) {
          if (found->count > 1) return not_found(target, ResolveFailure::Ambiguous);
          index_out = found->projection;
          return &select.expressions[*index_out];
        }
      }
      // A source's columns as the scope's resolver knows them, for stars
      // that cover several sources.
      const ColumnCount count = [&](const SelectSource& s, std::string_view wanted_name,
                                    bool wanted_quoted) -> std::optional<std::size_t> {
        // Kept while the key is read: it may be the name's own text.
        const ast::Identifier name = select_source_identifier(s);
        const std::string* key = named_source(scope_of(si), name);
        if (key == nullptr) return std::nullopt;
        // A table the schema lacks lists no column: not known either.
        const optimizer::ColumnList* columns = cx.resolver_for(si).source_columns_in_place(*key);
        if (columns == nullptr || columns->empty()) return std::nullopt;
        std::string wanted_storage;
        const std::string_view wanted = name_key(wanted_name, wanted_quoted, cx.dialect_, wanted_storage);
        // The listed names are match keys already: folding them again
        // would turn a quoted lower-case Snowflake name into another.
        return optimizer::listed_key_count_if_known(*columns, wanted);
      };
      return resolve_select_projection(query, target, cx.dialect_, &index_out, synthesized, &count);
    }
    if (target.is_ordinal) {
      if (target.ordinal >= positions.before_star) return not_found(target);
      index_out = target.ordinal;
      return &select.expressions[*index_out];
    }
    const SelectNameIndex& index = with_names(positions, query);
    std::string storage;
    const SelectNameIndex::Named* found = index.find(name_key(target.name, target.quoted, cx.dialect_, storage));
    if (found == nullptr) return not_found(target);
    if (found->count > 1) return not_found(target, ResolveFailure::Ambiguous);
    index_out = found->projection;
    return &select.expressions[*index_out];
  }

  // The output positions of a SELECT, worked out once per SELECT: every
  // step that finds a projection of it reads them. Its names are indexed
  // only when a column is first looked up by name (a SELECT traced only by
  // position, as the outermost one mostly is, never needs them).
  SelectNameIndex& select_positions(const Expression& select) {
    auto [it, added] = cx.seldom().select_names.try_emplace(&select);
    if (added) lay_out_positions(it->second, select);
    return it->second;
  }
  // Every output position before the first star is its own item's: only
  // where that star stands is counted.
  void lay_out_positions(SelectNameIndex& index, const Expression& select) {
    const auto& projections = select.as<ast::Select>().expressions;
    while (index.before_star < projections.size() &&
           !is_star_item(ast::unwrap_annotated(projections[index.before_star])))
      ++index.before_star;
    index.has_star = index.before_star < projections.size();
  }

  // The same with the named items indexed: every column traced by name
  // through the SELECT (or through a set operation it starts) reads it.
  const SelectNameIndex& select_names(const Expression& select) { return with_names(select_positions(select), select); }
  // `index` (the positions of `select`) with the named items indexed.
  const SelectNameIndex& with_names(SelectNameIndex& index, const Expression& select) {
    if (!index.names_indexed) {
      index.names_indexed = true;
      // The slots projection_slots gives, with each name read in place.
      std::string storage;
      index.named.reserve(select.as<ast::Select>().expressions.size());
      each_projection_slot(select.as<ast::Select>().expressions,
                           [&](const Expression& e, bool star, bool exact, std::size_t p, std::size_t i) {
                             if (star) return;
                             const ast::Identifier* name = output_identifier_in_place(e);
                             if (name == nullptr) return;
                             ++index.add(cx.kept_name_key(*name, storage), SelectNameIndex::Named{exact, p, i, 0}).count;
                           });
    }
    return index;
  }

  void fill_source_names(LineageNode& node, std::string_view key, const ScopeSource& s) {
    fill_source_names(node, key, s, recorded_name_in_place(s));
  }
  // The same with the source's recorded name already looked up.
  void fill_source_names(LineageNode& node, std::string_view key, const ScopeSource& s,
                         const std::string* recorded) {
    node.kind = analysis_source_kind(s);
    // A name the tree holds is read in place (the tree outlives the
    // context); one made here is kept.
    if (recorded != nullptr) {
      node.source_name = *recorded;
    } else if (s.expression && strip_paren(*s.expression).is(K::Table)) {
      // A one-part path is the table's name; a longer one is joined.
      std::string joined;
      const std::string_view path = optimizer::table_path_view(strip_paren(*s.expression), joined);
      node.source_name = !joined.empty() && path.data() == joined.data() ? cx.keep(path) : path;
    } else {
      node.source_name = cx.keep(key);
    }
    if (s.alias) node.source_alias = cx.keep(*s.alias);
  }

  vantrel::Result<NodeIndex, SqlError> trace_set_operation(const LineageTarget& target, ScopeIndex si,
                                                           const Expression& query, bool scope_is_cte,
                                                           std::string_view scope_name,
                                                           std::string_view source_name,
                                                           std::string_view reference_name,
                                                           CteListId child_ctes,
                                                           std::uint32_t depth) {
    std::string target_storage;
    const std::string_view target_key =
        target.is_ordinal ? std::string_view() : name_key(target.name, target.quoted, cx.dialect_, target_storage);
    const bool star = !target.is_ordinal && target_key == "*";
    std::optional<std::vector<optimizer::NameAlignedColumn>> aligned;
    auto info = optimizer::set_operation_info(query, cx.dialect_);
    if (info.ok()) {
      aligned = *info;
    } else if (info.error().kind != optimizer::ByNameSetOperationError::Kind::Message) {
      return vantrel::make_err(SqlError::invalid_input(info.error().message()));
    }
    std::size_t position = 0;
    LineageNode n;
    if (target.is_ordinal) {
      position = target.ordinal;
      if (aligned) {
        if (position >= aligned->size()) return not_found(target);
        n.name = cx.keep((*aligned)[position].output.name);
      } else {
        n.name = cx.keep("_" + std::to_string(position));
      }
    } else if (star) {
      if (aligned && aligned->empty()) return not_found(LineageTarget::by_ordinal(0));
      n.name = cx.keep(target.name);
    } else if (aligned) {
      // The output names and the target compared by their match keys.
      std::vector<std::size_t> matches;
      std::string storage;
      for (std::size_t i = 0; i < aligned->size(); ++i)
        if (name_key((*aligned)[i].output, cx.dialect_, storage) == target_key) matches.push_back(i);
      if (matches.empty()) return not_found(target);
      if (matches.size() > 1) return not_found(target, ResolveFailure::Ambiguous);
      position = matches[0];
      n.name = cx.keep(target.name);
    } else {
      const Expression* q = &query;
      while (!q->is(K::Select)) {
        if (q->is(K::Subquery) || q->is(K::Cte) || q->is(K::Paren)) q = &unwrap_query(*q);
        else if (optimizer::is_set_operation(*q)) q = optimizer::set_operation_view(*q).left;
        else return vantrel::make_err(SqlError::invalid_input("column resolution requires a SELECT or set-operation query"));
      }
      const SelectNameIndex& names = select_names(*q);
      const SelectNameIndex::Named* found = names.find(target_key);
      if (found == nullptr)
        return not_found(target, names.has_star ? ResolveFailure::Indeterminate : ResolveFailure::NotFound);
      const SelectNameIndex::Named& first = *found;
      if (first.count > 1) return not_found(target, ResolveFailure::Ambiguous);
      if (!first.exact) return not_found(target, ResolveFailure::Indeterminate);
      position = first.position;
      n.name = cx.keep(target.name);
    }
    const QueryScope& scope = scope_of(si);
    n.source_name = cx.keep(source_name);
    n.kind = kind_for_names(scope, scope_is_cte ? optimizer::ScopeKind::Root : scope.kind, source_name,
                            reference_name);
    const NodeIndex self = add(std::move(n));
    // Scopes are laid out when the context is built: the list stays put.
    const ScopeChildren branches = cx.scopes_.at(si).branch_children;
    std::optional<ResolveFailure> failed;
    bool any_child = false;
    for (std::size_t k = 0; k < branches.size(); ++k) {
      LineageTarget operand;
      if (star) {
        operand = LineageTarget::by_name(target.name);
      } else if (aligned) {
        const auto& col = (*aligned)[position];
        const auto& side = k == 0 ? col.left : col.right;
        if (!side) continue;
        operand = LineageTarget::by_ordinal(*side);
      } else {
        operand = LineageTarget::by_ordinal(position);
      }
      const LineageContext::NodeMark mark = cx.mark();
      auto child = trace(operand, branches[k], scope_name, "", "", child_ctes, depth + 1);
      if (child.ok()) {
        at(self).downstream.push_back(*child);
        any_child = true;
        continue;
      }
      cx.truncate_nodes(mark);
      if (child.error().kind != SqlErrorKind::CannotResolve) return vantrel::make_err(child.error());
      ResolveFailure f = child.error().failure;
      if (!failed || f == ResolveFailure::Ambiguous ||
          (f == ResolveFailure::Indeterminate && *failed == ResolveFailure::NotFound))
        failed = f;
    }
    if (!any_child && failed) return not_found(target, *failed);
    return self;
  }

  std::optional<ScopeIndex> child_scope_for(ScopeIndex si, std::string_view qualifier) {
    auto& known = cx.scope_state_[si].child_scopes;
    for (const auto& [name, child] : known)
      if (name == qualifier) return child;
    if (known.size() >= kScannedQualifiers) {
      const auto& further = cx.seldom().child_scopes;
      if (auto it = further.find(std::make_pair(si, qualifier)); it != further.end()) return it->second;
    }
    std::optional<ScopeIndex> found;
    const ScopeEntry& entry = cx.scopes_.at(si);
    const QueryScope& scope = *entry.scope;
    // The scope's own source of the name hides a CTE of it.
    const ScopeSource* s = scope.sources.find(qualifier);
    if ((s == nullptr || s->kind == optimizer::SourceKind::Cte) && scope.cte_sources.find(qualifier) != nullptr) {
      for (ScopeIndex c : entry.cte_children) {
        const Expression& e = *scope_of(c).expression;
        if (e.is(K::Cte) && e.as<ast::Cte>().alias.name == qualifier) {
          found = c;
          break;
        }
      }
    } else if (s && s->expression) {
      found = derived_child(si, *s->expression);
    }
    if (known.size() < kScannedQualifiers) known.emplace_back(cx.keep(qualifier), found);
    else cx.seldom().child_scopes.emplace(std::make_pair(si, std::string(qualifier)), found);
    return found;
  }

  std::optional<ScopeIndex> derived_child(ScopeIndex si, const Expression& source) {
    const Expression* q = &ast::strip_paren_annotated(source);
    if (q->is(K::Alias)) {
      const Expression& inner = strip_paren(q->as<ast::Alias>().this_);
      if (!optimizer::is_query(inner) && !inner.is(K::Subquery)) return std::nullopt;
      q = &inner;
    }
    if (q->is(K::Subquery)) q = &optimizer::unwrap_annotated(q->as<ast::Subquery>().this_);
    // A PIVOT statement in parentheses has a scope as a query has.
    if (!optimizer::is_query(*q) && !q->is(K::Subquery) && !optimizer::is_statement_pivot(*q)) return std::nullopt;
    const Expression& bare = unwrap_query(*q);
    const ScopeChildren children = cx.scopes_.at(si).derived_children;
    // The child built over the very node answers first: an earlier sibling
    // equal to it would answer too, but comparing each earlier sibling whole
    // made FROM lists of many alike queries quadratic in their size. Else
    // (a tree given again) the first equal child.
    auto equal = [&](ScopeIndex c) {
      const Expression& candidate = *scope_of(c).expression;
      return candidate == *q || unwrap_query(candidate) == bare;
    };
    // A long list is indexed by node and grouped by hash, not scanned with
    // each query looked up.
    if (children.size() > kScannedQueries) {
      QueryListIndex& index = cx.seldom().derived_index[si];
      if (auto own = own_entry(index, children.size(), {q, &bare}, [&](std::size_t i, auto add) {
            const Expression& candidate = *scope_of(children[i]).expression;
            add(&candidate);
            add(&unwrap_query(candidate));
          }))
        return children[*own];
      std::optional<std::size_t> found = first_equal_query(
          index.groups, children.size(), *q, [&](std::size_t i) -> const Expression& { return *scope_of(children[i]).expression; },
          [&](std::size_t i) { return equal(children[i]); });
      if (!found) return std::nullopt;
      return children[*found];
    }
    for (ScopeIndex c : children) {
      const Expression& candidate = *scope_of(c).expression;
      if (&candidate == q || &unwrap_query(candidate) == &bare) return c;
    }
    for (ScopeIndex c : children)
      if (equal(c)) return c;
    return std::nullopt;
  }

  // Whether a trace at `depth` may go a step further down: a refusal
  // marks the steps around as cut by the limit, a step taken how deep
  // their trees reach.
  bool may_descend(std::uint32_t depth) {
    if (depth + 1 > kLineageDepthLimit) {
      ++cx.depth_cuts_;
      return false;
    }
    cx.deepest_ = std::max(cx.deepest_, depth + 1);
    return true;
  }

  // The CTEs the trace of scope `c`, reached by a name from a scope that
  // sees `ancestors`, sees from outside it: a CTE's body sees what its
  // definition sees (not the reader's CTEs, nor itself when not
  // RECURSIVE); any other scope what its reader sees.
  CteListId body_ctes(ScopeIndex c, CteListId ancestors) {
    return scope_of(c).expression->is(K::Cte) ? cx.enclosing_ctes(c) : ancestors;
  }

  // Whether scope `si` lies in the own query of the CTE `cte`: its body's
  // scope or a derived table, subquery or CTE below it. A branch of a set
  // operation is not: beside an anchor it reads the rows made before.
  bool reads_own_query(ScopeIndex si, const Expression* cte) const {
    if (cte == nullptr || !cte->is(K::Cte)) return false;
    for (ScopeIndex s = si;;) {
      if (cx.scopes_[s].scope->expression == cte) return true;
      const ScopeIndex p = cx.parent_[s];
      if (p == s) return false;
      const ScopeChildren branches = cx.scopes_[p].branch_children;
      if (std::find(branches.begin(), branches.end(), s) != branches.end()) return false;
      s = p;
    }
  }

  std::optional<ScopeIndex> find_named_child_scope(CteListId ancestors, ScopeIndex si,
                                                   std::string_view name) {
    const ScopeEntry& entry = cx.scopes_.at(si);
    if (auto c = cx.cte_child_named(si, 0, static_cast<std::uint32_t>(entry.cte_children.size()), name)) return c;
    if (auto c = cx.cte_named(ancestors, name)) return c;
    const ScopeSource* s = entry.scope->sources.find(name);
    if (s == nullptr || !s->has_scope || !s->expression) return std::nullopt;
    return derived_child(si, *s->expression);
  }

  // The node of `column` read from the source `s` (reached by the name
  // `given`). Its fields follow from those three alone, so every step that
  // reads the same column of the same source gets one node, made once. A
  // source that lives only for the call (`shared` false) and a table
  // function (whose node takes the columns its arguments read below it)
  // get a node of their own. A column written quoted is another node than
  // the same text written plain: the schema may list only one of them.
  NodeIndex source_column_node(ScopeIndex si, std::string_view given, std::string_view column,
                               const ScopeSource& s, bool quoted, bool shared = true) {
    if (!shared || s.kind == optimizer::SourceKind::TableFunction)
      return make_source_column_node(given, column, s, quoted);
    if (const NodeIndex* found = shared_leaf(si, &s, given, column, quoted)) return *found;
    const NodeIndex n = make_source_column_node(given, column, s, quoted);
    // The node's texts serve the leaf's key where they are the same.
    const LineageNode& made = at(n);
    share_leaf(si, {&s, made.qualifier && *made.qualifier == given ? *made.qualifier : cx.keep(given), made.column,
                    n, quoted});
    return n;
  }

  // Up to this many leaves a scope's list is compared in turn.
  static constexpr std::size_t kScannedLeaves = 16;
  // Up to this many qualifiers of a scope are compared in turn.
  static constexpr std::size_t kScannedQualifiers = 16;

  // A scope reading one table column mostly reads several: room for a few
  // is made at once.
  void share_leaf(ScopeIndex si, LineageContext::SharedLeaf&& leaf) {
    auto& leaves = cx.scope_state_[si].leaves;
    if (leaves.list.empty()) leaves.list.reserve(8);
    if (!leaves.index.empty())
      leaves.index.emplace(shared_leaf_hash(leaf.source, leaf.given, leaf.column), leaves.list.size());
    cx.made({.kind = LineageContext::Made::Kind::Leaf, .node = leaf.node, .scope = si});
    leaves.list.push_back(std::move(leaf));
  }

  // The node made before in scope `si` for `column` of the source `s`
  // reached by `given` (no source for a name nothing stands behind), if any.
  const NodeIndex* shared_leaf(ScopeIndex si, const ScopeSource* s, std::string_view given,
                               std::string_view column, bool quoted = false) {
    auto& leaves = cx.scope_state_[si].leaves;
    auto same = [&](const LineageContext::SharedLeaf& leaf) {
      return leaf.source == s && leaf.column == column && leaf.given == given && leaf.quoted == quoted;
    };
    if (leaves.list.size() <= kScannedLeaves) {
      for (const auto& leaf : leaves.list)
        if (same(leaf)) return &leaf.node;
      return nullptr;
    }
    if (leaves.index.empty())
      for (std::size_t i = 0; i < leaves.list.size(); ++i) {
        const auto& leaf = leaves.list[i];
        leaves.index.emplace(shared_leaf_hash(leaf.source, leaf.given, leaf.column), i);
      }
    auto [from, to] = leaves.index.equal_range(shared_leaf_hash(s, given, column));
    for (auto it = from; it != to; ++it)
      if (same(leaves.list[it->second])) return &leaves.list[it->second].node;
    return nullptr;
  }

  // The column `prefix.column` in one text: the node's name, with its
  // qualifier and column read from it.
  void name_plain_column(LineageNode& n, std::string_view prefix, std::string_view column) {
    n.name = cx.keep_joined(prefix, '.', column);
    n.qualifier = n.name.substr(0, prefix.size());
    n.column = n.name.substr(prefix.size() + 1);
    n.plain_column = true;
  }

  NodeIndex make_source_column_node(std::string_view given, std::string_view column, const ScopeSource& s,
                                    bool quoted) {
    const NodeIndex i = add();
    LineageNode& n = at(i);
    const std::string* recorded = recorded_name_in_place(s);
    const std::string_view prefix = recorded != nullptr ? std::string_view(*recorded) : given;
    name_plain_column(n, prefix, column);
    n.quoted = quoted;
    // A table function's column is an expression of its own, carrying the
    // type the function gives it where the tree knows it.
    if (s.kind == optimizer::SourceKind::TableFunction) {
      n.plain_column = false;
      Expression typed = make_column(n.column, &*n.qualifier);
      if (auto type = virtual_column_type(s, std::string(column))) ast::set_inferred_type(typed, std::move(*type));
      n.defined_by = own(std::move(typed));
    }
    n.source_in_tree = s.expression;
    fill_source_names(n, given, s, recorded);
    return i;
  }

  // The enclosing scope whose source `qualifier` names, read from scope
  // `si` by correlation, and the source's key there: the nearest scope
  // around that a subquery or a LATERAL item on the way up reads from. A
  // derived table or a CTE body does not see the sources beside it (those
  // of the query it is read by), only those of the queries further out; a
  // set operand sees what its set operation sees.
  std::optional<std::pair<ScopeIndex, std::string_view>> correlated_owner(ScopeIndex si,
                                                                         std::string_view qualifier) const {
    return correlated_owner(si, qualifier, [&](const QueryScope& outer) -> std::optional<std::string_view> {
      if (outer.sources.contains(qualifier)) return qualifier;
      if (const std::string* key = source_key_as_compared(outer, qualifier)) return std::string_view(*key);
      return std::nullopt;
    });
  }
  // The same walk, the source of each query on the way up found by `named`
  // (its key, or none); a CTE of the name on the way ends the walk.
  template <class Named>
  std::optional<std::pair<ScopeIndex, std::string_view>> correlated_owner(ScopeIndex si, std::string_view name,
                                                                         const Named& named) const {
    for (ScopeIndex s = si;;) {
      const QueryScope& inner = *cx.scopes_[s].scope;
      const ScopeIndex p = cx.parent_[s];
      if (p == s) return std::nullopt;
      using optimizer::ScopeKind;
      s = p;
      if (inner.kind != ScopeKind::Subquery && inner.kind != ScopeKind::LateralSubquery) continue;
      const QueryScope& outer = *cx.scopes_[p].scope;
      if (const std::optional<std::string_view> key = named(outer))
        if (!outer.semi_joins || !hidden_from_nested(p, outer, inner, *key)) [[likely]]
          return std::make_pair(p, *key);
      if (outer.cte_sources.find(name) != nullptr) return std::nullopt;
    }
  }

  // Whether the source `key` of `outer` (scope `p`, with semi joins) is a
  // side they hide from `inner`, a query nested in it: so outside the
  // conditions that read that side.
  [[gnu::cold, gnu::noinline]] bool hidden_from_nested(ScopeIndex p, const QueryScope& outer,
                                                       const QueryScope& inner, std::string_view key) const {
    if (!cx.semi_hidden(p, std::string(key))) return false;
    const Expression& query = unwrap_query_wrappers(*outer.expression);
    return !query.is(K::Select) || !optimizer::in_condition_reading_semi_joined(query.as<ast::Select>(),
                                                                                 *inner.expression);
  }

  // The one source of `scope` whose name equals `qualifier` as the dialect
  // compares names, if exactly one does.
  const std::string* source_key_as_compared(const QueryScope& scope, std::string_view qualifier) const {
    const std::string* found = nullptr;
    for (const auto& [key, source] : scope.sources) {
      if (!optimizer::names_equal_for_dialect(key, qualifier, cx.dialect_, false)) continue;
      if (found != nullptr) return nullptr;
      found = &key;
    }
    return found;
  }

  // The names of `list`, laid out on first use.
  LineageContext::ColumnListNames& list_names(const std::vector<ast::Identifier>& list) const {
    auto [at, added] = cx.seldom().column_list_names.try_emplace(&list);
    if (added) {
      std::string storage;
      for (std::size_t i = 0; i < list.size(); ++i) at->second.by_key.try_emplace(cx.kept_name_key(list[i], storage), i);
    }
    return at->second;
  }

  // The position in `list` of the name `column`, if the list has it. Both
  // are compared by their match keys, quoted or not: a quoted "X" is the
  // plain x wherever the dialect folds x to X or ignores case.
  std::optional<std::size_t> position_in(const std::vector<ast::Identifier>& list, std::string_view column,
                                         bool quoted) const {
    // Up to this many entries the list is compared in turn: keying a short
    // list costs more than the scans of the columns read through it.
    constexpr std::size_t kScannedEntries = 8;
    std::string wanted_storage, storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, wanted_storage);
    if (list.size() <= kScannedEntries) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if (name_key(list[i], cx.dialect_, storage) == wanted) return i;
      return std::nullopt;
    }
    const LineageContext::ColumnListNames& names = list_names(list);
    const auto it = names.by_key.find(wanted);
    if (it == names.by_key.end() || it->second == LineageContext::ColumnListNames::kTakenAway) return std::nullopt;
    return it->second;
  }

  // Whether `column` is one of the first `renamed` of `names` (plain names,
  // as the schema lists a table's columns): a name the alias's column list
  // took away.
  bool hidden_by_list(const std::vector<std::string>& names, std::size_t renamed, std::string_view column,
                      bool quoted) const {
    std::string wanted_storage, storage;
    const std::string_view wanted = quoted ? name_key(column, true, cx.dialect_, wanted_storage) : column;
    for (std::size_t i = 0; i < renamed && i < names.size(); ++i)
      if (quoted ? name_key(names[i], cx.dialect_, storage) == wanted
                 : optimizer::names_equal_for_dialect(names[i], column, cx.dialect_, false))
        return true;
    return false;
  }

  // The match keys of the outputs of `query`, each as it was written (a
  // quoted "A" is no output a where quoted names keep their case); read as
  // plain names where the outputs cannot all be named from the text.
  std::vector<std::string> output_keys(const Expression& query) const {
    std::vector<std::string> keys;
    std::string storage;
    auto outputs = optimizer::query_output_columns(query, cx.dialect_);
    if (outputs.ok()) {
      for (const auto& output : *outputs) keys.emplace_back(name_key(output, cx.dialect_, storage));
    } else {
      for (const std::string& name : optimizer::output_column_name_list(query, cx.dialect_))
        keys.emplace_back(name_key(name, false, cx.dialect_, storage));
    }
    return keys;
  }

  // Whether `column`, not in `list`, is a name the list took away: one of
  // the keys `outputs` (a query's output keys, read once per list) had at
  // the positions the list renames.
  template <typename Outputs>
  bool taken_by_list(const std::vector<ast::Identifier>& list, std::string_view column, bool quoted,
                     Outputs&& outputs) const {
    using Names = LineageContext::ColumnListNames;
    Names& names = list_names(list);
    if (!names.taken_known) {
      names.taken_known = true;
      const std::optional<std::vector<std::string>> renamed = outputs(names.star);
      if (renamed)
        for (std::size_t i = 0; i < list.size() && i < renamed->size(); ++i) {
          const std::string& key = (*renamed)[i];
          if (!names.by_key.contains(key)) names.by_key.emplace(cx.keep(key), Names::kTakenAway);
        }
    }
    if (names.star) return true;
    std::string storage;
    const auto it = names.by_key.find(name_key(column, quoted, cx.dialect_, storage));
    return it != names.by_key.end() && it->second == Names::kTakenAway;
  }

  // Whether `column` is a name a CTE's own column list took away: not in
  // the list, but the name of one of the body's outputs the list renames.
  // A star among those outputs leaves which names they had unknown, and so
  // every name the list does not give.
  bool hidden_by_cte_list(const ast::Cte& cte, std::string_view column, bool quoted) const {
    if (position_in(cte.columns, column, quoted)) return false;
    return taken_by_list(cte.columns, column, quoted, [&](bool& star) -> std::optional<std::vector<std::string>> {
      const Expression& body = unwrap_query(cte.this_);
      if (declared_names_reach(body, cte.columns.size()) < cte.columns.size()) {
        star = true;
        return std::nullopt;
      }
      return output_keys(body);
    });
  }

  // How a column read through an alias's column list is looked for in the
  // query behind it: a renamed one at its position; none (`hidden` set) for
  // a name the list took away; else by its name.
  std::optional<LineageTarget> target_through_list(const ScopeSource& s, const Expression& query,
                                                   std::string_view column, bool quoted, bool& hidden) const {
    hidden = false;
    const std::vector<ast::Identifier>* list = alias_column_list(s);
    if (list == nullptr) return LineageTarget::by_name(column, quoted);
    if (auto at_position = position_in(*list, column, quoted)) return LineageTarget::by_ordinal(*at_position);
    hidden = taken_by_list(*list, column, quoted,
                           [&](bool&) -> std::optional<std::vector<std::string>> { return output_keys(query); });
    if (hidden) return std::nullopt;
    return LineageTarget::by_name(column, quoted);
  }

  // `quoted`: `column` was written quoted.
  void trace_qualified(NodeIndex node, ScopeIndex si, std::string_view qualifier, std::string_view column,
                       bool quoted, std::string_view node_name, CteListId ancestors,
                       std::uint32_t depth) {
    const QueryScope& scope = scope_of(si);
    // The source is looked up once: the name resolved differs from the
    // qualifier only for a source that was found.
    std::string_view resolved = qualifier;
    const ScopeSource* entry = scope.sources.find(qualifier);
    // A qualifier written otherwise than its source's name (`X.a` reading
    // `x` where names fold) names that source, when it names exactly one.
    if (entry == nullptr && scope.cte_sources.find(qualifier) == nullptr)
      if (const std::string* key = source_key_as_compared(scope, qualifier))
        return trace_qualified(node, si, *key, column, quoted, node_name, ancestors, depth);
    // A correlated reference (a subquery or LATERAL item reading a source
    // of the query around it) is that source's column there, though a CTE
    // further out has the name.
    if (entry == nullptr)
      if (auto owner = correlated_owner(si, qualifier))
        return trace_qualified(node, owner->first, owner->second, column, quoted, node_name, ancestors, depth + 1);
    // A CTE read under another name (an alias, maybe another CTE's name)
    // is found by the name it was defined under. Read under that very name
    // (most are), it is found by the name as written: nothing to look up.
    if (entry && entry->has_scope && entry->expression && entry->expression->is(K::Cte) &&
        !scope.cte_sources.empty() && entry->expression->as<ast::Cte>().alias.name != qualifier) {
      const ScopeSource* named = scope.cte_sources.find(qualifier);
      const std::string& cte_name = entry->expression->as<ast::Cte>().alias.name;
      if ((named == nullptr || named->expression != entry->expression) && scope.cte_sources.find(cte_name) != nullptr)
        resolved = cte_name;
    }
    // PIVOT and UNPIVOT outputs are traced into the pivot's input.
    if (entry != nullptr && entry->expression) {
      const Expression& x = strip_paren(*entry->expression);
      if ((x.is(K::Pivot) || x.is(K::Unpivot) || x.is(K::MatchRecognize)) &&
          trace_item_column(node, si, x, std::string(column), quoted, ancestors, depth))
        return;
    }
    const bool plain_table = entry && entry->kind == optimizer::SourceKind::Table && !entry->has_scope;
    // A column the table's alias renamed is the table's column at that
    // position, when the schema lists the table; a name the list hides
    // reads no column of it.
    if (plain_table && cx.schema_ != nullptr && entry->expression && strip_paren(*entry->expression).is(K::Table))
      if (const std::vector<ast::Identifier>* list = alias_column_list(*entry)) {
        auto names = cx.schema_->schema_column_names(
            optimizer::table_lookup_path(strip_paren(*entry->expression), cx.dialect_));
        if (names.ok()) {
          if (auto at_position = position_in(*list, column, quoted)) {
            if (*at_position < names->size()) column = cx.keep((*names)[*at_position]);
          } else if (hidden_by_list(*names, list->size(), column, quoted)) {
            return leaf(node, si, qualifier, column);
          }
        }
      }
    if (!plain_table) {
      // The scope's own source of the name hides a CTE of it: only a source
      // that is a CTE (or, with none, a CTE seen here) is read as one.
      const bool reads_cte = entry != nullptr ? entry->kind == optimizer::SourceKind::Cte
                                              : scope.cte_sources.find(resolved) != nullptr ||
                                                    cx.cte_named(ancestors, resolved).has_value();
      if (reads_cte) {
        if (auto c = find_named_child_scope(ancestors, si, resolved)) {
          const LineageContext::NodeMark mark = cx.mark();
          bool hidden = false;
          std::optional<LineageTarget> target = LineageTarget::by_name(column, quoted);
          if (entry && entry->renamed_columns && entry->expression && entry->expression->is(K::Cte))
            target = target_through_list(*entry, *entry->expression, column, quoted, hidden);
          // Most CTEs have no column list: asked of those with one only.
          if (!hidden && !target->is_ordinal && entry && entry->expression)
            if (const auto* cte = entry->expression->get_if<ast::Cte>(); cte != nullptr && !cte->columns.empty())
              // A name the list gives one column and an output past the list
              // another is neither: the trace stops at the CTE.
              hidden = hidden_by_cte_list(*cte, column, quoted) ||
                       (cx.cte_column_lists_ && cte_list_name_collides(*cte, column, quoted, cx.dialect_));
          if (hidden) return leaf(node, si, qualifier, column);
          auto child = trace(*target, *c, node_name, resolved, node_name, body_ctes(*c, ancestors), depth + 1);
          if (child.ok()) {
            at(node).downstream.push_back(*child);
            return;
          }
          cx.truncate_nodes(mark);
        }
        if (scope.sources.empty()) return leaf(node, si, qualifier, column);
        if (entry && entry->kind == optimizer::SourceKind::Cte) {
          NodeIndex n = source_column_node(si, resolved, column, *entry, quoted);
          if (reads_own_query(si, entry->expression)) at(n).reads_own_cte = true;
          at(node).downstream.push_back(n);
          return;
        }
      } else if (scope.sources.empty()) {
        return leaf(node, si, qualifier, column);
      }
    }
    // A derived table or subquery: into its scope.
    const ScopeSource* own = entry;
    if (own && own->has_scope) {
      if (auto c = child_scope_for(si, qualifier)) {
        const LineageContext::NodeMark mark = cx.mark();
        // A name the alias's column list gives is the query's output at
        // that position, whatever the query calls it.
        bool hidden = false;
        const auto target = target_through_list(*own, *scope_of(*c).expression, column, quoted, hidden);
        if (hidden) return leaf(node, si, qualifier, column);
        auto child = trace(*target, *c, node_name, qualifier, node_name, ancestors, depth + 1);
        if (child.ok()) {
          at(node).downstream.push_back(*child);
          return;
        }
        cx.truncate_nodes(mark);
      }
    }
    // A join in parentheses under an alias: the column of the relations
    // behind it that it is read from.
    if (own && !own->has_scope && own->kind == optimizer::SourceKind::Query &&
        trace_joined_alias(node, si, *own, column, quoted, node_name, ancestors, depth))
      return;
    if (own && !own->has_scope) {
      NodeIndex n = source_column_node(si, qualifier, column, *own, quoted);
      if (own->kind == optimizer::SourceKind::TableFunction)
        trace_table_function_arguments(n, si, qualifier, column, quoted, *own, ancestors, depth);
      at(node).downstream.push_back(n);
      return;
    }
    // A VALUES list's rows name no column: a column of its alias's list
    // ends at the relation itself.
    if (own && own->kind == optimizer::SourceKind::Query && values_lists_column(si, *own, qualifier, column, quoted)) {
      at(node).downstream.push_back(source_column_node(si, qualifier, column, *own, quoted));
      return;
    }
    leaf(node, si, qualifier, column);
  }

  // Whether the source `s` (under the key `key`) is a VALUES list whose
  // columns, as the scope lists them (by their keys), name `column` once.
  bool values_lists_column(ScopeIndex si, const ScopeSource& s, std::string_view key, std::string_view column,
                           bool quoted) {
    if (!s.expression) return false;
    const Expression* e = &ast::strip_paren_annotated(*s.expression);
    if (const auto* a = e->get_if<ast::Alias>()) e = &ast::strip_paren_annotated(a->this_);
    if (!unwrap_query(*e).is(K::Values)) return false;
    const optimizer::ColumnList* names = cx.resolver_for(si).source_columns_in_place(std::string(key));
    if (names == nullptr) return false;
    std::string storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, storage);
    return optimizer::listed_key_count_if_known(*names, wanted) == 1;
  }

  // The column `column` of the aliased join `s` traced into the relations
  // behind the alias (both sides of a merged column); false, with nothing
  // traced, where the join is no such join, its columns are not all known
  // or the name is none of them or more than one.
  bool trace_joined_alias(NodeIndex node, ScopeIndex si, const ScopeSource& s, std::string_view column, bool quoted,
                          std::string_view node_name, CteListId ancestors, std::uint32_t depth) {
    if (!s.expression || optimizer::aliased_joined_table(*s.expression) == nullptr) return false;
    const auto columns = joined_alias_columns(scope_of(si), *s.expression, cx.resolver_for(si));
    if (!columns) return false;
    std::string storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, storage);
    const JoinedAliasColumn* found = nullptr;
    for (const auto& c : *columns) {
      if (c.name != wanted) continue;
      if (found != nullptr) return false;
      found = &c;
    }
    if (found == nullptr || !may_descend(depth)) return false;
    // A merged column lists its right side first, as the key of a USING
    // join outside parentheses does.
    for (auto it = found->origins.rbegin(); it != found->origins.rend(); ++it) {
      const auto& [source, name] = *it;
      // A column the alias does not rename is the one written, named as
      // written (as read from its relation directly), not by its key.
      if (name == wanted) {
        trace_qualified(node, si, cx.keep(source), column, quoted, node_name, ancestors, depth + 1);
        continue;
      }
      // The relation lists its columns by their keys: one its dialect
      // would fold otherwise was written quoted.
      std::string plain;
      const bool keyed_quoted = name_key(name, false, cx.dialect_, plain) != name;
      trace_qualified(node, si, cx.keep(source), cx.keep(name), keyed_quoted, node_name, ancestors, depth + 1);
    }
    return true;
  }

  // A PIVOT statement (a CTE's body, say) read by name: a column it
  // generates reads what its aggregation reads; a column of its input that
  // it neither pivots on nor aggregates (one of its GROUP BY, when it has
  // one) passes through. Both are read from its input, the scope's one
  // source; any other name is no column of it.
  vantrel::Result<NodeIndex, SqlError> trace_statement_pivot(const LineageTarget& target, ScopeIndex si,
                                                             const ast::Pivot& p, std::string_view source_name,
                                                             std::string_view reference_name,
                                                             CteListId visible,
                                                             std::uint32_t depth) {
    if (p.unpivot) return trace_statement_unpivot(target, si, p, source_name, reference_name, visible, depth);
    const std::string wanted = normalize(target.name, cx.dialect_);
    // With no USING the statement counts the rows of each value: a column
    // per value, which reads no column.
    const std::optional<std::vector<std::string>> values = optimizer::statement_pivot_values(p);
    const std::vector<std::string> generated =
        !values ? std::vector<std::string>{} : p.using_.empty() ? *values : pivot_generated_names(p, *values);
    const Expression* aggregation = nullptr;
    bool counts = false;
    for (std::size_t j = 0; j < generated.size() && aggregation == nullptr && !counts; ++j)
      if (normalize(generated[j], cx.dialect_) == wanted) {
        if (p.using_.empty()) counts = true;
        else aggregation = &p.using_[j % p.using_.size()];
      }
    const Expression& input = strip_paren(p.this_);
    auto names_wanted = [&](const Expression& e) {
      for (const auto& ref : collect_lineage_sources(e))
        if (normalize(*input_column_read(input, ref).column, cx.dialect_) == wanted) return true;
      return false;
    };
    // GROUP BY ALL (no list) groups by the columns left, as no GROUP BY does.
    const Expression* group =
        p.group && !(p.group->is(K::Group) && p.group->as<ast::Group>().expressions.empty()) ? &*p.group : nullptr;
    if (aggregation == nullptr && !counts) {
      bool consumed = false;
      // An ON without IN takes its values from the data: any name may be
      // one of them (as it may where they are too many to list).
      const bool from_data = !values;
      for (const auto& e : p.expressions) consumed = consumed || names_wanted(e.is(K::In) ? e.as<ast::In>().this_ : e);
      for (const auto& e : p.using_) consumed = consumed || names_wanted(e);
      if (group != nullptr && !names_wanted(*group)) {
        // Past the GROUP BY columns, only values' columns are left: with
        // one aggregation each reads it.
        if (!from_data || consumed || p.using_.size() > 1) return not_found(target);
        if (p.using_.empty()) counts = true;
        else aggregation = &p.using_.front();
      } else if (group == nullptr && (consumed || from_data)) {
        return not_found(target);
      }
    }
    const QueryScope& scope = scope_of(si);
    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      n.name = cx.keep(target.name);
      if (aggregation != nullptr) {
        n.defined_by = aggregation;
      } else if (!counts) {
        ast::Column column;
        column.name.name = std::string(target.name);
        column.name.quoted = target.quoted;
        n.defined_by = own(Expression::make(K::Column, std::move(column)));
      }
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }
    const std::string_view node_name = at(self).name;
    if (aggregation != nullptr) {
      for (const auto& ref : collect_lineage_sources(*aggregation))
        follow(self, si, input_column_read(input, ref), node_name, visible, depth);
    } else if (!counts) {
      const Expression& column = *at(self).defined_by;
      for (const auto& ref : collect_lineage_sources(column)) follow(self, si, ref, node_name, visible, depth);
    }
    return self;
  }

  // An UNPIVOT statement read by name: its name column reads every column
  // its ON list unpivots, each value column the ones at its position (all
  // of an item that is no tuple of as many); a column of its input it does
  // not unpivot passes through. Where the ON list picks its columns from
  // the input (COLUMNS(*)), only the name and value columns are known.
  vantrel::Result<NodeIndex, SqlError> trace_statement_unpivot(const LineageTarget& target, ScopeIndex si,
                                                               const ast::Pivot& p, std::string_view source_name,
                                                               std::string_view reference_name,
                                                               CteListId visible,
                                                               std::uint32_t depth) {
    const std::string wanted = normalize(target.name, cx.dialect_);
    std::string name_column = "name";
    std::vector<std::string> value_columns{"value"};
    if (p.into && p.into->is(K::UnpivotColumns)) {
      const auto& uc = p.into->as<ast::UnpivotColumns>();
      value_columns.clear();
      if (auto n = optimizer::pivot_value_name(uc.this_)) name_column = *n;
      else name_column.clear();
      for (const auto& e : uc.expressions)
        if (auto n = optimizer::pivot_value_name(e)) value_columns.push_back(*n);
    }
    // The columns of each ON item, in order; empty where it is no column
    // or tuple of columns.
    std::vector<std::vector<LineageColumnRef>> items;
    bool all_named = true;
    for (const auto& raw : p.expressions) {
      const Expression* e = &strip_paren(raw);
      if (e->is(K::Alias)) e = &strip_paren(e->as<ast::Alias>().this_);
      std::vector<LineageColumnRef> refs;
      auto add = [&](const Expression& c) {
        if (!c.is(K::Column) || c.as<ast::Column>().name.name == "*") return false;
        refs.push_back(LineageColumnRef{c.as<ast::Column>().table ? &*c.as<ast::Column>().table : nullptr,
                                        &c.as<ast::Column>().name.name, c.as<ast::Column>().name.quoted});
        return true;
      };
      bool named = true;
      if (e->is(K::Tuple))
        for (const auto& c : e->as<ast::Tuple>().expressions) named = add(c) && named;
      else
        named = add(*e);
      all_named = all_named && named;
      items.push_back(std::move(refs));
    }
    std::vector<LineageColumnRef> reads;
    bool found = false;
    if (!name_column.empty() && normalize(name_column, cx.dialect_) == wanted) {
      found = true;
      for (const auto& refs : items) reads.insert(reads.end(), refs.begin(), refs.end());
    }
    for (std::size_t k = 0; k < value_columns.size() && !found; ++k) {
      if (normalize(value_columns[k], cx.dialect_) != wanted) continue;
      found = true;
      for (const auto& refs : items) {
        if (refs.size() == value_columns.size()) reads.push_back(refs[k]);
        else reads.insert(reads.end(), refs.begin(), refs.end());
      }
    }
    const Expression* passing = nullptr;
    if (!found) {
      if (!all_named) return not_found(target);
      for (const auto& refs : items)
        for (const auto& r : refs)
          if (normalize(*r.column, cx.dialect_) == wanted) return not_found(target);
      ast::Column column;
      column.name.name = std::string(target.name);
      column.name.quoted = target.quoted;
      passing = own(Expression::make(K::Column, std::move(column)));
      for (const auto& ref : collect_lineage_sources(*passing)) reads.push_back(ref);
    }
    const QueryScope& scope = scope_of(si);
    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      n.name = cx.keep(target.name);
      n.defined_by = passing;
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }
    const std::string_view node_name = at(self).name;
    for (const auto& ref : reads) follow(self, si, ref, node_name, visible, depth);
    return self;
  }

  bool trace_pivot_column(NodeIndex node, ScopeIndex si, const Expression& pivot, const std::string& column,
                          bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& p = pivot.as<ast::Pivot>();
    const std::vector<Expression>& aggs = p.using_.empty() ? p.expressions : p.using_;
    std::vector<std::string> generated = pivot_generated_names(p);
    std::map<std::string, std::vector<LineageColumnRef>> columns;
    if (!aggs.empty())
      for (std::size_t k = 0; k < aggs.size(); ++k) {
        std::vector<LineageColumnRef> refs = collect_lineage_sources(aggs[k]);
        if (refs.empty()) continue;
        for (std::size_t j = k; j < generated.size(); j += aggs.size()) columns[normalize(generated[j], cx.dialect_)] = refs;
      }
    auto found = columns.find(normalize(column, cx.dialect_));
    if (found != columns.end()) {
      for (const auto& ref : found->second) trace_through_input(node, si, p.this_, ref, ancestors, depth);
      return true;
    }
    // A column the pivot consumes is no output of it.
    std::vector<const Expression*> consuming;
    for (const auto& f : p.fields)
      if (f.is(K::In)) consuming.push_back(&f.as<ast::In>().this_);
    for (const auto& e : p.expressions) consuming.push_back(&e);
    const Expression& input = strip_paren(p.this_);
    for (const Expression* e : consuming)
      for (const auto& ref : collect_lineage_sources(*e))
        if (*input_column_read(input, ref).column == column) return false;
    // Passed through, the column keeps how it was written.
    trace_through_input(node, si, p.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  // A MATCH_RECOGNIZE output is a measure, traced into the columns it reads,
  // or a column of the input (a partition column, any with ALL ROWS PER
  // MATCH, any its own clauses read). A pattern variable qualifying a column
  // names a row of the input.
  bool trace_match_recognize_column(NodeIndex node, ScopeIndex si, const Expression& match, const std::string& column,
                                    bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& m = match.as<ast::MatchRecognize>();
    if (!m.this_) return false;
    const std::string wanted = normalize(column, cx.dialect_);
    if (m.measures)
      for (const auto& measure : *m.measures) {
        if (!measure.this_.is(K::Alias) || normalize(measure.this_.as<ast::Alias>().alias.name, cx.dialect_) != wanted)
          continue;
        for (const auto& ref : collect_lineage_sources(measure.this_))
          trace_through_input(node, si, *m.this_, LineageColumnRef{nullptr, ref.column}, ancestors, depth);
        return true;
      }
    // One row per match keeps only the partition columns of the input: any
    // other name is no column of the item.
    if (const auto outputs = optimizer::match_recognize_outputs(m); outputs && !outputs->keeps_input &&
        std::none_of(outputs->names.begin(), outputs->names.end(), [&](const ast::Identifier* name) {
          return normalize(name->name, cx.dialect_) == wanted;
        }))
      return false;
    trace_through_input(node, si, *m.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  bool trace_unpivot_column(NodeIndex node, ScopeIndex si, const Expression& unpivot, const std::string& column,
                            bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& u = unpivot.as<ast::Unpivot>();
    std::vector<std::string> values{u.value_column.name};
    for (const auto& v : u.extra_value_columns) values.push_back(v.name);
    std::vector<LineageColumnRef> all;
    std::vector<std::vector<LineageColumnRef>> per_value(values.size());
    for (const auto& entry : u.columns) {
      std::vector<LineageColumnRef> refs = unpivot_entry_sources(entry);
      all.insert(all.end(), refs.begin(), refs.end());
      for (std::size_t k = 0; k < values.size(); ++k) {
        if (refs.size() == values.size()) per_value[k].push_back(refs[k]);
        else per_value[k].insert(per_value[k].end(), refs.begin(), refs.end());
      }
    }
    std::map<std::string, std::vector<LineageColumnRef>> columns;
    columns[normalize(u.name_column.name, cx.dialect_)] = all;
    for (std::size_t k = 0; k < values.size(); ++k) columns[normalize(values[k], cx.dialect_)] = per_value[k];
    const std::string wanted = normalize(column, cx.dialect_);
    auto found = columns.find(wanted);
    if (found != columns.end()) {
      for (const auto& ref : found->second) trace_through_input(node, si, u.this_, ref, ancestors, depth);
      return true;
    }
    // Any other column is the input's, passed through, unless the IN list
    // consumes it.
    for (const auto& ref : all)
      if (normalize(*ref.column, cx.dialect_) == wanted) return false;
    trace_through_input(node, si, u.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  // A column of a pivot's input, traced in the scope that reads the pivot.
  // Whether `ref`, read over the table `input` (the one relation there),
  // reads a column of it by its qualifier: one naming the table neither by
  // its alias nor by its name is a struct column whose field is read, as
  // rec.x.
  bool reads_struct_column(const Expression& input, const LineageColumnRef& ref) const {
    if (!ref.table) return false;
    auto names_table = [&](const ast::Identifier& name) {
      return optimizer::names_equal_for_dialect(ref.table->name, name.name, cx.dialect_, false);
    };
    // A PIVOT statement's bare input name is read as a column.
    if (input.is(K::Column)) return !names_table(input.as<ast::Column>().name);
    if (!input.is(K::Table)) return false;
    const auto& t = input.as<ast::TableRef>();
    return !(t.alias && names_table(*t.alias)) && !names_table(t.name);
  }
  // The column `ref` reads of the one relation `input`: the struct column
  // itself where it reads a field of one.
  LineageColumnRef input_column_read(const Expression& input, const LineageColumnRef& ref) const {
    if (reads_struct_column(input, ref)) return LineageColumnRef{nullptr, &ref.table->name, ref.table->quoted};
    return ref;
  }

  void trace_through_input(NodeIndex node, ScopeIndex si, const Expression& raw, const LineageColumnRef& written,
                           CteListId ancestors, std::uint32_t depth) {
    if (!may_descend(depth)) return;
    const Expression& input = ast::strip_paren_annotated(raw);
    const QueryScope& scope = scope_of(si);
    const std::string_view node_name = at(node).name;
    vantrel::with_stack_growth([&] {
      LineageColumnRef ref = written;
      if (input.is(K::Table)) {
        const auto& t = input.as<ast::TableRef>();
        ref = input_column_read(input, ref);
        const ast::Identifier& written_name = ref.table ? *ref.table : t.name;
        std::string name = written_name.name;
        // A CTE is named as a plain FROM item names it: found once, under
        // the name it was defined with.
        const ScopeSource* cte = nullptr;
        if (!t.schema && !t.catalog) {
          const optimizer::CteMatch match = optimizer::find_cte(scope.cte_sources, written_name, scope.dialect);
          if (match.name != nullptr) name = *match.name;
          cte = match.source;
        } else {
          cte = scope.cte_sources.find(name);
        }
        if (cte != nullptr) {
          if (auto c = find_named_child_scope(ancestors, si, name)) {
            const LineageContext::NodeMark mark = cx.mark();
            auto child = trace(LineageTarget::by_name(*ref.column, ref.quoted), *c, node_name, name, node_name,
                               body_ctes(*c, ancestors), depth + 1);
            if (child.ok()) {
              at(node).downstream.push_back(*child);
              return;
            }
            cx.truncate_nodes(mark);
          }
          NodeIndex n = source_column_node(si, name, *ref.column, *cte, ref.quoted);
          if (reads_own_query(si, cte->expression)) at(n).reads_own_cte = true;
          at(node).downstream.push_back(n);
          return;
        }
        ScopeSource plain;
        if (t.alias) plain.alias = t.alias->name;
        plain.expression = &input;
        plain.kind = optimizer::SourceKind::Table;
        NodeIndex n =
            source_column_node(si, t.alias ? t.alias->name : t.name.name, *ref.column, plain, ref.quoted, false);
        at(node).downstream.push_back(n);
        return;
      }
      if (input.is(K::Subquery)) {
        auto c = derived_child(si, input);
        if (!c) return;
        // A column qualified by the input's own alias is read from the input's
        // outputs, as an unqualified one is: inside it that alias names nothing.
        const auto& alias = input.as<ast::Subquery>().alias;
        const bool names_input =
            ref.table && alias && optimizer::names_equal_for_dialect(ref.table->name, alias->name, cx.dialect_, false);
        if (!ref.table || names_input) {
          const LineageContext::NodeMark mark = cx.mark();
          auto child = trace(LineageTarget::by_name(*ref.column, ref.quoted), *c, "", "", "", ancestors, depth + 1);
          if (child.ok()) at(node).downstream.push_back(*child);
          else cx.truncate_nodes(mark);
          return;
        }
        const NodeIndex n = add();
        LineageNode& step = at(n);
        step.defined_by = &input.as<ast::Subquery>().this_;
        step.source_in_tree = step.defined_by;
        step.name = cx.keep(*ref.column);
        // The steps below keep the name they are reached by: the context's
        // copy, not the caller's text.
        const std::string_view step_name = step.name;
        trace_qualified(n, *c, ref.table->name, *ref.column, ref.quoted, step_name, ancestors, depth + 1);
        at(node).downstream.push_back(n);
        return;
      }
      // Another item under this one (PIVOT over PIVOT or over
      // MATCH_RECOGNIZE) is no source of the scope: the column is its
      // output, traced into its own input.
      if (input.is(K::Pivot) || input.is(K::Unpivot) || input.is(K::MatchRecognize)) {
        trace_chained_item_column(node, si, input, *ref.column, ref.quoted, ancestors, depth + 1);
        return;
      }
      if (ref.table)
        trace_qualified(node, si, ref.table->name, *ref.column, ref.quoted, node_name, ancestors, depth + 1);
      else leaf(node, si, "_", *ref.column);
    });
  }

  // An output column of an item under another item (a chain), below
  // `node`: taken from the context where it was traced before (see
  // ItemColumnState), else traced and kept. A name that is no output of
  // the item is a column no source stands behind.
  void trace_chained_item_column(NodeIndex node, ScopeIndex si, const Expression& item, const std::string& column,
                                 bool quoted, CteListId ancestors, std::uint32_t depth) {
    const std::string_view node_name = at(node).name;
    const Expression* item_at = &item;
    const auto name_size = static_cast<std::uint32_t>(node_name.size());
    std::string& buffer = cx.step_key_buffer_;
    buffer.clear();
    buffer.append(reinterpret_cast<const char*>(&si), sizeof si)
        .append(reinterpret_cast<const char*>(&item_at), sizeof item_at)
        .append(reinterpret_cast<const char*>(&ancestors), sizeof ancestors)
        .append(reinterpret_cast<const char*>(&name_size), sizeof name_size)
        .append(node_name)
        .append(1, quoted ? '"' : '=')
        .append(column);
    StepKey key{buffer, optimizer::name_hash(buffer)};
    // Entries are never dropped: the reference holds through the trace.
    auto [entry, added] = cx.seldom().item_columns.try_emplace(key);
    if (added) entry->first.text = cx.keep(key.text);
    LineageContext::ItemColumnState& state = entry->second;
    auto take = [&](const LineageContext::ItemSteps& steps) {
      for (NodeIndex n : steps.steps) at(node).downstream.push_back(n);
    };
    if (state.finished && depth + state.height <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth + state.height);
      return take(*state.finished);
    }
    for (const auto& [at_depth, steps] : state.cut)
      if (at_depth == depth) {
        ++cx.depth_cuts_;
        return take(steps);
      }
    const std::uint64_t repeats = cx.repeated_steps_;
    const std::uint64_t cuts = cx.depth_cuts_;
    const std::uint32_t deepest = cx.deepest_;
    cx.deepest_ = depth;
    const std::size_t before = at(node).downstream.size();
    if (!trace_item_column(node, si, item, column, quoted, ancestors, depth)) leaf(node, si, "_", column);
    // A step met on several paths below is one step of the column: kept once.
    LineageContext::ItemSteps steps;
    {
      const NodeList& below = at(node).downstream;
      for (std::size_t k = before; k < below.size(); ++k)
        if (std::find(steps.steps.begin(), steps.steps.end(), below[k]) == steps.steps.end()) {
          steps.steps.push_back(below[k]);
          steps.newest = std::max(steps.newest, below[k]);
        }
    }
    at(node).downstream.shrink_to(before);
    take(steps);
    if (cx.repeated_steps_ == repeats) {
      const NodeIndex newest = steps.newest;
      if (cx.depth_cuts_ != cuts) {
        state.cut.emplace_back(depth, std::move(steps));
        cx.made({.kind = LineageContext::Made::Kind::ItemColumn, .node = newest, .item = &state});
      } else if (!state.finished) {
        state.finished = std::move(steps);
        state.height = cx.deepest_ - depth;
        cx.made({.kind = LineageContext::Made::Kind::ItemColumn, .node = newest, .item = &state});
      }
    }
    cx.deepest_ = std::max(deepest, cx.deepest_);
  }

  // An output column of a PIVOT, UNPIVOT or MATCH_RECOGNIZE item, traced
  // into its input; false for a name that is no output of it.
  bool trace_item_column(NodeIndex node, ScopeIndex si, const Expression& x, const std::string& column, bool quoted,
                         CteListId ancestors, std::uint32_t depth) {
    if (x.is(K::Pivot))
      return !x.as<ast::Pivot>().unpivot && trace_pivot_column(node, si, x, column, quoted, ancestors, depth);
    if (x.is(K::Unpivot)) return trace_unpivot_column(node, si, x, column, quoted, ancestors, depth);
    if (x.is(K::MatchRecognize)) return trace_match_recognize_column(node, si, x, column, quoted, ancestors, depth);
    return false;
  }

  // The columns a table function's arguments read, below its node.
  // The columns a table function's arguments read, below the node of one of
  // its output columns: each (qualifier, column) once; the function's own
  // columns are not traced again; an unqualified one only when exactly one
  // ordinary source is visible.
  void trace_table_function_arguments(NodeIndex n, ScopeIndex si, std::string_view qualifier, std::string_view column,
                                      bool quoted, const ScopeSource& s, CteListId ancestors,
                                      std::uint32_t depth) {
    if (!s.expression || !may_descend(depth)) return;
    const std::string_view name = at(n).name;
    std::set<std::pair<std::optional<std::string>, std::string>> seen;
    std::optional<std::vector<std::string>> ordinary;
    const Expression* array = unnest_array_of(*s.expression, column);
    if (array == nullptr) array = rows_from_call_of(*s.expression, column, quoted, cx.dialect_);
    for (const auto& ref : collect_lineage_sources(array != nullptr ? *array : *s.expression)) {
      std::optional<std::string> q;
      if (ref.table) q = ref.table->name;
      if (!seen.emplace(q, *ref.column).second) continue;
      vantrel::with_stack_growth([&] {
        if (q) {
          if (*q != qualifier) trace_qualified(n, si, *q, *ref.column, ref.quoted, name, ancestors, depth + 1);
          return;
        }
        if (!ordinary) {
          ordinary.emplace();
          const LineageContext::SourceNames& listed = cx.source_names(si);
          for (const auto& v : listed.names)
            if (std::none_of(listed.functions.begin(), listed.functions.end(),
                             [&](const auto& f) { return f.first == &v; }))
              ordinary->push_back(v);
        }
        if (ordinary->size() == 1)
          trace_qualified(n, si, ordinary->front(), *ref.column, ref.quoted, name, ancestors, depth + 1);
      });
    }
  }

  // A column of a name no source stands behind: its kind stays unknown (so
  // nothing reads a source of its own).
  void leaf(NodeIndex node, ScopeIndex si, std::string_view qualifier, std::string_view column) {
    if (const NodeIndex* found = shared_leaf(si, nullptr, qualifier, column)) {
      at(node).downstream.push_back(*found);
      return;
    }
    const NodeIndex i = add();
    LineageNode& n = at(i);
    name_plain_column(n, qualifier, column);
    n.source_name = *n.qualifier;
    n.kind = SourceKind::Unknown;
    share_leaf(si, {nullptr, *n.qualifier, n.column, i});
    at(node).downstream.push_back(i);
  }

  // Whether `column`, read from the scope's source `source`, is a name its
  // CTE's column list gives two columns (cte_list_name_collides): as
  // ambiguous as a name two sources list, it is traced to neither.
  // Only a scope's one source is asked (a CTE, under its name or an alias):
  // over several, which lists the name is the resolver's to say.
  [[gnu::noinline]] bool names_two_cte_columns(ScopeIndex si, std::string_view source, std::string_view column,
                                               bool quoted) {
    const ast::Cte* cte = one_source_cte_with_list(scope_of(si), source);
    return cte != nullptr && cte_list_name_collides(*cte, column, quoted, cx.dialect_);
  }

  void trace_unqualified(NodeIndex node, ScopeIndex si, const std::string& column, bool quoted,
                         std::string_view node_name, CteListId ancestors, std::uint32_t depth) {
    if (const auto source = cx.unqualified_source(si, column);
        source && (!cx.cte_column_lists_ || !names_two_cte_columns(si, *source, column, quoted)))
      return trace_qualified(node, si, *source, column, quoted, node_name, ancestors, depth);
    const NodeIndex i = add();
    LineageNode& n = at(i);
    n.name = cx.keep(column);
    n.column = n.name;
    n.plain_column = true;
    n.source_in_tree = at(node).source_in_tree;
    n.kind = SourceKind::Unknown;
    at(node).downstream.push_back(i);
  }
};

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_position(ScopeIndex at, std::uint64_t position,
                                                                    bool item) {
  // Items are traced by the column uses only: their lists are laid out on
  // the first.
  std::vector<std::vector<NodeIndex>>* item_traces = item ? &seldom().item_traces : nullptr;
  if (item && item_traces->empty()) item_traces->resize(scopes_.size());
  std::vector<NodeIndex>& traces = item ? item_traces->at(at) : scope_state_.at(at).output_traces;
  if (position < traces.size() && traces[position] != kNoTrace) return traces[position];
  ++trace_count_;
  const NodeMark mark = this->mark();
  Tracer t{*this};
  const LineageTarget target = item ? LineageTarget::by_item(position) : LineageTarget::by_ordinal(position);
  // A step by select item is only ever a trace's first; one by position
  // is also a subquery's or a set operation's branch's, which other traces
  // may meet again.
  auto r = !item && read_by_position(at) ? t.trace(target, at, "", "", "", enclosing_ctes(at), 0)
                                         : t.trace_first(target, at, enclosing_ctes(at));
  if (!r.ok()) truncate_nodes(mark);
  else {
    // Positions are a select list's: the list grows by doubling.
    if (traces.size() <= position) traces.resize(std::max<std::size_t>(position + 1, 2 * traces.size() + 4), kNoTrace);
    traces[position] = *r;
    made({.kind = item ? Made::Kind::Item : Made::Kind::Output, .node = *r, .scope = at, .position = position});
  }
  return r;
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_target(ScopeIndex at, const LineageTarget& target) {
  ++trace_count_;
  const NodeMark mark = this->mark();
  Tracer t{*this};
  auto r = t.trace(target, at, "", "", "", enclosing_ctes(at), 0);
  if (!r.ok()) truncate_nodes(mark);
  return r;
}

NodeIndex Tracer::start_node(const std::string& source, const std::string& column) {
  const NodeIndex n = add();
  LineageNode& start = at(n);
  name_plain_column(start, source, column);
  start.name = start.column;
  return n;
}

NodeIndex LineageContext::trace_source_column(ScopeIndex at, const std::string& source, const std::string& column,
                                              bool quoted) {
  // The scope and the source's length as raw bytes, whether the column is
  // quoted, then the two names: no two starts share a key.
  const auto source_size = static_cast<std::uint32_t>(source.size());
  std::string& buffer = step_key_buffer_;
  buffer.clear();
  buffer.append(reinterpret_cast<const char*>(&at), sizeof at)
      .append(reinterpret_cast<const char*>(&source_size), sizeof source_size)
      .append(1, quoted ? '"' : '=')
      .append(source)
      .append(column);
  StepKey key{buffer, optimizer::name_hash(buffer)};
  auto& traces = seldom().source_column_traces;
  if (auto it = traces.find(key); it != traces.end()) return it->second;
  // The buffer is written over by the trace's steps.
  key.text = keep(key.text);
  ++trace_count_;
  Tracer t{*this};
  const NodeIndex n = t.start_node(source, column);
  // The steps keep the name they are reached by: the context's copy.
  const std::string_view name = nodes_[n].name;
  t.trace_qualified(n, at, source, name, quoted, name, visible_ctes(at), 0);
  traces.emplace(key, n);
  made({.kind = Made::Kind::SourceColumn, .node = n, .key = key});
  return n;
}

NodeIndex LineageContext::trace_input_column(ScopeIndex at, const std::string& source, const std::string& column,
                                             std::uint32_t chained, bool quoted) {
  const ScopeSource* entry = scopes_.at(at).scope->sources.find(source);
  const Expression* item = entry != nullptr && entry->expression ? &strip_paren(*entry->expression) : nullptr;
  for (; item != nullptr && chained > 0; --chained) item = optimizer::table_operator_input(*item);
  const Expression* input = item != nullptr ? optimizer::table_operator_input(*item) : nullptr;
  if (input == nullptr) return trace_source_column(at, source, column, quoted);
  ++trace_count_;
  Tracer t{*this};
  const NodeIndex n = t.start_node(source, column);
  t.trace_through_input(n, at, *input, LineageColumnRef{nullptr, &column, quoted}, visible_ctes(at), 0);
  return n;
}

}  // namespace varilex::analysis

// Column uses, the lineage reads: once the analysed tree is laid out, each
// use the collector put off (column_use_collector.cpp) is read from the
// lineage of its scope, in order.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/column_uses_internal.h"
#include "sql/analysis/star_listing.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/part_writer.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"
#include "sql/validation/checks.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;


// The lineage reads of the uses, in their order, once the analysed tree is
// laid out.
struct UseTracer {
  const optimizer::SchemaLookup& schema;
  DialectType dialect;
  const UncertainOccurrences& occurrences;
  // The lineage of the whole analysed tree, laid out once.
  LineageContext& statement_lineage;
  SchemaTableCache& tables;
  // Per visited scope: the lineage its reads run in, and where.
  std::vector<std::pair<LineageContext*, ScopeIndex>> lineages{};

  // The sources a finished trace ends in, with the confidence it gives
  // them; a tree reached again (the lineage keeps repeated traces) is read
  // once. Almost every trace runs in the statement's lineage, whose nodes
  // are numbered densely: its traces are found by node number (1 + the place in
  // `traced`, 0 for none yet), the few others' by lineage and node.
  struct Traced {
    std::vector<ProjectionSource> sources;
    // Per source, made when a reference from the list is first checked:
    // the schema's columns of its table where they leave its column out
    // (null where they hold it or no check applies).
    std::vector<const SchemaTableColumns*> listing;
  };
  std::vector<Traced> traced{};
  std::vector<std::uint32_t> statement_traced{};
  std::map<std::pair<const LineageContext*, NodeIndex>, std::size_t> other_traced{};

  using Refs = std::vector<ColumnUseReference>;

  const std::string& key_of(const std::string& name, std::string& storage) const {
    return match_key_in(name, dialect, storage);
  }

  Traced& traced_sources(LineageContext& lineage, NodeIndex node) {
    if (&lineage == &statement_lineage) {
      // The nodes grow with the traces: room for twice as many at a time.
      if (node >= statement_traced.size())
        statement_traced.resize(std::max<std::size_t>(std::size_t{node} + 1, 2 * statement_traced.size()), 0);
      if (statement_traced[node] == 0) {
        traced.push_back({lineage_sources(lineage, node), {}});
        statement_traced[node] = static_cast<std::uint32_t>(traced.size());
      }
      return traced[statement_traced[node] - 1];
    }
    auto [at, added] = other_traced.try_emplace({&lineage, node}, traced.size());
    if (added) traced.push_back({lineage_sources(lineage, node), {}});
    return traced[at->second];
  }

  // What a reference is checked against the schema's columns with: the
  // schema table's columns the column read was found in as the uses were
  // read, and that column (none for an output read).
  struct Check {
    const SchemaTableColumns* listed_in = nullptr;
    std::string_view column{};
  };

  // The references a trace ends in, appended to `out`; with `check`, those
  // a table gives are unknown where the schema lists the table without the
  // column (unless the check's own column was found in that table), each
  // source of a list looked up once for all the references made from it.
  void from_lineage(LineageContext& lineage, NodeIndex node, const Span& span, bool unqualified, Refs& out,
                    const Check* check) {
    // Nothing below traces again while the list is read.
    from_sources(traced_sources(lineage, node), span, unqualified, out, check);
  }
  void from_sources(Traced& list, const Span& span, bool unqualified, Refs& out, const Check* check) {
    if (check != nullptr && list.listing.empty()) {
      list.listing.reserve(list.sources.size());
      for (const ProjectionSource& s : list.sources) list.listing.push_back(unlisting_table(s));
    }
    for (std::size_t i = 0; i < list.sources.size(); ++i) {
      const ProjectionSource& s = list.sources[i];
      // Made as copies, not as defaults written over.
      ColumnUseReference& r = out.emplace_back(span, s);
      r.source.unqualified = unqualified;
      if (check == nullptr) continue;
      const SchemaTableColumns* table = list.listing[i];
      if (table == nullptr) continue;
      // The column was found in that table as the uses were read.
      if (check->listed_in == table && s.column == check->column) continue;
      r.source.confidence = ReferenceConfidence::Unknown;
    }
  }

  std::vector<const Expression*> steps_scratch{};
  std::vector<const Expression*> walk_scratch{};

  // The sources of output `index` of the scope `at`, read off its select
  // item when every column the item reads is qualified by a plain table of
  // the scope (neither name quoted): the table columns its trace would end
  // in one step down, each once, in the order the trace reads them, with
  // the uncertainty its occurrences give them (the item is the trace's one
  // step that is an expression), as the projections read such an item.
  // Null when the item needs the trace: any other column or source, a star
  // in the list, a query inside the item, a named window (its columns are
  // read from outside the item). The list is valid until the next call.
  Traced* table_columns_output(LineageContext& lineage, ScopeIndex at, std::size_t index) {
    const optimizer::QueryScope& scope = *lineage.scope(at).scope;
    const Expression& query = unwrap_query(*scope.expression);
    if (!query.is(K::Select)) return nullptr;
    const auto& select = query.as<ast::Select>();
    if (index >= select.expressions.size() || (select.windows && !select.windows->empty())) return nullptr;
    // A qualifier naming a side a semi or anti join hides is the trace's.
    if (scope.semi_joins || list_stars(lineage, at, select).first_star < select.expressions.size()) return nullptr;
    const Expression& item = select.expressions[index];
    // One walk over the item: no query in it, and its columns' uncertainty
    // as lineage_sources reads a step's (ambiguous settles it).
    std::optional<std::uint8_t> uncertainty;
    std::vector<const Expression*>& stack = walk_scratch;
    stack.clear();
    stack.push_back(&item);
    while (!stack.empty()) {
      const Expression* n = stack.back();
      stack.pop_back();
      switch (n->kind()) {
        case K::Select: case K::Union: case K::Intersect: case K::Except: case K::Subquery: case K::Cte:
          return nullptr;
        case K::Column:
          if (!occurrences.empty() && uncertainty != std::uint8_t{1})
            if (const auto found = column_uncertainty(n->as<ast::Column>(), occurrences)) uncertainty = found;
          continue;
        default:
          append_direct_children(*n, stack);
      }
    }
    std::vector<LineageColumnRef>& refs = refs_scratch;
    refs.clear();
    collect_lineage_sources(item, nullptr, dialect, refs);
    if (refs.empty()) return nullptr;
    Traced& list = output_scratch;
    list.sources.clear();
    list.listing.clear();
    for (const LineageColumnRef& ref : refs) {
      // Quoted names are matched by the lineage, which knows the dialect's
      // rule for them.
      if (ref.table == nullptr || ref.table->quoted || ref.quoted || *ref.column == "*") return nullptr;
      if (!add_plain_table_column(scope.sources.find(ref.table->name), ref, dialect, list.sources)) return nullptr;
    }
    if (uncertainty)
      for (ProjectionSource& source : list.sources)
        source.confidence = *uncertainty == 1 ? ReferenceConfidence::Ambiguous : ReferenceConfidence::Unknown;
    return &list;
  }
  Traced output_scratch{};
  std::vector<LineageColumnRef> refs_scratch{};

  // What a scope's select list says of its stars, read once however many
  // of its outputs are read: where its first star stands (the list's size
  // when it has none) and, made when an item between two stars is first
  // looked for, the first item at each place a name stands.
  struct ListStars {
    bool read = false;
    bool anchored = false;
    std::size_t first_star = 0;
    std::unordered_map<std::uint64_t, std::size_t> by_anchor{};
  };
  std::vector<ListStars> statement_stars{};
  std::map<std::pair<const LineageContext*, ScopeIndex>, ListStars> other_stars{};
  ListStars& list_stars(LineageContext& lineage, ScopeIndex at, const ast::Select& select) {
    ListStars* stars = nullptr;
    if (&lineage == &statement_lineage) {
      if (at >= statement_stars.size()) statement_stars.resize(std::size_t{at} + 1);
      stars = &statement_stars[at];
    } else {
      stars = &other_stars[{&lineage, at}];
    }
    if (!stars->read) {
      stars->read = true;
      const auto& items = select.expressions;
      stars->first_star = static_cast<std::size_t>(
          std::find_if(items.begin(), items.end(), [](const Expression& e) { return is_star_item(e); }) -
          items.begin());
    }
    return *stars;
  }

  std::vector<ProjectionSource> lineage_sources(LineageContext& lineage, NodeIndex node) {
    std::vector<ProjectionSource> refs = lineage.leaf_sources(node);
    for (auto& r : refs)
      if (r.source_kind == SourceKind::DerivedTable || r.source_kind == SourceKind::Cte ||
          r.source_kind == SourceKind::Unknown)
        r.confidence = ReferenceConfidence::Unknown;
    // Without an uncertain occurrence no step can make the sources
    // uncertain: the steps are not even listed.
    if (occurrences.empty()) return refs;
    // Kept across traces (nothing below traces again).
    std::vector<const Expression*>& steps = steps_scratch;
    steps.clear();
    lineage.tree_expressions(node, steps);
    std::optional<std::uint8_t> uncertainty;
    auto check = [&](const Expression& n) {
      const auto found = column_uncertainty(n.as<ast::Column>(), occurrences);
      if (found && uncertainty != std::uint8_t{1}) uncertainty = found;
    };
    // An occurrence is ambiguous (1) or unknown (2): any ambiguous one
    // settles the answer, so the order of reading does not matter and the
    // reading stops there. The walk's stack is kept across traces.
    std::vector<const Expression*>& stack = walk_scratch;
    for (std::size_t i = 0; i < steps.size() && uncertainty != std::uint8_t{1}; ++i) {
      stack.clear();
      stack.push_back(steps[i]);
      while (!stack.empty() && uncertainty != std::uint8_t{1}) {
        const Expression* n = stack.back();
        stack.pop_back();
        // A column has no children: most steps end in one.
        if (n->is(K::Column)) check(*n);
        else append_direct_children(*n, stack);
      }
    }
    if (uncertainty)
      for (auto& r : refs)
        r.confidence = *uncertainty == 1 ? ReferenceConfidence::Ambiguous : ReferenceConfidence::Unknown;
    return refs;
  }

  // The schema's columns of the table a source reads when they leave its
  // column out; null for a source that is no table's column (or is its
  // '*'), and for a table the schema does not know or lists '*' for.
  const SchemaTableColumns* unlisting_table(const ProjectionSource& s) {
    if (s.source_kind != SourceKind::Table || s.column == std::string_view("*") || !s.table) return nullptr;
    return unlisting(table_columns(schema_lookup_table(s, dialect, lookup_path_storage)), s.column, s.quoted);
  }
  // A column written quoted is looked for as the dialect matches quoted
  // names.
  const SchemaTableColumns* unlisting(const SchemaTableColumns& t, std::string_view column, bool quoted) {
    if (!t.known || t.star) return nullptr;
    std::string storage;
    const std::string_view key = optimizer::identifier_key_view(column, quoted, dialect, storage);
    return t.names.contains(key) ? nullptr : &t;
  }
  // A statement's references name a few tables: each one's entry is found
  // once and kept here by name (the cache's entries stay put), so that the
  // references compare short names instead of hashing them.
  std::vector<std::pair<std::string, const SchemaTableColumns*>> read_tables{};
  // A table path written for a lookup (schema_lookup_table), kept between
  // lookups so that none builds a string of its own.
  std::string lookup_path_storage{};
  static constexpr std::size_t kKeptTables = 16;
  const SchemaTableColumns& table_columns(const std::string& table) {
    for (const auto& [name, columns] : read_tables)
      if (name == table) return *columns;
    const SchemaTableColumns& found = schema_table_columns(tables, schema, dialect, table);
    if (read_tables.empty()) read_tables.reserve(kKeptTables);
    if (read_tables.size() < kKeptTables) read_tables.emplace_back(table, &found);
    return found;
  }

  // The lineages made for scopes outside the statement's own, kept to the
  // end: the caches above are keyed by a lineage's address, which a freed
  // lineage would hand on to the next one.
  std::vector<std::unique_ptr<LineageContext>> scope_lineages{};

  // Per source read, by its key's place in the names of the uses (which
  // names one source of one scope): its entry in the scope and, for a plain
  // table, the source its columns trace to (the column left empty) and,
  // once a reference is checked, the schema's columns of that table, found
  // once.
  struct SourceRead {
    bool looked = false;
    bool is_table = false;
    const optimizer::ScopeSource* entry = nullptr;
    ProjectionSource table;
    const SchemaTableColumns* columns = nullptr;
  };
  std::vector<SourceRead> source_reads{};
  // The column text of the uses being finished.
  std::string_view column_text{};

  SourceRead& source_read(LineageContext& lineage, ScopeIndex at, std::uint32_t source_index,
                          const std::string& source) {
    SourceRead& read = source_reads[source_index];
    if (!read.looked) {
      read.looked = true;
      read.entry = lineage.scope(at).scope->sources.find(source);
      read.is_table = read.entry != nullptr && plain_table_column_source(*read.entry, read.table);
    }
    return read;
  }

  // A column of the table `read` is: its reference appended to `out`. With
  // `checked`, unknown when the schema lists the table without the column
  // (`listed_in`, the table's columns the column was found in as the uses
  // were read, settles it for that table).
  void table_column(SourceRead& read, std::string_view column, bool quoted, const Span& span, bool unqualified,
                    bool checked, const SchemaTableColumns* listed_in, Refs& out) {
    // The column read is written in once (an empty name copies for
    // nothing), appended to the empty name: no text replaced.
    ColumnUseReference& r = out.emplace_back(span, read.table);
    r.source.column.append(column);
    r.source.quoted = quoted;
    r.source.unqualified = unqualified;
    if (!checked || column == std::string_view("*")) return;
    if (read.columns == nullptr)
      read.columns = &table_columns(schema_lookup_table(read.table, dialect, lookup_path_storage));
    if (listed_in != read.columns && unlisting(*read.columns, column, quoted) != nullptr)
      r.source.confidence = ReferenceConfidence::Unknown;
  }

  // Whether the column at `span`, read from `source`, a CTE with a column
  // list, is recorded ambiguous: a name the CTE lists twice.
  bool reads_list_collision(LineageContext& lineage, ScopeIndex at, const std::string& source, const Span& span) const {
    if (!span || !occurrences.list_collision()) return false;
    if (cte_source_with_list(*lineage.scope(at).scope, source) == nullptr) return false;
    const std::uint8_t* found = occurrences.find(*span);
    return found != nullptr && *found == 1;
  }

  void trace_source(LineageContext& lineage, ScopeIndex at, const std::string& source, const std::string& column,
                    bool quoted, const Span& span, bool unqualified, Refs& out, const Check* check) {
    NodeIndex node = lineage.trace_source_column(at, source, column, quoted);
    // The trace's start only names the column read (no position of its
    // own): its one step is what the sources and the uncertainty come from,
    // and that step is shared by every trace that reached it.
    if (const LineageNode& start = lineage.node(node); start.downstream.size() == 1) node = start.downstream.front();
    from_lineage(lineage, node, span, unqualified, out, check);
  }

  // The scope each visited scope's lineage runs over: the analysed scope
  // of the same place, else (where qualification changed the scopes
  // there) the written one. False when that one is needed but gone.
  static bool place(WrittenColumnUses& uses, std::size_t& next, const QueryScope* analysed) {
    WrittenColumnUses::Scope& entry = uses.scopes[next++];
    // Qualification wraps a bare parenthesised set operand in a SELECT over
    // it: the operand proper is that SELECT's one derived table.
    if (analysed != nullptr && entry.bare_operand && !analysed->expression->is(K::Subquery) &&
        analysed->derived_table_scopes.size() == 1)
      analysed = &analysed->derived_table_scopes[0];
    // Nor is a scope the same place when it lacks a source the reads here
    // name (a fresh name for an unaliased derived table), or has other
    // subqueries than those read here by position (a copied one).
    if (analysed != nullptr) {
      bool same_place = !entry.reads_subqueries || analysed->subquery_scopes.size() == entry.children[2];
      for (std::size_t i = 0; same_place && i < entry.read_sources.size(); ++i)
        same_place = analysed->sources.contains(uses.names[entry.read_sources[i]]);
      if (!same_place) analysed = nullptr;
    }
    entry.analysed = analysed != nullptr ? analysed : entry.written;
    if (entry.analysed == nullptr && entry.traced) return false;
    const QueryScope* a = entry.analysed;
    const std::array<const std::vector<QueryScope>*, 5> lists =
        a != nullptr ? std::array<const std::vector<QueryScope>*, 5>{&a->cte_scopes, &a->derived_table_scopes,
                                                                      &a->subquery_scopes, &a->lateral_scopes,
                                                                      &a->set_operand_scopes}
                     : std::array<const std::vector<QueryScope>*, 5>{};
    // Where the counts differ the analysed tree is left: its children are
    // read as written too.
    const bool on_analysed = analysed != nullptr;
    for (std::size_t k = 0; k < lists.size(); ++k) {
      const std::size_t n = entry.children[k];
      const bool same = on_analysed && lists[k]->size() == n;
      for (std::size_t i = 0; i < n; ++i)
        if (!vantrel::with_stack_growth([&] { return place(uses, next, same ? &(*lists[k])[i] : nullptr); }))
          return false;
    }
    return true;
  }

  void lay_out(const WrittenColumnUses& uses) {
    lineages.reserve(uses.scopes.size());
    for (const auto& entry : uses.scopes) {
      if (!entry.traced) {
        lineages.emplace_back(nullptr, 0);
      } else if (auto at = statement_lineage.index_of(*entry.analysed)) {
        lineages.emplace_back(&statement_lineage, *at);
      } else {
        LineageContext* made =
            scope_lineages.emplace_back(std::make_unique<LineageContext>(*entry.analysed, dialect, &schema)).get();
        lineages.emplace_back(made, made->root());
      }
    }
  }

  // The references of `items`, appended to `out`; with `checked`, those a
  // table gives are checked against the schema's columns: unknown where
  // the schema lists the table without the column.
  void run(std::span<UseItem> items, const std::deque<std::string>& names, Refs& out, bool checked) {
    for (UseItem& item : items) {
      if (item.kind == UseItem::Kind::Reference) {
        out.push_back(std::move(*item.reference));
        if (checked) check_listed(out.back());
        continue;
      }
      auto [lineage, at] = lineages[item.scope];
      Check check;
      switch (item.kind) {
        case UseItem::Kind::Source: {
          const std::string_view column(column_text.data() + item.column, item.column_size);
          // A name its source lists twice (a CTE's column list twice, or
          // the list and an output past it) is as ambiguous as one two
          // sources list: read from neither.
          if (reads_list_collision(*lineage, at, names[item.source], item.span)) {
            ColumnUseReference& r = out.emplace_back();
            r.span = item.span;
            r.source.column = std::string(column);
            r.source.unqualified = item.unqualified;
            r.source.confidence = ReferenceConfidence::Ambiguous;
            r.source.source_kind = SourceKind::Unknown;
            break;
          }
          check = {item.listed_in, column};
          if (item.input) {
            NodeIndex node =
                lineage->trace_input_column(at, names[item.source], std::string(column), item.chained, item.quoted);
            if (const LineageNode& start = lineage->node(node); start.downstream.size() == 1)
              node = start.downstream.front();
            from_lineage(*lineage, node, item.span, item.unqualified, out, checked ? &check : nullptr);
            break;
          }
          if (SourceRead& read = source_read(*lineage, at, item.source, names[item.source]); read.is_table) {
            table_column(read, column, item.quoted, item.span, item.unqualified, checked, item.listed_in, out);
            break;
          }
          trace_source(*lineage, at, names[item.source], std::string(column), item.quoted, item.span,
                       item.unqualified, out, checked ? &check : nullptr);
          break;
        }
        case UseItem::Kind::Output: {
          const Check* checking = checked ? &check : nullptr;
          if (item.all_outputs) {
            const Expression& q = unwrap_query(*lineage->scope(at).scope->expression);
            const std::size_t n = optimizer::output_column_name_list(q, dialect).size();
            for (std::size_t i = 0; i < n; ++i) output_references(*lineage, at, i, false, item, out, checking);
            break;
          }
          if (item.by_name) {
            const std::string_view key(column_text.data() + item.column, item.column_size);
            const std::optional<std::size_t> position = output_named(*lineage, at, key);
            if ((!position || !output_references(*lineage, at, *position, false, item, out, checking)) &&
                item.otherwise)
              run(*item.otherwise, names, out, checked);
            break;
          }
          std::size_t position = item.index;
          bool past_star = false;
          if (item.by_item) {
            const std::optional<ItemPlace> place = analysed_item(*lineage, at, item);
            if (!place) {
              if (item.otherwise) run(*item.otherwise, names, out, checked);
              break;
            }
            position = place->index;
            past_star = place->past_star;
          }
          if (!output_references(*lineage, at, position, past_star, item, out, checking) && item.otherwise)
            run(*item.otherwise, names, out, checked);
          break;
        }
        case UseItem::Kind::Subquery: {
          const auto& children = lineage->scope(at).subquery_children;
          if (item.index < children.size()) {
            const ScopeIndex child = children[item.index];
            if (Traced* direct = table_columns_output(*lineage, child, 0)) {
              from_sources(*direct, item.span, item.unqualified, out, checked ? &check : nullptr);
              break;
            }
            auto node = lineage->trace_output(child, 0);
            if (node.ok()) from_lineage(*lineage, *node, item.span, item.unqualified, out, checked ? &check : nullptr);
          }
          break;
        }
        case UseItem::Kind::Reference:
          break;
      }
    }
  }

  // The references of output `position` of the scope `at` (with
  // `past_star`, of the item there, past a star left whole, which has no
  // known output position), appended to `out`; false when it cannot be
  // traced.
  bool output_references(LineageContext& lineage, ScopeIndex at, std::size_t position, bool past_star,
                         const UseItem& item, Refs& out, const Check* check) {
    if (Traced* direct = past_star ? nullptr : table_columns_output(lineage, at, position)) {
      from_sources(*direct, item.span, item.unqualified, out, check);
      return true;
    }
    auto node = past_star ? lineage.trace_item(at, position) : lineage.trace_output(at, position);
    if (!node.ok()) return false;
    from_lineage(lineage, *node, item.span, item.unqualified, out, check);
    return true;
  }

  // The position of the one output of the analysed query at `at` whose
  // name has the match key `key`; none when no output or several have it.
  // The names are keyed once per query, however many are looked up.
  struct NamedOutputs {
    bool read = false;
    // Each key's first position and count.
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>, optimizer::NameHash, optimizer::NameEqual>
        positions;
  };
  std::map<std::pair<const LineageContext*, ScopeIndex>, NamedOutputs> named_outputs{};
  std::optional<std::size_t> output_named(LineageContext& lineage, ScopeIndex at, std::string_view key) {
    NamedOutputs& outputs = named_outputs[{&lineage, at}];
    if (!outputs.read) {
      outputs.read = true;
      auto columns = optimizer::query_output_columns(unwrap_query(*lineage.scope(at).scope->expression), dialect);
      if (columns.ok()) {
        std::string storage;
        for (std::size_t i = 0; i < columns->size(); ++i)
          ++outputs.positions.try_emplace(identifier_key_in((*columns)[i], dialect, storage), i, 0).first->second.second;
      }
    }
    auto it = outputs.positions.find(key);
    if (it == outputs.positions.end() || it->second.second != 1) return std::nullopt;
    return it->second.first;
  }

  // The item of the analysed select list that an output read by name
  // names: its place, which is its output position unless a star left
  // whole stands before it there; none when it is not found.
  struct ItemPlace {
    std::size_t index = 0;
    bool past_star = false;
  };
  std::optional<ItemPlace> analysed_item(LineageContext& lineage, ScopeIndex at, const UseItem& item) {
    const Expression& query = unwrap_query(*lineage.scope(at).scope->expression);
    // Only a SELECT's items are read by name.
    if (!query.is(K::Select)) return ItemPlace{item.index, false};
    const auto& select = query.as<ast::Select>();
    const auto& items = select.expressions;
    ListStars& stars = list_stars(lineage, at, select);
    std::optional<std::size_t> found;
    if (!item.star_before) {
      // The stars after it leave its place as it is.
      found = item.index;
    } else if (!item.star_after) {
      // Only stars before it: its place counted from the end.
      if (item.items_after < items.size()) found = items.size() - 1 - item.items_after;
    } else if (item.anchor) {
      // Between stars, whose widths the list does not tell apart: found by
      // where its name stands.
      if (!stars.anchored) {
        stars.anchored = true;
        for (std::size_t i = 0; i < items.size(); ++i)
          if (const auto anchor = item_anchor(items[i])) stars.by_anchor.try_emplace(*anchor, i);
      }
      if (const auto it = stars.by_anchor.find(*item.anchor); it != stars.by_anchor.end()) found = it->second;
    }
    if (!found || *found >= items.size()) return std::nullopt;
    return ItemPlace{*found, stars.first_star < *found};
  }

  // Marks a reference unknown where it names a column of a table the
  // schema lists without it.
  void check_listed(ColumnUseReference& r) {
    if (unlisting_table(r.source) != nullptr) r.source.confidence = ReferenceConfidence::Unknown;
  }

  void finish(WrittenColumnUses& uses) {
    lay_out(uses);
    source_reads.resize(uses.names.size());
    column_text = uses.column_text;
    for (std::size_t i = 0; i < uses.uses.size(); ++i) {
      const WrittenColumnUses::Use& use = uses.pending[i];
      Refs& refs = uses.uses[i].references;
      refs.reserve(use.count);
      run(std::span<UseItem>(uses.items).subspan(use.first, use.count), uses.names, refs, use.schema_checked);
    }
  }
};

}  // namespace

bool place_column_uses(WrittenColumnUses& uses, const QueryScope& analysed) {
  std::size_t next = 0;
  return uses.scopes.empty() || UseTracer::place(uses, next, &analysed);
}

std::vector<ColumnUse> finish_column_uses(WrittenColumnUses& uses, const QueryScope& analysed,
                                          const optimizer::SchemaLookup* schema, DialectType dialect,
                                          const UncertainOccurrences& occurrences,
                                          LineageContext* statement_lineage, SchemaTableCache& tables) {
  optimizer::NamespaceSchema empty(dialect);
  // The analysis' own lineage of the same tree serves when it reads the same
  // schema; without one, lineage reads an empty schema here.
  std::optional<LineageContext> own;
  if (statement_lineage == nullptr || schema == nullptr) statement_lineage = &own.emplace(analysed, dialect, schema ? schema : &empty);
  UseTracer t{schema ? *schema : empty, dialect, occurrences, *statement_lineage, tables};
  t.finish(uses);
  return std::move(uses.uses);
}

}  // namespace varilex::analysis

// Whether an output column can be NULL: literals and counts never are, NULL
// always is, a column follows its source (an outer join's nullable side, a
// child scope's projection, the schema), and a set operation combines its
// operands.
#include <algorithm>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/schema/names.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

struct LongListIndexes {
  // By scope record with many derived children: those children grouped
  // for the search of the one a source's query is.
  std::unordered_map<std::size_t, QueryListIndex> derived_queries;
  // By record with a long FROM list: the positions of its bound items by
  // name key, in list order.
  std::unordered_map<std::size_t,
                     std::unordered_map<std::string, std::vector<std::size_t>, optimizer::NameHash, optimizer::NameEqual>>
      bound_items_by_name;
  // By record whose outputs a star left whole hides: whether its SELECT
  // has a star and its other items by folded output name, so that each
  // outer column is looked up without a pass over the list.
  struct StarListItems {
    bool has_star = false;
    // The item's position, or kNamedTwice where several items have the name
    // (as output_position gives for a name several outputs have).
    std::unordered_map<std::string, std::size_t, optimizer::NameHash, optimizer::NameEqual> by_name;
  };
  static constexpr std::size_t kNamedTwice = static_cast<std::size_t>(-1);
  std::unordered_map<std::size_t, StarListItems> star_list_items;
  // By record of a CTE with a column list over a star left whole: each
  // declared name's first position by folded name, and the first star's
  // position (the list's names from it on name columns not known).
  struct DeclaredNames {
    std::unordered_map<std::string, std::size_t, optimizer::NameHash, optimizer::NameEqual> first_position;
    std::size_t first_star = 0;
  };
  std::unordered_map<std::size_t, DeclaredNames> declared_names;
};

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

constexpr std::uint32_t kDepthLimit = 127;

struct Inference {
  AnalysisContext& cx;

  // The key a column name, a source's name or a qualifier is matched by:
  // the dialect's, so that a quoted "X" is the plain x where plain names
  // fold to upper case or case is ignored.
  std::string fold(const ast::Identifier& id) { return optimizer::identifier_match_key(id, cx.dialect); }
  // The same key as a view: the name itself where it is its own key (most
  // are), else the key written into `storage`.
  std::string_view fold_view(const ast::Identifier& id, std::string& storage) {
    return optimizer::identifier_key_view(id.name, id.quoted, cx.dialect, storage);
  }

  // The answers kept for the source `entry` of `rec` (`entry` is the one
  // its scope's sources hold under the source's name).
  AnalysisContext::SourceAnswers& answers_for(const ScopeRecord& rec, const ScopeSource& entry) {
    return cx.source_answers[AnalysisContext::SourceOfRecord{record_of(rec), &entry}];
  }

  // Kept per (record, source): the answer depends on nothing else, and
  // finding a derived table's record compares whole queries.
  std::optional<std::size_t> named_source_scope(const ScopeRecord& rec, const std::string& name,
                                                const ScopeSource& entry) {
    std::optional<std::optional<std::size_t>>& known = answers_for(rec, entry).scope;
    if (!known) known = find_source_scope(rec, name, entry);
    return *known;
  }

  LongListIndexes& long_lists() {
    if (!cx.long_lists) cx.long_lists = std::make_shared<LongListIndexes>();
    return *cx.long_lists;
  }

  std::size_t record_of(const ScopeRecord& rec) const { return static_cast<std::size_t>(&rec - cx.records.data()); }

  static std::optional<std::size_t> optional_record(const std::size_t* record) {
    return record != nullptr ? std::optional<std::size_t>(*record) : std::nullopt;
  }

  std::optional<std::size_t> find_source_scope(const ScopeRecord& rec, const std::string& name,
                                               const ScopeSource& entry) {
    if (const Expression* found = rec.from_join_item(name)) {
      const Expression& item = *found;
      if (item.is(K::Table)) {
        const auto& t = item.as<ast::TableRef>();
        if (!t.schema && !t.catalog) {
          if (const std::size_t* c = rec.visible_cte(optimizer::cte_name_key(t.name, cx.dialect))) return *c;
        }
      }
      if (!(entry.kind == optimizer::SourceKind::Query && entry.has_scope)) return std::nullopt;
    } else if (entry.kind == optimizer::SourceKind::Cte && entry.expression && entry.expression->is(K::Cte)) {
      // A CTE no FROM item or join of the SELECT names itself: one inside
      // a join in parentheses, read through the join's alias.
      return optional_record(rec.visible_cte(optimizer::cte_name_key(entry.expression->as<ast::Cte>().alias, cx.dialect)));
    }
    if (entry.kind == optimizer::SourceKind::Query && entry.has_scope && entry.expression) {
      const Expression& q = unwrap_query_wrappers(*entry.expression);
      const std::vector<std::size_t>& children = rec.derived_children;
      // The child built over this very query answers first (comparing each
      // earlier sibling whole made FROM lists of many alike queries
      // quadratic); else the first equal one, in order (a long list indexed
      // by node and grouped by hash).
      const auto child_query = [&](std::size_t i) -> const Expression& {
        return unwrap_query_wrappers(*cx.records[children[i]].scope->expression);
      };
      auto equal = [&](std::size_t c) { return unwrap_query_wrappers(*cx.records[c].scope->expression) == q; };
      if (children.size() > kScannedQueries) {
        QueryListIndex& index = long_lists().derived_queries[record_of(rec)];
        if (auto own = own_entry(index, children.size(), {&q}, [&](std::size_t i, auto add) { add(&child_query(i)); }))
          return children[*own];
        std::optional<std::size_t> found = first_equal_query(index.groups, children.size(), q, child_query,
                                                             [&](std::size_t i) { return equal(children[i]); });
        if (found) return children[*found];
        return std::nullopt;
      }
      for (std::size_t i = 0; i < children.size(); ++i)
        if (&child_query(i) == &q) return children[i];
      for (std::size_t c : children)
        if (equal(c)) return c;
    }
    return std::nullopt;
  }

  const std::vector<AnalysisContext::BoundItem>& bound_items(std::size_t r) {
    if (cx.bound_items.size() < cx.records.size()) cx.bound_items.resize(cx.records.size());
    std::optional<std::vector<AnalysisContext::BoundItem>>& items = cx.bound_items[r];
    if (!items) {
      items.emplace();
      const ScopeRecord::FromJoinItems& listed = cx.records[r].from_join();
      items->reserve(listed.size());
      for (const auto& [written, item] : listed) {
        const ast::Identifier* bound = from_item_name(*item);
        items->push_back({written, bound ? std::optional<std::string>(fold(*bound)) : std::nullopt});
      }
    }
    return *items;
  }

  // Up to this many bound items a qualifier is compared with each in turn.
  static constexpr std::size_t kScannedItems = 16;

  // The positions of record r's bound items of the name key `q`, in
  // order; null when none has it. Kept out of line: the short scan is the
  // common path.
  [[gnu::noinline]] const std::vector<std::size_t>* bound_items_named(std::size_t r, const std::vector<AnalysisContext::BoundItem>& items,
                                                    std::string_view q) {
    auto [by_name, added] = long_lists().bound_items_by_name.try_emplace(r);
    if (added)
      for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].folded) by_name->second[*items[i].folded].push_back(i);
    auto it = by_name->second.find(q);
    return it != by_name->second.end() ? &it->second : nullptr;
  }

  // Up to this many output columns a lookup folds each in turn.
  static constexpr std::size_t kScannedColumns = 16;

  const AnalysisContext::OutputColumns& source_output_columns(const ScopeRecord& rec, const std::string& name,
                                                              const ScopeSource& entry) {
    AnalysisContext::SourceAnswers& answers = answers_for(rec, entry);
    if (answers.outputs) return *answers.outputs;
    std::vector<ast::Identifier> owned;
    std::vector<const ast::Identifier*> columns;
    output_columns_of(rec, name, entry, owned, columns);
    AnalysisContext::OutputColumns outputs;
    outputs.folded.reserve(columns.size());
    for (const ast::Identifier* c : columns) {
      outputs.folded.push_back(fold(*c));
      outputs.has_star |= c->name == "*";
    }
    if (outputs.folded.size() > kScannedColumns)
      for (std::size_t i = 0; i < outputs.folded.size(); ++i) {
        auto [at, first] = outputs.first_position.try_emplace(outputs.folded[i], i);
        if (!first) at->second = LongListIndexes::kNamedTwice;
      }
    return answers.outputs.emplace(std::move(outputs));
  }

  // The output column whose folded name is `folded`, if any; kNamedTwice
  // where several have it (a reference to it is ambiguous).
  std::optional<std::size_t> output_position(const AnalysisContext::OutputColumns& outputs,
                                             std::string_view folded) {
    if (outputs.folded.size() > kScannedColumns) {
      auto it = outputs.first_position.find(folded);
      if (it == outputs.first_position.end()) return std::nullopt;
      return it->second;
    }
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < outputs.folded.size(); ++i)
      if (outputs.folded[i] == folded) {
        if (found) return LongListIndexes::kNamedTwice;
        found = i;
      }
    return found;
  }

  // The place of the output `folded` of a source among the select items of
  // the query it reads: its output position where the query's outputs are
  // known. Where a star left whole hides them, the one item named so is
  // found by its name alone (the star's columns being unknown), as lineage
  // finds it. kNamedTwice where several outputs or items have the name.
  std::optional<std::size_t> output_item(const ScopeRecord& rec, const std::string& key, const ScopeSource& source,
                                         std::string_view folded) {
    const AnalysisContext::OutputColumns& outputs = source_output_columns(rec, key, source);
    if (!outputs.folded.empty()) return output_position(outputs, folded);
    const std::optional<std::size_t> child = named_source_scope(rec, key, source);
    if (!child || alias_column_list(source) != nullptr) return std::nullopt;
    const Expression& scope_query = *cx.records[*child].scope->expression;
    const Expression& q = unwrap_query_wrappers(scope_query);
    if (!q.is(K::Select)) return std::nullopt;
    const auto& items = q.as<ast::Select>().expressions;
    const LongListIndexes::StarListItems& list = star_list_items(*child, items);
    if (!list.has_star) return std::nullopt;
    // A CTE's own column list names the outputs before the first star by
    // position; the items it names are known by no other name.
    std::size_t declared = 0;
    if (const Expression& named = strip_paren(scope_query); named.is(K::Cte)) {
      const auto& columns = named.as<ast::Cte>().columns;
      declared = columns.size();
      if (declared != 0) {
        const LongListIndexes::DeclaredNames& names = declared_names(*child, columns, items);
        if (const auto it = names.first_position.find(folded); it != names.first_position.end())
          return it->second < names.first_star ? std::optional<std::size_t>(it->second) : std::nullopt;
      }
    }
    const auto it = list.by_name.find(folded);
    if (it == list.by_name.end() || (it->second != LongListIndexes::kNamedTwice && it->second < declared))
      return std::nullopt;
    return it->second;
  }

  // The names of the column list `columns` of record r's CTE, whose select
  // list is `items`, read once per record.
  const LongListIndexes::DeclaredNames& declared_names(std::size_t r, const std::vector<ast::Identifier>& columns,
                                                       const std::vector<Expression>& items) {
    auto [at, added] = long_lists().declared_names.try_emplace(r);
    LongListIndexes::DeclaredNames& names = at->second;
    if (!added) return names;
    for (std::size_t j = 0; j < columns.size(); ++j) names.first_position.try_emplace(fold(columns[j]), j);
    names.first_star = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (is_star_item(items[i])) {
        names.first_star = i;
        break;
      }
    return names;
  }

  // The items of record r's select list `items` by folded output name,
  // read once per record.
  const LongListIndexes::StarListItems& star_list_items(std::size_t r, const std::vector<Expression>& items) {
    auto [at, added] = long_lists().star_list_items.try_emplace(r);
    LongListIndexes::StarListItems& list = at->second;
    if (!added) return list;
    list.has_star = std::any_of(items.begin(), items.end(), [](const Expression& e) { return is_star_item(e); });
    if (!list.has_star) return list;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (is_star_item(items[i])) continue;
      const ast::Identifier* id = output_identifier_in_place(ast::unwrap_annotated(items[i]));
      if (id == nullptr) continue;
      auto [named, first] = list.by_name.try_emplace(fold(*id), i);
      if (!first) named->second = LongListIndexes::kNamedTwice;
    }
    return list;
  }

  // The output names of a query read in place, as query_output_columns
  // gives them, where it is a SELECT, or a set operation matching its
  // inputs by position (named by its first input: the left operands
  // followed in a loop, as a chain may be long); none where an item is a
  // star or has no name. False for any other query.
  bool select_output_names(const Expression& query, std::vector<const ast::Identifier*>& out) {
    const Expression* named = &ast::strip_paren_annotated(query);
    while (optimizer::is_set_operation(*named) &&
           optimizer::name_alignment_mode(*named, cx.dialect) == optimizer::NameAlignment::None)
      named = &ast::strip_paren_annotated(*optimizer::set_operation_view(*named).left);
    if (!named->is(K::Select)) return false;
    optimizer::select_output_names(*named, out);
    return true;
  }

  // The output columns of the source `name` of `rec`, into `out`: names in
  // the tree where the tree has them (a SELECT's items, the column lists
  // renaming them), else in `owned` (a listing worked out here), which
  // must stay as it is while `out` is read.
  void output_columns_of(const ScopeRecord& rec, const std::string& name, const ScopeSource& entry,
                         std::vector<ast::Identifier>& owned, std::vector<const ast::Identifier*>& out) {
    std::optional<std::size_t> child = named_source_scope(rec, name, entry);
    auto point_at_owned = [&] {
      out.clear();
      out.reserve(owned.size());
      for (const auto& id : owned) out.push_back(&id);
    };
    // A list names the first outputs in order, up to a star left whole:
    // the columns it stands for are not known, nor the positions after it.
    auto rename = [&](const std::vector<ast::Identifier>& list) {
      for (std::size_t i = 0; i < out.size() && i < list.size() && out[i]->name != "*"; ++i) out[i] = &list[i];
    };
    // A query's outputs under the names a CTE's own column list gives the
    // first ones, then those the alias's column list gives.
    auto outputs = [&](const Expression& q) {
      const Expression& core = unwrap_query_wrappers(q);
      if (!select_output_names(core, out)) {
        auto cols = optimizer::query_output_columns(core, cx.dialect);
        if (cols.ok()) owned = std::move(*cols);
        // A VALUES list's columns: its own list's names, else the engine's.
        if (const auto* values = unwrap_query(core).get_if<ast::Values>();
            values != nullptr && owned.empty() && !values->expressions.empty()) {
          const std::size_t n = values->expressions.front().expressions.size();
          for (std::size_t i = 0; i < n; ++i) owned.push_back(ast::values_column_name(*values, i, cx.dialect));
        }
        point_at_owned();
      }
      if (const Expression& named = strip_paren(q); named.is(K::Cte)) rename(named.as<ast::Cte>().columns);
      if (const auto* list = alias_column_list(entry)) rename(*list);
    };
    if (child) return outputs(*cx.records[*child].scope->expression);
    if (entry.kind == optimizer::SourceKind::Query && entry.expression &&
        optimizer::aliased_joined_table(*entry.expression) != nullptr) {
      if (auto columns = joined_alias_columns(*rec.scope, *entry.expression, cx.schema, cx.dialect))
        for (auto& c : *columns) {
          ast::Identifier id;
          id.name = std::move(c.name);
          owned.push_back(std::move(id));
        }
      return point_at_owned();
    }
    if (entry.kind == optimizer::SourceKind::Table && cx.schema) {
      optimizer::Resolver resolver(*rec.scope, *cx.schema, false);
      auto cols = resolver.source_columns(name);
      if (cols.ok() && !cols->empty() && std::find(cols->begin(), cols->end(), "*") == cols->end()) {
        for (const auto& c : *cols) {
          ast::Identifier id;
          id.name = c;
          owned.push_back(std::move(id));
        }
        return point_at_owned();
      }
    }
    if (entry.expression) outputs(*entry.expression);
  }

  [[gnu::cold, gnu::noinline]] static bool hidden_by_semi_join(const QueryScope& scope, const std::string& key) {
    return ScopeReads(scope).hidden_by_semi_join(key);
  }

  Nullability column(std::size_t r, const ast::Identifier& name, const ast::Identifier* qualifier,
                     std::uint32_t depth) {
    const ScopeRecord& rec = cx.records[r];
    const QueryScope& scope = *rec.scope;
    std::string folded_storage;
    const std::string_view folded = fold_view(name, folded_storage);
    // The source's key, read where the record's items or the scope hold it.
    const std::string* source_key = nullptr;
    const ScopeSource* source = nullptr;
    const std::optional<std::string>* source_bound = nullptr;
    if (qualifier) {
      std::string q_storage;
      const std::string_view q = fold_view(*qualifier, q_storage);
      int found = 0;
      const std::vector<AnalysisContext::BoundItem>& items = bound_items(r);
      // The scope's entry of an item's written name: its key and source.
      auto take = [&](const AnalysisContext::BoundItem& item) {
        const std::size_t at = scope.sources.place(item.written);
        if (at == optimizer::SourceMap::npos) return;
        ++found;
        const auto& entry = *(scope.sources.begin() + static_cast<std::ptrdiff_t>(at));
        source_key = &entry.first;
        source = &entry.second;
        source_bound = &item.folded;
      };
      if (items.size() <= kScannedItems) {
        for (const auto& item : items)
          if (item.folded && *item.folded == q) take(item);
      } else if (const std::vector<std::size_t>* named = bound_items_named(r, items, q)) {
        // The same items in the same order: only those of the name.
        for (std::size_t i : *named) take(items[i]);
      }
      if (found != 1) return Nullability::Unknown;
      // A side a semi or anti join hides is no source of the items.
      if (scope.semi_joins && hidden_by_semi_join(scope, *source_key)) [[unlikely]]
        return Nullability::Unknown;
    } else {
      int found = 0;
      // The one source whose outputs hold a star left whole, where every
      // other's columns are known: the name is none of theirs.
      std::optional<std::size_t> starred;
      int hidden = 0;
      for (const auto& [key, s] : read_sources(scope)) {
        // A relation behind a join's alias is read through the alias.
        if (s->behind_alias) continue;
        if (output_item(rec, *key, *s, folded)) {
          ++found;
          source_key = key;
          source = s;
          continue;
        }
        const AnalysisContext::OutputColumns& columns = source_output_columns(rec, *key, *s);
        if (columns.folded.empty() || columns.has_star) {
          ++hidden;
          starred = named_source_scope(rec, *key, *s);
        }
      }
      if (found == 0 && hidden == 1 && starred)
        if (const std::optional<Nullability> through = star_over_joined_alias(*starred, folded, depth)) return *through;
      if (found != 1) return Nullability::Unknown;
    }
    if (source_bound != nullptr) {
      if (*source_bound && rec.null_extended.contains(**source_bound)) return Nullability::Nullable;
    } else if (const Expression* item = rec.from_join_item(*source_key)) {
      const ast::Identifier* bound = from_item_name(*item);
      if (bound && rec.null_extended.contains(fold(*bound))) return Nullability::Nullable;
    }
    return source_column(r, *source_key, *source, name, folded, depth);
  }

  // The column `name` (its key `folded`) of the source `source` of record
  // r, under the key `source_key`, past the joins around the source.
  Nullability source_column(std::size_t r, const std::string& source_key, const ScopeSource& source_entry,
                            const ast::Identifier& name, std::string_view folded, std::uint32_t depth) {
    const ScopeRecord& rec = cx.records[r];
    const ScopeSource* source = &source_entry;
    if (source->kind == optimizer::SourceKind::Query && !source->has_scope && source->expression &&
        optimizer::aliased_joined_table(*source->expression) != nullptr)
      return joined_alias_column(r, *source, folded, depth);
    std::optional<std::size_t> child = named_source_scope(rec, source_key, *source);
    if (child || source->kind != optimizer::SourceKind::Table) {
      const std::optional<std::size_t> position = output_item(rec, source_key, *source, folded);
      // A name several outputs have is ambiguous: it is known only where
      // every one of them is the same.
      if (position == LongListIndexes::kNamedTwice)
        return child ? each_output(rec, *child, source_key, *source, folded, depth) : Nullability::Unknown;
      // Past a star kept whole the outputs' positions are not its items':
      // a star over an aliased join answers by name.
      if (position && child && has_star_item(*child))
        if (const std::optional<Nullability> through = star_over_joined_alias(*child, folded, depth)) return *through;
      if (position && child) return projection(*child, *position, depth);
      if (child)
        if (const std::optional<Nullability> through = star_over_joined_alias(*child, folded, depth)) return *through;
      if (position && *position != LongListIndexes::kNamedTwice)
        if (const ast::Values* values = values_list(*source)) return values_column(r, *values, *position, depth);
      return Nullability::Unknown;
    }
    const SchemaColumnFacts* facts = cx.column_facts();
    if (facts == nullptr || !source->expression) return Nullability::Unknown;
    const Expression& table = strip_paren(*source->expression);
    if (!table.is(K::Table)) return Nullability::Unknown;
    // A name the alias's column list gives is the table's column at its
    // position.
    const std::string* column_name = &name.name;
    std::optional<std::vector<std::string>> schema_names;
    if (!table.as<ast::TableRef>().column_aliases.empty()) {
      const auto position = output_position(source_output_columns(rec, source_key, *source), folded);
      if (!position || *position == LongListIndexes::kNamedTwice || cx.schema == nullptr) return Nullability::Unknown;
      auto names = cx.schema->schema_column_names(optimizer::table_lookup_path(table, cx.dialect));
      if (!names.ok() || *position >= names->size()) return Nullability::Unknown;
      schema_names = std::move(*names);
      column_name = &(*schema_names)[*position];
    }
    // The facts of the table the query names: asked by the path the
    // schema is asked (a quoted part exact), as "Orders" is not orders.
    std::string path_storage;
    auto fact = facts->find(optimizer::table_lookup_view(table, cx.dialect, path_storage),
                            optimizer::ascii_lower(*column_name));
    if (!fact) return Nullability::Unknown;
    if (fact->first) return Nullability::NonNull;
    if (!fact->second) return Nullability::Unknown;
    return *fact->second ? Nullability::Nullable : Nullability::NonNull;
  }

  // The nullability the outputs named `folded` of the source (reading
  // record `child`) share; unknown where they differ, or where a star left
  // whole hides them.
  Nullability each_output(const ScopeRecord& rec, std::size_t child, const std::string& source_key,
                          const ScopeSource& source, std::string_view folded, std::uint32_t depth) {
    const AnalysisContext::OutputColumns& outputs = source_output_columns(rec, source_key, source);
    std::optional<Nullability> shared;
    for (std::size_t i = 0; i < outputs.folded.size(); ++i) {
      if (outputs.folded[i] != folded) continue;
      const Nullability n = projection(child, i, depth);
      if (shared && *shared != n) return Nullability::Unknown;
      shared = n;
    }
    return shared.value_or(Nullability::Unknown);
  }

  // The VALUES list a source reads, if it reads one.
  static const ast::Values* values_list(const ScopeSource& source) {
    if (!source.expression) return nullptr;
    const Expression* e = &ast::strip_paren_annotated(*source.expression);
    if (const auto* a = e->get_if<ast::Alias>()) e = &ast::strip_paren_annotated(a->this_);
    return unwrap_query(*e).get_if<ast::Values>();
  }

  // Column `position` of a VALUES list read in record r: nullable where a
  // row's value is, never NULL where no row's value is, else unknown.
  Nullability values_column(std::size_t r, const ast::Values& values, std::size_t position, std::uint32_t depth) {
    if (values.expressions.empty() || depth > kDepthLimit) return Nullability::Unknown;
    bool all_non_null = true;
    for (const auto& row : values.expressions) {
      if (position >= row.expressions.size()) return Nullability::Unknown;
      const Nullability n =
          vantrel::with_stack_growth([&] { return expression(r, row.expressions[position], depth + 1); });
      if (n == Nullability::Nullable) return Nullability::Nullable;
      all_non_null &= n == Nullability::NonNull;
    }
    return all_non_null ? Nullability::NonNull : Nullability::Unknown;
  }

  // Whether record r's query is a SELECT with a star among its items.
  bool has_star_item(std::size_t r) const {
    const auto* select = unwrap_query_wrappers(*cx.records[r].scope->expression).get_if<ast::Select>();
    return select != nullptr && std::any_of(select->expressions.begin(), select->expressions.end(),
                                            [](const Expression& e) { return is_star_item(e); });
  }

  // The column `folded` of the query of record r when that query's items
  // are stars over a join in parentheses under an alias (a star stays
  // whole where a name repeats among the join's columns), alone or beside
  // other FROM items: the column of that name a star covers, read as the
  // name in that query; none for any other query.
  std::optional<Nullability> star_over_joined_alias(std::size_t r, std::string_view folded, std::uint32_t depth) {
    const QueryScope& scope = *cx.records[r].scope;
    const auto* select = unwrap_query_wrappers(*scope.expression).get_if<ast::Select>();
    if (select == nullptr || select->expressions.empty() || !select->from || !select->lateral_views.empty())
      return std::nullopt;
    std::size_t stars = 0;
    bool bare_star = false;
    const ast::Star* edited = nullptr;
    for (const auto& e : select->expressions) {
      const Expression& item = ast::unwrap_annotated(e);
      if (!is_star_item(item)) continue;
      if (optimizer::has_star_modifiers(item)) edited = item.get_if<ast::Star>();
      ++stars;
      bare_star |= !star_qualifier(item);
    }
    if (stars == 0 || (bare_star && stars > 1)) return std::nullopt;
    // An item of the name: the stars do not supply it alone.
    if (stars < select->expressions.size() && star_list_items(r, select->expressions).by_name.contains(folded))
      return std::nullopt;
    // A star's lists: a column left out or renamed away is no output by its
    // name, one renamed to the name is read by its old one, a replaced one
    // is the expression written for it. Which of several stars gives a
    // listed name is not told here.
    std::string renamed_from;
    // The name a column is renamed to, where a source's own column of that
    // name stays too: two outputs share it, told apart by their order only.
    std::string shared_name;
    if (edited != nullptr) {
      if (stars > 1 || !edited->except_tables.empty()) return std::nullopt;
      auto named = [&](const ast::Identifier& id) { return fold(id) == folded; };
      if (edited->rename)
        for (const auto& [from, to] : *edited->rename)
          if (named(to)) {
            renamed_from = fold(from);
            break;
          }
      if (renamed_from.empty()) {
        if (edited->except && std::any_of(edited->except->begin(), edited->except->end(), named))
          return std::nullopt;
        if (edited->rename)
          for (const auto& [from, to] : *edited->rename)
            if (named(from)) return std::nullopt;
        if (edited->replace)
          for (const auto& a : *edited->replace)
            if (named(a.alias))
              return vantrel::with_stack_growth([&] { return expression(r, a.this_, depth + 1); });
      } else {
        const bool left_out =
            (edited->except && std::any_of(edited->except->begin(), edited->except->end(), named)) ||
            (edited->rename && std::any_of(edited->rename->begin(), edited->rename->end(),
                                           [&](const auto& pair) { return named(pair.first); }));
        if (!left_out) shared_name = std::string(folded);
        folded = renamed_from;
      }
    }
    if (select->expressions.size() == 1 && select->from->expressions.size() == 1 && select->joins.empty()) {
      const Expression& from = ast::strip_paren_annotated(select->from->expressions.front());
      if (optimizer::aliased_joined_table(from) == nullptr) return std::nullopt;
      for (const auto& [key, s] : scope.sources)
        if (s.expression == &from && s.kind == optimizer::SourceKind::Query && !s.has_scope) {
          if (!shared_name.empty()) {
            const auto columns = joined_alias_columns(scope, *s.expression, cx.schema, cx.dialect);
            if (!columns || std::any_of(columns->begin(), columns->end(),
                                        [&](const JoinedAliasColumn& c) { return c.name == shared_name; }))
              return Nullability::Unknown;
          }
          return joined_alias_column(r, s, folded, depth + 1);
        }
      return std::nullopt;
    }
    bool aliased_join = false;
    for (const auto& f : select->from->expressions) aliased_join |= optimizer::aliased_joined_table(f) != nullptr;
    for (const auto& j : select->joins) aliased_join |= optimizer::aliased_joined_table(j.this_) != nullptr;
    if (!aliased_join || depth > kDepthLimit) return std::nullopt;
    // Only where every source's columns are known does the one source
    // having the name supply it: one of unknown columns may have it too.
    const ScopeRecord& rec = cx.records[r];
    const ReadSourceList sources = read_sources(scope);
    for (const auto& [key, s] : sources)
      if (!s->behind_alias && source_output_columns(rec, *key, *s).folded.empty()) return std::nullopt;
    if (!shared_name.empty())
      for (const auto& [key, s] : sources)
        if (!s->behind_alias && output_item(rec, *key, *s, shared_name)) return Nullability::Unknown;
    ast::Identifier name;
    name.name = folded;
    name.quoted = true;
    // A lone star over every source reads the name as the query would;
    // stars naming their sources, through the one star whose source has it
    // (two such stars list the name twice).
    std::optional<ast::Identifier> qualifier;
    int having = 0;
    for (const auto& e : select->expressions) {
      const Expression& item = ast::unwrap_annotated(e);
      if (!is_star_item(item)) continue;
      std::optional<ast::Identifier> q = star_qualifier(item);
      if (!q) {
        having = 1;
        break;
      }
      for (const auto& [key, s] : sources)
        if (!s->behind_alias && optimizer::qualifier_names_scope_source(*q, *s, *key, cx.dialect) &&
            output_item(rec, *key, *s, folded)) {
          ++having;
          qualifier = std::move(q);
          break;
        }
    }
    if (having != 1) return std::nullopt;
    return vantrel::with_stack_growth(
        [&] { return column(r, name, qualifier ? &*qualifier : nullptr, depth + 1); });
  }

  // A column of a join in parentheses under an alias: nullable where an
  // outer join inside extends it, else as the relation column it reads
  // its value from.
  Nullability joined_alias_column(std::size_t r, const ScopeSource& source, std::string_view folded,
                                  std::uint32_t depth) {
    const QueryScope& scope = *cx.records[r].scope;
    const auto columns = joined_alias_columns(scope, *source.expression, cx.schema, cx.dialect);
    if (!columns || depth > kDepthLimit) return Nullability::Unknown;
    const JoinedAliasColumn* found = nullptr;
    for (const auto& c : *columns) {
      if (c.name != folded) continue;
      if (found != nullptr) return Nullability::Unknown;
      found = &c;
    }
    if (found == nullptr) return Nullability::Unknown;
    return joined_alias_entry(r, *found, depth);
  }

  // The column `entry` of the join in parentheses the scope of record r
  // lists under `key`, the outer joins around the alias included: a star
  // over the alias lists its columns by position, as a name two of them
  // have cannot.
  Nullability joined_alias_star_entry(std::size_t r, const std::string& key, const JoinedAliasColumn& entry) {
    const ScopeRecord& rec = cx.records[r];
    if (const Expression* item = rec.from_join_item(key)) {
      const ast::Identifier* bound = from_item_name(*item);
      if (bound && rec.null_extended.contains(fold(*bound))) return Nullability::Nullable;
    }
    return joined_alias_entry(r, entry, 1);
  }

  // The column `entry` of a join in parentheses under an alias in record
  // r: nullable where an outer join inside extends it, else as the
  // relation column it reads its value from.
  Nullability joined_alias_entry(std::size_t r, const JoinedAliasColumn& entry, std::uint32_t depth) {
    const QueryScope& scope = *cx.records[r].scope;
    const JoinedAliasColumn* found = &entry;
    if (found->null_extended) return Nullability::Nullable;
    auto origin = [&](std::size_t at) {
      const auto& [key, column] = found->origins[at];
      const ScopeSource* relation = scope.sources.find(key);
      if (relation == nullptr) return Nullability::Unknown;
      ast::Identifier id;
      id.name = column;
      std::string plain;
      id.quoted = optimizer::name_key_for_dialect(column, cx.dialect, false, plain) != column;
      return vantrel::with_stack_growth([&] { return source_column(r, key, *relation, id, column, depth + 1); });
    };
    if (!found->either_side) return origin(found->value_origin);
    // A FULL join's merged column is NULL only where every side it may
    // come from is.
    const Nullability first = origin(0);
    for (std::size_t at = 1; at < found->origins.size(); ++at)
      if (origin(at) != first) return Nullability::Unknown;
    return first;
  }

  // `dropped`: the grouping keys of the record's SELECT that some grouping
  // set leaves NULL (null when there are none).
  Nullability expression(std::size_t r, const Expression& e, std::uint32_t depth,
                         const std::vector<const Expression*>* dropped = nullptr) {
    if (depth > kDepthLimit) return Nullability::Unknown;
    std::uint32_t working = depth + 1;
    const Expression* p = &e;
    while (true) {
      if (dropped && is_dropped_grouping_key(*p, *dropped)) return Nullability::Nullable;
      if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
      else if (p->is(K::Annotated)) p = &p->as<ast::Annotated>().this_;
      else if (p->is(K::Alias)) p = &p->as<ast::Alias>().this_;
      else if (p->is(K::Cast)) p = &p->as<ast::Cast>().this_;
      else break;
      if (++working >= kDepthLimit + 2) return Nullability::Unknown;
    }
    switch (p->kind()) {
      case K::Literal:
      case K::Boolean:
      case K::Count:
      case K::CountIf:
        return Nullability::NonNull;
      case K::Null:
        return Nullability::Nullable;
      case K::Coalesce: {
        const auto& args = p->as<ast::VarArgFunc>().expressions;
        bool all_nullable = !args.empty();
        for (const auto& a : args) {
          Nullability n = vantrel::with_stack_growth([&] { return expression(r, a, working, dropped); });
          if (n == Nullability::NonNull) return Nullability::NonNull;
          if (n != Nullability::Nullable) all_nullable = false;
        }
        return all_nullable ? Nullability::Nullable : Nullability::Unknown;
      }
      case K::Identifier:
        return column(r, p->as<ast::Identifier>(), nullptr, working);
      case K::Column: {
        const auto& c = p->as<ast::Column>();
        const auto& span = c.span ? c.span : c.name.span;
        if (span && cx.occurrences && cx.occurrences->contains({span->start(), span->end()}))
          return Nullability::Unknown;
        return column(r, c.name, c.table ? &*c.table : nullptr, working);
      }
      default:
        return Nullability::Unknown;
    }
  }

  Nullability projection(std::size_t r, std::size_t position, std::uint32_t depth) {
    // Positions are small numbers: a record's answers are kept in a list
    // by position.
    ScopeRecord& rec = cx.records[r];
    if (position < rec.nullability_answers.size())
      if (const std::optional<Nullability>& known = rec.nullability_answers[position]) return *known;
    if (depth > kDepthLimit || rec.nullability_in_progress) return Nullability::Unknown;
    rec.nullability_in_progress = true;
    Nullability answer = vantrel::with_stack_growth([&] { return projection_here(r, position, depth + 1); });
    auto& answers = rec.nullability_answers;
    if (answers.size() <= position) answers.resize(std::max(position + 1, 2 * answers.size() + 8));
    answers[position] = answer;
    rec.nullability_in_progress = false;
    return answer;
  }

  Nullability projection_here(std::size_t r, std::size_t position, std::uint32_t depth) {
    const Expression& query = unwrap_query_wrappers(*cx.records[r].scope->expression);
    if (query.is(K::Select)) {
      const auto& select = query.as<ast::Select>();
      const auto& items = select.expressions;
      if (position >= items.size()) return Nullability::Unknown;
      std::optional<std::vector<const Expression*>>& kept = cx.records[r].dropped_keys;
      if (!kept) kept = dropped_grouping_keys(select);
      // Read in place: the records stay where they are.
      const std::vector<const Expression*>& dropped = *kept;
      if (dropped.empty()) return expression(r, items[position], depth);
      if (item_is_dropped_grouping_key(select, position, dropped)) return Nullability::Nullable;
      return expression(r, items[position], depth, &dropped);
    }
    if (const auto* values = query.get_if<ast::Values>()) return values_column(r, *values, position, depth);
    if (!(query.is(K::Union) || query.is(K::Intersect) || query.is(K::Except))) return Nullability::Unknown;
    const auto branches = cx.records[r].branch_children;
    if (branches.size() != 2) return Nullability::Unknown;
    auto info = optimizer::set_operation_info(query, cx.dialect);
    if (!info.ok()) return Nullability::Unknown;
    std::optional<std::size_t> left = position, right = position;
    if (*info) {
      if (position >= (*info)->size()) return Nullability::Unknown;
      left = (**info)[position].left;
      right = (**info)[position].right;
    }
    Nullability l = left ? projection(branches[0], *left, depth) : Nullability::Nullable;
    Nullability rr = right ? projection(branches[1], *right, depth) : Nullability::Nullable;
    if (query.is(K::Union)) {
      if (l == Nullability::Nullable || rr == Nullability::Nullable) return Nullability::Nullable;
      if (l == Nullability::NonNull && rr == Nullability::NonNull) return Nullability::NonNull;
      return Nullability::Unknown;
    }
    if (query.is(K::Intersect)) {
      if (l == Nullability::NonNull || rr == Nullability::NonNull) return Nullability::NonNull;
      if (l == Nullability::Nullable && rr == Nullability::Nullable) return Nullability::Nullable;
      return Nullability::Unknown;
    }
    return l;
  }
};

}  // namespace

Nullability projection_nullability(AnalysisContext& cx, std::size_t record, std::size_t position,
                                   std::uint32_t depth) {
  return Inference{cx}.projection(record, position, depth);
}

Nullability joined_alias_column_nullability(AnalysisContext& cx, std::size_t record, const std::string& key,
                                            const JoinedAliasColumn& column) {
  return Inference{cx}.joined_alias_star_entry(record, key, column);
}

}  // namespace varilex::analysis


// The scope of the column-use collector (column_use_collector.cpp): what the
// references of one visited scope resolve against, and the joins in
// parentheses whose conditions see only their own relations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/analysis/column_uses_internal.h"
#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::analysis {

// The joins in parentheses of a SELECT that have conditions: their
// conditions, and the queries in them, read that join's relations only (an
// aliased join among them by its alias), never the items beside it.
struct ParenJoinViews {
  using Relations = std::unordered_set<const optimizer::ScopeSource*>;
  struct Join {
    const ast::JoinedTable* join = nullptr;
    // The nodes that stand for its relations as its conditions see them.
    std::unordered_set<const Expression*> nodes;
    // Those of the scope's sources, listed on first use (the sources are
    // ready by then).
    std::optional<Relations> relations;
    // What its own USING and NATURAL joins merge, planned on first use.
    std::optional<std::optional<optimizer::JoinMerges>> merges;
  };
  std::vector<Join> joins;
  // Every node of a join's conditions, the queries in them included, with
  // that join's place in `joins`.
  std::unordered_map<const Expression*, std::size_t> nodes;
  // The entry of the join `join`, its relations listed; null for a join
  // with neither conditions nor USING or NATURAL joins.
  Join* of_join(const ast::JoinedTable* join, const optimizer::QueryScope& scope) {
    for (Join& j : joins)
      if (j.join == join) return list_relations(j, scope);
    return nullptr;
  }
  Join* list_relations(Join& join, const optimizer::QueryScope& scope) {
    if (!join.relations) {
      join.relations.emplace();
      for (const auto& [key, source] : scope.sources)
        if (optimizer::read_by_one_of(source, join.nodes)) join.relations->insert(&source);
    }
    return &join;
  }
  // The join whose conditions hold `node`, its relations listed; null for
  // a node of no such condition.
  Join* of(const Expression* node, const optimizer::QueryScope& scope) {
    auto it = nodes.find(node);
    if (it == nodes.end()) return nullptr;
    return list_relations(joins[it->second], scope);
  }
};

// One visited scope: what its references resolve against.
struct UseScope {
  std::string path;
  // Sources of the written query (empty when nothing here needs them): a
  // prebuilt scope when there is one, else its own.
  const optimizer::QueryScope* shared = nullptr;
  // The query those sources belong to (a prebuilt scope may be the tree's
  // own, whose expression wraps it).
  const Expression* shared_query = nullptr;
  // Made only where a scope of its own is needed (a join condition's):
  // a scope that needs no sources reads none.
  std::unique_ptr<optimizer::QueryScope> own;
  const optimizer::QueryScope& resolution() const { return shared != nullptr ? *shared : own ? *own : no_sources(); }
  const Expression& query() const { return shared != nullptr ? *shared_query : *own->expression; }
  static const optimizer::QueryScope& no_sources() {
    static const optimizer::QueryScope none;
    return none;
  }
  optimizer::Resolver* shared_resolver = nullptr;
  // Whether the lineage of the analysed scope is read (not when nothing
  // here resolves), and the scope's order of visit, which names it then.
  bool traced = false;
  std::uint32_t id = 0;
  // Over `resolution`, made on first use.
  std::unique_ptr<optimizer::Resolver> resolver;
  // The sets of the sources that are no schema tables.
  // Each set stays put; no room is taken before the first (a deque would
  // take some for every scope).
  std::vector<std::unique_ptr<ColumnNameSet>> own_names;
  // Every source, in order, with its column names normalised (null when
  // they cannot all be named), read on first use: each reference of the
  // scope reads this list instead of looking every source up again.
  struct NamedSource {
    const std::string* key;
    const optimizer::ScopeSource* source;
    const ColumnNameSet* names = nullptr;
    // The schema table's columns `names` are, if they are a table's.
    const SchemaTableColumns* table = nullptr;
    bool named = false;
    // The key's place in the names of the uses, once a read names it.
    std::optional<std::uint32_t> interned{};
    // The key's match key, once a qualifier was compared with it: the key
    // itself when it is one, else its folding, kept in `match_storage`.
    const std::string* match_key = nullptr;
    std::string match_storage{};
    // The next source of the same match key, once the scope's sources are
    // indexed by their match keys (kNoSource: none).
    std::size_t next_same_key = kNoSource;
    // 1 + the place of the last join that names the source, once a join
    // condition of the scope was read; 0 when no join names it.
    std::size_t named_by_join = 0;
    // Within a join in parentheses (relation_named): the match key of the
    // name it was written under, quoted as written, once asked.
    std::optional<std::string> written_key{};
    // On a side a semi or anti join hides: outside that join's condition
    // no name is its column, and no qualifier names it.
    bool semi_joined = false;
  };
  static constexpr std::size_t kNoSource = static_cast<std::size_t>(-1);
  std::vector<NamedSource> sources;
  bool sources_listed = false;
  bool sources_named = false;
  // Once named: 1 + the place of the last source whose names are known (0:
  // none is).
  std::size_t named_end = 0;
  // Of a scope of many sources (a FROM list of thousands of tables) that
  // many qualifiers are looked up in: the first source of each match key,
  // keyed by the keys held in `sources`, made once the lookups pass a few.
  std::uint32_t qualifier_lookups = 0;
  std::unique_ptr<optimizer::OrderedMap<std::size_t, std::string_view>> sources_by_match_key;
  // Of a scope of many sources that many qualifiers naming none of them
  // are looked up in (is the qualifier a column?): the sources listing
  // each column name, in order, made once the lookups pass a few.
  std::uint32_t field_lookups = 0;
  using ColumnSources =
      std::unordered_map<std::string_view, std::vector<std::size_t>, optimizer::NameHash, optimizer::NameEqual>;
  std::unique_ptr<ColumnSources> sources_by_column;
  // Of a scope of many sources: the sources of each query read with no
  // column list, in order, made on the first question which reads it.
  std::unique_ptr<std::unordered_map<const Expression*, std::vector<std::size_t>>> sources_by_query;
  // While a join condition is read: the sources it sees are those no join
  // after its own names (named_by_join at most this); all sources else.
  // named_by_join is set once, on the first join condition: each condition
  // reads the scope's one list of sources, no copy of those before it.
  std::size_t visible_joins = kNoSource;
  bool joins_named = false;
  // While a condition of a join in parentheses, or a query in one, is read:
  // the sources it sees, that join's relations; all sources else.
  ParenJoinViews::Join* only = nullptr;
  // While the condition of a semi or anti join is read: its relation is
  // seen by bare names too.
  bool in_semi_condition = false;
  bool visible(const NamedSource& source) const {
    return source.named_by_join <= visible_joins && (only == nullptr || only->relations->contains(source.source));
  }

  // Made only for a SELECT with a join in parentheses that has a condition
  // or a USING or NATURAL join.
  std::unique_ptr<ParenJoinViews> paren_joins;
  // The select items' output names folded for the dialect (two names match
  // exactly when their foldings are equal), made on first use.
  // Each key is the output's name itself where that is its key, else its
  // own folding (room for all is taken first: the keys do not move).
  struct FoldedOutput {
    const std::string* key = nullptr;
    std::string own;
  };
  std::optional<std::vector<FoldedOutput>> folded_outputs;
  // A long select list's positions of each folded output name, so that a
  // name is not compared with every output again per reference.
  std::unordered_map<std::string, std::vector<std::size_t>, optimizer::NameHash, optimizer::NameEqual> output_positions;
  // The places of the select list's stars, with the folded outputs.
  std::vector<std::size_t> star_items;
  // The outputs the stars of the list name themselves (RENAME's new names,
  // REPLACE's aliases), with the folded outputs: each is the column the
  // rename reads, or what the replacing expression reads, of the star's
  // sources. A set operation's are its leftmost SELECT's, which names its
  // outputs.
  struct StarOutput {
    std::string key;
    const ast::Star* star = nullptr;
    // The renamed column; the replacing expression, for a replaced column
    // (renamed or not).
    const ast::Identifier* renamed = nullptr;
    // The source a qualified RENAME name (DuckDB: t.b) takes the column
    // from; else the star's own qualifier, if any, tells.
    const ast::Identifier* renamed_source = nullptr;
    const Expression* replacing = nullptr;
    // A replaced column that keeps its name: the star's sources have a
    // column of that name.
    bool source_name = false;
  };
  std::vector<StarOutput> star_outputs;
  // Past a few star outputs, the places of each name among them.
  std::unordered_map<std::string, std::vector<std::size_t>, optimizer::NameHash, optimizer::NameEqual>
      star_output_positions;
  // How many outputs of each name the list's stars stand for, made when a
  // name first meets a star output: a star whose sources' columns are all
  // known counts its columns as its lists leave them, any other the names
  // its lists give.
  std::optional<std::unordered_map<std::string, std::size_t, optimizer::NameHash, optimizer::NameEqual>>
      star_column_names;
  // What the SELECT's USING and NATURAL joins merge, planned over its
  // sources' names on first use (none without such a join).
  std::optional<std::optional<optimizer::JoinMerges>> join_merges;
  // The subquery child scopes, written form, for scalar subqueries.
  std::vector<const Expression*> subqueries;
};

}  // namespace varilex::analysis

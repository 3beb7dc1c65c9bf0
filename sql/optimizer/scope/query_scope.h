// Query scopes: one query with the relations it reads (its sources) and the
// scopes of the queries nested in it. Column qualification, the resolver,
// lambda binding and (later) validation and analysis work scope by scope.
//
// A scope tree points into the query tree it was built over and copies
// nothing of it: that tree must outlive the scopes and keep its nodes where
// they are while they point into it. The few nodes a scope builds itself (a
// CTE as a node of its own, a query with its WITH taken out) are held by
// `owner`, shared by every scope and source that points into them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/scope/cte_map.h"
#include "sql/optimizer/scope/scope_source.h"

namespace varilex::optimizer {

enum class ScopeKind : std::uint8_t {
  Root = 0,
  Subquery = 1,
  DerivedTable = 2,
  Cte = 3,
  SetOperand = 4,
  LateralSubquery = 5,
};

struct QueryScope {
  QueryScope() = default;
  // A scope that sees the CTEs `ctes` sees; its tables name CTEs by the
  // rules of `dialect`.
  QueryScope(CteMap ctes, DialectType dialect) : cte_sources(std::move(ctes)), dialect(dialect) {}

  // The scope's query; never null once built.
  const Expression* expression = nullptr;
  // Keeps `expression` alive when the scope built it.
  std::shared_ptr<const Expression> owner;
  SourceMap sources;
  SourceMap lateral_sources;
  // The CTEs visible here. The child scopes start from the same entries;
  // what one adds, the others do not see.
  CteMap cte_sources;
  std::vector<std::string> outer_columns;
  std::vector<QueryScope> subquery_scopes;
  std::vector<QueryScope> derived_table_scopes;
  std::vector<QueryScope> cte_scopes;
  std::vector<QueryScope> lateral_scopes;
  std::vector<QueryScope> set_operand_scopes;
  bool can_be_correlated = false;
  // Whether its SELECT has a semi or anti join (has_semi_joined_source),
  // which hides a side from the rest of the SELECT (semi_joined_sources).
  bool semi_joins = false;
  ScopeKind kind = ScopeKind::Root;
  // Whose identifier rules tie a table name to a CTE (cte_name_matches);
  // every scope of a tree has its root's.
  DialectType dialect = kNoDialect;
};

// A root scope over `expression`, with nothing collected; `owner`, when
// given, keeps the node alive.
QueryScope new_query_scope(const Expression& expression, std::shared_ptr<const Expression> owner,
                           DialectType dialect);

// The whole scope tree of `expression`, whose CTE map starts with the
// entries of `initial_ctes`. `dialect` decides which tables name which CTEs;
// with none, the default rules (unquoted names folded, quoted ones exact).
QueryScope build_query_scope_with_schema(const Expression& expression, const SourceMap& initial_ctes,
                                         DialectType dialect);
QueryScope build_query_scope_no_schema(const Expression& expression, DialectType dialect);
// The same (with no CTEs to start from) over a tree whose outermost WITH
// is read afterwards only through the scopes: each of its CTE records is
// moved into the node built for it instead of copied, leaving an empty
// record (no name, a Null query) in its list. Nested WITH clauses are
// copied as usual, since walks over whole expressions still read them.
// With `projections_only`, a SELECT's subqueries get scopes only where its
// select items, FROM calls and lateral views hold them, not where its other
// clauses (ON, WHERE, GROUP BY, HAVING, ORDER BY ...) do: for a reader of
// the projections alone, whose lineage never steps into those.
QueryScope build_query_scope_taking_ctes(Expression& expression, DialectType dialect, bool projections_only = false);
// Moves the CTE records build_query_scope_taking_ctes took from
// `expression` back into its WITH; `scope` (built by that call) is left with
// empty records and must not be read again.
void give_back_taken_ctes(QueryScope& scope, Expression& expression);

// The scope of the query proper of `parent`'s expression (looking through
// subquery, alias, CTE, PREPARE, parentheses and CREATE TABLE ... AS), with
// the parent's sources less the CTEs that query does not name, and no child
// scopes.
QueryScope build_query_scope(const QueryScope& parent);
// The same scope over the query proper in its place, its WITH (if any) kept:
// for readers of the query's own clauses, which never read the WITH, it
// saves the copy.
QueryScope build_query_scope_in_place(const QueryScope& parent);
// The query proper of `parent`'s expression, which build_query_scope_in_place
// builds its scope over.
const Expression& scope_query_proper(const QueryScope& parent);
// Whether build_query_scope_in_place(parent) would list `parent`'s own
// sources, all of them in the same order: its query names every CTE source
// of `parent`. `parent` then serves in its place for readers of the sources
// and of the query proper (scope_query_proper).
bool query_names_every_cte_source(const QueryScope& parent);
// build_query_scope_in_place(parent), unless query_names_every_cte_source
// holds (then null: `parent` serves), with one walk of the query for both.
std::optional<QueryScope> build_query_scope_in_place_unless_same(const QueryScope& parent);
// The scope of `query` in the context of `parent`: the parent's sources
// without the CTE sources that `query` does not name; CTE map shared.
QueryScope derive_query_scope(const QueryScope& parent, const Expression& query,
                              std::shared_ptr<const Expression> owner = nullptr);

// What build_query_scope(build_query_scope_with_schema(select, ctes)) gives
// for a SELECT without a WITH clause, without building child scopes: the
// flat scope the qualification pass needs at each query level. Its
// expression is left null (the caller holds the query).
QueryScope build_flat_query_scope(const Expression& select, CteMap ctes, DialectType dialect);

// Fills `scope` from `query` by the per-kind rules (sources, CTEs, child
// scopes of derived tables, subqueries and set operands).
void collect_scope(const Expression& query, QueryScope& scope);

// A child of `parent` over `expression` (held by `owner` when given): shares
// the parent's CTE map and is correlated when the parent is or the kind is a
// (lateral) subquery.
QueryScope new_child_scope(const QueryScope& parent, const Expression& expression, ScopeKind kind,
                           std::vector<std::string> outer_columns = {},
                           std::shared_ptr<const Expression> owner = nullptr);

// Adds the CTE node `cte` as a source to the CTE map, and to the sources
// under the key the map filed it under; an earlier CTE its name matches under the scope's
// dialect is hidden from the map.
void add_cte_source(QueryScope& scope, std::shared_ptr<const Expression> cte);

// Whether a CTE of `with` whose query names it reads itself: RECURSIVE is
// written, or the dialect reads a CTE's own name in its query as the CTE
// without that word (T-SQL, Oracle, Snowflake and SQLite).
bool with_may_recurse(const ast::With& with, DialectType dialect);
// Whether a table of `cte`'s query (without schema or catalog) names the
// CTE under the dialect's rules.
bool cte_names_itself(const ast::Cte& cte, DialectType dialect);
// Whether `cte` of `with` reads itself.
inline bool cte_reads_itself(const ast::With& with, const ast::Cte& cte, DialectType dialect) {
  return with_may_recurse(with, dialect) && cte_names_itself(cte, dialect);
}
// Whether `with` is recursive: RECURSIVE is written, or a CTE of it reads
// itself.
bool with_is_recursive(const ast::With& with, DialectType dialect);

// The name a PIVOT or UNPIVOT item is read under: its alias, else the pivoted
// input's alias or table name, else "_0".
std::string pivot_source_name(const Expression& pivot_or_unpivot);

// The join in parentheses `item` is, under an alias of its own or one with
// a column list around it; null for any other item.
const ast::JoinedTable* aliased_joined_table(const Expression& item);
// The join in parentheses `item` is, under an alias or not; null for any
// other item.
const ast::JoinedTable* paren_joined_table(const Expression& item);
ast::JoinedTable* paren_joined_table(Expression& item);

// The nodes that stand for the relations of the join in parentheses `jt` as
// its conditions see them: each relation's item, with the parentheses around
// it; an aliased join in parentheses among them by its alias only.
std::unordered_set<const Expression*> paren_join_relation_nodes(const ast::JoinedTable& jt);
// Whether `source` is read by one of `nodes` (paren_join_relation_nodes):
// told by the item that reads it, the same for a table, a CTE, a derived
// table, VALUES, a LATERAL subquery and a table function.
inline bool read_by_one_of(const ScopeSource& source, const std::unordered_set<const Expression*>& nodes) {
  const Expression* item = source.item != nullptr ? source.item : source.expression;
  return item != nullptr && nodes.contains(item);
}

// The sources of `scope` that the semi and anti joins of `select` (the
// scope's SELECT) hide: a LEFT (or plain) one's joined relation, a RIGHT
// one's left side (the FROM items and the joins before it). Their columns
// are read in the join's own condition only (and, for a left side, in the
// conditions before it), never by the rest of the SELECT. Empty for most
// SELECTs.
std::unordered_set<std::string> semi_joined_sources(const QueryScope& scope, const ast::Select& select);
// What a query nested in `select` (the scope's SELECT, which has a semi or
// anti join) sees of it outside the conditions that read the hidden sides:
// `scope` without them, as a shallow copy (no child scopes).
QueryScope without_semi_joined_sources(const QueryScope& scope, const ast::Select& select);
// Whether `query` (a nested query's node) stands in the condition of one of
// `select`'s joins that reads the sides its semi and anti joins hide
// (condition_reads_semi_joined): there it sees them.
bool in_condition_reading_semi_joined(const ast::Select& select, const Expression& query);
// Whether one of `select`'s joins is a semi or anti join.
bool has_semi_joined_source(const ast::Select& select) noexcept;
// Whether the condition of join `i` of a SELECT's `joins` reads the
// sources semi_joined_sources names (as any join's condition, the
// relations of the other joins are not told apart there): a semi or anti
// join's own, and those of the joins before one hiding its left side.
// `visible_from`: ast::joins_visible_from of the joins.
bool condition_reads_semi_joined(const std::vector<ast::Join>& joins, std::size_t i,
                                 std::size_t visible_from) noexcept;
// The same, the joins read here.
bool condition_reads_semi_joined(const std::vector<ast::Join>& joins, std::size_t i) noexcept;

// The name a ROWS FROM item is read under: its alias, else its first
// call's function name.
std::string rows_from_source_name(const ast::RowsFrom& rows_from);

// The name a MATCH_RECOGNIZE item is read under: its alias, else its
// input's alias or table name, else the empty name.
std::string match_recognize_source_name(const Expression& match_recognize);

// The input a PIVOT, UNPIVOT or MATCH_RECOGNIZE item reads, parentheses
// stripped (another such item where they are chained); null for any other
// node and for a MATCH_RECOGNIZE without one.
const Expression* table_operator_input(const Expression& item);

// The columns a MATCH_RECOGNIZE gives besides its input's, which ALL ROWS
// PER MATCH keeps (`keeps_input`): the partition columns (ONE ROW PER
// MATCH, the default) and the measures, by the names written for them.
// None when one has no name.
struct MatchRecognizeOutputs {
  bool keeps_input = false;
  std::vector<const ast::Identifier*> names;
};
std::optional<MatchRecognizeOutputs> match_recognize_outputs(const ast::MatchRecognize& match_recognize);
// The names of a MATCH_RECOGNIZE's pattern variables as written: the words
// of its PATTERN (quantifiers, anchors and PERMUTE aside) and the names
// DEFINE gives.
std::vector<std::string> match_recognize_pattern_variables(const ast::MatchRecognize& match_recognize);

// The identifier that names source `name` of `scope`, quoted as the query
// wrote it (a name that is no plain identifier is always quoted).
ast::Identifier scope_source_identifier(const QueryScope& scope, const std::string& name);
// The quoting scope_source_identifier gives `source`, an entry of a scope
// named `name`: for a caller that holds the entry, no lookup of it by name
// and no identifier built.
bool scope_source_quoted(const ScopeSource& source, std::string_view name);
// Whether the FROM item `item` was written with the name `name` quoted: the
// quoting of its alias, or of a table's name without one, when that is
// `name`; false otherwise.
bool item_name_quoted(const Expression& item, std::string_view name);
// Whether `qualifier` names the source `source` of key `key`: its name as
// the query wrote it, quoted or plain, compared by qualifier_names_source
// (names.h). The one rule validation, qualification and the analysis tie a
// qualifier to a source by.
bool qualifier_names_scope_source(const ast::Identifier& qualifier, const ScopeSource& source, std::string_view key,
                                  DialectType dialect);
// How named_scope_source settles a qualifier that names more than one
// source (names the dialect takes for one, which a query it accepts does not
// repeat).
enum class NamedSourcePick : std::uint8_t {
  // The source keyed by the qualifier's own text, else the first named in
  // the scope's order.
  OwnKeyThenFirst,
  // The source keyed by the qualifier's own text, else the only one named:
  // none when two are.
  OwnKeyThenSole,
  // The first named in the scope's order.
  First,
};
// A source of a scope with its key (both null when there is none).
struct NamedScopeSource {
  const std::string* key = nullptr;
  const ScopeSource* source = nullptr;
};
// The source of `scope` that `qualifier` names (qualifier_names_scope_source),
// picked as `pick` says.
NamedScopeSource named_scope_source(const QueryScope& scope, const ast::Identifier& qualifier, DialectType dialect,
                                    NamedSourcePick pick);
// The first of `keys`, in their order, that is a source of `scope` named by
// `qualifier`; null when none is. For a caller that reads only some sources.
const std::string* named_scope_source_among(const QueryScope& scope, std::span<const std::string> keys,
                                            const ast::Identifier& qualifier, DialectType dialect);
// The name a source of key `key` was written under, quoted as written: the
// key without the mark a second item of the name gets (source_key.h), its
// quoting that of the item reading it (a CTE's, the table naming it).
ast::Identifier written_source_identifier(const ScopeSource& source, std::string_view key);

// The wrapper-stripping helpers live with the tree so every layer shares
// them; the optimizer keeps its names for them.
using ast::strip_paren;
using ast::strip_paren_annotated;
using ast::unwrap_annotated;

// A FROM or JOIN item without the parentheses, aliases and comment wrappers
// around it. Inline: it is asked of every item of every SELECT.
inline const Expression& strip_paren_alias(const Expression& item) {
  const Expression* p = &item;
  while (p->is(ExpressionKind::Paren) || p->is(ExpressionKind::Alias) || p->is(ExpressionKind::Annotated)) {
    if (p->is(ExpressionKind::Paren)) p = &p->as<ast::Paren>().this_;
    else if (p->is(ExpressionKind::Alias)) p = &p->as<ast::Alias>().this_;
    else p = &p->as<ast::Annotated>().this_;
  }
  return *p;
}
// Whether an item (stripped by strip_paren_alias) is a call, UNNEST or a
// table function, whose arguments are expressions of the SELECT it is in.
inline bool is_table_call(const Expression& item) {
  return item.is(ExpressionKind::Unnest) || item.is(ExpressionKind::Function);
}

// Whether `query` is a PIVOT written as a statement (DuckDB's PIVOT t ON ...
// USING ...): a PIVOT with no FOR fields, which reads its input as its one
// FROM item.
bool is_statement_pivot(const Expression& query);

// The UNNEST (bare, aliased or under LATERAL) a FROM or JOIN item is, if any.
const ast::UnnestFunc* item_unnest(const Expression& item);
// Whether source `name` of `scope` is a BigQuery UNNEST's alias, which names
// the element itself (v.f reads a field of v), not a table.
bool names_unnest_value(const QueryScope& scope, std::string_view name, DialectType dialect);

}  // namespace varilex::optimizer

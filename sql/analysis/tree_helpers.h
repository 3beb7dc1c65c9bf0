// Small questions the analysis stages ask of the tree, answered once.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::analysis {

enum class SourceKind : std::uint8_t;
struct ProjectionSource;
struct LineageColumnRef;

using ast::strip_paren;

// The query a scope's expression stands for: Subquery, Alias, Cte, Paren,
// Annotated and Prepare looked through, CREATE TABLE to its AS query.
const Expression& unwrap_query_wrappers(const Expression& e);

// The leftmost SELECT (through Annotated, Subquery, Paren and the left
// operands of set operations); null when the descent ends elsewhere.
const Expression* leftmost_select(const Expression& e);

// The name a FROM item or join target is written under: a table's alias,
// else its name; a subquery's alias; an Alias's, a CTE's or a join in
// parentheses' alias. Read in place; null when the item has none.
const ast::Identifier* from_item_name(const Expression& item);

// The name a source is recorded under in its scope: a CTE's own name (a
// CTE may be read under an alias); none for every other source.
std::optional<std::string> recorded_source_name(const optimizer::ScopeSource& s);

// The sources a scope's query reads: its sources less the CTEs its WITH
// clause defines but its FROM and JOIN items do not name. Each key is the
// scope's own (the list lives no longer than the scope): no copy of it.
using ReadSourceList = std::vector<std::pair<const std::string*, const optimizer::ScopeSource*>>;
ReadSourceList read_sources(const optimizer::QueryScope& scope);

// A scope with the sources it reads, listed on first need: a stage that
// asks per column (an unqualified one reads the list) lists them once.
class ScopeReads {
 public:
  explicit ScopeReads(const optimizer::QueryScope& scope) : scope_(&scope) {}
  const optimizer::QueryScope& scope() const { return *scope_; }
  const ReadSourceList& sources() {
    if (!list_) list_ = read_sources(*scope_);
    return *list_;
  }
  // Whether the source keyed `key` is on a side a semi or anti join of the
  // scope's SELECT hides (optimizer::semi_joined_sources): outside that
  // join's condition a qualifier names no source by it.
  bool hidden_by_semi_join(const std::string& key) { return scope_->semi_joins && semi_hidden(key); }

 private:
  bool semi_hidden(const std::string& key);
  const optimizer::QueryScope* scope_;
  std::optional<ReadSourceList> list_;
  std::optional<std::unordered_set<std::string>> semi_hidden_;
};

// The qualifiers of the columns marked (+) in a SELECT's WHERE clause: an
// old-style outer join, each naming a source extended with NULLs (a nested
// query's marks are its own).
std::vector<const ast::Identifier*> join_marked_qualifiers(const ast::Select& s);

// The analysis kind of a source of the scope model.
SourceKind analysis_source_kind(const optimizer::ScopeSource& s);

// The table a source reads when it is a plain one of its scope (no query of
// its own, no column list given by its alias); else null.
const Expression* plain_table_source(const optimizer::ScopeSource& source);
// A column of such a source traces to that table's column and nothing else,
// in one step that is no expression: the source that trace ends in, resolved,
// written into `out` from the scope's entry without tracing (its column and
// the flags of how it is read left as they are). False, `out` untouched, for
// any other source.
bool plain_table_column_source(const optimizer::ScopeSource& source, ProjectionSource& out);
// The column `ref` reads of `source` when that is such a source, added to
// `out` unless there already: read qualified, with the column as written
// (its quoting kept, for the schema's list to be searched as written).
// False, `out` as it is, for no source or any other, or when the qualifier
// does not name the source by the dialect's rule.
bool add_plain_table_column(const optimizer::ScopeSource* source, const LineageColumnRef& ref, DialectType dialect,
                            std::vector<ProjectionSource>& out);

}  // namespace varilex::analysis

namespace varilex::analysis {

// The GROUP BY keys of a SELECT that some grouping set leaves out (ROLLUP,
// CUBE, GROUPING SETS, WITH ROLLUP or WITH CUBE): the rows of that set hold
// NULL for them whatever the column allows. Empty for a plain GROUP BY.
std::vector<const Expression*> dropped_grouping_keys(const ast::Select& s);

// Whether `e`, read in the select list, is one of those keys: the same
// expression, or a column of the key's name (qualifiers not compared, so a
// doubt leans to NULL).
bool is_dropped_grouping_key(const Expression& e, const std::vector<const Expression*>& keys);

// Whether select item `position` is one of those keys by the item's own
// name or position (GROUP BY ROLLUP(x) naming the item's alias x, or
// ROLLUP(1) its place), or by its expression.
bool item_is_dropped_grouping_key(const ast::Select& s, std::size_t position,
                                  const std::vector<const Expression*>& keys);

}  // namespace varilex::analysis

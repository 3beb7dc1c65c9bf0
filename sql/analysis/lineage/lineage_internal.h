// What the parts of the lineage trace share (tracer.cpp, lineage_context.cpp,
// star_projection.cpp, table_function_columns.cpp): name keys, the output
// slots of a projection list, star projection and table-function columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/scope_source.h"

namespace varilex::analysis {

inline std::string normalize(std::string_view name, DialectType dialect) {
  return optimizer::normalize_name_for_dialect(name, dialect, false);
}

// The same form of `name`, read in place when the name is in it already
// (most are), else written into `storage`.
inline std::string_view name_key(std::string_view name, DialectType dialect, std::string& storage) {
  return optimizer::name_key_for_dialect(name, dialect, false, storage);
}

// The same for a name that may have been written quoted: a quoted one is
// matched by the dialect's rule for quoted names (most keep their case).
inline std::string_view name_key(std::string_view name, bool quoted, DialectType dialect, std::string& storage) {
  return optimizer::identifier_key_view(name, quoted, dialect, storage);
}
inline std::string_view name_key(const ast::Identifier& id, DialectType dialect, std::string& storage) {
  return name_key(id.name, id.quoted, dialect, storage);
}
inline std::string normalize(std::string_view name, bool quoted, DialectType dialect) {
  std::string storage;
  return std::string(name_key(name, quoted, dialect, storage));
}

// A column reference `table.name` (no qualifier when `table` is null),
// made straight into its node; `table_quoted` keeps a qualifier quoted, so
// that it names its source where quoted names keep their case.
inline Expression make_column(std::string_view name, const std::string_view* table, bool quoted = false,
                       bool table_quoted = false) {
  ast::Column c;
  c.name.name = name;
  c.name.quoted = quoted;
  if (table != nullptr) {
    c.table.emplace().name = *table;
    c.table->quoted = table_quoted;
  }
  return Expression::make(ExpressionKind::Column, std::move(c));
}

// The name a CTE source was defined under, read in place; null for other
// sources.
inline const std::string* recorded_name_in_place(const optimizer::ScopeSource& s) {
  if (s.expression && s.expression->is(ExpressionKind::Cte)) return &s.expression->as<ast::Cte>().alias.name;
  return nullptr;
}

// A shared leaf's key hashed, for a scope's index of its leaves.
inline std::size_t shared_leaf_hash(const optimizer::ScopeSource* s, std::string_view given, std::string_view column) {
  const std::size_t h = std::hash<std::string_view>{}(column);
  return h ^ (std::hash<std::string_view>{}(given) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)) ^
         std::hash<const optimizer::ScopeSource*>{}(s);
}

// ---- star projection (star_projection.cpp) ----

// One output position of a projection list.
struct ProjectionSlot {
  enum class Kind : std::uint8_t { Named, Unnamed, Star } kind;
  std::string name;
  std::optional<ast::Identifier> qualifier;
  bool exact = true;
  std::size_t position = 0;
  std::size_t projection = 0;
  // A named slot's name was written quoted.
  bool quoted = false;
};

// Each item of a projection list (through Annotated) with whether it is a
// star, whether no star comes before it, its output position while none
// has, and its index in the list.
template <typename Visit>
void each_projection_slot(const std::vector<Expression>& projections, Visit&& visit) {
  std::size_t p = 0;
  bool exact = true;
  for (std::size_t i = 0; i < projections.size(); ++i) {
    const Expression* e = &ast::unwrap_annotated(projections[i]);
    const bool star = is_star_item(*e);
    visit(*e, star, exact, p, i);
    if (star) exact = false;
    else if (exact) ++p;
  }
}


std::vector<ProjectionSlot> projection_slots(const std::vector<Expression>& projections);

vantrel::Err<SqlError> not_found(const LineageTarget& t, ResolveFailure f = ResolveFailure::NotFound);

// How many of a source's columns have the name looked up (`name`, quoted
// or not); none where its columns are not known.
using ColumnCount = std::function<std::optional<std::size_t>(const SelectSource&, std::string_view, bool)>;

// The projection of a SELECT with stars that supplies `target` (an item of
// the query), or a column reference synthesised into `synthesized` for a
// name that only one star's source can supply. Where the stars cover more
// than one source, `count` (when given) tells which of them have the name:
// one source having it once, every other known not to, supplies it.
vantrel::Result<const Expression*, SqlError> resolve_select_projection(const Expression& query,
                                                                       const LineageTarget& target,
                                                                       DialectType dialect,
                                                                       std::optional<std::size_t>* index_out,
                                                                       std::optional<Expression>& synthesized,
                                                                       const ColumnCount* count = nullptr);

// Which sources a star covers: all, or those the qualifier names.
bool star_covers(const std::optional<ast::Identifier>& qualifier, const std::string& key, const optimizer::ScopeSource& s,
                 DialectType dialect);

// ---- table-function columns (table_function_columns.cpp) ----

// Whether a table-function source gives `column`. A LATERAL's column list
// names its columns as the dialect reads names: a quoted one matches only in
// its own letter case.
bool virtual_source_has_column(const optimizer::ScopeSource& s, const std::string& column, DialectType dialect);

// The type of a column an UNNEST-shaped source produces, where the tree
// knows it.
std::optional<ast::DataType> virtual_column_type(const optimizer::ScopeSource& s, const std::string& column);

// The number of select items of a query's leftmost SELECT, which a set
// operation's columns follow; 0 when there is none.
std::size_t output_count(const Expression& query);

// ---- the columns of a PIVOT and UNPIVOT (pivot_columns.cpp) ----

// The names of the columns a PIVOT generates: value, then aggregation.
std::vector<std::string> pivot_generated_names(const ast::Pivot& p);
std::vector<std::string> pivot_generated_names(const ast::Pivot& p, const std::vector<std::string>& values);
std::vector<LineageColumnRef> unpivot_entry_sources(const Expression& raw);

// ---- the columns of a table function's arguments (table_function_columns.cpp) ----

// Of an UNNEST over several arrays whose column list names its columns
// (UNNEST(a, b) AS z(x, y)), the array `column` is read from: x from a,
// y from b. None for any other source, or a column past the arrays (an
// ordinality column).
const Expression* unnest_array_of(const Expression& source, std::string_view column);
// Of a ROWS FROM (or a call whose alias defines its columns), the call
// that makes `column`: f(x) for p of ROWS FROM (f(x) AS (p INT, q TEXT), g(y)). None for the ordinality
// column (numbering the rows of all the calls) or a name it does not give.
// Names are compared by the dialect's keys: "P" and p are two columns.
const Expression* rows_from_call_of(const Expression& source, std::string_view column, bool quoted,
                                     DialectType dialect);

}  // namespace varilex::analysis

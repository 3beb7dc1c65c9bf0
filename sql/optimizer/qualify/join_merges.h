// Which columns the USING and NATURAL joins of one SELECT merge, and from
// which sources: the rule qualification rewrites those joins by, read apart
// from the rewrite so that a star expanded elsewhere lists the same columns.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/schema/namespace_schema.h"

namespace varilex::optimizer {

// One column a join merges: a USING name, or a column both sides of a
// NATURAL join have.
struct MergedJoinKey {
  ast::Identifier name;
  // Normalised for the dialect's column rule.
  std::string key;
  // The first earlier source with the column, else the join's left neighbour.
  std::string left_table;
  // The earlier sources with the column, when the join merges several names
  // and is not the first, or the sources earlier joins merged it from, when
  // a RIGHT or FULL join among them did (its merged value may be the right
  // side's): two or more make its left side one COALESCE, as a star lists
  // the merged column.
  std::vector<std::string> left_sources;
};

struct JoinMerge {
  // A semi or anti join: its right side lists no columns and merges none.
  bool semi = false;
  // A NATURAL join whose common columns are known: it reads as the plain
  // join of that kind with `keys` as its USING list.
  bool natural = false;
  std::string right;
  std::vector<MergedJoinKey> keys;
};

struct JoinMerges {
  // One per join of the SELECT, in order.
  std::vector<JoinMerge> joins;
  // Normalised column -> the sources (exact texts) that share it, in order,
  // without duplicates; semi and anti joins share nothing.
  OrderedMap<std::vector<std::string>> using_columns;
  // The dialect's engine lists a merged column where the left side has it
  // rather than first (QueryRules::join_keys_in_left_place).
  bool keys_in_left_place = false;
};

// The normalised columns of a source (by its exact name), or null when they
// are not known.
using SourceColumnsOf = std::function<const ColumnList*(const std::string& source)>;

// Whether the join has USING or is NATURAL: it merges the columns it names.
bool merges_columns(const ast::Join& join);
// Whether one of the SELECT's joins has USING or is NATURAL.
bool has_merging_join(const ast::Select& select);
// Whether a join in parentheses without an alias holds a USING or NATURAL
// join: a star over the SELECT cannot list its columns one source at a time.
bool has_merging_join_inside(const ast::Select& select);

// None when the SELECT has no USING or NATURAL join, or no join with a name.
std::optional<JoinMerges> plan_join_merges(const ast::Select& select, const SourceColumnsOf& columns_of,
                                           DialectType dialect);
// The normalised columns of sources by their exact names, as a caller that
// lists them before planning holds them.
using SourceColumnMap = std::map<std::string, ColumnList, std::less<>>;
// plan_join_merges over the sources `columns` holds: the columns of any
// other source are not known.
std::optional<JoinMerges> plan_join_merges(const ast::Select& select, const SourceColumnMap& columns,
                                           DialectType dialect);

// A column an unqualified star meets: the sources in the SELECT's order
// (`item` counts them), each source's columns in its own order.
struct StarColumnRef {
  std::size_t item = 0;
  std::string_view source;
  // Normalised, as the plan's keys are.
  std::string_view key;
};

// One column of the star's list: input column `at`, alone or, when `merged`
// is set, standing for the one value of the sources listed there.
struct StarSlot {
  std::size_t at = 0;
  const std::vector<std::string>* merged = nullptr;
};

// The order an unqualified star lists its columns in, as SQL defines the
// columns of a USING or NATURAL join: the joined columns first, in the
// join's key order (NATURAL: the left side's order), then the rest of the
// left side, then the rest of the right side; each merged column listed
// once. Joins apply left to right. Where the plan's keys_in_left_place is
// set, the left side keeps its order with each merged column where it
// stands there, then the rest of the right side.
std::vector<StarSlot> order_star_columns(const JoinMerges& plan, const std::vector<StarColumnRef>& columns);

}  // namespace varilex::optimizer

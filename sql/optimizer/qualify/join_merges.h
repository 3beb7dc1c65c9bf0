// Which columns the USING and NATURAL joins of one SELECT merge, and from
// which sources: the rule qualification rewrites those joins by, read apart
// from the rewrite so that a star expanded elsewhere lists the same columns.
#pragma once

#include <functional>
#include <optional>
#include <string>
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
  // and is not the first: two or more make its left side one COALESCE.
  std::vector<std::string> left_sources;
};

struct JoinMerge {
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
};

// The normalised columns of a source (by its exact name), or null when they
// are not known.
using SourceColumnsOf = std::function<const ColumnList*(const std::string& source)>;

// None when the SELECT has no USING or NATURAL join, or no join with a name.
std::optional<JoinMerges> plan_join_merges(const ast::Select& select, const SourceColumnsOf& columns_of,
                                           DialectType dialect);

}  // namespace varilex::optimizer

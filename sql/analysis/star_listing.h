// The order a star lists its columns in and what its EXCEPT, REPLACE and
// RENAME lists make of each: read alike where stars are expanded in the
// tree and where the shape facts report what a star stands for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/qualify/star_modifiers.h"

namespace varilex::analysis {

struct StarListing {
  // The columns in the order listed: input column `at`, alone or as the one
  // value of the sources a USING or NATURAL join merges it from.
  std::vector<optimizer::StarSlot> slots;
  // What the star's lists make of the column of each slot (a plain edit,
  // keeping it as it is, for a star without lists).
  std::vector<optimizer::StarModifiers::Edit> edits;
  // Whether every name of the lists matched a column, and some column is
  // left: else the star is an error as written.
  bool lists_hold = true;
};

// The listing of `star` (a projection item) over `count` input columns, the
// match key of column `at` given by `key_of`. Under `merged` (an
// unqualified star over merging joins) `refs` gives each input column's
// source and match key, in order.
// `names_source(at, parts)` tells whether a qualified name of the lists
// (DuckDB: t.b) names the source of column `at`; without it such a name
// matches nothing and the star is left as written.
// `source_of(at)`, when given, stands for the source of column `at` (one
// pointer for all of its columns): a name one source gives twice is told
// from the same name of two sources.
using QualifierTest = std::function<bool(std::size_t at, const std::vector<ast::Identifier>& parts)>;
using SourceOf = std::function<const void*(std::size_t at)>;
StarListing list_star_columns(const Expression& star, DialectType dialect, std::size_t count,
                              const std::function<const std::string&(std::size_t at)>& key_of,
                              const optimizer::JoinMerges* merged = nullptr,
                              const std::vector<optimizer::StarColumnRef>& refs = {},
                              const QualifierTest& names_source = {}, const SourceOf& source_of = {});

}  // namespace varilex::analysis

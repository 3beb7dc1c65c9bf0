// What a dialect's engine accepts in a query where engines differ and the
// parser and writers take no side: facts the validation checks read. Each
// dialect's record comes from the [query_rules] table of
// dialect_settings.toml; the default record is the lenient one.
#pragma once

#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace varilex {

struct QueryRules {
  // A CTE's column list must name exactly as many columns as its query
  // gives. Elsewhere a shorter list renames the first columns and the
  // others keep their names; a longer one is wrong everywhere.
  bool exact_cte_column_list = false;
  // An unqualified name in a SELECT may read an earlier item's alias of the
  // same SELECT (when no source has a column of that name).
  bool lateral_column_aliases = false;
  // SELECT * over a USING or NATURAL join lists the left side's columns in
  // their order, each merged column where the left side has it, then the
  // right side's others. Elsewhere the merged columns come first.
  bool join_keys_in_left_place = false;
  // The name of a VALUES list's column its alias list does not name: this
  // prefix and the column's position counted from this number.
  std::string_view values_column_prefix = "column";
  unsigned first_values_column = 1;

  friend constexpr bool operator==(const QueryRules&, const QueryRules&) = default;
};

// The record of `type`; the default one for Generic and for bytes outside
// the enumeration.
const QueryRules& query_rules(DialectType type);

}  // namespace varilex

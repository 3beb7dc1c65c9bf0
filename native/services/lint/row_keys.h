// Which columns identify the rows a SELECT reads: keys declared by the
// caller for upstream relations, keys a CTE's own query guarantees
// (DISTINCT, GROUP BY, UNION, one row per ROW_NUMBER partition), carried
// through subqueries, set operations, joins and select lists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/services/lint/records.h"
#include "sql/ast/expression.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

// Lower-cased column names of a relation's key, as seen from outside.
using NameKey = std::vector<std::string>;
// (qualifier, name) pairs, lower-cased, without duplicates; an empty
// qualifier when it is not known.
using ColumnIdentity = std::pair<std::string, std::string>;
using ColumnKey = std::vector<ColumnIdentity>;
// A column of a window: optional qualifier (empty: none) and name.
using KeyColumn = std::pair<std::optional<std::string>, std::string>;

struct RowKeyContext {
  std::map<std::string, std::vector<NameKey>, std::less<>> declared_keys;
  std::map<std::string, std::vector<NameKey>, std::less<>> cte_keys;
  std::map<std::string, std::vector<std::pair<std::string, NameKey>>, std::less<>> cte_row_number_columns;
};

RowKeyContext build_row_key_context(const varilex::Statements& statements, const RelationKeys& relation_keys);
std::vector<ColumnKey> source_row_keys(const RowKeyContext& context, const varilex::Expression& select);
std::vector<NameKey> query_output_keys(const RowKeyContext& context, const varilex::Expression& query);
bool any_key_covered(const std::vector<ColumnKey>& keys, const std::vector<KeyColumn>& columns);

}  // namespace vantrel::lint

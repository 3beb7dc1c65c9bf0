// Stand-ins for shared readers not in the library yet (see the .cpp).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// ClickHouse ENGINE, ORDER BY, PRIMARY KEY ... appended to `properties`.
ParseStatus read_clickhouse_engine_clauses(Parser& p, std::vector<Expression>& properties);
// TBLPROPERTIES, LOCATION, STORED AS, ROW FORMAT ... as property nodes.
ParseResult<std::vector<Expression>> read_hive_table_properties(Parser& p);


}  // namespace varilex

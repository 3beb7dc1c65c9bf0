// Stand-ins for shared readers not in the library yet (see the .cpp).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// ( key = value, ... ) as texts (cursor on "(").
ParseResult<std::vector<std::pair<std::string, std::string>>> read_key_value_option_list(Parser& p);
// Snowflake KEY = value table options as texts.
ParseResult<std::vector<std::pair<std::string, std::string>>> read_snowflake_table_options(Parser& p);


}  // namespace varilex

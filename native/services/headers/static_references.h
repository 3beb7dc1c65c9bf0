// The project resources a SQL text refers to through reference calls
// (__ref('model'), __source('name'), ...), found without parsing the SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::headers {

struct StaticReference {
  std::string kind;  // "dbt_ref", "table_function", "source", "seed", "udf", "ref"
  std::string first;
  std::optional<std::string> second;  // only a "dbt_ref" call has one
  std::optional<std::uint64_t> fourth;  // never set by the static scan
};

// Every reference call outside comments and quoted text, in text order, or
// nothing when the text cannot be read statically (an unterminated comment
// or quote, an argument that is no plain literal or name, any table-function
// call).
std::optional<std::vector<StaticReference>> extract_static_sql_references_impl(std::string_view sql);

// One argument at `pos` (white space first): its text and the position after
// it, or nothing.
std::optional<std::pair<std::string_view, std::size_t>> read_static_reference_argument(std::string_view sql,
                                                                                      std::size_t pos);

}  // namespace vantrel::headers

// extract_sql_tests_json: SQL unit-test files in, one payload per file out,
// or the first broken rule of the first failing file.
#pragma once

#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel::sqltest {

Result<std::string, std::string> extract_sql_tests_json_impl(std::string_view request_json);

}  // namespace vantrel::sqltest

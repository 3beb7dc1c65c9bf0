// Shared inside the SQL-test extraction: the structure rules of model tests
// and the projection and call checks of expected and helper CTEs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/records.h"
#include "native/services/sqltest/test_scan.h"

namespace vantrel::sqltest {

// The expected CTE's columns: explicit, stable names in every branch.
ScanResult<Unit> check_projection_branches(std::string_view body, std::string_view label, std::string_view subject,
                                           bool allow_empty_fixture);
ScanResult<std::string> projection_output_name(std::string_view item, std::string_view label,
                                               std::string_view subject);

// The output column names of an expected CTE's first branch, each as
// written (quotes kept); none when a column has no stable name or two
// columns share one.
std::optional<std::vector<std::string>> expected_column_names(std::string_view body);

// A quoted identifier's name ("a""b" gives a"b); any other text unchanged.
std::string unquoted_identifier(std::string_view written);

// A direct test calls the logic under test only in its actual CTE.
ScanResult<Unit> check_direct_mode_calls(std::string_view body, std::string_view label, std::string_view mode,
                                         std::string_view subject, std::string_view actual_cte);

// The rules of a model test over its CTEs, in file order.
ScanResult<ExtractedTestPayload> extract_model_test(const std::vector<TestCte>& ctes, std::string_view label);

}  // namespace vantrel::sqltest

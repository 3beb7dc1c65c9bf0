// The comparison query of a test (one count row per compared step and per
// assertion) and the query that samples the differing rows of one step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/render_records.h"
#include "native/services/text_scan/non_code_scan.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// The scan flags of a dialect name ("generic" when absent); the bracket flag
// marks the T-SQL family.
text_scan::ScanFlags resolve_dialect_quote_flags(const std::optional<std::string>& dialect);

// The step-name register: the identifier stem of the name, "_1", "_2" ...
// after its first use.
std::string unique_step_identifier(std::map<std::string, std::uint32_t>& register_, std::string_view raw);

std::vector<bool> chain_steps_needing_actual(const std::vector<ChainStep>& chain,
                                             const std::vector<AssertionStep>& assertions);

Result<std::string, std::string> render_comparison(const RenderRequest& request);

// Whether a test of these steps can never fail: no step has expected rows
// and there is no assertion, so its comparison renders no SQL.
bool checks_nothing(const std::vector<ChainStep>& chain, const std::vector<AssertionStep>& assertions);

Result<std::string, std::string> render_sql_test_comparisons_json_impl(std::string_view request_json);
Result<std::string, std::string> render_sql_test_difference_sample_json_impl(std::string_view request_json);

}  // namespace vantrel::sqltest

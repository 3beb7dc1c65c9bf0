// Which SQL tests only prove that empty inputs give no rows: the fixture
// CTEs are parsed and judged empty by construction, the assertions judged to
// assert no rows; such tests are marked and counted per target model, and
// the test-count rule leaves them out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/project/model_checks.h"
#include "sql/ast/expression.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The one query of a fixture's SQL, or "could not parse SQL-test fixture:
// {}" / "SQL-test fixture must contain exactly one query".
Result<varilex::Expression, std::string> parse_test_fixture(std::string_view sql, std::string_view dialect);

// A fixture that gives no rows by construction: the declared empty fixture,
// LIMIT 0, or WHERE FALSE / WHERE of two different numbers compared equal.
bool is_empty_fixture(std::string_view sql, std::string_view dialect);

// An assertion that only checks that a target model gives no rows.
bool is_no_rows_assertion(std::string_view sql, std::string_view dialect, const SqlTestFact& test);

// Listed in allowed_tests, by its name or, for a case, by its parent's.
bool is_allowed_empty_input_test(const SqlTestFact& test, const std::vector<std::string>& allowed);

// Marks every empty-input-only test and counts, per model, those that are
// not allowed.
void prepare_sql_test_facts(EvaluateRequest& request);

// "model {} has {} tests; {} required", with the empty-input-only tests not
// counted named after it; nothing when the model has enough.
std::optional<std::string> test_count_shortfall_message(const Model& model, std::uint32_t required);

// VNTRTEST202: the unit-test minimum of a model that is not a passthrough.
void check_test_minimum(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings);

}  // namespace vantrel::rules

// The rules over the project's SQL unit tests and scenarios: canonical
// roots, file names, TEST names, scenario labels and empty-input-only tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/services/rules/project/project_rules.h"

namespace vantrel::rules {

// Lower-cased letters and digits, other runs turned into one "_" between
// them: "Orders Daily-Total" gives "orders_daily_total".
std::string normalize_name_token(std::string_view text);
bool is_lower_snake_word(std::string_view text);
bool is_generic_label(std::string_view text);
// The name split after the longest candidate subject followed by "__", or at
// its first "__"; both parts trimmed and not empty.
std::optional<std::pair<std::string, std::string>> split_subject_behavior(std::string_view name,
                                                                          const std::vector<std::string>& candidates);

}  // namespace vantrel::rules

// The services behind render_owned_skill and skill_freshness: the policy
// package's skill markers with the tool's own owner and producer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel::py {

// The content stamped with its ownership marker; a policy error as its
// display text.
Result<std::string, std::string> render_owned_skill_call(std::string_view content, std::string_view input_fingerprint);

// The lower-case name of the skill file's state ("fresh", "missing", ...).
std::string skill_freshness_call(std::optional<std::string_view> content, std::string_view input_fingerprint);

}  // namespace vantrel::py

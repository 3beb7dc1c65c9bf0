// The four fixed patterns of the lint preparation, compiled once per process
// and then shared read-only. Seen only inside the lint service.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace vantrel::lint {

class FixedPattern;

enum class PreparationPattern { TemplateStart, CteHeader, IdentifierWord, CteBodyOpening };

// The compiled pattern, or the compiler's message.
Result<const FixedPattern*, std::string> preparation_pattern(PreparationPattern which);

// Whether the pattern matches `subject` (its "^" and "$" anchor at the
// subject's ends), and how long the match from the start is.
bool pattern_matches(const FixedPattern& pattern, std::string_view subject, std::size_t* match_end = nullptr);

// Calls `each` with every non-overlapping match, left to right: the whole
// match, or the group `name` when the pattern has one.
void for_each_match(const FixedPattern& pattern, std::string_view subject,
                    const std::function<void(std::string_view)>& each);

}  // namespace vantrel::lint

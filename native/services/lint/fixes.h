// The lossless text rewrites behind lint fixes. Each gives one fix or none;
// none means the caller reports the rule's fix-unavailable reason. A rewrite
// refuses whenever it could lose or move a comment or meets a token shape it
// does not understand.
#pragma once

#include <optional>
#include <string_view>

#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/records.h"

namespace vantrel::lint {

std::optional<LintFix> fix_null_comparison(std::string_view sql, Tokens tokens, const Site& finding);
std::optional<LintFix> fix_comma_join(std::string_view sql, Tokens tokens, const Site& finding);
std::optional<LintFix> fix_join_without_condition(Tokens tokens, const Site& finding);
std::optional<LintFix> remove_cte_fix(std::string_view sql, Tokens tokens, std::size_t name_token);
std::optional<LintFix> fix_distinct_parentheses(std::string_view sql, std::uint64_t start, std::uint64_t end);
std::optional<LintFix> fix_boolean_case(std::string_view sql, Tokens tokens, const Site& finding);

}  // namespace vantrel::lint

// The lossless text rewrites behind lint fixes. Each gives one fix or none;
// none means the caller reports the rule's fix-unavailable reason. A rewrite
// refuses whenever it could lose or move a comment or meets a token shape it
// does not understand.
#pragma once

#include <optional>
#include <string_view>

#include "native/services/lint/facts.h"
#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/records.h"

namespace vantrel::lint {

std::optional<LintFix> fix_null_comparison(const LintText& text, const Site& finding);
std::optional<LintFix> fix_comma_join(const LintText& text, const Site& finding, const CommaList& list);
std::optional<LintFix> fix_join_without_condition(const LintText& text, const Site& finding);
std::optional<LintFix> remove_cte_fix(const LintText& text, std::size_t name_token);
std::optional<LintFix> fix_distinct_parentheses(const LintText& text, std::uint64_t start, std::uint64_t end);
std::optional<LintFix> fix_boolean_case(const LintText& text, const Site& finding);

}  // namespace vantrel::lint

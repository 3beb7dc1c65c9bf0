// Rule codes ("VNTRSQL003", "XVNTRMODEL001") and rule selectors (a code, or a
// prefix with or without family letters).
#pragma once

#include <string_view>

namespace vantrel::rules {

// `XVNTR` + upper-case letters (possibly none) + three digits, or `VNTR` +
// at least one upper-case letter + three digits.
bool parse_rule_code(std::string_view text);

// `VNTR` or `XVNTR`, optionally followed by upper-case letters only, or a
// full rule code.
bool classify_rule_selector(std::string_view text);

}  // namespace vantrel::rules

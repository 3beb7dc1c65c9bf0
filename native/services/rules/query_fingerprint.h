// The fingerprint of a query's text that ignores layout, comments and the
// letter case of keywords, and keeps names, literals and all else as
// written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::rules {

// One text per token in token order: its source text, upper-cased where it
// reads as a keyword (a dialect keyword, or a known function name directly
// followed by "("). A token after ".", ":", "@", "$" or AS keeps its case.
// The error: "unknown SQL fingerprint dialect '{}'", "SQL tokenization
// failed: {}", or the text of a token span that does not fit the SQL.
Result<std::vector<std::string>, std::string> query_token_strings(std::string_view sql, std::string_view dialect);

// SHA-256 over each token string framed by its byte length ("6:SELECT"), as
// 64 lower-case hexadecimal digits.
Result<std::string, std::string> query_fingerprint_impl(std::string_view sql, std::string_view dialect);

}  // namespace vantrel::rules

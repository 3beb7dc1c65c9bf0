// The dialects the model rules read SQL in, and the quote flags every text
// scanner of the rules uses to step over comments and quoted spans. The table
// lives with the text scanner, which the lint preparation shares.
#pragma once

#include "native/services/text_scan/dialect_quotes.h"

namespace vantrel::rules {

using text_scan::kBacktickQuotes;
using text_scan::kDoubleQuoteBackslash;
using text_scan::kSingleQuoteBackslash;
using text_scan::lint_backtick_identifiers;
using text_scan::lint_backtick_identifiers_impl;
using text_scan::rules_parser_dialect;
using text_scan::scan_flags_of;

}  // namespace vantrel::rules

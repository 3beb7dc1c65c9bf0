// The model-header parser: a header is a sequence of entries, each a key
// followed by its value (no "=" and no ":" between them). It keeps no state
// between headers, so any number of headers may be parsed at once.
#pragma once

#include <string>
#include <string_view>

#include "native/services/headers/header_values.h"
#include "sql/support/result.h"

namespace vantrel::headers {

// The header's entries and column spans, or the first error message (every
// position in it a character index).
Result<ModelHeader, std::string> parse_model_header(std::string_view header);

}  // namespace vantrel::headers

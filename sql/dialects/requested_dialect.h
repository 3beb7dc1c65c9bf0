// A dialect name as a request of the module gives it, checked the one way
// every entry checks it.
#pragma once

#include <string>
#include <string_view>

#include "sql/dialects/dialect_type.h"
#include "sql/support/result.h"

namespace varilex {

// Read as parse_dialect_type reads it ("" is the generic dialect), and
// refused with "unsupported Varilex dialect '{}': {}" (the name, then the
// parse failure).
vantrel::Result<DialectType, std::string> requested_dialect_type(std::string_view name);

}  // namespace varilex

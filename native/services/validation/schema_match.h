// Whether a validation schema holds nothing but table and column names and
// agrees with a second table list, so that query analysis may use it as
// that list.
#pragma once

#include <optional>
#include <vector>

#include "native/services/validation/records.h"

namespace vantrel::validation {

using varilex::optimizer::SchemaTable;

// `first` when it is plain (no schema, aliases, keys or references) and
// either `second` is absent or plain with the same tables and columns in
// the same order (names compared under ASCII case folding); else nothing.
const std::vector<SchemaTable>* plain_schema_match(const std::vector<SchemaTable>* first,
                                                   const std::vector<SchemaTable>* second);

}  // namespace vantrel::validation

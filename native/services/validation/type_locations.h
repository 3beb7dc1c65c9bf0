// Places type findings that the library reports without a position (casts,
// invalid literals, set operations whose operands disagree) in the SQL
// text, from its tokens.
#pragma once

#include <string_view>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::validation {

// "integer", "numeric", "timestamp", "boolean" or "other" for a declared
// type name (ASCII upper-cased, parameters kept).
std::string_view type_family(std::string_view name);

// Fills `start` and `end` of the unplaced E218/W213 and E215/E216/W214 rows
// it can place; the others are left as they are. A text that does not
// tokenize places nothing.
void locate_type_diagnostics(std::string_view sql, varilex::DialectType dialect,
                             std::vector<varilex::validation::ValidationDiagnostic>& rows);

}  // namespace vantrel::validation

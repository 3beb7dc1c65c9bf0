// The guarded parse that accepts a trailing comma before a closing
// parenthesis or the next clause in every dialect, for callers that read
// authored model SQL (the rules engine). Apart from entries.h so that the
// widely included parse entries stay unchanged.
#pragma once

#include <string_view>

#include "sql/parser/core/entries.h"

namespace varilex {

vantrel::Result<Statements, SqlError> parse_sql_accepting_trailing_commas(const Dialect& dialect, std::string_view sql,
                                                                          const ComplexityGuardOptions& options);

}  // namespace varilex

// The parse that also tells which stretches of the source its readers kept
// as written text (statements, bodies and clauses no reader reads into the
// tree): a formatter must leave those as the author wrote them. Apart from
// entries.h so that that widely included header stays unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/parser/core/entries.h"

namespace varilex {

// parse_sql_with_options, appending to `kept` the [start, end) span offsets
// (characters) of every stretch kept as text; readers that tried and gave up
// note theirs too, so a stretch may be noted that the tree reads after all.
vantrel::Result<Statements, SqlError> parse_sql_noting_kept_text(
    const Dialect& dialect, std::string_view sql, const std::optional<ComplexityGuardOptions>& options,
    std::vector<std::pair<std::uint64_t, std::uint64_t>>& kept);

}  // namespace varilex

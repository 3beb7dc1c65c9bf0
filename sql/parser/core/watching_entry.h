// The parse of one statement that also tells, from the tree-limit walk that
// reads every node of it anyway, whether it holds nodes of two kinds
// (WatchedKinds): a caller that must know saves a walk of its own. Apart
// from entries.h and statements.h so that those widely included headers
// stay unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sql/parser/core/entries.h"
#include "sql/parser/core/parser.h"
#include "sql/traversal/ast_limits.h"

namespace varilex {

// parse_one_statement, filling in `watched` (left at 3, either kind may be
// there, when the guard sets no tree limit or the parse fails).
vantrel::Result<Expression, SqlError> parse_one_statement_watching(
    std::string_view sql, DialectType dialect, const std::optional<ComplexityGuardOptions>& options,
    WatchedKinds& watched);

// parse_statements, filling in `watched` as above.
ParseResult<std::vector<Expression>> parse_statements_watching(Parser& p, WatchedKinds& watched);

}  // namespace varilex

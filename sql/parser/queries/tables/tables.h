// Table factors: the primary of a table reference (names, parenthesised
// factors, table functions, LATERAL, stage references), the suffixes that
// follow it (time travel, sampling, hints, PIVOT, MATCH_RECOGNIZE, aliases),
// and the clause readers the SELECT and statement parsers share with them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/queries/queries_internal.h"

namespace varilex::queries {

using T = TokenType;
using K = ExpressionKind;

// ---- Table references ---------------------------------------------------------

// The primary of one table factor (no suffixes). No depth unit of its own:
// the caller's table reference holds one.
ParseResult<Expression> parse_table_factor(Parser& p);
// Everything after a factor's primary, in one fixed order; `only` marks a
// table read after ONLY.
ParseResult<Expression> parse_table_factor_suffixes(Parser& p, Expression factor, bool only);
// alias ( column type, ... ) of ROWS FROM items.
ParseResult<Expression> parse_table_alias_columns(Parser& p);
// column type, ... ")" of a table alias (cursor after "(").
ParseStatus parse_alias_column_definitions(Parser& p, ast::TableAlias& alias);

// ---- Sampling -------------------------------------------------------------------

// TABLESAMPLE / SAMPLE / USING SAMPLE at query level; nothing (no token
// consumed) when no sampling clause starts here.
ParseResult<std::optional<ast::Sample>> parse_query_sample(Parser& p);
// TABLESAMPLE / SAMPLE after a table factor; nothing when none starts here.
ParseResult<std::optional<ast::Sample>> parse_table_sample(Parser& p);

// ---- Hints ------------------------------------------------------------------------

// A run of USE/IGNORE/FORCE INDEX hints, or one WITH ( ... ) hint list; the
// hint nodes in source order, nothing when none was read.
ParseResult<std::optional<std::vector<Expression>>> parse_index_hints(Parser& p);

// ---- Time travel ------------------------------------------------------------------

// AT | BEFORE | END ( kind => value ); nothing with the cursor unchanged when
// the tokens do not form a point.
ParseResult<std::optional<Expression>> parse_historical_data(Parser& p);
// CHANGES ( INFORMATION => value ) [point] [END point]; nothing (cursor
// unchanged) when the opening words do not match.
ParseResult<std::optional<ast::Changes>> parse_changes_clause(Parser& p);

// ---- Row pattern matching -------------------------------------------------------

// MATCH_RECOGNIZE ( ... ) over `source` (cursor on MATCH_RECOGNIZE).
ParseResult<Expression> parse_match_recognize(Parser& p, Expression source);

// ---- LATERAL VIEW -----------------------------------------------------------------

// Any number of LATERAL VIEW [OUTER] generator [table] [AS columns] clauses.
ParseResult<std::vector<ast::LateralView>> parse_lateral_views(Parser& p);

// ---- Dialect table functions ------------------------------------------------------

// SEMANTIC_VIEW body after "(" (the closing ")" is the caller's).
ParseResult<Expression> parse_semantic_view(Parser& p);

// ---- Statements ---------------------------------------------------------------------

// PIVOT / PIVOT_WIDER / UNPIVOT statement, cursor after the keyword.
ParseResult<Expression> parse_pivot_statement(Parser& p, bool unpivot);

// ---- Small helpers shared by the files of this folder -------------------------------

namespace tables_detail {

// parse_primary under one depth unit and the stack-growth rule.
// Alias node of `value` named `name` with every other field at its default.

}  // namespace tables_detail

}  // namespace varilex::queries

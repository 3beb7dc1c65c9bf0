// The guarded parse entries of varilex: SQL text in, statements out, with the
// complexity guard applied in its order (input size, tokens, parser depth,
// syntax-tree limits).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect.h"
#include "sql/support/result.h"
#include "sql/tokens/piece_cuts.h"

namespace varilex {

using Statements = std::vector<Expression>;
class SharedSource;

vantrel::Result<Statements, SqlError> parse_sql(const Dialect& dialect, std::string_view sql);
vantrel::Result<Statements, SqlError> parse_sql_with_options(const Dialect& dialect, std::string_view sql,
                                                             const std::optional<ComplexityGuardOptions>& options);
vantrel::Result<Statements, SqlError> parse_sql_guarded(const Dialect& dialect, std::string_view sql,
                                                        const ComplexityGuardOptions& options);
// The statements of parse_sql_with_options handed to `take` one by one, each
// with its tree node count, so that a caller can release each before the
// next is parsed. The guard holds over the whole input as there; on an error
// some statements may already have been handed over.
vantrel::Status<SqlError> parse_sql_each(const Dialect& dialect, std::string_view sql,
                                         const std::optional<ComplexityGuardOptions>& options,
                                         const std::function<void(Expression, std::uint64_t)>& take);
// The same over a text the caller holds shared, which the tokens then slice
// instead of a copy of their own.
vantrel::Status<SqlError> parse_sql_each(const Dialect& dialect, SharedSource sql,
                                         const std::optional<ComplexityGuardOptions>& options,
                                         const std::function<void(Expression, std::uint64_t)>& take);
// parse_sql_each with the token and tree-node budgets (max_tokens,
// max_ast_nodes) applied to each statement on its own instead of to the
// whole text; the other limits as there. For a reader that streams
// statements and holds one at a time (the developer tool): a text of many
// ordinary statements is not refused for its length. Once a statement passes
// a budget no later one is handed over; the failure (positioned, for tokens,
// at the statement's first token past the budget) is reported when the
// reading ends, after a syntax error later in the text.
vantrel::Status<SqlError> parse_sql_each_with_statement_budgets(
    const Dialect& dialect, SharedSource sql, const std::optional<ComplexityGuardOptions>& options,
    const std::function<void(Expression, std::uint64_t)>& take);
// parse_sql_each with the tokens made a piece at a time (see TokenPieces):
// only the tokens of the statements being read are held. The statements and
// the error are those of parse_sql_each; a passed token or nesting limit, or
// a later error, may come after some statements were handed over. Taken by
// parse_sql_each for long texts; the cuts are open to tests, and so is
// whether the text was read again whole (after an error or a passed limit; a
// statement that reads past its piece's cut is read again over more pieces).
vantrel::Status<SqlError> parse_sql_each_in_pieces(const Dialect& dialect, SharedSource sql,
                                                   const std::optional<ComplexityGuardOptions>& options,
                                                   const std::function<void(Expression, std::uint64_t)>& take,
                                                   TokenPieceCuts cuts, bool* read_whole_text = nullptr);
// What a reading in pieces handed over before it fell back to the whole
// text: how many statements, and the source offset where the last one ended
// (its last token's span end; 0 for none).
struct HandedStatements {
  std::uint64_t count = 0;
  std::uint64_t end = 0;
};
// The whole-text reading of that fallback: the statements after the `handed`
// ones go to `take`, the error is the whole reading's. The statement that
// `handed` counts last must end where it did, and a reading without error
// must reach it: otherwise the two readings disagree, an internal failure.
vantrel::Status<SqlError> parse_sql_each_after(const Dialect& dialect, const SharedSource& sql,
                                               const ComplexityGuardOptions& limits, HandedStatements handed,
                                               const std::function<void(Expression, std::uint64_t)>& take);
vantrel::Result<Statements, SqlError> parse_sql_for_dialect_type(
    std::string_view sql, DialectType dialect, const std::optional<ComplexityGuardOptions>& options);
// Exactly one statement, else "Expected 1 statement, found {}".
vantrel::Result<Expression, SqlError> parse_one_statement(std::string_view sql, DialectType dialect,
                                                          const std::optional<ComplexityGuardOptions>& options);
// One data type (with at most one trailing ";"), as a DataType node.
vantrel::Result<Expression, SqlError> parse_data_type_guarded(const Dialect& dialect, std::string_view sql,
                                                              const std::optional<ComplexityGuardOptions>& options);

// The validation parse: a failure becomes one diagnostic instead of an error.
struct StrictParseOptions {
  std::optional<ComplexityGuardOptions> complexity_guard;
  bool strict_syntax = false;
  bool semantic = false;
};
struct StrictParseDiagnostic {
  std::string message;
  std::string code;  // E000 .. E005
  std::optional<std::uint64_t> line, column, start, end;
};
// Either the statements or the one diagnostic (an error-severity result
// whose validity is false).
using StrictParseOutcome = std::variant<Statements, StrictParseDiagnostic>;
StrictParseOutcome parse_sql_strict(std::string_view sql, const Dialect& dialect, const StrictParseOptions& options);

}  // namespace varilex

// The statement level: the input check, one statement, the statement list,
// raw statement text, the tail of a parenthesised query and the statements of
// a BEGIN name ... END name block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

ParseStatus check_end_of_input(Parser& p);
ParseResult<Expression> parse_statement(Parser& p);
ParseResult<Expression> parse_single_statement(Parser& p);
ParseResult<std::vector<Expression>> parse_statements(Parser& p);
// One statement of a statement list with what follows it: a ClickHouse
// SETTINGS, FORMAT or PARALLEL WITH, the separators after it.
struct ListedStatementEnd {
  std::size_t body = 0;         // the cursor where the statement itself ended
  bool ate_separators = false;  // whether the ";" after it were read (up to the last)
};
ParseResult<Expression> parse_listed_statement(Parser& p, ListedStatementEnd& end);
// The same statements handed to `take` one by one as each is parsed, with its
// tree node count; the tree limits of the guard hold over all of them.
using StatementSink = std::function<void(Expression, std::uint64_t)>;
ParseStatus parse_statements_each(Parser& p, const StatementSink& take);
// The same, `take` also told where the statement itself ended.
using ListedStatementSink = std::function<void(Expression, std::uint64_t, const ListedStatementEnd&)>;
ParseStatus parse_listed_statements_each(Parser& p, const ListedStatementSink& take);
// A SELECT query at the cursor with its clauses and set operations.
ParseResult<Expression> parse_query_tail(Parser& p);
// Moves the cursor from token `start` to the end of a statement kept as its
// text: the next ";" (left there), or in T-SQL past the blocks it holds.
ParseStatus skip_to_raw_statement_end(Parser& p, std::size_t start);
// The statement text from token `start` to that end, as a command.
ParseResult<Expression> make_raw_command(Parser& p, std::size_t start);
// The text of tokens [first, end) as written: the source between the first
// token's start and the last one's end (comments and gaps included); without
// the source, the tokens rebuilt with their gaps, strings and quoted names
// re-quoted. Every statement part kept as text is taken through this.
std::string token_range_source_text(const Parser& p, std::size_t first, std::size_t end);
ParseResult<Expression> parse_trailing_query_modifiers(Parser& p, Expression node);
ParseResult<std::vector<Expression>> parse_end_delimited_block(Parser& p, Word name);
// The statements of a BEGIN ... END block (cursor after BEGIN) up to its
// END, which is taken: ";" between them may be left out, empty statements
// are skipped.
ParseResult<std::vector<Expression>> parse_statement_block(Parser& p);
// Whether the BEGIN at token `at` opens no block that an END closes: it
// starts a transaction (BEGIN TRAN, BEGIN DISTRIBUTED TRANSACTION, a BEGIN
// alone, but for BEGIN ;WITH) or is a statement of its own (BEGIN DIALOG,
// BEGIN CONVERSATION TIMER).
bool begin_opens_no_block(const Parser& p, std::size_t at);
// Whether the token at `at` starts a T-SQL END CONVERSATION statement: END,
// CONVERSATION, then the conversation's handle.
bool tsql_end_conversation_at(const Parser& p, std::size_t at);
// Whether the token at `at` is an END closing a block: END CONVERSATION is a
// statement.
bool end_closes_block(const Parser& p, std::size_t at);
struct TsqlTextMode {
  bool opened_block = false;  // the text starts inside a BEGIN ... END block
  // The text is a trigger's or routine's body, which runs to the end of the
  // batch: past a block it governs, to the next ";" outside every block.
  bool runs_on = false;
};
struct TsqlTextEnd {
  std::size_t end = 0;          // one past the text's last token
  bool unclosed_block = false;  // the input ended inside a BEGIN ... END block
};
// T-SQL: where a statement kept as text from token `from` ends: at a ";" or,
// inside a block of statements, the END closing it, outside the BEGIN ...
// END and CASE ... END levels opened in the text; right after the END of a
// block the text governs (`opened_block`: the text is inside one already),
// an IF's ELSE after it being part of it. Nothing ends it before
// `not_before`.
TsqlTextEnd tsql_text_end(const Parser& p, std::size_t from, std::size_t not_before, TsqlTextMode mode);
// Moves the cursor to that end; an error when the input ends inside a block.
ParseStatus skip_tsql_text(Parser& p, std::size_t from, std::size_t not_before, TsqlTextMode mode);
// T-SQL: whether the next statement may start at token `at`: the end of the
// input, a ";", the END closing a block, a label, or a reserved word (which is no
// name or value). `at` is not before the cursor.
bool tsql_statement_boundary_at(const Parser& p, std::size_t at);
// T-SQL: whether token `at` starts a label (name:), which ends the statement
// before it.
bool tsql_label_at(const Parser& p, std::size_t at);
// Where `read`, run from the cursor, would stop (nothing when it fails); the
// parser is left as it was, for a caller that keeps those tokens as text. A
// failure of the parse's limits is passed on.
ParseResult<std::optional<std::size_t>> tsql_part_end(Parser& p, ParseResult<Expression> (*read)(Parser&));
// Whether a failed ClickHouse statement starting at token `start` is kept as
// its raw text instead.
bool clickhouse_raw_fallback_applies(const Parser& p, const SqlError& failure, std::size_t start);
// The rest of a statement as raw text (parentheses balanced).
Expression token_range_text(Parser& p);

// The statement whose keyword was just consumed as a Command: the keyword in
// upper case, then the remaining tokens up to ";" re-spaced (strings and
// quoted names re-quoted).
ParseResult<Expression> parse_command_statement(Parser& p);
// The same with `keyword` as the first word (the caller spells it).
// `opened_block`: the keyword opened a BEGIN ... END block, and the text
// ends with its END.
Expression command_from_keyword(Parser& p, std::string keyword, bool opened_block = false);
// The same up to token `end` (not taken), where the caller found the
// statement's end.
Expression command_through(Parser& p, std::string keyword, std::size_t end);
// One token written back as SQL: strings and quoted names between their
// quotes (inner quotes doubled, names in the dialect's quote), prefixed and
// dollar-quoted strings as written, every other token as its text.
std::string token_sql_text(const Parser& p, const Token& t);
// A Hint token (at the cursor, consumed) as the hint list: one Raw entry with
// its whole text, or nothing for an empty text.
ParseResult<std::vector<ast::HintExpression>> take_token_value(Parser& p);
// A dot-separated object name as its parts (the first token that is not "."
// after a part ends it).
ParseResult<std::vector<ast::Identifier>> parse_dotted_name_parts(Parser& p);


// Clause text kept as text (options, parenthesised lists, quoted names).
std::string join_option_token_texts(std::vector<std::pair<std::string, TokenType>> tokens);
void append_parenthesized_token_text(Parser& p, std::string& out);
std::string quote_identifier_for_text(const ast::Identifier& id);
// s.t.a.b for a Dot chain over a column; empty for other kinds.
std::string dotted_name_text(const Expression& e);

}  // namespace varilex

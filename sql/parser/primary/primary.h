// The primary-expression grammar and the small clause readers that the query
// and statement parsers share: the constructs below a full expression, one
// routine per construct, named after it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// ---- Primary forms ----------------------------------------------------------

// "(" in primary position (cursor on it): parenthesised expressions,
// tuples, arrow lambdas and parenthesised queries.
ParseResult<Expression> parse_parenthesized(Parser& p);
ParseResult<Expression> parse_cast(Parser& p);
ParseResult<Expression> parse_safe_cast(Parser& p);
ParseResult<Expression> parse_try_cast(Parser& p);
// LAMBDA x, y: body; nothing in ClickHouse (cursor unchanged).
ParseResult<std::optional<Expression>> parse_lambda_keyword(Parser& p);
// CASE ... END and the call suffix after it.
ParseResult<Expression> parse_case(Parser& p);
// The fields of STRUCT(...) after "(": values, each optionally AS name.
ParseResult<std::vector<Expression>> parse_struct_field_list(Parser& p);
// IF condition THEN value [ELSE value] [END] tail (cursor after the condition).
ParseResult<Expression> parse_then_else_tail(Parser& p, Expression condition);

// ---- Clause readers shared with the query parser ---------------------------

ParseResult<Expression> parse_pivot_body(Parser& p, Expression input);
ParseResult<Expression> parse_unpivot_body(Parser& p, Expression input);
ParseResult<std::optional<Expression>> parse_xmltable_args(Parser& p);
// XMLTABLE after its "(" to its ")" (an error when no row path follows);
// with `take_after`, also the comments after the ")", for a table in FROM
// (a call's wrapper takes them elsewhere).
ParseResult<Expression> parse_xmltable_call(Parser& p, bool take_after);
ParseResult<Expression> parse_openjson_with_clause(Parser& p);
ParseResult<std::vector<Expression>> parse_table_function_arguments(Parser& p);
// POSITION's operands up to ")"; with `unkept`, the comments after IN, the
// commas and the operands that keep none themselves are appended to it.
ParseResult<std::optional<Expression>> parse_position_arguments(Parser& p,
                                                                std::vector<std::string>* unkept = nullptr);

// ---- Predicates of the FOR loop header -------------------------------------

ParseResult<std::optional<Expression>> parse_simple_predicate(Parser& p);
ParseResult<Expression> parse_in_predicate(Parser& p, std::optional<Expression> operand);
ParseResult<Expression> parse_is_predicate(Parser& p, std::optional<Expression> operand);

// ---- Token look-ahead and text from tokens ---------------------------------

std::string previous_token_text(const Parser& p);
bool check_hyphenated_name_part(const Parser& p);
bool check_function_call_start(const Parser& p);
// Tokens [first, end) written back as SQL text.
std::string render_token_range(const TokenList& tokens, std::size_t first, std::size_t end);
// Where the statement from token `from` ends when kept as text: the first
// ";" outside parentheses, or the end of the input; `open` counts the "("
// still unclosed there.
struct PlainTextEnd {
  std::size_t end;
  std::size_t open;
};
PlainTextEnd plain_text_end(const Parser& p, std::size_t from);
// plain_text_end, calling each(index, kind, depth) for every token before
// the end, with the depth of "(" after that token.
template <class Each>
PlainTextEnd plain_text_end_visiting(const Parser& p, std::size_t from, Each&& each) {
  std::size_t depth = 0;
  std::size_t i = from;
  for (; i < p.size(); ++i) {
    const TokenType k = p.tokens[i].token_type;
    if (k == TokenType::Eof || (k == TokenType::Semicolon && depth == 0)) break;
    if (k == TokenType::LParen) ++depth;
    if (k == TokenType::RParen && depth > 0) --depth;
    each(i, k, depth);
  }
  return {i, depth};
}
// The token just consumed and the rest of its statement (up to its ";", not
// consumed) as a Command.
Expression join_token_texts(Parser& p);
// The same through token `end` (not included), where the caller found the
// statement's end already.
Expression join_token_texts(Parser& p, std::size_t end);
// One statement up to ";" (not consumed) as a Command, its first word upper-cased.
ParseResult<Expression> capture_command_until_semicolon(Parser& p);
// A short text for a simple expression ("?" for anything else).
std::string render_expression_text(const Expression& e);

}  // namespace varilex

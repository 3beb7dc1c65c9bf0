// Statement forms the dispatcher routes to: the statements that wrap another
// (hint, parentheses) and the expression statement.
#pragma once

#include <cstddef>
#include <string>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex::statement_detail {

// An optimizer-hint token followed by any statement (cursor on the hint).
ParseResult<Expression> parse_hinted_statement(Parser& p);
// A statement that starts with "(": a parenthesised query with its set
// operations, modifiers or alias, or a parenthesised expression.
ParseResult<Expression> parse_parenthesized_statement(Parser& p);
// The fallback: one expression, optionally aliased, with its comments.
ParseResult<Expression> parse_expression_statement(Parser& p);
// The parenthesis variant: an expression from "(" with an optional AS alias.
ParseResult<Expression> parse_parenthesized_expression_statement(Parser& p);

// The comments written before a statement of the kinds that hold them
// (SELECT, INSERT, UPDATE, DELETE, CREATE TABLE); null for other kinds.
CommentList* statement_leading_comments(Expression& e);

// The source text of the keyword token at `index` as written.
std::string keyword_source_text(const Parser& p, std::size_t index);

}  // namespace varilex::statement_detail

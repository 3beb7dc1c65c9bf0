// The small node builders every parser folder uses: one definition each, so
// that a node kind is built the same way wherever it is read. Declarations
// only: the header names the records, builders.cpp holds them whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"

namespace varilex {

// A name with no quotes, comments or span.
ast::Identifier bare_identifier(std::string name);

Expression identifier_node(ast::Identifier id);

Expression column_node(ast::Identifier name);
Expression column_node(ast::Identifier name, std::optional<ast::Identifier> table);

// SELECT * FROM `rows`: rows (a VALUES list, or a derived table standing
// for one) as a query of one SELECT, under the alias _values
// (ast::kValuesAlias) where they have none. The parser reads a VALUES
// operand of a set operation so; the writers write rows so where the target
// reads no bare VALUES query.
Expression select_all_from_rows(Expression rows);
// The VALUES list of the parser's such SELECT, exactly that: the rows under
// _values without a column list, no clause, star option or comment; null
// for any other node.
const ast::Values* values_of_select_all(const Expression& e);

Expression string_literal(std::string text);

Expression number_literal(std::string text);

// The same from text that stays where it is (a token's): copied once, into
// the node.
Expression string_literal_of(std::string_view text);

Expression number_literal_of(std::string_view text);

Expression boolean_node(bool value);

Expression null_node();

Expression var_node(std::string text);

// A call by name with its arguments, every other field empty.
Expression function_node(std::string name, std::vector<Expression> args);

Expression aggregate_function_node(std::string name, std::vector<Expression> args, bool distinct,
                                   std::optional<Expression> filter);

// A binary operator node of `kind` (Add, And, Or, Eq ...).
Expression binary_node(ExpressionKind kind, Expression left, Expression right);

Expression not_node(Expression inner);

// A plain alias: the value named by `name`, every other field empty.
Expression plain_alias(Expression value, ast::Identifier name);
// The same, written with AS.
Expression as_alias(Expression value, ast::Identifier name);

}  // namespace varilex

// Query clauses, one reader per clause, and the small query readers: window
// definitions and frame bounds, INTERVAL values, row locks and FOR XML/JSON,
// the CONNECT BY condition, call argument lists and the depth-guarded
// fall-back primary. Entries other folders call are declared in grammar.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/grammar.h"

namespace varilex {

// ---- SELECT clauses -------------------------------------------------------------
// One reader per clause, shared by SELECT and the FROM-first query. Each
// gives nothing (nothing consumed) when its clause does not start here.

ParseResult<std::optional<Expression>> parse_prewhere_clause(Parser& p);
ParseResult<std::optional<ast::Where>> parse_where_clause(Parser& p);
// START WITH and CONNECT BY, in either order.
ParseResult<std::optional<ast::Connect>> parse_connect_by_clause(Parser& p);
ParseResult<std::optional<ast::GroupBy>> parse_group_by_clause(Parser& p);
// The elements after GROUP BY (cursor after BY).
ParseResult<ast::GroupBy> parse_group_by_elements(Parser& p);
ParseResult<std::optional<ast::Having>> parse_having_clause(Parser& p);
ParseResult<std::optional<ast::Qualify>> parse_qualify_clause(Parser& p);
ParseResult<std::optional<std::vector<ast::NamedWindow>>> parse_window_clause(Parser& p);
// WINDOW followed by a name token: a WINDOW clause starts here, so the word
// is no alias.
inline bool window_clause_at(const Parser& p) { return p.check(TokenType::Window) && is_name_token(kind_at(p, 1)); }
ParseResult<std::optional<ast::DistributeBy>> parse_distribute_by_clause(Parser& p);
ParseResult<std::optional<ast::ClusterBy>> parse_cluster_by_clause(Parser& p);
ParseResult<std::optional<ast::SortBy>> parse_sort_by_clause(Parser& p);
// The items of CLUSTER BY: keys with ASC/DESC.
ParseResult<std::vector<ast::Ordered>> parse_cluster_by_list(Parser& p);
// (ORDER BY is parse_order_by_clause in grammar.h; LIMIT, OFFSET and FETCH
// are read_row_limit_clauses, and after a parenthesized query
// read_subquery_row_limits.)

ParseResult<std::optional<Expression>> parse_optional_where(Parser& p);

ParseResult<std::vector<Expression>> parse_parenthesized_arguments(Parser& p);

// ---- Window definitions and CONNECT BY pieces ----------------------------------

// A function call with its arguments read loosely, keeping an OVER window;
// a niladic name without parentheses; nothing when no call starts here.
ParseResult<std::optional<Expression>> parse_simple_function_call(Parser& p);
ParseResult<Expression> parse_window_specification(Parser& p);
ParseResult<std::vector<ast::NamedWindow>> parse_named_windows(Parser& p);
// One comparison of a CONNECT BY condition.
ParseResult<Expression> parse_connect_by_comparison(Parser& p);
// The AND level of a CONNECT BY condition, regrouped into a balanced tree.
ParseResult<Expression> parse_connect_by_conjunction(Parser& p);
// The operand after CONNECT_BY_ROOT when no "(" follows; nothing when none.
ParseResult<std::optional<Expression>> parse_connect_by_root_operand(Parser& p);

// ---- Window frames ------------------------------------------------------------

struct FrameBound {
  ast::WindowFrameBound bound;
  std::optional<std::string> side_text;  // PRECEDING / FOLLOWING as written
};
ParseResult<FrameBound> parse_window_frame_bound(Parser& p);

// ---- INTERVAL -------------------------------------------------------------------

// parse_interval under one depth unit and the stack-growth rule.
ParseResult<std::optional<Expression>> parse_interval_guarded(Parser& p, bool read_keyword);
// The current token's text names an interval unit (DAY, days, QTRS ...).
bool token_is_interval_unit(const Parser& p);
struct IntervalUnitWord {
  ast::IntervalUnit unit;
  bool plural = false;
};
// Consumes a unit word; nothing (nothing consumed) for any other token.
std::optional<IntervalUnitWord> take_interval_unit(Parser& p);
// No INTERVAL value can start at the current token.
bool interval_value_ends(const Parser& p);
// DAY, HOUR ... as a Var node (upper case, singular).
Expression interval_unit_var(ast::IntervalUnit unit);

// ---- Row locks, FOR XML and FOR JSON ------------------------------------------------

struct LockingClauses {
  std::vector<ast::Lock> locks;
  std::vector<Expression> for_xml;
  std::vector<Expression> for_json;
};
ParseResult<LockingClauses> parse_locking_and_for_clauses(Parser& p);

// ---- Hierarchical queries ---------------------------------------------------------

// Conjunctions joined by OR, balanced when three or more (cursor after CONNECT
// BY [NOCYCLE]).
ParseResult<Expression> parse_connect_by_condition(Parser& p);

// ---- Lists ------------------------------------------------------------------------

// The arguments of a call from the first one up to (not including) ")";
// at least one argument. ClickHouse also takes a statement argument.
ParseResult<std::vector<Expression>> parse_argument_list(Parser& p);
// "(" names ")" when "(" stands here (empty list and trailing comma
// accepted); an empty list, nothing consumed, otherwise.
ParseResult<std::vector<ast::Identifier>> parse_optional_identifier_list(Parser& p);
// One query operand: a parenthesised query as a Subquery, a FROM-first
// query, VALUES, WITH or SELECT.
ParseResult<Expression> parse_query_term(Parser& p);
// What differs between the places that read a query operand.
struct QueryOperandForm {
  // VALUES takes set operations of its own.
  bool values_set_operations = false;
  // The name after "(query) AS".
  ParseResult<ast::Identifier> (*alias)(Parser&) = nullptr;
};
// parse_query_term in the given form, under one depth unit.
ParseResult<Expression> parse_query_operand(Parser& p, const QueryOperandForm& form);

// ---- Fall-back primary and JSON table columns ------------------------------------------------------

// A primary under one depth unit; on any failure the cursor goes back and a
// Var, placeholder or nothing is taken instead. Never an error.
std::optional<Expression> parse_primary_guarded(Parser& p);
// A Var token as a Var node, a Placeholder or Parameter token as a
// placeholder; nothing (nothing consumed) otherwise.
std::optional<Expression> take_var_token(Parser& p);
// COLUMNS [(] JSON table columns [)] as a JSONSchema, under one depth unit;
// nothing (nothing consumed) without the word COLUMNS.
ParseResult<std::optional<Expression>> parse_columns_clause(Parser& p);
// The same without the depth unit.
ParseResult<std::optional<Expression>> parse_json_columns_schema(Parser& p);
// BigQuery: [FULL|LEFT|RIGHT] [OUTER|INNER] UNION/INTERSECT/EXCEPT ahead.
bool starts_bigquery_set_operation(const Parser& p);

}  // namespace varilex

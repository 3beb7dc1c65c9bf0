// The grammar entries that one parser folder calls and another owns: the
// expression levels, the primary, calls, queries and the statement readers.
// Each has exactly one strong definition, in its owning folder.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// Moves `value` into `slot`, constructed there in place of an assignment,
// whose out-of-line call would first move out and release what it
// replaces. The operand links place their operands and nodes so, at every
// link of every expression, where `slot` holds the empty (Null) node: a
// field of a record just made, or a node just moved from. Whatever `slot`
// holds is released first, so `value` must not be `slot` nor lie inside
// what `slot` holds (an assignment allows that; this does not).
[[gnu::always_inline]] inline void place_operand(Expression& slot, Expression&& value) noexcept {
  std::destroy_at(&slot);
  std::construct_at(&slot, std::move(value));
}

// One full expression at the cursor.
ParseResult<Expression> parse_expression(Parser& p);
// parse_expression under the stack-growth rule (no depth unit of its own).
ParseResult<Expression> parse_expression_guarded(Parser& p);
// One comparison-level operand, under one depth unit.
ParseResult<Expression> parse_comparison(Parser& p);
ParseResult<Expression> parse_and_rest(Parser& p, Expression left);
ParseResult<Expression> parse_xor_rest(Parser& p, Expression left);
ParseResult<Expression> parse_or_rest(Parser& p, Expression left);
// A comparison with the boolean levels; nothing on an ordinary failure, the
// error only when it is a guard failure.
ParseResult<std::optional<Expression>> parse_disjunction(Parser& p);
// The prefix operators, then an operand.
ParseResult<Expression> parse_unary(Parser& p);
// The primary level: the IF forms, then the primary body.
ParseResult<Expression> parse_primary(Parser& p);
ParseResult<Expression> parse_primary_inner(Parser& p);
// parse_primary under one depth unit and the stack-growth rule.
inline ParseResult<Expression> guarded_primary(Parser& p) {
  return guarded_step(p, [&] { return parse_primary(p); });
}
// guarded_primary for a value after a keyword or "=>" whose reader keeps
// none of the comments between them: those go on the value's wrapper, ahead
// of any its reader kept, so none ends up after the statement.
ParseResult<Expression> primary_with_comments_before(Parser& p);
// The T-SQL IF statement forms (cursor after IF): a node, nothing, or an error.
ParseResult<std::optional<Expression>> parse_tsql_if(Parser& p);
// IF condition THEN value [ELSE value] (cursor after IF).
ParseResult<std::optional<Expression>> parse_if_then_expression(Parser& p);
// Applies the collected prefix operators, nearest the operand first.
Expression apply_prefix_operators(Expression operand, std::vector<TokenType> operators);

// Query and statement entries.
ParseResult<Expression> parse_select(Parser& p);
ParseResult<Expression> parse_set_operations(Parser& p, Expression query);
ParseResult<Expression> parse_with_clause(Parser& p);
ParseResult<Expression> parse_from_first_query(Parser& p);
ParseResult<Expression> dispatch_statement(Parser& p);
// The statements the dispatcher hands over to, cursor on their first word.
ParseResult<Expression> parse_create_statement(Parser& p);
ParseResult<Expression> parse_drop_statement(Parser& p);
// ATTACH / DETACH of a database (cursor after the word).
ParseResult<Expression> parse_attach_detach(Parser& p, bool attach);
// Teradata REPLACE VIEW (cursor on REPLACE): a CREATE OR REPLACE VIEW.
ParseResult<Expression> parse_replace_view(Parser& p);
// A statement led by ALTER (cursor on ALTER).
ParseResult<Expression> parse_alter_statement(Parser& p);
ParseResult<Expression> parse_delete_statement(Parser& p);
ParseResult<Expression> parse_update_statement(Parser& p);
// The query readers that statements share (defined with the query parser).
namespace queries {
// The projection list after SELECT and its modifiers (also RETURNING lists).
ParseResult<std::vector<Expression>> parse_select_expressions(Parser& p);
// FROM list (cursor after FROM).
ParseResult<std::vector<Expression>> parse_from_sources(Parser& p);
// One table reference with its suffixes, under one depth unit.
ParseResult<Expression> parse_table_reference(Parser& p);
// The run of joins after a table reference; empty when none follows.
ParseResult<std::vector<ast::Join>> parse_joins(Parser& p);
// Comments read before a query that no reader of it keeps: before its first
// SELECT (through parentheses and set operations), else after the query.
void keep_comments_before_query(Expression& query, std::vector<std::string> comments);
// The comments before the "(" at `open` that opens a parenthesised query,
// and those after it that no reader took, in the order they stand, kept
// before `query` as above.
void keep_opening_comments(const Parser& p, std::size_t open, Expression& query);
}  // namespace queries
// ClickHouse ON CLUSTER name; nothing (nothing consumed) in other dialects or
// when ON CLUSTER does not follow.
ParseResult<std::optional<ast::OnCluster>> parse_on_cluster(Parser& p);

// Lists and clause readers of the query and call parsers.
// One or more call arguments separated by commas, up to (not including) the
// token after the last one; never an empty list.
ParseResult<std::vector<Expression>> parse_function_arguments(Parser& p);
// One argument of a call, with the TABLE/MODEL, lambda and named forms.
ParseResult<Expression> parse_function_argument(Parser& p);
ParseResult<ast::Ordered> parse_ordered_item(Parser& p);
// ASC or DESC after an ordering key.
void read_sort_direction(Parser& p, ast::Ordered& item);
// NULLS FIRST / NULLS LAST after an ordering key.
ParseStatus read_nulls_order(Parser& p, ast::Ordered& item);
ParseResult<std::vector<ast::Ordered>> parse_ordered_list(Parser& p);
ParseResult<std::vector<Expression>> parse_comma_separated_expressions(Parser& p);
ParseResult<std::vector<Expression>> parse_parenthesized_expression_list(Parser& p);
// ORDER BY and the row limits after a parenthesized query, read as a set
// operation's are, into the fields of its Subquery node; whether any was
// there.
ParseResult<bool> read_subquery_row_limits(Parser& p, ast::Subquery& s);
// The same after a query in parentheses that is an operand, as in
// ((SELECT ...) LIMIT 1): when any follows, `query` becomes a Subquery
// holding it with those clauses inside its parentheses; whether any did.
ParseResult<bool> read_limited_query_rest(Parser& p, Expression& query);
// A query in one or more pairs of parentheses, as (SELECT ...) or
// ((SELECT ...)): what a row limit may follow as an operand.
bool is_query_in_parentheses(const Expression& e);

// ROWS, RANGE or GROUPS with their bounds; nothing when no frame starts here.
ParseResult<std::optional<ast::WindowFrame>> parse_window_frame(Parser& p);
// The arguments of a call in a table position, up to (not including) ")".
ParseResult<std::vector<Expression>> parse_table_function_arguments(Parser& p);
// A dotted table name as a Table node; nothing when no name starts here.
ParseResult<std::optional<Expression>> parse_dotted_reference(Parser& p);
// PRIOR operand, or a primary under one depth unit.
ParseResult<Expression> parse_connect_by_operand(Parser& p);
// CREATE TABLE from its TABLE keyword (CREATE and the words before TABLE
// read by the caller: OR REPLACE, TEMPORARY, and the kind word in upper case,
// such as EXTERNAL, TRANSIENT, DYNAMIC, DICTIONARY or the Teradata words
// joined).
ParseResult<Expression> parse_create_table_body(Parser& p, bool or_replace, bool temporary,
                                                std::vector<std::string> leading_comments,
                                                std::optional<std::string> kind_word);
// ALTER TABLE from its TABLE keyword; `table_modifier` is "ICEBERG" for ALTER
// ICEBERG TABLE.
ParseResult<Expression> parse_alter_table(Parser& p, std::optional<std::string> table_modifier);
// One action of ALTER TABLE, cursor on its first token.
ParseResult<ast::AlterTableAction> parse_alter_table_action(Parser& p);
// SORTKEY ( names ) or SORTKEY name after SORTKEY; nothing when no name follows.
ParseResult<std::optional<Expression>> parse_sort_key_columns(Parser& p);
// Table constraints and elements of CREATE TABLE and ALTER TABLE.
// PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, EXCLUDE, DEFAULT ... FOR or the
// ClickHouse ASSUME, with the CONSTRAINT name the caller read (if any).
ParseResult<ast::TableConstraint> parse_table_constraint(Parser& p, std::optional<ast::Identifier> name);
ParseResult<std::optional<Expression>> parse_table_element(Parser& p);

// ---- Entries shared between the expression, primary and call parsers ----
// (declared once here so that every grammar file calls the same routine)

// The postfix step after a finished primary: "::" casts, JSON paths, dot
// fields, brackets and arrow operators; the value itself when none follows.
ParseResult<Expression> parse_json_path_access(Parser& p, Expression value);
// Whether the token at the cursor can start one of those steps. Nearly every
// operand has none: the hot callers ask this first and hand the value back
// without the call and the result it builds.
inline constexpr TokenKindSet kPathSuffixStarts = token_kind_set(
    {TokenType::DColon, TokenType::DColonDollar, TokenType::DColonPercent, TokenType::DColonQMark, TokenType::ColonGt,
     TokenType::NColonGt, TokenType::QDColon, TokenType::DotColon, TokenType::Dot, TokenType::LBracket,
     TokenType::Collate, TokenType::Arrow, TokenType::DArrow, TokenType::HashArrow, TokenType::DHashArrow,
     TokenType::LParen});
inline bool path_suffix_may_follow(const Parser& p) {
  return p.cursor < p.tokens.size() && in_kind_set(kPathSuffixStarts, p.tokens[p.cursor].token_type);
}
// EXCEPT at the cursor before a query (after ALL or DISTINCT, maybe in
// parentheses): a set operation after a star, never its column list.
bool except_starts_set_operation(const Parser& p);
// The modifiers after a consumed star (EXCEPT/EXCLUDE, REPLACE, RENAME).
ParseResult<ast::Star> parse_star_modifiers(Parser& p, std::optional<ast::Identifier> table,
                                            std::vector<std::string> trailing_comments);
// One operand of the arithmetic and bitwise chain; nothing when its first
// operand fails without consuming a token.
ParseResult<std::optional<Expression>> parse_bitwise(Parser& p);
// An expression that may be an assignment, under one depth unit; nothing when
// no expression can be read at the cursor.
ParseResult<std::optional<Expression>> parse_assignment_expression(Parser& p);
// The levels below the comparison, each continuing `left`.
ParseResult<Expression> parse_exponent_rest(Parser& p, Expression left);
ParseResult<Expression> parse_multiplicative_rest(Parser& p, Expression left);
ParseResult<Expression> parse_at_time_zone_rest(Parser& p, Expression left);
ParseResult<Expression> parse_additive_rest(Parser& p, Expression left);
ParseResult<Expression> parse_shift_rest(Parser& p, Expression left, std::size_t start);
ParseResult<Expression> parse_bitwise_and_rest(Parser& p, Expression left);
ParseResult<Expression> parse_bitwise_xor_rest(Parser& p, Expression left);
ParseResult<Expression> parse_bitwise_or_rest(Parser& p, Expression left);
// receiver.method(args): BigQuery SAFE.f(...) as a Function, else MethodCall.
Expression prefix_safe_function_name(DialectType dialect, Expression receiver, ast::Identifier method,
                                     std::vector<Expression> args);
// A type led by an upper-cased word already consumed (MAP<...>, ARRAY<...> ...).
ParseResult<ast::DataType> parse_named_complex_type(Parser& p, std::string_view upper_word);
// ClickHouse aliases after a value (without AS / before a closing token);
// other dialects get the value back unchanged.
Expression parse_clickhouse_implicit_alias(Parser& p, Expression value);
Expression parse_clickhouse_argument_alias(Parser& p, Expression value);
// ClickHouse "AS name" after a value; the value unchanged elsewhere.
Expression parse_alias_after_as(Parser& p, Expression value);
// The rest of NEXT VALUE FOR (cursor after NEXT).
ParseResult<Expression> parse_next_value_for(Parser& p);
// A dotted table name as a Table node; nothing when no name starts here.
ParseResult<std::optional<Expression>> parse_dotted_table_name(Parser& p);

// An option value, a name read as a column; nothing when none.
ParseResult<std::optional<Expression>> parse_option_value_expression(Parser& p);
// Subscript, dotted fields, qualified star, model attribute, "::" and the
// Teradata FORMAT phrase after a light operand.
ParseResult<Expression> parse_postfix_access(Parser& p, Expression operand);
// The span of a name, a column or a dotted chain over one; nothing otherwise.
std::optional<Span> expression_name_parts(const Expression& e);

// Call parser.
ParseResult<Expression> parse_name_or_call(Parser& p);

// Tokens after which no reader of a primary or of its suffixes goes on: a
// name before one of them is a column and nothing more. A token read by the
// primary, the name reader or the suffix readers (LParen, Dot, LBracket,
// "::", ":", "!", the arrows, COLLATE, a string or a number) is never here.
inline constexpr TokenKindSet kColumnEnds = [] {
  using T = TokenType;
  return token_kind_set({T::Comma, T::RParen, T::Semicolon, T::From, T::As, T::Where, T::Then, T::When, T::Else,
                         T::End, T::Group, T::Order, T::Having, T::Limit, T::Union, T::Except, T::Intersect, T::Join,
                         T::Inner, T::Left, T::Right, T::Full, T::Cross, T::On, T::Asc, T::Desc, T::Eq, T::Neq, T::Lt,
                         T::Lte, T::Gt, T::Gte, T::Plus, T::Dash, T::Star, T::Slash, T::And, T::Or, T::Between, T::In,
                         T::Is, T::Not, T::Like, T::ILike, T::DPipe});
}();

// How many tokens the column at token `c` spans when it is the whole
// primary, as parse_primary and parse_name_or_call would read it: 1 for a
// name, 3 for table.name, followed by a token of kColumnEnds; 0 where the
// full reader has to decide. A name that spells a Word is left to it (the
// calls written without parentheses, the entry forms, TIMESTAMPTZ, typed
// constructors and casts are all Words), and so are the dialects where a
// lone name may be more (Oracle's pseudocolumns, SingleStore's suffixes).
// The caller has made sure that no special operand starts here.
[[gnu::always_inline]] inline std::size_t simple_column_width(const Parser& p, std::size_t c) {
  if (!p.holds(c + 1)) return 0;
  const Token& name = p.tokens[c];
  if (name.word != Word::NoWord || !is_name_token(name.token_type)) return 0;
  const TokenType after = p.tokens[c + 1].token_type;
  if (in_kind_set(kColumnEnds, after)) {
    const DialectType d = p.dialect();
    return d == DialectType::Oracle || d == DialectType::SingleStore || d == kNoDialect ? 0 : 1;
  }
  if (after != TokenType::Dot || !p.holds(c + 3) || !is_name_token(p.tokens[c + 2].token_type) ||
      !in_kind_set(kColumnEnds, p.tokens[c + 3].token_type) || p.is(DialectType::SingleStore))
    return 0;
  return 3;
}
[[gnu::always_inline]] inline std::size_t simple_column_width(const Parser& p) {
  return simple_column_width(p, p.cursor);
}
// The column simple_column_width found, `width` tokens at the cursor,
// taken; the depth unit and steps of the primary are the caller's.
ParseResult<Expression> take_simple_column(Parser& p, std::size_t width);
// Whether a number or a plain string is at token `c` with a token of
// kColumnEnds after it: parse_primary would hand it straight to the
// literal's reader, and no suffix follows it (SingleStore's may).
[[gnu::always_inline]] inline bool simple_literal_at(const Parser& p, std::size_t c) {
  if (!p.holds(c + 1)) return false;
  const TokenType t = p.tokens[c].token_type;
  return (t == TokenType::Number || t == TokenType::String) &&
         in_kind_set(kColumnEnds, p.tokens[c + 1].token_type) && !p.is(DialectType::SingleStore);
}
[[gnu::always_inline]] inline bool simple_literal_at(const Parser& p) { return simple_literal_at(p, p.cursor); }
// The literal simple_literal_at found: a plain number or lone string built
// in place, other forms by their reader; depth and steps are the caller's.
ParseResult<Expression> take_simple_literal(Parser& p);
// After "(" of a call whose name is consumed: the arguments, ")" and the node.
ParseResult<Expression> parse_call_body(Parser& p, std::string name, std::string upper_name);
ParseResult<Expression> parse_call_suffix(Parser& p, Expression call);
// A call by its name (cursor after "("): the typed forms the name has, else
// the generic call; the cursor ends after ")".
ParseResult<Expression> parse_function_by_name(Parser& p, std::string name, std::string upper_name, bool quoted);
// A call of a name without its own parser (cursor after "(").
ParseResult<Expression> parse_generic_function_call(Parser& p, std::string name, bool quoted);
// FILTER ( [WHERE] condition ); nothing (nothing consumed) without FILTER.
ParseResult<std::optional<Expression>> parse_filter_clause(Parser& p);
// The name (any case) is an aggregate of the function registry in `dialect`.
bool is_aggregate_function_name(std::string_view name, DialectType dialect);
ParseResult<Expression> parse_aggregate_arguments(Parser& p, Expression call);
ParseResult<Expression> parse_clickhouse_overlay_call(Parser& p, std::string name, std::string upper_name);
// ClickHouse "* LIKE pattern"; nothing (nothing consumed) when it does not apply.
ParseResult<std::optional<Expression>> parse_clickhouse_star_pattern(Parser& p);

// Query parser.
// SELECT query or an expression, under one depth unit; nothing when no
// expression can be read (cursor back where it began).
ParseResult<std::optional<Expression>> parse_query_or_expression(Parser& p);
// ORDER BY and its items as an OrderBy node; nothing when ORDER does not follow.
ParseResult<std::optional<Expression>> parse_order_by(Parser& p);
// ORDER [SIBLINGS] BY and its items with the clause's comments; nothing
// (nothing consumed) when no ORDER BY starts here.
ParseResult<std::optional<ast::OrderBy>> parse_order_by_clause(Parser& p);
ParseResult<std::vector<Expression>> parse_grouping_set_list(Parser& p);
ParseResult<std::vector<Expression>> parse_settings_list(Parser& p);
ParseResult<Expression> parse_colon_json_path(Parser& p, Expression value);
// INTERVAL forms; nothing (cursor on the keyword) when INTERVAL is a name.
ParseResult<std::optional<Expression>> parse_interval(Parser& p, bool read_keyword);
// CONNECT_BY_ROOT operand; nothing when the token is not CONNECT_BY_ROOT.
ParseResult<std::optional<Expression>> parse_connect_by_root(Parser& p);
bool token_can_be_column_keyword(const Parser& p);
// A VALUES list from the Values token; with `set_operations` continued by
// UNION/INTERSECT/EXCEPT.
ParseResult<Expression> parse_values_list(Parser& p, bool set_operations);

// Readers of the statement parsers used by the shared clause readers.
// A String, BitString, HexString, ByteString, NationalString, RawString or
// HeredocString token as its Literal (consumed); nothing for any other token.
std::optional<Expression> take_string_literal(Parser& p);
// name ( column definitions ) as a Schema; `name` unchanged without "(" or
// before a parenthesised query.
ParseResult<std::optional<Expression>> parse_column_def_list(Parser& p, std::optional<Expression> name);
// One column of a column list as a ColumnDef; nothing (nothing consumed)
// when no name starts here.
ParseResult<std::optional<Expression>> parse_list_column_definition(Parser& p);
// The declarations inside XMLNAMESPACES( ... ) as one Tuple; nothing when none.
ParseResult<std::optional<Expression>> parse_xml_namespace_list(Parser& p);
// An option value (word, number, string, list or type name); nothing when none.
ParseResult<std::optional<Expression>> parse_option_value(Parser& p);
// A ROW FORMAT body (SERDE or DELIMITED forms).
ParseResult<Expression> parse_row_format(Parser& p);
// (text, token kind) items of a raw statement joined into one text.
std::string join_identifier_texts(const std::vector<std::pair<std::string, TokenType>>& items);

}  // namespace varilex

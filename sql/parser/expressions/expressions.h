// The operator-expression grammar of varilex: the precedence chain from the
// expression entry down to the operand, the predicate level, the postfix
// forms that follow a value, and the small readers built on them. The
// entries shared with the primary, call and query parsers are declared in
// sql/parser/grammar.h; this header declares the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// ---- Boolean levels and short entry forms ----------------------------------

// parse_comparison then the AND level; nothing on any failure.
std::optional<Expression> parse_conjunction(Parser& p);
// A left-deep chain of `kind` (And or Or) without comments rebuilt pairwise,
// level by level, so that its depth is logarithmic in its length.
Expression balance_boolean_chain(Expression e, ExpressionKind kind);
// Which operands give up the comments after their last token to the node
// built around them. A call or a literal's wrapper keeps them for links and
// comparisons: writers that rebuild the link (CONCAT(a, b), a property's
// key = value) write the operands alone.
enum class Holders : std::uint8_t { LinksAndColumns, Any };
enum class Release : std::uint8_t { Released, Kept, NotHeld };
// The node built around `e` takes `comments`, the trailing comments of the
// token `e` ends with, which a reader within `e` took: the node (or the
// operand its text ends with) that holds them gives them up if `holders`
// lets it (Released), or keeps them (Kept). NotHeld when no node on the way
// holds them: the reader that took them was one whose reading was dropped.
Release release_trailing_comments(Expression& e, const std::vector<std::string>& comments, Holders holders);
// Whether the node, or the operand its text ends with, keeps these comments.
bool keeps_trailing(const Expression& e, const std::vector<std::string>& comments);
// Whether the token before the cursor has any comment; nearly none has, and
// the comment lists are only read when it does.
inline bool previous_token_has_comments(const Parser& p) {
  return p.cursor > 0 && p.tokens[p.cursor - 1].comment_entry != 0;
}
// The comments after the token at `at`, appended to `out` unless `kept`
// (the node that ends with that token) keeps them itself; with no `kept`,
// no node keeps them (a keyword, "(", a comma, an operator).
inline void append_unkept_comments(const Parser& p, std::size_t at, std::vector<std::string>& out,
                                   const Expression* kept = nullptr) {
  if (at >= p.tokens.size() || p.tokens[at].comment_entry == 0) [[likely]]
    return;
  const std::vector<std::string>& held = token_trailing_comments(p, p.tokens[at]);
  if (held.empty() || (kept && keeps_trailing(*kept, held))) return;
  out.insert(out.end(), held.begin(), held.end());
}
// The same for the token just read (none at the start: the index wraps).
inline void append_unkept_comments(const Parser& p, std::vector<std::string>& out,
                                   const Expression* kept = nullptr) {
  append_unkept_comments(p, p.cursor - 1, out, kept);
}
// Appends the comments after every token from `start` to the cursor: a part
// read by a reader that keeps none (a type with its length).
void append_comments_between(const Parser& p, std::size_t start, std::vector<std::string>& out);
// The same for the tokens [from, to).
void append_comments_between(const Parser& p, std::size_t from, std::size_t to, std::vector<std::string>& out);
// The comments after the tokens [from, to) of a lambda's head (up to and
// with its arrow) go with the parameters they follow; the call is cheap
// when none of those tokens has any.
void keep_lambda_head_comments(const Parser& p, std::size_t from, std::size_t to, Expression& lambda);
void annotate_comments_slow(const Parser& p, Expression& e, std::vector<std::string> before);
void keep_untaken_comments_slow(const Parser& p, std::size_t from, Expression& e);
// An aliased column is written by its name alone: the comments after it
// move to the alias, written before AS.
void keep_aliased_column_comments(ast::Alias& a);
// Appends the comments after the tokens [from, to) that no reader took,
// noting them as taken.
void append_untaken_comments(const Parser& p, std::size_t from, std::size_t to, std::vector<std::string>& out);
// The same, with the comments before each of those tokens (but the first
// when `first_leading` is false) that no reader took, in the order written.
void append_untaken_comments_around(const Parser& p, std::size_t from, std::size_t to, bool first_leading,
                                    std::vector<std::string>& out);
// The comments after the tokens from `from` to the cursor that no reader
// took, written after `e` (read from `from` on), so that none is lost: on
// its wrapper, ahead of the wrapper's own, which end with the comments
// after its last token, as a caller looks for them there.
inline void keep_untaken_comments(const Parser& p, std::size_t from, Expression& e) {
  if (p.tokens.comment_entry_count() != 0) [[unlikely]]
    keep_untaken_comments_slow(p, from, e);
}
// Wraps `e` in Annotated with `before` and the comments after the token just
// read that `e` does not keep itself; leaves it alone when there are none.
inline void annotate_unkept_comments(const Parser& p, Expression& e, std::vector<std::string>&& before) {
  if (before.empty() && !previous_token_has_comments(p)) return;
  annotate_comments_slow(p, e, std::move(before));
}
// The disjunction with ":=" and the ClickHouse ternary; nothing when the
// first operand fails with an ordinary parse error.
ParseResult<std::optional<Expression>> parse_assignment_body(Parser& p);
// A Column record boxed as a node, its span completed from name and table.
Expression box_column_expression(ast::Column column);

// ---- Arithmetic chain -------------------------------------------------------

// One operand of the arithmetic and bitwise chain (no predicates); failures
// are returned unchanged.
ParseResult<Expression> parse_bitwise_operand(Parser& p);
// A predicate's pattern or bound: a bitwise operand, with the comparisons
// after it where the dialect ranks them above the predicates.
ParseResult<Expression> parse_predicate_operand(Parser& p);
// After an operand read, the one LIKE, IN, BETWEEN, ... the dialect ranks
// above the comparisons, if one follows, built over it.
ParseStatus read_predicate_above_comparisons(Parser& p, Expression& operand);
// The right operand of IS [NOT] DISTINCT FROM where it ranks below the
// comparisons and predicates: a bitwise operand with those after it.
ParseResult<Expression> parse_distinct_from_operand(Parser& p);
// The multiplicative, additive and bitwise OR steps after an operand already
// read (the DuckDB absolute-value prefix).
ParseResult<Expression> parse_arithmetic_rest(Parser& p, Expression operand);
// The operand of a prefix operator that ranks with the symbolic operators
// (PostgreSQL's "@"): it takes the operators that bind tighter than those,
// not the symbolic ones, "||" or the arrows: @ a + b is @(a + b),
// @ j -> 'k' is (@ j) -> 'k'.
ParseResult<Expression> parse_symbolic_prefix_operand(Parser& p);
// The operators after DuckDB's "@name" that its absolute value takes: the
// arithmetic, not the bitwise operators, "||" or the arrows
// (@x + 1 is @(x + 1), @x & 1 is (@x) & 1).
ParseResult<Expression> parse_absolute_value_rest(Parser& p, Expression operand);
// The path after DuckDB's "->" (json_arrow_loosest), also a lambda's body:
// the whole expression after it, but only the first operand where an arrow
// follows that operand.
ParseResult<Expression> parse_loose_arrow_path(Parser& p);
// The operator levels after an operand already read from `start`, from
// "|" to the tightest (arithmetic, bitwise, IS suffixes): no predicate.
ParseResult<Expression> parse_operator_levels_rest(Parser& p, Expression operand, std::size_t start);
// The predicates after an operand (IN, BETWEEN, LIKE, IS, comparisons), each
// right operand read in full; not AND nor OR.
ParseResult<Expression> parse_predicate_rest(Parser& p, Expression operand);
// Every level after an operand already read from `start`: the arithmetic,
// the predicates, AND and OR.
ParseResult<Expression> parse_levels_after_operand(Parser& p, Expression operand, std::size_t start);

// ---- Predicate level ---------------------------------------------------------

// The predicate operators after `left` (with the comments of its first
// token), on `left` where it stands: each node built replaces it.
ParseStatus read_predicates(Parser& p, Expression& left, std::vector<std::string> comments);
// The node of a symbolic operator token between two operands ("~", "!~",
// "~*", "!~*", "@>", "&&", "?", "<->" and the like): the same node whether
// the operator is read with the comparisons or above them.
Expression symbolic_operator_node(TokenType token, Expression left, Expression right);
// The node of a JSON arrow token ("->", "->>", "#>", "#>>") between a value
// and its path: the same node whether the arrow is read as a suffix or at
// an operator rank (json_arrow_rank, json_arrow_loosest).
Expression json_arrow_node(TokenType token, Expression value, Expression path);
// The comments after the arrow at `at` that no reader took stay before the
// path read after it, where they stood.
void keep_arrow_comments(const Parser& p, std::size_t at, Expression& path);
// A query statement wrapped in a Subquery; any other node unchanged.
Expression wrap_query_in_subquery(Expression statement);

// ---- Operand and postfix forms ---------------------------------------------

ParseResult<Expression> parse_operand(Parser& p);
// Outer-join mark, model attributes, colon path, "::" and the Teradata
// FORMAT phrase after an operand.
ParseResult<Expression> parse_operand_suffixes(Parser& p, Expression operand);
// Whether parse_operand_suffixes may read anything at the cursor; where it
// may not, it only takes the absent colon path's step. Inline, so that a
// caller of nearly every operand can skip the call and its result.
inline bool operand_suffix_may_follow(const Parser& p) {
  const TokenType next = kind_at(p);
  return next == TokenType::LParen || next == TokenType::Exclamation || next == TokenType::Colon ||
         next == TokenType::DColon || p.is(DialectType::SingleStore);
}
// The suffixes once operand_suffix_may_follow says one may start: a caller
// that asks first goes straight to them.
ParseResult<Expression> read_operand_suffixes(Parser& p, Expression operand);
// The colon JSON path after an operand (without the depth unit that
// parse_colon_json_path adds around it).
ParseResult<Expression> parse_colon_json_path_inner(Parser& p, Expression operand);
// The colon path's step where no colon follows: its depth unit taken and given
// back, as the full path would, so that limits hold the same either way.
inline ParseResult<DepthGuard> absent_colon_path_step(Parser& p) { return enter_depth_guard(p, 1); }
bool token_can_be_json_key(const Parser& p);
// The right side of "->", "->>", "#>" and "#>>".
ParseResult<Expression> parse_arrow_path_operand(Parser& p);
// The end and step of a slice after its optional start (cursor on ":").
ParseResult<std::optional<Expression>> parse_slice_tail(Parser& p, std::optional<Expression> start);
// [...] and {...} literals, slices and comprehensions; nothing when the
// cursor is on neither bracket.
ParseResult<std::optional<Expression>> parse_slice_or_comprehension(Parser& p);
std::optional<Expression> try_parse_named_argument(Parser& p);

// ---- Stars and dotted names -------------------------------------------------

ParseResult<std::optional<std::vector<ast::Identifier>>> parse_except_column_list(Parser& p);
ParseResult<std::optional<Expression>> parse_reference_part(Parser& p);
// A Number token as a literal (or a TryCast for "n::TYPE"); nothing otherwise.
std::optional<Expression> parse_number_literal(Parser& p);

// ---- Small readers ------------------------------------------------------------

ParseResult<ast::DateTimeField> parse_date_time_field(Parser& p);
// A bare date-part word (identifier or unqualified column) as a Var; into
// the first argument of a call; anything else unchanged.
Expression date_part_to_var(Expression e);
// Identifier or unqualified column as a Var; anything else unchanged.
Expression bare_name_to_var(Expression e);
std::optional<std::string> parse_join_hint(Parser& p);
Expression normalize_tsql_date_part(Expression e);
std::optional<ast::IntervalUnit> interval_unit_of_expression(const Expression& e);
std::optional<ast::IntervalUnit> interval_unit_of_name(const Expression& e);
std::optional<ast::DateTimeField> date_time_field_of_name(const Expression& e);
bool is_plural_unit_spelling(std::string_view word);
void rewrite_date_part_arguments(DialectType dialect, std::string_view name, std::vector<Expression>& args);
ParseResult<Expression> parse_aliased_argument(Parser& p);
ParseResult<std::vector<Expression>> parse_transform_arguments(Parser& p);
ParseResult<std::vector<std::pair<ast::Identifier, Expression>>> parse_pattern_definitions(Parser& p);
bool is_bit_function_name(std::string_view upper_name);
std::string quote_name_with_blanks(const ast::Identifier& id);
bool token_starts_name(const Parser& p);
// The text of a type declared for a variable (INTEGER, DECIMAL(10, 2) ...).
std::string format_declared_type_text(const ast::DataType& t);

}  // namespace varilex

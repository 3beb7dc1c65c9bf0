// Helpers shared by the call-parser files. Private to sql/parser/calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"

namespace varilex {
struct FunctionNameInfo;
}  // namespace varilex

namespace varilex::calls_detail {

using T = TokenType;
using K = ExpressionKind;

// A name token at the cursor: an identifier kind, or a word that may serve
// as an alias here.
inline bool at_name_token(const Parser& p) {
  return !p.at_end() && (is_name_token(kind_at(p)) || token_can_be_alias(p));
}
// The comma-separated items of a call, each read by parse_function_argument,
// stopping before ")"; empty when ")" is current.
ParseResult<std::vector<Expression>> parse_call_argument_items(Parser& p);
// The same into `items`.
ParseStatus read_call_argument_items(Parser& p, std::vector<Expression>& items);

// The three spellings of a called name: as written, in ASCII upper case, and
// the canonical name (upper case after alias resolution); and its quoting.
// `info`, when set, is what the function-name table knows of the name (the
// caller looked it up already); else the readers look `canonical` up.
struct CallName {
  std::string_view name;
  std::string_view upper;
  std::string_view canonical;
  bool quoted = false;
  const FunctionNameInfo* info = nullptr;
};

// A node, declined (nothing, with no token consumed), or an error.
using SpecialOutcome = ParseResult<std::optional<Expression>>;

// Whether parse_call_suffix may read anything at the cursor (a path step,
// the Oracle interval qualifier, WITHIN GROUP, FILTER, KEEP, OVER or the
// ClickHouse null treatment): false where it would hand the call back.
inline bool call_suffix_may_follow(const Parser& p) {
  if (path_suffix_may_follow(p) || p.is(DialectType::Oracle)) return true;
  const T t = kind_at(p);
  return t == T::Within || t == T::Filter || t == T::Keep || t == T::Over ||
         (p.is(DialectType::ClickHouse) && (t == T::Ignore || t == T::Respect));
}

// Shapes of the typed one- and two-argument functions besides the plain one.
enum class UnaryForm : std::uint8_t { Plain, Alias, Atan2, PairAsWritten, PairUpper, Typeof };
enum class BinaryForm : std::uint8_t { Plain, ThreeArgs };
struct TypedUnaryRow {
  std::string_view name;
  ExpressionKind kind;
  UnaryForm form;
};
struct TypedBinaryRow {
  std::string_view name;
  ExpressionKind kind;
  BinaryForm form;
};
const TypedUnaryRow* typed_unary_row(std::string_view canonical);
const TypedUnaryRow* typed_unary_row_of(const FunctionNameInfo& info);
const TypedBinaryRow* typed_binary_row_of(const FunctionNameInfo& info);
const TypedBinaryRow* typed_binary_row(std::string_view canonical);
// Cursor after "(": the argument(s), ")" and the node of the row.
ParseResult<Expression> parse_typed_unary(Parser& p, const CallName& n, const TypedUnaryRow& row);

// Cursor after "(" of a call to `name` (`written` spells it in any letter
// case, `info` is what the function-name table knows of it).
ParseResult<Expression> parse_call_by_name(Parser& p, std::string name, std::string_view written,
                                           const FunctionNameInfo& info, bool quoted);
// Whether parse_call_by_name reads the call as the generic call of a name
// that is no aggregate.
bool reads_as_generic_call(const Parser& p, std::string_view written, const FunctionNameInfo& info);
// The generic call with its aggregate test already made.
// `name` stays valid until the call returns.
ParseResult<Expression> parse_generic_call(Parser& p, std::string_view name, bool quoted, bool aggregate);

// The chain functions of ClickHouse read without recursion (the name in any
// letter case).
bool is_bitwise_chain_function(std::string_view name);

// Plain Function node: name as given.
Expression plain_function_node(std::string_view name, std::vector<Expression> args, bool quoted = false);
// IGNORE NULLS / RESPECT NULLS inside the parentheses (a lone IGNORE or
// RESPECT is consumed without effect), and after them (both words or none).
std::optional<bool> read_inner_null_treatment(Parser& p);
std::optional<bool> read_outer_null_treatment(Parser& p);
// A Boolean TRUE literal.
bool is_true_literal(const Expression& e);
// "( ORDER BY list )" after WITHIN GROUP; the node's `this_` is the caller's.
ParseResult<ast::WithinGroup> parse_within_group_order(Parser& p);
// Appends the comments after the commas between token `start` and the
// cursor that stand outside any brackets (a list's separators).
void append_list_comma_comments(const Parser& p, std::size_t start, std::vector<std::string>& out);
// CHAR / CHR arguments, cursor after "(": a CharFunc named `node_name` when
// USING names a character set (in backticks when the name holds blanks), a
// plain call named `plain_name` otherwise.
// The comments on the lines before a FILTER's WHERE (at `where_at`) go with
// its condition, written after it.
void keep_filter_where_comments(const Parser& p, std::size_t where_at, Expression& condition);
// With `unkept`, the comments after the commas, USING and the charset are
// appended to it.
ParseResult<Expression> parse_char_call(Parser& p, std::string_view plain_name, std::optional<std::string> node_name,
                                        std::vector<std::string>* unkept = nullptr);

}  // namespace varilex::calls_detail

namespace varilex {
// Cursor after "(" of a call; all take the name spellings of calls_detail.
calls_detail::SpecialOutcome parse_special_function(Parser& p, const calls_detail::CallName& n);
ParseResult<Expression> parse_aggregate_family(Parser& p, const calls_detail::CallName& n);
calls_detail::SpecialOutcome parse_window_family(Parser& p, const calls_detail::CallName& n);
ParseResult<Expression> parse_count_if(Parser& p, const calls_detail::CallName& n);
ParseResult<Expression> parse_group_concat(Parser& p);
ParseResult<Expression> parse_string_agg(Parser& p);
ParseResult<Expression> parse_listagg(Parser& p);
ParseResult<Expression> parse_array_call(Parser& p, std::string_view name);
ParseResult<Expression> parse_list_call(Parser& p, std::string_view name);
ParseResult<Expression> parse_map_call(Parser& p, std::string_view name);
// IF, TRY_CAST, PI, LOG, NVL, CHR and COALESCE; nothing (nothing consumed)
// for any other name.
calls_detail::SpecialOutcome parse_conditional_call(Parser& p, const calls_detail::CallName& n);
// ClickHouse bitwise call and the chain calls nested directly in it.
ParseResult<Expression> parse_bitwise_call_chain(Parser& p, std::string name, bool quoted);
}  // namespace varilex

namespace varilex {
// The OVER clause after a consumed OVER: a window name or "( ... )".
ParseResult<ast::Over> parse_over_clause(Parser& p);
// ClickHouse OVERLAY... call (cursor after "("), keeping the name's quoting.
ParseResult<Expression> parse_clickhouse_overlay_call_quoted(Parser& p, std::string name, std::string upper_name,
                                                             bool quoted);
}  // namespace varilex

namespace varilex {
// parse_function_arguments into `args`.
ParseStatus read_function_arguments(Parser& p, std::vector<Expression>& args);
// The same keeping the comments after "(" and the commas with the arguments,
// for calls whose reader keeps no comments of its own.
ParseStatus read_function_arguments(Parser& p, std::vector<Expression>& args, bool before_comments);
ParseResult<std::vector<Expression>> parse_plain_call_arguments(Parser& p);
}  // namespace varilex

namespace varilex::expr_detail {
// Owned by the operator-expression grammar: ARRAY[...] or LIST[...] (`list`)
// after their word, cursor on "[", with the suffixes after "]".
ParseResult<Expression> parse_array_constructor(Parser& p, bool list);
// Owned by the operator-expression grammar: upper-cased words that start a type.
bool is_type_name_word(std::string_view word);
// Owned by the operator-expression grammar: in Snowflake, a name token at
// the cursor that may start the type of a lambda parameter.
bool lambda_type_may_start(const Parser& p);
}  // namespace varilex::expr_detail

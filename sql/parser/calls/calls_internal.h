// Helpers shared by the call-parser files. Private to sql/parser/calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/hooks.h"
#include "sql/parser/names.h"

namespace varilex::calls_detail {

using T = TokenType;
using K = ExpressionKind;

inline T kind_at(const Parser& p, std::size_t ahead = 0) {
  const Token* t = p.peek(ahead);
  return t ? t->token_type : T::Eof;
}
inline bool is_name_kind(T t) { return t == T::Identifier || t == T::QuotedIdentifier || t == T::Var; }
// A name token at the cursor: an identifier kind, or a word that may serve
// as an alias here.
inline bool at_name_token(const Parser& p) {
  return !p.at_end() && (is_name_kind(kind_at(p)) || token_can_be_alias(p));
}
// Identifier or Var whose text equals `word` in any ASCII case, `ahead`
// tokens from the cursor.
inline bool word_at(const Parser& p, std::size_t ahead, std::string_view word) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Identifier || t->token_type == T::Var) && ascii_iequals(token_text(*t), word);
}

// The comma-separated items of a call, each read by parse_function_argument,
// stopping before ")"; empty when ")" is current.
ParseResult<std::vector<Expression>> parse_call_argument_items(Parser& p);

}  // namespace varilex::calls_detail

namespace varilex {
// The OVER clause after a consumed OVER: a window name or "( ... )".
ParseResult<ast::Over> parse_over_clause(Parser& p);
// ClickHouse OVERLAY... call (cursor after "("), keeping the name's quoting.
ParseResult<Expression> parse_clickhouse_overlay_call_quoted(Parser& p, std::string name, std::string upper_name,
                                                             bool quoted);
}  // namespace varilex

namespace varilex::expr_detail {
// Owned by the operator-expression grammar: upper-cased words that start a type.
bool is_type_name_word(std::string_view upper);
}  // namespace varilex::expr_detail

// Sets of token kinds and the named classes of kinds that the parser and the
// services test tokens against (blanks, comments, names, brackets), so that
// a class is spelled out once.
#pragma once

#include <array>
#include <initializer_list>

#include "sql/tokens/token_type.h"

namespace varilex {

// A set of token kinds, one flag per kind: a hot test of the token at hand
// is then one lookup, where a switch or a chain of compares is a tree of
// branches whose outcome follows the token.
using TokenKindSet = std::array<bool, kTokenTypeCount>;
constexpr TokenKindSet token_kind_set(std::initializer_list<TokenType> kinds) {
  TokenKindSet s{};
  for (TokenType k : kinds) s[token_type_value(k)] = true;
  return s;
}
constexpr bool in_kind_set(const TokenKindSet& set, TokenType t) { return set[token_type_value(t)]; }

// Space or Break.
constexpr bool is_blank_token(TokenType t) { return t == TokenType::Space || t == TokenType::Break; }
// A block or line comment.
constexpr bool is_comment_token(TokenType t) { return t == TokenType::BlockComment || t == TokenType::LineComment; }
// A blank or a comment: what lies between the tokens of the code.
constexpr bool is_non_code_token(TokenType t) { return is_blank_token(t) || is_comment_token(t); }
// An Identifier or Var token: a plain word.
constexpr bool is_word_type(TokenType t) { return t == TokenType::Identifier || t == TokenType::Var; }
// An Identifier, QuotedIdentifier or Var token.
constexpr bool is_name_token(TokenType t) {
  return t == TokenType::Identifier || t == TokenType::QuotedIdentifier || t == TokenType::Var;
}
// (, [ or {.
constexpr bool is_opening_bracket(TokenType t) {
  return t == TokenType::LParen || t == TokenType::LBracket || t == TokenType::LBrace;
}
// ), ] or }.
constexpr bool is_closing_bracket(TokenType t) {
  return t == TokenType::RParen || t == TokenType::RBracket || t == TokenType::RBrace;
}

}  // namespace varilex

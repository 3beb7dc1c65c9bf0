// The complexity guard: bounds on the size of a SQL text, its tokens, the
// nesting of its parentheses and function calls, and its syntax trees.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/support/result.h"
#include "sql/tokens/token.h"
#include "sql/tokens/token_type.h"

namespace varilex {

inline constexpr std::string_view kGuardParserDepthExceeded = guard_code_text(GuardCode::ParserDepthExceeded);
inline constexpr std::string_view kGuardInputTooLarge = guard_code_text(GuardCode::InputTooLarge);
inline constexpr std::string_view kGuardTokenBudgetExceeded = guard_code_text(GuardCode::TokenBudgetExceeded);
inline constexpr std::string_view kGuardAstBudgetExceeded = guard_code_text(GuardCode::AstBudgetExceeded);
inline constexpr std::string_view kGuardAstDepthExceeded = guard_code_text(GuardCode::AstDepthExceeded);
inline constexpr std::string_view kGuardNestingDepthExceeded = guard_code_text(GuardCode::NestingDepthExceeded);
inline constexpr std::string_view kGuardFunctionNestingDepthExceeded = guard_code_text(GuardCode::FunctionNestingDepthExceeded);

// "{code}: value {value} exceeds configured limit {limit}"
std::string guard_message(GuardCode code, std::uint64_t value, std::uint64_t limit);
// A guard failure at `at` (or unpositioned) carrying its code.
SqlError guard_error_at(GuardCode code, std::uint64_t value, std::uint64_t limit, const Span& at);
SqlError guard_error_unpositioned(GuardCode code, std::uint64_t value, std::uint64_t limit);

inline constexpr std::uint16_t kNoPreviousTokenType = 0xFFFF;

// Counts the shared tokenizer keeps while it adds tokens, so that the
// parser's token-limit check needs no second pass over the tokens.
struct TokenNestingStats {
  // Entry k: span of the first "(" that brought the parenthesis depth to k + 1.
  std::vector<Span> paren_first_reach;
  // Entry k: span of the first function-call "(" that brought the call depth to k + 1.
  std::vector<Span> call_first_reach;
  // One flag per open "(": whether it opened a function call.
  std::vector<bool> call_flags;
  std::uint64_t token_count = 0;
  std::uint64_t paren_depth = 0;
  std::uint64_t call_depth = 0;
  // Type of the last token that was not white space or a comment.
  std::uint16_t previous_significant = kNoPreviousTokenType;

  bool operator==(const TokenNestingStats&) const = default;
};

// Whether a "(" after a token of this type opens a function call.
bool is_function_call_opener(TokenType type);

inline bool is_guard_insignificant(TokenType type) {
  return type == TokenType::Space || type == TokenType::Break || type == TokenType::BlockComment ||
         type == TokenType::LineComment;
}

void track_parenthesis(TokenNestingStats& stats, TokenType type, const Span& span);

// The nesting counts of one token, given in order. The shared tokenizer keeps
// the same counts in its own faster form; the tests hold the two equal.
inline void track_token_nesting(TokenNestingStats& stats, TokenType type, const Span& span) {
  ++stats.token_count;
  if (type == TokenType::LParen || type == TokenType::RParen) {
    track_parenthesis(stats, type, span);
  } else if (!is_guard_insignificant(type)) {
    stats.previous_significant = static_cast<std::uint16_t>(type);
  }
}

// Fails when the text is longer (in bytes) than max_input_bytes; the error
// carries no position.
vantrel::Status<SqlError> check_input_size(std::string_view sql, const ComplexityGuardOptions& options);

// The token budget, then one pass for the parenthesis and call nesting.
// Unbalanced ")" never fail; "(" left open are not an error here.
vantrel::Status<SqlError> check_token_limits(std::span<const Token> tokens, const ComplexityGuardOptions& options);
vantrel::Status<SqlError> check_token_limits(std::span<const OwnedToken> tokens,
                                             const ComplexityGuardOptions& options);

// The same verdict as check_token_limits over the same tokens, read from the
// counts the tokenizer gathered.
vantrel::Status<SqlError> check_token_limits_from_stats(std::span<const Token> tokens,
                                                        const TokenNestingStats& stats,
                                                        const ComplexityGuardOptions& options);

}  // namespace varilex

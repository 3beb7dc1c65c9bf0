/*
 * Checks the byte size, token count and parenthesis and call nesting of a SQL text against
 * optional limits, and builds the error for a limit that is exceeded. Nesting can be judged in two
 * ways: by a pass over the tokens that stops at the first breach, or from counts that
 * track_parenthesis gathered as the tokens were added. Both classify a "(" by the last significant
 * token before it, and both must give the same code, value and position, so a change to one needs
 * its match in the other. An unset limit is skipped.
 */
#include "sql/core/guard.h"

namespace varilex {

std::string guard_message(GuardCode code, std::uint64_t value, std::uint64_t limit) {
  std::string s;
  s.reserve(64);
  s += guard_code_text(code);
  s += ": value ";
  s += std::to_string(value);
  s += " exceeds configured limit ";
  s += std::to_string(limit);
  return s;
}

// Besides names, the list holds keywords that can also stand before an argument list. A "(" after
// a type not listed, such as another "(", still adds to the parenthesis depth but not to the call
// depth.
bool is_function_call_opener(TokenType type) {
  switch (type) {
    case TokenType::Identifier:
    case TokenType::QuotedIdentifier:
    case TokenType::Var:
    case TokenType::CurrentDate:
    case TokenType::CurrentDateTime:
    case TokenType::CurrentTime:
    case TokenType::CurrentTimestamp:
    case TokenType::CurrentUser:
    case TokenType::Index:
    case TokenType::Insert:
    case TokenType::Left:
    case TokenType::Replace:
    case TokenType::Right:
    case TokenType::Row:
    case TokenType::If:
      return true;
    default:
      return false;
  }
}

SqlError guard_error_at(GuardCode code, std::uint64_t value, std::uint64_t limit, const Span& at) {
  return SqlError::guard_failure(code, at.line(), at.column(), at.start(), at.end(), guard_message(code, value, limit));
}

SqlError guard_error_unpositioned(GuardCode code, std::uint64_t value, std::uint64_t limit) {
  return SqlError::guard_failure(code, 0, 0, 0, 0, guard_message(code, value, limit));
}

namespace {

// The sentinel means that no significant token has come yet, so a "(" that opens the text is plain
// grouping. It is tested before the cast so that it is not taken for a token type.
bool previous_opens_call(std::uint16_t previous) {
  return previous != kNoPreviousTokenType && is_function_call_opener(static_cast<TokenType>(previous));
}

template <class T>
vantrel::Status<SqlError> token_limits_pass(std::span<const T> tokens, const ComplexityGuardOptions& options) {
  const std::uint64_t count = tokens.size();
  // Exactly max_tokens tokens pass. With a limit of 3 and 5 tokens, the error reports value 5 and
  // points at tokens[3], the fourth.
  if (options.max_tokens && count > *options.max_tokens) {
    // The first token past the budget; its index is the limit, which is
    // below count here.
    return vantrel::make_err(guard_error_at(GuardCode::TokenBudgetExceeded, count, *options.max_tokens,
                                            tokens[static_cast<std::size_t>(*options.max_tokens)].span));
  }
  if ((!options.max_parenthesis_depth && !options.max_function_call_depth) || tokens.empty()) {
    return vantrel::ok_unit();
  }
  std::uint64_t paren = 0;
  std::uint64_t call = 0;
  // A stack with one flag per open "(", so that a ")" knows whether it closes a call. In "f((a))"
  // the flags become true, false; the first ")" pops false and leaves the call depth at 1, the
  // second pops true and brings it to 0.
  std::vector<bool> call_flags;
  std::uint16_t previous = kNoPreviousTokenType;
  for (const T& token : tokens) {
    const TokenType type = token.token_type;
    if (type == TokenType::RParen) {
      // The count is unsigned, so an unmatched ")" must leave it at 0 instead of wrapping round to
      // a huge depth.
      if (paren > 0) --paren;
      if (!call_flags.empty()) {
        const bool was_call = call_flags.back();
        call_flags.pop_back();
        if (was_call && call > 0) --call;
      }
    } else if (type == TokenType::LParen) {
      ++paren;
      // Tested before the call limit, which settles the code reported when one "(" passes both.
      if (options.max_parenthesis_depth && paren > *options.max_parenthesis_depth) {
        return vantrel::make_err(
            guard_error_at(GuardCode::NestingDepthExceeded, paren, *options.max_parenthesis_depth, token.span));
      }
      const bool opens_call = previous_opens_call(previous);
      call_flags.push_back(opens_call);
      if (opens_call) {
        ++call;
        if (options.max_function_call_depth && call > *options.max_function_call_depth) {
          return vantrel::make_err(guard_error_at(GuardCode::FunctionNestingDepthExceeded, call,
                                                  *options.max_function_call_depth, token.span));
        }
      }
    } else if (is_guard_insignificant(type)) {
      continue;
    }
    previous = static_cast<std::uint16_t>(type);
  }
  return vantrel::ok_unit();
}

}  // namespace

// Any type other than RParen is handled as an opening parenthesis, so callers must pass only the
// two parenthesis types. The token count is left to the caller.
void track_parenthesis(TokenNestingStats& stats, TokenType type, const Span& span) {
  if (type == TokenType::RParen) {
    if (stats.paren_depth > 0) --stats.paren_depth;
    if (!stats.call_flags.empty()) {
      const bool was_call = stats.call_flags.back();
      stats.call_flags.pop_back();
      if (was_call && stats.call_depth > 0) --stats.call_depth;
    }
  } else {
    ++stats.paren_depth;
    // Depth rises by one at a time, so adding an entry only at a new maximum keeps entry k matched
    // to depth k + 1. In "(a) ((b))" the first and third "(" are recorded; the second only returns
    // to depth 1.
    if (stats.paren_depth > stats.paren_first_reach.size()) stats.paren_first_reach.push_back(span);
    // Must be read before previous_significant is overwritten at the end of the function.
    const bool opens_call = previous_opens_call(stats.previous_significant);
    stats.call_flags.push_back(opens_call);
    if (opens_call) {
      ++stats.call_depth;
      if (stats.call_depth > stats.call_first_reach.size()) stats.call_first_reach.push_back(span);
    }
  }
  stats.previous_significant = static_cast<std::uint16_t>(type);
}

vantrel::Status<SqlError> check_input_size(std::string_view sql, const ComplexityGuardOptions& options) {
  if (options.max_input_bytes && sql.size() > *options.max_input_bytes) {
    return vantrel::make_err(guard_error_unpositioned(GuardCode::InputTooLarge, sql.size(), *options.max_input_bytes));
  }
  return vantrel::ok_unit();
}

vantrel::Status<SqlError> check_token_limits(std::span<const Token> tokens, const ComplexityGuardOptions& options) {
  return token_limits_pass(tokens, options);
}

vantrel::Status<SqlError> check_token_limits(std::span<const OwnedToken> tokens,
                                             const ComplexityGuardOptions& options) {
  return token_limits_pass(tokens, options);
}

// The stats must have been gathered from these same tokens, since the nesting checks read only the
// stats and never look at the tokens.
vantrel::Status<SqlError> check_token_limits_from_stats(std::span<const Token> tokens,
                                                        const TokenNestingStats& stats,
                                                        const ComplexityGuardOptions& options) {
  if (options.max_tokens && stats.token_count > *options.max_tokens) {
    const std::uint64_t limit = *options.max_tokens;
    if (tokens.empty()) {
      return vantrel::make_err(guard_error_unpositioned(GuardCode::TokenBudgetExceeded, stats.token_count, limit));
    }
    // The index is clamped to the last token in case the span holds fewer tokens than were
    // counted: with limit 10, count 12 and 8 tokens, the error points at tokens[7].
    const std::size_t at = limit < tokens.size() ? static_cast<std::size_t>(limit) : tokens.size() - 1;
    return vantrel::make_err(guard_error_at(GuardCode::TokenBudgetExceeded, stats.token_count, limit, tokens[at].span));
  }
  const auto& parens = stats.paren_first_reach;
  const auto& calls = stats.call_first_reach;
  const auto& paren_limit = options.max_parenthesis_depth;
  const auto& call_limit = options.max_function_call_depth;
  // The size of a reach list is the greatest depth attained. With limit 2 and size 3, entry 2 is
  // the "(" that first made depth 3, and the value reported is limit + 1, the depth at which the
  // direct pass would have stopped.
  const bool call_exceeded = call_limit && calls.size() > *call_limit;
  if (paren_limit && parens.size() > *paren_limit) {
    const Span& paren_at = parens[static_cast<std::size_t>(*paren_limit)];
    // Whichever "(" comes first in the text wins; one "(" passing both
    // limits reports the parenthesis limit, as the pass does.
    if (call_exceeded) {
      const Span& call_at = calls[static_cast<std::size_t>(*call_limit)];
      // For "f(g((a)))" with parenthesis limit 2 and call limit 1, the "(" after g breaks the call
      // limit before the next one breaks the parenthesis limit, so the call error is returned.
      if (call_at.start() < paren_at.start()) {
        return vantrel::make_err(
            guard_error_at(GuardCode::FunctionNestingDepthExceeded, *call_limit + 1, *call_limit, call_at));
      }
    }
    return vantrel::make_err(guard_error_at(GuardCode::NestingDepthExceeded, *paren_limit + 1, *paren_limit, paren_at));
  }
  // Reached only when the parenthesis limit is unset or was kept, so there is no position to
  // compare.
  if (call_exceeded) {
    return vantrel::make_err(guard_error_at(GuardCode::FunctionNestingDepthExceeded, *call_limit + 1, *call_limit,
                                            calls[static_cast<std::size_t>(*call_limit)]));
  }
  return vantrel::ok_unit();
}

}  // namespace varilex

// SqlError: the one error type of the SQL library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace varilex {

enum class SqlErrorKind : std::uint8_t {
  Tokenize = 0,
  Parse = 1,
  Generate = 2,
  Unsupported = 3,
  Syntax = 4,
  InvalidInput = 5,
  CannotResolve = 6,
  Internal = 7,
};

// The complexity-guard limit that an error reports; None for every other
// error. Callers test this field, never the message text.
enum class GuardCode : std::uint8_t {
  None = 0,
  InputTooLarge,
  TokenBudgetExceeded,
  NestingDepthExceeded,
  FunctionNestingDepthExceeded,
  ParserDepthExceeded,
  AstBudgetExceeded,
  AstDepthExceeded,
};

// The code as it opens a guard message ("E_GUARD_..."); empty for None.
constexpr std::string_view guard_code_text(GuardCode code) {
  switch (code) {
    case GuardCode::InputTooLarge: return "E_GUARD_INPUT_TOO_LARGE";
    case GuardCode::TokenBudgetExceeded: return "E_GUARD_TOKEN_BUDGET_EXCEEDED";
    case GuardCode::NestingDepthExceeded: return "E_GUARD_NESTING_DEPTH_EXCEEDED";
    case GuardCode::FunctionNestingDepthExceeded: return "E_GUARD_FUNCTION_NESTING_DEPTH_EXCEEDED";
    case GuardCode::ParserDepthExceeded: return "E_GUARD_PARSER_DEPTH_EXCEEDED";
    case GuardCode::AstBudgetExceeded: return "E_GUARD_AST_BUDGET_EXCEEDED";
    case GuardCode::AstDepthExceeded: return "E_GUARD_AST_DEPTH_EXCEEDED";
    case GuardCode::None: break;
  }
  return {};
}

enum class ResolveFailure : std::uint8_t { NotFound = 0, Indeterminate = 1, Ambiguous = 2 };

// Target of a CannotResolve error: a column name or an output position.
struct ResolveTarget {
  bool is_ordinal = false;
  std::string column_name;      // when !is_ordinal
  std::uint64_t ordinal = 0;    // when is_ordinal

  bool operator==(const ResolveTarget&) const = default;
};

struct SqlError {
  SqlErrorKind kind = SqlErrorKind::Internal;
  // Set on the Parse errors of the complexity guard.
  GuardCode guard = GuardCode::None;
  // Positioned variants (Tokenize, Parse, Syntax): line and column 0 mean no
  // position, and start and end are then 0 too.
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // message (Tokenize, Parse, Generate, Syntax, InvalidInput, Internal) or
  // feature (Unsupported).
  std::string message;
  std::string dialect;  // Unsupported
  ResolveTarget target;  // CannotResolve
  ResolveFailure failure = ResolveFailure::NotFound;

  static SqlError tokenize(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                           std::string message);
  static SqlError parse(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                        std::string message);
  static SqlError parse_unpositioned(std::string message) { return parse(0, 0, 0, 0, std::move(message)); }
  static SqlError syntax(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                         std::string message);
  static SqlError generate(std::string message);
  static SqlError unsupported(std::string feature, std::string dialect);
  static SqlError invalid_input(std::string message);
  static SqlError cannot_resolve(ResolveTarget target, ResolveFailure failure);
  static SqlError internal(std::string message);

  // A Parse error of the complexity guard: its message is guard_message's.
  static SqlError guard_failure(GuardCode code, std::uint64_t line, std::uint64_t column, std::uint64_t start,
                                std::uint64_t end, std::string message);
  bool is_guard_failure() const { return guard != GuardCode::None; }
  bool operator==(const SqlError&) const = default;
};

// The display form ("Parse error at line {}, column {}: {}", ...).
void fmt_sql_error(const SqlError& error, std::string& sink);
std::string to_string(const SqlError& error);

}  // namespace varilex

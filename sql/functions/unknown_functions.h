// Calls of functions a dialect does not know under the spelling used, found
// in raw SQL text (DuckDB and Snowflake only) and reported as "B101"
// diagnostics with the dialect's own spelling of the same function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"

namespace varilex {

struct UnknownFunctionFinding {
  std::string name;        // as written
  std::string suggestion;  // the known spelling, upper case
  std::uint64_t start = 0;  // byte offsets of the name
  std::uint64_t end = 0;
};

struct UnknownFunctionDiagnostic {
  enum class Severity : std::uint8_t { Error = 0, Warning = 1 };
  std::string message;
  std::optional<std::uint64_t> line, column;  // 1-based
  std::optional<std::uint64_t> start, end;    // characters from the start of the text
  Severity severity = Severity::Error;
  std::string code;
};

// Probe answers per (name, dialect, argument count capped at 8), guarded by
// its own mutex; the lock is never held while a probe runs.
class FunctionSupportCache {
 public:
  std::optional<std::string> known_spelling(DialectType dialect, std::string_view name, std::size_t argument_count);
  // Stores an answer for the key (the count capped as for a lookup),
  // replacing any earlier one: the insert half of a lookup, open to callers
  // that already hold answers.
  void store(DialectType dialect, std::string_view name, std::size_t argument_count,
             std::optional<std::string> answer);
  std::size_t size() const;

 private:
  struct Key {
    std::string name;
    DialectType dialect;
    std::size_t count;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  mutable std::mutex mutex_;
  std::unordered_map<Key, std::optional<std::string>, KeyHash> answers_;
};

// The cache's answer for the key, probing on a miss.
std::optional<std::string> is_function_known_cached(FunctionSupportCache& cache, DialectType dialect,
                                                    std::string_view name, std::size_t argument_count);
// One cache for the whole process.
FunctionSupportCache& process_function_support_cache();

// What the dialect's parser made of "SELECT name(a1, ...)".
struct ProbeOutcome {
  struct GenericCall {
    std::string name;  // ASCII upper case
    bool operator==(const GenericCall&) const = default;
  };
  struct TypedCall {
    ExpressionKind kind;
    bool operator==(const TypedCall&) const = default;
  };
  struct NoCall {
    bool operator==(const NoCall&) const = default;
  };
  std::variant<NoCall, GenericCall, TypedCall> value;
  bool operator==(const ProbeOutcome&) const = default;
};

ProbeOutcome probe_function_call_parses(DialectType dialect, std::string_view name, std::size_t argument_count);
// The known spelling nearest to `name` (upper case) among those the parser
// reads the same way with the same count; nothing for a plain call of itself.
std::optional<std::string> probe_function_support(DialectType dialect, std::string_view name,
                                                  std::size_t argument_count);
// Unit-cost edit distance over Unicode scalar values.
std::size_t levenshtein_distance(std::string_view a, std::string_view b);

// The candidate of least (distance to `name`, spelling in byte order), the
// starting best included; an exact tie keeps the earlier one.
struct SpellingDistance {
  std::size_t distance;
  std::string spelling;
};
SpellingDistance nearest_spelling(std::string_view name, std::span<const std::string> candidates,
                                  SpellingDistance best);

// The scan: the calls of `sql` that `dialect` knows under another spelling,
// in text order. Other dialects get nothing.
std::vector<UnknownFunctionFinding> find_unknown_function_calls(std::string_view sql, DialectType dialect,
                                                                FunctionSupportCache& cache);
// The findings as "B101" diagnostics with lines, columns and character offsets.
std::vector<UnknownFunctionDiagnostic> build_unknown_function_diagnostics(std::vector<UnknownFunctionFinding> findings,
                                                                          DialectType dialect, std::string_view sql);
std::vector<UnknownFunctionDiagnostic> collect_unknown_function_calls(std::string_view sql, DialectType dialect,
                                                                      FunctionSupportCache& cache);

}  // namespace varilex

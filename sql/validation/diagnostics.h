// Validation findings: one diagnostic per problem (message, code, severity,
// optional position), a result holding all of them in the order found.
// Checks build their diagnostics from the code table (codes.toml) by message
// key, so a code and its wording live in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/core/span.h"

namespace varilex::validation {

enum class DiagnosticSeverity : std::uint8_t { Error = 0, Warning = 1 };

enum class SeverityRule : std::uint8_t { Error, Warning, Strict, StrictPair };

struct MessageRow {
  const char* code;
  const char* warning_code;  // the code itself unless the rule is StrictPair
  SeverityRule rule;
  const char* text;
  const char* key;
};

#include "sql/validation/generated/validation_codes.inc"

struct ValidationDiagnostic {
  std::string message;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
  std::string code;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;

  void set_position(const Span& span);
  bool operator==(const ValidationDiagnostic&) const = default;
};

struct ValidationResult {
  bool valid = true;
  std::vector<ValidationDiagnostic> errors;
};

const MessageRow& message_row(MessageId id);

// The row's text with each "{}" replaced by the next argument.
std::string format_message(MessageId id, std::initializer_list<std::string_view> args);

// A diagnostic of `id` with the code and severity its rule gives under
// `strict` (fixed rules ignore it), positioned at `span` when given.
ValidationDiagnostic make_diagnostic(MessageId id, bool strict, const std::optional<Span>& span,
                                     std::initializer_list<std::string_view> args = {});

// Query-scope findings: an error positioned at `node` when it is an
// identifier, column, star or function call with a span, else at the first
// such node inside it (pre-order, same query level), else unpositioned.
ValidationDiagnostic scope_diagnostic(MessageId id, const Expression& node,
                                      std::initializer_list<std::string_view> args = {});
std::optional<Span> first_positioned_span(const Expression& node);

// valid is false once any diagnostic is an error.
ValidationResult make_result(std::vector<ValidationDiagnostic> diagnostics);

// {"valid":..,"errors":[{"message","line","column","severity","code"[,"start","end"]}]}
std::string result_json(const ValidationResult& result);

}  // namespace varilex::validation

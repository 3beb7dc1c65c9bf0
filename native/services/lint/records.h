// The lint request and response: one JSON request text in, one JSON
// response text out; the request is described in records.toml. A
// LintDiagnostic is also the in-memory finding every rule producer hands
// back; positions count characters (Unicode scalar values) of the request's
// SQL, end exclusive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/lint/generated/records.h"
#include "sql/support/result.h"

namespace vantrel::lint {

struct LintFix {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string replacement;
};

struct LintDiagnostic {
  std::string_view code;
  std::string_view message;
  // The catalogue's remediation, unless `built_remediation` holds one made
  // for this finding.
  std::string_view remediation;
  std::string built_remediation;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::optional<LintFix> fix;
  std::string_view fix_unavailable_reason;  // empty: absent

  std::string_view remediation_text() const {
    return built_remediation.empty() ? remediation : std::string_view(built_remediation);
  }
};

struct LintResponse {
  std::uint32_t version = 1;
  std::vector<LintDiagnostic> diagnostics;
};

Result<LintRequest, std::string> read_lint_request(std::string_view text);

// Compact JSON, keys in record order, absent optional fields left out.
void write_lint_fix(std::string& out, const LintFix& fix);
void write_lint_diagnostic(std::string& out, const LintDiagnostic& diagnostic);
void write_lint_response(std::string& out, const LintResponse& response);
std::string lint_response_json(const LintResponse& response);

}  // namespace vantrel::lint

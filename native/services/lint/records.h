// The lint and format requests and responses: one JSON request text in, one
// JSON response text out. A LintDiagnostic is also the in-memory finding
// every rule producer hands back; positions count characters (Unicode
// scalar values) of the request's SQL, end exclusive.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::json {
class RecordDesc;
}

namespace vantrel::lint {

// Known unique keys of relations: relation name to keys, each key a list of
// column names.
using RelationKeys = std::map<std::string, std::vector<std::vector<std::string>>, std::less<>>;

struct LintRequest {
  std::uint32_t version = 0;
  std::string sql;
  std::string dialect;
  std::optional<std::vector<std::string>> enabled_rules;  // none: the default rules
  std::vector<std::string> ignored_rules;
  std::vector<std::string> external_identifiers;
  std::vector<std::string> dependency_identifiers;
  std::vector<std::string> externally_referenced_ctes;
  bool allows_ceremonial_select = false;
  bool allows_dynamic_output_star = false;
  bool allows_empty_fixture_star = false;
  std::optional<std::uint64_t> max_literal_length;    // none: 100
  std::optional<std::uint64_t> max_ranking_order_by;  // none: 5
  RelationKeys relation_keys;
  static const json::RecordDesc& json_record();
};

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

struct FormatRequest {
  std::uint32_t version = 0;
  std::string sql;
  std::string dialect;
  std::optional<std::uint64_t> max_function_call_depth;
  std::optional<std::uint64_t> line_width;
  std::map<std::string, std::uint64_t, std::less<>> token_widths;
  static const json::RecordDesc& json_record();
};

struct FormatResponse {
  std::uint32_t version = 1;
  std::string sql;
  bool changed = false;
  bool formatted = false;
  std::optional<std::string> reason;
};

Result<LintRequest, std::string> read_lint_request(std::string_view text);
Result<FormatRequest, std::string> read_format_request(std::string_view text);

// Compact JSON, keys in record order, absent optional fields left out.
void write_lint_fix(std::string& out, const LintFix& fix);
void write_lint_diagnostic(std::string& out, const LintDiagnostic& diagnostic);
void write_lint_response(std::string& out, const LintResponse& response);
std::string lint_response_json(const LintResponse& response);
std::string format_response_json(const FormatResponse& response);

}  // namespace vantrel::lint

/*
 * Reads the JSON lint request and writes findings and responses back as JSON. The public writers
 * each open a json::Writer on the caller's string and share two private helpers, so a fix or
 * diagnostic has the same shape alone as inside a response.
 */
#include "native/services/lint/records.h"

#include "sql/support/json/record.h"

namespace vantrel::lint {

#include "native/services/lint/generated/records_json.inc"

Result<LintRequest, std::string> read_lint_request(std::string_view text) { return json::read_record<LintRequest>(text); }

namespace {

void write_fix(json::Writer& w, const LintFix& fix) {
  w.begin_object();
  w.key("start").u64(fix.start);
  w.key("end").u64(fix.end);
  w.key("replacement").string(fix.replacement);
  w.end_object();
}

void write_diagnostic(json::Writer& w, const LintDiagnostic& d) {
  w.begin_object();
  w.key("code").string(d.code);
  w.key("message").string(d.message);
  // Goes through the accessor so that a remediation built for this finding takes precedence over
  // the catalogue's.
  w.key("remediation").string(d.remediation_text());
  w.key("start").u64(d.start);
  w.key("end").u64(d.end);
  if (d.fix) {
    w.key("fix");
    write_fix(w, *d.fix);
  }
  // An empty view stands for an absent reason, so the key is left out instead of being written as
  // an empty string.
  if (!d.fix_unavailable_reason.empty()) w.key("fix_unavailable_reason").string(d.fix_unavailable_reason);
  w.end_object();
}

}  // namespace

void write_lint_fix(std::string& out, const LintFix& fix) {
  json::Writer w(out);
  write_fix(w, fix);
}

void write_lint_diagnostic(std::string& out, const LintDiagnostic& diagnostic) {
  json::Writer w(out);
  write_diagnostic(w, diagnostic);
}

void write_lint_response(std::string& out, const LintResponse& response) {
  json::Writer w(out);
  w.begin_object();
  w.key("version").u64(response.version);
  w.key("diagnostics").begin_array();
  for (const LintDiagnostic& d : response.diagnostics) write_diagnostic(w, d);
  w.end_array();
  w.end_object();
}

std::string lint_response_json(const LintResponse& response) {
  std::string out;
  out.reserve(128);
  write_lint_response(out, response);
  return out;
}

}  // namespace vantrel::lint

#include "native/services/lint/records.h"

#include "sql/support/json/record.h"

namespace vantrel::lint {

const json::RecordDesc& LintRequest::json_record() {
  using R = LintRequest;
  static const json::RecordDesc d("LintRequest", {
                                                     json::field<&R::version>("version", json::required),
                                                     json::field<&R::sql>("sql", json::required),
                                                     json::field<&R::dialect>("dialect", json::required),
                                                     json::field<&R::enabled_rules>("enabled_rules"),
                                                     json::field<&R::ignored_rules>("ignored_rules"),
                                                     json::field<&R::external_identifiers>("external_identifiers"),
                                                     json::field<&R::dependency_identifiers>("dependency_identifiers"),
                                                     json::field<&R::externally_referenced_ctes>("externally_referenced_ctes"),
                                                     json::field<&R::allows_ceremonial_select>("allows_ceremonial_select"),
                                                     json::field<&R::allows_dynamic_output_star>("allows_dynamic_output_star"),
                                                     json::field<&R::allows_empty_fixture_star>("allows_empty_fixture_star"),
                                                     json::field<&R::max_literal_length>("max_literal_length"),
                                                     json::field<&R::max_ranking_order_by>("max_ranking_order_by"),
                                                     json::field<&R::relation_keys>("relation_keys"),
                                                 },
                                  json::UnknownKeys::Refuse, json::SurplusElements::Counted);
  return d;
}

const json::RecordDesc& FormatRequest::json_record() {
  using R = FormatRequest;
  static const json::RecordDesc d("FormatRequest", {
                                                       json::field<&R::version>("version", json::required),
                                                       json::field<&R::sql>("sql", json::required),
                                                       json::field<&R::dialect>("dialect", json::required),
                                                       json::field<&R::max_function_call_depth>("max_function_call_depth"),
                                                       json::field<&R::line_width>("line_width"),
                                                       json::field<&R::token_widths>("token_widths"),
                                                   },
                                  json::UnknownKeys::Refuse, json::SurplusElements::Counted);
  return d;
}

Result<LintRequest, std::string> read_lint_request(std::string_view text) { return json::read_record<LintRequest>(text); }

Result<FormatRequest, std::string> read_format_request(std::string_view text) {
  return json::read_record<FormatRequest>(text);
}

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
  w.key("remediation").string(d.remediation_text());
  w.key("start").u64(d.start);
  w.key("end").u64(d.end);
  if (d.fix) {
    w.key("fix");
    write_fix(w, *d.fix);
  }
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

std::string format_response_json(const FormatResponse& response) {
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  w.begin_object();
  w.key("version").u64(response.version);
  w.key("sql").string(response.sql);
  w.key("changed").boolean(response.changed);
  w.key("formatted").boolean(response.formatted);
  if (response.reason) w.key("reason").string(*response.reason);
  w.end_object();
  return out;
}

}  // namespace vantrel::lint

// libFuzzer target over the readers of what callers hand the module: the
// project configuration (TOML), the JSON requests and records of the rules
// services, the cache and custom-host records, skill markers, model headers
// and the SQL-test requests. A request of a module function is followed by
// the call, as the module makes it: lint, format, validation, column uses
// and references, the analysis batches, rule selection, evaluation and
// finalization (the last two only for requests that name no project folder,
// custom rule or custom host: a fuzzed request must neither start a process
// nor touch the disk). Byte 0 picks the reader (modulo the number of
// readers); the rest is the text. Every input must come back as an answer
// or an error value: a crash, a hang, a sanitizer report or an escaping
// exception is a finding, and so is an answer that does not read back the
// way it was written.
//
// A reader of a new service joins with one row of kReaders.
//
//   make fuzz                        (both targets, 60 s each over the seeds)
//   FUZZ_TARGETS=reader make fuzz    (this one only)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/analysis/column_references.h"
#include "native/services/analysis/requests.h"
#include "native/services/analysis/service.h"
#include "native/services/format/format.h"
#include "native/services/headers/header_parser.h"
#include "native/services/headers/header_tokens.h"
#include "native/services/lint/batch.h"
#include "native/services/lint/engine.h"
#include "native/services/lint/records.h"
#include "native/services/rules/evaluate.h"
#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/fault.h"
#include "native/services/rules/lifecycle.h"
#include "native/services/rules/rule_requests.h"
#include "native/services/rules/rules_cache.h"
#include "native/services/rules/rule_selection.h"
#include "native/services/rules/rules_config.h"
#include "native/services/sqltest/chains.h"
#include "native/services/sqltest/extraction.h"
#include "native/services/sqltest/planning.h"
#include "native/services/sqltest/rendering.h"
#include "native/services/validation/records.h"
#include "native/services/validation/service.h"
#include "native/services/validation/usage.h"
#include "policy/canonical_json.h"
#include "policy/lifecycle/skills.h"
#include "sql/support/json/record.h"

namespace {

using namespace vantrel;

[[noreturn]] void finding(const char* reader, std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "reader %s: %.*s\n  %.*s\n", reader, static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size() < 2000 ? detail.size() : 2000), detail.data());
  std::abort();
}

// A configuration that loads is compact JSON that reads back as a record
// and passes validation.
void config_toml(std::string_view text) {
  auto json = rules::load_config_json_from_text(text, "fuzz.toml");
  if (!json.ok()) return;
  auto back = json::read_record<rules::RulesConfig>(*json);
  if (!back.ok()) finding("config_toml", "written configuration does not read back", back.error());
  if (auto valid = rules::validate_rules_config(*back); !valid.ok())
    finding("config_toml", "loaded configuration fails validation", valid.error());
}

// A configuration read from JSON is written and read again unchanged.
void rules_config_json(std::string_view text) {
  auto config = json::read_record<rules::RulesConfig>(text);
  if (!config.ok()) return;
  std::string written;
  rules::serialize_rules_config(*config, written);
  auto back = json::read_record<rules::RulesConfig>(written);
  if (!back.ok()) finding("rules_config_json", "written configuration does not read back", back.error());
  if (!(*back == *config)) finding("rules_config_json", "configuration changed on the way back", written);
}

template <class T, auto Read>
void record(std::string_view text) {
  auto r = Read(text);
  (void)r;
}

// A request the reader takes, then the module's call with it (which reads
// it again: the call is what a caller reaches).
template <class T, auto Read, auto Call>
void request_and_call(std::string_view text) {
  auto r = Read(text);
  if (!r.ok()) return;
  auto answer = Call(text);
  (void)answer;
}

template <class T>
Result<T, std::string> read_list(std::string_view text) {
  return json::read_record<T>(text);
}

// Evaluation and finalization only where the request keeps off the disk and
// starts no process: no project folder (never taken to be the current one),
// no custom rules, no custom host.
void evaluate_request(std::string_view text) {
  auto r = rules::deserialize_evaluate_request(text);
  if (!r.ok() || !r->project_dir.empty() || !r->custom_rules.empty() || r->custom_host) return;
  auto answer = rules::evaluate_json_impl(text);
  (void)answer;
}

void finalize_findings_request(std::string_view text) {
  auto r = rules::deserialize_finalize_findings_request(text);
  if (!r.ok() || !r->project_dir.empty()) return;
  auto answer = rules::finalize_rule_findings_json_impl(text);
  (void)answer;
}

void resolve_rules_request(std::string_view text) {
  auto r = rules::deserialize_resolve_rules_request(text);
  if (!r.ok() || !r->custom_rules.empty()) return;
  auto answer = rules::selected_codes_json_impl(text);
  (void)answer;
}

void rule_cache_bucket(std::string_view text) {
  auto r = json::read_record<rules::RuleCacheBucket>(text);
  (void)r;
}

// Any JSON value: its canonical text read and made canonical again is the
// same text.
void canonical_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value.ok()) return;
  auto once = policy::canonical_json_string(*value);
  if (!once.ok()) return;
  auto again = json::parse(*once);
  if (!again.ok()) finding("canonical_json", "canonical text does not read back", *once);
  auto twice = policy::canonical_json_string(*again);
  if (!twice.ok() || *twice != *once) finding("canonical_json", "canonical form is not stable", *once);
}

void skill_marker(std::string_view text) {
  auto marker = policy::parse_skill_marker(text);
  (void)marker;
  auto state = policy::skill_freshness_core(text, "vantrel", "vantrel-rules", "inputs");
  (void)state;
}

// The parser takes tokens as it goes, but a tokenizer error anywhere in the
// header is its answer, as if the header had been tokenized first.
void model_header(std::string_view text) {
  auto tokens = headers::tokenize_model_header_impl(text);
  auto parsed = headers::parse_model_header(text);
  if (!tokens.ok() && (parsed.ok() || parsed.error() != tokens.error()))
    finding("model_header", "parse does not give the tokenizer's error", tokens.error());
}

// The extraction request and, when it reads, every test file it holds: the
// scanners meet whatever text the caller sends.
void sql_test_batch_request(std::string_view text) {
  auto r = sqltest::extract_sql_tests_json_impl(text);
  (void)r;
}

void sql_test_chain_request(std::string_view text) {
  auto r = sqltest::resolve_sql_test_chains_json_impl(text);
  (void)r;
}

// Rendering reads the steps' SQL as text (slices, renames, lifting): every
// request that reads is rendered.
void sql_test_render_request(std::string_view text) {
  auto r = sqltest::render_sql_test_comparisons_json_impl(text);
  (void)r;
}

void sql_test_plan_request(std::string_view text) {
  auto r = sqltest::plan_and_render_sql_tests_json_impl(text);
  (void)r;
}

void sql_test_sample_request(std::string_view text) {
  auto r = sqltest::render_sql_test_difference_sample_json_impl(text);
  (void)r;
}

struct Reader {
  const char* name;
  void (*read)(std::string_view text);
};

const Reader kReaders[] = {
    {"config_toml", config_toml},
    {"rules_config_json", rules_config_json},
    {"evaluate_request", evaluate_request},
    {"resolve_rules_request", resolve_rules_request},
    {"finalize_findings_request", finalize_findings_request},
    {"custom_host_response", record<rules::RawCustomHostResponse, rules::deserialize_raw_custom_host_response>},
    {"fault", record<rules::Fault, rules::deserialize_fault>},
    {"rule_cache_bucket", rule_cache_bucket},
    {"canonical_json", canonical_json},
    {"skill_marker", skill_marker},
    {"model_header", model_header},
    {"lint_request", request_and_call<lint::LintRequest, lint::read_lint_request, lint::lint_sql_json_impl>},
    {"format_request",
     request_and_call<format::FormatRequest, format::read_format_request, format::format_sql_json_impl>},
    {"lint_batch_request", request_and_call<std::vector<lint::LintRequest>, read_list<std::vector<lint::LintRequest>>,
                                            lint::lint_sql_batch_json_impl>},
    {"format_batch_request",
     request_and_call<std::vector<format::FormatRequest>, read_list<std::vector<format::FormatRequest>>,
                      format::format_sql_batch_json_impl>},
    {"validation_request", request_and_call<validation::ValidationRequest, validation::read_validation_request,
                                            validation::validate_sql_with_schema_json_impl>},
    {"validation_batch_request",
     request_and_call<std::vector<validation::ValidationRequest>, validation::read_validation_requests,
                      validation::validate_sql_with_schemas_json_impl>},
    {"usage_request", request_and_call<validation::UsageRequest, validation::read_usage_request,
                                       validation::analyze_sql_uses_json_impl>},
    {"binding_options", record<validation::BindingOptions, validation::read_binding_options>},
    {"sql_test_batch_request", sql_test_batch_request},
    {"sql_test_chain_request", sql_test_chain_request},
    {"sql_test_render_request", sql_test_render_request},
    {"sql_test_sample_request", sql_test_sample_request},
    {"sql_test_plan_request", sql_test_plan_request},
    {"reference_request", request_and_call<analysis::ReferenceRequest, analysis::read_reference_request,
                                           analysis::analyze_column_references_json_impl>},
    {"analysis_batch_request", request_and_call<analysis::AnalysisBatchRequest, analysis::parse_analysis_batch_request,
                                                analysis::analyze_queries_json_impl>},
    {"project_analysis_batch_request",
     request_and_call<analysis::ProjectAnalysisBatchRequest, analysis::parse_project_analysis_batch_request,
                      analysis::analyze_project_queries_json_impl>},
    {"compact_project_analysis_batch_request",
     request_and_call<analysis::CompactProjectAnalysisBatchRequest,
                      analysis::parse_compact_project_analysis_batch_request,
                      static_cast<Result<std::string, std::string> (*)(std::string_view)>(
                          analysis::analyze_project_queries_compact_json_impl)>},
};
constexpr std::size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Reader& reader = kReaders[data[0] % kReaderCount];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    reader.read(text);
  } catch (const std::exception& e) {
    // Internal failures are never an answer to a caller's text.
    finding(reader.name, "escaped exception", e.what());
  }
  return 0;
}

// libFuzzer target over the readers of what callers hand the module: the
// project configuration (TOML), the JSON requests and records of the rules
// services, the cache and custom-host records, skill markers, model headers
// and the SQL-test requests. Byte 0 picks the reader (modulo the number of
// readers); the rest is the text. Every input must come back as an answer or an error value: a
// crash, a hang, a sanitizer report or an escaping exception is a finding,
// and so is an answer that does not read back the way it was written.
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

#include "native/services/headers/header_parser.h"
#include "native/services/headers/header_tokens.h"
#include "native/services/lint/records.h"
#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/fault.h"
#include "native/services/rules/rule_requests.h"
#include "native/services/rules/rules_cache.h"
#include "native/services/rules/rules_config.h"
#include "native/services/sqltest/chains.h"
#include "native/services/sqltest/extraction.h"
#include "native/services/sqltest/planning.h"
#include "native/services/sqltest/rendering.h"
#include "native/services/validation/records.h"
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

void lint_batch_request(std::string_view text) {
  auto r = json::read_record<std::vector<lint::LintRequest>>(text);
  (void)r;
}

void format_batch_request(std::string_view text) {
  auto r = json::read_record<std::vector<lint::FormatRequest>>(text);
  (void)r;
}

void validation_batch_request(std::string_view text) {
  auto r = validation::read_validation_requests(text);
  (void)r;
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
    {"evaluate_request", record<rules::EvaluateRequest, rules::deserialize_evaluate_request>},
    {"resolve_rules_request", record<rules::ResolveRulesRequest, rules::deserialize_resolve_rules_request>},
    {"finalize_findings_request",
     record<rules::FinalizeFindingsRequest, rules::deserialize_finalize_findings_request>},
    {"custom_host_response", record<rules::RawCustomHostResponse, rules::deserialize_raw_custom_host_response>},
    {"fault", record<rules::Fault, rules::deserialize_fault>},
    {"rule_cache_bucket", rule_cache_bucket},
    {"canonical_json", canonical_json},
    {"skill_marker", skill_marker},
    {"model_header", model_header},
    {"lint_request", record<lint::LintRequest, lint::read_lint_request>},
    {"format_request", record<lint::FormatRequest, lint::read_format_request>},
    {"lint_batch_request", lint_batch_request},
    {"format_batch_request", format_batch_request},
    {"validation_request", record<validation::ValidationRequest, validation::read_validation_request>},
    {"validation_batch_request", validation_batch_request},
    {"usage_request", record<validation::UsageRequest, validation::read_usage_request>},
    {"binding_options", record<validation::BindingOptions, validation::read_binding_options>},
    {"sql_test_batch_request", sql_test_batch_request},
    {"sql_test_chain_request", sql_test_chain_request},
    {"sql_test_render_request", sql_test_render_request},
    {"sql_test_sample_request", sql_test_sample_request},
    {"sql_test_plan_request", sql_test_plan_request},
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

// libFuzzer target over the module functions that take SQL from a caller:
// the formatter, the lint engine with its fixes, lint preparation,
// normalization, the query fingerprint, the rules engine (evaluate, then
// finalize over the findings it returned), model headers and static
// references, validation (with type checks), column uses and references,
// the analysis service entries (one query, a project, the compact form
// with and without a catalog), binding diagnostics and the catalog's calls.
// Each entry builds the request a caller would send around the SQL, through
// the JSON writer's escaping, and runs the service's entry.
//
// Byte 0 picks the entry (modulo the number of entries), byte 1 the dialect
// (modulo the number of dialects), byte 2 the entry's options; the rest is
// the SQL text. Text that is not UTF-8 never comes from Python (a str is
// always UTF-8 on its way in) and is skipped.
// Every answer must be a value or an error value: a crash, a hang, a
// sanitizer report or an escaping internal failure is a finding, and so is
// a lint fix outside its text or one whose text no longer parses, and a
// formatted text that formatting changes again.
//
// An entry of a new module function joins with one row of kEntries.
//
//   FUZZ_TARGETS=service make fuzz
//   build-fuzz/fuzz/service_fuzzer -max_total_time=600 build-fuzz/service-seeds
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/services/analysis/column_references.h"
#include "native/services/analysis/service.h"
#include "native/services/format/format.h"
#include "native/services/headers/header_batch.h"
#include "native/services/headers/header_tokens.h"
#include "native/services/headers/project_vars.h"
#include "native/services/headers/static_references.h"
#include "native/services/lint/batch.h"
#include "native/services/lint/engine.h"
#include "native/services/lint/preparation.h"
#include "native/services/lint/records.h"
#include "native/services/normalize/analysis_sql.h"
#include "native/services/rules/evaluate.h"
#include "native/services/rules/lifecycle.h"
#include "native/services/rules/query_fingerprint.h"
#include "native/services/validation/binding.h"
#include "native/services/validation/catalog.h"
#include "native/services/validation/records.h"
#include "native/services/validation/service.h"
#include "native/services/validation/usage.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/json/writer.h"
#include "tools/dev/dialect_handles.h"

#ifndef VANTREL_TPCDS_SCHEMA
#error "VANTREL_TPCDS_SCHEMA names the TPC-DS schema file"
#endif

namespace {

using namespace vantrel;

struct Input {
  const varilex::Dialect* dialect;
  std::string_view dialect_name;
  std::uint8_t options;
  std::string_view sql;
};

[[noreturn]] void finding(const char* entry, const Input& in, std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "entry %s (dialect %.*s, options %u): %.*s\n  %.*s\n", entry,
               static_cast<int>(in.dialect_name.size()), in.dialect_name.data(), static_cast<unsigned>(in.options),
               static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size() < 2000 ? detail.size() : 2000), detail.data());
  std::abort();
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b >> 6) != 0x2) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

// Byte offset of character `chars` (lint positions count characters), or
// nothing past the end.
std::optional<std::size_t> byte_of_char(std::string_view s, std::uint64_t chars) {
  std::size_t i = 0;
  for (std::uint64_t seen = 0; seen < chars; ++seen) {
    if (i >= s.size()) return std::nullopt;
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) >> 6) == 0x2) ++i;
  }
  return i;
}

std::string quoted(std::string_view text) {
  std::string out;
  json::write_json_string(out, text);
  return out;
}

// Names that differ only by case or need quoting, a schema-qualified table,
// nested types and a foreign key, as the analysis target's small schema.
constexpr std::string_view kSmallSchema =
    R"json({"tables": [
 {"name": "t", "columns": [
   {"name": "a", "type": "INT", "nullable": false, "primaryKey": true},
   {"name": "b", "type": "VARCHAR(10)"}, {"name": "B", "type": "DOUBLE"}, {"name": "c d", "type": "DATE"},
   {"name": "s", "type": "STRUCT<x INT, y ARRAY<STRUCT<z TEXT>>>"}, {"name": "m", "type": "MAP<VARCHAR, ARRAY<INT>>"},
   {"name": "j", "type": "JSON"}, {"name": "ts", "type": "TIMESTAMP"}]},
 {"name": "u", "schema": "sch", "aliases": ["uu"], "columns": [
   {"name": "a", "type": "BIGINT", "references": {"table": "t", "column": "a"}},
   {"name": "e", "type": "DECIMAL(10, 2)"}, {"name": "arr", "type": "ARRAY<INT>"}],
  "foreignKeys": [{"columns": ["a"], "references": {"table": "t", "columns": ["a"]}}]},
 {"name": "T", "columns": [{"name": "x", "type": "BOOLEAN"}, {"name": "t", "type": "INT"}]}
]})json";

// Option bit 7: the TPC-DS schema (the corpus statements read it) instead
// of the small one.
std::string_view schema_json(const Input& in) {
  static const std::string tpcds = [] {
    std::ifstream file(VANTREL_TPCDS_SCHEMA);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", VANTREL_TPCDS_SCHEMA);
      std::abort();
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }();
  return (in.options & 0x80) ? std::string_view(tpcds) : kSmallSchema;
}

// The common head of a one-query request: "sql", "dialect" and "schema".
std::string query_fields(const Input& in) {
  return "\"sql\":" + quoted(in.sql) + ",\"dialect\":" + quoted(in.dialect_name) + ",\"schema\":" +
         std::string(schema_json(in));
}

bool parses(const Input& in, std::string_view sql) {
  return varilex::parse_sql_with_options(*in.dialect, sql, varilex::ComplexityGuardOptions::unlimited()).ok();
}

// Bit 0: a narrow line, bit 1: the JSON entries (single and batch).
void format_entry(const Input& in) {
  format::FormatRequest request;
  request.version = 1;
  request.sql = std::string(in.sql);
  request.dialect = std::string(in.dialect_name);
  if (in.options & 1) request.line_width = 20;
  auto first = format::format_request(request);
  if (first.formatted) {
    // A formatted text is a fixed point of the formatter.
    request.sql = first.sql;
    auto second = format::format_request(request);
    if (!second.formatted || second.sql != first.sql)
      finding("format", in, "formatted text formats differently again", first.sql + "\n  --\n  " + second.sql);
  }
  if (in.options & 2) {
    const std::string one = "{\"version\":1,\"sql\":" + quoted(in.sql) + ",\"dialect\":" + quoted(in.dialect_name) + "}";
    (void)format::format_sql_json_impl(one);
    (void)format::format_sql_batch_json_impl("[" + one + "," + one + "]");
  }
}

// Bit 0: every rule rather than the default ones, bit 1: the JSON entries.
void lint_entry(const Input& in) {
  lint::LintRequest request;
  request.version = 1;
  request.sql = std::string(in.sql);
  request.dialect = std::string(in.dialect_name);
  if (in.options & 1) {
    std::vector<std::string> all;
    for (std::string_view code : lint::rule_codes_with_prefix("")) all.emplace_back(code);
    request.enabled_rules = std::move(all);
  }
  const std::optional<std::vector<std::string>> rules = request.enabled_rules;
  auto response = lint::lint_engine(std::move(request));
  if (response.ok()) {
    const bool parsed = parses(in, in.sql);
    for (const auto& d : response->diagnostics) {
      if (d.start > d.end || !byte_of_char(in.sql, d.end))
        finding("lint", in, "finding outside the text", std::string(d.code));
      if (!d.fix) continue;
      const auto start = byte_of_char(in.sql, d.fix->start);
      const auto end = byte_of_char(in.sql, d.fix->end);
      if (d.fix->start > d.fix->end || !start || !end) finding("lint", in, "fix outside the text", std::string(d.code));
      // A fix is offered only where the fixed text was proven: it parses.
      std::string fixed(in.sql.substr(0, *start));
      fixed += d.fix->replacement;
      fixed += in.sql.substr(*end);
      if (parsed && !parses(in, fixed))
        finding("lint", in, "fixed text does not parse", std::string(d.code) + ": " + fixed);
    }
  }
  if (in.options & 2) {
    std::string one = "{\"version\":1,\"sql\":" + quoted(in.sql) + ",\"dialect\":" + quoted(in.dialect_name);
    if (rules) {
      one += ",\"enabled_rules\":[";
      for (std::size_t i = 0; i < rules->size(); ++i) one += (i ? "," : "") + quoted((*rules)[i]);
      one += "]";
    }
    one += "}";
    (void)lint::lint_sql_json_impl(one);
    (void)lint::lint_sql_batch_json_impl("[" + one + "," + one + "]");
  }
}

// The text as the tool expands it and as authored: the same here, or the
// first half as the authored text (bit 0), with the prior sites of bit 1.
void prepare_lint_entry(const Input& in) {
  lint::LintPreparationRequest request;
  request.expanded = std::string(in.sql);
  request.before_expansion = std::string((in.options & 1) ? in.sql.substr(0, in.sql.size() / 2) : in.sql);
  if (in.options & 2) request.prior_sites = {0, in.sql.size() / 3, in.sql.size()};
  request.dialect = std::string(in.dialect_name);
  (void)lint::prepare_lint_sql_request(request);
}

void normalize_entry(const Input& in) {
  (void)normalize::normalize_dialect_sql_impl(in.sql, in.dialect_name);
  normalize::TextMap stubs{{"t", "db.t"}, {"x", "__udf(\"f\")"}, {"m", "analytics.m"}};
  normalize::TextMap placeholders{{"p", "1"}, {"region", "'emea'"}, {"q", "@@@p"}};
  (void)normalize::normalize_analysis_sql_impl(in.sql, in.dialect_name, stubs, placeholders);
  std::vector<normalize::AnalysisRequest> requests{{std::string(in.sql), placeholders},
                                                   {std::string(in.sql.substr(in.sql.size() / 2)), {}}};
  (void)normalize::normalize_analysis_sqls_impl(in.dialect_name, requests);
}

void fingerprint_entry(const Input& in) {
  auto first = rules::query_fingerprint_impl(in.sql, in.dialect_name);
  auto second = rules::query_fingerprint_impl(in.sql, in.dialect_name);
  if (first.ok() != second.ok() || (first.ok() && *first != *second))
    finding("fingerprint", in, "fingerprint differs between two calls", in.sql);
  (void)rules::query_token_strings(in.sql, in.dialect_name);
}

// Every built-in rule over one model of the SQL, no cache and no project
// folder (so nothing is read from or written to disk), then the findings
// through finalize. Bit 0: suppressions deferred to finalize; bit 1: a
// second model reading the first.
void rules_entry(const Input& in) {
  std::string request = "{\"version\":1,\"dialect\":" + quoted(in.dialect_name) +
                        ",\"config\":{\"select\":[\"VNTR\"],\"cache\":{\"enabled\":false}}";
  if (in.options & 1) request += ",\"defer_suppressions\":true";
  request += ",\"models\":[{\"name\":\"m\",\"relative_path\":\"models/m.sql\",\"query_sql\":" + quoted(in.sql) +
             ",\"authored_sql\":" + quoted(in.sql) + "}";
  if (in.options & 2)
    request +=
        ",{\"name\":\"n\",\"relative_path\":\"models/n.sql\",\"query_sql\":\"SELECT * FROM __ref('m')\","
        "\"authored_sql\":\"SELECT * FROM __ref('m')\"}";
  request += "]}";
  auto answer = rules::evaluate_json_impl(request);
  if (!answer.ok()) return;
  auto value = json::parse(*answer);
  if (!value.ok()) finding("rules", in, "evaluation answer is not JSON", *answer);
  const json::Value* faults = value->find("faults");
  if (!faults || !faults->is_array()) finding("rules", in, "evaluation answer has no faults", *answer);
  std::string codes;
  for (const json::Value& fault : faults->as_array())
    if (const json::Value* code = fault.find("code"); code && code->is_string())
      codes += (codes.empty() ? "" : ",") + quoted(code->as_string());
  const std::string finalize = "{\"version\":1,\"project_dir\":\"\",\"config\":{},\"evaluated_codes\":[" + codes +
                               "],\"findings\":" + json::write(*faults) + "}";
  auto finalized = rules::finalize_rule_findings_json_impl(finalize);
  if (!finalized.ok()) finding("rules", in, "findings of an evaluation do not finalize", finalized.error());
}

// Model headers, project variables and static references over the text.
void headers_entry(const Input& in) {
  (void)headers::parse_model_headers_impl({in.sql, in.sql.substr(in.sql.size() / 2)}, 1);
  (void)headers::tokenize_model_header_impl(in.sql);
  (void)headers::substitute_static_project_vars_impl({in.sql}, {{"a", "1"}, {"b", "'x'"}, {"a", "@b"}});
  (void)headers::extract_static_sql_references_impl(in.sql);
}

// Bits 0-3: type checks, reference checks, semantic checks, strict.
std::string validation_request(const Input& in) {
  std::string r = "{" + query_fields(in) + ",\"options\":{";
  r += std::string("\"check_types\":") + ((in.options & 1) ? "true" : "false");
  r += std::string(",\"check_references\":") + ((in.options & 2) ? "true" : "false");
  r += std::string(",\"semantic\":") + ((in.options & 4) ? "true" : "false");
  r += std::string(",\"strict\":") + ((in.options & 8) ? "true" : "false");
  return r + "}}";
}

// Validation, then the binding diagnostics of what it found. Bit 4: the
// batch entry as well.
void validation_entry(const Input& in) {
  const std::string request = validation_request(in);
  (void)validation::validate_sql_with_schema_json_impl(request);
  if (in.options & 0x10) (void)validation::validate_sql_with_schemas_json_impl("[" + request + "," + request + "]");
  auto read = validation::read_validation_request(request);
  if (!read.ok()) finding("validation", in, "the fuzzer's request does not read", read.error());
  auto result = validation::validate_request(*read);
  if (!result.ok()) return;
  (void)validation::binding_diagnostics_impl(in.sql, in.dialect_name, result->errors);
}

void uses_entry(const Input& in) { (void)validation::analyze_sql_uses_json_impl("{" + query_fields(in) + "}"); }

// Bits 0-1 the column followed, bit 2 the CTEs reported.
void column_references_entry(const Input& in) {
  static constexpr std::string_view kColumns[] = {"a", "b", "B", "x"};
  std::string r = "{" + query_fields(in) + ",\"column\":" + quoted(kColumns[in.options & 3]) +
                  ",\"target_tables\":[\"t\",\"u\"]";
  r += (in.options & 4) ? ",\"output_ctes\":[\"root\"]}" : ",\"target_ctes\":[\"c\"]}";
  (void)analysis::analyze_column_references_json_impl(r);
}

// Bit 0: rich type inference, bit 1: CTE facts recovered.
std::string analysis_options(const Input& in) {
  return std::string(",\"options\":{\"richTypeInference\":") + ((in.options & 1) ? "true" : "false") +
         ",\"recoverCteFacts\":" + ((in.options & 2) ? "true" : "false") + "}";
}

void analyze_queries_entry(const Input& in) {
  (void)analysis::analyze_queries_json_impl("{\"requests\":[{" + query_fields(in) + analysis_options(in) +
                                            "}],\"workers\":1}");
}

constexpr std::string_view kReferences =
    R"json("references":{"t":{"resourceType":"source","resourceName":"raw.t"},"u":{"resourceType":"model","resourceName":"u"}})json";

void analyze_project_entry(const Input& in) {
  (void)analysis::analyze_project_queries_json_impl("{\"requests\":[{" + query_fields(in) + "," +
                                                    std::string(kReferences) + "}],\"workers\":1}");
}

// The compact analysis: without a catalog, then with one holding t and u
// that the query binds to. Bit 0: type checks of the binding.
void analyze_compact_entry(const Input& in) {
  const std::string binding = std::string(",\"binding_options\":{\"check_types\":") +
                              ((in.options & 1) ? "true" : "false") + ",\"semantic\":true}";
  const std::string tail = "],\"templates\":[{\"queryIndex\":0," + std::string(kReferences) +
                           "}],\"projections\":[{\"templateIndex\":0,\"resourceNames\":{\"model\":\"m\"}}],"
                           "\"workers\":1}";
  (void)analysis::analyze_project_queries_compact_json_impl("{\"queries\":[{" + query_fields(in) + binding + tail);

  validation::CatalogInput input;
  input.dialect = std::string(in.dialect_name);
  input.relations = {{"t", {{"a", "INT"}, {"b", "VARCHAR"}, {"s", "STRUCT<x INT>"}}}, {"u", {{"a", "BIGINT"}, {"e", std::nullopt}}}};
  auto catalog = validation::new_binding_catalog(input);
  if (!catalog.ok()) return;
  (void)analysis::analyze_project_queries_compact_json_impl(
      "{\"queries\":[{\"sql\":" + quoted(in.sql) + ",\"dialect\":" + quoted(in.dialect_name) + binding +
          ",\"binding_references\":[[\"t\",true],[\"u\",false]],\"analysis_references\":[[\"t\",\"t\"]]" + tail,
      &*catalog);
}

// The catalog's own calls: the validation payload, the binding results and
// the schema inferred for declared columns.
void catalog_entry(const Input& in) {
  validation::CatalogInput input;
  input.dialect = std::string(in.dialect_name);
  input.quoted_ignore_case = (in.options & 1) != 0;
  input.relations = {{"t", {{"a", "INT"}, {"b", "VARCHAR"}}}, {"T", {{"x", "BOOLEAN"}}}};
  auto catalog = validation::new_binding_catalog(input);
  if (!catalog.ok()) return;
  const validation::RelationMap own{{"u", {{"a", "BIGINT"}, {"arr", "INT[]"}}}};
  std::vector<validation::BindingRequest> requests{
      {std::string(in.sql), {{"t", true}, {"u", false}}, own},
      {std::string(in.sql), {{"T", true}}, {}},
  };
  (void)validation::catalog_validation_payload(*catalog, requests);
  (void)validation::catalog_binding_results(*catalog, requests);
  (void)validation::catalog_inferred_schema(*catalog, in.sql, {{"a", "BIGINT"}, {"b", std::nullopt}, {"B", "TEXT"}},
                                            own);
}

struct Entry {
  const char* name;
  void (*run)(const Input& in);
};

const Entry kEntries[] = {
    {"format", format_entry},
    {"lint", lint_entry},
    {"prepare_lint", prepare_lint_entry},
    {"normalize", normalize_entry},
    {"fingerprint", fingerprint_entry},
    {"rules", rules_entry},
    {"headers", headers_entry},
    {"validation", validation_entry},
    {"uses", uses_entry},
    {"column_references", column_references_entry},
    {"analyze_queries", analyze_queries_entry},
    {"analyze_project", analyze_project_entry},
    {"analyze_compact", analyze_compact_entry},
    {"catalog", catalog_entry},
};
constexpr std::size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Entry& entry = kEntries[data[0] % kEntryCount];
  const varilex::Dialect& dialect = vantrel_dev::dialect_handle(data[1]);
  const Input in{&dialect, varilex::dialect_type_name(dialect.dialect_type), data[2],
                 std::string_view(reinterpret_cast<const char*>(data + 3), size - 3)};
  if (!valid_utf8(in.sql)) return 0;
  try {
    entry.run(in);
  } catch (const std::exception& e) {
    // Internal failures are never an answer to a caller's text.
    finding(entry.name, in, "escaped exception", e.what());
  }
  return 0;
}

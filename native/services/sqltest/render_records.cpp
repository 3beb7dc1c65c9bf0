/*
 * Reads the render and difference-sample requests from JSON and writes the planned steps and
 * rendered results back. The hand-written readers and writers for pairs and optional values stand
 * ahead of the generated code included below, so that it can call them. Both request readers
 * collect the unknown keys they skip, and skipped_key_warning later turns such keys into text for
 * the answer. The writers append to the caller's string, which lets a caller build an array around
 * them.
 */
#include "native/services/sqltest/render_records.h"

#include "native/services/sqltest/records.h"

#include "sql/support/json/record.h"
#include "sql/support/json/value.h"
#include "sql/support/json/writer.h"

namespace vantrel::sqltest {

namespace {

// A list of [name, body] pairs; an element is a two-element array only.
bool read_cte_pairs(json::Reader& r, std::vector<NamedSql>& out) {
  out.clear();
  if (!r.begin_array("a sequence")) return false;
  for (bool first = true;; first = false) {
    // A negative result is a failure, zero is the end of the array and a positive one means an
    // element follows.
    int more = r.next_element(first);
    if (more < 0) return false;
    if (more == 0) return true;
    NamedSql pair;
    if (!r.begin_array("a tuple of size 2")) return false;
    std::string* slots[2] = {&pair.first, &pair.second};
    for (std::size_t i = 0; i < 2; ++i) {
      int element = r.next_element(i == 0);
      if (element < 0) return false;
      // The index equals the number of strings already read, so ["a"] fails with "invalid length
      // 1, expected a tuple of size 2".
      if (element == 0) return r.fail_here("invalid length " + std::to_string(i) + ", expected a tuple of size 2");
      if (!r.read_string(*slots[i])) return false;
    }
    // Asking for a third element is also what reads the pair's closing bracket, so this call is
    // needed for correct input too.
    int extra = r.next_element(false);
    if (extra < 0) return false;
    if (extra > 0) return r.fail_here("trailing characters");
    out.push_back(std::move(pair));
  }
}

bool read_optional_count(json::Reader& r, std::optional<std::uint64_t>& out) {
  int null = r.read_null_if_present();
  if (null < 0) return false;
  if (null == 1) {
    out.reset();
    return true;
  }
  // Read into a local first, so a failed read leaves the caller's value as it was.
  std::uint64_t v = 0;
  if (!read_count(r, v)) return false;
  out = v;
  return true;
}

// Pairs are written as arrays and not as object members, which keeps their order and any repeated
// name.
void write_pairs(json::Writer& w, const std::vector<NamedSql>& pairs) {
  w.begin_array();
  for (const auto& [name, body] : pairs) w.begin_array().string(name).string(body).end_array();
  w.end_array();
}

void write_optional(json::Writer& w, const std::optional<std::string>& s) {
  if (s)
    w.string(*s);
  else
    w.null();
}

}  // namespace

#include "native/services/sqltest/generated/render_records_json.inc"

Result<RenderBatchRequest, std::string> deserialize_render_batch_request(std::string_view text) {
  std::vector<json::SkippedKey> skipped;
  auto request = json::read_record<RenderBatchRequest>(text, skipped);
  // The keys are attached to a request that was read; a failed read returns its error alone.
  if (request.ok()) request->skipped_keys = std::move(skipped);
  return request;
}

Result<DifferenceSampleRequest, std::string> deserialize_difference_sample_request(std::string_view text) {
  std::vector<json::SkippedKey> skipped;
  auto request = json::read_record<DifferenceSampleRequest>(text, skipped);
  if (request.ok()) request->skipped_keys = std::move(skipped);
  return request;
}

// Absent optional values are written as null and no key is left out, so the record has the same
// keys for every step.
void serialize_chain_step(const ChainStep& s, std::string& out) {
  json::Writer w(out);
  w.begin_object().key("modelName").string(s.model_name).key("resolvedSql").string(s.resolved_sql);
  w.key("expectedCteSql");
  write_optional(w, s.expected_cte_sql);
  w.key("expectedLiftedCtes");
  write_pairs(w, s.expected_lifted_ctes);
  w.key("liftedCtes");
  write_pairs(w, s.lifted_ctes);
  w.key("comparisonBodySql");
  write_optional(w, s.comparison_body_sql);
  w.key("expectedColumns");
  // An absent list becomes null and an empty one [], so the two stay distinct for a reader.
  if (s.expected_columns) {
    w.begin_array();
    for (const std::string& c : *s.expected_columns) w.string(c);
    w.end_array();
  } else {
    w.null();
  }
  w.end_object();
}

void serialize_assertion_step(const AssertionStep& s, std::string& out) {
  json::Writer w(out);
  w.begin_object().key("name").string(s.name).key("resolvedSql").string(s.resolved_sql);
  w.key("liftedCtes");
  write_pairs(w, s.lifted_ctes);
  w.key("comparisonBodySql");
  write_optional(w, s.comparison_body_sql);
  w.end_object();
}

void serialize_rendered_comparison(std::string_view sql, std::string& out, const std::vector<std::string>& warnings) {
  json::Writer w(out);
  w.begin_object().key("sql").string(sql);
  if (!warnings.empty()) {
    w.key("warnings").begin_array();
    for (const std::string& warning : warnings) w.string(warning);
    w.end_array();
  }
  w.end_object();
}

std::string skipped_key_warning(const json::SkippedKey& skipped) {
  return "unknown key `" + skipped.key + "` in " + skipped.record + " is ignored";
}

}  // namespace vantrel::sqltest

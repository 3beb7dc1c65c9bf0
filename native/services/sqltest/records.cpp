/*
 * Reads the JSON requests of the test services into records, writes extracted payloads as JSON,
 * and limits the threads of a batch. Whole requests go through json::read_record. A tagged test
 * payload is read in two steps: deserialize_test_payload first collects its members as JSON
 * values, since the tag may come last, and then hands them to the reader for the model or the
 * direct form. Unknown payload keys do not fail the read; they are noted in the skipped-key list
 * when there is one, and the chain and plan requests carry that list along.
 */
#include "native/services/sqltest/records.h"

#include <algorithm>
#include <utility>

#include "native/services/rules/test_payload.h"
#include "sql/support/json/record.h"
#include "sql/support/json/value.h"
#include "sql/support/json/value_reader.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::sqltest {

// Leaves `out` alone on failure. A number held as signed is called an invalid value, while a
// string or other kind is called an invalid type.
bool read_count(json::Reader& r, std::uint64_t& out) {
  json::Value v;
  if (!r.read_value(v)) return false;
  if (v.kind() == json::Value::Kind::U64) {
    out = v.as_u64();
    return true;
  }
  if (v.kind() == json::Value::Kind::I64) return r.fail_here("invalid value: " + json::describe(v) + ", expected usize");
  return r.fail_here("invalid type: " + json::describe(v) + ", expected usize");
}

unsigned batch_pool_threads(std::uint64_t workers, std::size_t items) {
  if (workers == 0) return 1;
  // With 8 workers and 3 items the result is at most 3, and an empty batch counts as one item so
  // that the pool does not get 0 threads. The minimum is taken in 64 bits before the cast, so a
  // huge worker count cannot wrap.
  return static_cast<unsigned>(std::min<std::uint64_t>({workers, std::max<std::size_t>(items, 1), kMaxBatchThreads}));
}

#include "native/services/sqltest/generated/records_json.inc"

// Unlike the chain and plan readers below, this one passes no list for skipped keys.
Result<BatchRequest, std::string> deserialize_batch_request(std::string_view text) {
  return json::read_record<BatchRequest>(text);
}

namespace {

// A CTE is written as a two-element array, name first, and not as an object.
void write_pair(json::Writer& w, const TestCte& cte) {
  w.begin_array().string(cte.name).string(cte.body).end_array();
}

void write_pairs(json::Writer& w, std::string_view key, const std::vector<TestCte>& ctes) {
  w.key(key).begin_array();
  for (const TestCte& c : ctes) write_pair(w, c);
  w.end_array();
}

void write_names(json::Writer& w, std::string_view key, const std::vector<std::string>& names) {
  w.key(key).begin_array();
  for (const std::string& n : names) w.string(n);
  w.end_array();
}

}  // namespace

// `kind` tells a consumer which members to expect. `expected` changes shape with it: one pair for
// direct, an array of pairs for model. The keys also differ from those the payload readers below
// accept (`actual` here, `actualCte` there), so this output is not their input.
void serialize_extracted_test_payload(const ExtractedTestPayload& p, std::string& out) {
  json::Writer w(out);
  w.begin_object();
  if (p.direct) {
    w.key("kind").string("direct").key("mode").string(p.mode);
    write_pairs(w, "helpers", p.helpers);
    w.key("actual");
    write_pair(w, p.actual);
    w.key("expected");
    write_pair(w, p.expected_cte);
  } else {
    w.key("kind").string("model").key("mode").string("model");
    write_pairs(w, "authored", p.authored);
    write_pairs(w, "macroMocks", p.macro_mocks);
    write_names(w, "mockModels", p.mock_models);
    write_names(w, "mockSources", p.mock_sources);
    write_names(w, "mockSeeds", p.mock_seeds);
    write_names(w, "mockDbtRefs", p.mock_dbt_refs);
    write_names(w, "mockTableFunctions", p.mock_table_functions);
    write_pairs(w, "expected", p.expected);
    write_names(w, "expectedModels", p.expected_models);
    write_pairs(w, "assertions", p.assertions);
    write_names(w, "assertionNames", p.assertion_names);
  }
  w.end_object();
}

// ---- planning and chains ----------------------------------------------------

namespace {

// The members of a payload besides its tag, kept until the tag is known.
struct CollectedMember {
  std::string key;  // empty in the array form
  json::Value value;
};

template <class T>
bool read_collected(json::ValueReader& vr, const json::Value& v, T& out) {
  return json::read_from_value(vr, v, out);
}

bool read_model_members(json::ValueReader& vr, const std::vector<CollectedMember>& members, bool array_form,
                        TestPayload& out, std::vector<json::SkippedKey>* skipped) {
  if (array_form) {
    // `members` leaves out the tag, so the message adds it back: 6 members are reported as length
    // 7 against the expected 6.
    if (members.size() > 5)
      return vr.fail("invalid length " + std::to_string(members.size() + 1) + ", expected 6 elements in sequence");
    // Position decides the field. A shorter array fills only the leading ones, and the rest keep
    // the defaults the caller has just set.
    for (std::size_t i = 0; i < members.size(); ++i) {
      const json::Value& v = members[i].value;
      bool ok = i == 0   ? read_collected(vr, v, out.authored_ctes)
                : i == 1 ? read_collected(vr, v, out.model_query_overrides)
                : i == 2 ? read_collected(vr, v, out.expected_ctes)
                : i == 3 ? read_collected(vr, v, out.expected_model_names)
                         : read_collected(vr, v, out.assertion_ctes);
      if (!ok) return false;
    }
    return true;
  }
  bool seen[5] = {};
  for (const CollectedMember& m : members) {
    rules::ModelPayloadField f = rules::identify_model_payload_field(m.key);
    if (f == rules::ModelPayloadField::Ignored) {
      if (skipped) skipped->push_back({"TestPayload", m.key});
      continue;
    }
    // Used as an index into `seen`, so the five real fields must have the values 0 to 4. Ignored
    // has already been passed over and does not get here.
    auto i = static_cast<std::size_t>(f);
    if (seen[i]) return vr.fail("duplicate field `" + m.key + "`");
    seen[i] = true;
    bool ok = false;
    switch (f) {
      case rules::ModelPayloadField::AuthoredCtes:
        ok = read_collected(vr, m.value, out.authored_ctes);
        break;
      case rules::ModelPayloadField::ModelQueryOverrides:
        ok = read_collected(vr, m.value, out.model_query_overrides);
        break;
      case rules::ModelPayloadField::ExpectedCtes:
        ok = read_collected(vr, m.value, out.expected_ctes);
        break;
      case rules::ModelPayloadField::ExpectedModelNames:
        ok = read_collected(vr, m.value, out.expected_model_names);
        break;
      case rules::ModelPayloadField::AssertionCtes:
        ok = read_collected(vr, m.value, out.assertion_ctes);
        break;
      case rules::ModelPayloadField::Ignored:
        ok = true;
        break;
    }
    if (!ok) return false;
  }
  // No field is required in this form: a payload with nothing but `kind` is accepted with default
  // members, unlike the direct form.
  return true;
}

bool read_direct_members(json::ValueReader& vr, const std::vector<CollectedMember>& members, bool array_form,
                         TestPayload& out, std::vector<json::SkippedKey>* skipped) {
  if (array_form) {
    if (members.size() < 3)
      return vr.fail("invalid length " + std::to_string(members.size()) +
                     ", expected struct variant TestPayload::Direct with 4 elements");
    // The two length errors count differently: 2 members are reported as length 2, without the
    // tag, but 5 members as length 6, with it.
    if (members.size() > 4)
      return vr.fail("invalid length " + std::to_string(members.size() + 1) + ", expected 5 elements in sequence");
    if (!read_collected(vr, members[0].value, out.mode) || !read_collected(vr, members[1].value, out.actual_cte) ||
        !read_collected(vr, members[2].value, out.expected_cte))
      return false;
    // The helpers are optional, so three members are a complete payload.
    return members.size() < 4 || read_collected(vr, members[3].value, out.helper_ctes);
  }
  // The order matters twice: the index picks the target field below, and the first three keys are
  // the required ones.
  static constexpr std::string_view kKeys[4] = {"mode", "actualCte", "expectedCte", "helperCtes"};
  bool seen[4] = {};
  for (const CollectedMember& m : members) {
    std::size_t i = 0;
    while (i < 4 && kKeys[i] != m.key) ++i;
    if (i == 4) {
      if (skipped) skipped->push_back({"TestPayload", m.key});
      continue;
    }
    if (seen[i]) return vr.fail("duplicate field `" + m.key + "`");
    seen[i] = true;
    bool ok = i == 0   ? read_collected(vr, m.value, out.mode)
              : i == 1 ? read_collected(vr, m.value, out.actual_cte)
              : i == 2 ? read_collected(vr, m.value, out.expected_cte)
                       : read_collected(vr, m.value, out.helper_ctes);
    if (!ok) return false;
  }
  // Runs after all members are read, so the first missing key in `kKeys` order is reported,
  // whatever the input order.
  for (std::size_t i = 0; i < 3; ++i)
    if (!seen[i]) return vr.fail("missing field `" + std::string(kKeys[i]) + "`");
  return true;
}

}  // namespace

bool deserialize_test_payload(json::Reader& reader, TestPayload& out) {
  int c = reader.peek();
  if (c != '{' && c != '[') return reader.fail_invalid_type("internally tagged enum TestPayload");
  std::vector<CollectedMember> members;
  bool tagged = false;
  // Only a placeholder: without a tag the function fails before `kind` is used.
  rules::TestPayloadKind kind = rules::TestPayloadKind::Model;
  bool array_form = c == '[';
  if (array_form) {
    if (!reader.begin_array("internally tagged enum TestPayload")) return false;
    for (bool first = true;; first = false) {
      int more = reader.next_element(first);
      if (more < 0) return false;
      if (more == 0) break;
      // In the array form the tag must be the first element. An empty array leaves `tagged` false
      // and ends in the missing `kind` error.
      if (!tagged) {
        if (!rules::identify_test_payload_kind(reader, kind)) return false;
        tagged = true;
        continue;
      }
      CollectedMember m;
      if (!reader.read_value(m.value)) return false;
      members.push_back(std::move(m));
    }
  } else {
    if (!reader.begin_object("internally tagged enum TestPayload")) return false;
    for (bool first = true;; first = false) {
      std::string_view key;
      int more = reader.next_key(first, key);
      if (more < 0) return false;
      if (more == 0) break;
      if (key == "kind") {
        if (tagged) return reader.fail_in_object("duplicate field `kind`");
        if (!reader.expect_colon() || !rules::identify_test_payload_kind(reader, kind)) return false;
        tagged = true;
        continue;
      }
      CollectedMember m;
      // The key is only a view, so it is copied for use after the reader has moved on.
      m.key = std::string(key);
      if (!reader.expect_colon() || !reader.read_value(m.value)) return false;
      members.push_back(std::move(m));
    }
  }
  if (!tagged) return reader.fail_here("missing field `kind`");
  // Clears whatever the caller's record held, so absent members get defaults. Failures before this
  // point leave `out` unchanged; later ones can leave it partly filled.
  out = TestPayload{};
  out.direct = kind == rules::TestPayloadKind::Direct;
  json::ValueReader vr;
  // May be null, which is why the member readers test it before noting a key.
  std::vector<json::SkippedKey>* skipped = reader.skipped_keys_sink();
  vr.note_skipped_keys(skipped);
  bool ok = out.direct ? read_direct_members(vr, members, array_form, out, skipped)
                       : read_model_members(vr, members, array_form, out, skipped);
  // The reader is already past the whole payload, so a bad member is reported at that position
  // with the value reader's message.
  if (!ok) return reader.fail_here(vr.error_message());
  return true;
}

Result<ChainBatchRequest, std::string> deserialize_chain_batch_request(std::string_view text) {
  std::vector<json::SkippedKey> skipped;
  auto request = json::read_record<ChainBatchRequest>(text, skipped);
  // The skipped keys are attached only to a request that was read; on failure just the error goes
  // back.
  if (request.ok()) request->skipped_keys = std::move(skipped);
  return request;
}

}  // namespace vantrel::sqltest

namespace vantrel::sqltest {

// Hands over skipped keys just as deserialize_chain_batch_request does, so its callers can find
// them in the request.
Result<PlanBatchRequest, std::string> deserialize_plan_batch_request(std::string_view text) {
  std::vector<json::SkippedKey> skipped;
  auto request = json::read_record<PlanBatchRequest>(text, skipped);
  if (request.ok()) request->skipped_keys = std::move(skipped);
  return request;
}

}  // namespace vantrel::sqltest

// The custom-host records: the spec read from a request, the composed and
// canonically written request, the reply, and the analysis batch.
#include <gtest/gtest.h>

#include "native/services/rules/custom_host_records.h"
#include "native/services/rules/tests/read_cases.h"
#include "policy/canonical_json.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;

// Each case pairs a text with the error expected for it; an empty error means that the text must
// be read. The mark ‸ shows where reading is expected to stop, for instance right after the
// unknown key `env` and before its value.
TEST(CustomHostSpec, Reading) {
  const std::string keys = "one of `program`, `arguments`, `timeout_millis`, `runtime_version`, `payload`";
  // Four of the five fields, without the braces, so that a case can close the object early or add
  // the payload. Together they show that a null payload is accepted but a missing one is not.
  const std::string four = R"("program":"p","arguments":[],"timeout_millis":1,"runtime_version":"2.0")";
  check_read_cases(
      {
          {"{" + four + R"(,"payload":null})", ""},
          {R"({}‸)", "missing field `program`"},
          {"{" + four + "}‸", "missing field `payload`"},
          {R"({"timeout_millis":-1‸})", "invalid value: integer `-1`, expected u64"},
          {R"({"timeout_millis":1.5‸})", "invalid type: floating point `1.5`, expected u64"},
          {R"({"timeout_millis":18446744073709551616‸})",
           "invalid type: floating point `18446744073709552000.0`, expected u64"},
          {"{" + four + R"(,"payload":7,"env"‸:{}})", "unknown field `env`, expected " + keys},
          {R"(["p",[],1,"2.0"]‸)", "invalid length 4, expected struct CustomHostSpec with 5 elements"},
          {R"(["p",[],1,"2.0",{},1‸])", "trailing characters"},
          {R"(5‸)", "invalid type: integer `5`, expected struct CustomHostSpec"},
      },
      testing::reader<CustomHostSpec>());
  // The largest value a u64 can hold, 2^64 - 1, must arrive unchanged. One more, in the table
  // above, is taken as a floating point number and refused.
  auto spec = json::read_record<CustomHostSpec>(
      R"({"program":"p","arguments":["a"],"timeout_millis":18446744073709551615,"runtime_version":"2.0","payload":{}})");
  ASSERT_TRUE(spec.ok()) << spec.error();
  EXPECT_EQ(spec->timeout_millis, 18446744073709551615ull);
}

TEST(CustomHostRequest, ComposedAndWrittenCanonically) {
  auto spec = json::read_record<CustomHostSpec>(
      R"({"program":"p","arguments":[],"timeout_millis":1,"runtime_version":"2.0","payload":{"b":1,"a":2}})");
  ASSERT_TRUE(spec.ok());
  // No model paths are given here, which the request must show as an explicit null and not by
  // leaving the key out.
  auto request = compose_custom_host_request(*spec, {"XVNTRMODEL001"}, std::nullopt);
  ASSERT_TRUE(request.ok()) << request.error();
  // Plain writing keeps the order in which keys were put in: `b` stays before `a`, and the two
  // selection keys come after the payload's own.
  EXPECT_EQ(json::write(serialize_custom_host_request(*request)),
            R"({"protocol":1,"runtime_version":"2.0","payload":{"b":1,"a":2,"selected_codes":["XVNTRMODEL001"],)"
            R"("selected_model_paths":null}})");
  // The canonical form sorts keys at both levels, so `payload` moves ahead of `protocol` and `a`
  // ahead of `b`. The values stay the same.
  auto text = policy::canonical_json_string(serialize_custom_host_request(*request));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"payload":{"a":2,"b":1,"selected_codes":["XVNTRMODEL001"],"selected_model_paths":null},)"
                   R"("protocol":1,"runtime_version":"2.0"})");

  // The engine's codes and paths replace the payload's own, sorted.
  spec->payload = *json::parse(R"({"selected_codes":["old"],"keep":true})");
  // Both lists are passed in reverse order to show the sorting. `selected_codes` keeps its place
  // before `keep` because the key was already there; `selected_model_paths` is new and goes to the
  // end.
  auto replaced = compose_custom_host_request(*spec, {"XVNTRB001", "XVNTRA001"},
                                              std::vector<std::string>{"z.sql", "a.sql"});
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(json::write(replaced->payload),
            R"({"selected_codes":["XVNTRA001","XVNTRB001"],"keep":true,"selected_model_paths":["a.sql","z.sql"]})");

  // Reading a spec accepts any JSON value as payload, even 7, so this rule falls to the composing
  // step, which needs an object to put its two keys into.
  spec->payload = json::Value(7);
  auto refused = compose_custom_host_request(*spec, {"XVNTRA001"}, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "custom rule host payload must be an object");
}

TEST(RawCustomHostResponse, Reading) {
  const std::string keys = "one of `protocol`, `runtime_version`, `error`, `payload`, `messages`";
  // In the object form `error` and `payload` may be left out but `messages` may not. A second
  // `error` is refused even though the first was null, and a newline after the reply is allowed
  // while other text is not. The array form has no optional places: four values are too few.
  check_read_cases(
      {
          {R"({"protocol":1,"runtime_version":"2.0","messages":[],"payload":[]})", ""},
          {R"({"protocol":1,"runtime_version":"2.0","messages":[],"payload":[]})"
           "\n",
           ""},
          {R"({"protocol":1,"runtime_version":"2.0"}‸)", "missing field `messages`"},
          {R"({"protocol":1,"error":null,"error"‸:"x"})", "duplicate field `error`"},
          {R"({"protocol":1,"warnings"‸:[]})", "unknown field `warnings`, expected " + keys},
          {R"([1,"2.0",null,[]]‸)", "invalid length 4, expected struct RawCustomHostResponse with 5 elements"},
          {R"({"protocol":1,"runtime_version":"2.0","messages":[]} {‸})", "trailing characters"},
          {R"("x"‸)", "invalid type: string \"x\", expected struct RawCustomHostResponse"},
      },
      [](const std::string& t) { return deserialize_raw_custom_host_response(t); });
  auto r = deserialize_raw_custom_host_response(
      R"({"protocol":1,"runtime_version":"2.0","error":"boom","payload":null,"messages":["a"]})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->error, std::optional<std::string>("boom"));
  // A null payload reads as no payload at all, not as a JSON null held in the field.
  EXPECT_FALSE(r->payload.has_value());
  EXPECT_EQ(r->messages, std::vector<std::string>{"a"});
}

TEST(HostAnalysisBatch, WrittenWithTheModelFacts) {
  Model m;
  m.name = "orders";
  m.relative_path = "mart/orders.sql";
  HostAnalysisBatchRequest batch;
  batch.identity = {"vantrel-rules", "vantrel-rules-model-v1", "0.131.0", "pack", "model-local"};
  // The input holds the address of `m`, not a copy, so the model must outlive the batch and its
  // serialising.
  batch.inputs.push_back(AnalysisInput{m.relative_path, "compiled-model-v1", &m});
  std::string facts;
  // The expected facts come from the model's own serialiser. This test thus fixes the batch around
  // them and their place in it, not the fields of a model.
  serialize_model(m, facts);
  EXPECT_EQ(json::write(serialize_host_analysis_batch_request(batch)),
            R"({"schema_version":1,"required_capabilities":[],"identity":{"producer":"vantrel-rules",)"
            R"("fact_schema":"vantrel-rules-model-v1","runtime":"0.131.0","rule_pack":"pack",)"
            R"("configuration":"model-local"},"inputs":[{"path":"mart/orders.sql",)"
            R"("fingerprint":"compiled-model-v1","facts":)" +
                facts + "}]}");
}

}  // namespace
}  // namespace vantrel::rules

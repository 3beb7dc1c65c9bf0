// The evaluation request with its custom rules and findings: defaults, both
// forms, and the reader's texts.
#include <gtest/gtest.h>

#include "native/services/rules/evaluate_request.h"
#include "native/services/rules/rule_requests.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/record.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;

// The fifteen keys stand in the order in which the array form takes its elements, and the failure
// for an unknown key quotes the whole list. Adding, dropping or moving a field of the request
// therefore changes this text too.
const std::string kRequestKeys =
    "one of `version`, `project_dir`, `dialect`, `config`, `models`, `sql_tests`, `sql_scenarios`, "
    "`public_enums`, `public_constants`, `scope_index`, `initial_findings`, `defer_suppressions`, "
    "`custom_rules`, `custom_host`, `project_fingerprint`";
// Seven keys, with `unevaluated` first although it is the one a finding may leave out. That place
// matters for the array form, where the first element is the flag and the code comes second.
const std::string kFaultKeys = "one of `unevaluated`, `code`, `path`, `line`, `column`, `message`, `remediation`";
// The scope index in its own array form, to be spliced into request arrays as their tenth element.
// The leading 3 is the schema version that a default request carries as well.
const std::string kEmptyScopeIndex = R"([3,[],[],[],[],[],[],[],[],false,[false,false,false,false,false,false]])";

// Shared by the texts that name no values and by the request built in code, so that the two ways
// to a default request cannot drift apart unnoticed.
void expect_default_request(const EvaluateRequest& r) {
  EXPECT_EQ(r.version, 1u);
  // No project folder named: none is assumed (the current folder least).
  EXPECT_EQ(r.project_dir, "");
  EXPECT_EQ(r.dialect, "generic");
  EXPECT_EQ(r.config, default_rules_config());
  EXPECT_TRUE(r.models.empty() && r.sql_tests.empty() && r.sql_scenarios.empty());
  EXPECT_TRUE(r.public_enums.empty() && r.public_constants.empty() && r.initial_findings.empty());
  EXPECT_TRUE(r.custom_rules.empty());
  // The index has a version of its own: 3 here, while the request itself stands at 1.
  EXPECT_EQ(r.scope_index.schema_version, 3u);
  EXPECT_TRUE(r.scope_index.resources.empty());
  // With nothing supplied, the index must not claim to be complete; both the overall flag and the
  // sampled parts start out false.
  EXPECT_FALSE(r.scope_index.complete);
  EXPECT_FALSE(r.scope_index.completeness.discovery || r.scope_index.completeness.promotion_impact);
  EXPECT_FALSE(r.defer_suppressions);
  EXPECT_FALSE(r.custom_host.has_value());
  EXPECT_FALSE(r.project_fingerprint.has_value());
}

TEST(EvaluateRequest, EmptyObjectAndEmptyArrayGiveTheDefaultRequest) {
  // An empty array reads because each field of the request has a default, unlike the array of a
  // finding, which needs its code. An explicit null for the two optional fields means the same as
  // leaving them out.
  for (std::string_view text : {"{}", "[]", " \n{ }\t", R"({"custom_host":null,"project_fingerprint":null})"}) {
    SCOPED_TRACE(text);
    auto r = deserialize_evaluate_request(text);
    ASSERT_TRUE(r.ok()) << r.error();
    expect_default_request(*r);
  }
  expect_default_request(default_evaluate_request());
}

TEST(EvaluateRequest, ValuesAreTakenAsGiven) {
  auto r = deserialize_evaluate_request(R"({"version":2,"project_dir":"p\u00e9","dialect":"duckdb",
      "project_fingerprint":"","defer_suppressions":true,
      "initial_findings":[{"code":"VNTRSQL003","path":"a.sql","line":1,"column":2,"message":"m","remediation":"r"}],
      "custom_host":{"program":"host","arguments":["-x"],"timeout_millis":5,"runtime_version":"2.0","payload":{}},
      "models":[{"name":"a"},{"name":"a"}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  // The version is read without judging it; the engine refuses it later.
  EXPECT_EQ(r->version, 2u);
  EXPECT_EQ(r->project_dir, "p\xc3\xa9");
  EXPECT_EQ(r->dialect, "duckdb");
  // An empty fingerprint that was given stays present and empty; it is not turned into an absent
  // one.
  EXPECT_EQ(r->project_fingerprint, std::optional<std::string>(""));
  EXPECT_TRUE(r->defer_suppressions);
  ASSERT_EQ(r->initial_findings.size(), 1u);
  EXPECT_EQ(r->initial_findings[0].column, 2u);
  ASSERT_TRUE(r->custom_host.has_value());
  EXPECT_EQ(r->custom_host->arguments, std::vector<std::string>{"-x"});
  EXPECT_EQ(r->models.size(), 2u);  // duplicates kept
}

TEST(EvaluateRequest, ArrayFormTakesFieldsInDeclarationOrder) {
  // Fifteen elements, one for each key: the index is the tenth, the `true` in twelfth place is
  // `defer_suppressions`, and the null before the fingerprint leaves out the custom host.
  auto r = deserialize_evaluate_request(R"([1,"proj","bigquery",{},[],[],[],[],[],)" + kEmptyScopeIndex +
                                        R"(,[],true,[],null,"fp"])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->project_dir, "proj");
  EXPECT_EQ(r->dialect, "bigquery");
  EXPECT_TRUE(r->defer_suppressions);
  EXPECT_EQ(r->project_fingerprint, std::optional<std::string>("fp"));
}

TEST(EvaluateRequest, Refusals) {
  // The value sits inside an object, a list and another object, which is three levels. With 124
  // arrays the depth is 127 and the text reads; with 125 it reaches 128, and the failure is
  // expected right after the bracket that opens that level.
  const std::string deep_value = std::string(124, '[') + std::string(124, ']');
  // A failing text carries one ‸ at the spot where the failure is expected, and an empty message
  // means that the text reads. An unknown or repeated key is refused before its value, a missing
  // field only after the closing brace. Numbers fail in two ways: `1.0` has the wrong type even
  // though it is whole, while -1 and 4294967296, one above the u32 maximum, are integers with a
  // wrong value. Null is refused for the lists, the structs and the dialect, since those are not
  // optional.
  check_read_cases(
      {
          {R"({"Version"‸:1})", "unknown field `Version`, expected " + kRequestKeys},
          {R"({"version":1,"version"‸:1})", "duplicate field `version`"},
          {R"({"version":1.0‸})", "invalid type: floating point `1.0`, expected u32"},
          {R"({"version":"1"‸})", "invalid type: string \"1\", expected u32"},
          {R"({"version":-1‸})", "invalid value: integer `-1`, expected u32"},
          {R"({"version":4294967296‸})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"models":null‸})", "invalid type: null, expected a sequence"},
          {R"({"defer_suppressions":1‸})", "invalid type: integer `1`, expected a boolean"},
          {R"({"config":null‸})", "invalid type: null, expected struct RulesConfig"},
          {R"({"scope_index":null‸})", "invalid type: null, expected struct ScopeIndexFacts"},
          {R"({"dialect":null‸})", "invalid type: null, expected a string"},
          {R"({"project_fingerprint":5‸})", "invalid type: integer `5`, expected a string"},
          {R"({"models":[{"name":1‸}]})", "invalid type: integer `1`, expected a string"},
          {R"({"custom_host":{}‸})", "missing field `program`"},
          {R"(5‸)", "invalid type: integer `5`, expected struct EvaluateRequest"},
          {R"({"version":1} {‸})", "trailing characters"},
          {R"({"version":1}x‸)", "trailing characters"},
          {R"([1,".","generic",{},[],[],[],[],[],)" + kEmptyScopeIndex + R"(,[],false,[],null,null,1‸])",
           "trailing characters"},
          {R"({"public_constants":[{"value":)" + deep_value + "}]}", ""},
          {R"({"public_constants":[{"value":)" + std::string(125, '[') + "‸" + std::string(125, ']') + "}]}",
           "recursion limit exceeded"},
          {std::string(R"({"version":1,)") + "\n" + R"(  "models": ‸{}})", "invalid type: map, expected a sequence"},
          {R"({"version")" + std::string("‸"), "EOF while parsing an object"},
      },
      [](const std::string& t) { return deserialize_evaluate_request(t); });
}

TEST(CustomRule, RequiredFieldsAndDefaults) {
  // The six fields without a default, left without braces so that a case can append one more field
  // to them.
  const std::string six = R"("code":"XVNTRX001","family":"f","slug":"s","message":"m","remediation":"r",)"
                          R"("implementation_fingerprint":"i")";
  // The rule is read by itself here, not through a request, so its failures carry nothing of an
  // enclosing list.
  auto r = json::read_record<CustomRule>("{" + six + "}");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->enabled_by_default || r->project_wide || r->project_dependent);
  EXPECT_FALSE(r->source.has_value());
  EXPECT_EQ(r->source_line + r->source_column + r->test_case_count, 0u);
  EXPECT_TRUE(r->owner.empty() && r->fact_fingerprint.empty() && r->check_name.empty());
  // 4294967295 is the largest u32 and must still read; the refusals below try the next number up.
  // The empty source counts as given, not as absent.
  auto any_code = json::read_record<CustomRule>(
      R"({"code":"../../x","family":"f","slug":"s","message":"m","remediation":"r","implementation_fingerprint":"i",)"
      R"("source":"","test_case_count":4294967295})");
  ASSERT_TRUE(any_code.ok()) << any_code.error();
  EXPECT_EQ(any_code->code, "../../x");  // the shape only; the engine judges codes
  EXPECT_EQ(any_code->source, std::optional<std::string>(""));

  // In the array form the length in the message is the zero-based place of the first required
  // field that is missing, not the number of elements. Five elements end before
  // `enabled_by_default` at place 5, which has a default, so the failure names place 6, the
  // implementation fingerprint. With seven elements the rule reads and the other nine fields take
  // their defaults. In the object form the first missing field is named: the first case lacks both
  // `family` and the fingerprint.
  check_read_cases(
      {
          {R"({"code":"c","slug":"s","message":"m","remediation":"r"}‸)", "missing field `family`"},
          {"{" + six + R"(,"test_case_count":4294967296‸})", "invalid value: integer `4294967296`, expected u32"},
          {"{" + six + R"(,"source_line":-1‸})", "invalid value: integer `-1`, expected u64"},
          {"{" + six + R"(,"source":null})", ""},
          {R"(["c","f","s","m","r"]‸)", "invalid length 6, expected struct CustomRule with 16 elements"},
          {R"(["c","f","s","m","r",true,"i"])", ""},
      },
      testing::reader<CustomRule>());
}

TEST(Fault, ReadFromText) {
  // Column 0 is taken as it is; the reader does not insist on positions that start at 1.
  auto r = deserialize_fault(R"({"code":"c","path":"p","line":3,"column":0,"message":"m","remediation":"r"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->unevaluated);
  EXPECT_EQ(r->line, 3u);
  // 18446744073709551615 is the u64 maximum, so it reads only if the number never passes through a
  // floating point value, which could not hold it exactly.
  auto arr = deserialize_fault(R"([true,"c","p",18446744073709551615,1,"m","r"])");
  ASSERT_TRUE(arr.ok()) << arr.error();
  EXPECT_TRUE(arr->unevaluated);
  EXPECT_EQ(arr->line, 18446744073709551615ull);

  const std::string head = R"({"code":"c","path":"p",)";
  // `[]` and `[false]` give the same length 1: the flag at place 0 may be missing, so in both the
  // code at place 1 is the first field lacking. Four elements stop before the column at place 4.
  // In the object form an unknown key is refused even after all the required ones were read.
  check_read_cases(
      {
          {head + R"("line":3.0‸,"column":1,"message":"m","remediation":"r"})",
           "invalid type: floating point `3.0`, expected u64"},
          {head + R"("line":null‸,"column":1,"message":"m","remediation":"r"})", "invalid type: null, expected u64"},
          {head + R"("line":1,"column":1,"message":"m","remediation":"r","severity"‸:"x"})",
           "unknown field `severity`, expected " + kFaultKeys},
          {head + R"("line":1,"column":1,"message":"m"}‸)", "missing field `remediation`"},
          {R"(["x"‸])", "invalid type: string \"x\", expected a boolean"},
          {R"([]‸)", "invalid length 1, expected struct Fault with 7 elements"},
          {R"([false]‸)", "invalid length 1, expected struct Fault with 7 elements"},
          {R"([false,"c","p",1]‸)", "invalid length 4, expected struct Fault with 7 elements"},
      },
      [](const std::string& t) { return deserialize_fault(t); });
}

TEST(Fault, SequenceReadFromAValueInMemory) {
  struct Case {
    const char* value;
    const char* expected;  // empty: reads
  };
  // These expectations differ from the text reader's in one way that matters: an array with too
  // many elements fails with its length, 8, and not with trailing characters, because here the
  // whole array is already known. An unknown key is reported ahead of the required fields that are
  // missing beside it.
  const Case cases[] = {
      {"[]", ""},
      {R"([{"code":"c","path":"p","line":1,"column":2,"message":"m","remediation":"r"},[true,"c","p",1,2,"m","r"]])",
       ""},
      {"{}", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected a sequence"},
      {"[5]", "invalid type: integer `5`, expected struct Fault"},
      {R"([[false,"c","p",1,2,"m","r",8]])", "invalid length 8, expected fewer elements in array"},
      {R"([[false,"c"]])", "invalid length 2, expected struct Fault with 7 elements"},
      {R"([{"code":"c","path":"p","line":1,"column":2,"message":"m"}])", "missing field `remediation`"},
      {R"([{"code":"c","path":"p","line":-1,"column":2,"message":"m","remediation":"r"}])",
       "invalid value: integer `-1`, expected u64"},
      {R"([{"code":"c","path":"p","line":1.5,"column":2,"message":"m","remediation":"r"}])",
       "invalid type: floating point `1.5`, expected u64"},
      {R"([{"code":"c","path":null,"line":1,"column":2,"message":"m","remediation":"r"}])",
       "invalid type: null, expected a string"},
      // A stored finding's string read back from its array form names null
      // "unit value".
      {R"([[false,"c",null,1,2,"m","r"]])", "invalid type: unit value, expected a string"},
      {R"([[false,"c","p",null,2,"m","r"]])", "invalid type: null, expected u64"},
      {R"([{"code":"c","severity":1}])", "unknown field `severity`, expected one of `unevaluated`, `code`, `path`, "
                                         "`line`, `column`, `message`, `remediation`"},
      {R"([{"unevaluated":"yes"}])", "invalid type: string \"yes\", expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto v = json::parse(c.value);
    ASSERT_TRUE(v.ok()) << v.error();
    auto r = deserialize_fault_sequence(*v);
    // Here it only counts that the value reads; the contents of both forms are compared after the
    // loop.
    if (*c.expected == '\0') {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.expected);
    }
  }
  // The code stands last in the first finding, since the object form must not depend on the order
  // of its keys. The second finding uses the array form, so one list may mix the two.
  auto v = json::parse(R"([{"path":"p","line":1,"column":2,"message":"m","remediation":"r","code":"c"},
                           [true,"d","q",3,4,"n","s"]])");
  auto r = deserialize_fault_sequence(*v);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0], (Fault{false, "c", "p", 1, 2, "m", "r"}));
  EXPECT_EQ((*r)[1], (Fault{true, "d", "q", 3, 4, "n", "s"}));
  // The same finding as reading its text gives.
  auto one = deserialize_fault_from_json_value(v->as_array()[0]);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(*one, *deserialize_fault(R"({"code":"c","path":"p","line":1,"column":2,"message":"m","remediation":"r"})"));
}

TEST(RuleRequests, ResolveAndFinalize) {
  // `custom_rules` has to be given here, although an evaluation request may leave it out. `[1]`
  // fails with length 1, the place of the missing config, and a fourth element after the three
  // fields counts as trailing characters.
  check_read_cases(
      {
          {R"({"version":1,"config":{},"custom_rules":[]})", ""},
          {R"([1,{},[]])", ""},
          {R"({"version":1,"config":{}}‸)", "missing field `custom_rules`"},
          {R"({"version":1,"dialect"‸:"x"})",
           "unknown field `dialect`, expected one of `version`, `config`, `custom_rules`"},
          {R"({"version":-1‸})", "invalid value: integer `-1`, expected u32"},
          {R"({"version":4294967296‸})", "invalid value: integer `4294967296`, expected u32"},
          {R"([1]‸)", "invalid length 1, expected struct ResolveRulesRequest with 3 elements"},
          {R"([1,{},[],0‸])", "trailing characters"},
          {R"("x"‸)", "invalid type: string \"x\", expected struct ResolveRulesRequest"},
          // Content is judged by validation, not here.
          {R"({"version":2,"config":{"layout":{"levels":[]}},"custom_rules":[]})", ""},
      },
      [](const std::string& t) { return deserialize_resolve_rules_request(t); });
  // A fault inside an entry is found before the request's own missing fields: with
  // `"findings":[{}]` the message names the entry's `code`, although the request also lacks its
  // project folder and config. Once the object is closed, the first missing field is named, so
  // `config` comes before `findings`.
  check_read_cases(
      {
          {R"({"version":1,"project_dir":".","config":{},"evaluated_codes":[],"findings":[]})", ""},
          {R"({"version":1,"project_dir":".","evaluated_codes":[]}‸)", "missing field `config`"},
          {R"({"version":1,"findings":[{}‸]})", "missing field `code`"},
          {R"({"version":1,"evaluated_codes":[1‸]})", "invalid type: integer `1`, expected a string"},
          {R"({"version":1,"x"‸:1})", "unknown field `x`, expected one of `version`, `project_dir`, `config`, "
                                    "`evaluated_codes`, `findings`"},
          {R"([1,".",{},[]]‸)", "invalid length 4, expected struct FinalizeFindingsRequest with 5 elements"},
      },
      [](const std::string& t) { return deserialize_finalize_findings_request(t); });
  // The cases above look at success or failure alone; this checks that the version and the nested
  // config arrive in the record.
  auto r = deserialize_resolve_rules_request(R"({"version":2,"config":{"select":["VNTR"]},"custom_rules":[]})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->version, 2u);
  EXPECT_EQ(r->config.select, std::vector<std::string>{"VNTR"});
}

}  // namespace
}  // namespace vantrel::rules

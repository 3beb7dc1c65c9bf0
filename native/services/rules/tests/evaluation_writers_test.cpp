// The written answers: findings, the evaluation response and the catalogue,
// byte for byte.
#include <gtest/gtest.h>

#include "native/services/rules/evaluation_writers.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {
namespace {

// The flag is left out when false, so readers of the written form must take a missing flag as
// false. Each state is written both directly and through a JSON value, and the two texts must
// agree byte for byte.
TEST(FaultWriter, UnevaluatedOnlyWhenSetAndThenFirst) {
  Fault f{false, "VNTRSQL003", "models/a.sql", 0, 18446744073709551615ull, "m", "r"};
  std::string out;
  serialize_fault(f, out);
  EXPECT_EQ(out, R"({"code":"VNTRSQL003","path":"models/a.sql","line":0,"column":18446744073709551615,)"
                 R"("message":"m","remediation":"r"})");
  EXPECT_EQ(json::write(fault_to_value(f)), out);
  f.unevaluated = true;
  // Clearing the string keeps the second check independent of whether the writer appends or
  // replaces.
  out.clear();
  serialize_fault(f, out);
  EXPECT_TRUE(out.starts_with(R"({"unevaluated":true,"code":"VNTRSQL003",)")) << out;
  EXPECT_EQ(json::write(fault_to_value(f)), out);
  // Read back, both forms give the finding they were written from.
  auto back = deserialize_fault(out);
  ASSERT_TRUE(back.ok()) << back.error();
  // The column is the u64 maximum, so equality also shows that the number survives writing and
  // reading unrounded.
  EXPECT_EQ(*back, f);
}

TEST(FaultWriter, TextsTakeTheFewestEscapes) {
  Fault f;
  f.message = "q\" b\\ n\n t\t u\x1f e\xc3\xa9 s/ d\x7f";
  std::string out;
  serialize_fault(f, out);
  // The expected text changes between raw and ordinary literals because the bytes c3 a9 and 7f can
  // be spelled as hex escapes only in the ordinary ones.
  EXPECT_NE(out.find(R"("message":"q\" b\\ n\n t\t u\u001f e)"
                     "\xc3\xa9"
                     " s/ d\x7f\""),
            std::string::npos)
      << out;
}

TEST(EvaluateResponseWriter, AllKeysInOrder) {
  // Zero counts and an empty list are written too, so a response always has the same eight keys.
  EvaluateResponse r;
  r.ruleset_fingerprint = "abc";
  EXPECT_EQ(serialize_evaluate_response(r),
            R"({"version":1,"faults":[],"evaluated_models":0,"cache_hits":0,"cache_misses":0,)"
            R"("ruleset_fingerprint":"abc","built_in_ms":0,"custom_ms":0})");
  r.faults = {Fault{true, "VNTRSQL003", "a", 1, 1, "m", "r"}, Fault{false, "VNTRSQL004", "b", 2, 3, "n", "s"}};
  r.evaluated_models = 2;
  r.cache_hits = 1;
  r.cache_misses = 1;
  r.built_in_ms = 12;
  r.custom_ms = 3;
  EXPECT_EQ(serialize_evaluate_response(r),
            R"({"version":1,"faults":[{"unevaluated":true,"code":"VNTRSQL003","path":"a","line":1,"column":1,)"
            R"("message":"m","remediation":"r"},{"code":"VNTRSQL004","path":"b","line":2,"column":3,"message":"n",)"
            R"("remediation":"s"}],"evaluated_models":2,"cache_hits":1,"cache_misses":1,"ruleset_fingerprint":"abc",)"
            R"("built_in_ms":12,"custom_ms":3})");
}

TEST(RuleCatalogueWriter, GuidanceStandsBeforeTheImplementationFingerprint) {
  // Missing guidance is written as null and not left out, unlike the flag of a finding. The three
  // closing booleans are `enabled_by_default`, `project_wide` and `custom`, in that order.
  RuleCatalogueEntry e{"VNTRSQL003", "sql", "null-comparison", "Comparison with NULL is never true",
                       "Use IS NULL or IS NOT NULL when testing for NULL.", std::nullopt, "fp", true, false, false};
  std::string out;
  serialize_rule_catalogue_entry(e, out);
  EXPECT_EQ(out, R"({"code":"VNTRSQL003","family":"sql","slug":"null-comparison",)"
                 R"("message":"Comparison with NULL is never true",)"
                 R"("remediation":"Use IS NULL or IS NOT NULL when testing for NULL.","guidance":null,)"
                 R"("implementation_fingerprint":"fp","enabled_by_default":true,"project_wide":false,"custom":false})");
  RuleCatalogue c;
  // With guidance present, the same place in the entry holds an object of three texts, and the
  // keys around it do not move.
  e.guidance = RuleGuidance{"g", "a", "m"};
  c.rules = {e};
  EXPECT_EQ(serialize_rule_catalogue(c),
            R"({"version":1,"rules":[{"code":"VNTRSQL003","family":"sql","slug":"null-comparison",)"
            R"("message":"Comparison with NULL is never true",)"
            R"("remediation":"Use IS NULL or IS NOT NULL when testing for NULL.",)"
            R"("guidance":{"good_example":"g","anti_tautology":"a","mutation_check":"m"},)"
            R"("implementation_fingerprint":"fp","enabled_by_default":true,"project_wide":false,"custom":false}]})");
  EXPECT_EQ(serialize_rule_catalogue(RuleCatalogue{}), R"({"version":1,"rules":[]})");
}

}  // namespace
}  // namespace vantrel::rules

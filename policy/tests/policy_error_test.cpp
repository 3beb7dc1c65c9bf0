// Display texts of the policy errors and the rule-selection error.
#include <gtest/gtest.h>

#include "policy/policy_error.h"

namespace vantrel::policy {
namespace {

using namespace policy_errors;

// Fixes the exact wording of the policy errors and the rule-selection errors, which other tests
// and callers may compare as text. A table turns each error kind into a PolicyError and compares
// its to_string result. Rule-selection errors print instead as a name with braced fields, where
// strings are quoted and escaped; the last test checks that quoting on its own through
// debug_quoted.
TEST(PolicyError, DisplayTexts) {
  struct Case {
    PolicyError error;
    std::string text;
  };
  // Some cases sit at the edges. An empty capability list still leaves the space after the colon,
  // Invalid passes its text through unchanged even when empty, and the optional last field of a
  // stale suppression adds "::col" to the path only when it is set.
  const Case cases[] = {
      {UnsupportedBatchSchema{3, 2}, "unsupported analysis batch schema 3; expected 2"},
      {MissingCapabilities{{"a", "b"}}, "analysis runtime is missing required capabilities: a, b"},
      {MissingCapabilities{{}}, "analysis runtime is missing required capabilities: "},
      {InvalidRepositoryPath{"/abs"}, "path must be repository-relative POSIX text: /abs"},
      {InvalidPathPattern{"[x"}, "invalid repository path pattern: [x"},
      {ExpectedExactRuleCode{"VNTR*"}, "expected one exact rule code: VNTR*"},
      {Invalid{""}, ""},
      {Invalid{"whole message"}, "whole message"},
      {StaleSuppression{{"R1", "models/a.sql", "legacy", std::nullopt}},
       "rule suppression no longer matches a finding: R1 models/a.sql. Remove it or update its scope. Reason: legacy"},
      {StaleSuppression{{"R1", "models/a.sql", "legacy", "col"}},
       "rule suppression no longer matches a finding: R1 models/a.sql::col. Remove it or update its scope. "
       "Reason: legacy"},
      {Serialization{"x"}, "serialization failed: x"},
      {Cache{"disk full"}, "cache operation failed: disk full"},
      {HostLaunch{"no such file"}, "could not launch custom host: no such file"},
      {HostFailed{"exit 1"}, "custom host failed: exit 1"},
      {HostTimeout{2500}, "custom host exceeded its 2500ms execution timeout"},
      {HostCaptureLimit{CaptureStream::Stderr, 1048576}, "custom host stderr exceeded its 1048576-byte capture limit"},
      {HostCaptureLimit{CaptureStream::Stdout, 16}, "custom host stdout exceeded its 16-byte capture limit"},
      {ProtocolMismatch{1, 2}, "incompatible custom-host protocol 1; expected 2"},
      {RuntimeVersionMismatch{"0.1", "0.2"}, "custom-host runtime version 0.1 does not match 0.2"},
      {InvalidHostResponse{"bad"}, "invalid custom-host response: bad"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
  // The index counts the error kinds from 0 in the order of the table above, which puts
  // HostTimeout at 11. Adding or moving a kind before it changes this number.
  EXPECT_EQ(PolicyError(HostTimeout{1}).index(), 11u);
}

TEST(RuleSelectionError, StructuredDisplay) {
  using namespace rule_selection_errors;
  EXPECT_EQ(tier_conflict("VNTRSQL001", RuleTier::Blocking, RuleTier::Ignored).to_string(),
            "TierConflict { code: \"VNTRSQL001\", first: Blocking, second: Ignored }");
  // The selector a"b holds a quote, which must come out with a backslash so that the printed field
  // still ends at the right place.
  EXPECT_EQ(RuleSelectionError(InvalidSelector{"warn", "a\"b"}).to_string(),
            "InvalidSelector { group: \"warn\", selector: \"a\\\"b\" }");
  EXPECT_EQ(RuleSelectionError(SelectorMatchesNoConfiguredRule{"g", "s"}).to_string(),
            "SelectorMatchesNoConfiguredRule { group: \"g\", selector: \"s\" }");
  EXPECT_EQ(RuleSelectionError(SelectorMatchesOnlyInapplicableRules{"g", "s", true}).to_string(),
            "SelectorMatchesOnlyInapplicableRules { group: \"g\", selector: \"s\", exact: true }");
  EXPECT_EQ(RuleSelectionError(DuplicateImplementation{"A", "B", "C"}).to_string(),
            "DuplicateImplementation { first_code: \"A\", second_code: \"B\", implementation_code: \"C\" }");
}

TEST(RuleSelectionError, DebugQuotingEscapes) {
  // The length of 8 is needed because the text contains a zero byte, where a plain literal would
  // end and lose the z.
  EXPECT_EQ(debug_quoted(std::string("a\\b\t\r\n\0z", 8)), "\"a\\\\b\\t\\r\\n\\0z\"");
  // Control characters without a short escape are written in hex without leading zeros, and 0x7f
  // counts among them. The next line shows that single quotes and non-ASCII UTF-8 stay as they
  // are.
  EXPECT_EQ(debug_quoted("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
  EXPECT_EQ(debug_quoted("caf\xc3\xa9 'q'"), "\"caf\xc3\xa9 'q'\"");
}

}  // namespace
}  // namespace vantrel::policy

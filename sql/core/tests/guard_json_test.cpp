/*
 * Tests the JSON form of the guard limits in both directions and as a field inside a larger
 * record. Tables of input texts cover what is accepted and how refusals are worded; literal output
 * strings fix the key order and the nulls. The last test follows a parsed record on into
 * effective_guard_options, where a missing object and an empty one lead to different limits.
 */
#include "sql/core/guard_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varilex {
namespace {

// A record holding the options the way the validation options do.
struct WithGuard {
  std::optional<ComplexityGuardOptions> complexity_guard;
  static const vantrel::json::RecordDesc& json_record() {
    static const vantrel::json::RecordDesc d("WithGuard",
                                             {vantrel::json::field<&WithGuard::complexity_guard>("complexity_guard")});
    return d;
  }
};

TEST(GuardJson, ReadsLimitsNullsAndDefaults) {
  struct Case {
    const char* json;
    ComplexityGuardOptions expected;
  };
  // Expected records start from the generic defaults, so a key missing from the input must leave
  // its default in place.
  ComplexityGuardOptions no_tokens;
  no_tokens.max_tokens.reset();
  ComplexityGuardOptions some;
  some.max_tokens = 5;
  // Zero is a limit in its own right and must not be read as an absent one.
  some.max_ast_depth = 0;
  some.max_function_call_depth.reset();
  // The row with maxparserdepth shows that keys match by exact case: its 1 is ignored and the
  // depth stays 1024. The nested value of "other" has to be skipped whole for the object to end
  // properly.
  const Case cases[] = {
      {"{}", ComplexityGuardOptions{}},
      {" { } ", ComplexityGuardOptions{}},
      {"{\"maxTokens\": null}", no_tokens},
      {"{\"maxTokens\":5,\"maxAstDepth\":0,\"maxFunctionCallDepth\":null}", some},
      {"{\"maxparserdepth\": 1, \"other\": {\"x\": [1, 2]}}", ComplexityGuardOptions{}},
      {"{\"maxParserDepth\":null,\"maxInputBytes\":null,\"maxTokens\":null,\"maxAstNodes\":null,"
       "\"maxAstDepth\":null,\"maxParenthesisDepth\":null,\"maxFunctionCallDepth\":null}",
       ComplexityGuardOptions::unlimited()},
  };
  for (const auto& c : cases) {
    auto r = complexity_guard_options_from_json(c.json);
    ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.json;
  }
}

TEST(GuardJson, Failures) {
  struct Case {
    const char* json;
    const char* message_prefix;
  };
  const Case cases[] = {
      {"{\"maxTokens\": 1, \"maxTokens\": 2}", "duplicate field `maxTokens`"},
      {"5", "invalid type: integer `5`, expected struct ComplexityGuardOptions"},
      {"[null, null, 5]", "invalid type: sequence, expected struct ComplexityGuardOptions"},
      {"", "EOF while parsing a value"},
      {"{\"maxTokens\": 1,}", "trailing comma"},
      {"\"x\"", "invalid type: string \"x\", expected struct ComplexityGuardOptions"},
      {"{\"maxTokens\": -1}", "invalid value: integer `-1`, expected u64"},
      {"{\"maxTokens\": \"1\"}", "invalid type: string \"1\", expected u64"},
  };
  for (const auto& c : cases) {
    auto r = complexity_guard_options_from_json(c.json);
    ASSERT_FALSE(r.ok()) << c.json;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the error may carry more text after it.
    EXPECT_EQ(r.error().rfind(c.message_prefix, 0), 0u) << c.json << " -> " << r.error();
  }
}

TEST(GuardJson, WritesAllSevenKeysInOrder) {
  EXPECT_EQ(complexity_guard_options_to_json(ComplexityGuardOptions{}),
            "{\"maxParserDepth\":1024,\"maxInputBytes\":16777216,\"maxTokens\":1000000,\"maxAstNodes\":1000000,"
            "\"maxAstDepth\":512,\"maxParenthesisDepth\":512,\"maxFunctionCallDepth\":64}");
  EXPECT_EQ(complexity_guard_options_to_json(ComplexityGuardOptions::unlimited()),
            "{\"maxParserDepth\":null,\"maxInputBytes\":null,\"maxTokens\":null,\"maxAstNodes\":null,"
            "\"maxAstDepth\":null,\"maxParenthesisDepth\":null,\"maxFunctionCallDepth\":null}");
  // This record has a 4096, a 512 and a null where the generic defaults differ, so a key lost on
  // the way out or back would return as its default and break the equality.
  ComplexityGuardOptions ch = ComplexityGuardOptions::defaults_for(DialectType::ClickHouse);
  ch.max_tokens.reset();
  auto back = complexity_guard_options_from_json(complexity_guard_options_to_json(ch));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, ch);
}

TEST(GuardJson, AsAnOptionalFieldOfARecord) {
  // No object: none, so the parse entries use the dialect's defaults. An
  // empty object: the generic defaults, whatever the dialect.
  auto absent = vantrel::json::read_record<WithGuard>("{}");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->complexity_guard.has_value());
  // An explicit null leaves the optional empty, the same as a missing key.
  auto null = vantrel::json::read_record<WithGuard>("{\"complexity_guard\": null}");
  ASSERT_TRUE(null.ok());
  EXPECT_FALSE(null->complexity_guard.has_value());
  auto empty = vantrel::json::read_record<WithGuard>("{\"complexity_guard\": {}}");
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->complexity_guard.has_value());
  EXPECT_EQ(*empty->complexity_guard, ComplexityGuardOptions{});
  // A present but empty object counts as given, so the AST depth stays 512 even for ClickHouse;
  // the absent one below gets 4096.
  EXPECT_EQ(effective_guard_options(empty->complexity_guard, DialectType::ClickHouse), ComplexityGuardOptions{});
  EXPECT_EQ(effective_guard_options(absent->complexity_guard, DialectType::ClickHouse),
            ComplexityGuardOptions::defaults_for(DialectType::ClickHouse));
  // The failure inside the nested object must reach the caller with its own wording first.
  auto bad = vantrel::json::read_record<WithGuard>("{\"complexity_guard\": 3}");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("invalid type: integer `3`, expected struct ComplexityGuardOptions", 0), 0u)
      << bad.error();
}

}  // namespace
}  // namespace varilex

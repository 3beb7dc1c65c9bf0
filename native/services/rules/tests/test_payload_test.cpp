// The tag of a SQL-test payload and the keys of its model form.
#include <gtest/gtest.h>

#include "native/services/rules/test_payload.h"
#include "native/services/rules/tests/read_cases.h"

namespace vantrel::rules {
namespace {

// The tag accepts less than the mode of a test fact does: the one-key object `{"model":null}` is
// refused here.
TEST(TestPayload, TagIsAPlainStringOnly) {
  struct Case {
    std::string text;
    std::string expected;  // empty: reads as `want`
    TestPayloadKind want = TestPayloadKind::Model;
  };
  // Space before the tag is skipped. For an object the mark stands before the brace, for a number
  // or `null` after the value, and empty text fails at its very start.
  const Case cases[] = {
      {R"("model")", "", TestPayloadKind::Model},
      {R"( "direct")", "", TestPayloadKind::Direct},
      {R"("Model"‸)", "unknown variant `Model`, expected `model` or `direct`"},
      {R"(‸{"model":null})", "invalid type: map, expected variant identifier"},
      {R"(5‸)", "invalid type: integer `5`, expected variant identifier"},
      {R"(null‸)", "invalid type: null, expected variant identifier"},
      {"‸", "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = testing::unmarked(c.text);  // the reader keeps a view of it
    json::Reader r(text);
    // Starts as `Direct` so that the `"model"` case passes only if the call really stores its
    // result.
    TestPayloadKind kind = TestPayloadKind::Direct;
    bool ok = identify_test_payload_kind(r, kind);
    if (c.expected.empty()) {
      ASSERT_TRUE(ok) << r.error_text();
      EXPECT_EQ(kind, c.want);
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(r.error_text(), testing::expected_failure(c.text, c.expected));
    }
  }
}

// An unknown key is not an error at this level but maps to `Ignored`. Names are matched with their
// case, so `authoredCTEs` is ignored while `authoredCtes` is known.
TEST(TestPayload, ModelFormKeys) {
  struct Case {
    const char* key;
    ModelPayloadField field;
  };
  const Case cases[] = {
      {"authoredCtes", ModelPayloadField::AuthoredCtes},
      {"modelQueryOverrides", ModelPayloadField::ModelQueryOverrides},
      {"expectedCtes", ModelPayloadField::ExpectedCtes},
      {"expectedModelNames", ModelPayloadField::ExpectedModelNames},
      {"assertionCtes", ModelPayloadField::AssertionCtes},
      {"authoredCTEs", ModelPayloadField::Ignored},
      {"notes", ModelPayloadField::Ignored},
      {"", ModelPayloadField::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(identify_model_payload_field(c.key), c.field);
  }
}

}  // namespace
}  // namespace vantrel::rules

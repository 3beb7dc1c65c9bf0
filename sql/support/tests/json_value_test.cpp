// The ordered JSON value: descriptions used in messages, accessors, copies.
#include <gtest/gtest.h>

#include <limits>

#include "sql/support/internal_failure.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/json/writer.h"

namespace vantrel::json {
namespace {

// Checks the ordered JSON value from three sides: the text describe gives for each kind, what the
// accessors do on a value of another kind, and whether a copy shares anything with its source. The
// copy test takes its input from parse and compares its final text through write, so it depends on
// the reader and the writer too. Each test builds its own values.
TEST(JsonValue, DescriptionsOfFoundValues) {
  struct Case {
    Value v;
    std::string text;
  };
  const Case cases[] = {
      {Value(), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value(5), "integer `5`"},
      {Value(-1), "integer `-1`"},
      {Value(1.0), "floating point `1.0`"},
      {Value(1e3), "floating point `1000.0`"},
      {Value(1e20), "floating point `100000000000000000000.0`"},
      {Value(1.5e-7), "floating point `0.00000015`"},
      {Value(-0.25), "floating point `-0.25`"},
      {Value("abc"), "string \"abc\""},
      {Value("q\"b\\n\nr\rt\t"), "string \"q\\\"b\\\\n\\nr\\rt\\t\""},
      {Value::array(), "sequence"},
      {Value::object(), "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.v), c.text);
}

TEST(JsonValue, WrongKindAccessIsAnInternalFailure) {
  Value v("x");
  EXPECT_THROW(v.as_u64(), InternalFailure);
  EXPECT_THROW(v.as_array(), InternalFailure);
  // Indexing a string by key throws, while find on the same value returns null.
  EXPECT_THROW(v["k"], InternalFailure);
  EXPECT_EQ(v.find("k"), nullptr);
  EXPECT_EQ(Value(std::uint64_t{7}).as_i64(), 7);
  EXPECT_EQ(Value(-7).number_as_double(), -7.0);
}

TEST(JsonValue, CopiesAreDeepAndIndependent) {
  auto r = parse(R"({"a":[1,{"b":"c"}],"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8})");
  ASSERT_TRUE(r.ok()) << r.error();
  Value copy = *r;
  EXPECT_EQ(copy, *r);
  // The change goes through array element 1 to its member b, so a copy sharing a nested block with
  // *r would show in the checks on r.
  copy["a"].as_array()[1]["b"] = "changed";
  copy["k8"] = 80;
  EXPECT_EQ(r->find("a")->as_array()[1].find("b")->as_string(), "c");
  EXPECT_EQ(r->find("k8")->as_u64(), 8u);
  EXPECT_EQ(copy.find("k8")->as_u64(), 80u);
  Value moved = std::move(copy);
  EXPECT_EQ(moved.find("k8")->as_u64(), 80u);
  // Assigning a member of a value to the value itself.
  moved = std::move(moved["a"]);
  // The source lay inside the target, so the old object must not be destroyed before its member is
  // taken out.
  EXPECT_EQ(write(moved), R"([1,{"b":"changed"}])");
}

}  // namespace
}  // namespace vantrel::json

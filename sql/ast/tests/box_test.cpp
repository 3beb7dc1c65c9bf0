// The optional held behind a pointer must behave as std::optional does for
// every use the records make of it: presence, deep copies, equality, and
// reading an absent value as an internal failure rather than a crash.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/box.h"

namespace varilex::ast {
namespace {

using Text = OptionalBox<std::string>;

TEST(OptionalBox, PresenceFollowsAssignment) {
  Text t;
  EXPECT_FALSE(t.has_value());
  EXPECT_FALSE(static_cast<bool>(t));
  EXPECT_TRUE(t == std::nullopt);
  t = "FINAL";
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, "FINAL");
  EXPECT_EQ(t->size(), 5u);
  t = std::nullopt;
  EXPECT_FALSE(t.has_value());
  t.emplace(3, 'x');
  EXPECT_EQ(t.value(), "xxx");
  t.reset();
  EXPECT_FALSE(t.has_value());
  EXPECT_THROW((void)t.value(), vantrel::InternalFailure);
  EXPECT_EQ(t.value_or("none"), "none");
}

TEST(OptionalBox, EqualityAsForOptionals) {
  struct Case {
    std::optional<std::string> a, b;
    bool equal;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {std::nullopt, "", false},
      {"", std::nullopt, false},
      {"", "", true},
      {"a", "a", true},
      {"a", "b", false},
  };
  for (const Case& c : cases) {
    const Text a = c.a;
    const Text b = c.b;
    EXPECT_EQ(a == b, c.equal) << c.a.value_or("<none>") << " vs " << c.b.value_or("<none>");
    EXPECT_EQ(a != b, !c.equal);
    EXPECT_EQ(a.has_value(), c.a.has_value());
    if (c.b) { EXPECT_EQ(a == *c.b, c.equal); }
  }
}

TEST(OptionalBox, CopiesAreDeepAndMovesTakeTheValue) {
  OptionalBox<std::vector<int>> a = std::vector<int>{1, 2};
  OptionalBox<std::vector<int>> copy = a;
  copy->push_back(3);
  EXPECT_EQ(a->size(), 2u);
  EXPECT_NE(a, copy);
  a = copy;
  EXPECT_EQ(a, copy);
  copy->clear();
  EXPECT_EQ(a->size(), 3u);

  OptionalBox<std::vector<int>> moved = std::move(a);
  EXPECT_EQ(moved->size(), 3u);
  EXPECT_FALSE(a.has_value());  // NOLINT(bugprone-use-after-move): the pointer moved

  std::optional<std::vector<int>> out = moved.take();
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), 3u);
  EXPECT_FALSE(moved.has_value());
  EXPECT_FALSE(moved.take().has_value());
}

}  // namespace
}  // namespace varilex::ast

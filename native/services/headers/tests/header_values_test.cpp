// A header value may nest far deeper than a thread's stack allows recursive
// destruction; these build such values by hand, as no parse is needed for it.
#include "native/services/headers/header_values.h"

#include <gtest/gtest.h>

#include <utility>

namespace vantrel::headers {
namespace {

constexpr int kDepth = 300'000;

HeaderValue deep_value(int depth) {
  HeaderValue root(HeaderValueKind::ListValue);
  HeaderValue* at = &root;
  for (int i = 0; i < depth; ++i) {
    bool list = i % 2 == 0;
    if (list) {
      at->items.emplace_back(HeaderValueKind::MappingValue);
      at = &at->items.back();
    } else {
      at->entries.push_back(HeaderEntry{"k", HeaderValue(HeaderValueKind::ListValue)});
      at = &at->entries.back().value;
    }
  }
  at->text = "leaf";
  return root;
}

int depth_of(const HeaderValue& v) {
  int depth = 0;
  const HeaderValue* at = &v;
  while (!at->items.empty() || !at->entries.empty()) {
    at = !at->items.empty() ? &at->items[0] : &at->entries[0].value;
    ++depth;
  }
  return at->text == "leaf" ? depth : -1;
}

// Recursive destruction of this value would need far more than the 8 MiB
// stack of the test's thread.
TEST(HeaderValue, DeepValueIsDestroyedWithoutRecursion) {
  HeaderValue v = deep_value(kDepth);
  ASSERT_EQ(depth_of(v), kDepth);
  { HeaderValue gone = std::move(v); }
  EXPECT_TRUE(v.items.empty());
}

TEST(HeaderValue, MoveAssignmentOverDeepValueReleasesIt) {
  HeaderValue v = deep_value(kDepth);
  v = HeaderValue(HeaderValueKind::WordValue, "w");
  EXPECT_EQ(v.kind, HeaderValueKind::WordValue);
  EXPECT_EQ(v.text, "w");
  EXPECT_TRUE(v.items.empty());
  HeaderValue moved = deep_value(3);
  v = std::move(moved);
  ASSERT_EQ(v.kind, HeaderValueKind::ListValue);
  ASSERT_EQ(v.items.size(), 1u);
  EXPECT_EQ(v.items[0].entries[0].key, "k");
}

}  // namespace
}  // namespace vantrel::headers

// memcpy as every binary of the project links it, on this CPU's road and on
// the portable one: each length up to past the long road's threshold, at
// each alignment of both ends, copies exactly its bytes and nothing around
// them.
#include "native/runtime/small_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "sql/support/tests/page_end.h"

namespace {

using Copy = void* (*)(void*, const void*, std::size_t);

// Through pointers read at run time, so that the compiler cannot expand a
// copy itself for a length it knows.
Copy volatile g_memcpy = &std::memcpy;
Copy volatile g_portable = &vantrel::small_copy::portable_copy;

void expect_exact_copies(Copy copy) {
  constexpr std::size_t kGuard = 40;
  for (std::size_t n = 0; n <= 80; ++n)
    for (std::size_t from = 0; from < 8; ++from)
      for (std::size_t to = 0; to < 8; ++to) {
        std::vector<unsigned char> source(n + 16), target(kGuard + n + kGuard + 8, 0xEE);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
        unsigned char* dst = target.data() + kGuard + to;
        EXPECT_EQ(copy(dst, source.data() + from, n), dst);
        for (std::size_t i = 0; i < target.size(); ++i) {
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kGuard + to);
          const unsigned char want =
              at >= 0 && static_cast<std::size_t>(at) < n ? source[from + static_cast<std::size_t>(at)] : 0xEE;
          ASSERT_EQ(target[i], want) << "length " << n << ", source offset " << from << ", target offset " << to
                                     << ", byte " << i;
        }
      }
}

void expect_long_copy_exact(Copy copy) {
  std::vector<unsigned char> source(1 << 20), target(source.size() + 2, 0);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i ^ (i >> 8));
  copy(target.data() + 1, source.data(), source.size());
  EXPECT_EQ(target.front(), 0);
  EXPECT_EQ(target.back(), 0);
  EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin() + 1));
}

TEST(SmallCopy, CopiesEveryLengthAndAlignmentExactly) {
  expect_exact_copies(g_memcpy);
  expect_exact_copies(g_portable);
}

TEST(SmallCopy, LongCopyKeepsEveryByte) {
  expect_long_copy_exact(g_memcpy);
  expect_long_copy_exact(g_portable);
}

// A copy that ends at the end of a readable page reads nothing past it,
// whichever road this CPU takes (the page after is made unreadable).
TEST(SmallCopy, ReadsNothingPastTheSource) {
  vantrel::testing::PageEnd page;
  ASSERT_TRUE(page.ready());
  for (std::size_t n = 0; n <= 40; ++n) {
    const char* source = page.tail(n, static_cast<char>(n));
    unsigned char target[48] = {};
    g_memcpy(target, source, n);
    g_portable(target, source, n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(target[i], n) << "length " << n;
  }
}

}  // namespace

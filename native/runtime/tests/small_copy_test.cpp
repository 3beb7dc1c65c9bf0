// memcpy as every binary of the project links it: each length up to past the
// long road's threshold, at each alignment of both ends, copies exactly its
// bytes and nothing around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Through a pointer read at run time, so that the compiler cannot expand
// the copy itself for a length it knows.
void* (*volatile g_copy)(void*, const void*, std::size_t) = &std::memcpy;

TEST(SmallCopy, CopiesEveryLengthAndAlignmentExactly) {
  constexpr std::size_t kGuard = 24;
  for (std::size_t n = 0; n <= 80; ++n)
    for (std::size_t from = 0; from < 8; ++from)
      for (std::size_t to = 0; to < 8; ++to) {
        std::vector<unsigned char> source(n + 16), target(kGuard + n + kGuard + 8, 0xEE);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
        unsigned char* dst = target.data() + kGuard + to;
        EXPECT_EQ(g_copy(dst, source.data() + from, n), dst);
        for (std::size_t i = 0; i < target.size(); ++i) {
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kGuard + to);
          const unsigned char want =
              at >= 0 && static_cast<std::size_t>(at) < n ? source[from + static_cast<std::size_t>(at)] : 0xEE;
          ASSERT_EQ(target[i], want) << "length " << n << ", source offset " << from << ", target offset " << to
                                     << ", byte " << i;
        }
      }
}

TEST(SmallCopy, LongCopyKeepsEveryByte) {
  std::vector<unsigned char> source(1 << 20), target(source.size() + 2, 0);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i ^ (i >> 8));
  g_copy(target.data() + 1, source.data(), source.size());
  EXPECT_EQ(target.front(), 0);
  EXPECT_EQ(target.back(), 0);
  EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin() + 1));
}

}  // namespace

#include "sql/support/stack_growth.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "sql/support/worker_pool.h"

namespace vantrel {
namespace {

// A deliberately fat frame so that a few thousand levels exceed any thread stack.
std::size_t deep(std::size_t n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  if (n == 0) return pad[0] == 0 ? 0 : 1;
  return with_stack_growth([&] { return deep(n - 1) + 1; }) + (pad[0] & 0);
}

void deep_throw(std::size_t n) {
  volatile char pad[512];
  pad[0] = 1;
  if (n == 0 && pad[0] == 1) throw std::runtime_error("bottom");
  with_stack_growth([&] { deep_throw(n - 1); });
}

TEST(StackGrowth, RecursionFarBeyondTheThreadStackCompletes) {
  // 200,000 frames of more than 512 bytes: far more than 8 MiB.
  EXPECT_EQ(deep(200000), 200000u);
}

TEST(StackGrowth, ExceptionsCrossBackToTheCallersStack) {
  EXPECT_THROW(deep_throw(100000), std::runtime_error);
  // The thread is usable afterwards and still grows on demand.
  EXPECT_EQ(deep(50000), 50000u);
}

TEST(StackGrowth, RemainingStackShrinksWithDepth) {
  std::size_t here = remaining_stack();
  std::size_t deeper = [] {
    volatile char pad[4096];
    pad[0] = 0;
    return remaining_stack() + pad[0];
  }();
  EXPECT_LT(deeper, here);
}

TEST(StackGrowth, WorksOnPoolThreads) {
  auto r = parallel_map<std::size_t, std::string>(8, [](std::size_t i) -> Result<std::size_t, std::string> {
    return deep(20000 + i);
  });
  ASSERT_TRUE(r.ok());
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(r.value()[i], 20000 + i);
}

}  // namespace
}  // namespace vantrel

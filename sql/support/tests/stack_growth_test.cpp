#include "sql/support/stack_growth.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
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

// Runs out of memory at the bottom of a walk that crossed many segments.
void deep_out_of_memory(std::size_t n) {
  volatile char pad[512];
  pad[0] = 1;
  if (n == 0 && pad[0] == 1) throw std::bad_alloc();
  with_stack_growth([&] { deep_out_of_memory(n - 1); });
}

TEST(StackGrowth, AllocationFailureOnASegmentReachesTheCallerAsAnInternalFailure) {
  auto failing = []() -> int { throw std::bad_alloc(); };
  EXPECT_THROW(run_on_new_stack_segment(failing), StackSegmentOutOfMemory);
  try {
    deep_out_of_memory(100000);
    FAIL() << "no failure came back";
  } catch (const InternalFailure& e) {
    EXPECT_STREQ(e.what(), "out of memory on a grown stack segment");
  }
  EXPECT_EQ(deep(50000), 50000u);
}

// Every level keeps a block alive, so that a low address-space limit runs
// out either in operator new or when the next segment is mapped.
std::size_t deep_holding(std::size_t n) {
  volatile char pad[4096];
  auto block = std::make_unique<char[]>(16384);
  pad[0] = block[0] = static_cast<char>(n);
  if (n == 0) return 0;
  return with_stack_growth([&] { return deep_holding(n - 1) + 1; }) + (pad[0] & 0);
}

// Bytes of address space the process has mapped now.
std::size_t mapped_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "ASan reserves more address space than the limit allows"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

// In a child process: limits the address space to a little more than is
// mapped, walks far past it and exits with 0 when an internal failure came
// back (a termination is what this guards against).
[[noreturn]] void exhaust_memory_in_deep_walk() {
  const rlim_t room = mapped_bytes() + (std::size_t{512} << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  try {
    deep_holding(std::size_t{1} << 20);  // 16 GiB of blocks
  } catch (const InternalFailure&) {
    std::_Exit(0);
  } catch (const std::bad_alloc&) {
    std::_Exit(2);  // ran out before the first segment: the room is too small
  }
  std::_Exit(1);
}

TEST(StackGrowthDeathTest, ExhaustedMemoryIsAnInternalFailureNotATermination) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ASan maps more address space than the limit leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exhaust_memory_in_deep_walk(), ::testing::ExitedWithCode(0), "");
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

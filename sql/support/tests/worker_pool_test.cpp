/*
 * Checks parallel_map, which runs a function for each index of a batch on several threads, the
 * calling one included, and returns either the values in index order or one error. The item
 * functions run concurrently, so state they share is a mutex-guarded set or an atomic.
 * Interruption reaches a batch through an InterruptionScope that must be in place on the calling
 * thread before parallel_map is called.
 */
#include "sql/support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace vantrel {
namespace {

TEST(WorkerPool, ResultsKeepInputOrder) {
  auto r = parallel_map<std::string, std::string>(1000, [](std::size_t i) -> Result<std::string, std::string> {
    return std::to_string(i * 3);
  });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 1000u);
  for (std::size_t i = 0; i < 1000; ++i) EXPECT_EQ(r.value()[i], std::to_string(i * 3));
}

TEST(WorkerPool, EmptyBatchGivesEmptyResult) {
  auto r = parallel_map<int, std::string>(0, [](std::size_t) -> Result<int, std::string> { return 1; });
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().empty());
}

TEST(WorkerPool, LowestFailingIndexWins) {
  // Thread timing differs from run to run, so the batch is repeated: index 150 or 199 may fail
  // earlier in time, yet 37 must be reported each round.
  for (int round = 0; round < 20; ++round) {
    auto r = parallel_map<int, std::string>(200, [](std::size_t i) -> Result<int, std::string> {
      if (i == 37 || i == 150 || i == 199) return make_err("failed " + std::to_string(i));
      return static_cast<int>(i);
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "failed 37");
  }
}

TEST(WorkerPool, UsesAtMostFourThreads) {
  std::mutex mu;
  std::set<std::thread::id> ids;
  // No thread count is passed, so this measures the default limit.
  auto r = parallel_map<int, std::string>(400, [&](std::size_t i) -> Result<int, std::string> {
    std::lock_guard<std::mutex> lock(mu);
    ids.insert(std::this_thread::get_id());
    return static_cast<int>(i);
  });
  ASSERT_TRUE(r.ok());
  EXPECT_LE(ids.size(), 4u);
}

TEST(WorkerPool, TheCallerTakesItemsBesideItsThreads) {
  // The caller starts at once, so of 200 items of a millisecond it runs some
  // while the threads it started come up.
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mu;
  std::set<std::thread::id> ids;
  // The final argument, 2, counts the caller too: at most one other thread may appear in the set.
  auto r = parallel_map<int, std::string>(
      200,
      [&](std::size_t i) -> Result<int, std::string> {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(mu);
        ids.insert(std::this_thread::get_id());
        return static_cast<int>(i);
      },
      2);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(ids.contains(caller));
  EXPECT_LE(ids.size(), 2u);
}

TEST(WorkerPool, AnInterruptedCallStopsHandingOutItems) {
  // The caller's probe says "stop" after 50 ms; the items take 5 ms each, so
  // the whole batch would take half a second on four threads.
  struct Start {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
  } start;
  CallInterruption call(
      [](void* s) {
        return std::chrono::steady_clock::now() - static_cast<Start*>(s)->at > std::chrono::milliseconds(50);
      },
      &start);
  InterruptionScope scope(&call);
  // The start time is not reset between rounds. By the second round the 50 ms have passed, so the
  // probe says stop from the outset and few items, or none, may run.
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> done{0};
    auto r = parallel_map<int, std::string>(
        400,
        [&](std::size_t i) -> Result<int, std::string> {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          ++done;
          return static_cast<int>(i);
        },
        threads);
    // No item function fails here; the error comes from the interruption alone.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kInterruptedMessage);
    EXPECT_LT(done.load(), 400);
  }
}

TEST(WorkerPool, WorkersSeeTheCallersInterruption) {
  // With no probe, only the request() made by item 3 can interrupt this call.
  CallInterruption call(nullptr, nullptr);
  InterruptionScope scope(&call);
  std::atomic<int> asked{0};
  auto r = parallel_map<int, std::string>(
      40,
      [&](std::size_t i) -> Result<int, std::string> {
        if (i == 3) call.request();
        // Item 3 asks right after its own request, so at least one item sees the interruption,
        // provided that the thread running it was given the caller's scope.
        if (interruption_requested()) ++asked;
        return static_cast<int>(i);
      },
      4);
  ASSERT_FALSE(r.ok());
  EXPECT_GE(asked.load(), 1);
}

TEST(WorkerPool, InternalFailureReachesTheCaller) {
  // The exception may start on a worker thread and must be rethrown on the calling one, not turned
  // into an error result. The extra parentheses keep the template's comma from splitting the
  // macro's arguments.
  EXPECT_THROW((parallel_map<int, std::string>(50,
                                                [](std::size_t i) -> Result<int, std::string> {
                                                  if (i == 10) throw std::logic_error("boom");
                                                  return 0;
                                                })),
               std::logic_error);
}

}  // namespace
}  // namespace vantrel

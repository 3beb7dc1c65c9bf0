#include "sql/support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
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
  auto r = parallel_map<int, std::string>(400, [&](std::size_t i) -> Result<int, std::string> {
    std::lock_guard<std::mutex> lock(mu);
    ids.insert(std::this_thread::get_id());
    return static_cast<int>(i);
  });
  ASSERT_TRUE(r.ok());
  EXPECT_LE(ids.size(), 4u);
}

TEST(WorkerPool, InternalFailureReachesTheCaller) {
  EXPECT_THROW((parallel_map<int, std::string>(50,
                                                [](std::size_t i) -> Result<int, std::string> {
                                                  if (i == 10) throw std::logic_error("boom");
                                                  return 0;
                                                })),
               std::logic_error);
}

}  // namespace
}  // namespace vantrel

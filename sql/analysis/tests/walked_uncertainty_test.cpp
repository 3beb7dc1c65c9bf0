// The memo of walked expressions' uncertainty: each address gets one slot,
// new the first time only, and keeps its answer while the table grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/analysis/analysis_internal.h"

namespace varilex::analysis {
namespace {

TEST(WalkedUncertainty, OneSlotPerAddressThroughGrowth) {
  // Neighbouring nodes of one list: addresses a few words apart, as the
  // children of a tree node are. Enough of them to double the table a few
  // times.
  std::vector<Expression> nodes(1000);
  AnalysisContext::WalkedUncertainty memo;
  auto answer = [](std::size_t i) -> std::optional<std::uint8_t> {
    if (i % 3 == 0) return std::nullopt;
    return static_cast<std::uint8_t>(1 + i % 2);
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    bool added = false;
    std::optional<std::uint8_t>& slot = memo.slot(&nodes[i], added);
    ASSERT_TRUE(added) << i;
    EXPECT_EQ(slot, std::nullopt) << i;
    slot = answer(i);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    bool added = true;
    EXPECT_EQ(memo.slot(&nodes[i], added), answer(i)) << i;
    EXPECT_FALSE(added) << i;
  }
}

}  // namespace
}  // namespace varilex::analysis

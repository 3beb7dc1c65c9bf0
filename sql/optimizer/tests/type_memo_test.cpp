// The type annotator's memo: entries by node address, none moved by growth,
// all forgotten by a clear that keeps the room.
#include <gtest/gtest.h>

#include <vector>

#include "sql/ast/records.h"
#include "sql/optimizer/types/type_memo.h"

namespace varilex::optimizer {
namespace {

using T = ast::DataType;

// Nodes are only addressed, never read: a plain array stands for a tree.
std::vector<Expression> nodes(std::size_t n) {
  std::vector<Expression> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
  return out;
}

TEST(TypeMemo, EntriesStayPutAndAreFoundAgainAcrossGrowth) {
  // Enough nodes to grow the slots and the chunks several times.
  const std::vector<Expression> tree = nodes(1000);
  TypeMemo memo;
  std::vector<TypeResult*> first;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [entry, added] = memo.find_or_add(&tree[i]);
    ASSERT_TRUE(added) << i;
    EXPECT_FALSE(entry->has_value()) << i;
    // Even nodes get a type whose width tells them apart, odd nodes none.
    if (i % 2 == 0) *entry = T(T::VarChar{static_cast<std::uint32_t>(i)});
    first.push_back(entry);
  }
  EXPECT_EQ(memo.size(), tree.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [entry, added] = memo.find_or_add(&tree[i]);
    EXPECT_FALSE(added) << i;
    EXPECT_EQ(entry, first[i]) << i;
    if (i % 2 == 0) {
      ASSERT_TRUE(entry->has_value()) << i;
      EXPECT_EQ(**entry, T(T::VarChar{static_cast<std::uint32_t>(i)})) << i;
    } else {
      EXPECT_FALSE(entry->has_value()) << i;
    }
  }
  EXPECT_EQ(memo.size(), tree.size());
}

TEST(TypeMemo, ClearForgetsEveryEntry) {
  const std::vector<Expression> tree = nodes(100);
  TypeMemo memo;
  for (const Expression& n : tree) *memo.find_or_add(&n).first = T(T::Int{});
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
  // Each node is new again and holds no type; the memo fills as before.
  for (const Expression& n : tree) {
    auto [entry, added] = memo.find_or_add(&n);
    EXPECT_TRUE(added);
    EXPECT_FALSE(entry->has_value());
  }
  EXPECT_EQ(memo.size(), tree.size());
}

}  // namespace
}  // namespace varilex::optimizer

// The release of nodes gives back every block they own, for every kind: each
// kind's payload is deleted through its own entry of the per-kind table, and
// an entry that named the wrong type or none would leak blocks or free them
// as something else (the sanitizer build reports both; here the statement
// arena's per-chunk counts show a block that is never freed).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sql/ast/tests/build.h"
#include "sql/support/statement_arena.h"

namespace varilex::ast_samples {
Expression sample_node(ExpressionKind kind);
}

namespace varilex {
namespace {

using namespace ast_test;

// Runs `body` inside an arena scope on a thread of its own, which gives its
// chunks up when it ends: once every block carved in the scope is freed, no
// chunk stays retired. (In the build without our operator new the arena is
// not used and the sanitizer checks the release instead.)
template <class F>
void expect_every_block_released(F&& body) {
  std::thread thread([&] {
    vantrel::StatementArena scope;
    body();
  });
  thread.join();
  const vantrel::ArenaStats stats = vantrel::arena_stats();
  EXPECT_EQ(stats.retired_chunks, 0u);
  EXPECT_EQ(stats.free_chunks, stats.carved_chunks);
}

Expression sample(unsigned i) { return ast_samples::sample_node(static_cast<ExpressionKind>(i)); }

TEST(Release, TheCountsShowABlockLeftBehind) {
  // The check itself: a block that outlives its scope keeps its chunk
  // retired until it is freed.
  int* kept = nullptr;
  bool arena_used = false;
  std::thread thread([&] {
    vantrel::StatementArena scope;
    kept = new int(1);
    arena_used = vantrel::arena_owns(kept);
  });
  thread.join();
  if (arena_used) {
    EXPECT_EQ(vantrel::arena_stats().retired_chunks, 1u);
  }
  delete kept;
  EXPECT_EQ(vantrel::arena_stats().retired_chunks, 0u);
}

TEST(Release, EveryKindGivesBackEveryBlock) {
  // Fully set samples: every field present, comments and recorded types
  // included. Built once outside the arena first, so that anything a sample
  // keeps for the process is not counted.
  for (unsigned i = 0; i < kExpressionKindCount; ++i) sample(i);
  expect_every_block_released([] {
    for (unsigned i = 0; i < kExpressionKindCount; ++i) {
      Expression node = sample(i);
      Expression copy = node;
      // Under a node of another kind, as a child and as an item of a list.
      Expression inside = paren(std::move(copy));
      std::vector<Expression> list;
      list.push_back(sample(i));
      list.push_back(bin(K::And, sample(i), std::move(inside)));
    }
  });
}

TEST(Release, CommonNodesGiveBackEveryBlock) {
  // The nodes of nearly every parsed query, with texts too long to be held
  // inside their strings, qualifiers, comments and recorded types.
  const std::string long_name(40, 'n');
  expect_every_block_released([&] {
    for (int round = 0; round < 2; ++round) {
      const bool typed = round == 1;
      Expression c = col(long_name, long_name);
      if (typed) c.as<Column>().inferred_type = DataType(DataType::Tag::Date);
      c.as<Column>().trailing_comments = std::vector<std::string>{long_name};
      c.as<Column>().name.trailing_comments = std::vector<std::string>{long_name, "x"};
      Expression s = str(long_name);
      Expression n = num("1");
      Expression i = ident(long_name);
      Expression b = bin(K::Eq, std::move(c), bin(K::Add, std::move(s), std::move(n)));
      b.as<BinaryOp>().operator_comments = std::vector<std::string>{long_name};
      if (typed) b.as<BinaryOp>().inferred_type = DataType(DataType::Tag::Boolean);
      Expression q = select_of(std::move(b));
      q.as<Select>().expressions.push_back(std::move(i));
      q.as<Select>().leading_comments = std::vector<std::string>{long_name};
    }
  });
}

}  // namespace
}  // namespace varilex

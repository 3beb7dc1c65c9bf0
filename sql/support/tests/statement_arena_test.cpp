#include "sql/support/statement_arena.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using arena_detail::kChunkSize;
using arena_detail::kChunksPerScope;
using arena_detail::kHeaderSize;
using arena_detail::kLargestBlock;

// Each case runs on a thread of its own, so that it starts without a current
// chunk and gives its chunks up when the thread ends.
template <class F>
void on_fresh_thread(F&& body) {
  std::thread thread(std::forward<F>(body));
  thread.join();
}

std::uintptr_t chunk_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~(kChunkSize - 1); }

// Once every block is freed and the threads that carved them ended, every
// chunk made so far is back on a free list.
void expect_every_chunk_free() {
  const ArenaStats stats = arena_stats();
  EXPECT_EQ(stats.retired_chunks, 0u);
  EXPECT_EQ(stats.free_chunks, stats.carved_chunks);
}

TEST(StatementArena, AllocatesOnlyInsideAScope) {
  void* outside = reinterpret_cast<void*>(1);
  void* first = nullptr;
  void* second = nullptr;
  void* after = reinterpret_cast<void*>(1);
  on_fresh_thread([&] {
    outside = arena_allocate(32);
    {
      StatementArena scope;
      first = arena_allocate(32);
      second = arena_allocate(32);
      std::memset(first, 0xab, 32);
      std::memset(second, 0xcd, 32);
    }
    after = arena_allocate(32);
    EXPECT_EQ(static_cast<unsigned char*>(first)[31], 0xab);
    arena_free(first);
    arena_free(second);
  });
  EXPECT_EQ(outside, nullptr);
  EXPECT_EQ(after, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(arena_owns(first));
  EXPECT_TRUE(arena_owns(second));
  // Bump order: the second block starts where the first one's 32 bytes end.
  EXPECT_EQ(static_cast<char*>(second), static_cast<char*>(first) + 32);
  expect_every_chunk_free();
}

TEST(StatementArena, OwnsNoOtherPointer) {
  int local = 0;
  std::vector<int> heap(4);
  EXPECT_FALSE(arena_owns(nullptr));
  EXPECT_FALSE(arena_owns(&local));
  EXPECT_FALSE(arena_owns(heap.data()));
}

TEST(StatementArena, RoundsSizesToSixteenAndGivesZeroBytesABlock) {
  std::vector<std::pair<std::size_t, std::uintptr_t>> blocks;  // requested size, address
  blocks.reserve(16);  // not from the arena: it would come between the blocks
  on_fresh_thread([&] {
    StatementArena scope;
    for (std::size_t n : {0, 0, 1, 15, 16, 17, 33, 100, 2048})
      blocks.emplace_back(n, reinterpret_cast<std::uintptr_t>(arena_allocate(n)));
    for (auto& [n, p] : blocks) arena_free(reinterpret_cast<void*>(p));
  });
  // Each block is 16-aligned and takes its size rounded up to 16 (a zero-byte
  // request one 16-byte slot) before the next one.
  const std::size_t expected_steps[] = {16, 16, 16, 16, 16, 32, 48, 112};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].second % 16, 0u) << "size " << blocks[i].first;
    if (i + 1 < blocks.size()) {
      EXPECT_EQ(blocks[i + 1].second - blocks[i].second, expected_steps[i]) << i;
    }
  }
  expect_every_chunk_free();
}

TEST(StatementArena, LargeSizesAreLeftToTheGeneralAllocator) {
  void* largest = nullptr;
  void* larger = reinterpret_cast<void*>(1);
  on_fresh_thread([&] {
    StatementArena scope;
    largest = arena_allocate(kLargestBlock);
    larger = arena_allocate(kLargestBlock + 1);
    arena_free(largest);
  });
  EXPECT_NE(largest, nullptr);
  EXPECT_EQ(larger, nullptr);
  expect_every_chunk_free();
}

TEST(StatementArena, ScopeWithNothingLiveIsReusedFromTheSameAddress) {
  void* first = nullptr;
  void* again = nullptr;
  on_fresh_thread([&] {
    {
      StatementArena scope;
      first = arena_allocate(48);
      arena_free(arena_allocate(64));
      arena_free(first);
    }
    StatementArena scope;
    again = arena_allocate(48);
    arena_free(again);
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  expect_every_chunk_free();
}

TEST(StatementArena, LiveBlockKeepsTheNextScopeAfterIt) {
  void* kept = nullptr;
  void* next = nullptr;
  on_fresh_thread([&] {
    {
      StatementArena scope;
      kept = arena_allocate(32);
    }
    {
      StatementArena scope;
      next = arena_allocate(32);
      arena_free(next);
    }
    arena_free(kept);
  });
  EXPECT_EQ(static_cast<char*>(next), static_cast<char*>(kept) + 32);
  expect_every_chunk_free();
}

TEST(StatementArena, NestedScopesShareTheOutermostOne) {
  void* inner_block = nullptr;
  void* after_inner = nullptr;
  void* after_outer = reinterpret_cast<void*>(1);
  on_fresh_thread([&] {
    {
      StatementArena outer;
      {
        StatementArena inner;
        inner_block = arena_allocate(16);
      }
      after_inner = arena_allocate(16);
    }
    after_outer = arena_allocate(16);
    arena_free(inner_block);
    arena_free(after_inner);
  });
  EXPECT_NE(inner_block, nullptr);
  EXPECT_EQ(static_cast<char*>(after_inner), static_cast<char*>(inner_block) + 16);
  EXPECT_EQ(after_outer, nullptr);
  expect_every_chunk_free();
}

TEST(StatementArena, BlockOutlivingItsChunkReleasesItWhenFreed) {
  const ArenaStats before = arena_stats();
  std::size_t retired_while_live = 0;
  std::size_t free_while_live = 0;
  on_fresh_thread([&] {
    void* kept = nullptr;
    {
      StatementArena scope;
      kept = arena_allocate(64);
    }
    // A later scope fills the chunk and moves to another: the kept block's
    // chunk is retired, not released.
    std::vector<void*> filler;
    filler.reserve(kChunkSize / kLargestBlock);
    {
      StatementArena scope;
      for (;;) {
        void* p = arena_allocate(kLargestBlock);
        ASSERT_NE(p, nullptr);
        if (chunk_of(p) != chunk_of(kept)) {
          arena_free(p);
          break;
        }
        filler.push_back(p);
      }
      for (void* p : filler) arena_free(p);
    }
    retired_while_live = arena_stats().retired_chunks;
    free_while_live = arena_stats().free_chunks;
    arena_free(kept);
    EXPECT_EQ(arena_stats().retired_chunks, retired_while_live - 1);
    EXPECT_EQ(arena_stats().free_chunks, free_while_live + 1);
  });
  EXPECT_EQ(retired_while_live, before.retired_chunks + 1);
  expect_every_chunk_free();
}

TEST(StatementArena, BlockFreedOnAnotherThreadWhileItsChunkIsCurrent) {
  void* first = nullptr;
  void* again = nullptr;
  on_fresh_thread([&] {
    {
      StatementArena scope;
      first = arena_allocate(80);
    }
    on_fresh_thread([&] { arena_free(first); });
    // The other thread's free counts: nothing is live, so the chunk rewinds.
    StatementArena scope;
    again = arena_allocate(80);
    arena_free(again);
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  expect_every_chunk_free();
}

TEST(StatementArena, BlockFreedOnAnotherThreadAfterItsOwnerEnded) {
  const ArenaStats before = arena_stats();
  void* kept = nullptr;
  on_fresh_thread([&] {
    StatementArena scope;
    kept = arena_allocate(80);
    arena_free(arena_allocate(80));
  });
  // The owner's end retired its chunk with one block live.
  EXPECT_EQ(arena_stats().retired_chunks, before.retired_chunks + 1);
  on_fresh_thread([&] { arena_free(kept); });
  expect_every_chunk_free();
}

TEST(StatementArena, ScopeBeyondItsChunksFallsBack) {
  const std::size_t per_chunk = (kChunkSize - kHeaderSize) / kLargestBlock;
  std::size_t granted = 0;
  void* small_after_cap = reinterpret_cast<void*>(1);
  void* next_scope = nullptr;
  on_fresh_thread([&] {
    std::vector<void*> blocks;
    blocks.reserve(kChunksPerScope * per_chunk + 1);  // outside the scope, not from its chunks
    {
      StatementArena scope;
      // Bounded, so that a scope without a cap fails here instead of
      // taking the whole region.
      for (void* p; blocks.size() <= kChunksPerScope * per_chunk && (p = arena_allocate(kLargestBlock)) != nullptr;)
        blocks.push_back(p);
      granted = blocks.size();
      small_after_cap = arena_allocate(16);
      StatementArena nested;  // does not start a new count
      if (arena_allocate(16) != nullptr) ++granted;
    }
    for (void* p : blocks) arena_free(p);
    StatementArena scope;
    next_scope = arena_allocate(16);
    arena_free(next_scope);
  });
  EXPECT_EQ(granted, kChunksPerScope * per_chunk);
  EXPECT_EQ(small_after_cap, nullptr);
  EXPECT_NE(next_scope, nullptr);
  expect_every_chunk_free();
}

TEST(StatementArena, NoNewChunkWhileTooManyArePinnedByLiveBlocks) {
  const ArenaStats before = arena_stats();
  std::vector<void*> kept;  // one block in each chunk
  kept.reserve(arena_detail::kRetiredChunksBudget + 1);
  std::size_t retired_when_refused = 0;
  void* after_release = nullptr;
  on_fresh_thread([&] {
    // Each chunk keeps its first block and frees the rest, so that it is
    // retired with one block live when full; scopes follow one another
    // until a fresh scope gets nothing.
    for (bool refused = false; !refused && kept.size() <= arena_detail::kRetiredChunksBudget;) {
      StatementArena scope;
      void* p = arena_allocate(kLargestBlock);
      refused = p == nullptr;
      for (; p != nullptr; p = arena_allocate(kLargestBlock)) {
        if (kept.empty() || chunk_of(p) != chunk_of(kept.back()))
          kept.push_back(p);
        else
          arena_free(p);
      }
    }
    retired_when_refused = arena_stats().retired_chunks;
    for (void* p : kept) arena_free(p);
    StatementArena scope;
    after_release = arena_allocate(16);
    arena_free(after_release);
  });
  EXPECT_EQ(kept.size(), arena_detail::kRetiredChunksBudget);
  EXPECT_EQ(retired_when_refused, before.retired_chunks + arena_detail::kRetiredChunksBudget);
  EXPECT_NE(after_release, nullptr);
  expect_every_chunk_free();
}

#ifdef VANTREL_ARENA_BEHIND_NEW
TEST(StatementArena, OperatorNewUsesTheArenaOnlyInsideAScope) {
  bool vector_owned = false;
  bool outside_owned = true;
  bool large_owned = true;
  on_fresh_thread([&] {
    std::vector<int> numbers;
    std::vector<char> large;
    {
      StatementArena scope;
      numbers.assign(10, 7);
      large.resize(kLargestBlock + 1);
    }
    vector_owned = arena_owns(numbers.data());
    large_owned = arena_owns(large.data());
    std::vector<int> outside(10);
    outside_owned = arena_owns(outside.data());
  });
  EXPECT_TRUE(vector_owned);
  EXPECT_FALSE(large_owned);
  EXPECT_FALSE(outside_owned);
  expect_every_chunk_free();
}
#endif

// Threads allocate inside scopes and hand some of their blocks to the others
// to free; every block carries its owner's pattern, checked when freed, so
// that two blocks sharing bytes would show.
TEST(StatementArena, ThreadsFreeingEachOthersBlocks) {
  // The region is reserved by the first thread to need it; threads that need
  // it meanwhile go without (the caller's allocator serves them). Reserve it
  // first, so that every request below is the arena's.
  on_fresh_thread([] {
    StatementArena scope;
    arena_free(arena_allocate(16));
  });
  constexpr int kThreads = 4;
  constexpr int kScopes = 300;
  struct Block {
    unsigned char* p;
    std::size_t n;
    unsigned char mark;
  };
  std::mutex handed_mutex;
  std::vector<Block> handed;
  std::vector<int> corrupt(kThreads, 0);
  auto check_and_free = [](const Block& b) {
    bool intact = true;
    for (std::size_t i = 0; i < b.n; ++i) intact = intact && b.p[i] == b.mark;
    arena_free(b.p);
    return intact;
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id)
    threads.emplace_back([&, id] {
      std::mt19937 random(static_cast<unsigned>(id) + 1);
      std::vector<Block> mine;
      for (int s = 0; s < kScopes; ++s) {
        StatementArena scope;
        for (int i = 0; i < 200; ++i) {
          const std::size_t n = 1 + random() % 300;
          auto* p = static_cast<unsigned char*>(arena_allocate(n));
          ASSERT_NE(p, nullptr);
          const auto mark = static_cast<unsigned char>(id * 61 + i);
          std::memset(p, mark, n);
          Block b{p, n, mark};
          switch (random() % 3) {
            case 0:
              if (!check_and_free(b)) ++corrupt[id];
              break;
            case 1:
              mine.push_back(b);
              break;
            default: {
              std::lock_guard lock(handed_mutex);
              handed.push_back(b);
            }
          }
        }
        // Some blocks outlive their scope by one more.
        if (s % 2 == 1) {
          for (const Block& b : mine)
            if (!check_and_free(b)) ++corrupt[id];
          mine.clear();
        }
        std::vector<Block> taken;
        {
          std::lock_guard lock(handed_mutex);
          taken.swap(handed);
        }
        for (const Block& b : taken)
          if (!check_and_free(b)) ++corrupt[id];
      }
      for (const Block& b : mine)
        if (!check_and_free(b)) ++corrupt[id];
    });
  for (auto& t : threads) t.join();
  for (const Block& b : handed)
    if (!check_and_free(b)) ++corrupt[0];
  std::vector<Block>().swap(handed);
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(corrupt[id], 0) << "thread " << id;
  expect_every_chunk_free();
}


// A child forked while another thread moves chunks through the shared free
// list must still be able to take chunks: the list's lock is not left held
// by a thread the child does not have.
TEST(StatementArena, ForkedChildStillTakesChunks) {
  std::atomic<bool> stop{false};
  // Each pass takes more chunks than a thread keeps for itself, so that
  // they go through the shared list and its lock.
  // The blocks' list is on the stack: the child touches no allocator but
  // the arena, whose lock is what this checks.
  auto churn = [] {
    StatementArena scope;
    std::array<void*, 8 * kChunkSize / kLargestBlock> blocks;
    for (void*& p : blocks) p = arena_allocate(kLargestBlock);
    for (void* p : blocks)
      if (p != nullptr) arena_free(p);
  };
  std::thread busy([&] {
    while (!stop.load(std::memory_order_relaxed)) churn();
  });
  int stuck = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(5);  // a child that waits on the lock for ever is killed
      churn();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++stuck;
  }
  stop = true;
  busy.join();
  EXPECT_EQ(stuck, 0);
}

}  // namespace
}  // namespace vantrel

#include "sql/support/per_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sql/support/statement_arena.h"

namespace vantrel {
namespace {

template <class F>
void on_fresh_thread(F&& body) {
  std::thread thread(std::forward<F>(body));
  thread.join();
}

// What the objects below saw, across threads.
std::mutex g_log_mutex;
std::vector<std::string> g_log;

void log(std::string line) {
  std::lock_guard lock(g_log_mutex);
  g_log.push_back(std::move(line));
}

std::vector<std::string> take_log() {
  std::lock_guard lock(g_log_mutex);
  return std::exchange(g_log, {});
}

template <char Name>
struct Logged {
  int uses = 0;
  Logged() { log(std::string("make ") + Name); }
  ~Logged() { log(std::string("destroy ") + Name); }
};

constinit thread_local PerThread<Logged<'a'>> t_a [[gnu::tls_model("initial-exec")]];
constinit thread_local PerThread<Logged<'b'>> t_b [[gnu::tls_model("initial-exec")]];
constinit thread_local PerThread<std::vector<int>> t_numbers [[gnu::tls_model("initial-exec")]];

TEST(PerThread, MadeOnFirstUseAndDestroyedAtThreadExitLastMadeFirst) {
  take_log();
  on_fresh_thread([] {
    log("start");
    ++t_b->uses;
    ++t_a->uses;
    ++t_b->uses;
    EXPECT_EQ(t_b->uses, 2);
    EXPECT_EQ(t_a->uses, 1);
    log("end");
  });
  EXPECT_EQ(take_log(), (std::vector<std::string>{"start", "make b", "make a", "end", "destroy a", "destroy b"}));
}

TEST(PerThread, EachThreadHasItsOwnObject) {
  std::vector<int>* outer = &*t_numbers;
  outer->assign({1, 2, 3});
  std::vector<int>* inner = nullptr;
  std::size_t inner_size = 1;
  on_fresh_thread([&] {
    inner = &*t_numbers;
    inner_size = inner->size();
    inner->push_back(9);
  });
  EXPECT_NE(inner, outer);
  EXPECT_EQ(inner_size, 0u);
  EXPECT_EQ(*t_numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(&*t_numbers, outer);
  t_numbers->clear();
}

// Destroying `c` uses d, made after it and so destroyed before it: the use
// makes a new d, which is destroyed in turn.
constinit thread_local PerThread<Logged<'d'>> t_d [[gnu::tls_model("initial-exec")]];
struct UsesDWhenDestroyed {
  ~UsesDWhenDestroyed() {
    ++t_d->uses;
    log("c used d");
  }
};
constinit thread_local PerThread<UsesDWhenDestroyed> t_c [[gnu::tls_model("initial-exec")]];

TEST(PerThread, UseWhileTheThreadEndsMakesAnObjectThatIsDestroyedToo) {
  take_log();
  on_fresh_thread([] {
    (void)*t_c;
    (void)*t_d;
  });
  EXPECT_EQ(take_log(), (std::vector<std::string>{"make d", "destroy d", "make d", "c used d", "destroy d"}));
}

struct FailsOnce {
  static inline thread_local int attempts = 0;
  FailsOnce() {
    if (attempts++ == 0) throw std::runtime_error("first");
  }
};
constinit thread_local PerThread<FailsOnce> t_fails [[gnu::tls_model("initial-exec")]];

TEST(PerThread, FailedConstructionIsTriedAgainOnTheNextUse) {
  on_fresh_thread([] {
    EXPECT_THROW((void)*t_fails, std::runtime_error);
    FailsOnce* made = &*t_fails;
    EXPECT_EQ(made, &*t_fails);
    EXPECT_EQ(FailsOnce::attempts, 2);
  });
}

// An object first used inside an arena scope lives as long as its thread:
// its block must not come from the arena, where it would pin a chunk.
TEST(PerThread, BlockFirstUsedInsideAnArenaScopeIsNotTheArenas) {
  bool owned = true;
  [[maybe_unused]] bool plain_owned = false;
  on_fresh_thread([&] {
    StatementArena scope;
    owned = arena_owns(&*t_numbers);
    // The same object made with a plain new is the arena's.
    auto plain = std::make_unique<std::vector<int>>();
    plain_owned = arena_owns(plain.get());
  });
  EXPECT_FALSE(owned);
#ifdef VANTREL_ARENA_BEHIND_NEW
  EXPECT_TRUE(plain_owned);
#endif
}

}  // namespace
}  // namespace vantrel

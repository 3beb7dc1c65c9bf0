#include "sql/support/statement_arena.h"

#include <pthread.h>
#include <sys/mman.h>

#include <mutex>
#include <new>

namespace vantrel {
namespace arena_detail {

constinit thread_local ThreadState t_arena [[gnu::tls_model("initial-exec")]];
constinit std::atomic<std::uintptr_t> g_region_base{kNoRegion};

namespace {

// Released chunks a thread keeps for itself before handing them to the
// global list, and free chunks the global list keeps resident; the pages of
// the others go back to the system.
constexpr unsigned kThreadCachedChunks = 4;
constexpr std::size_t kResidentFreeChunks = 32;
constexpr std::size_t kRegionChunks = kRegionSize / kChunkSize;
constexpr std::size_t kPageSize = 4096;

constinit std::mutex g_free_mutex;
constinit ChunkHeader* g_free_list = nullptr;
constinit std::atomic<std::size_t> g_free_listed{0};
constinit std::atomic<std::size_t> g_carved{0};
constinit std::atomic<std::size_t> g_free{0};
constinit std::atomic<std::size_t> g_retired{0};

// A process forked while another thread holds the free-list lock would
// inherit it locked, with no thread left to unlock it: the fork waits for
// the lock, and both sides release it after.
void lock_for_fork() { g_free_mutex.lock(); }
void unlock_after_fork() { g_free_mutex.unlock(); }

// 0: not reserved yet; 1: being reserved; 2: reserved, or the reservation
// failed (g_region_base tells). Not a function-local static: a process forked
// while another thread reserves would wait on the static's guard for ever.
constinit std::atomic<int> g_region_state{0};

// Reserves the address space once, without memory behind it; chunks are made
// readable and writable one by one as they are first used. While another
// thread reserves it (or one a fork left behind), the arena is off.
std::uintptr_t reserved_region() {
  int state = g_region_state.load(std::memory_order_acquire);
  if (state == 0 && g_region_state.compare_exchange_strong(state, 1, std::memory_order_acquire)) {
    pthread_atfork(lock_for_fork, unlock_after_fork, unlock_after_fork);
    void* area = mmap(nullptr, kRegionSize + kChunkSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
    if (area != MAP_FAILED) {
      // Chunks are aligned to their size, so that a block's chunk is its
      // address rounded down.
      const auto start = reinterpret_cast<std::uintptr_t>(area);
      g_region_base.store((start + kChunkSize - 1) & ~(kChunkSize - 1), std::memory_order_release);
    }
    state = 2;
    g_region_state.store(state, std::memory_order_release);
  }
  return state == 2 ? g_region_base.load(std::memory_order_acquire) : kNoRegion;
}

ChunkHeader* carve_chunk() {
  const std::uintptr_t base = reserved_region();
  if (base == kNoRegion) return nullptr;
  const std::size_t index = g_carved.fetch_add(1, std::memory_order_relaxed);
  if (index >= kRegionChunks) {
    g_carved.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  void* chunk = reinterpret_cast<void*>(base + index * kChunkSize);
  if (mprotect(chunk, kChunkSize, PROT_READ | PROT_WRITE) != 0) return nullptr;
  return new (chunk) ChunkHeader;
}

void push_global(ChunkHeader* chunk) {
  // The first page, with the header, stays: the link is written into it.
  if (g_free_listed.load(std::memory_order_relaxed) >= kResidentFreeChunks)
    madvise(reinterpret_cast<char*>(chunk) + kPageSize, kChunkSize - kPageSize, MADV_DONTNEED);
  std::lock_guard lock(g_free_mutex);
  chunk->next = g_free_list;
  g_free_list = chunk;
  g_free_listed.fetch_add(1, std::memory_order_relaxed);
}

ChunkHeader* pop_global() {
  std::lock_guard lock(g_free_mutex);
  ChunkHeader* chunk = g_free_list;
  if (chunk != nullptr) {
    g_free_list = chunk->next;
    g_free_listed.fetch_sub(1, std::memory_order_relaxed);
  }
  return chunk;
}

void retire_current(ThreadState& t);

// Gives the thread's chunks up when it ends; blocks of its current chunk
// that are still live release it when they are freed.
struct ThreadExit {
  ~ThreadExit() {
    ThreadState& t = t_arena;
    t.exited = true;
    if (t.current != nullptr) retire_current(t);
    while (t.cache != nullptr) {
      ChunkHeader* chunk = t.cache;
      t.cache = chunk->next;
      push_global(chunk);
    }
    t.cached = 0;
  }
};

void register_thread_exit(ThreadState& t) {
  if (t.exit_registered) return;
  t.exit_registered = true;
  static thread_local ThreadExit exit;
  (void)exit;
}

// A chunk none of whose blocks is live: kept warm for this thread's next
// chunk, or put on the global list.
void release(ChunkHeader* chunk) {
  g_free.fetch_add(1, std::memory_order_relaxed);
  ThreadState& t = t_arena;
  if (!t.exited) {
    register_thread_exit(t);
    if (t.cached < kThreadCachedChunks) {
      chunk->next = t.cache;
      t.cache = chunk;
      ++t.cached;
      return;
    }
  }
  push_global(chunk);
}

void release_retired(ChunkHeader* chunk) {
  g_retired.fetch_sub(1, std::memory_order_relaxed);
  release(chunk);
}

// The owner gives its current chunk up: its own count of live blocks joins
// the frees made elsewhere. Until this add, `outstanding` only went down (it
// is at most 0), so no free could have brought it to zero from 1; from here
// on it is the number of live blocks, and whoever brings it to zero (this add
// when none is live, else the last free) releases the chunk.
void retire_current(ThreadState& t) {
  ChunkHeader* chunk = t.current;
  const std::int64_t live = t.live;
  t.current = nullptr;
  t.bump = t.end = nullptr;
  t.live = 0;
  g_retired.fetch_add(1, std::memory_order_relaxed);
  if (chunk->outstanding.fetch_add(live, std::memory_order_acq_rel) + live == 0) release_retired(chunk);
}

ChunkHeader* take_chunk(ThreadState& t) {
  ChunkHeader* chunk = t.cache;
  if (chunk != nullptr) {
    t.cache = chunk->next;
    --t.cached;
  } else {
    chunk = pop_global();
  }
  if (chunk != nullptr) {
    g_free.fetch_sub(1, std::memory_order_relaxed);
    return chunk;
  }
  return carve_chunk();
}

// The current chunk with no live block starts again from its first block.
void rewind_if_empty(ThreadState& t) {
  ChunkHeader* chunk = t.current;
  if (chunk == nullptr || t.live + chunk->outstanding.load(std::memory_order_acquire) != 0) return;
  // Nothing is live, so no other thread can touch the counter now.
  chunk->outstanding.store(0, std::memory_order_relaxed);
  t.live = 0;
  t.bump = reinterpret_cast<char*>(chunk) + kHeaderSize;
}

}  // namespace

void* allocate_from_new_chunk(std::size_t size) noexcept {
  ThreadState& t = t_arena;
  if (t.current != nullptr) retire_current(t);
  if (t.exited || t.chunks_taken >= kChunksPerScope ||
      g_retired.load(std::memory_order_relaxed) >= kRetiredChunksBudget)
    return nullptr;
  ChunkHeader* chunk = take_chunk(t);
  if (chunk == nullptr) return nullptr;
  register_thread_exit(t);
  ++t.chunks_taken;
  chunk->outstanding.store(0, std::memory_order_relaxed);
  char* first = reinterpret_cast<char*>(chunk) + kHeaderSize;
  t.current = chunk;
  t.bump = first + size;
  t.end = reinterpret_cast<char*>(chunk) + kChunkSize;
  t.live = 1;
  return first;
}

void free_into_other_chunk(ChunkHeader* chunk) noexcept {
  if (chunk->outstanding.fetch_sub(1, std::memory_order_acq_rel) == 1) release_retired(chunk);
}

// A chunk that still holds live blocks at the end of a scope stays current:
// the next scope carries on after them, and the owner's own frees of them
// stay plain decrements. One with none is rewound for the next scope.
void enter_outermost() noexcept {
  ThreadState& t = t_arena;
  t.chunks_taken = 0;
  rewind_if_empty(t);
}

void leave_outermost() noexcept { rewind_if_empty(t_arena); }

}  // namespace arena_detail

ArenaStats arena_stats() noexcept {
  using namespace arena_detail;
  return {g_carved.load(std::memory_order_relaxed), g_free.load(std::memory_order_relaxed),
          g_retired.load(std::memory_order_relaxed)};
}

}  // namespace vantrel

// Bump allocation for the blocks one statement's analysis asks for.
//
// While a StatementArena scope is open on a thread, operator new of a small
// size takes its block from the thread's current chunk of one process-wide
// reserved region instead of from mimalloc: a statement makes tens of
// thousands of short-lived blocks, and handing them out in address order
// from a chunk that was used a statement ago keeps them in cache. Frees are
// counted, not recorded: a chunk goes back to the free list once every block
// carved from it was freed, whichever thread frees it and however long after
// the scope (results given to the caller, buffers and caches that grew
// inside a scope).
//
// The arena is off when the region cannot be reserved; operator new then
// goes to mimalloc as it would without a scope. In the build without our
// operator new (the sanitizer build) nothing allocates from it, and a scope
// only counts its depth.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vantrel {

namespace arena_detail {

inline constexpr std::size_t kChunkSize = std::size_t{256} << 10;
// The address space reserved, though none of it is memory until used: it
// still counts against an address-space limit (ulimit -v), so it is sized
// to what can be in use. A thread holds at most its current chunk and
// kThreadCachedChunks released ones, and at most kRetiredChunksBudget chunks
// are pinned by blocks that outlived their scope: 4,096 chunks serve some
// 650 threads at once, and past the region operator new goes to mimalloc.
inline constexpr std::size_t kRegionSize = std::size_t{1} << 30;
// Larger requests go to mimalloc: they are few and would waste chunk ends.
inline constexpr std::size_t kLargestBlock = 2048;
// Chunks one outermost scope may take; the rest of a statement that needs
// more goes to mimalloc, so that no statement pins unbounded memory.
inline constexpr std::size_t kChunksPerScope = 64;
// Chunks given up by their owners while blocks in them are still live, past
// which no scope takes a new chunk. Results that outlive their scope each
// pin a whole chunk: a batch that keeps the results of many statements would
// otherwise keep the temporaries' chunks of all of them.
inline constexpr std::size_t kRetiredChunksBudget = 128;
inline constexpr std::size_t kBlockAlignment = 16;

// The first cache line of every chunk; blocks start after it.
struct alignas(64) ChunkHeader {
  // Once the owner retired the chunk: the blocks still live. Before that: the
  // negated count of blocks freed by anyone but the owner while it was the
  // owner's current chunk (the owner counts its own frees in `live`).
  std::atomic<std::int64_t> outstanding{0};
  ChunkHeader* next = nullptr;  // link on a free list
};
inline constexpr std::size_t kHeaderSize = sizeof(ChunkHeader);

struct ThreadState {
  char* bump = nullptr;
  char* end = nullptr;
  ChunkHeader* current = nullptr;
  // Blocks carved from `current` minus the owner's own frees of them.
  std::int64_t live = 0;
  unsigned depth = 0;
  unsigned chunks_taken = 0;  // by the open outermost scope
  // Released chunks kept by the thread, most recent first.
  ChunkHeader* cache = nullptr;
  unsigned cached = 0;
  bool exit_registered = false;
  bool exited = false;
};

// Initial-exec: the extension module is loaded with dlopen, where the default
// model of position-independent code costs a call for every access.
extern constinit thread_local ThreadState t_arena [[gnu::tls_model("initial-exec")]];

// The region's base; before a reservation (or when it failed) an address in
// the top of the address space, which no user-space pointer reaches, so that
// the ownership test is false for every pointer.
inline constexpr std::uintptr_t kNoRegion = std::uintptr_t{0} - kRegionSize;
extern std::atomic<std::uintptr_t> g_region_base;

void* allocate_from_new_chunk(std::size_t size) noexcept;
void free_into_other_chunk(ChunkHeader* chunk) noexcept;
void enter_outermost() noexcept;
void leave_outermost() noexcept;

}  // namespace arena_detail

// Whether `p` is a block of the arena: one subtraction and one compare.
[[gnu::always_inline]] inline bool arena_owns(const void* p) noexcept {
  using namespace arena_detail;
  return reinterpret_cast<std::uintptr_t>(p) - g_region_base.load(std::memory_order_relaxed) < kRegionSize;
}

// A block of at least `n` bytes aligned to 16, or null when no scope is open
// on this thread, `n` is too large, the scope used up its chunks, too many
// chunks are pinned by blocks that outlived their scopes or the arena is off.
[[gnu::always_inline]] inline void* arena_allocate(std::size_t n) noexcept {
  using namespace arena_detail;
  ThreadState& t = t_arena;
  if (t.depth == 0 || n > kLargestBlock) return nullptr;
  // A zero-byte request still gets a block of its own.
  const std::size_t size = (n + (n == 0) + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
  char* p = t.bump;
  if (size <= static_cast<std::size_t>(t.end - p)) [[likely]] {
    // Room means a current chunk: the caller's test for null folds away.
    if (p == nullptr) __builtin_unreachable();
    t.bump = p + size;
    ++t.live;
    return p;
  }
  return allocate_from_new_chunk(size);
}

// Frees a block the arena owns (arena_owns(p)), from any thread.
[[gnu::always_inline]] inline void arena_free(void* p) noexcept {
  using namespace arena_detail;
  auto* chunk = reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(p) & ~(kChunkSize - 1));
  ThreadState& t = t_arena;
  // Every block live in a thread's current chunk was carved by that thread
  // (a chunk becomes current only once all its earlier blocks are freed).
  if (chunk == t.current) [[likely]]
    --t.live;
  else
    free_into_other_chunk(chunk);
}

// Opens an arena scope on this thread for its lifetime; scopes nest, the
// outermost one bounds the chunks taken. Blocks may outlive the scope.
class StatementArena {
 public:
  StatementArena() noexcept {
    if (arena_detail::t_arena.depth++ == 0) arena_detail::enter_outermost();
  }
  ~StatementArena() {
    if (--arena_detail::t_arena.depth == 0) arena_detail::leave_outermost();
  }
  StatementArena(const StatementArena&) = delete;
  StatementArena& operator=(const StatementArena&) = delete;
};

// Process-wide counts, for tests and measurements.
struct ArenaStats {
  std::size_t carved_chunks = 0;   // made usable in the region so far
  std::size_t free_chunks = 0;     // on a free list (global or a thread's)
  std::size_t retired_chunks = 0;  // given up by their owner, blocks still live
};
ArenaStats arena_stats() noexcept;

}  // namespace vantrel

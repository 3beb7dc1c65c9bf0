// Global operator new/delete for every binary of the project go to mimalloc.
// In the extension module these definitions stay local (version script), so
// the interpreter's own allocator is never touched.
//
// Written out instead of taken from <mimalloc-new-delete.h>: the packaged
// mimalloc is built as C, and its mi_new aborts the process when memory runs
// out. Here a failed allocation throws std::bad_alloc, as operator new must,
// so that it reaches the caller as an internal failure.
//
// While a statement arena scope is open on the thread, small requests are
// carved from the arena (sql/support/statement_arena.h); every delete first
// asks whether the arena owns the block.
#include <mimalloc.h>

#include <cstddef>
#include <new>

#include "sql/support/statement_arena.h"

#ifdef VANTREL_COUNT_ALLOCATIONS
// The benchmarks that report allocations build this file once more with a
// counter of every request (bench/alloc_count.h).
namespace bench_alloc {
void count(std::size_t n);
}
#define mi_new_nothrow(n) (bench_alloc::count(n), mi_new_nothrow(n))
#define mi_new_aligned_nothrow(n, al) (bench_alloc::count(n), mi_new_aligned_nothrow(n, al))
#endif

namespace {

[[gnu::always_inline]] inline void* checked(void* p) {
  if (p == nullptr) [[unlikely]]
    throw std::bad_alloc();
  return p;
}

inline std::size_t align_of(std::align_val_t al) { return static_cast<std::size_t>(al); }

// The arena's blocks are aligned to 16, the default alignment of new.
[[gnu::always_inline]] inline void* allocate(std::size_t n) noexcept {
  if (void* p = vantrel::arena_allocate(n)) {
#ifdef VANTREL_COUNT_ALLOCATIONS
    bench_alloc::count(n);
#endif
    return p;
  }
  return mi_new_nothrow(n);
}

// The deletes of blocks operator new may have taken from the arena: the
// arena's blocks first, mimalloc's otherwise. Over-aligned blocks never
// come from the arena, so their deletes go straight to mimalloc.
template <class MimallocFree>
[[gnu::always_inline]] inline void release(void* p, MimallocFree mimalloc_free) noexcept {
  if (vantrel::arena_owns(p))
    vantrel::arena_free(p);
  else
    mimalloc_free();
}

}  // namespace

// mi_new_nothrow runs the new-handler loop and gives null at the end of it.
void* operator new(std::size_t n) { return checked(allocate(n)); }
void* operator new[](std::size_t n) { return checked(allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t al) { return checked(mi_new_aligned_nothrow(n, align_of(al))); }
void* operator new[](std::size_t n, std::align_val_t al) { return checked(mi_new_aligned_nothrow(n, align_of(al))); }
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return mi_new_aligned_nothrow(n, align_of(al));
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return mi_new_aligned_nothrow(n, align_of(al));
}

void operator delete(void* p) noexcept { release(p, [&] { mi_free(p); }); }
void operator delete[](void* p) noexcept { release(p, [&] { mi_free(p); }); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p, [&] { mi_free(p); }); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p, [&] { mi_free(p); }); }
void operator delete(void* p, std::size_t n) noexcept { release(p, [&] { mi_free_size(p, n); }); }
void operator delete[](void* p, std::size_t n) noexcept { release(p, [&] { mi_free_size(p, n); }); }
void operator delete(void* p, std::align_val_t al) noexcept { mi_free_aligned(p, align_of(al)); }
void operator delete[](void* p, std::align_val_t al) noexcept { mi_free_aligned(p, align_of(al)); }
void operator delete(void* p, std::size_t n, std::align_val_t al) noexcept { mi_free_size_aligned(p, n, align_of(al)); }
void operator delete[](void* p, std::size_t n, std::align_val_t al) noexcept {
  mi_free_size_aligned(p, n, align_of(al));
}
void operator delete(void* p, std::align_val_t al, const std::nothrow_t&) noexcept { mi_free_aligned(p, align_of(al)); }
void operator delete[](void* p, std::align_val_t al, const std::nothrow_t&) noexcept {
  mi_free_aligned(p, align_of(al));
}

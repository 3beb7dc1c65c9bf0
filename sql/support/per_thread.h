// Per-thread objects reached through one pointer-sized thread-local each.
//
// The extension module needs static TLS (the statement arena's t_arena and
// mimalloc's heap pointer are initial-exec), so when it is imported the
// loader must fit the module's whole thread-local segment into the little
// static TLS that glibc keeps spare for libraries opened with dlopen (about
// 1.7 KB in all, shared with every other such library). Each byte of ours is
// one another extension, imported before us, cannot have, and past the spare
// room the import fails. So a scratch list, a cache or a spare room kept per
// thread is not a thread-local object itself but
//
//   constinit thread_local PerThread<std::vector<X>> t_list [[gnu::tls_model("initial-exec")]];
//
// used as *t_list: a load of the pointer and a test, no call. (Initial-exec
// as in stack_growth.h: the default model in the module calls
// __tls_get_addr on every access; the segment is static TLS anyway.) The
// object is made on the thread's first use and destroyed when the thread
// ends, the ones made last first. Keep only small scalars as thread-locals of
// their own: the whole segment stays under the bound tests/test_static_tls.py
// checks.
#pragma once

#include <cstddef>
#include <new>

namespace vantrel {

namespace per_thread_detail {

struct Node {
  Node* next = nullptr;
  void (*destroy)(Node*) noexcept = nullptr;
};

// Links `node` to the thread's list of objects to destroy when it ends.
void destroy_at_thread_exit(Node* node) noexcept;

// The block of a per-thread object is asked for with an explicit alignment:
// native/runtime/allocator.cpp hands aligned requests to mimalloc straight
// away and never to the statement arena, so an object first used inside an
// arena scope, which lives as long as its thread, pins no arena chunk. In the
// build without our operator new these are the standard library's.
inline void* allocate_block(std::size_t size, std::size_t align) {
  return ::operator new(size, std::align_val_t{align});
}
inline void free_block(void* p, std::size_t align) noexcept { ::operator delete(p, std::align_val_t{align}); }

}  // namespace per_thread_detail

template <class T>
class PerThread {
 public:
  constexpr PerThread() noexcept = default;
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // The thread's object, made on first use (which may throw std::bad_alloc).
  [[gnu::always_inline]] T& operator*() {
    T* p = object_;
    if (p == nullptr) [[unlikely]]
      p = make();
    return *p;
  }
  [[gnu::always_inline]] T* operator->() { return &**this; }

 private:
  struct Block : per_thread_detail::Node {
    PerThread* owner;
    T value{};

    explicit Block(PerThread* o) : owner(o) { destroy = &destroy_block; }
    static void destroy_block(per_thread_detail::Node* node) noexcept {
      Block* b = static_cast<Block*>(node);
      // Cleared first: a use while the object is destroyed (or after) makes
      // a new one, which the thread's list destroys in turn.
      b->owner->object_ = nullptr;
      b->~Block();
      per_thread_detail::free_block(b, alignof(Block));
    }
  };

  [[gnu::noinline, gnu::cold]] T* make() {
    void* raw = per_thread_detail::allocate_block(sizeof(Block), alignof(Block));
    Block* b;
    try {
      b = ::new (raw) Block(this);
    } catch (...) {
      per_thread_detail::free_block(raw, alignof(Block));
      throw;
    }
    per_thread_detail::destroy_at_thread_exit(b);
    object_ = &b->value;
    return object_;
  }

  T* object_ = nullptr;
};

}  // namespace vantrel

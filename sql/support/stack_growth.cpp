#include "sql/support/stack_growth.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>
#include <vector>

#include "sql/support/internal_failure.h"
#include "sql/support/per_thread.h"

// ASan keeps its own picture of the stack the thread runs on; every switch
// to and from a segment is announced to it, or it reports false errors there.
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ASAN_FIBERS 1
#endif
#endif
#ifdef VANTREL_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace vantrel::stack_detail {

namespace bcd = boost::context::detail;

constinit thread_local std::uintptr_t t_stack_low [[gnu::tls_model("initial-exec")]] = 0;
constinit thread_local std::uintptr_t t_stack_floor [[gnu::tls_model("initial-exec")]] = UINTPTR_MAX;

namespace {
void set_stack_low(std::uintptr_t low) {
  t_stack_low = low;
  t_stack_floor = low + kStackRedZone;
}
}  // namespace

std::uintptr_t init_stack_low() {
  pthread_attr_t attr;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
  }
  if (addr == nullptr) internal_failure("could not determine the thread's stack");
  // Keep a page of slack above the guard page.
  set_stack_low(reinterpret_cast<std::uintptr_t>(addr) + 4096);
  return t_stack_low;
}

bool runs_low_here() { return remaining_stack() < kStackRedZone; }

namespace {

constexpr std::size_t kGuardBytes = 64 * 1024;

// Made before any parse can exhaust memory; throwing a copy shares its text.
const StackSegmentOutOfMemory kOutOfMemory("out of memory on a grown stack segment");

void start_switch(void** fake_stack_save, const void* bottom, std::size_t size) {
#ifdef VANTREL_ASAN_FIBERS
  __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
#else
  (void)fake_stack_save, (void)bottom, (void)size;
#endif
}

void finish_switch(void* fake_stack_save, const void** bottom_old, std::size_t* size_old) {
#ifdef VANTREL_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack_save, bottom_old, size_old);
#else
  (void)fake_stack_save, (void)bottom_old, (void)size_old;
#endif
}

struct Segment {
  char* base = nullptr;  // start of the mapping, guard area included
  std::size_t size = 0;
};

// A few released segments are kept per thread so that a walk that keeps
// crossing the red zone does not map and unmap on every crossing.
struct SegmentCache {
  std::vector<Segment> free;
  ~SegmentCache() {
    for (auto& s : free) munmap(s.base, s.size);
  }
};
constinit thread_local PerThread<SegmentCache> t_cache [[gnu::tls_model("initial-exec")]];

Segment acquire_segment() {
  std::vector<Segment>& cached = t_cache->free;
  if (!cached.empty()) {
    Segment s = cached.back();
    cached.pop_back();
    return s;
  }
  std::size_t size = kStackSegmentSize + kGuardBytes;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) throw_segment_out_of_memory();
  // An overflow of the segment itself hits the guard area instead of memory.
  mprotect(p, kGuardBytes, PROT_NONE);
  return Segment{static_cast<char*>(p), size};
}

void release_segment(Segment s) {
#ifdef VANTREL_ASAN_FIBERS
  // The frames that never returned (the entry's) left their red zones in
  // ASan's shadow; the next use of these addresses, cached or mapped anew at
  // the same place, must start clean.
  ASAN_UNPOISON_MEMORY_REGION(s.base + kGuardBytes, s.size - kGuardBytes);
#endif
  std::vector<Segment>& cached = t_cache->free;
  if (cached.size() < 4) {
    cached.push_back(s);
  } else {
    munmap(s.base, s.size);
  }
}

struct Call {
  void (*fn)(void*);
  void* arg;
  // The caller's stack, as ASan knew it, to switch back to.
  const void* caller_bottom = nullptr;
  std::size_t caller_size = 0;
};

void segment_entry(bcd::transfer_t t) {
  auto* call = static_cast<Call*>(t.data);
  finish_switch(nullptr, &call->caller_bottom, &call->caller_size);
  call->fn(call->arg);  // never throws: the caller's trampoline catches
  // The segment is done for good: no fake stack of its own to keep.
  start_switch(nullptr, call->caller_bottom, call->caller_size);
  bcd::jump_fcontext(t.fctx, nullptr);
}

}  // namespace

void throw_segment_out_of_memory() { throw kOutOfMemory; }

void run_on_fresh_stack(void (*fn)(void*), void* arg) {
  // The mark is known before it is saved: restoring an unknown one (0) would
  // set the floor to the red zone's size, and no step of the thread would
  // grow its stack again.
  if (t_stack_low == 0) init_stack_low();
  Segment seg = acquire_segment();
  char* top = seg.base + seg.size;
  bcd::fcontext_t ctx = bcd::make_fcontext(top, seg.size - kGuardBytes, &segment_entry);
  std::uintptr_t saved_low = t_stack_low;
  set_stack_low(reinterpret_cast<std::uintptr_t>(seg.base) + kGuardBytes + 4096);
  Call call{fn, arg};
  void* fake_stack = nullptr;
  start_switch(&fake_stack, seg.base + kGuardBytes, seg.size - kGuardBytes);
  bcd::jump_fcontext(ctx, &call);
  finish_switch(fake_stack, nullptr, nullptr);
  set_stack_low(saved_low);
  release_segment(seg);
}

}  // namespace vantrel::stack_detail

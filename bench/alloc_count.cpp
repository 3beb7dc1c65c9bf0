// Interposes the mimalloc entries that the global operator new of
// vantrel_alloc calls, counting each call before passing it on to the real
// entry (found with RTLD_NEXT).
#include "bench/alloc_count.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace bench_alloc {

std::uint64_t g_alloc_bytes = 0;
std::uint64_t g_alloc_calls = 0;

namespace {

template <class Fn>
Fn real_fn(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    std::fprintf(stderr, "alloc_count: %s not found\n", name);
    std::abort();
  }
  return reinterpret_cast<Fn>(f);
}

void count(std::size_t n) {
  g_alloc_bytes += n;
  ++g_alloc_calls;
}

}  // namespace
}  // namespace bench_alloc

using bench_alloc::count;
using bench_alloc::real_fn;

extern "C" {
void* mi_new(std::size_t n) {
  static auto real = real_fn<void* (*)(std::size_t)>("mi_new");
  count(n);
  return real(n);
}
void* mi_new_nothrow(std::size_t n) noexcept {
  static auto real = real_fn<void* (*)(std::size_t)>("mi_new_nothrow");
  count(n);
  return real(n);
}
void* mi_new_aligned(std::size_t n, std::size_t al) {
  static auto real = real_fn<void* (*)(std::size_t, std::size_t)>("mi_new_aligned");
  count(n);
  return real(n, al);
}
void* mi_new_aligned_nothrow(std::size_t n, std::size_t al) noexcept {
  static auto real = real_fn<void* (*)(std::size_t, std::size_t)>("mi_new_aligned_nothrow");
  count(n);
  return real(n, al);
}
}

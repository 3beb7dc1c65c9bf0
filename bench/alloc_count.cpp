// The counters of bench/alloc_count.h, fed by the global operator new of
// native/runtime/allocator.cpp built with VANTREL_COUNT_ALLOCATIONS.
#include "bench/alloc_count.h"

#include <cstddef>

namespace bench_alloc {

std::uint64_t g_alloc_bytes = 0;
std::uint64_t g_alloc_calls = 0;

void count(std::size_t n) {
  g_alloc_bytes += n;
  ++g_alloc_calls;
}

}  // namespace bench_alloc

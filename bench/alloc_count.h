// Counts of what the global operator new asks of mimalloc, for the
// benchmarks that report allocations (they link vantrel_alloc_counted in
// place of vantrel_alloc). The counters are plain: single-threaded use only.
#pragma once

#include <cstdint>

namespace bench_alloc {

extern std::uint64_t g_alloc_bytes;  // bytes requested
extern std::uint64_t g_alloc_calls;  // allocations

}  // namespace bench_alloc

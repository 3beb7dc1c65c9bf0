// memcpy for the code of every binary of the project, kept local to each
// (hidden; the module's version script exports nothing else either).
//
// Most copies are short: names and literals copied into the tree and into
// strings, a few hundred per analysed query, of lengths that follow no
// pattern. Through the C library each is a call via the PLT to a routine
// that dispatches on the size, and its size tests are mispredicted about
// one copy in four; together about 4% of a lineage run's time. Here a copy
// of up to 32 bytes is one byte-masked load and store where the CPU has them
// (AVX-512 BW and VL: no test of the size at all), else two overlapping
// loads and stores; longer copies go on to the C library's memmove, which
// is as fast as its memcpy for them.
//
// The sanitizer build leaves this file out, so that the sanitizers still see
// every copy.
#include "native/runtime/small_copy.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sql/support/cpu_features.h"

// memmove under another name: seen as memmove, the call below would be
// turned back into a call of memcpy (this function) by the compiler.
extern "C" void* c_library_memmove(void* dst, const void* src, std::size_t n) noexcept __asm__("memmove");

namespace {

// 0 not known yet, 1 without byte-masked moves, 2 with them.
constinit std::atomic<int> g_masked{0};

// Which copy the CPU allows, kept for the next copies. Other processors
// than x86-64 take the portable road.
[[gnu::noinline, gnu::cold]] int detect_masked_moves() noexcept {
  const int found = vantrel::cpu::masked_byte_moves() ? 2 : 1;
  g_masked.store(found, std::memory_order_relaxed);
  return found;
}

#if defined(__x86_64__)
// A copy of at most 32 bytes: the bytes past `n` are neither read nor
// written (masked-off bytes raise no fault either).
[[gnu::target("avx512bw,avx512vl,bmi2")]] void* masked_copy(void* dst, const void* src, std::size_t n) noexcept {
  const __mmask32 m = _bzhi_u32(~0u, static_cast<unsigned>(n));
  _mm256_mask_storeu_epi8(dst, m, _mm256_maskz_loadu_epi8(m, src));
  return dst;
}
#endif

[[gnu::always_inline]] inline void* portable(void* dst, const void* src, std::size_t n) noexcept {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  // Both loads come before both stores: the two pieces may overlap.
  if (n <= 16) {
    if (n >= 8) {
      std::uint64_t head, tail;
      __builtin_memcpy(&head, s, 8);
      __builtin_memcpy(&tail, s + n - 8, 8);
      __builtin_memcpy(d, &head, 8);
      __builtin_memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4) {
      std::uint32_t head, tail;
      __builtin_memcpy(&head, s, 4);
      __builtin_memcpy(&tail, s + n - 4, 4);
      __builtin_memcpy(d, &head, 4);
      __builtin_memcpy(d + n - 4, &tail, 4);
    } else if (n > 0) {
      const unsigned char first = s[0], middle = s[n / 2], last = s[n - 1];
      d[0] = first;
      d[n / 2] = middle;
      d[n - 1] = last;
    }
    return dst;
  }
  if (n <= 32) {
    struct Piece {
      unsigned char bytes[16];
    } head, tail;
    __builtin_memcpy(&head, s, 16);
    __builtin_memcpy(&tail, s + n - 16, 16);
    __builtin_memcpy(d, &head, 16);
    __builtin_memcpy(d + n - 16, &tail, 16);
    return dst;
  }
  return c_library_memmove(dst, src, n);
}

// The first copy: learns which copy the CPU allows, then copies. Apart, so
// that memcpy itself makes no call that needs a frame.
[[gnu::noinline, gnu::cold]] void* copy_after_detection(void* dst, const void* src, std::size_t n) noexcept {
  detect_masked_moves();
  return portable(dst, src, n);
}

}  // namespace

extern "C" [[gnu::visibility("hidden")]] void* memcpy(void* dst, const void* src, std::size_t n) noexcept {
  const int masked = g_masked.load(std::memory_order_relaxed);
  if (masked == 0) [[unlikely]]
    return copy_after_detection(dst, src, n);
#if defined(__x86_64__)
  if (masked == 2 && n <= 32) return masked_copy(dst, src, n);
#endif
  return portable(dst, src, n);
}

namespace vantrel::small_copy {

void* portable_copy(void* dst, const void* src, std::size_t n) noexcept { return portable(dst, src, n); }

bool masked_moves() noexcept {
  const int masked = g_masked.load(std::memory_order_relaxed);
  return (masked == 0 ? detect_masked_moves() : masked) == 2;
}

}  // namespace vantrel::small_copy

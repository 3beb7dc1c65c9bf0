/*
 * Answers from CPUID first and XCR0 second: the OSXSAVE bit must be seen set before xgetbv runs,
 * since that instruction faults without it.
 */
#include "sql/support/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vantrel::cpu {

bool masked_byte_moves() noexcept {
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) && (c & bit_OSXSAVE) && __get_cpuid_count(7, 0, &a, &b, &c, &d) &&
      (b & bit_AVX512BW) && (b & bit_AVX512VL)) {
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0xE6) == 0xE6;
  }
#endif
  return false;
}

}  // namespace vantrel::cpu

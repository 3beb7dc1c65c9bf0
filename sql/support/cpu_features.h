// What the processor offers beyond the baseline the build targets.
#pragma once

namespace vantrel::cpu {

// Whether loads and stores of up to 32 bytes can be byte-masked: AVX-512 BW
// and VL, with the vector and mask state enabled by the system (XCR0 bits 1,
// 2 and 5 to 7). False on other processors than x86-64. The processor is
// asked at each call (it copies nothing and allocates nothing, so the
// project's memcpy may call it): callers keep the answer.
bool masked_byte_moves() noexcept;

}  // namespace vantrel::cpu

// The project's own memcpy (small_copy.cpp): what its tests reach beside
// memcpy itself.
#pragma once

#include <cstddef>

namespace vantrel::small_copy {

// The copy memcpy makes on a CPU without byte-masked moves.
void* portable_copy(void* dst, const void* src, std::size_t n) noexcept;

// Whether memcpy copies up to 32 bytes with byte-masked moves on this CPU.
bool masked_moves() noexcept;

}  // namespace vantrel::small_copy

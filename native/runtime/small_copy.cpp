// memcpy for the code of every binary of the project, kept local to each
// (hidden; the module's version script exports nothing else either).
//
// Most copies are short: names and literals copied into the tree and into
// strings, a few hundred per analysed query. Through the C library each is
// a call via the PLT to a routine that dispatches on the size and the CPU,
// about 4% of a lineage run's time. Here the copies of up to 32 bytes are
// two overlapping loads and stores; longer ones go on to the C library's
// memmove, which is as fast as its memcpy for them.
//
// The sanitizer build leaves this file out, so that the sanitizers still see
// every copy.
#include <cstddef>
#include <cstdint>

// memmove under another name: seen as memmove, the call below would be
// turned back into a call of memcpy (this function) by the compiler.
extern "C" void* c_library_memmove(void* dst, const void* src, std::size_t n) noexcept __asm__("memmove");

extern "C" [[gnu::visibility("hidden")]] void* memcpy(void* dst, const void* src, std::size_t n) noexcept {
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

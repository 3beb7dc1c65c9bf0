#include "sql/ast/case_map.h"

#include <unicode/ucasemap.h>

#include <cstring>

#include "sql/support/per_thread.h"

namespace varilex::ast {

namespace {

// One case map per thread: opening one per call would dominate short names.
// Null when it could not be opened.
struct ThreadCaseMap {
  UCaseMap* map = nullptr;
  ThreadCaseMap() {
    UErrorCode status = U_ZERO_ERROR;
    map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) map = nullptr;
  }
  ~ThreadCaseMap() {
    if (map != nullptr) ucasemap_close(map);
  }
  ThreadCaseMap(const ThreadCaseMap&) = delete;
  ThreadCaseMap& operator=(const ThreadCaseMap&) = delete;
};

UCaseMap* thread_case_map() {
  constinit thread_local vantrel::PerThread<ThreadCaseMap> t_map [[gnu::tls_model("initial-exec")]];
  return t_map->map;
}

template <class Fn>
std::string icu_map(std::string_view text, Fn fn) {
  UCaseMap* map = thread_case_map();
  if (map == nullptr) return std::string(text);
  std::string out(text.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                   static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(text);
}

using case_detail::is_letter_mapped;
using case_detail::kHighBits;
using case_detail::letter_marks;

// Maps the ASCII letters of `out` from one case to the other, eight bytes at
// a time; false (with `out` partly mapped) at the first non-ASCII byte.
// `Lower` maps A-Z to a-z, else a-z to A-Z.
template <bool Lower>
bool map_ascii_case(std::string& out) noexcept {
  char* p = out.data();
  const std::size_t n = out.size();
  auto map_word = [p](std::size_t at) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p + at, 8);
    if ((w & kHighBits) != 0) return false;
    const std::uint64_t letters = letter_marks<Lower>(w);
    // The case bit, 0x20, is the high bit shifted down twice.
    w = Lower ? (w | (letters >> 2)) : (w & ~(letters >> 2));
    std::memcpy(p + at, &w, 8);
    return true;
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (!map_word(i)) return false;
  // The rest of a name of eight bytes or more is the word that ends at its
  // end: the bytes it shares with the word before are mapped already, and
  // mapping a mapped byte leaves it as it is.
  if (i < n && n >= 8) return map_word(n - 8);
  for (; i < n; ++i) {
    char& c = p[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (is_letter_mapped<Lower>(c)) c = static_cast<char>(c ^ 0x20);
  }
  return true;
}

}  // namespace

// One pass: ASCII letters are mapped as they are met; the first non-ASCII
// byte hands the whole (original) text to ICU.
std::string unicode_lower(std::string_view text) {
  std::string out(text);
  if (!map_ascii_case<true>(out)) return icu_map(text, ucasemap_utf8ToLower);
  return out;
}

std::string unicode_upper(std::string_view text) {
  std::string out(text);
  if (!map_ascii_case<false>(out)) return icu_map(text, ucasemap_utf8ToUpper);
  return out;
}

}  // namespace varilex::ast

// Regular expressions built from text a caller supplies (patterns taken from
// a user's SQL): PCRE2 with a pattern-length limit, and match, depth and heap
// limits per match, so that no pattern can make a match run away. Every
// semantic check of this layer that matches user text goes through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sql/support/result.h"

namespace varilex::optimizer {

struct RegexLimits {
  std::size_t max_pattern_bytes = 4096;
  std::uint32_t match_limit = 1'000'000;  // backtracking steps per match
  std::uint32_t depth_limit = 10'000;     // nested backtracking frames
  std::uint32_t heap_limit_kib = 8 * 1024;
};

class BoundedRegex {
 public:
  // The compiled pattern, or the reason it was refused (too long, or the
  // compiler's message with its offset).
  static vantrel::Result<BoundedRegex, std::string> compile(std::string_view pattern, RegexLimits limits = {});

  BoundedRegex(BoundedRegex&&) noexcept;
  BoundedRegex& operator=(BoundedRegex&&) noexcept;
  ~BoundedRegex();

  // Whether the pattern matches somewhere in `subject`; a match that hits a
  // limit is an error, never a silent "no match".
  vantrel::Result<bool, std::string> search(std::string_view subject) const;

 private:
  struct State;
  explicit BoundedRegex(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace varilex::optimizer

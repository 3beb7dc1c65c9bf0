// Glob patterns over paths, compiled once and matched many times.
//
// Syntax: `?` one character, `*` any run of characters, `**` as a whole path
// component any number of components (`**/x`, `a/**`, `a/**/x`, `**`),
// `[abc]`, `[a-z]`, `[!x]` or `[^x]` character classes, `{a,b}` alternatives
// (not nested). Matching is case-sensitive and over whole paths. Two settings
// differ between the callers: whether `*`, `?` and negated classes may match
// "/", and whether a backslash escapes the next character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel {

struct GlobSettings {
  // `*`, `?` and negated classes never match "/" (only `**` crosses it).
  bool literal_separator = false;
  // A backslash makes the next character literal; otherwise it is a character.
  bool backslash_escape = true;
};

class Glob {
 public:
  // Fails with "error parsing glob '{pattern}': {reason}".
  static Result<Glob, std::string> compile(std::string_view pattern, GlobSettings settings = {});

  bool matches(std::string_view path) const;
  const std::string& pattern() const { return pattern_; }

  struct Inst;

 private:
  std::string pattern_;
  std::vector<Inst> program_;
  std::vector<std::pair<char32_t, char32_t>> ranges_;
};

struct Glob::Inst {
  enum class Op : std::uint8_t { Char, Any, Class, Split, Jump, Match } op;
  bool negated = false;
  bool crosses_separator = false;  // Any and negated Class
  char32_t ch = 0;                 // Char
  std::uint32_t a = 0;             // Split/Jump target; Class: first range
  std::uint32_t b = 0;             // Split second target; Class: end of ranges
};

}  // namespace vantrel

// Glob patterns over repository paths ("/"-separated), matched against the
// whole path, case-sensitively. `?` is one character, `*` any run, `**` as a
// whole path component any number of components, `[...]` a character class
// (`!` or `^` negates it, `a-z` is a range), `{a,b}` alternatives.
//
// Two settings:
//  - `Default`: `*`, `?` and classes also match "/", and a backslash
//    escapes the next character;
//  - `SeparatorBound`: `*`, `?` and classes never match "/", and a backslash
//    is an ordinary character.
#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel {

class GlobPattern {
 public:
  enum class Setting { Default, SeparatorBound };

  // The compiled pattern, or "error parsing glob '{pattern}': {reason}".
  static Result<GlobPattern, std::string> compile(std::string_view pattern, Setting setting = Setting::Default);

  bool matches(std::string_view path) const;
  const std::string& pattern() const { return pattern_; }

  struct Token {
    enum class Kind : std::uint8_t {
      Literal,          // the byte `byte`
      AnyChar,          // ?
      Star,             // *
      AnyPath,          // ** as the whole pattern: everything
      RecursivePrefix,  // **/ at the start: nothing, or components and "/"
      RecursiveMiddle,  // /**/ inside: "/", or "/" components "/"
      RecursiveSuffix,  // /** at the end: "/" and anything after it
      Class,            // [...]
    };
    Kind kind = Kind::Literal;
    char byte = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive
  };

 private:
  std::string pattern_;
  Setting setting_ = Setting::Default;
  // One token sequence per combination of alternatives.
  std::vector<std::vector<Token>> alternatives_;
};

// Several patterns matched as one: a path matches when any pattern does.
class GlobSet {
 public:
  static Result<GlobSet, std::string> compile(const std::vector<std::string>& patterns,
                                              GlobPattern::Setting setting = GlobPattern::Setting::Default);
  bool matches(std::string_view path) const;
  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<GlobPattern> patterns_;
};

}  // namespace vantrel

// Hand-made token lists for the parser tests that must not depend on the
// tokenizer: each token is placed after the previous one, separated by
// `gap` blanks on line 1 (columns count from 1 and point past the token).
#pragma once

#include <string>
#include <vector>

#include "sql/parser/core/parser.h"

namespace varilex::testing {

struct TokSpec {
  TokenType type;
  std::string text;
  int gap = 1;  // blanks before this token
  int line = 1;
};

inline std::vector<OwnedToken> make_tokens(const std::vector<TokSpec>& specs) {
  std::vector<OwnedToken> out;
  std::uint64_t pos = 0, col = 0;
  int line = 1;
  bool first = true;
  for (const auto& s : specs) {
    if (s.line != line) {
      line = s.line;
      col = 0;
    }
    if (!first) {
      pos += static_cast<std::uint64_t>(s.gap);
      col += static_cast<std::uint64_t>(s.gap);
    }
    first = false;
    OwnedToken t;
    t.text = s.text;
    t.token_type = s.type;
    std::uint64_t width = s.text.size() + (s.type == TokenType::String ? 2 : 0);
    t.span = Span{pos, pos + width, static_cast<std::uint64_t>(line), col + width};
    pos += width;
    col += width;
    out.push_back(std::move(t));
  }
  return out;
}

inline Parser make_parser(const std::vector<TokSpec>& specs, DialectType dialect = DialectType::Generic,
                          ComplexityGuardOptions limits = {}) {
  ParserOptions o;
  o.guard_limits = limits;
  o.dialect = dialect;
  return new_parser(make_tokens(specs), o);
}

// SqlError has no usable equality (ResolveTarget lacks one): compare the
// fields a parse error carries.
inline std::string describe(const SqlError& e) {
  return "kind=" + std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.line) + ":" +
         std::to_string(e.column) + " [" + std::to_string(e.start) + "," + std::to_string(e.end) + ") " + e.message;
}
inline std::string parse_error(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                               const std::string& message) {
  return describe(SqlError::parse(line, column, start, end, message));
}

}  // namespace varilex::testing

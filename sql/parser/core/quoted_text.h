// The one routine that writes quoted text wherever the parser rebuilds SQL
// from tokens (error contexts, raw commands, option hints, custom type
// arguments): the text between `quote` characters with every `quote` inside
// doubled, so that the rebuilt text reads back as the same literal or name.
#pragma once

#include <string>
#include <string_view>

namespace varilex {

inline void append_quoted(std::string& out, std::string_view text, char quote) {
  out += quote;
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
}

inline std::string quoted(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted(out, text, quote);
  return out;
}

}  // namespace varilex

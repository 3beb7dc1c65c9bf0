// UTF-8 helpers shared outside the tokenizer: stepping over code points,
// writing them, the Unicode White_Space property and a validity check.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::utf8 {

// The code point at `pos`, advancing `pos` past it. A malformed or cut-off
// sequence yields its first byte as one character, so a caller never reads
// past the end.
char32_t decode_at(std::string_view s, std::size_t& pos);

void append(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// `s` without White_Space characters at both ends.
std::string_view trim_white_space(std::string_view s);

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid(std::string_view s);

}  // namespace vantrel::utf8

// Where a piece of SQL text lies: the position type shared by the tokens, the
// syntax tree and the errors, kept apart so that holding a position does not
// pull in the tokenizer.
//
// Offsets in a Span count bytes when the whole text is ASCII (the byte road)
// and Unicode scalar values otherwise (the char road). Both kinds of offset
// are plain numbers, so every Span carries its unit; code that slices source
// text goes through `span_byte_range` / `SourceOffsetMap` (sql/tokens/token.h)
// instead of using `start`/`end` directly.
#pragma once

#include <cstdint>

namespace varilex {

enum class OffsetUnit : std::uint8_t {
  Byte = 0,  // offsets are byte offsets (all-ASCII text)
  Char = 1,  // offsets are indexes into the text's Unicode scalar values
};

// Where a token lies: [start, end) in `unit`, and the line and column of the
// position just after it (both from 1).
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  OffsetUnit unit = OffsetUnit::Byte;

  bool operator==(const Span&) const = default;
};

}  // namespace varilex

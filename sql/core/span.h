// Where a piece of SQL text lies: the position type shared by the tokens, the
// syntax tree and the errors, kept apart so that holding a position does not
// pull in the tokenizer.
//
// Offsets in a Span count bytes when the whole text is ASCII (the byte road)
// and Unicode scalar values otherwise (the char road). Both kinds of offset
// are plain numbers, so every Span carries its unit; code that slices source
// text goes through `span_byte_range` / `SourceOffsetMap` (sql/tokens/token.h)
// instead of using `start`/`end` directly.
//
// A Span is 16 bytes, as every token and most tree records carry one: 32-bit
// offsets (the tokenizer refuses texts of 4 GiB or more, see
// `check_sql_text_size` in sql/tokens/tokenizer.h), a 32-bit column, and a 31-bit line with the unit in
// the top bit of that word.
#pragma once

#include <cstdint>

namespace varilex {

enum class OffsetUnit : std::uint8_t {
  Byte = 0,  // offsets are byte offsets (all-ASCII text)
  Char = 1,  // offsets are indexes into the text's Unicode scalar values
};

// The largest SQL text the tokenizer accepts, in bytes: every offset into it
// fits in 32 bits.
inline constexpr std::uint64_t kMaxSqlTextBytes = 0xFFFF'FFFFu;

namespace span_detail {
// An offset past kMaxSqlTextBytes: the text's size check was bypassed.
[[noreturn]] void offset_out_of_range(std::uint64_t offset);
}  // namespace span_detail

// Where a token lies: [start, end) in `unit`, and the line and column of the
// position just after it (both from 1).
class Span {
 public:
  // A line or column past these is stored as the limit: only a text of
  // billions of lines, or a line of 4 GiB, reaches them, and a position that
  // stops counting is safer than one that wraps to a small number.
  static constexpr std::uint64_t kMaxLine = 0x7FFF'FFFFu;
  static constexpr std::uint64_t kMaxColumn = 0xFFFF'FFFFu;

  constexpr Span() = default;
  // Offsets must be below the text limit (an internal failure otherwise; the
  // tokenizer refuses longer texts before any span is made).
  constexpr Span(std::uint64_t start, std::uint64_t end, std::uint64_t line, std::uint64_t column,
                 OffsetUnit unit = OffsetUnit::Byte)
      : start_(offset(start)),
        end_(offset(end)),
        line_unit_(line_word(line, unit)),
        column_(column_word(column)) {}

  // For the tokenizer: its offsets lie within a text it has already checked
  // against kMaxSqlTextBytes, so they are stored without a second check.
  static constexpr Span in_checked_text(std::uint64_t start, std::uint64_t end, std::uint64_t line,
                                        std::uint64_t column, OffsetUnit unit) {
    Span s;
    s.start_ = static_cast<std::uint32_t>(start);
    s.end_ = static_cast<std::uint32_t>(end);
    s.line_unit_ = line_word(line, unit);
    s.column_ = column_word(column);
    return s;
  }
  // The same with the line already in its stored form (see line_word_of):
  // the tokenizer makes it once per line rather than once per token.
  static constexpr Span in_checked_text_on_line(std::uint64_t start, std::uint64_t end, std::uint32_t line_word,
                                                std::uint64_t column) {
    Span s;
    s.start_ = static_cast<std::uint32_t>(start);
    s.end_ = static_cast<std::uint32_t>(end);
    s.line_unit_ = line_word;
    s.column_ = column_word(column);
    return s;
  }
  // A line and unit as a span stores them (a line past kMaxLine as the limit).
  static constexpr std::uint32_t line_word_of(std::uint64_t line, OffsetUnit unit) { return line_word(line, unit); }

  constexpr std::uint64_t start() const { return start_; }
  constexpr std::uint64_t end() const { return end_; }
  constexpr std::uint64_t line() const { return line_unit_ & ~kCharBit; }
  constexpr std::uint64_t column() const { return column_; }
  constexpr OffsetUnit unit() const { return (line_unit_ & kCharBit) ? OffsetUnit::Char : OffsetUnit::Byte; }

  // From the start of `first` to the end of `last`, whose line and column
  // (the position after it) it takes.
  static constexpr Span covering(const Span& first, const Span& last) {
    Span s = last;
    s.start_ = first.start_;
    return s;
  }
  // This span with another start (and the rest kept).
  constexpr Span with_start(std::uint64_t start) const {
    Span s = *this;
    s.start_ = offset(start);
    return s;
  }

  bool operator==(const Span&) const = default;

 private:
  static constexpr std::uint32_t kCharBit = 0x8000'0000u;

  static constexpr std::uint32_t line_word(std::uint64_t line, OffsetUnit unit) {
    return static_cast<std::uint32_t>(line < kMaxLine ? line : kMaxLine) | (unit == OffsetUnit::Char ? kCharBit : 0u);
  }
  static constexpr std::uint32_t column_word(std::uint64_t column) {
    return static_cast<std::uint32_t>(column < kMaxColumn ? column : kMaxColumn);
  }
  static constexpr std::uint32_t offset(std::uint64_t v) {
    if (v > kMaxSqlTextBytes) [[unlikely]]
      span_detail::offset_out_of_range(v);
    return static_cast<std::uint32_t>(v);
  }

  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t line_unit_ = 0;  // the line, and the unit in the top bit
  std::uint32_t column_ = 0;
};

static_assert(sizeof(Span) == 16);

}  // namespace varilex

// SQL text that remembers, for each of its characters, where in the authored
// text it came from, so that positions found in rewritten SQL can be reported
// against what the user wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::normalize {

// `origins` has one entry per character (Unicode scalar value) of `text`
// plus one for the end: the character index in the input it comes from.
// Byte positions used to cut and splice lie on character boundaries.
struct MappedSql {
  std::string text;
  std::vector<std::size_t> origins;
};

// Every character maps to itself; the end maps to the character count.
MappedSql mapped_sql_from_text(std::string_view text);
// Bytes [start, end), with the origin of the character after them as end.
MappedSql slice_mapped_sql(const MappedSql& sql, std::size_t start, std::size_t end);
// The left side's end origin gives way to the piece's origins.
void append_mapped_sql(MappedSql& left, const MappedSql& piece);
// Every character, and the end, at one origin.
MappedSql mapped_sql_at_origin(std::string_view text, std::size_t origin);

// A byte range of the text and what takes its place. `text` takes every
// character (and the end) at one origin: that of the input character at byte
// `origin_at`, or `origin` itself when `origin_at` is kNoByte. A `mapped`
// replacement carries its own origins instead.
struct Replacement {
  static constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  std::size_t origin_at = kNoByte;
  std::size_t origin = 0;
  const MappedSql* mapped = nullptr;
};

// The text with each range replaced; ranges in increasing order, not
// overlapping, and every `origin_at` at or after its range's start and
// non-decreasing from one replacement to the next.
MappedSql splice_mapped_sql(const MappedSql& sql, const std::vector<Replacement>& replacements);

// Number of characters in `text` (a malformed byte counts as one).
std::size_t count_chars(std::string_view text);

}  // namespace vantrel::normalize

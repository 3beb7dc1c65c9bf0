/*
 * Checks both comment scanners against tables of short texts, each row naming a start position and
 * the answer wanted there. The rows for scan_non_code_end also carry the quoting flags, so the
 * same text can appear under different rules. Offsets are in bytes, which matters for the row with
 * a two-byte character.
 */
#include "native/services/text_scan/non_code_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::text_scan {
namespace {

constexpr ScanFlags kNone{};
// Values follow the field order of ScanFlags. This set and the three below turn on one rule each,
// so a row shows what that rule changes alone.
constexpr ScanFlags kBacktick{true, false, false, false, false};
constexpr ScanFlags kSingleBackslash{false, true, false, false, false};
constexpr ScanFlags kDoubleBackslash{false, false, true, false, false};
constexpr ScanFlags kDollar{false, false, false, true, false};

struct ScanCase {
  std::string text;
  std::size_t pos;
  ScanFlags flags;
  NonCodeSpan::Tag tag;
  // Rows with another tag hold 0 here, and it is not compared.
  std::size_t end;  // for Ends
  UnterminatedKind kind;  // for Unterminated
};

using Tag = NonCodeSpan::Tag;
constexpr auto kBlock = UnterminatedKind::BlockComment;
constexpr auto kQuoted = UnterminatedKind::QuotedText;

// The text 'a\'b' shows the flag at work: without it the backslash is plain and the quote at 3
// closes, giving 4; with it that quote is skipped and the end is 6. The dollar rows that start at
// 1 or 2 test the byte before the "$": a letter, "_", "$" or a byte from 0x80 up stops the
// opening, while "(" allows it.
TEST(ScanNonCodeEnd, Cases) {
  const std::vector<ScanCase> cases = {
      {"/* a */x", 0, kNone, Tag::Ends, 7, kBlock},
      {"/**/x", 0, kNone, Tag::Ends, 4, kBlock},
      {"/*/", 0, kNone, Tag::Unterminated, 0, kBlock},
      {"-- a\nx", 0, kNone, Tag::Ends, 5, kBlock},
      {"-- a", 0, kNone, Tag::Ends, 4, kBlock},
      {"x/", 1, kNone, Tag::Nothing, 0, kBlock},
      {"x-", 1, kNone, Tag::Nothing, 0, kBlock},
      {"'a''b'x", 0, kNone, Tag::Ends, 6, kBlock},
      {"\"a\"x", 0, kNone, Tag::Ends, 3, kBlock},
      {"'abc", 0, kNone, Tag::Unterminated, 0, kQuoted},
      {"'a\\'b'", 0, kNone, Tag::Ends, 4, kBlock},
      {"'a\\'b'", 0, kSingleBackslash, Tag::Ends, 6, kBlock},
      {"\"a\\\"b\"", 0, kSingleBackslash, Tag::Ends, 4, kBlock},
      {"\"a\\\"b\"", 0, kDoubleBackslash, Tag::Ends, 6, kBlock},
      {"'a\\", 0, kSingleBackslash, Tag::Unterminated, 0, kQuoted},
      {"`a`x", 0, kNone, Tag::Nothing, 0, kBlock},
      {"`a``b`x", 0, kBacktick, Tag::Ends, 6, kBlock},
      {"$$ x $$y", 0, kNone, Tag::Nothing, 0, kBlock},
      {"$$ x $$y", 0, kDollar, Tag::Ends, 7, kBlock},
      {"$tag$ $x$ $tag$", 0, kDollar, Tag::Ends, 15, kBlock},
      {"$_1$ a $_1$", 0, kDollar, Tag::Ends, 11, kBlock},
      {"a$$ x $$", 1, kDollar, Tag::Nothing, 0, kBlock},
      {"_$$ x $$", 1, kDollar, Tag::Nothing, 0, kBlock},
      {"$$$ x $$", 1, kDollar, Tag::Nothing, 0, kBlock},
      {"\xC3\xA9$$ x $$", 2, kDollar, Tag::Nothing, 0, kBlock},
      {"($$ x $$", 1, kDollar, Tag::Ends, 8, kBlock},
      {"$1 x $1", 0, kDollar, Tag::Nothing, 0, kBlock},
      {"$a b$", 0, kDollar, Tag::Nothing, 0, kBlock},
      {"$$ open", 0, kDollar, Tag::Unterminated, 0, kQuoted},
      {"x", 0, kNone, Tag::Nothing, 0, kBlock},
      {"x", 5, kNone, Tag::Nothing, 0, kBlock},
  };
  for (const ScanCase& c : cases) {
    NonCodeSpan got = scan_non_code_end(c.text, c.pos, c.flags);
    // A wrong tag ends the whole test here, since the end or kind would mean nothing under it.
    ASSERT_EQ(got.tag, c.tag) << c.text << " @" << c.pos;
    if (c.tag == Tag::Ends) {
      EXPECT_EQ(got.end, c.end) << c.text;
    } else if (c.tag == Tag::Unterminated) {
      EXPECT_EQ(got.unterminated, c.kind) << c.text;
    }
  }
}

// Needs no flags and no kind: scan_comment_end takes no flags, and only a block comment can stay
// open.
struct CommentCase {
  std::string text;
  std::size_t pos;
  Tag tag;
  std::size_t end;
};

// In "a -- x\nb" the newline stands at 6, so the end is 7. With "\r\n" the carriage return counts
// as comment text, which gives 6 for "-- a\r\nb".
TEST(ScanCommentEnd, Cases) {
  const std::vector<CommentCase> cases = {
      {"a -- x\nb", 2, Tag::Ends, 7},
      {"a -- x\nb", 0, Tag::Nothing, 0},
      {"--", 0, Tag::Ends, 2},
      {"-", 0, Tag::Nothing, 0},
      {"-- a\r\nb", 0, Tag::Ends, 6},
      {"/**/", 0, Tag::Ends, 4},
      {"/*/", 0, Tag::Unterminated, 0},
      {"/* a */ b", 0, Tag::Ends, 7},
      {"/*x", 0, Tag::Unterminated, 0},
      {"/*", 0, Tag::Unterminated, 0},
      {"'-- x'", 0, Tag::Nothing, 0},
      {"ab", 1, Tag::Nothing, 0},
      {"ab", 7, Tag::Nothing, 0},
  };
  for (const CommentCase& c : cases) {
    NonCodeSpan got = scan_comment_end(c.text, c.pos);
    ASSERT_EQ(got.tag, c.tag) << c.text << " @" << c.pos;
    if (c.tag == Tag::Ends) { EXPECT_EQ(got.end, c.end) << c.text; }
    if (c.tag == Tag::Unterminated) { EXPECT_EQ(got.unterminated, UnterminatedKind::BlockComment) << c.text; }
  }
}

}  // namespace
}  // namespace vantrel::text_scan

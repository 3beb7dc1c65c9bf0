/*
 * Tests the two parenthesis searches on short texts where nesting, quotes, comments or a stray ")"
 * could mislead a plain count. Each table row gives the text, the start and the expected result,
 * and all rows share the same quoting flags.
 */
#include "native/services/text_scan/paren_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::text_scan {
namespace {

// In field order: backticks off, both backslash rules and dollar quotes on, brackets off.
constexpr ScanFlags kFlags{false, true, true, true, false};

using Tag = ClosingParen::Tag;
constexpr auto kBlock = UnterminatedKind::BlockComment;
constexpr auto kQuoted = UnterminatedKind::QuotedText;

struct Case {
  std::string text;
  std::size_t start;
  Tag tag;
  std::size_t pos;  // Found: the ")"
  UnterminatedKind kind;  // Unterminated
};

// In "(a -- )\n)" the ")" at 6 lies in the comment, so the one at 8 is found. In ") (a)" the depth
// goes -1, 0, -1 and never comes back to 0 on a ")", so the text ends first.
TEST(FindClosingParen, Cases) {
  const std::vector<Case> cases = {
      {"(a)", 0, Tag::Found, 2, kBlock},
      {"(a (b) c)", 0, Tag::Found, 8, kBlock},
      {"(a (b) c)", 3, Tag::Found, 5, kBlock},
      {"(a ')' b)", 0, Tag::Found, 8, kBlock},
      {"(a -- )\n)", 0, Tag::Found, 8, kBlock},
      {"(a /* ) */)", 0, Tag::Found, 10, kBlock},
      {"(a /* )", 0, Tag::Unterminated, 0, kBlock},
      {"(a ')", 0, Tag::Unterminated, 0, kQuoted},
      {"(a", 0, Tag::TextEnds, 0, kBlock},
      {") (a)", 0, Tag::TextEnds, 0, kBlock},
      {") ((a))", 0, Tag::Found, 5, kBlock},
      {"(a)", 9, Tag::TextEnds, 0, kBlock},
  };
  for (const Case& c : cases) {
    ClosingParen got = find_closing_paren(c.text, c.start, kFlags);
    ASSERT_EQ(got.tag, c.tag) << c.text << " @" << c.start;
    if (c.tag == Tag::Found) { EXPECT_EQ(got.pos, c.pos) << c.text; }
    if (c.tag == Tag::Unterminated) { EXPECT_EQ(got.unterminated, c.kind) << c.text; }
  }
}

// The start may lie before the group: "f(a) x" from 0 gives 4. An open quote and a missing ")"
// both give no value.
TEST(FindGroupEnd, Cases) {
  struct GroupCase {
    std::string text;
    std::size_t start;
    std::optional<std::size_t> end;
  };
  const std::vector<GroupCase> cases = {
      {"f(a, (b), ')') tail", 1, 14},
      {"f(a, 'b) tail", 1, std::nullopt},
      {"f(a) x", 0, 4},
      {") (a)", 0, std::nullopt},
      {") ((a))", 0, 6},
      {"(a", 0, std::nullopt},
  };
  for (const GroupCase& c : cases) EXPECT_EQ(find_group_end(c.text, c.start, kFlags), c.end) << c.text;
}

}  // namespace
}  // namespace vantrel::text_scan

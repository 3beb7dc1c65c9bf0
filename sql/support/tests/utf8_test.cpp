// Trimming by the White_Space property and the well-formedness check.
#include <gtest/gtest.h>

#include "sql/support/utf8.h"

namespace vantrel::utf8 {
namespace {

TEST(Utf8, TrimWhiteSpace) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" a ", "a"},
      {"\t\n\r\v\fa b\x20", "a b"},
      {"\xc2\xa0x\xe3\x80\x80", "x"},          // U+00A0, U+3000
      {"\xe2\x80\xa8\xc2\x85", ""},              // U+2028, U+0085
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},        // U+200B is no White_Space
      {"\xc3\xa9 ", "\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(Utf8, Validity) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {"\xc3", false},                 // cut off
      {"\xc0\xaf", false},             // overlong "/"
      {"\xed\xa0\x80", false},         // a surrogate
      {"\xf4\x90\x80\x80", false},     // past U+10FFFF
      {"\x80", false},                 // a lone continuation byte
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid(c.text), c.valid) << c.text;
}

TEST(Utf8, DecodeStepsOverWholeCharacters) {
  std::string s = "a\xc3\xa9\xe2\x82\xac";
  std::size_t pos = 0;
  EXPECT_EQ(decode_at(s, pos), U'a');
  EXPECT_EQ(decode_at(s, pos), U'\u00e9');
  EXPECT_EQ(decode_at(s, pos), U'\u20ac');
  EXPECT_EQ(pos, s.size());
  std::string out;
  append(out, U'\u00e9');
  append(out, U'\U0001F600');
  EXPECT_EQ(out, "\xc3\xa9\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace vantrel::utf8

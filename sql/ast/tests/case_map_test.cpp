// Case mappings of names: the ASCII path a word at a time, and the whole
// text handed to ICU at the first byte past ASCII.
#include <gtest/gtest.h>

#include <string>

#include "sql/ast/case_map.h"

namespace varilex::ast {
namespace {

struct CaseRow {
  const char* text;
  const char* lower;
  const char* upper;
};

TEST(CaseMap, MapsAsciiAndUnicodeLetters) {
  const CaseRow rows[] = {
      {"", "", ""},
      {"aB_1", "ab_1", "AB_1"},
      // Lengths around the eight-byte words: the tail of a long name is the
      // word that ends at its end.
      {"AbCdEfGh", "abcdefgh", "ABCDEFGH"},
      {"AbCdEfGhIjKlMnOpQ", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ"},
      // A letter past ASCII after a first word already mapped: the original
      // text goes to ICU whole.
      {"AbCdEfGh\xC3\x89", "abcdefgh\xC3\xA9", "ABCDEFGH\xC3\x89"},
      {"\xC3\x89" "cole", "\xC3\xA9" "cole", "\xC3\x89" "COLE"},
      // Full mappings: sharp s upper-cases to two letters.
      {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRASSE"},
      // Bytes that are no letter stay as they are.
      {"[x].\"Y\" 9", "[x].\"y\" 9", "[X].\"Y\" 9"},
  };
  for (const CaseRow& row : rows) {
    EXPECT_EQ(unicode_lower(row.text), row.lower) << row.text;
    EXPECT_EQ(unicode_upper(row.text), row.upper) << row.text;
  }
}

}  // namespace
}  // namespace varilex::ast

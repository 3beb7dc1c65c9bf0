// Where a failure points, past the first line and through the real
// tokenizer: line and column are those the failing token ends at (the column
// after its last character), start and end its offsets. Off the ASCII road
// offsets and columns count characters, not bytes.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex::testing {
namespace {

struct PositionCase {
  const char* sql;
  const char* expected;  // "ERR line:column [start,end) message"
};

TEST(ErrorPositions, PastTheFirstLine) {
  const PositionCase cases[] = {
      // The second "=" starts at offset 26, column 11 of line 3.
      {"SELECT a\nFROM t\nWHERE x = = 1", "ERR 3:12 [26,27) Unexpected token: Eq"},
      // A carriage return is a blank: it moves the column, not the line.
      {"SELECT a\r\nFROM t\r\nWHERE x = = 1", "ERR 3:12 [28,29) Unexpected token: Eq"},
      // The failing statement is the second one, on line 2.
      {"SELECT 1;\nSELECT 2 +;", "ERR 2:12 [20,21) Unexpected token: Semicolon"},
      // A line feed inside a string token moves the line as well.
      {"SELECT 'a\nb' = = 1", "ERR 2:7 [15,16) Unexpected token: Eq"},
      // At the end of the input the error stands on the last token, INT.
      {"SELECT CAST(\n  a AS INT", "ERR 2:11 [20,23) Expected RParen, got end of input ('') near [a AS INT]"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql), c.expected) << c.sql;
}

TEST(ErrorPositions, CountCharactersAfterNonAsciiText) {
  const PositionCase cases[] = {
      // "é" is two bytes: in bytes the "=" would start at 29.
      {"SELECT 'é'\nFROM t\nWHERE x = = 1", "ERR 3:12 [28,29) Unexpected token: Eq"},
      // Two two-byte letters earlier on the same line: column 21, not 23.
      {"SELECT a\nFROM t WHERE 'çà' = = 1", "ERR 2:22 [29,30) Unexpected token: Eq"},
      // A tokenizer failure: the character it cannot read is consumed.
      {"SELECT 'é',\n  a € b", "ERR 2:6 [16,17) Unexpected character: '€'"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_outcome(c.sql), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex::testing

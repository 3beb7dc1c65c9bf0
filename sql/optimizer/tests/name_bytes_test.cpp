// The byte-level name check behind every name lookup, on this CPU's road
// (byte-masked loads for names of up to 32 bytes where the CPU has them)
// and on the portable one: each length around the roads' boundaries, each
// place of a byte that decides the answer, and names that end where the
// readable memory ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sql/optimizer/schema/names.h"
#include "sql/support/tests/page_end.h"

namespace varilex::optimizer {
namespace {

using D = DialectType;
using names_detail::KeyLetterMarks;

using MarksCheck = bool (*)(std::string_view, const KeyLetterMarks&) noexcept;

// Through pointers read at run time, so that neither road is folded away for
// a length the compiler knows.
MarksCheck volatile g_marks_roads[] = {&names_detail::ascii_without_marks, &names_detail::portable_ascii_without_marks};
const char* const kRoadNames[] = {"this CPU's road", "portable road"};

const KeyLetterMarks& marks_of(D dialect) {
  const auto at = static_cast<std::size_t>(dialect);
  return names_detail::kKeyLetterMarks[at < kDialectTypeCount ? at : kDialectTypeCount];
}

// What each dialect's marks exclude in a plain name that is its own key:
// every byte from 0x80 up and the letters of the case that folds, or
// nothing at all where names are kept as written.
struct Excluded {
  D dialect;
  bool judges;
  char first, last;
};
const Excluded kExcluded[] = {
    {D::PostgreSQL, true, 'A', 'Z'}, {D::Snowflake, true, 'a', 'z'}, {D::Oracle, true, 'a', 'z'},
    {D::MySQL, true, 'A', 'Z'},      {D::DuckDB, true, 'A', 'Z'},    {D::ClickHouse, false, 0, 0},
    {kNoDialect, true, 'A', 'Z'},
};

bool excluded(const Excluded& rule, char c) {
  if (!rule.judges) return false;
  return static_cast<unsigned char>(c) >= 0x80 || (c >= rule.first && c <= rule.last);
}

// Bytes next to each edge of the letter ranges, ASCII that is not a letter,
// and bytes with the high bit set (a lead byte, a continuation byte, 0xFF).
const char kOddBytes[] = {'A', 'Z', 'a', 'z', '@', '[', '`', '{', '_', '0', '\x7f', '\x80', '\xc3', '\xff'};

TEST(NameBytes, MarksJudgeEveryByteOfEveryLength) {
  for (const Excluded& rule : kExcluded) {
    const KeyLetterMarks& marks = marks_of(rule.dialect);
    // A letter no dialect excludes: 'm' where upper case folds, 'M' where
    // lower case does.
    const char filler = rule.first == 'a' ? 'M' : 'm';
    for (std::size_t road = 0; road < 2; ++road) {
      const MarksCheck check = g_marks_roads[road];
      EXPECT_TRUE(check(std::string_view(), marks)) << kRoadNames[road];
      for (std::size_t length = 1; length <= 40; ++length) {
        const std::string plain(length, filler);
        EXPECT_TRUE(check(plain, marks)) << kRoadNames[road] << " length " << length;
        for (std::size_t at = 0; at < length; ++at)
          for (char odd : kOddBytes) {
            std::string name = plain;
            name[at] = odd;
            EXPECT_EQ(check(name, marks), !excluded(rule, odd))
                << kRoadNames[road] << " dialect " << static_cast<int>(rule.dialect) << " length " << length
                << " at " << at << " byte " << static_cast<int>(static_cast<unsigned char>(odd));
          }
      }
    }
  }
}

// The bytes that lie past a name (the rest of a longer text, or of its
// string's buffer) never count, whatever they are.
TEST(NameBytes, MarksIgnoreBytesPastTheName) {
  const std::string text = std::string(40, 'm') + std::string(40, '\xff');
  for (std::size_t road = 0; road < 2; ++road)
    for (std::size_t length = 0; length <= 40; ++length)
      EXPECT_TRUE(g_marks_roads[road](std::string_view(text.data() + 40 - length, length), marks_of(D::PostgreSQL)))
          << kRoadNames[road] << " length " << length;
}

using vantrel::testing::PageEnd;

// Neither road reads a byte past the name: here that byte cannot be read
// at all. The name's last byte, right before it, still counts.
TEST(NameBytes, NothingReadPastTheName) {
  PageEnd page;
  ASSERT_TRUE(page.ready());
  for (std::size_t road = 0; road < 2; ++road)
    for (std::size_t length = 0; length <= 40; ++length) {
      const char* name = page.tail(length, 'q');
      EXPECT_TRUE(g_marks_roads[road](std::string_view(name, length), marks_of(D::PostgreSQL)))
          << kRoadNames[road] << " length " << length;
      if (length == 0) continue;
      page.tail(1, 'Q');
      EXPECT_FALSE(g_marks_roads[road](std::string_view(name, length), marks_of(D::PostgreSQL)))
          << kRoadNames[road] << " length " << length;
    }
}

}  // namespace
}  // namespace varilex::optimizer

/*
 * Tests SubstringSet twice: on hand-picked texts with known answers, and on random ones where
 * std::string::find supplies the answer. Both go through occurrences, which builds a new set for
 * each text, so no marks carry over.
 */
#include "native/services/text_scan/substrings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantrel::text_scan {
namespace {

// Relies on add numbering the patterns in the order given, so that result `i` belongs to pattern
// `i`.
std::vector<bool> occurrences(std::string_view text, const std::vector<std::string>& patterns) {
  SubstringSet set;
  for (const std::string& p : patterns) set.add(p);
  set.search(text);
  std::vector<bool> out;
  for (std::size_t i = 0; i < patterns.size(); ++i) out.push_back(set.occurs(i));
  return out;
}

TEST(SubstringSet, PatternsThatOccurAndThatDoNot) {
  struct Case {
    std::string text;
    std::vector<std::string> patterns;
    std::vector<bool> occur;
  };
  // The rows cover patterns that begin alike but run on too far ("b=22" and "a=1and b=223"), the
  // empty pattern, a repeated pattern and bytes above 0x7F, which a signed char would hold as
  // negative.
  const Case cases[] = {
      // Found only through a failure link: "he" inside "she".
      {"ushers", {"he", "she", "his", "hers"}, {true, true, false, true}},
      {"a=1and b=22", {"b=22", "b=2", "a=12", "", "and b", "a=1and b=22", "a=1and b=223"},
       {true, true, false, true, true, true, false}},
      {"", {"", "x"}, {true, false}},
      {"aaaa", {"aaaaa", "aaaa", "aa", "aa"}, {false, true, true, true}},
      {"c1=1andc10=10", {"c1=1", "c10=10", "c1=10", "0=10an"}, {true, true, false, false}},
      {"\xff\x01z", {"\xff\x01", "\x01z", "z\xff"}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(occurrences(c.text, c.patterns), c.occur);
  }
}

// Against std::string::find over random texts of a small alphabet, where
// patterns share prefixes and suffixes the most.
TEST(SubstringSet, AgreesWithFindOnRandomTexts) {
  // The fixed seed makes each run use the same texts, so a failure can be repeated.
  std::mt19937 random(7);
  // Lengths run from 0 to `max`, so empty texts and patterns can come up too.
  auto word = [&](std::size_t max) {
    std::string s(random() % (max + 1), 'a');
    for (char& ch : s) ch = static_cast<char>('a' + random() % 3);
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text = word(60);
    std::vector<std::string> patterns;
    for (int i = 0; i < 20; ++i) patterns.push_back(word(6));
    std::vector<bool> expected;
    for (const std::string& p : patterns) expected.push_back(text.find(p) != std::string::npos);
    ASSERT_EQ(occurrences(text, patterns), expected) << text;
  }
}

}  // namespace
}  // namespace vantrel::text_scan

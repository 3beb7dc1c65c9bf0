// Bounded regular expressions: no input text, only patterns and subjects.
#include <gtest/gtest.h>

#include "sql/optimizer/bounded_regex.h"

namespace varilex::optimizer {
namespace {

TEST(BoundedRegex, MatchesAndRefuses) {
  auto re = BoundedRegex::compile("^a+b$");
  ASSERT_TRUE(re.ok()) << re.error();
  EXPECT_TRUE(*re->search("aaab"));
  EXPECT_FALSE(*re->search("aaac"));
  auto bad = BoundedRegex::compile("(unclosed");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("at offset"), std::string::npos);
  RegexLimits small;
  small.max_pattern_bytes = 4;
  EXPECT_FALSE(BoundedRegex::compile("abcde", small).ok());
}

TEST(BoundedRegex, CatastrophicBacktrackingHitsTheLimitInsteadOfRunning) {
  // (a+)+$ over a long run of a's ending in a mismatch backtracks
  // exponentially without a limit.
  auto re = BoundedRegex::compile("^(a+)+$");
  ASSERT_TRUE(re.ok());
  auto r = re->search(std::string(64, 'a') + "!");
  EXPECT_FALSE(r.ok());
}

}  // namespace
}  // namespace varilex::optimizer

/*
 * Checks SQL text that carries an origin for each of its characters, through building, slicing,
 * appending and splicing. `origins` holds one entry more than the text has characters, the last
 * being the origin of the end. Slices and replacements are given in bytes while origins count
 * characters, so several cases use multi-byte characters to keep the two apart.
 */
#include "native/services/normalize/mapped_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::normalize {
namespace {

using Origins = std::vector<std::size_t>;

// "aé€b": bytes a(0) é(1-2) €(3-5) b(6); characters 0..3.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC" "b";

TEST(MappedSql, FromTextMapsEachCharacterToItself) {
  MappedSql m = mapped_sql_from_text(kMixed);
  EXPECT_EQ(m.text, kMixed);
  EXPECT_EQ(m.origins, (Origins{0, 1, 2, 3, 4}));
  EXPECT_EQ(mapped_sql_from_text("").origins, (Origins{0}));
}

TEST(MappedSql, SliceKeepsOriginsAndTheNextOneAsEnd) {
  MappedSql m = mapped_sql_from_text(kMixed);
  MappedSql s = slice_mapped_sql(m, 1, 6);  // "é€"
  EXPECT_EQ(s.text, "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(s.origins, (Origins{1, 2, 3}));
  EXPECT_EQ(slice_mapped_sql(m, 7, 7).origins, (Origins{4}));
  // An empty slice still has an end: byte 3 begins character 2, so 2 is the one origin left.
  EXPECT_EQ(slice_mapped_sql(m, 3, 3).origins, (Origins{2}));
}

TEST(MappedSql, AppendDropsTheLeftEnd) {
  MappedSql left = mapped_sql_from_text("ab");
  append_mapped_sql(left, mapped_sql_at_origin("xy", 7));
  EXPECT_EQ(left.text, "abxy");
  // The left end, 2, gives way to the first origin of the appended piece, and the new end is the
  // piece's own, 7.
  EXPECT_EQ(left.origins, (Origins{0, 1, 7, 7, 7}));
}

TEST(MappedSql, AtOriginGivesOneOriginToAll) {
  MappedSql m = mapped_sql_at_origin("\xC3\xA9z", 5);
  EXPECT_EQ(m.origins, (Origins{5, 5, 5}));
}

TEST(MappedSql, SpliceReplacesRangesInOrder) {
  MappedSql m = mapped_sql_from_text("select x from t");
  // "x" (byte 7) becomes "a.b" at the origin of "x"; "t" (14) goes away.
  Replacement first{7, 8, "a.b"};
  first.origin_at = 7;
  Replacement second{14, 15, ""};
  MappedSql out = splice_mapped_sql(m, {first, second});
  EXPECT_EQ(out.text, "select a.b from ");
  // The step from 13 to 15 is the removed `t`: its origin 14 goes with it, and the end keeps 15.
  Origins want{0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 8, 9, 10, 11, 12, 13, 15};
  EXPECT_EQ(out.origins, want);
}

TEST(MappedSql, SpliceCountsCharactersNotBytes) {
  MappedSql m = mapped_sql_from_text(kMixed);
  Replacement r{3, 6, "EUR"};  // the euro sign, character 2
  // Given as a byte: byte 3 begins character 2, hence the three 2s for `EUR`.
  r.origin_at = 3;
  MappedSql out = splice_mapped_sql(m, {r});
  EXPECT_EQ(out.text, "a\xC3\xA9" "EURb");
  EXPECT_EQ(out.origins, (Origins{0, 1, 2, 2, 2, 3, 4}));
}

TEST(MappedSql, SpliceWithMappedPieceAndNothingChanged) {
  MappedSql m = mapped_sql_from_text("abc");
  EXPECT_EQ(splice_mapped_sql(m, {}).origins, m.origins);
  MappedSql piece = mapped_sql_at_origin("XY", 9);
  Replacement r{1, 2, {}};
  r.mapped = &piece;
  MappedSql out = splice_mapped_sql(m, {r});
  EXPECT_EQ(out.text, "aXYc");
  EXPECT_EQ(out.origins, (Origins{0, 9, 9, 2, 3}));
}

TEST(MappedSql, InsertionAtTheEndKeepsTheEndOrigin) {
  MappedSql m = mapped_sql_from_text("ab");
  // An empty range inserts: `)` takes origin 1 here, and the end stays 2.
  Replacement r{2, 2, ")", Replacement::kNoByte, 1};
  MappedSql out = splice_mapped_sql(m, {r});
  EXPECT_EQ(out.text, "ab)");
  EXPECT_EQ(out.origins, (Origins{0, 1, 1, 2}));
}

}  // namespace
}  // namespace vantrel::normalize

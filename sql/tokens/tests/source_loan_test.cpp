// Lending a shared text: which views share it and which are copied.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sql/tokens/source_loan.h"

namespace varilex {
namespace {

// The views a lent "SELECT x FROM t" is asked about; only the whole of its
// own bytes may be shared.
TEST(SourceLoanTest, OnlyTheWholeLentTextIsShared) {
  const SharedSource lent = SharedSource::copy_of("SELECT x FROM t");
  const std::string same_bytes_elsewhere = "SELECT x FROM t";
  const std::string_view all = lent.view();
  struct Case {
    const char* what;
    std::string_view view;
    bool shared;
  };
  const Case cases[] = {
      {"the whole lent text", all, true},
      {"equal bytes in another buffer", same_bytes_elsewhere, false},
      {"a prefix of the lent text", all.substr(0, 8), false},
      {"a suffix of the lent text", all.substr(7), false},
      {"an empty view at its start", all.substr(0, 0), false},
  };
  SourceLoan loan(lent);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t holders = lent.use_count();
    SharedSource got = share_or_copy(c.view);
    EXPECT_EQ(got.view(), c.view);
    EXPECT_EQ(got.same_text(lent), c.shared);
    // A shared text gains one holder; a copy leaves the lent text's count.
    EXPECT_EQ(lent.use_count(), holders + (c.shared ? 1 : 0));
  }
}

TEST(SourceLoanTest, NoLoanMeansACopy) {
  const SharedSource text = SharedSource::copy_of("SELECT 1");
  SharedSource got = share_or_copy(text.view());
  EXPECT_FALSE(got.same_text(text));
  EXPECT_EQ(got.view(), "SELECT 1");
  EXPECT_EQ(text.use_count(), 1u);
}

TEST(SourceLoanTest, LoansEndWithTheirScopeAndNest) {
  const SharedSource outer_text = SharedSource::copy_of("SELECT a");
  const SharedSource inner_text = SharedSource::copy_of("SELECT b");
  {
    SourceLoan outer(outer_text);
    {
      SourceLoan inner(inner_text);
      EXPECT_TRUE(share_or_copy(inner_text.view()).same_text(inner_text));
      // Only the innermost loan is looked at.
      EXPECT_FALSE(share_or_copy(outer_text.view()).same_text(outer_text));
    }
    EXPECT_TRUE(share_or_copy(outer_text.view()).same_text(outer_text));
    EXPECT_FALSE(share_or_copy(inner_text.view()).same_text(inner_text));
  }
  EXPECT_FALSE(share_or_copy(outer_text.view()).same_text(outer_text));
}

TEST(SourceLoanTest, AnEmptyLentTextIsCopied) {
  const SharedSource empty = SharedSource::copy_of("");
  SourceLoan loan(empty);
  SharedSource got = share_or_copy(empty.view());
  EXPECT_FALSE(got.same_text(empty));
  EXPECT_EQ(got.view(), "");
}

}  // namespace
}  // namespace varilex

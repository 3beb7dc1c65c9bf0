#include "sql/support/result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts how it was made, so that a test can tell a move from a copy.
struct Tracked {
  explicit Tracked(std::string t) : text(std::move(t)) {}
  Tracked(const Tracked& o) : text(o.text), copies(o.copies + 1), moves(o.moves) {}
  Tracked(Tracked&& o) noexcept : text(std::move(o.text)), copies(o.copies), moves(o.moves + 1) {}
  std::string text;
  int copies = 0;
  int moves = 0;
};

vantrel::Result<Tracked> made(std::string text) { return Tracked(std::move(text)); }

TEST(Result, ValueOfATemporaryIsMovedOutNotCopied) {
  // `*f()` once bound the const& overload and copied the value.
  Tracked from_temporary = *made("a tree");
  EXPECT_EQ(from_temporary.text, "a tree");
  EXPECT_EQ(from_temporary.copies, 0);

  vantrel::Result<Tracked> kept = made("kept");
  Tracked moved = *std::move(kept);
  EXPECT_EQ(moved.text, "kept");
  EXPECT_EQ(moved.copies, 0);

  // An lvalue's value is still read in place and copied only on request.
  vantrel::Result<Tracked> held = made("held");
  Tracked& in_place = *held;
  EXPECT_EQ(&in_place, &held.value());
  Tracked copied = *held;
  EXPECT_EQ(copied.copies, 1);
  EXPECT_EQ(held->text, "held");
}

TEST(Result, ErrorTravelsWithoutACopy) {
  vantrel::Result<Tracked> failed = vantrel::make_err(std::string("no such table"));
  ASSERT_FALSE(failed.ok());
  const std::string* before = &failed.error();
  vantrel::Result<int> passed_on = std::move(failed).take_error();
  ASSERT_FALSE(passed_on.ok());
  // The boxed error is handed over as it is: the same block.
  EXPECT_EQ(&passed_on.error(), before);
  EXPECT_EQ(passed_on.error(), "no such table");
}

}  // namespace

// The comment list that costs one pointer while empty: it must read, copy,
// compare and grow exactly as the vector of texts it stands for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sql/support/comment_list.h"

namespace vantrel {
namespace {

using Texts = std::vector<std::string>;

// Both ways to get an empty list, default construction and conversion from an empty vector, must
// read the same and compare equal.
TEST(CommentList, EmptyListsReadAsAnEmptyVector) {
  const CommentList none;
  const CommentList from_empty = Texts{};
  for (const CommentList* l : {&none, &from_empty}) {
    EXPECT_TRUE(l->empty());
    EXPECT_EQ(l->size(), 0u);
    EXPECT_EQ(l->begin(), l->end());
    EXPECT_EQ(*l, Texts{});
    const Texts& as_vector = *l;
    EXPECT_TRUE(as_vector.empty());
  }
  EXPECT_EQ(none, from_empty);
}

TEST(CommentList, CopiesAreDeepAndMovesEmptyTheSource) {
  CommentList a{"/* a */", "-- b"};
  CommentList copy = a;
  // Growing only the copy shows that the two lists share no storage; a shared one would give the
  // source a third text as well.
  copy.push_back("/* c */");
  EXPECT_EQ(a, (Texts{"/* a */", "-- b"}));
  EXPECT_EQ(copy, (Texts{"/* a */", "-- b", "/* c */"}));
  EXPECT_NE(a, copy);

  CommentList moved = std::move(copy);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved list reads as empty

  a = moved;
  EXPECT_EQ(a, moved);
  // The list holds three texts at this point, so the assignment has to drop old content, not just
  // leave an empty list empty.
  a = Texts{};
  EXPECT_TRUE(a.empty());
}

TEST(CommentList, InsertKeepsOrderAtEitherEnd) {
  const Texts more{"x", "y"};
  struct Case {
    Texts start;
    bool at_front;
    Texts want;
  };
  const Case cases[] = {
      {{}, false, {"x", "y"}},
      {{}, true, {"x", "y"}},
      {{"a"}, false, {"a", "x", "y"}},
      {{"a"}, true, {"x", "y", "a"}},
  };
  for (const Case& c : cases) {
    // With an empty start begin() equals end(), so both flags must give x, y; only the cases
    // starting from "a" tell front from back.
    CommentList l = c.start;
    l.insert(c.at_front ? l.begin() : l.end(), more.begin(), more.end());
    EXPECT_EQ(l, c.want) << c.start.size() << (c.at_front ? " front" : " back");
  }
  CommentList one;
  one.insert(one.end(), std::string("z"));
  EXPECT_EQ(one, Texts{"z"});
  CommentList untouched;
  // An empty range inserted into an empty list must leave it empty.
  untouched.insert(untouched.end(), more.end(), more.end());
  EXPECT_TRUE(untouched.empty());
}

TEST(CommentList, TakeAndEditHandOutTheVector) {
  CommentList l{"a"};
  // The vector is handed out by reference, so the push lands in the list itself.
  l.edit().push_back("b");
  l.back() += "!";
  EXPECT_EQ(l.front(), "a");
  EXPECT_EQ(l[1], "b!");
  EXPECT_EQ(l.take(), (Texts{"a", "b!"}));
  EXPECT_TRUE(l.empty());
  // After take() emptied it, the list must accept new elements again.
  l.emplace_back() = "c";
  EXPECT_EQ(l.vec(), Texts{"c"});
  l.clear();
  EXPECT_TRUE(l.empty());
}

}  // namespace
}  // namespace vantrel

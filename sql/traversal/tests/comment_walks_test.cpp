// The walks over a tree's comments: the order they are written in, a copy
// without any, and trees far deeper than any stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/traversal/comment_walks.h"
#include "sql/traversal/tests/tree_builders.h"

namespace varilex {
namespace {

using namespace test_trees;
using K = ExpressionKind;
using Comments = std::vector<std::string>;

Expression commented_col(std::string name, Comments comments) {
  Expression c = col(std::move(name));
  c.as<ast::Column>().trailing_comments = std::move(comments);
  return c;
}

Expression wrapped(Expression e, Comments comments) {
  ast::wrapper_comments(e) = std::move(comments);
  return e;
}

// (a /*1*/ /*2*/ + /*3*/ b /*4*/) /*5*/ * c /*6*/, the product's own /*7*/:
// an operator's comments after its left side and after itself come before
// its right side; a wrapper's after what it wraps.
Expression sample() {
  Expression sum = bin(K::Add, commented_col("a", {"/*1*/"}), commented_col("b", {"/*4*/"}));
  sum.as<ast::BinaryOp>().left_comments = Comments{"/*2*/"};
  sum.as<ast::BinaryOp>().operator_comments = Comments{"/*3*/"};
  Expression product = bin(K::Mul, wrapped(std::move(sum), {"/*5*/"}), commented_col("c", {"/*6*/"}));
  product.as<ast::BinaryOp>().trailing_comments = Comments{"/*7*/"};
  return product;
}

TEST(CommentWalks, CommentsInWritingOrder) {
  EXPECT_EQ(comments_in(sample()), (Comments{"/*1*/", "/*2*/", "/*3*/", "/*4*/", "/*5*/", "/*6*/", "/*7*/"}));
  EXPECT_TRUE(comments_in(col("a")).empty());
}

TEST(CommentWalks, CopyWithoutCommentsKeepsTheTree) {
  const Expression bare = without_comments(sample());
  EXPECT_TRUE(comments_in(bare).empty());
  EXPECT_TRUE(bare == bin(K::Mul, bin(K::Add, col("a"), col("b")), col("c")));
}

// CASE /*k*/ WHEN a /*w*/ THEN b END: the comments of CASE's first word,
// written after END, are its own and come after those inside it.
TEST(CommentWalks, CaseKeepsTheCommentsOfItsFirstWord) {
  ast::Case c;
  c.whens.emplace_back(commented_col("a", {"/*w*/"}), col("b"));
  c.comments = Comments{"/*k*/"};
  const Expression e = Expression::make(K::Case, std::move(c));
  EXPECT_EQ(comments_in(e), (Comments{"/*w*/", "/*k*/"}));
  const Expression bare = without_comments(e);
  EXPECT_TRUE(comments_in(bare).empty());
  EXPECT_TRUE(bare.as<ast::Case>().comments.empty());
}

TEST(CommentWalks, DeepChainsNeedNoStack) {
  constexpr int kDepth = 200000;
  Expression chain = left_chain(K::Add, kDepth);
  chain.as<ast::BinaryOp>().trailing_comments = Comments{"/*end*/"};
  EXPECT_EQ(comments_in(chain), Comments{"/*end*/"});
  Expression bare = without_comments(std::move(chain));
  EXPECT_TRUE(comments_in(bare).empty());
  dismantle(std::move(bare));
}

}  // namespace
}  // namespace varilex

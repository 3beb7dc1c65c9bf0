// The tests' compact tree JSON: a field at the plain default of its type is
// left out, anything that differs from absent stays.
#include "sql/ast/tests/compact_json.h"

#include <gtest/gtest.h>

#include "sql/ast/tests/build.h"

namespace varilex {
namespace {

using namespace ast_test;
using testing::compact_tree_json;
using testing::Spans;

std::string compact(const Expression& e) { return compact_tree_json(e, Spans::Drop); }

Expression between(std::optional<bool> symmetric) {
  Between b;
  b.this_ = col("a");
  b.low = num("1");
  b.high = num("2");
  b.symmetric = symmetric;
  return Expression::make(std::move(b));
}

TEST(CompactJson, PlainDefaultsGoAndPresentValuesStay) {
  // A column: its absent table, false join mark and empty comment lists go.
  EXPECT_EQ(compact(col("x")), R"({"column":{"name":{"name":"x"}}})");
  EXPECT_EQ(compact(col("x", "t")), R"({"column":{"name":{"name":"x"},"table":{"name":"t"}}})");
  // An optional flag: absent, present false and present true are three trees.
  EXPECT_EQ(compact(between(std::nullopt)),
            R"({"between":{"this":{"column":{"name":{"name":"a"}}},"low":{"literal":{"literal_type":"number","value":"1"}},)"
            R"("high":{"literal":{"literal_type":"number","value":"2"}}}})");
  EXPECT_NE(compact(between(false)).find(R"("symmetric":false)"), std::string::npos);
  EXPECT_NE(compact(between(true)).find(R"("symmetric":true)"), std::string::npos);
  // An optional list: absent and present but empty differ.
  Star star;
  EXPECT_EQ(compact(Expression::make(star)), R"({"star":{}})");
  star.except = std::vector<Identifier>{};
  EXPECT_EQ(compact(Expression::make(star)), R"({"star":{"except":[]}})");
}

TEST(CompactJson, NodesOfKindsWithoutDataKeepTheirKind) {
  EXPECT_EQ(compact(Expression::empty(K::Null)), R"({"null":null})");
  EXPECT_EQ(compact(Expression::empty(K::RowNumber)), R"({"row_number":null})");
  Subscript s;
  s.this_ = col("x");
  s.index = Expression::empty(K::Null);
  EXPECT_EQ(compact(Expression::make(std::move(s))),
            R"({"subscript":{"this":{"column":{"name":{"name":"x"}}},"index":{"null":null}}})");
}

TEST(CompactJson, TaggedEnumerationsKeepTheirTagAndFields) {
  Cast c;
  c.this_ = str("5");
  DataType::Int to;
  to.integer_spelling = true;
  c.to = DataType(std::move(to));
  EXPECT_EQ(compact(Expression::make(K::Cast, std::move(c))),
            R"({"cast":{"this":{"literal":{"literal_type":"string","value":"5"}},)"
            R"("to":{"data_type":"int","integer_spelling":true}}})");
}

TEST(CompactJson, SpansOnRequest) {
  Identifier i = id("a");
  i.span = Span{3, 4, 1, 5};
  const Expression e = Expression::make(std::move(i));
  EXPECT_EQ(compact_tree_json(e, Spans::Drop), R"({"identifier":{"name":"a"}})");
  EXPECT_EQ(compact_tree_json(e, Spans::Keep),
            R"({"identifier":{"name":"a","span":{"start":3,"end":4,"line":1,"column":5}}})");
}

// Deeper than any JSON value reader allows: the compactor reads the text.
TEST(CompactJson, DeepTrees) {
  constexpr int kDepth = 5000;
  Expression e = col("x");
  for (int i = 0; i < kDepth; ++i) e = paren(std::move(e));
  std::string want = R"({"column":{"name":{"name":"x"}}})";
  for (int i = 0; i < kDepth; ++i) want = R"({"paren":{"this":)" + want + "}}";
  EXPECT_EQ(compact(e), want);
}

}  // namespace
}  // namespace varilex

// Deep and long trees: every node-wide operation completes without running
// out of stack.
#include <gtest/gtest.h>

#include "sql/ast/tests/build.h"

namespace varilex {
namespace {

using namespace ast_test;

template <class SetOp>
Expression left_chain(ExpressionKind kind, int n) {
  Expression e = select_of(num("0"));
  for (int i = 0; i < n; ++i) e = set_op<SetOp>(kind, std::move(e), select_of(num("1")));
  return e;
}

void exercise(Expression e, std::size_t min_json_size) {
  Expression copy = e;
  EXPECT_EQ(copy, e);
  std::string j = expression_json(copy);
  EXPECT_GE(j.size(), min_json_size);
  std::string d = expression_debug(copy);
  EXPECT_GE(d.size(), min_json_size / 2);
  // Both trees are released here.
}

TEST(DeepTrees, UnionChainOfOneHundredThousand) {
  exercise(left_chain<Union>(K::Union, 100000), 100000 * 50);
}

TEST(DeepTrees, ReleaseOfLongSetOperationChains) {
  { Expression e = left_chain<Union>(K::Union, 100000); }
  { Expression e = left_chain<Except>(K::Except, 100000); }
  // Alternating kinds are taken apart kind by kind.
  Expression e = select_of(num("0"));
  for (int i = 0; i < 20000; ++i) {
    e = i % 2 ? set_op<Union>(K::Union, std::move(e), select_of(num("1")))
              : set_op<Intersect>(K::Intersect, std::move(e), select_of(num("1")));
  }
}

TEST(DeepTrees, ReleaseLeavesRightOperandsIntact) {
  // Unlinking the chain must not lose the right operands of inner links.
  Expression chain = left_chain<Union>(K::Union, 3);
  Expression copy = chain;
  std::string before = expression_json(copy);
  Expression inner = std::move(chain.as<Union>().left);  // a chain of 2
  chain = Expression();
  EXPECT_EQ(inner.kind(), K::Union);
  EXPECT_EQ(inner.as<Union>().left.kind(), K::Union);
  EXPECT_EQ(inner.as<Union>().right, select_of(num("1")));
  EXPECT_EQ(expression_json(copy), before);
}

TEST(DeepTrees, AndOfTwoHundredThousandTerms) {
  Expression e = col("c0");
  for (int i = 1; i < 200000; ++i) e = bin(K::And, std::move(e), col("c"));
  exercise(std::move(e), 200000 * 50);
}

// A struct type of one field whose options hold `node`: a type that holds a
// node, as a recorded type may.
DataType struct_holding(Expression node) {
  StructField field;
  field.name = "f";
  field.options.push_back(std::move(node));
  DataType::Struct type;
  type.fields.push_back(std::move(field));
  return DataType(std::move(type));
}

TEST(DeepTrees, ReleaseThroughRecordsOfRecords) {
  // Each column holds the next one only through its recorded type (a struct
  // type whose field options hold a node): releasing the chain recurses
  // through the column's record, as deep as a chain of parentheses.
  Expression e = col("c");
  for (int i = 0; i < 100000; ++i) {
    Expression outer = col("c");
    outer.as<Column>().inferred_type = struct_holding(std::move(e));
    e = std::move(outer);
  }
  const Expression* inner = &e;
  for (int i = 0; i < 3; ++i) inner = &inner->as<Column>().inferred_type->get_if<DataType::Struct>()->fields[0].options[0];
  EXPECT_TRUE(inner->is(K::Column));
  // Released here.
}

TEST(DeepTrees, ReleaseThroughEnumerationPayloads) {
  // The same through nodes whose payload is itself a type (an enumeration,
  // not a record): its release checks the stack as a record's does.
  Expression e = col("c");
  for (int i = 0; i < 100000; ++i) e = Expression::make(K::DataType, struct_holding(std::move(e)));
  EXPECT_TRUE(e.is(K::DataType));
  // Released here.
}

TEST(DeepTrees, AssignmentFromInsideTheOldValue) {
  // A node given a node of its own subtree: the source is taken out before
  // the old value is released, so nothing is released twice or read after
  // its release (the sanitizer build checks both).
  Expression e = paren(paren(bin(K::And, col("a"), col("b"))));
  e = std::move(e.as<Paren>().this_.as<Paren>().this_);
  ASSERT_TRUE(e.is(K::And));
  e = std::move(e.as<BinaryOp>().right);
  EXPECT_EQ(e, col("b"));
  // The same through a list: an item of a SELECT replaces the SELECT.
  Expression s = select_of(num("1"));
  s = std::move(s.as<Select>().expressions[0]);
  EXPECT_EQ(s, num("1"));
}

TEST(DeepTrees, TenThousandNestedParentheses) {
  Expression e = num("1");
  for (int i = 0; i < 10000; ++i) e = paren(std::move(e));
  exercise(std::move(e), 10000 * 10);
}

}  // namespace
}  // namespace varilex

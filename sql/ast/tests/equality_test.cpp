// Equality, copy and the per-kind tables over every kind: the generated
// samples set every field of a kind's record to a non-default value.
#include <gtest/gtest.h>

#include "sql/ast/node_ops.h"
#include "sql/ast/tests/build.h"

namespace varilex::ast_samples {
Expression sample_node(ExpressionKind kind);
}

namespace varilex {
namespace {

using namespace ast_test;
using ast_samples::sample_node;

TEST(Equality, KindsDiffer) {
  EXPECT_NE(bin(K::Add, col("a"), col("b")), bin(K::Sub, col("a"), col("b")));
  EXPECT_EQ(bin(K::Add, col("a"), col("b")), bin(K::Add, col("a"), col("b")));
  EXPECT_NE(bin(K::Add, col("a"), col("b")), bin(K::Add, col("a"), col("c")));
  EXPECT_EQ(Expression(), Expression::empty(K::Null));
  EXPECT_NE(Expression(), Expression::empty(K::CurrentDate));
  EXPECT_NE(str("1"), num("1"));
}

TEST(Equality, SpanTakesNoPartForNamesButDoesForFunctions) {
  auto with_span = [](auto rec, std::uint64_t start) {
    rec.span = Span{start, start + 1, 1, start};
    return rec;
  };
  Identifier a = id("x"), b = id("x");
  EXPECT_EQ(Expression::make(with_span(a, 1)), Expression::make(with_span(b, 40)));
  Column c;
  c.name = id("c");
  EXPECT_EQ(Expression::make(with_span(c, 1)), Expression::make(with_span(c, 9)));
  EXPECT_EQ(Expression::make(with_span(Star{}, 1)), Expression::make(with_span(Star{}, 9)));
  CountFunc count;
  EXPECT_EQ(Expression::make(with_span(count, 1)), Expression::make(with_span(count, 9)));
  Function f;
  f.name = "f";
  EXPECT_NE(Expression::make(with_span(f, 1)), Expression::make(with_span(f, 9)));
  // A position is its four numbers; the offset unit takes no part.
  Function g = f;
  g.span = Span{1, 2, 1, 1, OffsetUnit::Char};
  EXPECT_EQ(Expression::make(with_span(f, 1)), Expression::make(g));
  // The rest of an identifier still counts.
  Identifier q = id("x", true);
  EXPECT_NE(Expression::make(q), Expression::make(id("x")));
}

TEST(Equality, CopyEqualsOriginalForEveryKind) {
  for (unsigned i = 0; i < kExpressionKindCount; ++i) {
    auto kind = static_cast<ExpressionKind>(i);
    Expression e = sample_node(kind);
    ASSERT_EQ(e.kind(), kind);
    Expression copy = e;
    EXPECT_EQ(copy, e) << kind_name(kind);
    EXPECT_EQ(expression_json(copy), expression_json(e)) << kind_name(kind);
    Expression moved = std::move(copy);
    EXPECT_EQ(moved, e) << kind_name(kind);
    EXPECT_TRUE(copy.is_null());
  }
}

TEST(Equality, SampleDiffersFromDefaultPayload) {
  // A record whose fields are all set differs from one with default fields:
  // every field takes part in equality (spans aside).
  Expression a = sample_node(K::Select), b = select_of(Expression());
  EXPECT_NE(a, b);
  Expression c = sample_node(K::Column);
  c.as<Column>().join_mark = false;
  EXPECT_NE(c, sample_node(K::Column));
  Expression d = sample_node(K::Column);
  d.as<Column>().span.reset();
  EXPECT_EQ(d, sample_node(K::Column));
}

TEST(Equality, JsonAndDebugFormsOfEveryKind) {
  for (unsigned i = 0; i < kExpressionKindCount; ++i) {
    auto kind = static_cast<ExpressionKind>(i);
    Expression e = sample_node(kind);
    std::string j = expression_json(e);
    std::string prefix = "{\"" + std::string(kind_key(kind)) + "\":";
    EXPECT_EQ(j.compare(0, prefix.size(), prefix), 0) << j;
    EXPECT_EQ(j.back(), '}');
    std::string d = expression_debug(e);
    EXPECT_EQ(d.compare(0, kind_name(kind).size() + 1, std::string(kind_name(kind)) + "("), 0) << d;
  }
}

TEST(Equality, DataEnumerationsCopyMoveAndCompare) {
  DataType::Array arr;
  arr.element_type = DataType(DataType::Int{});
  DataType a(std::move(arr));
  DataType copy = a;
  EXPECT_EQ(copy, a);
  DataType moved = std::move(copy);
  EXPECT_EQ(moved, a);
  EXPECT_EQ(copy.tag(), DataType::Tag::Boolean);  // a valid value without data
  EXPECT_NE(a, DataType(DataType::Tag::Date));
  DataType::Array other;
  other.element_type = DataType(DataType::Tag::Text);
  EXPECT_NE(a, DataType(std::move(other)));
  a = DataType(DataType::Tag::Uuid);
  EXPECT_EQ(a.get_if<DataType::Array>(), nullptr);
  EXPECT_EQ(a, DataType(DataType::Tag::Uuid));
}

// Types held in the value (a name and its lengths) and types on the heap
// (nested or with texts): each copy, move and assignment between any two of
// them leaves both sides whole and apart. `change` alters the record in
// place, so a copy that still shares it with its source shows.
TEST(Equality, DataTypesHeldInTheValueAndOnTheHeapCopyApart) {
  using T = DataType;
  struct Case {
    const char* name;
    T (*make)();
    void (*change)(T&);
  };
  const Case cases[] = {
      {"INT(11)", [] { return T(T::Int{11, false}); }, [](T& t) { t.get_if<T::Int>()->length = 12; }},
      {"DECIMAL(7,2)", [] { return T(T::Decimal{7, 2}); }, [](T& t) { t.get_if<T::Decimal>()->scale = 3; }},
      {"VARCHAR(20)", [] { return T(T::VarChar{20, true}); },
       [](T& t) { t.get_if<T::VarChar>()->parenthesized_length = false; }},
      {"TIMESTAMP(3) WITH TIME ZONE", [] { return T(T::Timestamp{3, true}); },
       [](T& t) { t.get_if<T::Timestamp>()->timezone = false; }},
      {"FLOAT(24)", [] { return T(T::Float{24, std::nullopt, false}); },
       [](T& t) { t.get_if<T::Float>()->precision = 53; }},
      {"ARRAY<INT>", [] { return T(T::Array{T(T::Int{}), std::nullopt}); },
       [](T& t) { t.get_if<T::Array>()->element_type = T(T::BigInt{}); }},
      {"custom", [] { return T(T::Custom{"a name longer than any short-string buffer"}); },
       [](T& t) { t.get_if<T::Custom>()->name += "!"; }},
      {"DATE", [] { return T(T::Tag::Date); }, nullptr},
  };
  for (const Case& a : cases) {
    SCOPED_TRACE(a.name);
    const T original = a.make();
    T copy = original;
    EXPECT_EQ(copy, original);
    if (a.change != nullptr) {
      a.change(copy);
      EXPECT_NE(copy, original);
      EXPECT_EQ(original, a.make());
    }
    T source = a.make();
    T moved = std::move(source);
    EXPECT_EQ(moved, original);
    EXPECT_EQ(source.tag(), T::Tag::Boolean);  // NOLINT(bugprone-use-after-move): a value without data
    const T& same = moved;
    moved = same;
    EXPECT_EQ(moved, original);
    for (const Case& b : cases) {
      SCOPED_TRACE(b.name);
      T target = b.make();
      target = original;
      EXPECT_EQ(target, original);
      if (a.change != nullptr) {
        a.change(target);
        EXPECT_EQ(original, a.make());
      }
      T taken = b.make();
      T given = a.make();
      taken = std::move(given);
      EXPECT_EQ(taken, original);
      EXPECT_EQ(given.tag(), T::Tag::Boolean);  // NOLINT(bugprone-use-after-move)
      if (&a != &b) {
        EXPECT_NE(b.make(), original);
      }
    }
  }
}

// A type assigned from a part of itself (a nullable's inner type, an
// array's element type) takes that part whole: the part lives in the record
// the assignment drops, so it is taken before the record goes.
TEST(Equality, DataTypeAssignedFromItsOwnPart) {
  using T = DataType;
  T nullable(T::Nullable{T(T::Decimal{7, 2})});
  nullable = std::move(nullable.get_if<T::Nullable>()->inner);
  EXPECT_EQ(nullable, T(T::Decimal{7, 2}));
  T array(T::Array{T(T::Custom{"a name longer than any short-string buffer"}), std::nullopt});
  array = std::move(array.get_if<T::Array>()->element_type);
  EXPECT_EQ(array, T(T::Custom{"a name longer than any short-string buffer"}));
  T nested(T::Array{T(T::Array{T(T::Int{}), std::nullopt}), std::nullopt});
  nested = nested.get_if<T::Array>()->element_type;
  EXPECT_EQ(nested, T(T::Array{T(T::Int{}), std::nullopt}));
}

TEST(Equality, DebugForm) {
  EXPECT_EQ(expression_debug(Expression()), "Null(Null)");
  EXPECT_EQ(expression_debug(ident("a")),
            R"(Identifier(Identifier { name: "a", quoted: false, trailing_comments: [], span: None }))");
  UnaryOp neg;
  neg.this_ = num("1");
  EXPECT_EQ(expression_debug(Expression::make(K::Neg, std::move(neg))),
            R"(Neg(UnaryOp { this: Literal(Number { value: "1" }), inferred_type: None }))");
}

}  // namespace
}  // namespace varilex

namespace varilex {
namespace {

using namespace ast_test;

Expression commented(Expression e, std::vector<std::string> comments) {
  Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(comments);
  return Expression::make(K::Annotated, std::move(a));
}

Expression with_comment(Expression e, std::string comment) {
  e.as<BinaryOp>().trailing_comments = std::vector<std::string>{std::move(comment)};
  return e;
}

// Compared for meaning, comments and their wrappers count for nothing, at
// any depth; anything else still does, and plain equality keeps seeing them.
TEST(Equality, SameIgnoringComments) {
  const Expression sum = bin(K::Add, col("a"), num("1"));
  struct Row {
    Expression left, right;
    bool same;
  };
  const Row rows[] = {
      {commented(col("a"), {"/* k */"}), col("a"), true},
      {col("a"), commented(commented(col("a"), {"/* j */"}), {"/* k */"}), true},
      {commented(col("a"), {"/* k */"}), commented(col("a"), {"/* j */"}), true},
      {with_comment(sum, "/* s */"), sum, true},
      {bin(K::Add, commented(col("a"), {"/* k */"}), num("1")), sum, true},
      {select_of(commented(sum, {"/* k */"})), select_of(sum), true},
      {commented(col("a"), {"/* k */"}), col("b"), false},
      {bin(K::Add, commented(col("a"), {"/* k */"}), num("2")), sum, false},
      {commented(num("1"), {"/* k */"}), str("1"), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(same_ignoring_comments(row.left, row.right), row.same) << expression_debug(row.left);
    EXPECT_EQ(same_ignoring_comments(row.right, row.left), row.same) << expression_debug(row.right);
  }
  EXPECT_NE(with_comment(sum, "/* s */"), sum);
  EXPECT_NE(commented(col("a"), {"/* k */"}), col("a"));
}

}  // namespace
}  // namespace varilex

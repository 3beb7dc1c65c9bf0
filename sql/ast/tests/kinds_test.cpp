#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"

namespace varilex {
namespace {

using K = ExpressionKind;

TEST(Kinds, KeysFollowTheRuleAlsoWhereItLooksOdd) {
  struct Case {
    K kind;
    const char* name;
    const char* key;
  } cases[] = {
      {K::Select, "Select", "select"},
      {K::AggregateFunction, "AggregateFunction", "aggregate_function"},
      {K::ILike, "ILike", "i_like"},
      {K::PropertyEQ, "PropertyEQ", "property_e_q"},
      {K::JSONBContainsAllTopKeys, "JSONBContainsAllTopKeys", "j_s_o_n_b_contains_all_top_keys"},
      {K::CurrentTimestampLTZ, "CurrentTimestampLTZ", "current_timestamp_l_t_z"},
      {K::MD5NumberLower64, "MD5NumberLower64", "m_d5_number_lower64"},
      {K::Int64, "Int64", "int64"},
      {K::XMLTable, "XMLTable", "x_m_l_table"},
      {K::ReturnStmt, "ReturnStmt", "return_stmt"},
      {K::Null, "Null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kind_name(c.kind), c.name);
    EXPECT_EQ(kind_key(c.kind), c.key) << c.name;
  }
}

TEST(Kinds, NumbersFollowDeclarationOrder) {
  EXPECT_EQ(kExpressionKindCount, 926u);
  struct Case {
    K kind;
    unsigned number;
  } cases[] = {{K::Literal, 0}, {K::Null, 2},      {K::Star, 6},         {K::Select, 8},
               {K::Paren, 421}, {K::Annotated, 422}, {K::ReturnStmt, 925}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<unsigned>(c.kind), c.number) << kind_name(c.kind);
}

TEST(Kinds, PayloadStorage) {
  int empty = 0;
  for (unsigned i = 0; i < kExpressionKindCount; ++i)
    if (payload_storage(static_cast<K>(i)) == PayloadStorage::Empty) ++empty;
  EXPECT_EQ(empty, 9);
  EXPECT_EQ(payload_storage(K::CurrentDate), PayloadStorage::Empty);
  EXPECT_EQ(payload_storage(K::Boolean), PayloadStorage::InPlace);
  EXPECT_EQ(payload_storage(K::Placeholder), PayloadStorage::InPlace);
  EXPECT_EQ(payload_storage(K::Select), PayloadStorage::Boxed);
  EXPECT_EQ(sizeof(Expression), 16u);
}

TEST(Kinds, SharedAndRenamedRecords) {
  EXPECT_TRUE(ast::PayloadTraits<ast::BinaryOp>::holds(K::And));
  EXPECT_TRUE(ast::PayloadTraits<ast::BinaryOp>::holds(K::Add));
  EXPECT_FALSE(ast::PayloadTraits<ast::BinaryOp>::holds(K::Not));
  EXPECT_TRUE(ast::PayloadTraits<ast::TruncateFunc>::holds(K::TruncFunc));
  EXPECT_TRUE(ast::PayloadTraits<ast::ArrayConstructor>::holds(K::ArrayFunc));
  EXPECT_TRUE(ast::PayloadTraits<ast::StructConstructor>::holds(K::StructFunc));
  EXPECT_TRUE(ast::PayloadTraits<ast::MapConstructor>::holds(K::MapFunc));
  EXPECT_TRUE(ast::PayloadTraits<ast::Cast>::holds(K::Cast));
  EXPECT_TRUE(ast::PayloadTraits<ast::Cast>::holds(K::SafeCast));
  EXPECT_TRUE(ast::PayloadTraits<ast::WindowSpec>::holds(K::Window));
  EXPECT_TRUE(ast::PayloadTraits<ast::Literal>::holds(K::Literal));
}

TEST(Kinds, PayloadAccessChecksTheKind) {
  ast::BinaryOp op;
  Expression e = Expression::make(K::Sub, std::move(op));
  EXPECT_NE(e.get_if<ast::BinaryOp>(), nullptr);
  EXPECT_EQ(e.get_if<ast::UnaryOp>(), nullptr);
  EXPECT_THROW(e.as<ast::Select>(), vantrel::InternalFailure);
  EXPECT_THROW(Expression::make(K::Not, ast::BinaryOp{}), vantrel::InternalFailure);
  EXPECT_THROW(Expression::empty(K::Select), vantrel::InternalFailure);
}

TEST(Kinds, RecordsFilledInTheirBlockOrHandedOver) {
  // Filled in place: the node holds exactly what was written through as<T>().
  Expression filled = Expression::make_default<ast::BinaryOp>(K::Eq);
  ASSERT_TRUE(filled.is(K::Eq));
  auto& op = filled.as<ast::BinaryOp>();
  EXPECT_TRUE(op.left.is_null());
  EXPECT_TRUE(op.right.is_null());
  op.left = Expression::make(ast::BooleanLiteral{true});
  op.right = Expression::make(ast::BooleanLiteral{false});
  ast::BinaryOp same;
  same.left = Expression::make(ast::BooleanLiteral{true});
  same.right = Expression::make(ast::BooleanLiteral{false});
  EXPECT_EQ(filled, Expression::make(K::Eq, ast::BinaryOp(same)));
  EXPECT_NE(filled, Expression::make(K::Neq, ast::BinaryOp(same)));

  // A record passed without std::move is copied: the caller's stays whole.
  ast::Identifier name;
  name.name = "kept";
  Expression copied = Expression::make(K::Identifier, name);
  EXPECT_EQ(name.name, "kept");
  EXPECT_EQ(copied.as<ast::Identifier>().name, "kept");
  const ast::Identifier& constant = name;
  EXPECT_EQ(Expression::make(constant).as<ast::Identifier>().name, "kept");
  EXPECT_EQ(Expression::make(std::move(name)).as<ast::Identifier>().name, "kept");

  // Records held inside the node and the kind check work the same way.
  Expression flag = Expression::make_default<ast::BooleanLiteral>(K::Boolean);
  EXPECT_FALSE(flag.as<ast::BooleanLiteral>().value);
  EXPECT_THROW(Expression::make_default<ast::BinaryOp>(K::Not), vantrel::InternalFailure);
  EXPECT_THROW(Expression::make_default<ast::Select>(K::Column), vantrel::InternalFailure);
}

TEST(Kinds, RecordsConstructedInTheirBlock) {
  using L = ast::Literal;
  // Longer than any short-string buffer: a text moved wrong shows.
  const std::string long_text(40, '7');
  Expression number = Expression::emplace<L>(K::Literal, L::Number{long_text});
  ASSERT_TRUE(number.is(K::Literal));
  ASSERT_NE(number.as<L>().get_if<L::Number>(), nullptr);
  EXPECT_EQ(number.as<L>().get_if<L::Number>()->value, long_text);
  EXPECT_EQ(number.as<L>().get_if<L::String>(), nullptr);
  // The same literal as one built apart and moved in.
  EXPECT_EQ(number, Expression::make(K::Literal, L(L::Number{long_text})));
  EXPECT_NE(number, Expression::make(K::Literal, L(L::String{long_text})));

  Expression text = Expression::emplace<L>(K::Literal, L::String{"it's"});
  EXPECT_EQ(text.as<L>().get_if<L::String>()->value, "it's");

  // The literal builders construct theirs in place too.
  EXPECT_EQ(number_literal(long_text), Expression::make(K::Literal, L(L::Number{long_text})));
  EXPECT_EQ(string_literal("it's"), Expression::make(K::Literal, L(L::String{"it's"})));
  EXPECT_EQ(string_literal(""), Expression::make(K::Literal, L(L::String{""})));
  EXPECT_NE(string_literal("1"), Expression::make(K::Literal, L(L::Number{"1"})));

  // From a view into a longer text (as a token's text is): exactly the
  // viewed characters, long or short, and the variant the builder names.
  const std::string source = "x = " + long_text + " AND y = 'ab'";
  const std::string_view number_view = std::string_view(source).substr(4, long_text.size());
  EXPECT_EQ(number_literal_of(number_view), Expression::make(K::Literal, L(L::Number{long_text})));
  EXPECT_EQ(number_literal_of(std::string_view(source).substr(4, 2)), number_literal("77"));
  EXPECT_EQ(string_literal_of(std::string_view(source).substr(source.size() - 3, 2)), string_literal("ab"));
  EXPECT_EQ(string_literal_of(std::string_view()), string_literal(""));
  EXPECT_NE(string_literal_of(number_view), number_literal(long_text));

  // Records held inside the node, and the kind check.
  Expression flag = Expression::emplace<ast::BooleanLiteral>(K::Boolean, true);
  EXPECT_TRUE(flag.as<ast::BooleanLiteral>().value);
  EXPECT_EQ(flag, Expression::make(ast::BooleanLiteral{true}));
  EXPECT_THROW(Expression::emplace<L>(K::Column, L::Number{"1"}), vantrel::InternalFailure);
}

TEST(Kinds, LiteralValueLivesInTheLiteral) {
  using L = ast::Literal;
  // Longer than any short-string buffer, so that a text copied or moved wrong
  // shows as a wrong value or a double release.
  const std::string long_text(100, 'x');
  L text(L::String{long_text});
  L triple(L::TripleQuotedString{{"abc", '\''}});

  L copied(text);
  ASSERT_NE(copied.get_if<L::String>(), nullptr);
  EXPECT_EQ(copied.get_if<L::String>()->value, long_text);
  EXPECT_EQ(text.get_if<L::String>()->value, long_text);
  EXPECT_EQ(copied.get_if<L::Number>(), nullptr);
  EXPECT_EQ(copied, text);

  L moved(std::move(copied));
  EXPECT_EQ(moved.get_if<L::String>()->value, long_text);

  // Assignment across variants ends the old value and takes the new one.
  moved = triple;
  EXPECT_EQ(moved.tag(), L::Tag::TripleQuotedString);
  ASSERT_NE(moved.get_if<L::TripleQuotedString>(), nullptr);
  EXPECT_EQ(moved.get_if<L::TripleQuotedString>()->value, std::make_pair(std::string("abc"), '\''));
  EXPECT_EQ(moved.get_if<L::String>(), nullptr);
  EXPECT_NE(moved, text);
  moved = std::move(text);
  EXPECT_EQ(moved.get_if<L::String>()->value, long_text);
  const L& same = moved;
  moved = same;
  EXPECT_EQ(moved.get_if<L::String>()->value, long_text);

  // A default literal is an empty string; a node copies and compares its literal.
  EXPECT_EQ(L().get_if<L::String>()->value, "");
  Expression node = Expression::make(K::Literal, L(L::Number{"42"}));
  Expression node_copy = node;
  EXPECT_EQ(node_copy.as<L>().get_if<L::Number>()->value, "42");
  EXPECT_EQ(node_copy, node);
  EXPECT_NE(node_copy, Expression::make(K::Literal, L(L::String{"42"})));
}

TEST(Kinds, LiteralVariantBuiltInTheLiteral) {
  using L = ast::Literal;
  // A variant built in the literal from its fields holds exactly those
  // fields, under its own tag, and copies, moves and ends like one built
  // apart and moved in (a long text shows a wrong move or a double release).
  const std::string long_text(60, 'q');
  std::string source = long_text;
  L number(std::in_place_type<L::Number>, std::move(source));
  EXPECT_EQ(number.tag(), L::Tag::Number);
  ASSERT_NE(number.get_if<L::Number>(), nullptr);
  EXPECT_EQ(number.get_if<L::Number>()->value, long_text);
  EXPECT_EQ(number.get_if<L::String>(), nullptr);
  EXPECT_EQ(number, L(L::Number{long_text}));

  const std::string_view view = long_text;
  L text(std::in_place_type<L::String>, std::string(view.substr(2, 5)));
  EXPECT_EQ(text, L(L::String{"qqqqq"}));
  EXPECT_NE(text, L(L::Number{"qqqqq"}));

  // A variant of two fields.
  L triple(std::in_place_type<L::TripleQuotedString>, std::make_pair(long_text, '"'));
  EXPECT_EQ(triple, L(L::TripleQuotedString{{long_text, '"'}}));

  L copied(number);
  L moved(std::move(number));
  EXPECT_EQ(copied, moved);
  moved = triple;
  EXPECT_EQ(moved, triple);
  EXPECT_EQ(copied.get_if<L::Number>()->value, long_text);
}

TEST(Kinds, TakeLeavesNull) {
  ast::Paren p;
  p.this_ = Expression::make(ast::BooleanLiteral{true});
  Expression moved = p.this_.take();
  EXPECT_TRUE(p.this_.is_null());
  EXPECT_EQ(moved.as<ast::BooleanLiteral>().value, true);
}

}  // namespace
}  // namespace varilex

// Predicates, accessors and display forms of nodes.
#include <gtest/gtest.h>

#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/tests/build.h"

namespace varilex::ast_samples {
// Declared by hand, so this signature must keep matching the definition the linker finds. The
// sweeps below call it with numbers from 0 to kExpressionKindCount - 1, which means it has to
// return a node for each kind.
Expression sample_node(ExpressionKind kind);
}

namespace varilex {
namespace {

using namespace ast_test;

// The arguments are taken by value and moved into the record, so a temporary is never copied. No
// kind is passed to make, as it follows from the record type.
Expression alias_of(Expression e, std::string name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = id(std::move(name));
  return Expression::make(std::move(a));
}
Expression annotated(Expression e) {
  Annotated a;
  a.this_ = std::move(e);
  return Expression::make(std::move(a));
}
// Writes the type straight into the record instead of calling set_inferred_type, so that the tests
// of reading a type do not depend on the setter.
Expression typed_col(std::string name) {
  Column c;
  c.name = id(std::move(name));
  c.inferred_type = DataType(DataType::Tag::Date);
  return Expression::make(std::move(c));
}

TEST(NodeOps, IsStatement) {
  int statements = 0;
  for (unsigned i = 0; i < kExpressionKindCount; ++i)
    statements += is_statement(ast_samples::sample_node(static_cast<ExpressionKind>(i)));
  // Each true result adds 1. The total shifts when a kind starts or stops counting as a statement,
  // and also when a sample changes what it wraps, since the answer for a wrapper can depend on its
  // child.
  EXPECT_EQ(statements, 83);
  EXPECT_TRUE(is_statement(alias_of(select_of(num("1")), "q")));
  // The same select counts as a statement under an alias but not inside parentheses.
  EXPECT_FALSE(is_statement(paren(select_of(num("1")))));
  // Two wrappers deep: the check has to pass through the annotation and then the alias to reach
  // the Insert.
  EXPECT_TRUE(is_statement(annotated(alias_of(Expression::make(Insert{}), "i"))));
  EXPECT_TRUE(is_statement(Expression::wrap(K::ReturnStmt, num("1"))));
  EXPECT_TRUE(is_statement(Expression::make(AnalyzeDelete{})));
  EXPECT_FALSE(is_statement(col("a")));
}

TEST(NodeOps, InferredType) {
  // The type sits on the column, not on the parentheses, so a non-null result shows that the
  // lookup goes through them.
  EXPECT_NE(inferred_type_of(paren(typed_col("a"))), nullptr);
  EXPECT_EQ(inferred_type_of(num("1")), nullptr);
  UnaryFunc u;
  u.this_ = num("1");
  u.inferred_type = DataType(DataType::Tag::Date);
  // u is passed without std::move, so both nodes carry the same typed record and only the kind can
  // make the results differ.
  EXPECT_EQ(inferred_type_of(Expression::make(K::Int64, u)), nullptr);  // later kinds are not covered
  EXPECT_NE(inferred_type_of(Expression::make(K::Upper, u)), nullptr);

  Expression lit = num("1");
  // A literal accepts the call without throwing and still equals a fresh one afterwards.
  set_inferred_type(lit, DataType(DataType::Tag::Date));
  EXPECT_EQ(lit, num("1"));
  Expression c = typed_col("a");
  // The column already has Date, so reading Uuid back shows that a second call replaces the type
  // rather than keeping the first.
  set_inferred_type(c, DataType(DataType::Tag::Uuid));
  ASSERT_NE(inferred_type_of(c), nullptr);
  EXPECT_EQ(inferred_type_of(c)->tag(), DataType::Tag::Uuid);
  Expression p = paren(col("b"));
  set_inferred_type(p, DataType(DataType::Tag::Json));
  // Read from the child record directly: the setter must have passed the type through the
  // parentheses to the column.
  EXPECT_EQ(p.as<Paren>().this_.as<Column>().inferred_type->tag(), DataType::Tag::Json);
}

TEST(NodeOps, InferredTypeBelongsToItsNode) {
  // A type that nests another (held apart from the node's block) and a
  // plain one: a copy of the node has a type of its own, and typing the
  // copy anew leaves the original as it was.
  const DataType nested(DataType::Array{DataType(DataType::Tag::Date), {}});
  for (const DataType& type : {nested, DataType(DataType::Tag::Uuid)}) {
    Expression original = col("a");
    set_inferred_type(original, type);
    Expression copy = original;
    ASSERT_NE(inferred_type_of(copy), nullptr);
    EXPECT_EQ(*inferred_type_of(copy), type);
    // Compares addresses, not types: equal pointers would mean that both nodes share one type, and
    // retyping the copy would then change the original.
    EXPECT_NE(inferred_type_of(copy), inferred_type_of(original));
    set_inferred_type(copy, DataType(DataType::Tag::Json));
    EXPECT_EQ(*inferred_type_of(original), type);
    EXPECT_EQ(inferred_type_of(copy)->tag(), DataType::Tag::Json);
    // Moving the node carries the type along and leaves nothing behind.
    Expression moved = std::move(original);
    EXPECT_EQ(*inferred_type_of(moved), type);
  }
}

TEST(NodeOps, InferredTypeCoversExactlyTheEarlyKindsWithTheField) {
  // Every sample records a type wherever its record has the field.
  int covered = 0;
  for (unsigned i = 0; i < kExpressionKindCount; ++i)
    covered += inferred_type_of(ast_samples::sample_node(static_cast<ExpressionKind>(i))) != nullptr;
  // Catches a kind gained or lost, but one of each in the same change would cancel out and leave
  // the total as it is.
  EXPECT_EQ(covered, 209);
}

TEST(NodeOps, OutputName) {
  Literal lit(Literal::String{"abc"});
  struct Case {
    Expression e;
    const char* name;
  };
  std::vector<Case> cases;
  // The table qualifier "t" is not part of the output name.
  cases.push_back({col("c", std::string("t")), "c"});
  cases.push_back({ident("Q", true), "Q"});
  cases.push_back({str("abc"), "abc"});
  cases.push_back({alias_of(num("1"), "x"), "x"});
  cases.push_back({Expression::make(Star{}), "*"});
  cases.push_back({Expression::make(Subquery{}), ""});
  // Unlike the inferred type, the name is not looked up through parentheses.
  cases.push_back({paren(col("c")), ""});
  for (const auto& c : cases) EXPECT_EQ(output_name(c.e), c.name) << expression_debug(c.e);
  Subquery s;
  s.alias = id("sq");
  EXPECT_EQ(output_name(Expression::make(std::move(s))), "sq");
}

// VALUES (1, 2, 3) AS v("X", y): a short alias list names the first
// columns only; the rest keep the names the engine gives them by place
// (PostgreSQL from column1, DuckDB from col0).
TEST(NodeOps, ValuesColumnNames) {
  Values v;
  v.column_aliases.push_back(id("X", true));
  v.column_aliases.push_back(id("y"));
  struct Case {
    DialectType dialect;
    std::size_t i;
    const char* name;
    bool quoted;
  };
  // The index counts from 0 and goes past the two aliases: index 2 gives column3 in PostgreSQL (2
  // + 1) but col2 in DuckDB. Index 9 also checks a number that grows to two digits in one of them.
  const Case cases[] = {{DialectType::PostgreSQL, 0, "X", true},       {DialectType::PostgreSQL, 1, "y", false},
                        {DialectType::PostgreSQL, 2, "column3", false}, {DialectType::PostgreSQL, 9, "column10", false},
                        {DialectType::DuckDB, 0, "X", true},            {DialectType::DuckDB, 2, "col2", false},
                        {DialectType::DuckDB, 9, "col9", false}};
  for (const auto& c : cases) {
    const Identifier name = values_column_name(v, c.i, c.dialect);
    EXPECT_EQ(name.name, c.name) << c.i;
    EXPECT_EQ(name.quoted, c.quoted) << c.i;
    EXPECT_EQ(values_column_text(v, c.i, c.dialect), c.name) << c.i;
  }
}

TEST(NodeOps, TrailingComments) {
  BinaryOp op;
  op.trailing_comments = std::vector<std::string>{"x", "y"};
  // The views point into the node: it has to outlive them.
  const Expression eq_node = Expression::make(K::Eq, op);
  auto eq = trailing_comments_of(eq_node);
  ASSERT_EQ(eq.size(), 2u);
  EXPECT_EQ(eq[1], "y");
  // The record still holds "x" and "y" here, so the empty result comes from the kind alone.
  EXPECT_TRUE(trailing_comments_of(Expression::make(K::Match, op)).empty());
  EXPECT_TRUE(trailing_comments_of(Expression::make(K::NullSafeEq, op)).empty());
  Paren p;
  p.trailing_comments = std::vector<std::string>{"p"};
  // The temporary node lives until the end of the full expression, so its size may be read here,
  // but the views must not be kept.
  EXPECT_EQ(trailing_comments_of(Expression::make(std::move(p))).size(), 1u);
  EXPECT_TRUE(trailing_comments_of(num("1")).empty());
}

TEST(NodeOps, KeywordLookups) {
  EXPECT_EQ(pseudocolumn_kind_from_keyword("rownum"), PseudocolumnType::Rownum);
  EXPECT_EQ(pseudocolumn_kind_from_keyword("Object_Value"), PseudocolumnType::ObjectValue);
  // The two bytes are the UTF-8 form of U+0131, whose upper case is a plain I, so an ASCII-only
  // case fold would miss this match. The literal is split because "d" would otherwise be read as a
  // further hex digit of the escape.
  EXPECT_EQ(pseudocolumn_kind_from_keyword("object_\xC4\xB1" "d"), PseudocolumnType::ObjectId);  // dotless i
  EXPECT_EQ(pseudocolumn_kind_from_keyword("row_num"), std::nullopt);
  EXPECT_EQ(pseudocolumn_kind_from_keyword(""), std::nullopt);
  EXPECT_EQ(unsigned_int_type_code("ubigint"), DataType::Tag::UInt64);
  EXPECT_EQ(unsigned_int_type_code("UTinyInt"), DataType::Tag::UInt8);
  EXPECT_EQ(unsigned_int_type_code("uhugeint"), DataType::Tag::UInt128);
  EXPECT_EQ(unsigned_int_type_code("uint"), std::nullopt);
  EXPECT_EQ(unsigned_int_type_code(""), std::nullopt);
}

TEST(NodeOps, SelectBuilders) {
  Select s;
  s.from = From{};
  s.from->expressions.push_back(col("old1"));
  s.from->expressions.push_back(col("old2"));
  // The select is moved in and assigned back from the result. Both old entries must go, leaving
  // one source rather than three.
  s = select_set_from(std::move(s), col("t"));
  ASSERT_TRUE(s.from.has_value());
  ASSERT_EQ(s.from->expressions.size(), 1u);
  EXPECT_EQ(s.from->expressions[0], col("t"));
  s = select_push_projection(std::move(s), col("a"));
  s = select_push_projection(std::move(s), col("b"));
  ASSERT_EQ(s.expressions.size(), 2u);
  EXPECT_EQ(s.expressions[1], col("b"));
}

TEST(Display, Expressions) {
  Column c;
  c.name = id("c");
  c.table = id("T", true);
  struct Case {
    Expression e;
    const char* text;
  };
  std::vector<Case> cases;
  // Quotes follow each identifier's own flag, so the table has them and the column does not.
  cases.push_back({Expression::make(std::move(c)), "\"T\".c"});
  cases.push_back({Expression::make(BooleanLiteral{false}), "FALSE"});
  cases.push_back({Expression(), "NULL"});
  cases.push_back({select_of(num("1")), "SELECT ..."});
  cases.push_back({Expression::make(Star{}), "*"});
  // The inner quote is not doubled: this text is for display and would not parse back as SQL.
  cases.push_back({str("it's"), "'it's'"});
  // The second field of the pair is the quote character, written three times on each side.
  cases.push_back({Expression::make(Literal(Literal::TripleQuotedString{{"x", '"'}})), "\"\"\"x\"\"\""});
  cases.push_back({Expression::make(Literal(Literal::Date{"2020-01-01"})), "DATE '2020-01-01'"});
  cases.push_back({Expression::make(Literal(Literal::DollarString{"b"})), "$$b$$"});
  cases.push_back({Expression::make(Literal(Literal::HexNumber{"FF"})), "0xFF"});
  for (const auto& k : cases) EXPECT_EQ(fmt_expression(k.e), k.text);
  EXPECT_EQ(fmt_expression(paren(num("1"))), expression_debug(paren(num("1"))));
}

TEST(Display, Identifiers) {
  Identifier q = id("a\"b", true);
  std::string out;
  fmt_identifier(q, out);
  // The display form only wraps the name, while render_identifier doubles the inner quote so that
  // the result is a valid quoted identifier.
  EXPECT_EQ(out, "\"a\"b\"");
  EXPECT_EQ(render_identifier(q), "\"a\"\"b\"");
  EXPECT_EQ(render_identifier(id("plain")), "plain");
}

}  // namespace
}  // namespace varilex

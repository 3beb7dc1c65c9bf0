// The output primitives and text helpers, on their own (no SQL parsed).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {
namespace {

// Settings other than the target and the keyword case keep their GeneratorConfig defaults, so a
// test built on this varies just those two.
Generator generator_for(DialectType target, bool upper = true) {
  auto c = std::make_shared<GeneratorConfig>();
  c->dialect = target;
  c->upper_keywords = upper;
  return Generator(std::move(c));
}

TEST(GeneratorPrimitives, CommentsAreDefusedBlockComments) {
  struct Row {
    const char* stored;
    const char* written;
  };
  const Row rows[] = {
      {"-- note", "/* note */"},
      {"/*x*/", "/* x */"},
      {"/* a */ b */", "/* a * / b */"},
      {"/* a /* b */", "/* a / * b */"},
      {"/* padded */", "/* padded */"},
      {"x", "/* x */"},
      {"--", ""},
      {"/**/", ""},
      {"   ", ""},
      {"-- a */ DROP TABLE t; /*", "/* a * / DROP TABLE t; / * */"},
  };
  for (const auto& r : rows) {
    // Output accumulates in a generator, so each row needs a fresh one for its text to be compared
    // whole.
    Generator g = new_generator();
    write_comment(g, r.stored);
    EXPECT_EQ(g.output, r.written) << r.stored;
  }
}

TEST(GeneratorPrimitives, KeywordCaseAndIndent) {
  Generator lower = generator_for(kNoDialect, false);
  write_keyword(lower, "LEFT OUTER JOIN_2");
  EXPECT_EQ(lower.output, "left outer join_2");
  Generator upper = generator_for(kNoDialect);
  write_keyword(upper, "LEFT OUTER JOIN");
  // Three levels at the default width add six spaces, two per level, after the keyword already in
  // the output.
  upper.indent_level = 3;
  write_indent(upper);
  EXPECT_EQ(upper.output, "LEFT OUTER JOIN      ");
}

TEST(GeneratorPrimitives, NameCaseOverLongText) {
  // Longer than any one piece the case conversion appends: every byte
  // converted, none lost or repeated at the joins.
  std::string mixed;
  // Each round adds 11 bytes, so seven give 77. The last two bytes are an upper-case letter in
  // UTF-8 that has a lower-case form, yet it stays the same in both expected texts: only ASCII
  // letters change case.
  for (int i = 0; i < 7; ++i) mixed += "Ab_Cd-9eF\xc3\x89";
  std::string lowered, uppered;
  for (int i = 0; i < 7; ++i) {
    lowered += "ab_cd-9ef\xc3\x89";
    uppered += "AB_CD-9EF\xc3\x89";
  }
  // Guards the test itself: if the sample were shortened to 64 bytes or less, the joins between
  // pieces might no longer be exercised.
  ASSERT_GT(mixed.size(), 64u);
  struct Row {
    FunctionNameCase name_case;
    const std::string& written;
  };
  const Row rows[] = {
      {FunctionNameCase::Upper, uppered},
      {FunctionNameCase::Lower, lowered},
      {FunctionNameCase::AsWritten, mixed},
  };
  for (const auto& r : rows) {
    auto c = std::make_shared<GeneratorConfig>();
    c->function_name_case = r.name_case;
    Generator g(std::move(c));
    write_function_name(g, mixed);
    EXPECT_EQ(g.output, r.written) << static_cast<int>(r.name_case);
  }
  Generator lower = generator_for(kNoDialect, false);
  write_keyword(lower, mixed);
  EXPECT_EQ(lower.output, lowered);
  // The keyword switch is not symmetric. Off, it lowers the text; on, it writes the text as given
  // and does not raise it, so callers must pass keywords already in upper case.
  Generator upper = generator_for(kNoDialect);
  write_keyword(upper, mixed);
  EXPECT_EQ(upper.output, mixed);
}

// A value comes back only for a whole decimal number that fits 64 signed bits. One past the
// maximum gives nullopt instead of wrapping, while the minimum is accepted although its digits
// without the sign would not fit. A lone sign, a fraction, an exponent and a hex prefix give
// nullopt too.
TEST(GeneratorPrimitives, NumberLiteralValue) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Row rows[] = {
      {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN}, {"-5", -5}, {"+7", 7}, {"1.5", std::nullopt},
      {"1e3", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& r : rows) {
    Expression e = Expression::make(ast::Literal(ast::Literal::Number{r.text}));
    EXPECT_EQ(number_literal_value(e), r.value) << r.text;
  }
  // Digits inside a string literal do not count as a number: the kind of literal decides, not its
  // text.
  EXPECT_EQ(number_literal_value(Expression::make(ast::Literal(ast::Literal::String{"5"}))), std::nullopt);
}

// The result is the escaped body without surrounding quotes, which is why an empty body stays
// empty. For Snowflake a\b'c gets a backslash before both the backslash and the quote.
TEST(GeneratorPrimitives, RoutineBodyEscaping) {
  EXPECT_EQ(escape_string_backslash(DialectType::Snowflake, "a\\b'c"), "a\\\\b\\'c");
  EXPECT_EQ(escape_string_backslash(DialectType::MySQL, "a\\b'c"), "a\\b\\'c");
  // A backslash does not escape a quote in a standard-conforming string.
  EXPECT_EQ(escape_string_backslash(DialectType::PostgreSQL, "a\\b'c"), "a\\b''c");
  EXPECT_EQ(escape_string_backslash(DialectType::PostgreSQL, ""), "");
}

TEST(GeneratorPrimitives, StringLiteralEscapesPerTarget) {
  struct Row {
    DialectType target;
    // Held as a std::string because the Snowflake row starts with a NUL byte, which would end a C
    // string before its first character.
    std::string text;
    const char* written;
  };
  const Row rows[] = {
      {kNoDialect, "O'Brien", "'O''Brien'"},
      {DialectType::PostgreSQL, "a\\b\nc", "'a\\b\nc'"},
      // Redshift reads a backslash as an escape: a trailing one is doubled,
      // or it would escape the closing quote.
      {DialectType::Redshift, "O'B\\", "'O\\'B\\\\'"},
      {DialectType::Doris, "O'B\\\n", "'O''B\\\\\\n'"},
      {DialectType::MySQL, "O'B\\\n\t\r", "'O''B\\\\\\n\\t\\r'"},
      {DialectType::Hive, "O'B", "'O\\'B'"},
      // Bytes past ASCII and DEL need no escape outside ClickHouse.
      {DialectType::Spark, "caf\xc3\xa9 \x7f'x\\", "'caf\xc3\xa9 \x7f\\'x\\\\'"},
      {kNoDialect, "\xe2\x80\x99\\\x7f", "'\xe2\x80\x99\\\x7f'"},
      {DialectType::Drill, "a\\'", "'a\\\\'''"},
      {DialectType::Snowflake, std::string("\0\b\f\a", 4), "'\\x00\\b\\f\a'"},
      {DialectType::BigQuery, "\a\v'", "'\\a\\v\\''"},
      {DialectType::ClickHouse, "\x01\x7f" "\xc3\xa9'", "'\\x01\\x7F\xc3\xa9'''"},
      {DialectType::ClickHouse, "\xc2\x85", "'\\x85'"},
  };
  for (const auto& r : rows) {
    Generator g = generator_for(r.target);
    write_string_literal(g, r.text);
    EXPECT_EQ(g.output, r.written) << dialect_type_name(r.target) << " " << r.text;
  }
}

TEST(GeneratorPrimitives, UnsupportedLevels) {
  // At these levels reporting never fails by itself, not even at 2, where the failure comes only
  // once the whole part is written. The message is kept raw in the list, while its copy in the
  // output is split like any other comment.
  for (std::uint8_t level : {0, 1, 2}) {
    auto c = std::make_shared<GeneratorConfig>();
    c->unsupported_level = level;
    Generator g(std::move(c));
    ASSERT_TRUE(report_unsupported_inline(g, "a */ b").ok());
    EXPECT_EQ(g.output, "/* a * / b */");
    ASSERT_TRUE(report_unsupported(g, "c").ok());
    EXPECT_EQ(g.unsupported_messages, (std::vector<std::string>{"a */ b", "c"}));
  }
  // Level 3 turns the report itself into the error, and the inline form must then leave no comment
  // behind in the output.
  auto c = std::make_shared<GeneratorConfig>();
  c->unsupported_level = 3;
  Generator g(std::move(c));
  auto r = report_unsupported_inline(g, "nope");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(to_string(r.error()), "Generation error: nope");
  EXPECT_EQ(g.output, "");
}

// The caller's generator differs from the defaults in case, layout and target, so a setting that
// leaked into the flat text would show.
TEST(GeneratorPrimitives, FlatRenderingUsesDefaultsAndKeepsReports) {
  auto c = std::make_shared<GeneratorConfig>();
  c->upper_keywords = false;
  c->pretty = true;
  c->dialect = DialectType::TSQL;
  Generator g(std::move(c));
  ast::Paren p;
  p.this_ = Expression::empty(ExpressionKind::Null);
  auto text = render_expression_flat(g, Expression::make(ExpressionKind::Paren, std::move(p)));
  ASSERT_TRUE(text.ok());
  // Upper-case keywords and no line breaks, whatever the caller's layout.
  EXPECT_EQ(*text, "(NULL)");
  // The flat text is handed back as a value; the caller decides where it goes, so its own output
  // must stay untouched.
  EXPECT_TRUE(g.output.empty());
  // A bare join cannot be written as an expression, so a placeholder comes out. The report made
  // during the flat rendering must reach the caller's list, or the caller would not know that
  // something was dropped.
  auto joined = render_expression_flat(g, Expression::make(ExpressionKind::Join, ast::Join{}));
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(*joined, "/* unsupported expression */");
  EXPECT_EQ(g.unsupported_messages, (std::vector<std::string>{"unsupported expression"}));
}

TEST(GeneratorPrimitives, PendingKindsFailByName) {
  Generator g = new_generator();
  auto r = no_writer_yet(g, ExpressionKind::Merge);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "no writer yet for Merge");
  // A kind that gains a writer has to move from one count to the other; if it is counted twice or
  // not at all, the sum misses 926.
  EXPECT_EQ(kKindsWithWriter + kKindsWithoutWriterYet + 52, 926u);
}

}  // namespace
}  // namespace varilex

// Long and deeply nested input: operator chains of 200,000 terms parse in
// loops (AND and OR chains come back balanced), nesting beyond the
// configured depth fails with the guard error, and nothing overflows the
// stack.
#include <gtest/gtest.h>

#include "sql/ast/node_ops.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/tests/expr_fixture.h"
#include "sql/support/stack_probe.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

using namespace testing;

std::string chain(std::string_view op, int terms) {
  std::string sql = "x0";
  for (int i = 1; i < terms; ++i) {
    sql += ' ';
    sql += op;
    sql += " x";
    sql += std::to_string(i % 10);
  }
  return sql;
}

// Depth of the tree along AND/OR/Add links, with an explicit stack.
std::size_t link_depth(const Expression& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Expression*, std::size_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    auto [e, d] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, d);
    if (const auto* op = e->get_if<ast::BinaryOp>()) {
      pending.push_back({&op->left, d + 1});
      pending.push_back({&op->right, d + 1});
    }
  }
  return deepest;
}

ParseResult<Expression> parse_unlimited(const std::string& sql) {
  Parser p = parser_for(sql, "", ComplexityGuardOptions::unlimited());
  auto r = parse_expression(p);
  if (r.ok()) {
    EXPECT_TRUE(p.at_end());
  }
  return r;
}

TEST(DeepInput, LongBooleanChainsAreBalanced) {
  for (std::string_view op : {"AND", "OR"}) {
    auto r = parse_unlimited(chain(op, 200000));
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_LE(link_depth(*r), 20u) << op;
  }
}

TEST(DeepInput, LongArithmeticChainParsesInALoop) {
  auto r = parse_unlimited(chain("+", 200000));
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_TRUE(r->is(ExpressionKind::Add));
  EXPECT_EQ(link_depth(*r), 200000u);
}

std::string repeated(std::string_view unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

TEST(DeepInput, NestingStopsAtTheConfiguredDepth) {
  ComplexityGuardOptions limits;
  limits.max_parser_depth = 50;
  for (const std::string& sql : {repeated("(", 100) + "1" + repeated(")", 100), repeated("- ", 100) + "1",
                                 repeated("NOT ", 100) + "1", repeated("x[", 100) + "1" + repeated("]", 100)}) {
    Parser p = parser_for(sql, "", limits);
    auto r = parse_expression(p);
    ASSERT_FALSE(r.ok()) << sql.substr(0, 20);
    EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 51 exceeds configured limit 50") << sql.substr(0, 20);
  }
}

// The innermost operand takes one unit of depth whatever it is and whatever
// follows it: a column or a literal alone, or with an operator or a comma
// after it, meets the depth limit exactly where "1 ^ 2" does, including
// where the operand's own unit is the one that passes the limit.
TEST(DeepInput, TheInnermostOperandCountsAgainstTheDepthLimitAsAnyOther) {
  ComplexityGuardOptions limits;
  limits.max_parser_depth = 20;
  auto outcome = [&limits](const std::string& sql) {
    Parser p = parser_for(sql, "", limits);
    auto r = parse_expression(p);
    return r.ok() ? std::string("ok") : r.error().message;
  };
  using Shape = std::string (*)(const std::string&, int);
  const Shape shapes[] = {
      [](const std::string& inner, int n) { return repeated("(", n) + inner + repeated(")", n); },
      [](const std::string& inner, int n) { return repeated("- ", n) + inner; },
      [](const std::string& inner, int n) { return repeated("a = (", n) + inner + repeated(")", n); },
      [](const std::string& inner, int n) { return repeated("f(", n) + inner + repeated(")", n); },
  };
  const std::string operands[] = {"1", "'s'", "x", "t.x", "x AND y", "t.x + 2", "x, 2", "'s' = 1"};
  for (Shape shape : shapes) {
    bool failed = false, passed = false;
    for (int n = 1; n <= 25; ++n) {
      const std::string expected = outcome(shape("1 ^ 2", n));
      (expected == "ok" ? passed : failed) = true;
      for (const std::string& operand : operands) EXPECT_EQ(outcome(shape(operand, n)), expected) << shape(operand, n);
    }
    // The nestings reach past the limit.
    EXPECT_TRUE(failed && passed) << shape("x", 1);
  }
}

// A comparison of two plain operands after AND or OR, and the numbers and
// strings of an IN list, are read by shorter paths when no comment is on
// their tokens. A comment sends the same text the full way: both must take
// the same steps and meet the depth limit at the same nesting.
TEST(DeepInput, ShortPathsTakeTheStepsAndDepthOfTheFullOne) {
  struct Outcome {
    std::string result;
    std::uint64_t steps;
    bool operator==(const Outcome&) const = default;
  };
  auto outcome = [](const std::string& sql, std::string_view dialect, std::uint64_t limit) {
    ComplexityGuardOptions limits;
    limits.max_parser_depth = limit;
    Parser p = parser_for(sql, dialect, limits);
    auto r = parse_expression(p);
    return Outcome{r.ok() ? std::string("ok") : r.error().message, p.steps};
  };
  const std::pair<std::string, std::string> cases[] = {
      {"y AND t.x = 'a'", "y AND t.x /* c */ = 'a'"},
      {"y OR 1 < x AND z >= 2", "y OR 1 /* c */ < x AND z /* c */ >= 2"},
      {"y AND a.b <> c.d OR e", "y AND a.b <> c.d /* c */ OR e"},
      {"f(y AND x <= 2, 3)", "f(y AND x <= 2 /* c */, 3)"},
      {"x IN (1, 'b', 3)", "x IN (1 /* c */, 'b', 3)"},
      {"x IN ('a', y, 2) AND z NOT IN (1)", "x IN ('a' /* c */, y, 2) AND z NOT IN (1 /* c */)"},
  };
  for (std::string_view dialect : {"", "postgres", "duckdb"}) {
    for (const auto& [plain, commented] : cases) {
      bool failed = false, passed = false;
      for (int n = 0; n <= 4; ++n) {
        const std::string open = repeated("(", n), close = repeated(")", n);
        for (std::uint64_t limit = 1; limit <= 10; ++limit) {
          const Outcome full = outcome(open + commented + close, dialect, limit);
          (full.result == "ok" ? passed : failed) = true;
          EXPECT_EQ(outcome(open + plain + close, dialect, limit), full) << dialect << ": " << plain << " n=" << n
                                                                        << " limit=" << limit;
        }
      }
      // The limits reach below and above what the text needs.
      EXPECT_TRUE(failed && passed) << dialect << ": " << plain;
    }
  }
}

// `sql` with a block comment after each of its tokens: no comparison or
// IN-list value is then free of comments, so those short paths give way to
// the full one.
std::string commented_after_each_token(const std::string& sql, std::string_view dialect) {
  Parser p = parser_for(sql, dialect);
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i < p.tokens.size() && p.tokens[i].token_type != TokenType::Eof; ++i) {
    const auto end = static_cast<std::size_t>(p.tokens[i].span.end());
    out.append(sql, from, end - from);
    out += " /* c */";
    from = end;
  }
  out.append(sql, from);
  return out;
}

// Whether two readings agree: both fail, or both give trees that mean the
// same, comments aside. The message shows what differs.
::testing::AssertionResult same_reading(const std::string& a, std::string_view a_dialect, const std::string& b,
                                        std::string_view b_dialect) {
  auto ra = parse_sql_for_dialect_type(a, dialect_named(a_dialect), std::nullopt);
  auto rb = parse_sql_for_dialect_type(b, dialect_named(b_dialect), std::nullopt);
  auto shown = [](const auto& r) {
    if (!r.ok()) return error_of(r);
    std::string out;
    for (const Expression& e : *r) out += without_spans(compact_json(e)) + " ; ";
    return out;
  };
  bool same = ra.ok() == rb.ok();
  if (same && ra.ok()) {
    same = ra->size() == rb->size();
    for (std::size_t i = 0; same && i < ra->size(); ++i) same = ast::same_ignoring_comments((*ra)[i], (*rb)[i]);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n  " << a_dialect << ": " << a << "\n    " << shown(ra) << "\n  "
                                       << b_dialect << ": " << b << "\n    " << shown(rb);
}

// The short paths build the tree the full path builds: each statement reads
// the same with a comment after every token, which turns the comparison and
// IN-list paths off. The plain column and literal paths, which comments do
// not turn off, are checked against SingleStore, where none is taken, over
// the MySQL reading. The operands are followed by what may continue them
// (casts, COLLATE, subscripts, fields, IS, BETWEEN, LIKE ... ESCAPE, IN,
// arithmetic, a second comparison) or by what ends them.
TEST(DeepInput, ShortPathsBuildTheTreeOfTheFullOne) {
  // Boolean chains stay within three operands: longer ones without comments
  // are balanced, those with comments not.
  const std::string statements[] = {
      "SELECT a, t.b, 1, 'x', 2.5 AS c FROM t",
      "SELECT a FROM t WHERE y AND t.x = 'a' OR 1 <> z",
      "SELECT y AND x != 1, y OR x < 2, y AND x <= 3 AND x > 4, y OR x >= 'e' FROM t",
      "SELECT a FROM t JOIN u ON t.a = u.b AND t.c = 1 WHERE y OR a.b <> c.d",
      "SELECT a FROM t WHERE y OR x = 1 AND z = 2 OR w <> 3 ORDER BY a",
      "SELECT y AND x = 1 = z, y AND x = 1 + 2, y AND x * 2 = 3, y AND x = 'a' || 'b' FROM t",
      "SELECT y AND x::INT = 1, y AND 1 = x::INT, y AND '2' = 2::TEXT FROM t",
      "SELECT y AND x COLLATE c = 'a', y AND 'a' = x COLLATE c FROM t",
      "SELECT y AND x[1] = 2, y AND 2 = x[1] FROM t",
      "SELECT y AND a.b.c = 1, y AND 1 = a.b.c FROM t",
      "SELECT y AND x IS NULL, y AND x = 1 IS TRUE, y OR 1 IS NOT NULL FROM t",
      "SELECT y AND x BETWEEN 1 AND 'b', y AND 1 BETWEEN x AND t.y FROM t",
      "SELECT y AND x LIKE 'a%' ESCAPE '!', y OR 'a' LIKE x, y AND x NOT LIKE 'b' FROM t",
      "SELECT y AND x IN (1, 'b', 3), z NOT IN ('a'), 1 IN (x, 2) FROM t",
      "SELECT x IN (1, -2, 3 + 4, '5'::INT, 6 = 7, 'a' COLLATE c, 8) FROM t",
      "SELECT x = 1 IN (1, 2), x IN (1) = y FROM t",
      "SELECT f(y AND x <= 2, 3), g(x = 'a') FROM t GROUP BY a HAVING a = 1 LIMIT 1",
      "SELECT CASE WHEN x = 1 THEN 'a' WHEN y <> 2 THEN b ELSE 3 END FROM t",
  };
  for (std::string_view dialect : {"", "postgres", "duckdb", "mysql", "singlestore", "oracle"}) {
    for (const std::string& sql : statements)
      EXPECT_TRUE(same_reading(sql, dialect, commented_after_each_token(sql, dialect), dialect));
  }
  // Only what MySQL and SingleStore read alike: no "::", which is
  // SingleStore's JSON access.
  const std::string plain[] = {
      "SELECT a, t.b, 1, 'x', 2.5 AS c FROM t",
      "SELECT y AND t.x = 'a' OR 1 <> z, y AND x != 1, y OR x < 2, y AND x <= 3 AND x > 4, y OR x >= 'e' FROM t",
      "SELECT a FROM t JOIN u ON t.a = u.b AND t.c = 1 WHERE y OR a.b <> c.d ORDER BY a",
      "SELECT y AND x = 1 = z, y AND x = 1 + 2, y AND x * 2 = 3 FROM t",
      "SELECT y AND x[1] = 2, y AND 2 = x[1], y AND a.b.c = 1, x COLLATE c = 'a' FROM t",
      "SELECT y AND x IS NULL, y AND x BETWEEN 1 AND 'b', y AND x LIKE 'a%' ESCAPE '!' FROM t",
      "SELECT y AND x IN (1, 'b', 3), z NOT IN ('a', -2, 3 + 4), 1 IN (x, 2) FROM t",
      "SELECT f(y AND x <= 2, 3), g(x = 'a') FROM t GROUP BY a HAVING a = 1 LIMIT 1",
  };
  for (const std::string& sql : plain) EXPECT_TRUE(same_reading(sql, "mysql", sql, "singlestore"));
}

TEST(DeepInput, VeryDeepNestingWithoutALimitDoesNotOverflow) {
  const int depth = 20000;
  for (const std::string& sql : {repeated("(", depth) + "1" + repeated(")", depth), repeated("- ", depth) + "1",
                                 repeated("NOT ", depth) + "1", repeated("x[", depth) + "1" + repeated("]", depth),
                                 repeated("a = (", depth) + "1" + repeated(")", depth)}) {
    auto r = parse_unlimited(sql);
    EXPECT_TRUE(r.ok()) << sql.substr(0, 20) << " " << error_of(r);
  }
}

// Stack held per level of nesting, with the limits off: the parse runs on a
// thread of its own whose pages are counted afterwards, against a flat
// statement. A bound, not a time: a frame that grows on a nesting path, or a
// layer added to one, fails here. Frames of unoptimised and instrumented
// builds are larger, so the bound holds for optimised builds only.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define VANTREL_FRAMES_UNOPTIMISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_FRAMES_UNOPTIMISED 1
#endif
#endif
TEST(DeepInput, StackPerNestingLevelStaysBounded) {
#ifdef VANTREL_FRAMES_UNOPTIMISED
  GTEST_SKIP() << "frame sizes are those of an unoptimised or instrumented build";
#endif
  const int depth = 2000;
  struct Shape {
    const char* name;
    std::string sql;
    std::size_t bound;  // bytes per level
  };
  const Shape shapes[] = {
      {"parentheses", "SELECT " + repeated("(", depth) + "1" + repeated(")", depth), 365},
      {"subqueries", repeated("SELECT * FROM (", depth) + "SELECT 1" + repeated(")", depth), 1150},
      {"calls", "SELECT " + repeated("f(", depth) + "1" + repeated(")", depth), 825},
      {"CASE", "SELECT " + repeated("CASE WHEN a THEN ", depth) + "1" + repeated(" END", depth), 520},
      {"arrays", "SELECT " + repeated("ARRAY[", depth) + "1" + repeated("]", depth), 805},
  };
  auto stack_of = [](const std::string& sql, bool& ok) {
    return vantrel::stack_bytes_touched([&] {
      ok = parse_sql_for_dialect_type(sql, DialectType::Generic, ComplexityGuardOptions::unlimited()).ok();
    });
  };
  bool flat_ok = false;
  const auto flat = stack_of("SELECT 1", flat_ok);
  if (!flat) GTEST_SKIP() << "no thread with a large stack region here";
  ASSERT_TRUE(flat_ok);
  for (const Shape& s : shapes) {
    bool ok = false;
    const auto touched = stack_of(s.sql, ok);
    ASSERT_TRUE(touched.has_value()) << s.name;
    EXPECT_TRUE(ok) << s.name;
    const std::size_t per_level = *touched > *flat ? (*touched - *flat) / depth : 0;
    EXPECT_LE(per_level, s.bound) << s.name;
    EXPECT_GT(per_level, 0u) << s.name << ": the nesting was not measured";
  }
}

// IF readings that come to nothing, nested in each other: the work (parser
// steps) grows with the text, not with its square, and the tree is the one of
// the same text with IF read as a name throughout (here every reading fails).
TEST(DeepInput, FailedIfReadingsKeepTheWorkLinear) {
  struct Shape {
    const char* name;
    const char* dialect;
    std::string (*make)(std::string_view word, int depth);
  };
  const Shape shapes[] = {
      {"brackets", "",
       [](std::string_view w, int n) {
         return repeated(std::string(w) + "[", n) + "1" + repeated("]", n);
       }},
      {"minus chain", "",
       [](std::string_view w, int n) { return repeated(std::string(w) + " - ", n) + "1"; }},
      {"minus and parentheses", "",
       [](std::string_view w, int n) { return repeated(std::string(w) + " -(", n) + "1" + repeated(")", n); }},
      {"minus chain, T-SQL", "tsql",
       [](std::string_view w, int n) { return repeated(std::string(w) + " - ", n) + "1"; }},
      {"brackets, ClickHouse", "clickhouse",
       [](std::string_view w, int n) {
         return repeated(std::string(w) + "[", n) + "1" + repeated("]", n);
       }},
  };
  auto run = [](const std::string& sql, std::string_view dialect, std::string* json) {
    Parser p = parser_for(sql, dialect, ComplexityGuardOptions::unlimited());
    auto r = parse_expression(p);
    EXPECT_TRUE(r.ok()) << sql.substr(0, 30) << " " << error_of(r);
    EXPECT_TRUE(p.at_end()) << sql.substr(0, 30);
    if (json && r.ok()) *json = expression_json(*r);
    return p.steps;
  };
  for (const auto& shape : shapes) {
    std::uint64_t steps[3];
    for (int i = 0; i < 3; ++i) steps[i] = run(shape.make("IF", 1000 << i), shape.dialect, nullptr);
    EXPECT_LE(steps[1], steps[0] * 9 / 4) << shape.name;
    EXPECT_LE(steps[2], steps[1] * 9 / 4) << shape.name;
    // A two-letter name that is no keyword keeps every span where it was.
    std::string with_if, with_name;
    run(shape.make("IF", 4000), shape.dialect, &with_if);
    run(shape.make("fi", 4000), shape.dialect, &with_name);
    with_if = std::regex_replace(with_if, std::regex(R"("name":"IF")"), R"("name":"fi")");
    EXPECT_EQ(with_if, with_name) << shape.name;
  }
}

// A comment deep inside nested calls, IN lists or parenthesised joins: the
// readers that look for comments no one took walk, at each level, only the
// tokens that have comments, so the work grows with the depth, not with its
// square; the comment is kept once.
TEST(DeepInput, CommentsInsideDeepNestingKeepTheWalkLinear) {
  struct Shape {
    const char* name;
    bool statement;
    std::string (*make)(int depth);
  };
  const Shape shapes[] = {
      {"calls", false, [](int n) { return repeated("f(", n) + "1 /* c */" + repeated(")", n); }},
      {"IN lists", false, [](int n) { return repeated("x IN (", n) + "1 /* c */" + repeated(")", n); }},
      {"joins", true,
       [](int n) {
         return "SELECT a FROM " + repeated("(", n) + "t /* c */" + repeated(" JOIN u ON TRUE)", n);
       }},
  };
  auto run = [](const Shape& shape, int depth) {
    const std::string sql = shape.make(depth);
    Parser p = parser_for(sql, "", ComplexityGuardOptions::unlimited());
    auto r = shape.statement ? parse_statement(p) : parse_expression(p);
    EXPECT_TRUE(r.ok()) << shape.name << " " << error_of(r);
    EXPECT_TRUE(p.at_end()) << shape.name;
    if (r.ok()) {
      const std::string json = compact_json(*r);
      const auto first = json.find("/* c */");
      EXPECT_NE(first, std::string::npos) << shape.name;
      EXPECT_EQ(json.find("/* c */", first + 1), std::string::npos) << shape.name << ": kept twice";
    }
    return p.comment_walk_steps;
  };
  for (const Shape& shape : shapes) {
    const std::uint64_t small = run(shape, 2000);
    const std::uint64_t large = run(shape, 4000);
    // Twice the depth: about twice the walk (a rescan of every level's
    // tokens would be four times, and over 2000 * 2000 tokens).
    EXPECT_LE(large, small * 9 / 4 + 16) << shape.name;
    EXPECT_LE(large, 4000u * 8) << shape.name;
  }
}

// Within the bound the IF forms read as before: a failed reading does not
// stop a later IF ... THEN from being read as one.
TEST(DeepInput, IfFormsStillReadAfterFailedReadings) {
  const std::string sql = repeated("IF - ", 20) + "(IF a THEN b ELSE c END)";
  Parser p = parser_for(sql, "", ComplexityGuardOptions::unlimited());
  auto r = parse_expression(p);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const std::string json = without_spans(compact_json(*r));
  EXPECT_NE(json.find(R"({"paren":{"this":{"if_func":{"condition":)" + col("a")), std::string::npos) << json;
}

}  // namespace
}  // namespace varilex

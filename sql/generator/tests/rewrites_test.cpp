// The query rebuilds of the T-SQL family, checked tree against tree: the
// rebuilt query equals the parse of the SQL it stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/parser/core/entries.h"

namespace varilex {
namespace {

// Reads the SQL as T-SQL whatever target a case names, and takes only the first statement. A
// failed parse is recorded with its error and hands back a default Select, so the calling test
// carries on.
ast::Select parse_select(const std::string& sql) {
  auto parsed = parse_sql(dialect_from_type(DialectType::TSQL), sql);
  EXPECT_TRUE(parsed.ok()) << sql << ": " << (parsed.ok() ? "" : to_string(parsed.error()));
  if (!parsed.ok() || parsed->empty() || !(*parsed)[0].is(ExpressionKind::Select)) return {};
  return (*parsed)[0].as<ast::Select>();
}

// Builds the config that switches the rebuilds on: with null_ordering_supported false, a NULL
// placement other than the engine's own has to be emulated with an extra sort key.
GeneratorConfig emulating(DialectType target) {
  GeneratorConfig c;
  c.dialect = target;
  c.null_ordering_supported = false;
  return c;
}

// One row of a rebuild table. The target goes into the config alone; both SQL texts are parsed as
// T-SQL, even for Fabric.
struct Case {
  DialectType target;
  const char* sql;
  const char* rebuilt;  // null: no rebuild
};

TEST(GeneratorRewrites, TsqlOrderByPreparation) {
  // A rebuild is expected only where a sort key must change. Position 2 becomes b because DESC
  // NULLS FIRST differs from T-SQL's own order, while ASC NULLS FIRST matches it and keeps the
  // number. A name selected twice is qualified as t.a, and position 9 of a one-column list stays.
  // For Fabric, GROUPING(a) is dropped under a plain GROUP BY, where it is 0 for every row, but
  // kept under ROLLUP, where it varies.
  const Case cases[] = {
      {DialectType::TSQL, "SELECT a, b FROM t ORDER BY 2 DESC NULLS FIRST", "SELECT a, b FROM t ORDER BY b DESC NULLS FIRST"},
      {DialectType::TSQL, "SELECT a, b FROM t ORDER BY 2 ASC NULLS FIRST", nullptr},
      {DialectType::TSQL, "SELECT * FROM (SELECT x AS k FROM t) AS s ORDER BY 1 ASC NULLS LAST",
       "SELECT * FROM (SELECT x AS k FROM t) AS s ORDER BY k ASC NULLS LAST"},
      {DialectType::TSQL, "SELECT a, a FROM t ORDER BY a ASC NULLS LAST", "SELECT a, a FROM t ORDER BY t.a ASC NULLS LAST"},
      {DialectType::TSQL, "SELECT a FROM t ORDER BY a ASC NULLS LAST", nullptr},
      {DialectType::TSQL, "SELECT a FROM t ORDER BY 9 NULLS LAST", nullptr},
      {DialectType::TSQL, "SELECT a FROM t ORDER BY RAND() DESC NULLS FIRST", nullptr},
      {DialectType::Fabric, "SELECT a FROM t GROUP BY a ORDER BY GROUPING(a), a", "SELECT a FROM t GROUP BY a ORDER BY a"},
      {DialectType::Fabric, "SELECT a FROM t GROUP BY ROLLUP(a) ORDER BY GROUPING(a), a", nullptr},
  };
  for (const auto& c : cases) {
    const ast::Select select = parse_select(c.sql);
    auto rebuilt = rewrite_tsql_order_by(emulating(c.target), select);
    if (c.rebuilt == nullptr) {
      EXPECT_FALSE(rebuilt.has_value()) << c.sql;
      continue;
    }
    // An ASSERT, since the next line dereferences the optional; a failure here ends the test and
    // skips the remaining rows.
    ASSERT_TRUE(rebuilt.has_value()) << c.sql;
    EXPECT_TRUE(*rebuilt == parse_select(c.rebuilt)) << c.sql;
  }
  // Without the emulation nothing is rebuilt, for any target.
  GeneratorConfig plain;
  // Reuses the first row, which is rebuilt under emulation, so the flag left at its default is
  // what makes the difference.
  plain.dialect = DialectType::TSQL;
  EXPECT_FALSE(rewrite_tsql_order_by(plain, parse_select(cases[0].sql)).has_value());
}

// An item without NULLS FIRST/LAST read in one dialect asks for its
// source's default place where the target's engine places NULLs otherwise.
TEST(GeneratorRewrites, AskedNullPlacement) {
  using D = DialectType;
  // No value means no placement has to be asked for, which is not the same as false, which asks
  // for NULLs last.
  constexpr std::optional<bool> kNone;
  // PostgreSQL ranks NULL as the largest value, so x DESC puts NULLs first there; DuckDB puts them
  // last in both directions, so that pair expects true. Going the other way, the same key expects
  // false.
  const struct {
    D source;
    D target;
    const char* order;  // the ORDER BY of a query read as T-SQL
    std::optional<bool> nulls_first;
  } cases[] = {
      {D::DuckDB, D::PostgreSQL, "x DESC", false},      // last both ways / largest
      {D::DuckDB, D::PostgreSQL, "x", kNone},           // both last
      {D::PostgreSQL, D::DuckDB, "x DESC", true},
      {D::SQLite, D::DuckDB, "x", true},                // smallest first
      {D::SQLite, D::DuckDB, "x DESC", kNone},
      {D::MySQL, D::PostgreSQL, "x DESC", false},
      {D::TSQL, D::Snowflake, "x", true},
      {D::Snowflake, D::Oracle, "x DESC", kNone},       // both largest
      {D::DuckDB, D::DuckDB, "x DESC", kNone},          // one dialect
      {D::DuckDB, D::Tableau, "x DESC", kNone},         // unknown target
      {kNoDialect, D::PostgreSQL, "x DESC", kNone},     // no source
      {D::DuckDB, D::PostgreSQL, "x DESC NULLS FIRST", true},  // asked in words
      {D::PostgreSQL, D::DuckDB, "x NULLS FIRST", true},
  };
  for (const auto& c : cases) {
    GeneratorConfig config;
    config.dialect = c.target;
    config.source_dialect = c.source;
    // The text is parsed as T-SQL for every row; the source dialect under test reaches the
    // function only through config.source_dialect.
    const ast::Select select = parse_select(std::string("SELECT x FROM t ORDER BY ") + c.order);
    ASSERT_TRUE(select.order_by.has_value()) << c.order;
    EXPECT_EQ(asked_nulls_first(config, select.order_by->expressions[0]), c.nulls_first)
        << static_cast<int>(c.source) << " -> " << static_cast<int>(c.target) << ": " << c.order;
  }
  // DuckDB's ORDER BY 2 in T-SQL: NULLs last needs the emulated key, which
  // needs the position resolved.
  GeneratorConfig tsql = emulating(D::TSQL);
  tsql.source_dialect = D::DuckDB;
  // Position 2 is replaced by b, but the expected tree carries no NULLS LAST: the rebuild leaves
  // the asked placement unstated.
  auto rebuilt = rewrite_tsql_order_by(tsql, parse_select("SELECT a, b FROM t ORDER BY 2"));
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_TRUE(*rebuilt == parse_select("SELECT a, b FROM t ORDER BY b"));
  tsql.source_dialect = D::MySQL;  // NULLs first ascending, as in T-SQL
  EXPECT_FALSE(rewrite_tsql_order_by(tsql, parse_select("SELECT a, b FROM t ORDER BY 2")).has_value());
}

TEST(GeneratorRewrites, SortKeyPositions) {
  // Builds the literal directly, so the table can hold texts such as "" and "++1" without going
  // through the parser.
  auto number = [](const char* text) { return Expression::make(ast::Literal(ast::Literal::Number{text})); };
  // The largest 64-bit value, 2^64 - 1. One more must give no position rather than wrap round to
  // 0.
  constexpr std::uint64_t kMax = 18446744073709551615u;
  // Zero is read as a number even though no column has that position. Leading zeros do not count
  // towards overflow, so a 23-digit text can still fit, while 99999999999999999999, as long as the
  // maximum itself, does not.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"2", 2},
      {"0", 0},
      {"+3", 3},
      {"007", 7},
      {"18446744073709551615", kMax},
      {"00018446744073709551615", kMax},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(order_position(number(text)), expected) << text;
  // Comments around the number leave it a position; a string or a column of
  // digits is none.
  ast::Annotated commented;
  commented.this_ = number("4");
  commented.trailing_comments = std::vector<std::string>{"/* c */"};
  EXPECT_EQ(order_position(Expression::make(ExpressionKind::Annotated, std::move(commented))), 4u);
  EXPECT_EQ(order_position(Expression::make(ast::Literal(ast::Literal::String{"1"}))), std::nullopt);
  // Brackets quote an identifier in T-SQL, so [1] is a column named 1.
  const ast::Select quoted = parse_select("SELECT a FROM t ORDER BY [1]");
  ASSERT_EQ(quoted.order_by->expressions.size(), 1u);
  EXPECT_EQ(order_position(quoted.order_by->expressions[0].this_), std::nullopt);
}

// The parser keeps the AS it read before a derived table's alias as a
// spelling; the rebuild marks the alias explicit without one.
ast::Select without_alias_spelling(ast::Select s) {
  // Only the first FROM relation is touched, and only when it is a derived table; other queries
  // pass through unchanged.
  if (s.from.has_value() && !s.from->expressions.empty() && s.from->expressions[0].is(ExpressionKind::Subquery))
    s.from->expressions[0].as<ast::Subquery>().alias_keyword.reset();
  return s;
}

TEST(GeneratorRewrites, DistinctWithEmulatedNullOrdering) {
  // The DISTINCT query moves into a derived table that also computes the sort keys, and the outer
  // query selects the original columns and sorts by them. For a NULLS LAST the CASE gives 1 to
  // NULLs, which sort after the 0 rows; x DESC resolves to b and needs no CASE, as T-SQL already
  // puts its NULLs last. A helper name already taken gets a suffix, as in _varilex_order_key_0_1.
  // Nothing is rebuilt for a star, for TOP, or for a key that is not itself selected, which could
  // change which rows count as duplicates.
  const Case cases[] = {
      {DialectType::TSQL, "SELECT DISTINCT a, b AS x FROM t ORDER BY a NULLS LAST, x DESC",
       "SELECT a, x FROM (SELECT DISTINCT a, b AS x, CASE WHEN a IS NULL THEN 1 ELSE 0 END AS _varilex_order_null_0, "
       "a AS _varilex_order_key_0, b AS _varilex_order_key_1 FROM t) AS _varilex_distinct_order "
       "ORDER BY _varilex_order_null_0 NULLS FIRST, _varilex_order_key_0 NULLS FIRST, "
       "_varilex_order_key_1 DESC NULLS LAST"},
      {DialectType::TSQL, "SELECT DISTINCT _varilex_order_key_0 FROM t ORDER BY _varilex_order_key_0 DESC NULLS FIRST",
       "SELECT _varilex_order_key_0 FROM (SELECT DISTINCT _varilex_order_key_0, CASE WHEN _varilex_order_key_0 IS NULL "
       "THEN 1 ELSE 0 END AS _varilex_order_null_0, _varilex_order_key_0 AS _varilex_order_key_0_1 FROM t) AS "
       "_varilex_distinct_order ORDER BY _varilex_order_null_0 DESC NULLS LAST, _varilex_order_key_0_1 DESC NULLS LAST"},
      {DialectType::TSQL, "SELECT DISTINCT * FROM t ORDER BY a NULLS LAST", nullptr},
      {DialectType::TSQL, "SELECT DISTINCT a + 1 FROM t ORDER BY a NULLS LAST", nullptr},
      {DialectType::TSQL, "SELECT DISTINCT a FROM t ORDER BY b NULLS LAST", nullptr},
      {DialectType::TSQL, "SELECT DISTINCT TOP 5 a FROM t ORDER BY a NULLS LAST", nullptr},
  };
  for (const auto& c : cases) {
    auto rebuilt = rewrite_distinct_null_ordering(emulating(c.target), parse_select(c.sql));
    if (c.rebuilt == nullptr) {
      EXPECT_FALSE(rebuilt.has_value()) << c.sql;
      continue;
    }
    ASSERT_TRUE(rebuilt.has_value()) << c.sql;
    // The spelling is cleared on the expected side only, as the rebuilt tree never went through
    // the parser in that form.
    EXPECT_TRUE(*rebuilt == without_alias_spelling(parse_select(c.rebuilt))) << c.sql;
  }
}

}  // namespace
}  // namespace varilex

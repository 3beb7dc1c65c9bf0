// The readers this folder offers to the SELECT and statement parsers, run on
// their own: query-level sampling, LATERAL VIEW, time-travel points and the
// PIVOT / UNPIVOT statements.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tests/query_fixture.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::testing {
namespace {

using queries::K;

// Runs the table readers directly on short SQL texts and compares what they return with expected
// JSON, a plain none or an error message. run_cases serves readers that may find nothing: a lambda
// wraps the reader's own result type in an Expression, spans are stripped from the JSON, and the
// cursor is compared as well. The time-travel and pivot tests keep loops of their own, the first
// because every case must succeed, the second because its reader has no empty outcome and its
// cases give no cursor.
struct ReaderCase {
  const char* sql;
  const char* dialect;
  const char* expected;  // compact JSON, "none", or "ERR message"
  std::size_t cursor;    // where the reader leaves the cursor (token index)
};

// The pattern takes the comma in front of the span along with it and needs a span object without
// nested braces, so {"name":"a","span":{...}} comes out as {"name":"a"}. Without this step the
// expected texts would have to carry source positions.
std::string without_spans(std::string s) {
  static const std::regex span(R"(,?"span":\{[^{}]*\})");
  return std::regex_replace(s, span, "");
}

// Runs `read` on each case: its result as compact JSON without spans ("none"
// when it read nothing; the expected text may be a part of the tree) or its
// error message, and the cursor it leaves.
template <std::size_t N>
void run_cases(const ReaderCase (&cases)[N],
               const std::function<ParseResult<std::optional<Expression>>(Parser&)>& read) {
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto r = read(p);
    std::string got;
    if (!r.ok())
      got = "ERR " + r.error().message;
    else
      got = *r ? without_spans(compact_json(**r)) : "none";
    const std::string want = c.expected;
    // none and errors must match in full, while a tree need only contain the expected text. That
    // lets a case give just the tail of a long tree, as most of the LATERAL VIEW cases do.
    if (want == "none" || want.rfind("ERR ", 0) == 0)
      EXPECT_EQ(got, want) << c.sql;
    else
      EXPECT_NE(got.find(want), std::string::npos) << c.sql << "\n  got:  " << got;
    // The cursor is not compared after an error, so the 0 in the ERR cases is only a filler.
    if (r.ok()) {
      EXPECT_EQ(p.cursor, c.cursor) << c.sql;
    }
  }
}

TEST(TableReaders, QuerySample) {
  // The last column counts consumed tokens: USING SAMPLE 10% (bernoulli, 7) makes nine, with the
  // percent sign, the comma and both parentheses among them, and SYSTEM 1 + 2 stops at 3 with + 2
  // left over. In the DuckDB cases the unit picks the method when none is written: 10% gives
  // System, 100 ROWS or a bare 10 gives Reservoir. USING x must leave the cursor at 0, because
  // USING alone does not start a sample.
  const ReaderCase cases[] = {
    {"TABLESAMPLE SYSTEM 10", "",
     R"J({"table_sample":{"sample":{"method":"System","size":{"literal":{"literal_type":"number","value":"10"}},"explicit_method":true,"method_before_size":true}}})J", 3},
    {"SAMPLE (5 ROWS)", "",
     R"J({"table_sample":{"sample":{"method":"Row","size":{"literal":{"literal_type":"number","value":"5"}},"unit_after_size":true,"use_sample_keyword":true,"explicit_method":true,"method_before_size":true}}})J", 5},
    {"USING SAMPLE 10%", "duckdb",
     R"J({"table_sample":{"sample":{"method":"System","size":{"literal":{"literal_type":"number","value":"10"}},"unit_after_size":true,"use_sample_keyword":true,"explicit_method":true,"method_before_size":true,"is_using_sample":true,"is_percent":true}}})J", 4},
    {"USING SAMPLE 100 ROWS", "duckdb", R"J({"table_sample":{"sample":{"method":"Reservoir","size":{"literal":{"literal_type":"number","value":"100"}},"unit_after_size":true,"use_sample_keyword":true,"explicit_method":true,"method_before_size":true,"is_using_sample":true}}})J", 4},
    {"USING SAMPLE 10", "duckdb", R"J({"table_sample":{"sample":{"method":"Reservoir","size":{"literal":{"literal_type":"number","value":"10"}},"use_sample_keyword":true,"explicit_method":true,"method_before_size":true,"is_using_sample":true}}})J", 3},
    {"USING SAMPLE 10% (bernoulli, 7)", "duckdb",
     R"J({"table_sample":{"sample":{"method":"Bernoulli","size":{"literal":{"literal_type":"number","value":"10"}},"seed":{"literal":{"literal_type":"number","value":"7"}},"unit_after_size":true,"use_sample_keyword":true,"explicit_method":true,"method_before_size":true,"is_using_sample":true,"is_percent":true}}})J", 9},
    {"TABLESAMPLE (BUCKET 1 OUT OF 4)", "hive",
     R"J({"table_sample":{"sample":{"method":"Bucket","size":{"literal":{"literal_type":"number","value":"1"}},"explicit_method":true,"bucket_numerator":{"literal":{"literal_type":"number","value":"1"}},"bucket_denominator":{"literal":{"literal_type":"number","value":"4"}}}}})J", 8},
    {"TABLESAMPLE (10", "", "ERR Expected RParen, got end of input ('') near [TABLESAMPLE (10]", 0},
    // Arithmetic inside the parentheses only: without them the size is one operand.
    {"TABLESAMPLE BERNOULLI (1 / 4 PERCENT)", "",
     R"J({"table_sample":{"sample":{"method":"Bernoulli","size":{"div":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"4"}}}},"unit_after_size":true,"explicit_method":true,"method_before_size":true,"is_percent":true}}})J", 8},
    {"TABLESAMPLE SYSTEM 1 + 2", "",
     R"J({"table_sample":{"sample":{"method":"System","size":{"literal":{"literal_type":"number","value":"1"}},"explicit_method":true,"method_before_size":true}}})J", 3},
    {"WHERE x", "", "none", 0},
    {"USING x", "duckdb", "none", 0},
  };
  run_cases(cases, [](Parser& p) -> ParseResult<std::optional<Expression>> {
    VANTREL_ASSIGN_OR_RETURN(auto s, queries::parse_query_sample(p));
    if (!s) return std::optional<Expression>{};
    ast::TableSample ts;
    // Only the sample is set, so the expected trees show no sampled source beside it.
    ts.sample = std::move(*s);
    return std::optional<Expression>{Expression::make(K::TableSample, std::move(ts))};
  });
}

TEST(TableReaders, LateralViews) {
  // In the case with two views the comma after a is the tenth token, and the first column list
  // consumes it before LATERAL ends that list; the second view adds nine tokens, hence 19. LATERAL
  // followed by a parenthesis is not a view, so nothing is read and the cursor stays at 0.
  const ReaderCase cases[] = {
    {"LATERAL VIEW explode(arr) t AS c", "hive",
     R"J({"tuple":{"expressions":[{"lateral_view":{"this":{"explode":{"this":{"column":{"name":{"name":"arr"}}}}},"table_alias":{"name":"t"},"column_aliases":[{"name":"c"}]}}]}})J", 9},
    {"LATERAL VIEW OUTER explode(m) t AS k, v", "hive", R"J("column_aliases":[{"name":"k"},{"name":"v"}],"outer":true}}]}})J", 12},
    {"LATERAL VIEW explode(arr) AS c", "hive", R"J("column_aliases":[{"name":"c"}]}}]}})J", 8},
    {"LATERAL VIEW explode(arr) t", "hive", R"J("table_alias":{"name":"t"}}}]}})J", 7},
    {"LATERAL VIEW explode(arr) AS (a, b)", "hive", R"J("column_aliases":[{"name":"a"},{"name":"b"}]}}]}})J", 12},
    // The comma that ends a bare list stays consumed.
    {"LATERAL VIEW explode(arr) t AS a, WHERE", "hive", R"J("column_aliases":[{"name":"a"}]}}]}})J", 10},
    {"LATERAL VIEW f(x) t AS a, LATERAL VIEW g(y) u AS b", "hive", R"J("column_aliases":[{"name":"b"}]}}]}})J", 19},
    {"LATERAL (SELECT 1)", "hive", "none", 0},
    {"LATERAL VIEW explode(arr) t AS (a", "hive", "ERR Expected RParen, got end of input ('') near [AS (a]", 0},
  };
  run_cases(cases, [](Parser& p) -> ParseResult<std::optional<Expression>> {
    VANTREL_ASSIGN_OR_RETURN(auto views, queries::parse_lateral_views(p));
    // An empty vector is how this reader reports that no clause was found. It has to become an
    // empty optional, or the none case would print an empty tuple instead.
    if (views.empty()) return std::optional<Expression>{};
    ast::Tuple t;
    for (auto& v : views) t.expressions.push_back(Expression::make(K::LateralView, std::move(v)));
    return std::optional<Expression>{Expression::make(K::Tuple, std::move(t))};
  });
}

TEST(TableReaders, HistoricalDataGivesTheCursorBack) {
  // The none cases each break one piece of a point: no opening parenthesis, a kind that is not
  // accepted (SNAPSHOT), = in place of =>, no value, and a quoted 'AT'. In END(OFFSET => -300 * 2)
  // the minus sign is a token of its own, which makes nine.
  const ReaderCase cases[] = {
    {"at(timestamp => 1) x", "", R"J({"historical_data":{"this":{"identifier":{"name":"AT"}},"kind":"TIMESTAMP","expression":{"literal":{"literal_type":"number","value":"1"}}}})J", 6},
    {"END(OFFSET => -300 * 2)", "", R"J({"historical_data":{"this":{"identifier":{"name":"END"}},"kind":"OFFSET","expression":{"mul":)J", 9},
    {"AT TIMESTAMP => x", "", "none", 0},
    {"AT(SNAPSHOT => 1)", "", "none", 0},
    {"AT(TIMESTAMP = 1)", "", "none", 0},
    {"AT(TIMESTAMP => )", "", "none", 0},
    {"'AT'(TIMESTAMP => 1)", "", "none", 0},
  };
  for (const auto& c : cases) {
    Parser p = parser_for(c.sql, c.dialect);
    auto r = queries::parse_historical_data(p);
    // A malformed point is not an error for this reader, so a failed result fails the test
    // whatever the case. ASSERT leaves the test at once, which keeps *r below from being read on a
    // failed result.
    ASSERT_TRUE(r.ok()) << c.sql;
    const std::string got = *r ? without_spans(compact_json(**r)) : "none";
    if (std::string(c.expected) == "none")
      EXPECT_EQ(got, "none") << c.sql;
    else
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.sql << "\n" << got;
    // Compared for the none cases too: a reader that took AT and the parenthesis and then gave up
    // would pass the text comparison above and fail only here.
    EXPECT_EQ(p.cursor, c.cursor) << c.sql;
  }
}

TEST(TableReaders, PivotStatements) {
  struct Case {
    const char* sql;  // after the statement keyword
    bool unpivot;
    const char* expected;
  };
  // A bare source name is expected as a column node and (t) as a paren around one, while (SELECT
  // ...) becomes a subquery. Either list may be empty: ON USING agg(x) gives no expressions, and
  // USING GROUP BY b goes straight on to the group. INTO NAME month VALUE sales puts month in this
  // and sales in the expressions of unpivot_columns.
  const Case cases[] = {
    {"cities ON year USING agg(population) GROUP BY country", false,
     R"J({"pivot":{"this":{"column":{"name":{"name":"cities"}}},"expressions":[{"column":{"name":{"name":"year"}}}],"using":[{"function":{"name":"agg","args":[{"column":{"name":{"name":"population"}}}]}}],"group":{"group":{"expressions":[{"column":{"name":{"name":"country"}}}]}}}})J"},
    {"monthly ON jan, feb INTO NAME month VALUE sales", true,
     R"J({"pivot":{"this":{"column":{"name":{"name":"monthly"}}},"expressions":[{"column":{"name":{"name":"jan"}}},{"column":{"name":{"name":"feb"}}}],"unpivot":true,"into":{"unpivot_columns":{"this":{"identifier":{"name":"month"}},"expressions":[{"identifier":{"name":"sales"}}]}}}})J"},
    {"(SELECT a, b FROM t) ON a USING count(b)", false, R"J({"pivot":{"this":{"subquery":{"this":{"select":)J"},
    {"(t) ON a", false, R"J({"pivot":{"this":{"paren":{"this":{"column":{"name":{"name":"t"}}}}},"expressions":[{"column":{"name":{"name":"a"}}}]}})J"},
    {"t ON year IN (2000, 2010) AS y", false,
     R"J("expressions":[{"in":{"this":{"column":{"name":{"name":"year"}}},"expressions":[{"literal":{"literal_type":"number","value":"2000"}},{"literal":{"literal_type":"number","value":"2010"}}]}}]}})J"},
    {"t ON a USING agg(x)::DECIMAL AS total", false,
     R"J("using":[{"alias":{"this":{"cast":{"this":{"function":{"name":"agg","args":[{"column":{"name":{"name":"x"}}}]}},"to":{"data_type":"decimal"},"double_colon_syntax":true}},"alias":{"name":"total"}}}])J"},
    {"t ON a USING GROUP BY b", false, R"J("group":{"group":{"expressions":[{"column":{"name":{"name":"b"}}}]}})J"},
    {"t ON USING agg(x)", false, R"J({"pivot":{"this":{"column":{"name":{"name":"t"}}},"using":[{"function":)J"},
    {"t ON a AS \"Q\"", false, R"J("expressions":[{"alias":{"this":{"column":{"name":{"name":"a"}}},"alias":{"name":"Q"}}}])J"},
    {"t ON a IN (1", false, "ERR Expected RParen, got end of input ('') near [IN (1]"},
    {"t INTO x", true, "ERR Unsupported syntax: INTO without NAME or VALUE"},
  };
  for (const auto& c : cases) {
    // The texts leave out PIVOT and UNPIVOT because the reader starts behind that keyword; the
    // flag passed below tells it which of the two was read.
    Parser p = parser_for(c.sql, "duckdb");
    auto r = queries::parse_pivot_statement(p, c.unpivot);
    const std::string got = r.ok() ? without_spans(compact_json(*r)) : "ERR " + r.error().message;
    const std::string want = c.expected;
    if (want.rfind("ERR ", 0) == 0)
      EXPECT_EQ(got, want) << c.sql;
    else
      EXPECT_NE(got.find(want), std::string::npos) << c.sql << "\n  got:  " << got;
  }
}

}  // namespace
}  // namespace varilex::testing

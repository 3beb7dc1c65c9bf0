// Column and table options: AUTO_RANDOM, TTL_ENABLE, DISTRIBUTED BY,
// Snowflake option values, column definition lists, SORTKEY markers.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/primary/tests/primary_fixture.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex::testing {
namespace {

// Records that are not expressions are shown through a small node of their
// own shape so that the case tables can compare JSON.
ParseResult<std::optional<Expression>> auto_random(Parser& p) {
  // The record is flattened to "shard/range", with "-" for a number that was not given: `(5)`
  // shows as 5/- and `(5, 54)` as 5/54. That keeps an absent number distinct from a zero.
  VANTREL_ASSIGN_OR_RETURN(auto r, parse_auto_random_options(p, false));
  std::string text = (r.shard_bits ? std::to_string(*r.shard_bits) : "-") + "/" + (r.range_bits ? std::to_string(*r.range_bits) : "-");
  return std::optional<Expression>{Expression::make(ExpressionKind::Var, ast::Var{text})};
}

// The bare bool is wrapped in a Boolean node. Off therefore shows as an empty boolean object,
// because a false value is left out of the JSON.
ParseResult<std::optional<Expression>> ttl_enable(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(bool on, parse_ttl_enable_value(p));
  return std::optional<Expression>{Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{on})};
}

// The option's text goes into a Var node unchanged, so the quotes seen in the expected JSON are
// part of the text that was read.
ParseResult<std::optional<Expression>> snowflake_value(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string text, parse_snowflake_option_value(p));
  return std::optional<Expression>{Expression::make(ExpressionKind::Var, ast::Var{text})};
}

// The input starts at the parenthesis, after the AUTO_RANDOM word. Empty parentheses are accepted
// and leave both numbers absent. A negative number is read whole before it is refused, so for
// `(-1)` the error falls on the closing parenthesis at [3,4). With the parenthesis missing, it
// falls on the last token, the 5 at [1,2).
const Case kAutoRandom[] = {
    {R"x()x", "", R"x({"var":{"this":"-/-"}})x"},
    {R"x((5))x", "", R"x({"var":{"this":"5/-"}})x"},
    {R"x((5, 54))x", "", R"x({"var":{"this":"5/54"}})x"},
    {R"x((-1))x", "", R"x(ERR 1:5 [3,4) AUTO_RANDOM shard bits must be a non-negative integer)x"},
    {R"x((5, -2))x", "", R"x(ERR 1:8 [6,7) AUTO_RANDOM range bits must be a non-negative integer)x"},
    {R"x((5)x", "", R"x(ERR 1:3 [1,2) Expected RParen, got end of input ('') near [(5])x"},
};

TEST(StatementReaders, AutoRandom) {
  run_reader_cases(std::begin(kAutoRandom), std::end(kAutoRandom), auto_random);
}

// The value may be a string or a bare word, in either case. Any other text is refused, with the
// error on the value itself: 'yes' with its quotes covers [0,5).
const Case kTtlEnable[] = {
    {R"x('on')x", "", R"x({"boolean":{"value":true}})x"},
    {R"x(ON)x", "", R"x({"boolean":{"value":true}})x"},
    {R"x(off)x", "", R"x({"boolean":{}})x"},
    {R"x('yes')x", "", R"x(ERR 1:6 [0,5) TTL_ENABLE must be ON or OFF)x"},
};

TEST(StatementReaders, TtlEnable) {
  run_reader_cases(std::begin(kTtlEnable), std::end(kTtlEnable), ttl_enable);
}

// The input starts after the DISTRIBUTED word. BUCKETS AUTO gives the same node as leaving BUCKETS
// out, so the tree does not tell the two apart. "NOTHING REST RANDOMLY" means that no node was
// returned and the cursor is still on that word. A span's column is its end plus one: k1 covers
// [9,11) and has column 12.
const Case kDistributedBy[] = {
    {R"x(BY HASH (k1, k2) BUCKETS 10)x", "doris", R"x({"distributed_by_property":{"expressions":[{"identifier":{"name":"k1","span":{"start":9,"end":11,"line":1,"column":12}}},{"identifier":{"name":"k2","span":{"start":13,"end":15,"line":1,"column":16}}}],"kind":"HASH","buckets":{"literal":{"literal_type":"number","value":"10"}}}})x"},
    {R"x(BY HASH (k1) BUCKETS AUTO)x", "doris", R"x({"distributed_by_property":{"expressions":[{"identifier":{"name":"k1","span":{"start":9,"end":11,"line":1,"column":12}}}],"kind":"HASH"}})x"},
    {R"x(BY HASH (k1))x", "doris", R"x({"distributed_by_property":{"expressions":[{"identifier":{"name":"k1","span":{"start":9,"end":11,"line":1,"column":12}}}],"kind":"HASH"}})x"},
    {R"x(BY RANDOM BUCKETS 8)x", "doris", R"x({"distributed_by_property":{"kind":"RANDOM","buckets":{"literal":{"literal_type":"number","value":"8"}}}})x"},
    {R"x(RANDOMLY)x", "doris", R"x(NOTHING REST RANDOMLY)x"},
    {R"x(by hash(k) buckets auto)x", "doris", R"x({"distributed_by_property":{"expressions":[{"identifier":{"name":"k","span":{"start":8,"end":9,"line":1,"column":10}}}],"kind":"HASH"}})x"},
    {R"x(BY HASH (k) BUCKETS x)x", "doris", R"x(ERR 1:22 [20,21) Expected number or AUTO after BUCKETS)x"},
    {R"x(BY HASH (k) ORDER BY k)x", "doris", R"x({"distributed_by_property":{"expressions":[{"identifier":{"name":"k","span":{"start":9,"end":10,"line":1,"column":11}}}],"kind":"HASH","order":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"k","span":{"start":21,"end":22,"line":1,"column":23}},"span":{"start":21,"end":22,"line":1,"column":23}}}}]}}}})x"},
};

TEST(StatementReaders, DistributedBy) {
  run_reader_cases(std::begin(kDistributedBy), std::end(kDistributedBy), [](Parser& p) { return parse_distributed_by(p); });
}

// Numbers, strings, words and a parenthesised group all come back as text, with doubled quotes
// kept. A closing parenthesis cannot start a value and is reported where it stands. Empty input
// has no token to point at, so its error reads 0:0 [0,0).
const Case kSnowflakeOptionValue[] = {
    {R"x(30)x", "snowflake", R"x({"var":{"this":"30"}})x"},
    {R"x('abc')x", "snowflake", R"x({"var":{"this":"'abc'"}})x"},
    {R"x('O''Brien')x", "snowflake", R"x({"var":{"this":"'O''Brien'"}})x"},
    {R"x((a = 1, b = 2))x", "snowflake", R"x({"var":{"this":"(a = 1, b = 2)"}})x"},
    {R"x(TRUE)x", "snowflake", R"x({"var":{"this":"TRUE"}})x"},
    {R"x())x", "snowflake", R"x(ERR 1:2 [0,1) Expected Snowflake table option value)x"},
    {R"x()x", "snowflake", R"x(ERR 0:0 [0,0) Expected Snowflake table option value)x"},
};

TEST(StatementReaders, SnowflakeOptionValue) {
  run_reader_cases(std::begin(kSnowflakeOptionValue), std::end(kSnowflakeOptionValue), snowflake_value);
}

// Only a list that can hold column definitions wraps the name in a schema, and an empty one
// counts. For `(SELECT 1)` the name comes back unwrapped with the cursor still on the parenthesis,
// so the query can be read from there.
const Case kColumnDefList[] = {
    {R"x(())x", "", R"x({"schema":{"this":{"var":{"this":"t"}}}})x"},
    {R"x((SELECT 1))x", "", R"x({"var":{"this":"t"}} REST ()x"},
    {R"x(x)x", "", R"x({"var":{"this":"t"}} REST x)x"},
};

TEST(StatementReaders, ColumnDefList) {
  // The Var "t" stands for the table name read earlier. It has to come back in each row, either
  // inside the schema or on its own.
  run_reader_cases(std::begin(kColumnDefList), std::end(kColumnDefList), [](Parser& p) { return parse_column_def_list(p, Expression::make(ExpressionKind::Var, ast::Var{"t"})); });
}

// Two different signals are checked. COMPOUND SORTKEY returns an identifier with an empty name,
// which serves as a marker and not as a real name. SQL SECURITY returns nothing.
TEST(StatementReaders, SortkeyAndSecurityMarkers) {
  Parser p = parser_for("COMPOUND SORTKEY");
  auto marker = parse_sortkey_or_security_marker(p);
  // The marker must be known to exist before the next line dereferences it.
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(compact_json(*marker), R"({"identifier":{"name":""}})");
  Parser q = parser_for("SQL SECURITY DEFINER");
  EXPECT_FALSE(parse_sortkey_or_security_marker(q).has_value());
  // The cursor has moved past SQL SECURITY even though no marker came back. An empty result from
  // this reader therefore does not mean that nothing was consumed, and a caller must not assume it
  // is still on the first word.
  EXPECT_EQ(token_text(q, q.tokens[q.cursor]), "DEFINER");
}
}  // namespace
}  // namespace varilex::testing

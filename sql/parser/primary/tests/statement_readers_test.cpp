// The small readers of the statement parsers.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

// Records that are not expressions are shown through a small node of their
// own shape so that the case tables can compare JSON.
ParseResult<std::optional<Expression>> privileges(Parser& p) {
  // On failure the macro returns the error from this function, so an unclosed column list such as
  // SELECT (a ON t reaches the table as its ERR text. On success the reader has stopped in front
  // of ON, which the rows show as REST ON.
  VANTREL_ASSIGN_OR_RETURN(auto list, parse_on_name_list(p));
  std::vector<Expression> items;
  for (auto& priv : list) {
    // Each privilege gets its own list. When it stays empty the args key is not printed, so UPDATE
    // () and a bare UPDATE look the same in these tables.
    std::vector<Expression> columns;
    // Column names go in as written, so B stays B, while the expected privilege names are in upper
    // case even for select.
    for (auto& c : priv.columns) columns.push_back(Expression::make(ExpressionKind::Var, ast::Var{c}));
    ast::Function f;
    // A Function node is borrowed only for its shape, a name with a list: SELECT (a, B) becomes
    // the name SELECT with args a and B. No function call is meant.
    f.name = priv.name;
    f.args = std::move(columns);
    items.push_back(Expression::make(ExpressionKind::Function, std::move(f)));
  }
  // The tuple is made even for an empty list, so ON t gives an empty tuple and not NOTHING.
  return std::optional<Expression>{Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(items)})};
}

ParseResult<std::optional<Expression>> grantees(Parser& p) {
  // The same early return applies: role alone is taken as the keyword, the name behind it is
  // missing, and the error carries the span of role, [0,4).
  VANTREL_ASSIGN_OR_RETURN(auto list, parse_name_list(p));
  std::vector<Expression> items;
  for (auto& g : list) {
    // The kind of grantee is folded into the text because a Var holds only one string. The tests
    // run in order, so if more than one flag were set only the first would show; with none set the
    // name stands alone, as for bob.
    std::string flag = g.is_role ? "ROLE " : g.is_group ? "GROUP " : g.is_share ? "SHARE " : "";
    items.push_back(Expression::make(ExpressionKind::Var, ast::Var{flag + g.name.name}));
  }
  return std::optional<Expression>{Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(items)})};
}

ParseResult<std::optional<Expression>> auto_random(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto r, parse_auto_random_options(p, false));
  // A missing number prints as a dash, so the two parts stay apart: no options give -/-, (5) gives
  // 5/- and (5, 54) gives 5/54. The test asks whether a value is present, not whether it is
  // nonzero, so a 0 would print as 0.
  std::string text = (r.shard_bits ? std::to_string(*r.shard_bits) : "-") + "/" + (r.range_bits ? std::to_string(*r.range_bits) : "-");
  return std::optional<Expression>{Expression::make(ExpressionKind::Var, ast::Var{text})};
}

ParseResult<std::optional<Expression>> ttl_enable(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(bool on, parse_ttl_enable_value(p));
  // A false literal prints without its value key, so the expected text for off is an empty boolean
  // object.
  return std::optional<Expression>{Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{on})};
}

ParseResult<std::optional<Expression>> snowflake_value(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string text, parse_snowflake_option_value(p));
  // The text is shown unchanged, so a row can check that quotes survive: 'O''Brien' keeps its
  // outer quotes and the doubled one inside.
  return std::optional<Expression>{Expression::make(ExpressionKind::Var, ast::Var{text})};
}

// The table fixes that ALL PRIVILEGES is one name of two words, that a comma right before ON is
// accepted, and that the reader never takes ON itself.
const Case kPrivileges[] = {
    {R"x(select, insert ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT"}},{"function":{"name":"INSERT"}}]}} REST ON)x"},
    {R"x(ALL PRIVILEGES ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"ALL PRIVILEGES"}}]}} REST ON)x"},
    {R"x(SELECT (a, B) ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT","args":[{"var":{"this":"a"}},{"var":{"this":"B"}}]}}]}} REST ON)x"},
    {R"x(UPDATE () ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"UPDATE"}}]}} REST ON)x"},
    {R"x(ON t)x", "", R"x({"tuple":{}} REST ON)x"},
    {R"x(SELECT, ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT"}}]}} REST ON)x"},
    {R"x(SELECT (a ON t)x", "", R"x(ERR 1:13 [10,12) Expected RParen, got On ('ON') near [SELECT (a ON t])x"},
};

TEST(StatementReaders, Privileges) {
  run_reader_cases(std::begin(kPrivileges), std::end(kPrivileges), privileges);
}

// The last two rows form a pair: bare role starts a ROLE grantee and needs a name behind it, while
// quoted "role" is an ordinary name and gets no prefix.
const Case kGrantees[] = {
    {R"x(ROLE analyst, GROUP staff, SHARE s1, bob)x", "snowflake", R"x({"tuple":{"expressions":[{"var":{"this":"ROLE analyst"}},{"var":{"this":"GROUP staff"}},{"var":{"this":"SHARE s1"}},{"var":{"this":"bob"}}]}})x"},
    {R"x(role)x", "snowflake", R"x(ERR 1:5 [0,4) Expected identifier, got end of input)x"},
    {R"x("role")x", "snowflake", R"x({"tuple":{"expressions":[{"var":{"this":"role"}}]}})x"},
};

TEST(StatementReaders, Grantees) {
  run_reader_cases(std::begin(kGrantees), std::end(kGrantees), grantees);
}

// FOR is optional before the scope, so = 'x' SESSION and = 'x' FOR SESSION mean the same scope.
// SESSION VOLATILE is joined into one text, and VOLATILE may stand alone. NONE and the scope words
// come out in upper case however they were typed, and the leading equals sign is required.
const Case kQueryBand[] = {
    {R"x(= 'app=etl;' FOR SESSION)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"app=etl;"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= NONE FOR TRANSACTION)x", "teradata", R"x({"query_band":{"this":{"var":{"this":"NONE"}},"scope":{"var":{"this":"TRANSACTION"}}}})x"},
    {R"x(= 'x' UPDATE FOR SESSION VOLATILE)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"SESSION VOLATILE"}},"update":{"boolean":{"value":true}}}})x"},
    {R"x(= 'x' SESSION)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= 'x' VOLATILE)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"VOLATILE"}}}})x"},
    {R"x(= 'x')x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}}}})x"},
    {R"x(= none for session)x", "teradata", R"x({"query_band":{"this":{"var":{"this":"NONE"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= :band)x", "teradata", R"x({"query_band":{"this":{"parameter":{"name":"band","style":"Colon"}}}})x"},
    {R"x('x')x", "teradata", R"x(ERR 1:4 [0,3) Expected Eq, got String ('x') near ['x'])x"},
};

TEST(StatementReaders, QueryBand) {
  // The wrapped reader is built once and passed to each row, which works because as_optional
  // copies the lambda into its closure and that lambda keeps no state.
  run_reader_cases(std::begin(kQueryBand), std::end(kQueryBand), as_optional([](Parser& p) { return parse_query_band_value(p); }));
}

// Negative numbers are refused only after the sign and digits have been read, so the error points
// at the token behind them: for (-1) that is the parenthesis at [3,4), not the minus sign at 1.
// Empty input is valid and gives no options.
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

// ON and OFF are accepted as words or as a string and in either case; other strings such as 'yes'
// are refused, not taken as false.
const Case kTtlEnable[] = {
    {R"x('on')x", "", R"x({"boolean":{"value":true}})x"},
    {R"x(ON)x", "", R"x({"boolean":{"value":true}})x"},
    {R"x(off)x", "", R"x({"boolean":{}})x"},
    {R"x('yes')x", "", R"x(ERR 1:6 [0,5) TTL_ENABLE must be ON or OFF)x"},
};

TEST(StatementReaders, TtlEnable) {
  run_reader_cases(std::begin(kTtlEnable), std::end(kTtlEnable), ttl_enable);
}

// BUCKETS AUTO gives the same tree as no BUCKETS at all: the buckets key is absent in both, so
// code using the node cannot tell them apart. Only HASH has a column list; RANDOM gives just the
// kind. RANDOMLY does not begin with BY, so the answer is nothing and the word stays unread.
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

// Values come back as SQL text, not as parsed nodes: a parenthesized group is one string, (a = 1,
// b = 2). Empty input has no token to point at, hence the position 0:0 [0,0).
const Case kSnowflakeOptionValue[] = {
    {R"x(30)x", "snowflake", R"x({"var":{"this":"30"}})x"},
    {R"x('abc')x", "snowflake", R"x({"var":{"this":"'abc'"}})x"},
    {R"x('O''Brien')x", "snowflake", R"x({"var":{"this":"'O''Brien'"}})x"},
    {R"x((a = 1, b = 2))x", "snowflake", R"x({"var":{"this":"(a = 1, b = 2)"}})x"},
    {R"x(TRUE)x", "snowflake", R"x({"var":{"this":"TRUE"}})x"},
    {R"x())x", "snowflake", R"x(ERR 1:2 [0,1) Expected Snowflake table option value)x"},
    {R"x()x", "snowflake", R"x(ERR 0:0 [0,0) Unexpected end of input)x"},
};

TEST(StatementReaders, SnowflakeOptionValue) {
  run_reader_cases(std::begin(kSnowflakeOptionValue), std::end(kSnowflakeOptionValue), snowflake_value);
}

// DEFAULT becomes a Var in upper case, which keeps it apart from a column of that name. A value
// without parentheses, src.a, still gives a tuple, with one element, so callers handle a single
// shape. A closing parenthesis at the start gives nothing and is not consumed.
const Case kMergeValues[] = {
    {R"x((1, DEFAULT, 'x'))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"var":{"this":"DEFAULT"}},{"literal":{"literal_type":"string","value":"x"}}]}})x"},
    {R"x((1, default))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"var":{"this":"DEFAULT"}}]}})x"},
    {R"x(())x", "", R"x({"tuple":{}})x"},
    {R"x((1, , 2))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x((1, 2)x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(src.a)x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"a","span":{"start":4,"end":5,"line":1,"column":6}},"table":{"name":"src","span":{"start":0,"end":3,"line":1,"column":4}}}}]}})x"},
    {R"x())x", "", R"x(NOTHING REST ))x"},
};

TEST(StatementReaders, MergeValues) {
  // The explicit conversion gives the reader's answer the shape that optional_reader_outcome
  // expects: something with ok() that holds an optional.
  run_reader_cases(std::begin(kMergeValues), std::end(kMergeValues), [](Parser& p) { return ParseResult<std::optional<Expression>>(parse_merge_values_list(p)); });
}

const Case kOptionalWhere[] = {
    {R"x(WHERE x > 1)x", "clickhouse", R"x({"where":{"this":{"gt":{"left":{"column":{"name":{"name":"x","span":{"start":6,"end":7,"line":1,"column":8}},"span":{"start":6,"end":7,"line":1,"column":8}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x(x)x", "clickhouse", R"x(NOTHING REST x)x"},
};

TEST(StatementReaders, OptionalWhere) {
  run_reader_cases(std::begin(kOptionalWhere), std::end(kOptionalWhere), [](Parser& p) { return parse_optional_where(p); });
}

// The expression passed in comes back unchanged when no column list follows. For (SELECT 1) even
// the opening parenthesis is left unread, so the caller can still read a query there; for () the
// list is consumed and t is wrapped in a schema node.
const Case kColumnDefList[] = {
    {R"x(())x", "", R"x({"schema":{"this":{"var":{"this":"t"}}}})x"},
    {R"x((SELECT 1))x", "", R"x({"var":{"this":"t"}} REST ()x"},
    {R"x(x)x", "", R"x({"var":{"this":"t"}} REST x)x"},
};

TEST(StatementReaders, ColumnDefList) {
  // A new t is built for each row, so no row depends on what the reader did with the expression of
  // the row before.
  run_reader_cases(std::begin(kColumnDefList), std::end(kColumnDefList), [](Parser& p) { return parse_column_def_list(p, Expression::make(ExpressionKind::Var, ast::Var{"t"})); });
}

// This reader answers a bare optional with no error channel, so it does not fit the case tables
// and is checked by hand.
TEST(StatementReaders, SortkeyAndSecurityMarkers) {
  Parser p = parser_for("COMPOUND SORTKEY");
  auto marker = parse_sortkey_or_security_marker(p);
  // The assertion must be fatal, since the next line dereferences the marker.
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(compact_json(*marker), R"({"identifier":{"name":""}})");
  Parser q = parser_for("SQL SECURITY DEFINER");
  EXPECT_FALSE(parse_sortkey_or_security_marker(q).has_value());
  // No marker does not mean that nothing was read: SQL SECURITY has been consumed and the cursor
  // stands on DEFINER, so a caller must go on from there and not start again.
  EXPECT_EQ(token_text(q.tokens[q.cursor]), "DEFINER");
}

TEST(StatementReaders, ParenthesizedArguments) {
  Parser p = parser_for("(0) AND ()");
  auto first = parse_parenthesized_arguments(p);
  ASSERT_TRUE(first.ok()) << error_of(first);
  EXPECT_EQ(first->size(), 1u);
  // The first call stops behind its closing parenthesis, on AND. The step moves over that word,
  // because the reader must start at an opening parenthesis.
  ++p.cursor;
  auto second = parse_parenthesized_arguments(p);
  ASSERT_TRUE(second.ok()) << error_of(second);
  // Empty parentheses are a success with an empty list, not an error.
  EXPECT_TRUE(second->empty());
  Parser q = parser_for("(1");
  // The input ends after the 1, so the error borrows that token's span, [1,2), and its column, 3.
  EXPECT_EQ(error_of(parse_parenthesized_arguments(q)), "ERR 1:3 [1,2) Expected RParen, got end of input ('') near [(1]");
}

// The shape of the AND tree is part of the contract. Neighbours are paired level by level: five
// conditions a to e first give (a b), (c d) and e, then ((a b) (c d)) and e, and last the root.
// That nests three ANDs deep, where a plain left-to-right chain would nest four. With three
// conditions both ways give the same tree, so only the longest row tells them apart.
const Case kConnectBy[] = {
    {R"x(PRIOR id = parent_id)x", "oracle", R"x({"eq":{"left":{"prior":{"this":{"column":{"name":{"name":"id","span":{"start":6,"end":8,"line":1,"column":9}},"span":{"start":6,"end":8,"line":1,"column":9}}}}},"right":{"column":{"name":{"name":"parent_id","span":{"start":11,"end":20,"line":1,"column":21}},"span":{"start":11,"end":20,"line":1,"column":21}}}}})x"},
    {R"x(a = b AND c = d)x", "oracle", R"x({"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}},"span":{"start":4,"end":5,"line":1,"column":6}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"column":{"name":{"name":"d","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}}}}})x"},
    {R"x(a = 1 AND b = 2 AND c = 3)x", "oracle", R"x({"and":{"left":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}})x"},
    {R"x(a = 1 AND b = 2 AND c = 3 AND d = 4 AND e = 5)x", "oracle", R"x({"and":{"left":{"and":{"left":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"3"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"d","span":{"start":30,"end":31,"line":1,"column":32}},"span":{"start":30,"end":31,"line":1,"column":32}}},"right":{"literal":{"literal_type":"number","value":"4"}}}}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"e","span":{"start":40,"end":41,"line":1,"column":42}},"span":{"start":40,"end":41,"line":1,"column":42}}},"right":{"literal":{"literal_type":"number","value":"5"}}}}}})x"},
    {R"x(a = 1 AND)x", "oracle", R"x(ERR 1:10 [6,9) Unexpected token: And)x"},
};

TEST(StatementReaders, ConnectBy) {
  // PRIOR binds to its operand alone: in PRIOR id = parent_id it wraps id, and the comparison lies
  // above it. An AND with nothing behind it is an error at the AND itself, [6,9).
  run_reader_cases(std::begin(kConnectBy), std::end(kConnectBy),
                   as_optional([](Parser& p) { return parse_connect_by_conjunction(p); }));
}

}  // namespace
}  // namespace varilex::testing

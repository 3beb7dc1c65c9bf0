// The optional WHERE of statements, parenthesised call arguments and the
// CONNECT BY condition.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex::testing {
namespace {

// Each case holds the SQL, the dialect and the outcome; REST names the token left at the cursor
// when nothing was read. Offsets start at 0 and exclude the end, while `column` is the 1-based
// column just after the token: x in `WHERE x > 1` has start 6, end 7 and column 8.
const Case kOptionalWhere[] = {
    {R"x(WHERE x > 1)x", "clickhouse", R"x({"where":{"this":{"gt":{"left":{"column":{"name":{"name":"x","span":{"start":6,"end":7,"line":1,"column":8}},"span":{"start":6,"end":7,"line":1,"column":8}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}}})x"},
    {R"x(x)x", "clickhouse", R"x(NOTHING REST x)x"},
};

// parse_optional_where wraps the condition in a Where node with an empty comment list. Without the
// keyword it moves nothing, so x is still there for the next reader.
TEST(StatementReaders, OptionalWhere) {
  run_reader_cases(std::begin(kOptionalWhere), std::end(kOptionalWhere), [](Parser& p) { return parse_optional_where(p); });
}

// The reader consumes both parentheses, and an empty pair is a success with no arguments, not an
// error.
TEST(StatementReaders, ParenthesizedArguments) {
  Parser p = parser_for("(0) AND ()");
  auto first = parse_parenthesized_arguments(p);
  ASSERT_TRUE(first.ok()) << error_of(first);
  EXPECT_EQ(first->size(), 1u);
  // The first call stopped on AND; one step brings the cursor to the second pair.
  ++p.cursor;
  auto second = parse_parenthesized_arguments(p);
  ASSERT_TRUE(second.ok()) << error_of(second);
  EXPECT_TRUE(second->empty());
  Parser q = parser_for("(1");
  // At the end of input the error takes its place from the last token: the 1 covers [1,2), and
  // column 3 is the one just after it.
  EXPECT_EQ(error_of(parse_parenthesized_arguments(q)), "ERR 1:3 [1,2) Expected RParen, got end of input ('') near [(1]");
}

// PRIOR applies to `id` alone, not to the whole equality. The And chains are not simply nested to
// the left: five conditions give ((a, b), (c, d)), e, as pairing neighbours round by round would.
// That makes three levels of And where a left-nested chain would have four, so the tree grows more
// slowly in depth than the list in length. With three conditions both ways give (a, b), c, so only
// the five-condition case tells them apart. A dangling AND is itself reported as the unexpected
// token.
const Case kConnectBy[] = {
    {R"x(PRIOR id = parent_id)x", "oracle", R"x({"eq":{"left":{"prior":{"this":{"column":{"name":{"name":"id","span":{"start":6,"end":8,"line":1,"column":9}},"span":{"start":6,"end":8,"line":1,"column":9}}}}},"right":{"column":{"name":{"name":"parent_id","span":{"start":11,"end":20,"line":1,"column":21}},"span":{"start":11,"end":20,"line":1,"column":21}}}}})x"},
    {R"x(a = b AND c = d)x", "oracle", R"x({"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"column":{"name":{"name":"b","span":{"start":4,"end":5,"line":1,"column":6}},"span":{"start":4,"end":5,"line":1,"column":6}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"column":{"name":{"name":"d","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}}}}})x"},
    {R"x(a = 1 AND b = 2 AND c = 3)x", "oracle", R"x({"and":{"left":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"3"}}}}}})x"},
    {R"x(a = 1 AND b = 2 AND c = 3 AND d = 4 AND e = 5)x", "oracle", R"x({"and":{"left":{"and":{"left":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}},"right":{"and":{"left":{"eq":{"left":{"column":{"name":{"name":"c","span":{"start":20,"end":21,"line":1,"column":22}},"span":{"start":20,"end":21,"line":1,"column":22}}},"right":{"literal":{"literal_type":"number","value":"3"}}}},"right":{"eq":{"left":{"column":{"name":{"name":"d","span":{"start":30,"end":31,"line":1,"column":32}},"span":{"start":30,"end":31,"line":1,"column":32}}},"right":{"literal":{"literal_type":"number","value":"4"}}}}}}}},"right":{"eq":{"left":{"column":{"name":{"name":"e","span":{"start":40,"end":41,"line":1,"column":42}},"span":{"start":40,"end":41,"line":1,"column":42}}},"right":{"literal":{"literal_type":"number","value":"5"}}}}}})x"},
    {R"x(a = 1 AND)x", "oracle", R"x(ERR 1:10 [6,9) Unexpected token: And)x"},
};

TEST(StatementReaders, ConnectBy) {
  // The runner is shared with the optional readers, so as_optional adapts this one, which has no
  // outcome for an absent condition.
  run_reader_cases(std::begin(kConnectBy), std::end(kConnectBy),
                   as_optional([](Parser& p) { return parse_connect_by_conjunction(p); }));
}

}  // namespace
}  // namespace varilex::testing

// The elements of GROUP BY (ALL/DISTINCT, GROUPING SETS, CUBE, ROLLUP, WITH
// ROLLUP/CUBE/TOTALS) and the items of CLUSTER BY.
#include <gtest/gtest.h>

#include "sql/parser/primary/tests/primary_fixture.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"

namespace varilex::testing {
namespace {

// Each row gives the text after GROUP BY, the dialect and the exact expected output. REST names
// the first token the reader left unread, and ERR marks a failure. In the spans, start and end are
// offsets while column is one more than the end offset: `b` in `a, b` covers 3 to 4 and has column
// 5. The `all` field has three states: true for ALL, false for DISTINCT, and absent when neither
// was written.
const Case kGroupBy[] = {
    {R"x(a, b)x", "", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},{"column":{"name":{"name":"b","span":{"start":3,"end":4,"line":1,"column":5}},"span":{"start":3,"end":4,"line":1,"column":5}}}]}})x"},
    {R"x(ALL ORDER BY x)x", "", R"x({"group":{"all":true}} REST ORDER)x"},
    {R"x(ALL)x", "", R"x({"group":{"all":true}})x"},
    {R"x(DISTINCT a)x", "", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}],"all":false}})x"},
    {R"x(a WITH ROLLUP)x", "mysql", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},{"rollup":{}}]}})x"},
    {R"x(ALL WITH CUBE)x", "", R"x({"group":{"expressions":[{"cube":{}}],"all":true}})x"},
    {R"x(a WITH ROLLUP WITH TOTALS)x", "clickhouse", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},{"rollup":{}}],"totals":{"boolean":{"value":true}}}})x"},
    {R"x(a WITH TOTALS WITH ROLLUP)x", "clickhouse", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}],"totals":{"boolean":{"value":true}}}} REST WITH)x"},
    {R"x(ROLLUP(a, b))x", "", R"x({"group":{"expressions":[{"function":{"name":"ROLLUP","args":[{"column":{"name":{"name":"a","span":{"start":7,"end":8,"line":1,"column":9}},"span":{"start":7,"end":8,"line":1,"column":9}}},{"column":{"name":{"name":"b","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}}]}}]}})x"},
    {R"x(GROUPING SETS ((a), (b)))x", "", R"x({"group":{"expressions":[{"function":{"name":"GROUPING SETS","args":[{"tuple":{"expressions":[{"column":{"name":{"name":"a","span":{"start":16,"end":17,"line":1,"column":18}},"span":{"start":16,"end":17,"line":1,"column":18}}}]}},{"tuple":{"expressions":[{"column":{"name":{"name":"b","span":{"start":21,"end":22,"line":1,"column":23}},"span":{"start":21,"end":22,"line":1,"column":23}}}]}}]}}]}})x"},
    {R"x(a ROLLUP(b))x", "", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},{"function":{"name":"ROLLUP","args":[{"column":{"name":{"name":"b","span":{"start":9,"end":10,"line":1,"column":11}},"span":{"start":9,"end":10,"line":1,"column":11}}}]}}]}})x"},
    {R"x(a GROUPING SETS (b))x", "", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},{"function":{"name":"GROUPING SETS","args":[{"column":{"name":{"name":"b","span":{"start":17,"end":18,"line":1,"column":19}},"span":{"start":17,"end":18,"line":1,"column":19}}}]}}]}})x"},
    {R"x(grouping sets (a))x", "", R"x({"group":{"expressions":[{"function":{"name":"GROUPING SETS","args":[{"column":{"name":{"name":"a","span":{"start":15,"end":16,"line":1,"column":17}},"span":{"start":15,"end":16,"line":1,"column":17}}}]}}]}})x"},
    {R"x(a AS x)x", "clickhouse", R"x({"group":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"alias":{"name":"x","span":{"start":5,"end":6,"line":1,"column":7}}}}]}})x"},
    {R"x(a AS (x))x", "clickhouse", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}]}} REST AS)x"},
    {R"x(a AS x)x", "", R"x({"group":{"expressions":[{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}}]}} REST AS)x"},
    {R"x(HAVING)x", "", R"x(ERR 1:7 [0,6) Unexpected token: Having)x"},
};

// The rows also fix what ends the list. WITH TOTALS closes it, so `WITH ROLLUP WITH TOTALS` is
// read whole, but in `WITH TOTALS WITH ROLLUP` the second WITH is left over. ROLLUP or GROUPING
// SETS may follow an element without a comma. An alias is taken only in the ClickHouse rows and
// only as a plain name: `a AS (x)` stops at AS.
TEST(GroupByClause, Elements) {
  // parse_group_by_elements returns a plain struct rather than a tree node, so the lambda packs
  // its fields into an ast::Group that can be printed. The error is passed on before the result is
  // dereferenced. Totals becomes a Boolean node only when the flag is set, which keeps the field
  // out of the expected text of the other rows.
  run_reader_cases(std::begin(kGroupBy), std::end(kGroupBy), [](Parser& p) { return as_optional([](Parser& q) -> ParseResult<Expression> { auto g = parse_group_by_elements(q); if (!g.ok()) return vantrel::make_err(std::move(g).error()); ast::Group out; out.expressions = std::move(g->expressions); out.all = g->all; if (g->totals) out.totals = Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{true}); return Expression::make(ExpressionKind::Group, std::move(out)); })(p); });
}

// The text starts after CLUSTER BY. The three items cover the three directions: DESC sets `desc`,
// a written ASC sets `explicit_asc`, and an item with neither shows no direction field, so a
// default order stays distinct from a written one.
const Case kClusterBy[] = {
    {R"x(a DESC, b ASC, c)x", "hive", R"x({"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a","span":{"start":0,"end":1,"line":1,"column":2}},"span":{"start":0,"end":1,"line":1,"column":2}}},"desc":true},{"this":{"column":{"name":{"name":"b","span":{"start":8,"end":9,"line":1,"column":10}},"span":{"start":8,"end":9,"line":1,"column":10}}},"explicit_asc":true},{"this":{"column":{"name":{"name":"c","span":{"start":15,"end":16,"line":1,"column":17}},"span":{"start":15,"end":16,"line":1,"column":17}}}}]}})x"},
};

// This covers the list whose items may carry a direction. parse_cluster_by_columns is a different
// reader: it consumes the CLUSTER BY keywords itself and accepts only names.
TEST(ClusterByClause, Items) {
  // The reader returns a bare list of ordered items, which has no node of its own. The lambda puts
  // it into an ast::OrderBy to make it printable, and that is why the expected text begins with
  // order_by.
  run_reader_cases(std::begin(kClusterBy), std::end(kClusterBy), [](Parser& p) { return as_optional([](Parser& q) -> ParseResult<Expression> { auto l = parse_cluster_by_list(q); if (!l.ok()) return vantrel::make_err(std::move(l).error()); ast::OrderBy ob; ob.expressions = std::move(*l); return Expression::make(ExpressionKind::OrderBy, std::move(ob)); })(p); });
}
}  // namespace
}  // namespace varilex::testing

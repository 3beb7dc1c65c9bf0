// PARTITION (...), RETURNING, index parameters and the refusal of a repeated
// REFERENCES element.
#include <gtest/gtest.h>

#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

// Feeds fragments of SQL, not whole statements, to the readers of small clauses and compares the
// node returned and the place where reading stopped. One lambda tries the partition, RETURNING and
// index parameter readers in turn on the same parser, and the first node wins. This works only
// while a reader that finds nothing leaves the cursor where it was, as `USING x` shows with
// NOTHING REST USING. The last test calls the REFERENCES check directly, since its outcome there
// is an error and not a node.
const Case kSmallClauses[] = {
    {R"x(PARTITION (a, b))x", "", R"x({"partition":{"expressions":[{"column":{"name":{"name":"a","span":{"start":11,"end":12,"line":1,"column":13}},"span":{"start":11,"end":12,"line":1,"column":13}}},{"column":{"name":{"name":"b","span":{"start":14,"end":15,"line":1,"column":16}},"span":{"start":14,"end":15,"line":1,"column":16}}}]}})x"},
    {R"x(SUBPARTITION (p1))x", "", R"x({"partition":{"expressions":[{"column":{"name":{"name":"p1","span":{"start":14,"end":16,"line":1,"column":17}},"span":{"start":14,"end":16,"line":1,"column":17}}}],"subpartition":true}})x"},
    {R"x(partition p)x", "", R"x({"partition":{}} REST p)x"},
    {R"x(RETURNING a, b AS c)x", "", R"x({"returning":{"expressions":[{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},{"alias":{"this":{"column":{"name":{"name":"b","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}},"alias":{"name":"c","span":{"start":18,"end":19,"line":1,"column":20}}}}]}})x"},
    {R"x(RETURNING a INTO t)x", "oracle", R"x({"returning":{"expressions":[{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}}],"into":{"column":{"name":{"name":"t","span":{"start":17,"end":18,"line":1,"column":19}},"span":{"start":17,"end":18,"line":1,"column":19}}}}})x"},
    {R"x(RETURNING a, b INTO :x, :y)x", "oracle", R"x({"returning":{"expressions":[{"column":{"name":{"name":"a","span":{"start":10,"end":11,"line":1,"column":12}},"span":{"start":10,"end":11,"line":1,"column":12}}},{"column":{"name":{"name":"b","span":{"start":13,"end":14,"line":1,"column":15}},"span":{"start":13,"end":14,"line":1,"column":15}}}],"into":{"tuple":{"expressions":[{"parameter":{"name":"x","style":"Colon"}},{"parameter":{"name":"y","style":"Colon"}}]}}}})x"},
    {R"x(INCLUDE (c))x", "postgres", R"x({"index_parameters":{"include":{"tuple":{"expressions":[{"identifier":{"name":"c","span":{"start":9,"end":10,"line":1,"column":11}}}]}}}})x"},
    {R"x(INCLUDE c)x", "postgres", R"x(ERR 1:10 [8,9) Expected column list after INCLUDE)x"},
    {R"x(USING INDEX TABLESPACE ts)x", "postgres", R"x({"index_parameters":{"tablespace":{"identifier":{"name":"ts","span":{"start":23,"end":25,"line":1,"column":26}}}}})x"},
    {R"x(USING x)x", "postgres", R"x(NOTHING REST USING)x"},
};

// Some results are easy to misread. `partition p` consumes the keyword and returns an empty
// partition node, leaving p unread, so a node does not prove that a list was there. One RETURNING
// INTO target is stored bare, while `:x, :y` is wrapped in a tuple. INCLUDE must be followed by a
// parenthesised list, and USING counts only as part of USING INDEX TABLESPACE.
TEST(PrimaryReaders, SmallClauses) {
  // An error in a reader ends the chain at once; only an empty result passes control to the next
  // one. A new reader added here must keep to the same rule.
  run_reader_cases(std::begin(kSmallClauses), std::end(kSmallClauses), [](Parser& p) -> ParseResult<std::optional<Expression>> { VANTREL_ASSIGN_OR_RETURN(auto part, parse_partition_clause(p)); if (part) return part;
    VANTREL_ASSIGN_OR_RETURN(auto ret, parse_returning_clause(p)); if (ret) return ret; return parse_index_parameters_suffix(p); });
}

// The check fails in both cases, with different errors. A readable table after REFERENCES is
// reported as unsupported, at the table's name, so the element cannot vanish from the tree
// unnoticed.
TEST(PrimaryReaders, ReferencesElementIsRefusedInsteadOfDropped) {
  Parser p = parser_for("t (a)");
  EXPECT_EQ(error_of(reject_repeated_references(p)), "ERR 1:2 [0,1) Unsupported syntax: REFERENCES table element");
  Parser q = parser_for("REFERENCES REFERENCES t");
  // The reader starts after the first REFERENCES, so this step puts the cursor on the repeated
  // one. The error then falls on t at [22,23), just past the second keyword.
  ++q.cursor;
  EXPECT_EQ(error_of(reject_repeated_references(q)), "ERR 1:24 [22,23) Expected table name after REFERENCES");
}
}  // namespace
}  // namespace varilex::testing

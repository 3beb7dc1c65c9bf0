// The VALUES list of MERGE ... THEN INSERT.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/primary/tests/primary_fixture.h"

namespace varilex::testing {
namespace {

// Reads the VALUES list on its own and compares its tree, written as JSON, with the expected text
// of the row. A list becomes a tuple: `src.a` without parentheses gives one with a single column,
// an empty slot between commas is dropped, and `(1, 2` is accepted at the end of input without its
// closing parenthesis.
const Case kMergeValues[] = {
    {R"x((1, DEFAULT, 'x'))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"var":{"this":"DEFAULT"}},{"literal":{"literal_type":"string","value":"x"}}]}})x"},
    {R"x((1, default))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"var":{"this":"DEFAULT"}}]}})x"},
    {R"x(())x", "", R"x({"tuple":{}})x"},
    {R"x((1, , 2))x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x((1, 2)x", "", R"x({"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}})x"},
    {R"x(src.a)x", "", R"x({"tuple":{"expressions":[{"column":{"name":{"name":"a","span":{"start":4,"end":5,"line":1,"column":6}},"table":{"name":"src","span":{"start":0,"end":3,"line":1,"column":4}},"span":{"start":0,"end":5,"line":1,"column":6}}}]}})x"},
    {R"x())x", "", R"x(NOTHING REST ))x"},
};

TEST(StatementReaders, MergeValues) {
  // An empty optional means that no list was found. The last row expects this as NOTHING, with the
  // parenthesis still unread as the rest.
  run_reader_cases(std::begin(kMergeValues), std::end(kMergeValues), [](Parser& p) { return ParseResult<std::optional<Expression>>(parse_merge_values_list(p)); });
}
}  // namespace
}  // namespace varilex::testing

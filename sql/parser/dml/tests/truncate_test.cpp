// TRUNCATE ... WITH options.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

namespace varilex::testing {
namespace {

// Calls the reader of the WITH list directly and checks both the node it gives and where it stops:
// the text after @ is the next unread token. An empty pair of parentheses is consumed without
// giving a node, so `WITH () x` stops at x, while `WITH x` leaves the cursor on WITH.
TEST(StatementPieces, TruncateWithOptions) {
  // A comma after the closing parenthesis of PARTITIONS is an error, since hints cannot follow
  // that list once it comes first.
  const ReaderCase cases[] = {
    {"WITH (PARTITIONS (2, 4 TO 6))",
     R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"anonymous":{"this":{"identifier":{"name":"PARTITIONS"}},"expressions":[{"literal":{"literal_type":"number","value":"2"}},{"partition_range":{"this":{"literal":{"literal_type":"number","value":"4"}},"expression":{"literal":{"literal_type":"number","value":"6"}}}}]}}]}}]}} @END)J"},
    {"with (partitions (1,))", R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"anonymous":{"this":{"identifier":{"name":"PARTITIONS"}},"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}]}}]}} @END)J"},
    {"WITH (NOLOCK, INDEX(ix))",
     R"J({"tuple":{"expressions":[{"with_table_hint":{"expressions":[{"var":{"this":"NOLOCK"}},{"function":{"name":"INDEX","args":[{"column":{"name":{"name":"ix"}}}]}}]}}]}} @END)J"},
    {"WITH () x", "none @x"},
    {"WITH x", "none @WITH"},
    {"WITH (PARTITIONS (1), NOLOCK)", "ERR Expected RParen, got Comma"},
  };
  expect_reader_prefixes(parse_truncate_with_options, cases, "tsql");
}
}  // namespace
}  // namespace varilex::testing

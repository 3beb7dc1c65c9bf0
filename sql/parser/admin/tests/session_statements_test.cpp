// SUMMARIZE, USE, START TRANSACTION and COMPUTE STATISTICS.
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

// The operand may be a name, a string or a query starting with SELECT or WITH. The word TABLE is
// not part of the name; it only adds a "table" flag, which "SUMMARIZE s.t" lacks.
TEST(StatementPieces, Summarize) {
  // parse_summarize expects the cursor just past its keyword, so this wrapper takes the
  // dispatcher's place. Handing the parser over without the step would make SUMMARIZE itself look
  // like the operand.
  auto after_word = [](Parser& p) {
    ++p.cursor;  // SUMMARIZE, consumed by the dispatcher
    return parse_summarize(p);
  };
  // The text after the tree shows where the reader stopped: @END means no token was left over.
  const ReaderCase cases[] = {
    {"SUMMARIZE TABLE t", R"J({"summarize":{"this":{"table":{"name":{"name":"t"}}},"table":{"boolean":{"value":true}}}} @END)J"},
    {"SUMMARIZE s.t", R"J({"summarize":{"this":{"table":{"name":{"name":"t"},"schema":{"name":"s"}}}}} @END)J"},
    {"SUMMARIZE 'data.csv'", R"J({"summarize":{"this":{"literal":{"literal_type":"string","value":"data.csv"}}}} @END)J"},
    {"SUMMARIZE SELECT a FROM t UNION SELECT b FROM u", R"J({"summarize":{"this":{"union":{)J"},
    {"SUMMARIZE WITH x AS (SELECT 1) SELECT * FROM x", R"J({"summarize":{"this":{"select":{)J"},
    // Nothing named: an empty name, no error.
    {"SUMMARIZE", R"J({"summarize":{"this":{"identifier":{"name":""}}}} @END)J"},
  };
  // Prefix matching is needed for the two query rows, whose expected text breaks off at an open
  // brace. The other tree rows run up to @END, so they still fix the whole tree.
  expect_reader_prefixes(after_word, cases);
}

// SECONDARY ROLES without a list defaults to ALL, so the first two rows expect the same tree. A
// role list is kept as one name, "r1, r2", and a dotted name also stays in one string. SECONDARY
// without ROLES after it is an ordinary name. The kind has a fixed spelling: "role" is recorded as
// "Role".
TEST(StatementPieces, UseStatement) {
  const ReaderCase cases[] = {
    {"USE SECONDARY ROLES ALL", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"ALL"}}} @END)J"},
    {"USE SECONDARY ROLES", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"ALL"}}} @END)J"},
    {"USE SECONDARY ROLES r1, r2", R"J({"use":{"kind":"SecondaryRoles","this":{"name":"r1, r2"}}} @END)J"},
    {"USE secondary", R"J({"use":{"this":{"name":"secondary"}}} @END)J"},
    {"USE WAREHOUSE wh", R"J({"use":{"kind":"Warehouse","this":{"name":"wh"}}} @END)J"},
    {"USE role r", R"J({"use":{"kind":"Role","this":{"name":"r"}}} @END)J"},
    {"USE db.sch", R"J({"use":{"this":{"name":"db.sch"}}} @END)J"},
    {"USE", "ERR Expected identifier, got end of input"},
  };
  // The reader is passed without a wrapper because it consumes USE itself, unlike parse_summarize
  // above.
  expect_reader(parse_use_statement, cases);
}

// The modes are joined into one identifier with their case and inner commas kept, so "read only"
// stays in lower case, while the mark is START even for "start". A trailing comma is consumed but
// dropped from the text. Reading stops in front of a semicolon, which is left for the caller.
TEST(StatementPieces, StartTransaction) {
  const ReaderCase cases[] = {
    {"START TRANSACTION", R"J({"transaction":{"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"start transaction read only", R"J({"transaction":{"modes":{"identifier":{"name":"read only"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION ISOLATION LEVEL SERIALIZABLE, READ WRITE",
     R"J({"transaction":{"modes":{"identifier":{"name":"ISOLATION LEVEL SERIALIZABLE, READ WRITE"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION READ ONLY,", R"J({"transaction":{"modes":{"identifier":{"name":"READ ONLY"}},"mark":{"identifier":{"name":"START"}}}} @END)J"},
    {"START TRANSACTION; x", R"J({"transaction":{"mark":{"identifier":{"name":"START"}}}} @;)J"},
  };
  expect_reader(parse_start_transaction, cases);
  // rfind with position 0 can only match at the start, so a result of 0 means the message begins
  // with this text. The rest of the message is left unchecked.
  EXPECT_EQ(run_reader(parse_start_transaction, "START WORK").rfind("ERR Expected Transaction", 0), 0u);
}

// The parts land in different fields: DELTA in "option", NOSCAN or the FOR words in "this", and
// listed columns or a sample in "expressions". Keywords are recorded in upper case, so "delta"
// gives DELTA.
TEST(StatementPieces, ComputeStatistics) {
  // As with SUMMARIZE, the reader starts after its first word, which its caller has already
  // matched.
  auto after_compute = [](Parser& p) {
    ++p.cursor;  // COMPUTE, matched by the ANALYZE parser
    return parse_compute_statistics(p);
  };
  // The two ways of giving up differ. Without STATISTICS there is no node at all, and the cursor
  // is back on DELTA. With STATISTICS read, a clause that fails to form keeps the node and returns
  // the cursor to the clause's first word, FOR or SAMPLE.
  const ReaderCase cases[] = {
    {"COMPUTE STATISTICS", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @END)J"},
    {"compute delta statistics noscan",
     R"J({"analyze_statistics":{"kind":"COMPUTE","option":{"identifier":{"name":"DELTA"}},"this":{"identifier":{"name":"NOSCAN"}}}} @END)J"},
    {"COMPUTE STATISTICS FOR ALL COLUMNS", R"J({"analyze_statistics":{"kind":"COMPUTE","this":{"identifier":{"name":"FOR ALL COLUMNS"}}}} @END)J"},
    {"COMPUTE STATISTICS FOR COLUMNS a, b",
     R"J({"analyze_statistics":{"kind":"COMPUTE","this":{"identifier":{"name":"FOR COLUMNS"}},"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}} @END)J"},
    {"COMPUTE STATISTICS SAMPLE 10 PERCENT",
     R"J({"analyze_statistics":{"kind":"COMPUTE","expressions":[{"analyze_sample":{"kind":"PERCENT","sample":{"literal":{"literal_type":"number","value":"10"}}}}]}} @END)J"},
    {"COMPUTE STATISTICS SAMPLE 10 ROWS",
     R"J({"analyze_statistics":{"kind":"COMPUTE","expressions":[{"analyze_sample":{"kind":"","sample":{"literal":{"literal_type":"number","value":"10"}}}}]}} @ROWS)J"},
    // Words that form no clause are left for the caller to refuse.
    {"COMPUTE DELTA", "none @DELTA"},
    {"COMPUTE STATISTICS FOR x", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @FOR)J"},
    {"COMPUTE STATISTICS SAMPLE x", R"J({"analyze_statistics":{"kind":"COMPUTE"}} @SAMPLE)J"},
  };
  // Here the full text is compared, so both the tree and the stopping token are fixed in each row.
  expect_reader(after_compute, cases);
}
}  // namespace
}  // namespace varilex::testing

// ANALYZE from the statement entry: options, targets, the inner clauses
// (statistics, histograms, VALIDATE, LIST CHAINED ROWS, column sets), WITH
// and PROPERTIES lists, and the forms kept as written because a word read
// has no place in the node.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// Checks the tree that each ANALYZE form gives: options, target, inner clause, mode and
// properties, and the cases that fall back to a kept command or an error. The expected text is
// built from the inside out: small writers give single fields or nodes, and analyze() puts the
// braces around them. Since they join by plain concatenation, each caller places the commas
// between fields itself. The last test leaves the case tables and calls the parser with its own
// limits, to see that deep nesting ends in an error.
std::string analyze(const std::string& fields) { return R"({"analyze":{)" + fields + "}}"; }
// Options, modes and whole phrases such as WITH SYNC MODE are each held as one identifier. The
// text must already be escaped for JSON, as the USING DATA case does with its inner quotes.
std::string word(const char* w) { return ident(w); }
// Gives a bare field without braces, for use inside analyze(). It covers an unqualified, unquoted
// name only; the cases with db.t or a quoted name write the table node out.
std::string this_table(const char* t) { return R"("this":)" + table(t); }
// An empty value means that the property was written without one, and the value field is then left
// out: in WITH (sample_rows = 1000, fast) the second property has only its key.
std::string property(const std::string& key, const std::string& value = "") {
  return R"({"property":{"this":)" + key + (value.empty() ? "" : R"(,"value":)" + value) + "}}";
}
// The column list is fixed to the single column c, so the statements must say ON c. rest must be
// empty or begin with a comma, as it directly follows the closing bracket of that list.
std::string histogram(const char* verb, const std::string& rest) {
  return R"({"analyze_histogram":{"this":)" + word(verb) + R"(,"expressions":[)" + col("c") + "]" + rest + "}}";
}

// Field order in the expected text is that of the node, not of the statement: NO_WRITE_TO_BINLOG
// stands before TABLE in the SQL but its options field comes last. Option words are put in upper
// case, and BUFFER_USAGE_LIMIT joins its number into one option. After WITH, a parenthesis leads
// to properties and SYNC to the mode.
TEST(AnalyzeStatement, OptionsAndTargets) {
  run({
      {"ANALYZE", "postgres", analyze("")},
      {"ANALYZE;", "postgres", analyze("")},
      {"ANALYZE verbose skip_locked t", "postgres",
       analyze(this_table("t") + R"(,"options":[)" + word("VERBOSE") + "," + word("SKIP_LOCKED") + "]")},
      {"ANALYZE BUFFER_USAGE_LIMIT 256 t", "postgres",
       analyze(this_table("t") + R"(,"options":[)" + word("BUFFER_USAGE_LIMIT 256") + "]")},
      {"ANALYZE TABLES FROM sales", "starrocks", analyze(R"("kind":"TABLES FROM","this":)" + ident("sales"))},
      {"ANALYZE TABLES", "starrocks", analyze(R"("kind":"TABLES")")},
      {"ANALYZE NO_WRITE_TO_BINLOG TABLE t", "mysql",
       analyze(R"("kind":"TABLE",)" + this_table("t") + R"(,"options":[)" + word("NO_WRITE_TO_BINLOG") + "]")},
      {"ANALYZE LOCAL t", "mysql", analyze(this_table("t") + R"(,"options":[)" + word("LOCAL") + "]")},
      {"ANALYZE t (a, b)", "postgres", analyze(this_table("t") + R"(,"columns":["a","b"])")},
      // a quoted word is a name, not the TABLES keyword
      {"ANALYZE \"TABLES\"", "postgres", analyze(R"("this":{"table":{"name":)" + qname("TABLES") + "}}")},
      {"ANALYZE TABLE t WITH SYNC MODE", "starrocks",
       analyze(R"("kind":"TABLE",)" + this_table("t") + R"(,"mode":)" + word("WITH SYNC MODE"))},
      {"ANALYZE t WITH (sample_rows = 1000, fast)", "starrocks",
       analyze(this_table("t") + R"(,"properties":[)" + property(ident("sample_rows"), num("1000")) + "," +
               property(ident("fast")) + "]")},
      {"ANALYZE t PROPERTIES ('k' = 'v')", "starrocks",
       analyze(this_table("t") + R"(,"properties":[)" + property(str("k"), str("v")) + "]")},
  });
}

// Where WITH SYNC MODE lands depends on its place. Written first after ON c, it joins WITH 4
// BUCKETS in the histogram's own expression; written after the buckets, it is left for the
// statement and fills mode. MANUAL UPDATE is stored as MANUAL alone in update_options.
TEST(AnalyzeStatement, InnerClauses) {
  run({
      {"ANALYZE TABLE db.t COMPUTE STATISTICS", "spark",
       analyze(R"("kind":"TABLE","this":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("db") +
               R"(}},"expression":{"analyze_statistics":{"kind":"COMPUTE"}})")},
      {"ANALYZE DELETE SYSTEM STATISTICS", "oracle", analyze(R"("expression":{"analyze_delete":{"kind":"SYSTEM"}})")},
      {"ANALYZE t UPDATE HISTOGRAM ON c WITH 4 BUCKETS", "mysql",
       analyze(this_table("t") + R"(,"expression":)" + histogram("UPDATE", R"(,"expression":)" + word("WITH 4 BUCKETS")))},
      {"ANALYZE t DROP HISTOGRAM ON c", "mysql", analyze(this_table("t") + R"(,"expression":)" + histogram("DROP", ""))},
      // the clause in place of the target comes before the mode step
      {"ANALYZE UPDATE HISTOGRAM ON c WITH 4 BUCKETS WITH SYNC MODE", "mysql",
       analyze(R"("mode":)" + word("WITH SYNC MODE") + R"(,"expression":)" +
               histogram("UPDATE", R"(,"expression":)" + word("WITH 4 BUCKETS")))},
      {"ANALYZE t UPDATE HISTOGRAM ON c WITH SYNC MODE WITH 4 BUCKETS MANUAL UPDATE", "mysql",
       analyze(this_table("t") + R"(,"expression":)" +
               histogram("UPDATE", R"(,"expression":)" + word("WITH SYNC MODE WITH 4 BUCKETS") + R"(,"update_options":)" +
                                       word("MANUAL")))},
      // the JSON text is kept between its quotes, inner quotes doubled
      {"ANALYZE t UPDATE HISTOGRAM ON c USING DATA '{\"k\": \"it''s \\\\ `x`\"}'", "mysql",
       analyze(this_table("t") + R"(,"expression":)" +
               histogram("UPDATE", R"(,"expression":)" + word(R"(USING DATA '{\"k\": \"it''s \\\\ `x`\"}')")))},
      {"ANALYZE TABLE t VALIDATE REF UPDATE SET DANGLING TO NULL", "oracle",
       analyze(R"("kind":"TABLE",)" + this_table("t") + R"(,"expression":{"analyze_validate":{"kind":"REF","this":)" +
               word("UPDATE SET DANGLING TO NULL") + "}}")},
      {"ANALYZE TABLE t VALIDATE STRUCTURE CASCADE COMPLETE online INTO errs", "oracle",
       analyze(R"("kind":"TABLE",)" + this_table("t") +
               R"(,"expression":{"analyze_validate":{"kind":"STRUCTURE","this":)" + word("CASCADE COMPLETE ONLINE") +
               R"(,"expression":)" + table("errs") + "}}")},
      {"ANALYZE TABLE t LIST CHAINED ROWS INTO t2", "oracle",
       analyze(R"("kind":"TABLE",)" + this_table("t") + R"(,"expression":{"analyze_list_chained_rows":{"expression":)" +
               table("t2") + "}}")},
      {"analyze t predicate columns", "redshift", analyze(this_table("t") + R"(,"expression":)" + word("PREDICATE COLUMNS"))},
      {"ANALYZE ALL COLUMNS", "redshift", analyze(R"("expression":)" + word("ALL COLUMNS"))},
  });
}

// Words read that the node cannot hold keep the statement as written; the
// errors are those of the readers called.
TEST(AnalyzeStatement, KeptAsWrittenAndErrors) {
  // Several kept forms are a known form cut short: AUTO lacks the UPDATE that follows MANUAL
  // above, and CASCADE COMPLETE lacks the ONLINE. These still parse, as a command node, whereas a
  // wrong token inside a column list is an error. command() takes text already escaped for JSON,
  // hence the extra backslashes in the quoted case.
  run({
      {"ANALYZE BUFFER_USAGE_LIMIT t", "postgres", command("ANALYZE BUFFER_USAGE_LIMIT t")},
      // the kept text holds quotes and backslashes as written
      {"ANALYZE BUFFER_USAGE_LIMIT \"a'b\\c\"", "postgres", command("ANALYZE BUFFER_USAGE_LIMIT \\\"a'b\\\\c\\\"")},
      {"ANALYZE TABLE `t'x` UPDATE HISTOGRAM ON c USING DATA 'it''s' WITH 4 BUCKETS", "mysql",
       command("ANALYZE TABLE `t'x` UPDATE HISTOGRAM ON c USING DATA 'it''s' WITH 4 BUCKETS")},
      {"ANALYZE DELETE", "oracle", command("ANALYZE DELETE")},
      {"ANALYZE t WITH", "starrocks", command("ANALYZE t WITH")},
      {"ANALYZE t UPDATE HISTOGRAM ON c WITH 4 BUCKETS AUTO", "mysql",
       command("ANALYZE t UPDATE HISTOGRAM ON c WITH 4 BUCKETS AUTO")},
      {"ANALYZE t UPDATE HISTOGRAM ON c WITH ASYNC", "mysql", command("ANALYZE t UPDATE HISTOGRAM ON c WITH ASYNC")},
      {"ANALYZE TABLE t VALIDATE STRUCTURE CASCADE COMPLETE", "oracle",
       command("ANALYZE TABLE t VALIDATE STRUCTURE CASCADE COMPLETE")},
      {"ANALYZE TABLES IN 'x'", "starrocks", "ERR Expected identifier, got String"},
      {"ANALYZE t (a b)", "postgres", "ERR Expected RParen, got Var ('b') near [t (a b)]"},
      // WITH ( ... ) stands first, so PROPERTIES is left to the statement end
      {"ANALYZE t WITH (a = 1) PROPERTIES ('k' = 'v')", "starrocks", "ERR Invalid expression / Unexpected token"},
  });
}

TEST(AnalyzeStatement, DeepPropertyValueStopsAtTheGuard) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  // Starting from no limits leaves the depth limit as the only one set here, so another guard, say
  // on input size, cannot fire first and change the message.
  ComplexityGuardOptions depth_only = ComplexityGuardOptions::unlimited();
  depth_only.max_parser_depth = 1024;
  auto r = parse_sql_for_dialect_type("ANALYZE t WITH (a = " + deep + ")", DialectType::StarRocks, depth_only);
  // Must stop the test on failure, because the next line reads error(), which has no meaning for a
  // parse that succeeded.
  ASSERT_FALSE(r.ok());
  // 1025 is the first depth above 1024, so the parser gave up there and did not descend through
  // all 100000 parentheses, which could exhaust the stack.
  EXPECT_EQ(r.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024");
}

}  // namespace
}  // namespace varilex::testing

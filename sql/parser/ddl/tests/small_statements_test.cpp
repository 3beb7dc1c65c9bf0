// The short statements of this family: REFRESH and UNCACHE from the
// statement entry; DROP SCHEMA, CREATE STAGE and LIST CHAINED ROWS from the
// point where their statement heads hand over.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sql/parser/ddl/tests/ddl_cases.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {
namespace {

using Case = testing::DdlCase;

// Checks short DDL statements by turning each parse result into one string and comparing it with a
// literal. REFRESH and UNCACHE go in as whole statements. The other readers are entered in
// mid-statement, with the cursor set by hand on the token where the statement head would hand
// over. read_from does this for readers with an optional result, and always lifts plain readers
// into that shape. CREATE STAGE has its own loop because its reader also takes flags and returns
// raw text.
TEST(SmallStatements, RefreshAndUncache) {
  const std::vector<Case> cases = {
      {"spark", "REFRESH TABLE db.t", R"j({"refresh":{"this":{"table":{"name":{"name":"t"},"schema":{"name":"db"}}},"kind":"TABLE"}})j"},
      {"spark", "REFRESH MATERIALIZED VIEW mv", R"j({"refresh":{"this":{"table":{"name":{"name":"mv"}}},"kind":"MATERIALIZED VIEW"}})j"},
      {"spark", "REFRESH 'data/2024'", R"j({"refresh":{"this":{"literal":{"literal_type":"string","value":"data/2024"}},"kind":""}})j"},
      {"spark", "REFRESH t", R"j({"refresh":{"this":{"table":{"name":{"name":"t"}}},"kind":""}})j"},
      {"spark", "UNCACHE TABLE IF EXISTS t", R"j({"uncache":{"table":{"name":"t"},"if_exists":true}})j"},
      {"spark", "UNCACHE t", "ERR 1:10 [8,9) Expected Table, got Var ('t') near [UNCACHE t]"},
  };
  // Spans are stripped from trees but errors keep their position. In `1:10 [8,9)` the brackets
  // hold the zero-based, half-open range of `t`, and column 10 is the one-based column just past
  // it.
  for (const auto& c : cases) EXPECT_EQ(testing::without_spans(testing::parse_outcome(c.sql, c.dialect)), c.expected) << c.sql;
}

// Runs `read` with the cursor on token `at` and requires it to use up the
// input; the compact tree, "none", or the error.
std::string read_from(const char* sql, const char* dialect, std::size_t at,
                      const std::function<ParseResult<std::optional<Expression>>(Parser&)>& read) {
  Parser p = testing::parser_for(sql, dialect);
  p.cursor = at;
  auto r = read(p);
  // The order of these checks decides what a case can claim: an error wins, then leftover input,
  // and "none" appears just when the reader gave no node and still used up the tokens. A reader
  // that declines with input left shows as "stopped at".
  if (!r.ok()) return testing::error_of(r);
  if (!p.at_end()) return "stopped at " + std::string(token_text(p, p.tokens[p.cursor]));
  return *r ? testing::without_spans(testing::compact_json(**r)) : "none";
}

auto always(ParseResult<Expression> (*read)(Parser&)) {
  // The function pointer is captured by value, so the lambda stays valid after this call returns.
  // Errors pass through unchanged, and a success is always a filled optional, so "none" cannot
  // come from a wrapped reader.
  return [read](Parser& p) -> ParseResult<std::optional<Expression>> {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read(p));
    return std::optional<Expression>{std::move(e)};
  };
}

TEST(SmallStatements, DropSchema) {
  const std::vector<Case> cases = {
      {"postgres", "DROP SCHEMA IF EXISTS s CASCADE", R"j({"drop_schema":{"name":{"name":"s"},"if_exists":true,"cascade":true}})j"},
      {"postgres", "DROP SCHEMA s RESTRICT", R"j({"drop_schema":{"name":{"name":"s"}}})j"},
      {"postgres", "DROP SCHEMA s", R"j({"drop_schema":{"name":{"name":"s"}}})j"},
      // Only one name part is read.
      {"postgres", "DROP SCHEMA a.b", "stopped at ."},
  };
  // Token 0 is DROP, so reading starts at SCHEMA. RESTRICT is consumed but leaves no mark: its
  // tree equals that of the plain `DROP SCHEMA s`.
  for (const auto& c : cases) EXPECT_EQ(read_from(c.sql, c.dialect, 1, always(parse_drop_schema)), c.expected) << c.sql;
}

TEST(SmallStatements, CreateStageKeptAsText) {
  struct StageCase {
    const char* sql;
    // OR REPLACE and TEMPORARY stand before the STAGE token, so the reader cannot see them and has
    // to be told. With both present STAGE is token 4 instead of 1.
    bool or_replace, temporary;
    std::size_t stage_at;
    const char* expected;
  } cases[] = {
      {"CREATE STAGE s URL = '/data/p' FILE_FORMAT = my_fmt", false, false, 1,
       "CREATE STAGE s URL='/data/p' FILE_FORMAT=(FORMAT_NAME=my_fmt)"},
      {"CREATE STAGE s FILE_FORMAT = 'csv_fmt'", false, false, 1, "CREATE STAGE s FILE_FORMAT=(FORMAT_NAME='csv_fmt')"},
      {"CREATE STAGE s FILE_FORMAT = db.fmt", false, false, 1, "CREATE STAGE s FILE_FORMAT=(FORMAT_NAME=db.fmt)"},
      {"CREATE STAGE s FILE_FORMAT = (TYPE = CSV)", false, false, 1, "CREATE STAGE s FILE_FORMAT=(TYPE=CSV)"},
      // Quotes of every kind stay as written.
      {R"s(CREATE STAGE "My Stage" URL = 'it''s\x' COMMENT = 'a"b`c')s", false, false, 1,
       R"s(CREATE STAGE "My Stage" URL='it''s\x' COMMENT='a"b`c')s"},
      {"CREATE OR REPLACE TEMPORARY STAGE s", true, true, 4, "CREATE OR REPLACE TEMPORARY STAGE s"},
      {"CREATE STAGE", false, false, 1, "CREATE STAGE "},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, "snowflake");
    p.cursor = c.stage_at;
    auto r = parse_create_stage(p, c.or_replace, c.temporary);
    ASSERT_TRUE(r.ok()) << c.sql;
    ASSERT_TRUE(r->is(ExpressionKind::Raw)) << c.sql;
    // The text is rebuilt, not copied: spaces around `=` go, and a bare FILE_FORMAT value is
    // wrapped, so `my_fmt` becomes `(FORMAT_NAME=my_fmt)` while a parenthesized list keeps its own
    // keys. Without a name the space after STAGE remains.
    EXPECT_EQ(r->as<ast::Raw>().sql, c.expected) << c.sql;
  }
}

TEST(SmallStatements, ListChainedRows) {
  const std::vector<Case> cases = {
      {"oracle", "LIST CHAINED ROWS INTO chained_rows", R"j({"analyze_list_chained_rows":{"expression":{"table":{"name":{"name":"chained_rows"}}}}})j"},
      {"oracle", "LIST CHAINED ROWS", R"j({"analyze_list_chained_rows":{}})j"},
      {"oracle", "LIST CHAINED ROWS INTO TEMPORARY UNLOGGED TABLE t", R"j({"analyze_list_chained_rows":{"expression":{"table":{"name":{"name":"t"}}}}})j"},
      {"oracle", "LIST ROWS", "stopped at ROWS"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_from(c.sql, c.dialect, 1, parse_list_chained_rows), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex

// TiDB table options: one option read plainly, which comments are
// executable comments of which kind, the options among the MySQL table
// options of CREATE TABLE, and the TiDB forms of an ALTER TABLE action.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_cases.h"

#include "sql/ast/generated/records_create_table.h"

namespace varilex {
namespace {

using Kind = ExecutableCommentKind;

// An option's compact form, shown as it stands in a table's option list.
std::string option_json(ast::TiDBTableOption option) {
  // An option is not an expression and cannot be printed alone, so it is placed in an otherwise
  // empty CREATE TABLE. The text therefore has the statement's JSON around the option, and callers
  // must search it rather than compare it whole.
  ast::CreateTable table;
  table.tidb_table_options.push_back(std::move(option));
  // Spans are removed so that the expected texts need not repeat source offsets.
  return testing::without_spans(testing::compact_json(Expression::make(ExpressionKind::CreateTable, std::move(table))));
}

// The equals sign is optional throughout. DEFAULT, with or without SET, gives a placement option
// with no policy name, but SET accepts nothing except DEFAULT. A TTL must be a column plus an
// INTERVAL; a minus sign or a bare number is an error. A TTL_ENABLE directly after a TTL becomes
// part of that option.
TEST(TiDBTableOption, OneOption) {
  // The first TTL row runs on to the closing brackets of the list, which proves that no enabled
  // field follows the interval when TTL_ENABLE is absent.
  struct Case {
    const char* sql;
    const char* expected;  // the option's compact form, "none", or the exact error
    // The text of the token the cursor ends on, or "" at the end. It is checked only for rows that
    // parse: `PLACEMENT p1` is no option, so the cursor must be back on PLACEMENT although the
    // reader had to look past it.
    const char* next;
  } cases[] = {
      {"SHARD_ROW_ID_BITS 4", R"j({"kind":{"type":"shard_row_id_bits","bits":4}})j", ""},
      {"shard_row_id_bits=4", R"j({"kind":{"type":"shard_row_id_bits","bits":4}})j", ""},
      {"SHARD_ROW_ID_BITS = -1", "ERR 1:23 [21,22) SHARD_ROW_ID_BITS must be a non-negative integer", ""},
      {"PRE_SPLIT_REGIONS = 2", R"j({"kind":{"type":"pre_split_regions","regions":2}})j", ""},
      {"AUTO_RANDOM_BASE = 100", R"j({"kind":{"type":"auto_random_base","value":100}})j", ""},
      {"PLACEMENT POLICY = p1", R"j({"kind":{"type":"placement_policy","policy":{"name":"p1"}}})j", ""},
      {"PLACEMENT POLICY DEFAULT", R"j({"kind":{"type":"placement_policy"}})j", ""},
      {"PLACEMENT POLICY = DEFAULT", R"j({"kind":{"type":"placement_policy"}})j", ""},
      {"PLACEMENT POLICY SET DEFAULT", R"j({"kind":{"type":"placement_policy"}})j", ""},
      {"PLACEMENT POLICY SET p1", "ERR 1:24 [21,23) Expected Default, got Var ('p1') near [PLACEMENT POLICY SET p1]", ""},
      {"PLACEMENT p1", "none", "PLACEMENT"},
      {"TTL = created_at + INTERVAL 1 DAY", R"j({"kind":{"type":"ttl","column":{"name":"created_at"},"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day"}}}}]}})j", ""},
      {"TTL = c + INTERVAL 1 DAY TTL_ENABLE = 'off'", R"j("enabled":false})j", ""},
      {"TTL = c + 1", "ERR 1:12 [10,11) Expected INTERVAL in TiDB TTL option", ""},
      {"TTL c - INTERVAL 1 DAY", "ERR 1:8 [6,7) Expected Plus, got Dash ('-') near [TTL c - INTERVAL 1 DAY]", ""},
      {"TTL_ENABLE = 'ON'", R"j({"kind":{"type":"ttl_enable","enabled":true}})j", ""},
      {"TTL_ENABLE ON", R"j({"kind":{"type":"ttl_enable","enabled":true}})j", ""},
      {"TTL_ENABLE 'On'", R"j({"kind":{"type":"ttl_enable","enabled":true}})j", ""},
      {"TTL_ENABLE = 'yes'", "ERR 1:19 [13,18) TTL_ENABLE must be ON or OFF", ""},
      {"TTL_JOB_INTERVAL = '1h'", R"j({"kind":{"type":"ttl_job_interval","interval":"1h"}})j", ""},
      {"TTL_JOB_INTERVAL = 1", "ERR 1:21 [19,20) Expected string, got Number", ""},
      {"ENGINE = InnoDB", "none", "ENGINE"},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.sql, "tidb");
    auto r = parse_tidb_table_options(p, false);
    // An error is compared with expected whatever the row hoped for, so an unexpected failure
    // shows its own text. A row that expects an error but parses fails at the search below,
    // because its ERR text is not in the JSON.
    if (!r.ok()) {
      EXPECT_EQ(testing::error_of(r), c.expected) << c.sql;
      continue;
    }
    // The option is moved out of the result here, so r must not be read again after this line.
    // "none" stands for input that is not a TiDB option.
    const std::string got = *r ? option_json(std::move(**r)) : "none";
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.sql << "\n  got: " << got;
    EXPECT_EQ(p.at_end() ? std::string() : std::string(token_text(p, p.tokens[p.cursor])), c.next) << c.sql;
  }
}

// The kind decides which keywords count. PRE_SPLIT_REGIONS belongs to the table alone, FORCE and
// REMOVE TTL to ALTER, AUTO_RANDOM to a column, while SHARD_ROW_ID_BITS fits both table and ALTER.
// The tag in brackets matches in either case, but the T before the exclamation mark must be a
// capital. An unknown or unclosed tag makes it an ordinary comment.
TEST(TiDBExecutableComment, KindsAndBodies) {
  struct Case {
    const char* text;
    std::optional<std::string> column, table, alter;
  } cases[] = {
      {"/*T! SHARD_ROW_ID_BITS=4 */", std::nullopt, "SHARD_ROW_ID_BITS=4", "SHARD_ROW_ID_BITS=4"},
      {"/*T! PRE_SPLIT_REGIONS=2 */", std::nullopt, "PRE_SPLIT_REGIONS=2", std::nullopt},
      {"/*T! FORCE AUTO_INCREMENT=5 */", std::nullopt, std::nullopt, "FORCE AUTO_INCREMENT=5"},
      {"/*T![placement] PLACEMENT POLICY=p1 */", std::nullopt, "PLACEMENT POLICY=p1", "PLACEMENT POLICY=p1"},
      {"/*T![ttl] TTL=c + INTERVAL 1 DAY */", std::nullopt, "TTL=c + INTERVAL 1 DAY", "TTL=c + INTERVAL 1 DAY"},
      {"/*T![ttl] REMOVE TTL */", std::nullopt, std::nullopt, "REMOVE TTL"},
      {"/*T![auto_rand] AUTO_RANDOM(5) */", "AUTO_RANDOM(5)", std::nullopt, std::nullopt},
      {"/*T![TTL] ttl=c + INTERVAL 1 DAY */", std::nullopt, "ttl=c + INTERVAL 1 DAY", "ttl=c + INTERVAL 1 DAY"},
      // The keyword must end at white space, "(", "=" or the end.
      {"/*T![ttl] TTL_ENABLE='OFF' */", std::nullopt, std::nullopt, std::nullopt},
      {"/*T! SHARD_ROW_ID_BITSX=4 */", std::nullopt, std::nullopt, std::nullopt},
      {"/* T! SHARD_ROW_ID_BITS=4 */", std::nullopt, "SHARD_ROW_ID_BITS=4", "SHARD_ROW_ID_BITS=4"},
      {"/*t! SHARD_ROW_ID_BITS=4 */", std::nullopt, std::nullopt, std::nullopt},
      {"/*T!SHARD_ROW_ID_BITS*/", std::nullopt, "SHARD_ROW_ID_BITS", "SHARD_ROW_ID_BITS"},
      {"/*T![ttl TTL=1 */", std::nullopt, std::nullopt, std::nullopt},
      {"/*T![other] TTL=1 */", std::nullopt, std::nullopt, std::nullopt},
      {"/*T!   SHARD_ROW_ID_BITS = 4   */", std::nullopt, "SHARD_ROW_ID_BITS = 4", "SHARD_ROW_ID_BITS = 4"},
      {"-- T! SHARD_ROW_ID_BITS=4", std::nullopt, std::nullopt, std::nullopt},
  };
  // All three kinds are asked about each text, so a row also shows where a comment must be
  // ignored.
  for (const auto& c : cases) {
    EXPECT_EQ(match_tidb_executable_comment(c.text, Kind::Column), c.column) << c.text;
    EXPECT_EQ(match_tidb_executable_comment(c.text, Kind::Table), c.table) << c.text;
    EXPECT_EQ(match_tidb_executable_comment(c.text, Kind::Alter), c.alter) << c.text;
  }
}

// The executable comments taken are gone from the tokens; the others stay.
TEST(TiDBExecutableComment, TakenCommentsLeaveTheTokens) {
  Parser p = testing::parser_for("a /* plain */ /*T! SHARD_ROW_ID_BITS=4 */ b", "tidb");
  // With the cursor on b, the call looks at the gap between a and b, where both comments stand.
  p.cursor = 1;
  EXPECT_EQ(take_executable_comments(p, Kind::Table), std::vector<std::string>{"SHARD_ROW_ID_BITS=4"});
  // A comment in that gap may be held as trailing a or as leading b. Both places are collected, so
  // the check does not depend on which token holds it, and a taken comment left behind on either
  // side would show up.
  std::vector<std::string> left = token_trailing_comments(p, p.tokens[0]).vec();
  for (const auto& c : token_comments(p, p.tokens[1]).vec()) left.push_back(c);
  EXPECT_EQ(left, std::vector<std::string>{"/* plain */"});
  // A second call finds nothing because the first removed what it took; otherwise the same option
  // could be applied twice.
  EXPECT_TRUE(take_executable_comments(p, Kind::Table).empty());
}

// Uses the general statement outcome instead of the CREATE TABLE one, because the tables below
// include ALTER TABLE as well.
void expect_statement_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    return testing::parse_outcome(sql, dialect);
  });
}

// TiDB options go to a list separate from the MySQL ones, so ENGINE and SHARD_ROW_ID_BITS do not
// mix. One comment may hold several options, and each is marked as coming from an executable
// comment. The mysql dialect refuses the same option as an unexpected token at [23,40).
TEST(TiDBTableOption, AmongTheMySqlOptions) {
  // Offsets in a comment's body count from the body's first character: in `SHARD_ROW_ID_BITS=4,`
  // the comma is at 19, hence [19,20) and column 21. A false enabled is printed inside a TTL
  // option, where it differs from not being given, but is left out of a separate ttl_enable
  // option.
  expect_statement_cases({
      {"tidb", "CREATE TABLE t (a INT) SHARD_ROW_ID_BITS = 4",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"tidb_table_options":[{"kind":{"type":"shard_row_id_bits","bits":4}}]}})j"},
      {"tidb", "CREATE TABLE t (a INT) ENGINE=InnoDB /*T! SHARD_ROW_ID_BITS=4 PRE_SPLIT_REGIONS=2 */",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"mysql_table_options":[["ENGINE","InnoDB"]],"tidb_table_options":[{"kind":{"type":"shard_row_id_bits","bits":4},"executable_comment":true},{"kind":{"type":"pre_split_regions","regions":2},"executable_comment":true}]}})j"},
      // A body's errors are placed in the body.
      {"tidb", "CREATE TABLE t (a INT) /*T! SHARD_ROW_ID_BITS=4, */",
       "ERR 1:21 [19,20) Unsupported TiDB table option in executable comment"},
      // TTL_ENABLE is a setting of the TTL before it: one option.
      {"tidb", "CREATE TABLE t (a INT) TTL = c + INTERVAL 1 DAY TTL_ENABLE = 'OFF'",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"tidb_table_options":[{"kind":{"type":"ttl","column":{"name":"c"},"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day"}},"enabled":false}}]}})j"},
      {"tidb", "CREATE TABLE t (a INT) TTL_ENABLE = 'OFF'",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}],"tidb_table_options":[{"kind":{"type":"ttl_enable"}}]}})j"},
      {"mysql", "CREATE TABLE t (a INT) SHARD_ROW_ID_BITS = 4", "ERR 1:41 [23,40) Invalid expression / Unexpected token"},
  });
}

// The comment is read as a column attribute at its place, so constraint_order lists AutoRandom
// before PrimaryKey. A plain AUTO_RANDOM and one in a comment count as the same attribute, and
// having both is a duplicate.
TEST(TiDBTableOption, AutoRandomInAColumnComment) {
  // The two errors use different origins. The duplicate is placed in the statement, on the
  // parenthesis after the comment at [74,75). The leftover PRIMARY is placed in the comment's
  // body, where it covers [15,22). A comment may hold AUTO_RANDOM and nothing more.
  expect_statement_cases({
      {"tidb", "CREATE TABLE t (id BIGINT /*T![auto_rand] AUTO_RANDOM(5, 54) */ PRIMARY KEY)",
       R"j({"create_table":{"name":{"name":{"name":"t"}},"columns":[{"name":{"name":"id"},"data_type":{"data_type":"big_int"},"primary_key":true,"auto_random":{"shard_bits":5,"range_bits":54,"executable_comment":true},"constraint_order":["AutoRandom","PrimaryKey"]}]}})j"},
      {"tidb", "CREATE TABLE t (id BIGINT AUTO_RANDOM(5) /*T![auto_rand] AUTO_RANDOM(6) */)",
       "ERR 1:76 [74,75) Duplicate AUTO_RANDOM column attribute"},
      {"tidb", "CREATE TABLE t (id BIGINT /*T![auto_rand] AUTO_RANDOM(5) PRIMARY KEY */)",
       "ERR 1:23 [15,22) Unexpected tokens after AUTO_RANDOM"},
  });
}

// Unlike CREATE TABLE, an ALTER action takes one executable option. A second comment is refused,
// with the error on the table name at [12,13), since a comment is not a token that could be
// pointed at. Comma-separated plain options become separate actions.
TEST(TiDBTableOption, AlterTableActions) {
  // FORCE is valid only before AUTO_RANDOM_BASE. The option after it is read first and then
  // refused, so for `FORCE SHARD_ROW_ID_BITS = 4` the error falls on the 4 at [26,27) of the body.
  // The force flag sits on the action beside the option, not inside it.
  expect_statement_cases({
      {"tidb", "ALTER TABLE t /*T! SHARD_ROW_ID_BITS = 4 */",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTiDBTableOption":{"option":{"kind":{"type":"shard_row_id_bits","bits":4},"executable_comment":true}}}]}})j"},
      {"tidb", "ALTER TABLE t /*T! SHARD_ROW_ID_BITS = 4 */ /*T! AUTO_RANDOM_BASE = 5 */",
       "ERR 1:14 [12,13) Only one TiDB executable ALTER option is allowed per action"},
      {"tidb", "ALTER TABLE t /*T! FORCE AUTO_RANDOM_BASE = 100 */",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTiDBTableOption":{"option":{"kind":{"type":"auto_random_base","value":100},"executable_comment":true},"force":true}}]}})j"},
      {"tidb", "ALTER TABLE t /*T! FORCE SHARD_ROW_ID_BITS = 4 */",
       "ERR 1:28 [26,27) FORCE is only supported with AUTO_RANDOM_BASE in TiDB"},
      {"tidb", "ALTER TABLE t /*T! SHARD_ROW_ID_BITS = 4 extra */",
       "ERR 1:28 [22,27) Unexpected tokens in TiDB executable ALTER option"},
      {"tidb", "ALTER TABLE t REMOVE TTL", R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RemoveTiDBTtl":{}}]}})j"},
      // The comment read as the action is no longer a comment of the name;
      // any other comment stays.
      {"tidb", "ALTER TABLE t /*T![ttl] REMOVE TTL */",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RemoveTiDBTtl":{"executable_comment":true}}]}})j"},
      {"tidb", "ALTER TABLE t /* keep */ /*T! SHARD_ROW_ID_BITS = 4 */",
       R"j({"alter_table":{"name":{"name":{"name":"t"},"trailing_comments":["/* keep */"]},"actions":[{"SetTiDBTableOption":{"option":{"kind":{"type":"shard_row_id_bits","bits":4},"executable_comment":true}}}]}})j"},
      {"tidb", "ALTER TABLE t FORCE AUTO_RANDOM_BASE = 9",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTiDBTableOption":{"option":{"kind":{"type":"auto_random_base","value":9}},"force":true}}]}})j"},
      {"tidb", "ALTER TABLE t FORCE", "ERR 1:20 [14,19) Expected a TiDB table option after FORCE"},
      {"tidb", "ALTER TABLE t TTL_ENABLE = 'ON', PLACEMENT POLICY = p",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTiDBTableOption":{"option":{"kind":{"type":"ttl_enable","enabled":true}}}},{"SetTiDBTableOption":{"option":{"kind":{"type":"placement_policy","policy":{"name":"p"}}}}}]}})j"},
  });
}

}  // namespace
}  // namespace varilex

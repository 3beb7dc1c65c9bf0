// ClickHouse storage clauses of CREATE TABLE, the table TTL and the
// dictionary clauses. Each case names the SQL and a piece of the tree it
// must give, or the exact error.
#include <gtest/gtest.h>

#include "sql/parser/ddl/tests/create_table_fixture.h"
#include "sql/parser/ddl/tests/ddl_cases.h"
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

// Has the same name and signature as the helper in the ALTER VIEW tests; the unnamed namespace
// gives each its own internal linkage, so both can be linked into one program.
void expect_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    // This entry reads just the CREATE TABLE and reports where it stopped. Leftover input
    // therefore gives an outcome such as "stopped at +", neither a tree nor an ERR line, which
    // lets a row show exactly where the clauses end.
    return testing::create_table_outcome(sql, dialect);
  });
}

// MergeTree and MergeTree() must stay distinguishable: the first is a plain identifier, the second
// an anonymous call whose empty argument list is left out of the tree. The "=" is optional and
// leaves no trace.
TEST(ClickHouseEngineClauses, Engine) {
  // With nothing after "=", the error falls back to the last token, the "=" itself at [31,32), and
  // the column is the end offset plus one, 33.
  expect_cases({
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree",
       R"j("properties":[{"engine_property":{"this":{"identifier":{"name":"MergeTree"}}}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE MergeTree",
       R"j("properties":[{"engine_property":{"this":{"identifier":{"name":"MergeTree"}}}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree()",
       R"j("properties":[{"engine_property":{"this":{"anonymous":{"this":{"identifier":{"name":"MergeTree"}}}}}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = ReplicatedMergeTree('/p/{shard}', '{replica}')",
       R"j({"anonymous":{"this":{"identifier":{"name":"ReplicatedMergeTree"}},"expressions":[{"literal":{"literal_type":"string","value":"/p/{shard}"}},{"literal":{"literal_type":"string","value":"{replica}"}}]}})j"},
      // The engine name is taken whatever its token.
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = Null", R"j({"engine_property":{"this":{"identifier":{"name":"Null"}}}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE =", "ERR 1:33 [31,32) Expected engine name after ENGINE"},
  });
}

// Parentheses shape an ORDER BY key: () is an empty tuple, (a) a paren around one ordered item,
// and (a, b DESC) a tuple of ordered items, where "desc" appears only on b. PRIMARY KEY with a
// parenthesised list instead puts the items straight into its expressions, with no tuple node.
TEST(ClickHouseEngineClauses, KeysAndOrdering) {
  // In PRIMARY KEY a, b the first key becomes a column and the second a bare identifier, so code
  // walking the keys meets two node kinds. Some fragments stop early on purpose of matching: the
  // tuple() row ends at "this":{ and does not fix which node follows.
  expect_cases({
      // Clauses repeat and mix in any order, one node each.
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ORDER BY a ENGINE = Log ORDER BY b",
       R"j("properties":[{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"a"}}}}]}},{"engine_property":{"this":{"identifier":{"name":"Log"}}}},{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"b"}}}}]}}])j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY tuple()", R"j("order_by":{"expressions":[{"this":{)j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY ()",
       R"j({"order_by":{"expressions":[{"this":{"tuple":{}}}]}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY (a)",
       R"j({"order_by":{"expressions":[{"this":{"paren":{"this":{"ordered":{"this":{"column":{"name":{"name":"a"}}}}}}}}]}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ENGINE = MergeTree ORDER BY (a, b DESC)",
       R"j({"tuple":{"expressions":[{"ordered":{"this":{"column":{"name":{"name":"a"}}}}},{"ordered":{"this":{"column":{"name":{"name":"b"}}},"desc":true}}]}})j"},
      // An ORDER BY tuple left open at the very end is closed.
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ENGINE = MergeTree ORDER BY (a, b",
       R"j({"tuple":{"expressions":[{"ordered":{"this":{"column":{"name":{"name":"a"}}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ENGINE = MergeTree PRIMARY KEY a, b",
       R"j({"primary_key":{"expressions":[{"column":{"name":{"name":"a"}}},{"identifier":{"name":"b"}}]}})j"},
      // Only the first key is a full expression: the clauses end at "+".
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ENGINE = MergeTree PRIMARY KEY a + 1, b + 1", "stopped at +"},
      {"clickhouse", "CREATE TABLE t (a Int8, b Int8) ENGINE = MergeTree PRIMARY KEY (toDate(a), b + 1)",
       R"j({"primary_key":{"expressions":[{"function":)j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree PRIMARY KEY , a",
       "ERR 1:57 [55,56) Expected expression after PRIMARY KEY"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree PARTITION BY toYYYYMM(d) ORDER BY d",
       R"j({"partitioned_by_property":{"this":{"function":)j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree PARTITION BY ORDER BY d",
       "ERR 1:62 [56,61) Expected expression after PARTITION BY"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree PARTITION d",
       "ERR 1:55 [53,54) Expected By, got Var ('d') near [= MergeTree PARTITION d]"},
  });
}

// Each SETTINGS entry is an eq node with the setting name as a column on the left and the value on
// the right; numbers stay text, so 8192 is "8192".
TEST(ClickHouseEngineClauses, OtherClauses) {
  // The SETTINGS fragment breaks off at the second "eq":, which proves that x = 1 got a node of
  // its own but not what that node holds.
  expect_cases({
      {"clickhouse", "CREATE TABLE t (a UInt64) ENGINE = MergeTree ORDER BY a SAMPLE BY a",
       R"j({"sample_property":{"this":{"column":{"name":{"name":"a"}}}}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = MergeTree ORDER BY a SETTINGS index_granularity = 8192, x = 1",
       R"j({"settings_property":{"expressions":[{"eq":{"left":{"column":{"name":{"name":"index_granularity"}}},"right":{"literal":{"literal_type":"number","value":"8192"}}}},{"eq":)j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = Log COMMENT 'it''s'",
       R"j({"schema_comment_property":{"this":{"literal":{"literal_type":"string","value":"it's"}}}})j"},
      {"clickhouse", "CREATE TABLE t (a Int8) ENGINE = Log SQL SECURITY DEFINER",
       R"j({"sql_security_property":{"this":{"identifier":{"name":"DEFINER"}}}})j"},
  });
}

// A rule with no action stays a plain expression in the list; an action such as DELETE, TO VOLUME
// or RECOMPRESS wraps it in an action node. Code reading the rules has to accept both forms. WHERE
// is kept beside the list, not in it, and may stand without any rule.
TEST(ClickHouseTtl, Rules) {
  // The DELETE statement appears twice because a fragment is one unbroken piece of text: one row
  // checks how the action node opens, the other that it closes with the delete flag. GROUP BY k
  // SET x = max(x) fills two fields, "group" for the keys and "aggregates" for a tuple of
  // assignments.
  expect_cases({
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d + INTERVAL 1 MONTH",
       R"j({"merge_tree_t_t_l":{"expressions":[{"add":{"left":{"column":{"name":{"name":"d"}}},"right":{"interval":)j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d + INTERVAL 1 MONTH DELETE",
       R"j({"merge_tree_t_t_l_action":{"this":{"add":)j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d + INTERVAL 1 MONTH DELETE",
       R"j("delete":{"boolean":{"value":true}}}})j"},
      {"clickhouse",
       "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d TO VOLUME 'hot', d + 2 TO DISK 'it''s'",
       R"j("to_volume":{"literal":{"literal_type":"string","value":"hot"}}}},{"merge_tree_t_t_l_action":{"this":{"add":{"left":{"column":{"name":{"name":"d"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}},"to_disk":{"literal":{"literal_type":"string","value":"it's"}}}}])j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d RECOMPRESS CODEC(ZSTD(17))",
       R"j("recompress":{"function":{"name":"CODEC","args":[{"function":{"name":"ZSTD")j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d RECOMPRESS CODEC()",
       R"j("recompress":{"function":{"name":"CODEC"}})j"},
      {"clickhouse",
       "CREATE TABLE t (d Date, k Int8, x Int8) ENGINE = MergeTree ORDER BY k TTL d GROUP BY k SET x = max(x)",
       R"j("group":{"group":{"expressions":[{"column":{"name":{"name":"k"}}}]}},"aggregates":{"tuple":{"expressions":[{"eq":)j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL WHERE d > 1",
       R"j({"merge_tree_t_t_l":{"where_":{"where":{"this":{"gt":)j"},
      // A trailing comma ends the rule list.
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d, WHERE d > 1",
       R"j({"merge_tree_t_t_l":{"expressions":[{"column":{"name":{"name":"d"}}}],"where_":)j"},
      {"clickhouse", "CREATE TABLE t (d Date) ENGINE = MergeTree ORDER BY d TTL d GROUP k",
       "ERR 1:68 [66,67) Expected By, got Var ('k') near [TTL d GROUP k]"},
  });
}

// Through the statement entry: CREATE DICTIONARY is routed there.
void expect_statement_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    // Leftover tokens are judged by the statement entry here, so "stopped at" outcomes belong to
    // the CREATE TABLE helper above and should not be expected in rows passed to this one.
    return testing::parse_outcome(sql, dialect);
  });
}

// SOURCE and LAYOUT share one node type, told apart by "this", with the inner name as "kind".
// FLAT() and HASHED both give a kind without settings, so empty parentheses are not recorded.
// Settings are a tuple of two-item tuples, name then value.
TEST(ClickHouseDictionary, SourceLayoutLifetime) {
  // LIFETIME with a single number is stored as a range from zero: 300 gives min 0 and max 300, the
  // same form as MIN 0 MAX 300. The j in R"j(...)j" is needed here, since the STRUCTURE text
  // contains a closing parenthesis followed by a quote, which would end a raw string without a
  // delimiter.
  expect_statement_cases({
      {"clickhouse",
       "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(CLICKHOUSE(HOST 'localhost' PORT 9000 TABLE 't')) "
       "LAYOUT(FLAT()) LIFETIME(MIN 0 MAX 1000)",
       R"j({"dict_property":{"this":{"identifier":{"name":"SOURCE"}},"kind":"CLICKHOUSE","settings":{"tuple":{"expressions":[{"tuple":{"expressions":[{"identifier":{"name":"HOST"}},{"literal":{"literal_type":"string","value":"localhost"}}]}},{"tuple":{"expressions":[{"identifier":{"name":"PORT"}},{"literal":{"literal_type":"number","value":"9000"}}]}},{"tuple":{"expressions":[{"identifier":{"name":"TABLE"}},{"literal":{"literal_type":"string","value":"t"}}]}}]}}}},{"dict_property":{"this":{"identifier":{"name":"LAYOUT"}},"kind":"FLAT"}},{"dict_range":{"this":{"var":{"this":"LIFETIME"}},"min":{"literal":{"literal_type":"number","value":"0"}},"max":{"literal":{"literal_type":"number","value":"1000"}}}})j"},
      {"clickhouse", "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id LAYOUT(HASHED) LIFETIME(300)",
       R"j({"dict_property":{"this":{"identifier":{"name":"LAYOUT"}},"kind":"HASHED"}},{"dict_range":{"this":{"var":{"this":"LIFETIME"}},"min":{"literal":{"literal_type":"number","value":"0"}},"max":{"literal":{"literal_type":"number","value":"300"}}}})j"},
      // Commas between settings are optional.
      {"clickhouse", "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(MYSQL(HOST 'h', PORT 3306))",
       R"j("settings":{"tuple":{"expressions":[{"tuple":{"expressions":[{"identifier":{"name":"HOST"}},{"literal":{"literal_type":"string","value":"h"}}]}},{"tuple":{"expressions":[{"identifier":{"name":"PORT"}})j"},
      // The STRUCTURE column list is kept as written, quotes included.
      {"clickhouse",
       "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE(FILE(PATH './f.csv' STRUCTURE (id UInt64, `n` String DEFAULT 'it''s')))",
       R"j({"identifier":{"name":"STRUCTURE"}},{"var":{"this":"(id UInt64, `n` String DEFAULT 'it''s')"}})j"},
      {"clickhouse", "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id SOURCE()",
       "ERR 1:56 [54,55) Expected dictionary property kind"},
      {"clickhouse", "CREATE DICTIONARY d (id UInt64) PRIMARY KEY id LIFETIME 300",
       "ERR 1:60 [56,59) Expected LParen, got Number ('300') near [KEY id LIFETIME 300]"},
  });
}

}  // namespace
}  // namespace varilex

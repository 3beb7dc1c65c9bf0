// Statements led by ALTER, read from the statement entry: each case names
// the SQL, its dialect and the tree it must give (whole, or a piece of it
// where the case is about one part of a longer statement), or the exact
// error.
#include <gtest/gtest.h>

#include <vector>

#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex {
namespace {

// Each case lists dialect, SQL and expected text, in that order. In an error text the brackets
// hold the token's zero-based, half-open range, and the column before them is one past its end,
// counted from one: in ALTER TABLE t FOO, the word FOO covers [14,17) and is reported at 1:18. A
// change to token ranges therefore shows up in many cases at once.
void expect_cases(const std::vector<testing::DdlCase>& cases) {
  // The shared checker takes the parse step as a callback. This one hands over the whole statement
  // with its dialect name, so a case also covers how ALTER is dispatched and what happens to
  // tokens left after the last action.
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    return testing::parse_outcome(sql, dialect);
  });
}

// These cases cover what surrounds the actions. ONLY is stored on the table name, while IF EXISTS
// is stored on the statement. A column list becomes one AddColumn per column, each with its own
// position: in a INT, b TEXT AFTER a, c INT FIRST, the first has none, the second has After a and
// the third has First.
TEST(AlterTable, Frame) {
  // Three outcomes must stay apart. FREEZE becomes a Raw action inside an ordinary alter_table
  // node, SETTINGS turns the whole statement into a command node, and an unknown word such as FOO
  // is an error. With a command node no action is split off, so the valid ADD COLUMN b after
  // KEY_BLOCK_SIZE stays inside the text.
  expect_cases({
      {"", "ALTER TABLE IF EXISTS ONLY t RENAME TO u",
       R"j({"alter_table":{"name":{"name":{"name":"t"},"only":true},"actions":[{"RenameTable":{"name":{"name":"u"}}}],"if_exists":true}})j"},
      // Later elements of an ADD COLUMN list are further columns until one
      // starts with an action word.
      {"mysql", "ALTER TABLE t ADD COLUMN a INT, b TEXT AFTER a, c INT FIRST",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AddColumn":{"column":{"name":{"name":"a"},"data_type":{"data_type":"int"}}}},{"AddColumn":{"column":{"name":{"name":"b"},"data_type":{"data_type":"text"}},"position":{"After":{"name":"a"}}}},{"AddColumn":{"column":{"name":{"name":"c"},"data_type":{"data_type":"int"}},"position":"First"}}]}})j"},
      {"", "ALTER TABLE t ADD COLUMN a INT, DROP COLUMN b", R"j({"DropColumn":{"name":{"name":"b"}}}])j"},
      {"mysql", "ALTER TABLE t ADD c INT, ALGORITHM=INPLACE, LOCK=none", R"j("algorithm":"INPLACE","lock":"none"})j"},
      // LOCK read after a second comma is upper-cased.
      {"mysql", "ALTER TABLE t ADD c INT, ALGORITHM=INPLACE,, LOCK=none", R"j("algorithm":"INPLACE","lock":"NONE"})j"},
      {"hive", "ALTER TABLE t PARTITION (ds = 'x', n = 1) ADD COLUMN c INT",
       R"j("partition":[[{"name":"ds"},{"literal":{"literal_type":"string","value":"x"}}],[{"name":"n"},{"literal":{"literal_type":"number","value":"1"}}]])j"},
      {"", "ALTER ICEBERG TABLE t DROP COLUMN c", R"j("table_modifier":"ICEBERG")j"},
      // SETTINGS changes what the statement does and has no field: the
      // statement is kept as written.
      {"clickhouse", "ALTER TABLE t DROP COLUMN x SETTINGS mutations_sync = 2",
       R"j({"command":{"this":"ALTER TABLE t DROP COLUMN x SETTINGS mutations_sync = 2"}})j"},
      // So is an index's KEY_BLOCK_SIZE, which no field holds.
      {"mysql", "ALTER TABLE t ADD INDEX i (a) KEY_BLOCK_SIZE = 8, ADD COLUMN b INT",
       R"j({"command":{"this":"ALTER TABLE t ADD INDEX i (a) KEY_BLOCK_SIZE = 8, ADD COLUMN b INT"}})j"},
      {"", "ALTER TABLE t FOO",
       "ERR 1:18 [14,17) Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got "
       "Var"},
      {"clickhouse", "ALTER TABLE t FREEZE",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"FREEZE"}}]}})j"},
      {"mysql", "ALTER TABLE t COALESCE PARTITION 2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"COALESCE PARTITION 2"}}]}})j"},
  });
}

// ADD COLUMNS (...) and a bare ADD (...) give the same AddColumns node, and a flag such as
// `cascade` appears only when its word was written. The name after AFTER may be dotted and is kept
// as a single name, so t.b is not split into a table and a column.
TEST(AlterTable, AddActions) {
  // A comma does not mean the same thing after every ADD form. After ADD INDEX ... GRANULARITY 1
  // it ends the kept text and DROP COLUMN d becomes a second action, but in ADD STATISTICS a, b it
  // belongs to the list. In the expected JSON a backslash is escaped once more, so the SQL name
  // "d\e" appears there as \"d\\e\".
  expect_cases({
      {"hive", "ALTER TABLE t ADD COLUMNS (a INT, b STRING) CASCADE",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AddColumns":{"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}},{"name":{"name":"b"},"data_type":{"data_type":"string"}}],"cascade":true}}]}})j"},
      {"", "ALTER TABLE t ADD (a INT)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AddColumns":{"columns":[{"name":{"name":"a"},"data_type":{"data_type":"int"}}]}}]}})j"},
      {"", "ALTER TABLE t ADD IF NOT EXISTS PARTITION (dt = '2024-01-01') LOCATION '/data/p'",
       R"j("if_not_exists":true,"location":{"literal":{"literal_type":"string","value":"/data/p"}})j"},
      {"", "ALTER TABLE t ADD COLUMN IF NOT EXISTS c INT AFTER t.b",
       R"j("if_not_exists":true,"position":{"After":{"name":"t.b"}})j"},
      // FIRST is not read after ADD IF NOT EXISTS: it is left over.
      {"", "ALTER TABLE t ADD IF NOT EXISTS c INT FIRST", "ERR 1:44 [38,43) Invalid expression / Unexpected token"},
      {"clickhouse", "ALTER TABLE t ADD INDEX idx c TYPE minmax GRANULARITY 1, DROP COLUMN d",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"ADD INDEX idx c TYPE minmax GRANULARITY 1"}},{"DropColumn":{"name":{"name":"d"}}}]}})j"},
      {"clickhouse", "ALTER TABLE t ADD STATISTICS a, b TYPE tdigest",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"ADD STATISTICS a, b TYPE tdigest"}}]}})j"},
      // Kept text keeps quoted names and strings as written.
      {"snowflake", "ALTER TABLE t ADD SEARCH OPTIMIZATION ON EQUALITY(\"C\")",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"ADD SEARCH OPTIMIZATION ON EQUALITY(\"C\")"}}]}})j"},
      {"snowflake", "ALTER TABLE t ADD ROW ACCESS POLICY \"p'x\" ON ('a''b', `c`, \"d\\e\")",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"ADD ROW ACCESS POLICY \"p'x\" ON ('a''b', `c`, \"d\\e\")"}}]}})j"},
  });
}

// Some Raw texts here are rebuilt and not copied from the source. IF EXISTS before or after
// PRIMARY KEY gives the same text with IF EXISTS at the end, and DROP KEY k comes out as DROP
// INDEX k. Comparing such a node with the input would therefore fail even when the parse is right.
TEST(AlterTable, DropActions) {
  // `partitions` nests three deep: a list of partitions, each a list of pairs, each pair a name
  // and a value. A value without a key gets the name __expr__, so (2024, 1) is one pair holding a
  // tuple, while (dt = ..., region = ...) is two pairs. After a comma the next word decides:
  // PARTITION p2 extends the same action, and DROP starts a new one.
  expect_cases({
      {"", "ALTER TABLE t DROP IF EXISTS PRIMARY KEY",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP PRIMARY KEY IF EXISTS"}}]}})j"},
      {"", "ALTER TABLE t DROP PRIMARY KEY IF EXISTS",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP PRIMARY KEY IF EXISTS"}}]}})j"},
      {"", "ALTER TABLE t DROP COLUMN IF EXISTS c CASCADE",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropColumn":{"name":{"name":"c"},"if_exists":true,"cascade":true}}]}})j"},
      {"", "ALTER TABLE t DROP IF EXISTS CONSTRAINT k",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropConstraint":{"name":{"name":"k"},"if_exists":true}}]}})j"},
      {"mysql", "ALTER TABLE t DROP FOREIGN KEY fk",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropForeignKey":{"name":{"name":"fk"}}}]}})j"},
      {"", "ALTER TABLE t DROP PARTITION (dt = '2024-01-01', region = 'eu')",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropPartition":{"partitions":[[[{"name":"dt"},{"literal":{"literal_type":"string","value":"2024-01-01"}}],[{"name":"region"},{"literal":{"literal_type":"string","value":"eu"}}]]]}}]}})j"},
      {"", "ALTER TABLE t DROP PARTITION p1, PARTITION p2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropPartition":{"partitions":[[[{"name":"__expr__"},{"column":{"name":{"name":"p1"}}}]],[[{"name":"__expr__"},{"column":{"name":{"name":"p2"}}}]]]}}]}})j"},
      {"", "ALTER TABLE t DROP PARTITION p1, DROP COLUMN c",
       R"j([[[{"name":"__expr__"},{"column":{"name":{"name":"p1"}}}]]]}},{"DropColumn":{"name":{"name":"c"}}})j"},
      {"", "ALTER TABLE t DROP PARTITION ALL", R"j([[[{"name":"ALL"},{"boolean":{"value":true}}]]])j"},
      {"clickhouse", "ALTER TABLE t DROP PARTITION ID 'x'",
       R"j([[[{"name":"ID"},{"literal":{"literal_type":"string","value":"x"}}]]])j"},
      {"clickhouse", "ALTER TABLE t DROP PARTITION (2024, 1)",
       R"j([[[{"name":"__expr__"},{"tuple":{"expressions":[{"literal":{"literal_type":"number","value":"2024"}},{"literal":{"literal_type":"number","value":"1"}}]}}]]])j"},
      {"clickhouse", "ALTER TABLE t DROP COLUMN n.sub",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropColumn":{"name":{"name":"n.sub"}}}]}})j"},
      {"clickhouse", "ALTER TABLE t DROP STATISTICS a, b",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP STATISTICS a, b"}}]}})j"},
      {"snowflake", "ALTER TABLE t DROP CLUSTERING KEY",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP CLUSTERING KEY"}}]}})j"},
      {"", "ALTER TABLE t DROP COLUMNS (a, b)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropColumns":{"names":[{"name":"a"},{"name":"b"}]}}]}})j"},
      {"", "ALTER TABLE t DROP c1",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"DropColumn":{"name":{"name":"c1"}}}]}})j"},
      // A quoted index name, or one with a blank, is written in backticks.
      {"mysql", "ALTER TABLE t DROP INDEX `my idx`",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP INDEX `my idx`"}}]}})j"},
      {"mysql", "ALTER TABLE t DROP KEY k",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DROP INDEX k"}}]}})j"},
  });
}

TEST(AlterTable, RenameAndAlterActions) {
  // For Redshift, a bare SORTKEY word goes to `this` in the case it was written, and a column list
  // goes to `expressions`. COMPOUND needs the list, so a bare c1 after it is an error. ALTER
  // DISTKEY c is shorthand and must give the same tree as DISTSTYLE KEY DISTKEY c. For ALTER INDEX
  // idx INVISIBLE the expected node carries the name alone, with no visibility field.
  expect_cases({
      {"", "ALTER TABLE t RENAME COLUMN IF EXISTS a TO b",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RenameColumn":{"old_name":{"name":"a"},"new_name":{"name":"b"},"if_exists":true}}]}})j"},
      {"", "ALTER TABLE t RENAME COLUMN a b", "ERR 1:32 [30,31) Expected To, got Var ('b') near [RENAME COLUMN a b]"},
      {"clickhouse", "ALTER TABLE t RENAME COLUMN n.a TO n.b",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RenameColumn":{"old_name":{"name":"n.a"},"new_name":{"name":"n.b"}}}]}})j"},
      {"mysql", "ALTER TABLE t RENAME KEY k1 TO k2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"RENAME INDEX k1 TO k2"}}]}})j"},
      {"", "ALTER TABLE t RENAME TO sch.t2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RenameTable":{"name":{"name":"t2"},"schema":{"name":"sch"}}}]}})j"},
      {"", "ALTER TABLE t RENAME t2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RenameTable":{"name":{"name":"t2"}}}]}})j"},
      {"", "ALTER TABLE t RENAME c1 TO c2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"RenameColumn":{"old_name":{"name":"c1"},"new_name":{"name":"c2"}}}]}})j"},
      {"", "ALTER TABLE t RENAME", "ERR 1:21 [14,20) Expected COLUMN or TO after RENAME"},
      {"redshift", "ALTER TABLE t ALTER SORTKEY auto",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterSortKey":{"this":"auto"}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER SORTKEY (c1, c2)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterSortKey":{"expressions":[{"identifier":{"name":"c1"}},{"identifier":{"name":"c2"}}]}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER COMPOUND SORTKEY (c1)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterSortKey":{"expressions":[{"identifier":{"name":"c1"}}],"compound":true}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER COMPOUND SORTKEY c1", "ERR 1:40 [37,39) Expected (columns) after COMPOUND SORTKEY"},
      {"redshift", "ALTER TABLE t ALTER DISTSTYLE even",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterDistStyle":{"style":"even"}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER DISTSTYLE KEY DISTKEY c",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterDistStyle":{"style":"KEY","distkey":{"name":"c"}}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER DISTKEY c",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterDistStyle":{"style":"KEY","distkey":{"name":"c"}}}]}})j"},
      {"redshift", "ALTER TABLE t ALTER DISTSTYLE KEY c", "ERR 1:36 [34,35) Expected DISTKEY after DISTSTYLE KEY"},
      {"mysql", "ALTER TABLE t ALTER INDEX idx INVISIBLE",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterIndex":{"name":{"name":"idx"}}}]}})j"},
      {"mysql", "ALTER TABLE t ALTER INDEX idx HIDDEN", "ERR 1:37 [30,36) Expected VISIBLE or INVISIBLE after ALTER INDEX name"},
  });
}

// The dialect decides how much structure is kept. TiDB's MODIFY gives a ModifyColumn node with its
// position, while MySQL's is rebuilt as Raw text, and CHANGE is a node for postgres but text for
// MySQL. The rebuilt text always spells out COLUMN in these cases, so MODIFY c VARCHAR(10) becomes
// MODIFY COLUMN c VARCHAR(10).
TEST(AlterTable, ModifyChangeAndDeleteActions) {
  // Some expected pieces stop in the middle of an object on purpose: they check where one action
  // ends and the next begins, not the whole tree. The comma ends MODIFY TTL before ADD COLUMN but
  // continues MODIFY SETTING a = 1, b = 2. The type after CHANGE a b is optional, so a comma
  // straight after b completes that action without a `data_type`.
  expect_cases({
      {"clickhouse", "ALTER TABLE t MODIFY TTL d + INTERVAL 1 DAY, ADD COLUMN c Int8",
       R"j("actions":[{"Raw":{"sql":"MODIFY TTL d + INTERVAL 1 DAY"}},{"AddColumn":)j"},
      {"clickhouse", "ALTER TABLE t MODIFY SETTING a = 1, b = 2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"MODIFY SETTING a = 1, b = 2"}}]}})j"},
      // The doubled quote inside the comment stays doubled.
      {"clickhouse", "ALTER TABLE t MODIFY COMMENT 'it''s'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"MODIFY COMMENT 'it''s'"}}]}})j"},
      {"", "ALTER TABLE t MODIFY c VARCHAR(10), DROP d",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"MODIFY COLUMN c VARCHAR(10)"}},{"DropColumn":{"name":{"name":"d"}}}]}})j"},
      {"mysql", "ALTER TABLE t MODIFY COLUMN `a b` INT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"MODIFY COLUMN `a b` INT"}}]}})j"},
      {"tidb", "ALTER TABLE t MODIFY COLUMN IF EXISTS c INT AFTER b",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"ModifyColumn":{"column":{"name":{"name":"c"},"data_type":{"data_type":"int"}},"if_exists":true,"position":{"After":{"name":"b"}}}}]}})j"},
      {"tidb", "ALTER TABLE t MODIFY c INT FIRST", R"j("position":"First")j"},
      {"mysql", "ALTER TABLE t CHANGE COLUMN a b INT NOT NULL",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"CHANGE COLUMN a b INT NOT NULL"}}]}})j"},
      {"postgres", "ALTER TABLE t CHANGE a b, DROP c",
       R"j("actions":[{"ChangeColumn":{"old_name":{"name":"a"},"new_name":{"name":"b"}}},{"DropColumn")j"},
      {"postgres", "ALTER TABLE t CHANGE a b INT COMMENT 'x' CASCADE",
       R"j("new_name":{"name":"b"},"data_type":{"data_type":"int"},"comment":"x","cascade":true}})j"},
      {"", "ALTER TABLE t DELETE WHERE x > 1", R"j({"Delete":{"where_clause":{"gt":)j"},
      {"", "ALTER TABLE t DELETE x", "ERR 1:23 [21,22) Expected Where, got Var ('x') near [TABLE t DELETE x]"},
      {"clickhouse", "ALTER TABLE t DELETE WHERE x = 'a''b'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"DELETE WHERE x = 'a''b'"}}]}})j"},
  });
}

// SET has many forms, and the words after it select the node. SYSTEM_VERSIONING = OFF is a
// property with no fields, which differs from SET (), where the options list itself is empty.
// Attribute keywords are upper-cased but names are not: unlogged becomes UNLOGGED, while
// TABLESPACE fast keeps fast as written.
TEST(AlterTable, SetSwapUnsetAndClusterActions) {
  // Property keys differ by form. SET PROPERTIES turns both x and 'y' into plain text keys, while
  // SET TABLE PROPERTIES keeps 'a' as a string literal node and also accepts a trailing comma. An
  // equals sign after the first name makes a SetProperty, and without one the clause falls back to
  // Raw. CLUSTER BY takes either NONE, written in upper case, or a list that must be in
  // parentheses.
  expect_cases({
      {"snowflake", "ALTER TABLE t SWAP WITH other_db.t2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SwapWith":{"name":{"name":"t2"},"schema":{"name":"other_db"}}}]}})j"},
      {"snowflake", "ALTER TABLE t SWAP t2", "ERR 1:22 [19,21) Expected With, got Var ('t2') near [TABLE t SWAP t2]"},
      {"tsql", "ALTER TABLE t SET (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.h, DATA_CONSISTENCY_CHECK = on))",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetOptions":{"expressions":[{"with_system_versioning_property":{"on":{"boolean":{"value":true}},"this":{"table":{"name":{"name":"h"},"schema":{"name":"dbo"}}},"data_consistency":{"identifier":{"name":"ON"}}}}]}}]}})j"},
      {"tsql", "ALTER TABLE t SET (SYSTEM_VERSIONING = OFF)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetOptions":{"expressions":[{"with_system_versioning_property":{}}]}}]}})j"},
      {"", "ALTER TABLE t SET ()",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetOptions":{}}]}})j"},
      {"", "ALTER TABLE t SET (a = 1, b = 'x')", R"j({"SetOptions":{"expressions":[{"eq":)j"},
      {"snowflake", "ALTER TABLE t SET TAG db.s.cost_center = 'x', env = 'prod'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTag":{"expressions":[["db.s.cost_center",{"literal":{"literal_type":"string","value":"x"}}],["env",{"literal":{"literal_type":"string","value":"prod"}}]]}}]}})j"},
      {"postgres", "ALTER TABLE t SET unlogged",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetAttribute":{"attribute":"UNLOGGED"}}]}})j"},
      {"postgres", "ALTER TABLE t SET WITHOUT OIDS",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetAttribute":{"attribute":"WITHOUT OIDS"}}]}})j"},
      {"postgres", "ALTER TABLE t SET ACCESS heap", "ERR 1:30 [25,29) Expected METHOD after ACCESS"},
      {"postgres", "ALTER TABLE t SET TABLESPACE fast",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetAttribute":{"attribute":"TABLESPACE fast"}}]}})j"},
      {"", "ALTER TABLE t SET AUTHORIZATION ROLE bob",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetAttribute":{"attribute":"AUTHORIZATION ROLE bob"}}]}})j"},
      {"snowflake", "ALTER TABLE t SET STAGE_FILE_FORMAT = (TYPE = CSV)", R"j({"SetStageFileFormat":{"options":{"tuple":)j"},
      {"trino", "ALTER TABLE t SET PROPERTIES x = DEFAULT, 'y' = 2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetProperty":{"properties":[["x",{"var":{"this":"DEFAULT"}}],["y",{"literal":{"literal_type":"number","value":"2"}}]]}}]}})j"},
      {"databricks", "ALTER TABLE t SET TABLE PROPERTIES ('a' = 1,)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetTableProperties":{"properties":[[{"literal":{"literal_type":"string","value":"a"}},{"literal":{"literal_type":"number","value":"1"}}]]}}]}})j"},
      {"hive", "ALTER TABLE t SET LOCATION 's3://b/p'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetLocation":{"location":"s3://b/p"}}]}})j"},
      {"hive", "ALTER TABLE t SET FILE FORMAT PARQUET",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"SetFileFormat":{"format":"PARQUET"}}]}})j"},
      {"snowflake", "ALTER TABLE t SET a = 1, b = 'x'", R"j({"SetProperty":{"properties":[["a",)j"},
      // A SET clause the tree does not model is kept as written, quotes too.
      {"", "ALTER TABLE t SET foo bar 'it''s'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"SET foo bar 'it''s'"}}]}})j"},
      {"", "ALTER TABLE t SET x (a, b)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"SET x (a, b)"}}]}})j"},
      {"snowflake", "ALTER TABLE t UNSET TAG db.sch.t1, t2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"UnsetTag":{"names":["db.sch.t1","t2"]}}]}})j"},
      {"snowflake", "ALTER TABLE t UNSET p1, p2",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"UnsetProperty":{"properties":["p1","p2"]}}]}})j"},
      {"snowflake", "ALTER TABLE t UNSET a b 'c'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"UNSET a b 'c'"}}]}})j"},
      {"snowflake", "ALTER TABLE t CLUSTER BY none",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"CLUSTER BY NONE"}}]}})j"},
      {"snowflake", "ALTER TABLE t CLUSTER BY (a DESC NULLS FIRST, b)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"ClusterBy":{"expressions":[{"ordered":{"this":{"column":{"name":{"name":"a"}}},"desc":true,"nulls_first":true}},{"ordered":{"this":{"column":{"name":{"name":"b"}}}}}]}}]}})j"},
      {"snowflake", "ALTER TABLE t CLUSTER BY a", "ERR 1:27 [25,26) Expected LParen, got Var ('a') near [t CLUSTER BY a]"},
  });
}

// AUTO_INCREMENT is rebuilt without blanks around the equals sign, and the sign is required: for
// AUTO_INCREMENT 5 the error covers the number at [29,30). REPLACE PARTITION takes three kinds of
// value: ALL as an identifier, ID with its literal as raw text, and otherwise an expression such
// as tuple(1). FROM is optional, and without it the node has no `source`.
TEST(AlterTable, AutoIncrementAndReplacePartition) {
  // Kept text ends at a comma only outside parentheses. MATERIALIZE INDEX ... IN PARTITION 1 stops
  // before DROP COLUMN c, while the comma inside tuple(1, 2) stays in the text. Splitting at every
  // comma would cut that tuple in two.
  expect_cases({
      {"mysql", "ALTER TABLE t AUTO_INCREMENT = 1000",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"AUTO_INCREMENT=1000"}}]}})j"},
      {"mysql", "ALTER TABLE t AUTO_INCREMENT 5", "ERR 1:31 [29,30) Expected Eq, got Number ('5') near [TABLE t AUTO_INCREMENT 5]"},
      {"clickhouse", "ALTER TABLE t REPLACE PARTITION ALL FROM db.src",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"ReplacePartition":{"partition":{"identifier":{"name":"ALL"}},"source":{"table":{"name":{"name":"src"},"schema":{"name":"db"}}}}}]}})j"},
      {"clickhouse", "ALTER TABLE t REPLACE PARTITION ID '2024' FROM s", R"j("partition":{"raw":{"sql":"ID '2024'"}})j"},
      // The id keeps its value, not a placeholder.
      {"clickhouse", "ALTER TABLE t REPLACE PARTITION ID 7 FROM s", R"j("partition":{"raw":{"sql":"ID 7"}})j"},
      {"clickhouse", "ALTER TABLE t REPLACE PARTITION ID 'it''s' FROM s", R"j("partition":{"raw":{"sql":"ID 'it''s'"}})j"},
      {"clickhouse", "ALTER TABLE t REPLACE PARTITION tuple(1)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"ReplacePartition":{"partition":{"function":{"name":"tuple","args":[{"literal":{"literal_type":"number","value":"1"}}]}}}}]}})j"},
      {"", "ALTER TABLE t REPLACE TABLE x", "ERR 1:28 [22,27) Expected PARTITION after REPLACE in ALTER TABLE"},
      {"clickhouse", "ALTER TABLE t MATERIALIZE INDEX idx IN PARTITION 1, DROP COLUMN c",
       R"j("actions":[{"Raw":{"sql":"MATERIALIZE INDEX idx IN PARTITION 1"}},{"DropColumn":)j"},
      {"clickhouse", "ALTER TABLE t MATERIALIZE PROJECTION p IN PARTITION tuple(1, 2)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"MATERIALIZE PROJECTION p IN PARTITION tuple(1, 2)"}}]}})j"},
      // The comma ends the kept text, so p2 is read as the next action.
      {"mysql", "ALTER TABLE t OPTIMIZE PARTITION p1, p2", "ERR 1:40 [37,39) Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got Var"},
      {"mysql", "ALTER TABLE t ANALYZE PARTITION (p1)",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"Raw":{"sql":"ANALYZE PARTITION (p1)"}}]}})j"},
  });
}

// ALTER of an index or a sequence has its own node, while ALTER FUNCTION is kept as raw text up to
// the semicolon. The statement after the semicolon must still be parsed normally, and the outcome
// joins the two trees with " ; ". For an index, SET ts and SET TABLESPACE ts give the same action.
TEST(AlterStatement, OtherObjects) {
  // NO MAXVALUE is stored as "None", which is not the same as a missing field: the missing field
  // means the clause was never written. The sign belongs to the number, so INCREMENT BY -5 gives
  // -5, and a fraction such as 1.5 is refused. OWNED BY t.c uses a table name node, which puts the
  // column c in `name` and the table t in `schema`.
  expect_cases({
      {"mysql", "ALTER INDEX idx VISIBLE", R"j({"alter_index":{"name":{"name":"idx"},"actions":[{"Visible":true}]}})j"},
      {"", "ALTER INDEX idx ON t INVISIBLE", R"j("table":{"name":{"name":"t"}},"actions":[{"Visible":false}])j"},
      {"", "ALTER INDEX idx RENAME TO idx2", R"j("actions":[{"Rename":{"name":"idx2"}}])j"},
      {"", "ALTER INDEX idx SET TABLESPACE ts", R"j("actions":[{"SetTablespace":{"name":"ts"}}])j"},
      {"", "ALTER INDEX idx SET ts", R"j("actions":[{"SetTablespace":{"name":"ts"}}])j"},
      {"postgres", "ALTER SEQUENCE IF EXISTS s INCREMENT BY -5 NO MAXVALUE CYCLE",
       R"j({"alter_sequence":{"name":{"name":{"name":"s"}},"if_exists":true,"increment":-5,"maxvalue":"None","cycle":true}})j"},
      {"postgres", "ALTER SEQUENCE s RESTART WITH 10", R"j("restart":10)j"},
      {"postgres", "ALTER SEQUENCE s RESTART 10", R"j("restart":10)j"},
      // Both spellings of "no cycle" read back.
      {"postgres", "ALTER SEQUENCE s NO CYCLE", R"j("cycle":false)j"},
      {"oracle", "ALTER SEQUENCE s NOCYCLE", R"j("cycle":false)j"},
      {"postgres", "ALTER SEQUENCE s OWNED BY t.c", R"j("owned_by":{"name":{"name":"c"},"schema":{"name":"t"}})j"},
      // RESTART without a value and OWNED BY NONE have no field: kept as written.
      {"postgres", "ALTER SEQUENCE s RESTART", R"j({"command":{"this":"ALTER SEQUENCE s RESTART"}})j"},
      {"postgres", "ALTER SEQUENCE s OWNED BY NONE", R"j({"command":{"this":"ALTER SEQUENCE s OWNED BY NONE"}})j"},
      {"postgres", "ALTER SEQUENCE s INCREMENT BY 1.5", "ERR 1:34 [30,33) Invalid integer: 1.5"},
      {"", "ALTER FUNCTION f RENAME TO g; SELECT 1",
       R"j({"raw":{"sql":"ALTER FUNCTION f RENAME TO g"}} ; {"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})j"},
  });
}

// Starting from unlimited options leaves depth as the one limit in play. Otherwise the 200,000
// parentheses of the deepest input could meet another limit first, and the test would check the
// wrong error. Passing nullopt lifts the depth limit as well.
ComplexityGuardOptions parser_depth_only(std::optional<std::uint64_t> depth) {
  ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
  o.max_parser_depth = depth;
  return o;
}

// Deeply nested partition values meet the depth guard, or grow the stack
// when no limit is set; none overflows it.
TEST(AlterTable, DeepPartitionValues) {
  // `head` and `tail` enclose the nested value, and `tail` closes whatever `head` opened. The
  // ClickHouse case has a bare value, so nothing follows it. The cases reach a partition value
  // through DROP, ADD and the PARTITION clause before the action, each of which has to respect the
  // guard.
  struct Case {
    const char* head;
    const char* tail;
    DialectType dialect;
  } cases[] = {
      {"ALTER TABLE t DROP PARTITION ", "", DialectType::ClickHouse},
      {"ALTER TABLE t DROP PARTITION (a = ", ")", DialectType::Hive},
      {"ALTER TABLE t ADD PARTITION (a = ", ")", DialectType::Hive},
      {"ALTER TABLE t PARTITION (a = ", ") DROP COLUMN c", DialectType::Hive},
  };
  for (const auto& c : cases) {
    // For the second case, sql(2) gives ALTER TABLE t DROP PARTITION (a = ((1))), with two nested
    // levels inside the clause's own pair.
    auto sql = [&](std::size_t n) {
      return std::string(c.head) + std::string(n, '(') + "1" + std::string(n, ')') + c.tail;
    };
    // The input is far deeper than the limit, so the parser has to stop on the way down and not
    // after reading it all.
    auto limited = parse_sql_for_dialect_type(sql(100000), c.dialect, parser_depth_only(1024));
    // A fatal check is needed here, because the next line reads the error, which exists only if
    // parsing failed.
    ASSERT_FALSE(limited.ok()) << c.head;
    // The exact message matters. The value 1025 shows that parsing stopped at the first level past
    // 1024, and the guard's code shows that the failure was passed on and not replaced by an
    // ordinary syntax error from a caller that tried another reading.
    EXPECT_EQ(limited.error().message, "E_GUARD_PARSER_DEPTH_EXCEEDED: value 1025 exceeds configured limit 1024")
        << c.head;
    // With no limit set, 20,000 levels must parse to the end, so this half fails if a path to the
    // partition value recurses without letting the stack grow.
    auto grown = parse_sql_for_dialect_type(sql(20000), c.dialect, parser_depth_only(std::nullopt));
    // A failure here is not fatal, so the loop still tries the remaining heads, and the message
    // names the one that failed.
    EXPECT_TRUE(grown.ok()) << c.head << ": " << testing::error_of(grown);
  }
}

}  // namespace
}  // namespace varilex

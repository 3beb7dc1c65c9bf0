// ALTER [COLUMN] actions of ALTER TABLE and ALTER VIEW, and ALTER VIEW with
// its MySQL prefixes, read from the statement entry.
#include <gtest/gtest.h>

#include <vector>

#include "sql/parser/ddl/tests/ddl_cases.h"

namespace varilex {
namespace {

// Runs rows that give dialect, SQL and expected text, in that order. The shared runner takes the
// parser as a callback, so this wrapper decides which entry point the rows exercise. The expected
// text is a tree, a fragment of one, or a line starting with ERR. A fragment such as
// "using":{"cast": pins down only what it spells out.
void expect_cases(const std::vector<testing::DdlCase>& cases) {
  testing::expect_ddl_cases(cases, [](std::string_view sql, std::string_view dialect) {
    // Reading from the statement entry makes tokens left behind by an action visible as errors:
    // SET DEFAULT 1 + 2 takes the 1 and then fails at "+", offsets [43,44).
    return testing::parse_outcome(sql, dialect);
  });
}

// An action with nothing to carry is written as a bare string such as "DropNotNull", while one
// with a value becomes an object such as {"Comment":"it's"}. Leaving out the word COLUMN or
// writing the keywords in lower case must not change that shape.
TEST(AlterColumnAction, ActionsWithoutPayload) {
  expect_cases({
      {"postgres", "ALTER TABLE t ALTER COLUMN c DROP NOT NULL",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":"DropNotNull"}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER c DROP DEFAULT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":"DropDefault"}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET NOT NULL",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":"SetNotNull"}}]}})j"},
      {"mysql", "ALTER TABLE t ALTER COLUMN c SET VISIBLE",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":"SetVisible"}}]}})j"},
      {"mysql", "ALTER TABLE t ALTER COLUMN c set invisible",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":"SetInvisible"}}]}})j"},
  });
}

// TYPE, SET DATA TYPE, SET DATA and a bare type name all end in the same SetDataType node, so the
// tree does not tell which spelling was used.
TEST(AlterColumnAction, DefaultsCommentsAndTypes) {
  // Quotes are treated in two ways: COMMENT 'it''s' is stored decoded as it's, while the collation
  // inside the custom type name keeps its doubled quote as source text. When tsql adds NULL or NOT
  // NULL after the type, the whole statement turns into a command node and no alter_table tree is
  // left.
  expect_cases({
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET DEFAULT 0",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDefault":{"literal":{"literal_type":"number","value":"0"}}}}}]}})j"},
      // The default is one primary value: "+ 2" is left to the statement.
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET DEFAULT 1 + 2",
       "ERR 1:45 [43,44) Invalid expression / Unexpected token"},
      {"snowflake", "ALTER TABLE t ALTER COLUMN c COMMENT 'it''s'",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"Comment":"it's"}}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c TYPE BIGINT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDataType":{"data_type":{"data_type":"big_int"}}}}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c type BIGINT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDataType":{"data_type":{"data_type":"big_int"}}}}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET DATA TYPE BIGINT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDataType":{"data_type":{"data_type":"big_int"}}}}}]}})j"},
      {"snowflake", "ALTER TABLE t ALTER COLUMN c SET DATA BIGINT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDataType":{"data_type":{"data_type":"big_int"}}}}}]}})j"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c BIGINT",
       R"j({"alter_table":{"name":{"name":{"name":"t"}},"actions":[{"AlterColumn":{"name":{"name":"c"},"action":{"SetDataType":{"data_type":{"data_type":"big_int"}}}}}]}})j"},
      // The type reader takes COLLATE into the type: the collation is kept.
      {"", "ALTER TABLE t ALTER COLUMN c SET DATA TYPE TEXT COLLATE 'it''s'",
       R"j({"SetDataType":{"data_type":{"data_type":"custom","name":"TEXT COLLATE 'it''s'"}}})j"},
      {"", "ALTER TABLE t ALTER COLUMN c TYPE INT USING c::INT", R"j("using":{"cast":)j"},
      // The nullability written with the new type has no field: kept as written.
      {"tsql", "ALTER TABLE t ALTER COLUMN c NVARCHAR(200) NOT NULL",
       R"j({"command":{"this":"ALTER TABLE t ALTER COLUMN c NVARCHAR(200) NOT NULL"}})j"},
      {"tsql", "ALTER TABLE t ALTER COLUMN c INT NULL", R"j({"command":{"this":"ALTER TABLE t ALTER COLUMN c INT NULL"}})j"},
  });
}

// In "ERR 1:41 [34,40)" the brackets hold the zero-based, half-open offsets of the blamed token,
// here COLUMN, and 41 is the end offset plus one. When the SQL runs out, the last token is blamed:
// c at [27,28) gives column 29. Editing the SQL before the blamed token shifts all three numbers.
TEST(AlterColumnAction, Errors) {
  // NOT NULL counts as one choice after SET: a NOT followed by DEFAULT is blamed on NOT at
  // [33,36), although DEFAULT alone would be accepted there.
  expect_cases({
      {"postgres", "ALTER TABLE t ALTER COLUMN c DROP COLUMN", "ERR 1:41 [34,40) Expected NOT NULL or DEFAULT after DROP"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET NOT DEFAULT",
       "ERR 1:37 [33,36) Expected NOT NULL, DEFAULT, VISIBLE, or INVISIBLE after SET"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c SET FOO", "ERR 1:37 [33,36) Expected NOT NULL, DEFAULT, VISIBLE, or INVISIBLE after SET"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c", "ERR 1:29 [27,28) Expected SET, DROP, or TYPE in ALTER COLUMN"},
      {"postgres", "ALTER TABLE t ALTER COLUMN c COMMENT 5", "ERR 1:39 [37,38) Expected string, got Number"},
  });
}

// The actions form a list in the tree even though a statement supplies one at most; a view with
// only a column list has no "actions" key.
TEST(AlterView, Actions) {
  // Some values are normalised and others are not: schemabinding comes back in upper case, but the
  // definer keeps its quotes, including the doubled one in 'a''b'. SET TBLPROPERTIES yields key
  // and value pairs in source order, UNSET just the keys. AUTHORIZATION folds ROLE and the name
  // into one string, "ROLE r".
  expect_cases({
      {"", "ALTER VIEW v AS SELECT 1",
       R"j({"alter_view":{"name":{"name":{"name":"v"}},"actions":[{"AsSelect":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}]}})j"},
      {"", "ALTER VIEW v (a COMMENT 'x', b)",
       R"j({"alter_view":{"name":{"name":{"name":"v"}},"columns":[{"name":{"name":"a"},"comment":"x"},{"name":{"name":"b"}}]}})j"},
      {"tsql", "ALTER VIEW v WITH schemabinding AS SELECT 1", R"j("with_option":"SCHEMABINDING")j"},
      {"", "ALTER VIEW v RENAME TO s.w", R"j("actions":[{"Rename":{"name":{"name":"w"},"schema":{"name":"s"}}}])j"},
      {"databricks", "ALTER VIEW v SET TBLPROPERTIES ('a' = '1', 'b' = '2')",
       R"j("actions":[{"SetTblproperties":[["a","1"],["b","2"]]}])j"},
      {"databricks", "ALTER VIEW v UNSET TBLPROPERTIES ('a')", R"j("actions":[{"UnsetTblproperties":["a"]}])j"},
      {"databricks", "ALTER VIEW v SET AUTHORIZATION ROLE r", R"j("actions":[{"SetAuthorization":"ROLE r"}])j"},
      {"databricks", "ALTER VIEW v SET AUTHORIZATION u", R"j("actions":[{"SetAuthorization":"u"}])j"},
      // Quoted names keep their quotes.
      {"postgres", "ALTER VIEW v OWNER TO \"Ann\"", R"j("actions":[{"OwnerTo":{"name":"Ann","quoted":true}}])j"},
      {"postgres", "ALTER VIEW v SET SCHEMA s", R"j("actions":[{"SetSchema":{"name":"s"}}])j"},
      {"postgres", "ALTER VIEW v ALTER COLUMN c SET NOT NULL", R"j("actions":[{"AlterColumn":{"name":{"name":"c"},"action":"SetNotNull"}}])j"},
      {"postgres", "ALTER VIEW v ALTER c DROP DEFAULT", R"j("actions":[{"AlterColumn":{"name":{"name":"c"},"action":"DropDefault"}}])j"},
      {"mysql", "ALTER ALGORITHM = MERGE DEFINER = 'a''b'@'%' SQL SECURITY INVOKER VIEW v AS SELECT 1",
       R"j("algorithm":"MERGE","definer":"'a''b'@'%'","sql_security":"INVOKER")j"},
  });
}

// A view name with no action after it is not itself an error, so the first two rows fail on the
// leftover token, "(" or SET. The other two fail inside an action that has already begun.
TEST(AlterView, NoActionAndErrors) {
  expect_cases({
      // "(" before a number is no column list: nothing is read after the name.
      {"", "ALTER VIEW v (1)", "ERR 1:15 [13,14) Invalid expression / Unexpected token"},
      // Only one action is read.
      {"databricks", "ALTER VIEW v RENAME TO w SET TBLPROPERTIES ('a' = '1')", "ERR 1:29 [25,28) Invalid expression / Unexpected token"},
      {"databricks", "ALTER VIEW v UNSET OWNER", "ERR 1:25 [19,24) Expected TBLPROPERTIES after UNSET"},
      {"postgres", "ALTER VIEW v OWNER u", "ERR 1:21 [19,20) Expected To, got Var ('u') near [VIEW v OWNER u]"},
  });
}

}  // namespace
}  // namespace varilex

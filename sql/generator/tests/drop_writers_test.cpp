// DROP statements, DROP PARTITION and TRUNCATE over hand-built trees.
#include <gtest/gtest.h>

#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// Builds a table reference from a bare name. The quoted flag matters to two cases below: "my t"
// needs it to get the dialect's quotes, and in the TRUNCATE cases it makes a second "t" count as a
// different table.
ast::TableRef table(std::string name, bool quoted = false) {
  ast::TableRef t;
  t.name = ident(std::move(name), quoted);
  return t;
}

// Starts from table(), so the name stays unquoted, then adds the schema: qualified("dbo", "t") is
// written dbo.t.
ast::TableRef qualified(std::string schema, std::string name) {
  ast::TableRef t = table(std::move(name));
  t.schema = ident(std::move(schema));
  return t;
}

TEST(DropWriters, DropTable) {
  ast::DropTable plain;
  plain.names = {table("a"), table("b")};
  plain.if_exists = true;
  plain.cascade = true;
  // The copy keeps cascade set while cascade_constraints is added, so the expected text shows that
  // CASCADE CONSTRAINTS takes the place of CASCADE and does not follow it.
  ast::DropTable both = plain;
  both.cascade_constraints = true;
  both.purge = true;
  // With no names the writer still puts a space after TABLE and another before RESTRICT, hence the
  // two spaces in the expected text.
  ast::DropTable empty;
  empty.restrict = true;
  ast::DropTable iceberg;
  iceberg.names = {table("t")};
  iceberg.iceberg = true;
  iceberg.sync = true;
  iceberg.leading_comments = std::vector<std::string>{"note"};
  ast::DropTable guarded;
  guarded.names = {qualified("dbo", "t"), table("u")};
  // The argument text is stored with its own quotes and comma and lands between the parentheses of
  // OBJECT_ID unchanged. It takes effect for T-SQL; PostgreSQL and the run without a target fall
  // back on if_exists, which is why both are set.
  guarded.object_id_args = "'dbo.t', 'U'";
  guarded.if_exists = true;
  ast::DropTable guarded_noted = guarded;
  guarded_noted.leading_comments = std::vector<std::string>{"note"};
  ast::DropTable quoted;
  // One tree serves two cases: the name is only flagged as quoted, and the target picks the quote
  // character, backquotes for Athena and double quotes for Presto.
  quoted.names = {table("my t", true)};
  run({
      {"names and cascade", node(plain), "DROP TABLE IF EXISTS a, b CASCADE"},
      {"cascade constraints wins", node(both), "DROP TABLE IF EXISTS a, b CASCADE CONSTRAINTS PURGE"},
      {"no names", node(empty), "DROP TABLE  RESTRICT"},
      {"iceberg, comment and sync", node(iceberg), "/* note */ DROP ICEBERG TABLE t SYNC"},
      {"tsql guard", node(guarded), "IF NOT OBJECT_ID('dbo.t', 'U') IS NULL BEGIN DROP TABLE dbo.t, u; END", D::TSQL},
      {"guard elsewhere", node(guarded), "DROP TABLE IF EXISTS dbo.t, u", D::PostgreSQL},
      {"guard without target", node(guarded), "DROP TABLE IF EXISTS dbo.t, u"},
      // the leading comments go before the DROP inside the guard's block
      {"tsql guard with a comment", node(guarded_noted),
       "IF NOT OBJECT_ID('dbo.t', 'U') IS NULL BEGIN /* note */ DROP TABLE dbo.t, u; END", D::TSQL},
      {"guard with a comment elsewhere", node(guarded_noted), "/* note */ DROP TABLE IF EXISTS dbo.t, u", D::PostgreSQL},
      {"athena backquotes", node(quoted), "DROP TABLE `my t`", D::Athena},
      {"presto double quotes", node(quoted), "DROP TABLE \"my t\"", D::Presto},
  });
}

TEST(DropWriters, OtherDropForms) {
  ast::DropView view{table("v"), true, true};
  ast::DropIndex index{table("i"), table("t"), true, true};
  ast::DropSchema schema{ident("s"), true, true};
  // The members are filled by position. The false leaves out IF EXISTS, and the final true is
  // written as SYNC here but as CASCADE for the namespace on the next line.
  ast::DropDatabase database{ident("d"), false, true};
  ast::DropNamespace ns{ident("n"), false, true};
  ast::DropFunction function{table("f"), std::vector<ast::DataType>{ast::DataType(ast::DataType::Int{}),
                                                                     ast::DataType(ast::DataType::Tag::Text)},
                             false, true};
  // An empty argument list and a missing one are different trees: the empty vector is written as f
  // (), while std::nullopt below gives plain f with no parentheses.
  ast::DropFunction no_arguments{table("f"), std::vector<ast::DataType>{}, false, false};
  ast::DropFunction unlisted{table("f"), std::nullopt, true, false};
  ast::DropProcedure procedure{table("p"), std::vector<ast::DataType>{}, true, true};
  ast::DropSequence sequence{table("s"), true, false};
  ast::DropTrigger trigger{ident("trg"), table("t"), true, true};
  ast::DropType type{table("ty"), false, true};
  // Each entry carries its own PARTITION keyword in its text. The writer adds DROP, the optional
  // IF EXISTS and the comma between entries.
  ast::DropPartition partition{{var("PARTITION (d = 1)"), var("PARTITION (d = 2)")}, true};
  ast::DropPartition plain_partition{{var("PARTITION p")}, false};
  run({
      {"materialized view", node(view), "DROP MATERIALIZED VIEW IF EXISTS v"},
      {"index concurrently on table", node(index), "DROP INDEX CONCURRENTLY IF EXISTS i ON t"},
      {"schema cascade", node(schema), "DROP SCHEMA IF EXISTS s CASCADE"},
      {"database sync", node(database), "DROP DATABASE d SYNC"},
      {"namespace cascade, lower", node(ns), "drop namespace n cascade", kNoDialect, true},
      {"function with types", node(function), "DROP FUNCTION f (INT, TEXT) CASCADE", D::PostgreSQL},
      {"function with empty list", node(no_arguments), "DROP FUNCTION f ()"},
      {"function without list", node(unlisted), "DROP FUNCTION IF EXISTS f"},
      {"procedure", node(procedure), "DROP PROCEDURE IF EXISTS p () CASCADE"},
      {"sequence", node(sequence), "DROP SEQUENCE IF EXISTS s"},
      {"trigger", node(trigger), "DROP TRIGGER IF EXISTS trg ON t CASCADE"},
      {"type", node(type), "DROP TYPE ty CASCADE"},
      {"partitions if exists", node(partition), "DROP IF EXISTS PARTITION (d = 1), PARTITION (d = 2)"},
      {"one partition", node(plain_partition), "DROP PARTITION p"},
  });
}

TEST(DropWriters, Truncate) {
  ast::Truncate starred;
  starred.table = table("t");
  // The first extra entry repeats the main table. It is not written a second time but hands its
  // star to the main one, so t plus {t*, u*} becomes t*, u* for DuckDB and t, u for PostgreSQL.
  starred.extra_tables = {ast::TruncateTableEntry{table("t"), true}, ast::TruncateTableEntry{table("u"), true}};
  starred.identity = ast::TruncateIdentity::Restart;
  starred.cascade = true;
  ast::Truncate repeat_alone;
  repeat_alone.table = table("t");
  // The repeat is recognised by the table name alone: s.t is folded into t, and its schema does
  // not appear in the result.
  repeat_alone.extra_tables = {ast::TruncateTableEntry{qualified("s", "t"), true}};
  ast::Truncate unstarred_repeat;
  unstarred_repeat.table = table("t");
  // Without the star the same name is an ordinary second table and is written again, giving t, t.
  unstarred_repeat.extra_tables = {ast::TruncateTableEntry{table("t"), false}};
  ast::Truncate quoted_repeat;
  quoted_repeat.table = table("t");
  // The quoted flag takes part in the comparison, so the entry stays in the list and keeps its own
  // star.
  quoted_repeat.extra_tables = {ast::TruncateTableEntry{table("t", true), true}};
  ast::Truncate database;
  database.target = ast::TruncateTarget::Database;
  // A database name travels in the same table member; the target value alone changes the keyword
  // from TABLE to DATABASE.
  database.table = table("d");
  database.if_exists = true;
  database.on_cluster = ast::OnCluster{var("c")};
  ast::Truncate partition;
  partition.table = table("t");
  partition.identity = ast::TruncateIdentity::Continue;
  partition.restrict = true;
  // The partition is written last, after the identity and RESTRICT words, whatever order the
  // members are set in.
  partition.partition = var("PARTITION (p = 1)");
  run({
      {"postgresql drops the markers", node(starred), "TRUNCATE TABLE t, u RESTART IDENTITY CASCADE", D::PostgreSQL},
      {"duckdb keeps them", node(starred), "TRUNCATE TABLE t*, u* RESTART IDENTITY CASCADE", D::DuckDB},
      {"a qualified repeat counts", node(repeat_alone), "TRUNCATE TABLE t*"},
      {"a qualified repeat on redshift", node(repeat_alone), "TRUNCATE TABLE t", D::Redshift},
      {"a repeat without marker", node(unstarred_repeat), "TRUNCATE TABLE t, t"},
      {"quoting differs: no repeat", node(quoted_repeat), "TRUNCATE TABLE t, \"t\"*"},
      {"database on cluster", node(database), "TRUNCATE DATABASE IF EXISTS d ON CLUSTER c"},
      {"identity, restrict, partition", node(partition),
       "TRUNCATE TABLE t CONTINUE IDENTITY RESTRICT PARTITION (p = 1)"},
  });
}

}  // namespace
}  // namespace varilex

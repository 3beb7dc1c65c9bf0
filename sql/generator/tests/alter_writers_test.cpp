// ALTER writers over hand-built trees, for the forms the readers keep as a
// command or raw text (ALTER COLUMN, ALTER VIEW, the ALTER clause nodes) and
// for the head options no reader fills; and the small DDL statements no
// reader builds yet (CLONE, FLASHBACK TABLE).
#include <gtest/gtest.h>

#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;
using Action = ast::AlterTableAction;
using ColumnAction = ast::AlterColumnAction;

// Without a schema the field stays unset and the bare name is written. With one, the schema comes
// first: table("v", "s") is expected as s.v.
ast::TableRef table(std::string name, std::optional<std::string> schema = std::nullopt) {
  ast::TableRef t;
  t.name = ident(std::move(name));
  if (schema.has_value()) t.schema = ident(std::move(*schema));
  return t;
}

// The type is the same in each tree, but its spelling is up to the target: the cases expect INT on
// MySQL, Hive and PostgreSQL, and INTEGER on Redshift, T-SQL and Fabric.
ast::DataType int_type() { return ast::DataType(ast::DataType::Int{}); }

// Sets only the name and the type, so an expected text holds nothing else about the column.
// Position and IF NOT EXISTS belong to the action around it, not to this record.
ast::ColumnDef column(std::string name) {
  ast::ColumnDef c;
  c.name = ident(std::move(name));
  c.data_type = int_type();
  return c;
}

// The kind is passed beside the record here, whereas tuple() needs the record alone.
Expression eq(Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return node(K::Eq, std::move(op));
}

Expression tuple(std::vector<Expression> items) { return node(ast::Tuple{std::move(items)}); }

// The actions are written in vector order, so the order in a test's list is the order in its
// expected text.
Expression alter(std::vector<Action> actions, ast::TableRef name = table("t")) {
  ast::AlterTable t;
  t.name = std::move(name);
  t.actions = std::move(actions);
  return node(std::move(t));
}

// The column is fixed to a. With `modify` set, MODIFY COLUMN is written even where the target
// would say ALTER COLUMN, as the PostgreSQL case with SET DEFAULT 1 shows.
Action alter_column(ColumnAction action, bool modify = false) {
  return Action::AlterColumn{ident("a"), std::move(action), modify};
}

// USING names column b, never the altered column a, so it stands for filling the column from
// another one. A target that cannot write that must report it instead of dropping it in silence.
ColumnAction set_type(std::optional<std::string> collate = std::nullopt, bool with_using = false) {
  ColumnAction::SetDataType s;
  s.data_type = int_type();
  s.collate = std::move(collate);
  if (with_using) s.using_ = id("b");
  return s;
}

// Only the constraint's name varies. check("c1") is expected as CONSTRAINT c1 CHECK (x), with the
// ADD in front left to the writer of the action list.
Action check(std::string name) {
  ast::TableConstraint::Check c;
  c.name = ident(std::move(name));
  c.expression = id("x");
  return Action::AddConstraint{ast::TableConstraint(std::move(c))};
}

// Covers what stands around the actions. Each variant is a copy of an earlier tree, so a field set
// on one does not reach its siblings, but a copy must be taken after the fields it should inherit
// are set.
TEST(AlterWriters, StatementHead) {
  ast::AlterTable bare;
  bare.name = table("t");
  ast::AlterTable modifier = bare;
  modifier.table_modifier = "ONLINE";
  ast::AlterTable partition = bare;
  // Present but empty, which is not the same as unset: the expected text has PARTITION(), while
  // the bare table has no PARTITION at all.
  partition.partition.emplace();
  ast::AlterTable everything = bare;
  everything.if_exists = true;
  everything.on_cluster = ast::OnCluster{id("c")};
  everything.partition = std::vector<std::pair<ast::Identifier, Expression>>{{ident("ds"), str("1")}};
  everything.with_check = "WITH NOCHECK";
  everything.actions = {Action::DropColumn{ident("a"), false, false}};
  everything.algorithm = "INPLACE";
  everything.lock = "NONE";
  // Copied once all head options are filled in, then given a second action, so the layout case
  // shows one action per line with ALGORITHM and LOCK staying on the last of them.
  ast::AlterTable pretty = everything;
  pretty.actions.push_back(Action::DropColumn{ident("b"), false, false});
  // Nothing follows the table name, yet the pretty layout still ends in a line break. The same
  // tree without the pretty flag gives no break.
  ast::AlterTable pretty_empty = bare;
  // Both names hold a blank and are marked quoted, one on the table and one on the column, so the
  // case checks that Athena's backquotes reach the head as well as the action.
  ast::AlterTable athena = bare;
  athena.name = table("my t");
  athena.name.name.quoted = true;
  athena.actions = {Action::DropColumn{ident("c d", true), false, false}};
  // After the expected text a row may give the target, then the lower-case flag, the pretty flag,
  // the level for unsupported parts, whether failure is expected, and the messages. Rows that stop
  // early take the defaults.
  run({
      {"no actions", node(bare), "ALTER TABLE t"},
      {"modifier", node(modifier), "ALTER ONLINE TABLE t"},
      {"duckdb drops the modifier", node(modifier), "ALTER TABLE t", D::DuckDB},
      {"empty partition list", node(partition), "ALTER TABLE t PARTITION()"},
      {"every head option",
       node(everything),
       "ALTER TABLE IF EXISTS t ON CLUSTER c PARTITION(ds = '1') WITH NOCHECK DROP COLUMN a, ALGORITHM=INPLACE, "
       "LOCK=NONE"},
      {"pretty: options on the last line",
       node(pretty),
       "ALTER TABLE IF EXISTS t ON CLUSTER c PARTITION(ds = '1') WITH NOCHECK\n  DROP COLUMN a,\n  DROP COLUMN b, "
       "ALGORITHM=INPLACE, LOCK=NONE",
       kNoDialect, false, true},
      {"pretty without actions", node(pretty_empty), "ALTER TABLE t\n", kNoDialect, false, true},
      {"athena backquotes", node(athena), "ALTER TABLE `my t` DROP COLUMN `c d`", D::Athena},
  });
}

// Whether neighbouring additions share one ADD depends on the target and on what is added. The
// trees differ in just those two points.
TEST(AlterWriters, AddRuns) {
  const Expression constraints = alter({check("c1"), check("c2"), check("c3")});
  const Expression mixed = alter({Action::AddColumn{column("a"), false, std::nullopt}, check("c")});
  // Only the second column has IF NOT EXISTS. On Fabric it loses its own ADD COLUMN but must keep
  // that clause; on MySQL the same tree repeats ADD COLUMN for it.
  const Expression columns = alter({Action::AddColumn{column("a"), false, std::nullopt},
                                    Action::AddColumn{column("b"), true, std::nullopt}});
  // One action carries both things Athena cannot take, and a single message is expected for the
  // two together.
  const Expression athena =
      alter({Action::AddColumn{column("a"), true, ast::ColumnPosition(ast::ColumnPosition::Tag::First)}});
  run({
      {"constraints share one ADD", constraints, "ALTER TABLE t ADD CONSTRAINT c1 CHECK (x), CONSTRAINT c2 CHECK (x), "
                                                 "CONSTRAINT c3 CHECK (x)", D::PostgreSQL},
      {"a constraint after a column has its ADD", mixed, "ALTER TABLE t ADD a INT, ADD CONSTRAINT c CHECK (x)",
       D::Snowflake},
      {"fabric follows T-SQL", columns, "ALTER TABLE t ADD COLUMN a INTEGER, IF NOT EXISTS b INTEGER", D::Fabric},
      {"each column its own ADD elsewhere", columns, "ALTER TABLE t ADD COLUMN a INT, ADD COLUMN IF NOT EXISTS b INT",
       D::MySQL},
      // Athena's ADD COLUMNS (...) takes neither IF NOT EXISTS nor a position:
      // both are reported, not written into a statement Athena refuses.
      {"athena wraps the column", athena, "ALTER TABLE t ADD COLUMNS (a INT)", D::Athena, false, false, 1, false,
       {"Athena ADD COLUMNS takes no IF NOT EXISTS and no column position"}},
  });
}

TEST(AlterWriters, ColumnActions) {
  // One tree goes to five targets, so the differing texts come from the target alone. Hive's
  // CHANGE COLUMN takes an old and a new name, hence a a when nothing is renamed.
  const Expression type = alter({alter_column(set_type())});
  const Expression modify_default = alter({alter_column(ColumnAction::SetDefault{num("1")}, true)});
  const Expression collate = alter({alter_column(set_type("utf8mb4_bin", true))});
  // The quote is doubled to give 'it''s', which agrees with the MySQL rule in escape_of; Hive's
  // rule there would give a backslash instead.
  const Expression quoted_collate = alter({alter_column(set_type("it's"))});
  // The hyphen keeps de-DE from being a plain name, so PostgreSQL needs it in double quotes. It
  // also fixes the order: the type, then COLLATE, then USING.
  const Expression typed_using = alter({alter_column(set_type("de-DE", true))});
  // Unlike a run of added constraints, these do not share a head: ALTER COLUMN a is repeated for
  // each action, with commas between.
  const Expression simple = alter({alter_column(ColumnAction(ColumnAction::Tag::DropDefault)),
                                   alter_column(ColumnAction(ColumnAction::Tag::SetNotNull)),
                                   alter_column(ColumnAction(ColumnAction::Tag::DropNotNull)),
                                   alter_column(ColumnAction(ColumnAction::Tag::SetVisible)),
                                   alter_column(ColumnAction(ColumnAction::Tag::SetInvisible))});
  const Expression comment = alter({alter_column(ColumnAction::Comment{"it's"})});
  // The same action meets three outcomes: written on MySQL, replaced by a comment plus a recorded
  // message at level 1, and turned into a generation error at level 3.
  const Expression modify = alter({Action::ModifyColumn{column("a"), true, ast::ColumnPosition(ast::ColumnPosition::After{ident("b")})}});
  run({
      {"mysql: MODIFY COLUMN", type, "ALTER TABLE t MODIFY COLUMN a INT", D::MySQL},
      {"hive: CHANGE COLUMN, the name twice", type, "ALTER TABLE t CHANGE COLUMN a a INT", D::Hive},
      {"postgresql: SET DATA TYPE", type, "ALTER TABLE t ALTER COLUMN a SET DATA TYPE INT", D::PostgreSQL},
      {"redshift: TYPE", type, "ALTER TABLE t ALTER COLUMN a TYPE INTEGER", D::Redshift},
      {"tsql: the type alone", type, "ALTER TABLE t ALTER COLUMN a INTEGER", D::TSQL},
      {"MODIFY kept from the source", modify_default, "ALTER TABLE t MODIFY COLUMN a SET DEFAULT 1", D::PostgreSQL},
      // USING b fills the column from another one: MODIFY COLUMN cannot say
      // so, and the conversion is reported rather than lost unnoticed.
      {"mysql: collation quoted, USING of another column reported", collate,
       "ALTER TABLE t MODIFY COLUMN a INT COLLATE 'utf8mb4_bin'", D::MySQL, false, false, 1, false,
       {"MODIFY COLUMN cannot convert the column's values with USING"}},
      {"mysql: a quote in the collation", quoted_collate, "ALTER TABLE t MODIFY COLUMN a INT COLLATE 'it''s'",
       D::MySQL},
      {"collation name quoted when not plain, then USING", typed_using,
       "ALTER TABLE t ALTER COLUMN a SET DATA TYPE INT COLLATE \"de-DE\" USING b", D::PostgreSQL},
      {"actions without values", simple,
       "ALTER TABLE t ALTER COLUMN a DROP DEFAULT, ALTER COLUMN a SET NOT NULL, ALTER COLUMN a DROP NOT NULL, "
       "ALTER COLUMN a SET VISIBLE, ALTER COLUMN a SET INVISIBLE"},
      {"comment is a string", comment, "ALTER TABLE t ALTER COLUMN a COMMENT 'it''s'"},
      {"modify on mysql", modify, "ALTER TABLE t MODIFY COLUMN IF EXISTS a INT AFTER b", D::MySQL},
      {"modify elsewhere is reported", modify,
       "ALTER TABLE t /* MODIFY COLUMN is only supported by MySQL-compatible dialects */", D::PostgreSQL, false, false,
       1, false, {"MODIFY COLUMN is only supported by MySQL-compatible dialects"}},
      {"modify fails at level 3", modify, "Generation error: MODIFY COLUMN is only supported by MySQL-compatible dialects", kNoDialect,
       false, false, 3, true},
  });
}

// Covers actions on the table itself, mostly forms where an empty, missing or oddly spelled value
// changes what is written.
TEST(AlterWriters, TableActions) {
  // SetStageCopyOptions has no value here, and the expected text still has an empty list, = (),
  // after the keyword.
  const Expression listed = alter({
      Action::SetOptions{{eq(id("description"), str("x"))}},
      Action::SetTableProperties{{{str("k"), str("v")}}},
      Action::SetAttribute{"LOGGED"},
      Action::SetStageCopyOptions{std::nullopt},
      Action::Delete{eq(id("a"), num("1"))},
  });
  const Expression sort_key = alter({Action::AlterSortKey{std::nullopt, {}, false}});
  // Both a word and a column are given. The word is written and the column a is left out, and in
  // lower-case mode the stored AUTO is lowered along with the keywords.
  const Expression sort_word = alter({Action::AlterSortKey{"AUTO", {id("a")}, true}});
  // Each value holds a character that would split it into several tokens if written bare. Names
  // get double quotes and the file format becomes a string, while ok, a plain word in the same
  // list as "x y", stays unquoted.
  const Expression hostile = alter({
      Action::SetProperty{{{"a'b", num("1")}}},
      Action::UnsetProperty{{"x y", "ok"}},
      Action::SetTag{{{"my tag", str("v")}}},
      Action::SetFileFormat{"ORC; DROP"},
  });
  // True asks for the executable comment form and false for the plain words. In lower-case mode
  // the comment's contents stay in upper case while the statement around it is lowered.
  const Expression ttl = alter({Action::RemoveTiDBTtl{true}});
  const Expression plain_ttl = alter({Action::RemoveTiDBTtl{false}});
  // Mixes an assignment with a bare item to show that the items are separated by blanks, not
  // commas.
  const Expression stage = alter({Action::SetStageFileFormat{tuple({eq(var("TYPE"), var("CSV")), var("X")})}});
  run({
      {"options, properties, attribute, stage options, delete", listed,
       "ALTER TABLE t SET (description = 'x'), SET TABLE PROPERTIES ('k' = 'v'), SET LOGGED, SET STAGE_COPY_OPTIONS "
       "= (), DELETE WHERE a = 1"},
      {"an empty sort key keeps its blank", sort_key, "ALTER TABLE t ALTER SORTKEY "},
      {"a sort key word wins over the columns", sort_word, "alter table t alter compound sortkey auto", kNoDialect,
       true},
      {"stored names that are no words are quoted", hostile,
       "ALTER TABLE t SET \"a'b\"=1, UNSET \"x y\", ok, SET TAG \"my tag\" = 'v', SET FILE FORMAT 'ORC; DROP'"},
      {"stage file format items", stage, "ALTER TABLE t SET STAGE_FILE_FORMAT = (TYPE = CSV X)"},
      {"tidb: the executable comment in upper case", ttl, "alter table t /*T![ttl] REMOVE TTL */", D::TiDB, true},
      {"tidb: REMOVE TTL", plain_ttl, "ALTER TABLE t REMOVE TTL", D::TiDB},
      {"REMOVE TTL elsewhere is reported", plain_ttl,
       "ALTER TABLE t /* REMOVE TTL is only supported by the TiDB dialect */", D::MySQL, false, false, 1, false,
       {"REMOVE TTL is only supported by the TiDB dialect"}},
  });
}

// View actions follow one another with blanks between them, where ALTER TABLE puts commas.
TEST(AlterWriters, AlterView) {
  ast::AlterView v;
  v.name = table("v", "s");
  v.algorithm = "MERGE";
  v.definer = "`u`@`h`";
  v.sql_security = "INVOKER";
  // The first column carries an option that must not appear in the output; the second carries a
  // comment, which must. Only the name and the comment of a view column are written here.
  v.columns = {ast::ViewColumn{ident("a"), std::nullopt, {str("ignored")}}, ast::ViewColumn{ident("b"), "it's", {}}};
  v.with_option = "CASCADED CHECK OPTION";
  // One action of each of several kinds, in the order the expected text has them. "role one" holds
  // a blank and so comes out quoted, unlike the owner o.
  v.actions = {
      ast::AlterViewAction(ast::AlterViewAction::Rename{table("w")}),
      ast::AlterViewAction(ast::AlterViewAction::OwnerTo{ident("o")}),
      ast::AlterViewAction(ast::AlterViewAction::SetSchema{ident("s2")}),
      ast::AlterViewAction(ast::AlterViewAction::SetAuthorization{"role one"}),
      ast::AlterViewAction(ast::AlterViewAction::AlterColumn{ident("a"), ColumnAction::SetDefault{num("1")}}),
      ast::AlterViewAction(ast::AlterViewAction::AsSelect{var("q")}),
  };
  // Property keys and values are written as strings with no blanks around the equals sign. The
  // last action has an empty list, which still gets its parentheses.
  ast::AlterView props;
  props.name = table("v");
  props.actions = {
      ast::AlterViewAction(ast::AlterViewAction::SetTblproperties{{{"k", "it's"}, {"a", "b"}}}),
      ast::AlterViewAction(ast::AlterViewAction::UnsetTblproperties{{"k"}}),
      ast::AlterViewAction(ast::AlterViewAction::SetTblproperties{{}}),
  };
  run({
      {"every part",
       node(v),
       "ALTER ALGORITHM = MERGE DEFINER = `u`@`h` SQL SECURITY = INVOKER VIEW s.v (a, b COMMENT 'it''s') WITH "
       "CASCADED CHECK OPTION RENAME TO w OWNER TO o SET SCHEMA s2 SET AUTHORIZATION \"role one\" ALTER COLUMN a SET "
       "DEFAULT 1 AS q"},
      {"lower case: stored words lowered, the definer as stored",
       node(v),
       "alter algorithm = merge definer = `u`@`h` sql security = invoker view s.v (a, b comment 'it''s') with "
       "cascaded check option rename to w owner to o set schema s2 set authorization \"role one\" alter column a set "
       "default 1 as q",
       kNoDialect, true},
      {"table properties", node(props),
       "ALTER VIEW v SET TBLPROPERTIES ('k'='it''s', 'a'='b') UNSET TBLPROPERTIES ('k') SET TBLPROPERTIES ()"},
  });
}

TEST(AlterWriters, AlterIndex) {
  // The flag picks the word: false gives INVISIBLE, true gives VISIBLE.
  ast::AlterIndex invisible{ident("i"), std::nullopt, {ast::AlterIndexAction(ast::AlterIndexAction::Visible{false})}};
  // With no actions the statement ends after the table, and no trailing blank is expected.
  ast::AlterIndex on_table{ident("i"), table("t"), {}};
  ast::AlterIndex both{ident("i"), std::nullopt,
                       {ast::AlterIndexAction(ast::AlterIndexAction::Visible{true}),
                        ast::AlterIndexAction(ast::AlterIndexAction::SetTablespace{ident("ts")})}};
  run({
      {"invisible", node(invisible), "ALTER INDEX i INVISIBLE"},
      {"on a table, no action", node(on_table), "ALTER INDEX i ON t"},
      {"two actions", node(both), "ALTER INDEX i VISIBLE SET TABLESPACE ts"},
  });
}

// These nodes are written on their own, with no ALTER TABLE in front. Many trees fill more fields
// than can be written, to fix which one takes precedence.
TEST(AlterWriters, AlterClauseNodes) {
  // Both items are assignments, which is what brings in the word PROPERTIES. The tree with LOGGED,
  // a bare word, gets SET alone.
  ast::AlterSet properties;
  properties.expressions = {eq(id("a"), num("1")), eq(id("b"), num("2"))};
  ast::AlterSet with_option = properties;
  // The option's word takes the place of PROPERTIES; the assignments after it stay the same.
  with_option.option = var("OPTIONS");
  ast::AlterSet plain;
  plain.expressions = {var("LOGGED")};
  plain.file_format = tuple({var("TYPE=CSV"), var("X=1")});
  // A single word rather than a tuple, yet it is put in parentheses just as the tuple in
  // file_format is.
  plain.copy_options = var("PURGE=TRUE");
  plain.tag = eq(id("tg"), str("v"));
  // Four fields are filled and the result is still a bare SET. A writer that starts to emit one of
  // them will fail this case.
  ast::AlterSet unwritten;
  unwritten.tablespace = id("ts");
  unwritten.access_method = id("heap");
  unwritten.location = str("l");
  unwritten.serde = str("s");
  // A type and a default are both set. The type is written with its collation and USING, and the
  // default is left out.
  ast::AlterColumn type;
  type.this_ = id("c");
  type.dtype = var("INT");
  type.collate = id("x");
  type.using_ = id("u");
  type.default_ = num("1");
  ast::AlterColumn collate_only;
  collate_only.this_ = id("c");
  collate_only.collate = id("x");
  // drop is written and rename_to is ignored. In lower-case mode the keywords are lowered, but NOT
  // NULL, held in a stored word, keeps its case.
  ast::AlterColumn drop;
  drop.this_ = id("c");
  drop.drop = var("NOT NULL");
  drop.rename_to = id("d");
  // rename_to comes before allow_null, so NULL does not appear. Together with the tree above, the
  // order is drop, then rename, then null.
  ast::AlterColumn rename;
  rename.this_ = id("c");
  rename.rename_to = id("d");
  rename.allow_null = var("NULL");
  ast::AlterColumn comment;
  comment.this_ = id("c");
  comment.comment = str("it's");
  ast::AlterSortKey empty_key;
  // The compound flag counts by being present: even a false value writes COMPOUND. As in the table
  // action, the word AUTO wins over the column list.
  ast::AlterSortKey compound;
  compound.compound = boolean(false);
  compound.this_ = var("AUTO");
  compound.expressions = {id("a")};
  ast::AlterSortKey columns;
  columns.expressions = {id("a"), id("b")};
  run({
      {"SET PROPERTIES for assignments", node(properties), "SET PROPERTIES a = 1, b = 2"},
      {"an option keeps PROPERTIES out", node(with_option), "SET OPTIONS a = 1, b = 2"},
      {"stage options and tag", node(plain),
       "SET LOGGED STAGE_FILE_FORMAT = (TYPE=CSV X=1) STAGE_COPY_OPTIONS = (PURGE=TRUE) TAG tg = 'v'"},
      {"fields never written", node(unwritten), "SET"},
      {"the type case wins", node(type), "ALTER COLUMN c SET DATA TYPE INT COLLATE x USING u"},
      {"collation without a type is dropped", node(collate_only), "ALTER COLUMN c"},
      {"drop before rename", node(drop), "alter column c drop NOT NULL", kNoDialect, true},
      {"rename before null", node(rename), "ALTER COLUMN c RENAME TO d"},
      {"comment", node(comment), "ALTER COLUMN c COMMENT 'it''s'"},
      {"empty sort key", node(empty_key), "ALTER SORTKEY "},
      {"compound present whatever its value", node(compound), "ALTER COMPOUND SORTKEY AUTO"},
      {"sort key columns", node(columns), "ALTER SORTKEY (a, b)"},
  });
}

TEST(AlterWriters, SmallDdlStatements) {
  // Both flags are present but false, and SHALLOW COPY is still expected, so presence decides and
  // not the value. With both unset the word is CLONE.
  ast::Clone shallow_copy{id("src"), boolean(false), boolean(false)};
  ast::Clone clone{id("src"), std::nullopt, std::nullopt};
  ast::FlashbackTable flashback{table("t", "s"), ident("u")};
  ast::FlashbackTable plain_flashback{table("t"), std::nullopt};
  // Shared by the expected comment, the recorded message and the error text, so the three cannot
  // drift apart. Here the comment replaces the whole statement, whereas an unsupported ALTER TABLE
  // action leaves its head in place.
  const std::string flashback_message = "FLASHBACK TABLE is only supported by the TiDB dialect";
  run({
      {"shallow copy", node(shallow_copy), "SHALLOW COPY src"},
      {"clone", node(clone), "CLONE src"},
      {"flashback on tidb", node(flashback), "FLASHBACK TABLE s.t TO u", D::TiDB},
      {"flashback without new name", node(plain_flashback), "FLASHBACK TABLE t", D::TiDB},
      {"flashback without target", node(flashback), "/* " + flashback_message + " */", kNoDialect, false, false, 1,
       false, {flashback_message}},
      {"flashback fails at level 3", node(flashback), "Generation error: " + flashback_message, D::MySQL, false, false, 3, true},
  });
}

}  // namespace
}  // namespace varilex

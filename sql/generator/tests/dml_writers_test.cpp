// Statement writers over hand-built trees: INSERT with its clauses, VALUES,
// the conflict clause, RETURNING and INTO, UPDATE, DELETE, the WHEN
// branches of MERGE, multi-table INSERT and COPY.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// The alias defaults to nullopt, so a table without one carries no alias at all rather than an
// empty identifier. The UPDATE cases pass an alias here, while the INSERT and DELETE cases set the
// one on the statement itself.
ast::TableRef table(std::string name, std::optional<ast::Identifier> alias = std::nullopt) {
  ast::TableRef t;
  t.name = ident(std::move(name));
  t.alias = std::move(alias);
  return t;
}

// Slots typed as Expression, such as a join's this_, the FROM list and the MERGE target, need the
// table wrapped in a node. Insert, Update and Delete hold their target as a plain TableRef.
Expression table_node(std::string name) { return node(K::Table, table(std::move(name))); }

// An assignment is the same Eq node as a comparison. Conflict actions, MERGE updates and INSERT
// settings use it, whereas Update::set holds pairs instead.
Expression eq(Expression left, Expression right) { return binary_node(K::Eq, std::move(left), std::move(right)); }

Expression tuple(std::vector<Expression> items) { return node(K::Tuple, ast::Tuple{std::move(items)}); }

// The arguments are swapped on the way through: the table comes first here, but column_node takes
// the column first. qualified("s", "a") is written s.a.
Expression qualified(std::string table_name, std::string name) { return column_node(ident(std::move(name)), ident(std::move(table_name))); }

// Sets the target and leaves the body empty, so a test must add a query, values or a source if it
// expects one in the text.
ast::Insert insert_into(std::string name) {
  ast::Insert i;
  i.table = table(std::move(name));
  return i;
}

// Several trees are copied from an earlier one and keep its flags, so changing a base tree also
// changes the cases built on it. The copies set competing flags on purpose, to pin which one the
// writer honours.
TEST(DmlWriters, InsertHeadsAndTargets) {
  ast::Insert rows = insert_into("t");
  rows.columns = {ident("a"), ident("b")};
  rows.values = {{num("1"), num("2")}, {num("3"), num("4")}};
  ast::Insert overwrite = insert_into("t");
  overwrite.overwrite = true;
  overwrite.query = var("q");
  // The copy still has overwrite set and gains ignore, yet the text is a plain REPLACE INTO. This
  // fixes is_replace as the strongest of the three flags.
  ast::Insert replace = overwrite;
  replace.is_replace = true;
  replace.ignore = true;
  // Copied from overwrite and not from replace, so is_replace stays unset and overwrite competes
  // only with ignore and the OR action.
  ast::Insert overwrite_wins = overwrite;
  overwrite_wins.ignore = true;
  overwrite_wins.conflict_action = "REPLACE";
  ast::Insert ignore = insert_into("t");
  ignore.ignore = true;
  ignore.query = var("q");
  ast::Insert or_replace = insert_into("t");
  or_replace.conflict_action = "REPLACE";
  or_replace.query = var("q");
  ast::Insert as_alias = insert_into("t");
  as_alias.alias = ident("x");
  // The flag also changes the spacing before the column list: with AS the list is attached to the
  // alias, x(a, b), and without it a space comes between, x (a, b).
  as_alias.alias_explicit_as = true;
  as_alias.columns = {ident("a"), ident("b")};
  as_alias.query = var("q");
  ast::Insert bare_alias = as_alias;
  bare_alias.alias_explicit_as = false;
  ast::Insert partitions = insert_into("t");
  // An entry without a value is written as its name alone, so these two give PARTITION(ds, hr =
  // 1).
  partitions.partition = {{ident("ds"), std::nullopt}, {ident("hr"), num("1")}};
  partitions.if_exists = true;
  partitions.query = var("q");
  ast::Insert defaults = insert_into("t");
  // Values and a query are set as well, to show that DEFAULT VALUES suppresses both bodies.
  defaults.default_values = true;
  defaults.values = {{num("1")}};
  defaults.query = var("q");
  // Has no body, so the text ends in its clauses. Their order is the writer's and not the order of
  // these assignments: REPLACE WHERE, PARTITION BY, SETTINGS, then BY NAME.
  ast::Insert by_name = insert_into("t");
  by_name.by_name = true;
  by_name.settings = {eq(id("s"), num("1"))};
  by_name.partition_by = id("p");
  by_name.replace_where = id("c");
  ast::Hint hint;
  hint.expressions = {ast::HintExpression(ast::HintExpression::Raw{"NO_MERGE"})};
  ast::Insert hinted_ignore = ignore;
  hinted_ignore.hint = hint;
  ast::Insert hinted_replace = replace;
  hinted_replace.hint = hint;
  ast::Insert hinted = insert_into("t");
  hinted.hint = hint;
  hinted.query = var("q");
  // The table t from insert_into is still present, but the function takes its place in the text.
  // The source is written with the word TABLE and its alias with AS, though no flag asks for AS.
  ast::Insert function_target = insert_into("t");
  function_target.function_target = function_node("remote", {str("h")});
  function_target.source = table_node("src");
  function_target.source_alias = ident("a");
  // A row holds a name, the tree and the expected text, optionally followed by the target, a
  // lower-case switch and a pretty switch. Later fields list the messages expected for parts left
  // out and a function that edits the configuration. The overwrite words have their own casing:
  // they stay OVERWRITE TABLE among lower-case keywords, and a configured " overwrite into" comes
  // out in upper case.
  run({
      {"values rows", node(rows), "INSERT INTO t (a, b) VALUES (1, 2), (3, 4)"},
      {"pretty values", node(rows), "INSERT INTO t (a, b)\nVALUES\n  (1, 2),\n  (3, 4)", kNoDialect, false, true},
      {"overwrite keeps its upper case", node(overwrite), "insert OVERWRITE TABLE t q", kNoDialect, true},
      {"the configured overwrite words", node(overwrite), "INSERT OVERWRITE INTO t q", D::Snowflake, false, false, 1, false,
       {}, [](GeneratorConfig& c) { c.insert_overwrite_keyword = " overwrite into"; }},
      {"replace wins", node(replace), "REPLACE INTO t q"},
      {"overwrite wins over ignore and OR", node(overwrite_wins), "INSERT OVERWRITE TABLE t q"},
      {"ignore", node(ignore), "INSERT IGNORE INTO t q"},
      {"insert or replace", node(or_replace), "insert or replace into t q", kNoDialect, true},
      {"alias with AS and columns", node(as_alias), "INSERT INTO t AS x(a, b) q"},
      {"alias without AS", node(bare_alias), "INSERT INTO t x (a, b) q"},
      {"partition entries", node(partitions), "INSERT INTO t IF EXISTS PARTITION(ds, hr = 1) q"},
      {"default values only", node(defaults), "INSERT INTO t DEFAULT VALUES"},
      {"clauses without a body", node(by_name), "INSERT INTO t REPLACE WHERE c PARTITION BY p SETTINGS s = 1 BY NAME"},
      {"hint after INSERT", node(hinted), "INSERT /*+ NO_MERGE */ INTO t q", D::MySQL},
      {"hint kept with IGNORE", node(hinted_ignore), "INSERT /*+ NO_MERGE */ IGNORE INTO t q", D::MySQL},
      {"hint kept with REPLACE", node(hinted_replace), "REPLACE /*+ NO_MERGE */ INTO t q", D::MySQL},
      {"no hint for targets without them", node(hinted_ignore), "INSERT IGNORE INTO t q", D::SQLite},
      {"function target and table source", node(function_target), "INSERT INTO FUNCTION REMOTE('h') TABLE src AS a"},
  });
}

TEST(DmlWriters, InsertClauses) {
  ast::OnConflict nothing;
  // A tuple supplies several keys and is written once in parentheses, (id, region). The later
  // conflict test passes a bare identifier and gets parentheses too.
  nothing.conflict_keys = tuple({id("id"), id("region")});
  nothing.action = id("NOTHING");
  ast::Insert conflict = insert_into("t");
  conflict.values = {{num("1")}};
  conflict.on_conflict = node(nothing);
  // This list on the statement keeps the word RETURNING even for T-SQL. A separate Returning node
  // behaves differently and becomes OUTPUT for that target.
  conflict.returning = {id("a"), id("b")};
  ast::Insert output = insert_into("t");
  // The clause goes between the target and the query, and its second member becomes the INTO part:
  // OUTPUT a INTO log.
  output.output = ast::OutputClause{{id("a")}, id("log")};
  output.query = var("q");
  ast::Insert directory = insert_into("t");
  ast::RowFormat format;
  format.delimited = true;
  format.fields_terminated_by = ",";
  format.collection_items_terminated_by = "|";
  format.map_keys_terminated_by = ":";
  format.lines_terminated_by = "x";
  format.null_defined_as = "N";
  // The members are the LOCAL flag, the path, the row format and the STORED AS word.
  directory.directory = ast::DirectoryInsert{true, "/tmp/out", format, "ORC"};
  directory.query = var("q");
  // Columns and RETURNING are set so that the case shows them being dropped. With a directory, the
  // table, the column list and RETURNING do not appear, and a message reports it.
  directory.columns = {ident("a")};
  directory.returning = {id("a")};
  ast::Insert bare_directory = directory;
  // Replaces just the directory part, so the columns and RETURNING copied from above must still be
  // dropped and reported. The quote in the path is doubled, giving 'it''s'.
  bare_directory.directory = ast::DirectoryInsert{false, "it's", std::nullopt, std::nullopt};
  run({
      {"conflict and returning", node(conflict), "INSERT INTO t VALUES (1) ON CONFLICT(id, region) DO NOTHING RETURNING a, b"},
      {"returning stays RETURNING for tsql", node(conflict),
       "INSERT INTO t VALUES (1) ON CONFLICT(id, region) DO NOTHING RETURNING a, b", D::TSQL},
      {"conflict dropped for materialize", node(conflict), "INSERT INTO t VALUES (1) RETURNING a, b", D::Materialize, false,
       false, 1, false, {"ON CONFLICT is not supported for Materialize"}},
      {"output clause", node(output), "INSERT INTO t OUTPUT a INTO log q"},
      {"directory", node(directory),
       "INSERT OVERWRITE LOCAL DIRECTORY '/tmp/out' ROW FORMAT DELIMITED FIELDS TERMINATED BY ',' COLLECTION ITEMS "
       "TERMINATED BY '|' MAP KEYS TERMINATED BY ':' LINES TERMINATED BY 'x' NULL DEFINED AS 'N' STORED AS ORC q",
       kNoDialect, false, false, 1, false, {"INSERT OVERWRITE DIRECTORY writes only its query"}},
      {"directory in lower case", node(bare_directory), "insert overwrite directory 'it''s' q", kNoDialect, true, false, 1,
       false, {"INSERT OVERWRITE DIRECTORY writes only its query"}},
  });
}

// Hive, Spark, T-SQL, Databricks and Fabric take no WITH inside the
// inserted query: it moves in front of INSERT, written once.
TEST(DmlWriters, InsertMovesTheQueryWith) {
  ast::Cte cte;
  cte.alias = ident("c");
  // Raw text stands in for the inner query. The parentheses in c AS (SELECT 1) come from the CTE
  // writer and must not be added here.
  cte.this_ = var("SELECT 1");
  ast::Select select;
  select.expressions = {id("a")};
  select.from = ast::From{{table_node("c")}};
  // The WITH belongs to the inner select, and insert.with stays empty. That is the starting point
  // for the move, and the other trees copy it.
  select.with = ast::With{{cte}};
  ast::Insert insert = insert_into("t");
  insert.query = node(K::Select, select);
  ast::Insert overwrite = insert;
  overwrite.overwrite = true;
  ast::Insert directory = insert;
  directory.directory = ast::DirectoryInsert{false, "/o", std::nullopt, std::nullopt};
  ast::Insert own_with = insert;
  ast::Cte other;
  other.alias = ident("d");
  other.this_ = var("SELECT 2");
  // With a WITH of its own, the statement leaves the query's WITH in place, even for Databricks.
  // The two lists are not merged: d stays in front and c stays inside.
  own_with.with = ast::With{{other}};
  run({
      {"hive", node(overwrite), "WITH c AS (SELECT 1) INSERT OVERWRITE TABLE t SELECT a FROM c", D::Hive},
      {"tsql", node(insert), "WITH c AS (SELECT 1) INSERT INTO t SELECT a FROM c", D::TSQL},
      {"postgres keeps it inside", node(insert), "INSERT INTO t WITH c AS (SELECT 1) SELECT a FROM c", D::PostgreSQL},
      {"spark directory", node(directory), "WITH c AS (SELECT 1) INSERT OVERWRITE DIRECTORY '/o' SELECT a FROM c",
       D::Spark},
      {"the statement's own WITH stays first", node(own_with),
       "WITH d AS (SELECT 2) INSERT INTO t WITH c AS (SELECT 1) SELECT a FROM c", D::Databricks},
  });
}

TEST(DmlWriters, ConflictReturningIntoAndValues) {
  // Sets an action and a filter next to the assignments. The ON DUPLICATE KEY form must ignore
  // both and write just a = 1, b = 2.
  ast::OnConflict duplicate;
  duplicate.duplicate = boolean(true);
  duplicate.expressions = {eq(id("a"), num("1")), eq(id("b"), num("2"))};
  duplicate.action = id("NOTHING");
  duplicate.where_ = id("w");
  ast::OnConflict duplicate_bare;
  duplicate_bare.duplicate = boolean(true);
  ast::OnConflict update;
  update.conflict_keys = id("id");
  // This predicate belongs to the conflict target and is written before DO, while where_ follows
  // the assignments: (id) where p do update set a = 1 where w. Swapping the two would change the
  // meaning of the statement.
  update.index_predicate = id("p");
  // A tuple as the action selects DO UPDATE SET, while an identifier is taken as the action word.
  update.action = tuple({eq(id("a"), num("1"))});
  update.where_ = id("w");
  ast::OnConflict constraint;
  constraint.constraint = id("c");
  // The mixed case is deliberate: the word is recognised without regard to case and written as
  // NOTHING.
  constraint.action = id("Nothing");
  ast::OnConflict other_word;
  // Guards against matching by prefix: the whole word must equal NOTHING, so this one is written
  // unchanged as DO nothings.
  other_word.action = id("nothings");
  ast::OnConflict empty_set;
  // The kind of node picks the UPDATE form, not its content, so an empty tuple still gives DO
  // UPDATE SET and the expected text ends in a space.
  empty_set.action = tuple({});
  ast::OnConflict only_where;
  only_where.where_ = id("w");
  ast::IntoClause into;
  into.this_ = id("t");
  into.temporary = true;
  into.unlogged = boolean(true);
  // There is no text for this flag. It is left out of the clause and reported by a message, while
  // TEMPORARY and UNLOGGED are written.
  into.bulk_collect = boolean(true);
  into.expressions = {id("a"), id("b")};
  ast::Values values;
  values.expressions = {ast::Tuple{{num("1"), str("a")}}, ast::Tuple{{num("2"), str("b")}}};
  values.alias = ident("t");
  values.column_aliases = {ident("x"), ident("y")};
  ast::Values alias_only;
  // The second row has no items and must still appear as (), or the number of rows would change.
  // Without column aliases the alias is written with no parentheses after it.
  alias_only.expressions = {ast::Tuple{{num("1")}}, ast::Tuple{}};
  alias_only.alias = ident("t");
  // The same Returning node is tried on two targets: T-SQL gets OUTPUT a, b INTO t and PostgreSQL
  // gets RETURNING a, b INTO t.
  run({
      {"duplicate key form writes the assignments only", node(duplicate), "ON DUPLICATE KEY UPDATE a = 1, b = 2"},
      {"duplicate key without assignments", node(duplicate_bare), "on duplicate key update", kNoDialect, true},
      {"do update", node(update), "on conflict(id) where p do update set a = 1 where w", kNoDialect, true},
      {"on constraint", node(constraint), "ON CONFLICT ON CONSTRAINT c DO NOTHING"},
      {"other action word", node(other_word), "ON CONFLICT DO nothings"},
      {"empty assignment list", node(empty_set), "ON CONFLICT DO UPDATE SET "},
      {"where alone", node(only_where), "ON CONFLICT WHERE w"},
      {"returning for tsql", node(ast::Returning{{id("a"), id("b")}, id("t")}), "OUTPUT a, b INTO t", D::TSQL},
      {"returning for postgres", node(ast::Returning{{id("a"), id("b")}, id("t")}), "RETURNING a, b INTO t", D::PostgreSQL},
      {"returning without target", node(ast::Returning{{id("a")}, std::nullopt}), "returning a", kNoDialect, true},
      {"into clause", node(into), "INTO TEMPORARY UNLOGGED t (a, b)", kNoDialect, false, false, 1, false,
       {"BULK COLLECT is not written"}},
      {"values with column aliases", node(values), "VALUES (1, 'a'), (2, 'b') AS t(x, y)"},
      {"values with an alias only and an empty row", node(alias_only), "VALUES (1), () AS t"},
  });
}

// Gives each UPDATE case the same assignment, FROM and WHERE, so the differences between the
// expected texts come from the target or from the one part a case changes.
ast::Update update_of(ast::TableRef target) {
  ast::Update u;
  u.table = std::move(target);
  u.set = {{id("a"), num("1")}};
  u.from_clause = ast::From{{table_node("s")}};
  u.where_clause = ast::Where{id("w")};
  return u;
}

// The place of FROM depends on the target: after SET by default, before SET for Teradata, and
// turned into joins ahead of SET for MySQL and SingleStore. TiDB follows the default and not
// MySQL.
TEST(DmlWriters, UpdateFromPlacement) {
  const ast::Update plain = update_of(table("t"));
  ast::Update from_before = plain;
  from_before.from_before_set = true;
  ast::Update aliased = update_of(table("t", ident("x")));
  // Already qualified columns must keep their qualifier. For MySQL the bare a becomes x.a, but y.a
  // stays as it is instead of being moved to the alias.
  aliased.set.push_back({qualified("y", "a"), num("2")});
  aliased.set.push_back({column_node(ident("b", true), ident("my y", true)), num("3")});
  // The qualifier added for MySQL is taken from the alias together with its quotes. Without them,
  // my x would break into two words.
  ast::Update quoted_alias = update_of(table("t", ident("my x", true)));
  ast::Update no_from = plain;
  // With nothing joined there is no second table to confuse the column with, so the MySQL text
  // keeps a bare: SET a = 1.
  no_from.from_clause.reset();
  ast::Join with_on;
  with_on.this_ = table_node("u");
  with_on.kind = ast::JoinKind::Inner;
  with_on.on = id("c");
  // Has no condition, so the MySQL text must supply ON TRUE, as it does for the FROM items it
  // turns into joins.
  ast::Join without_on;
  without_on.this_ = table_node("v");
  without_on.kind = ast::JoinKind::Inner;
  ast::Update joined = plain;
  // The FROM items come first and these joins follow in list order: JOIN s ON TRUE JOIN u ON c
  // JOIN v ON TRUE.
  joined.from_joins = {with_on, without_on};
  ast::Update teradata_joins = plain;
  // Removing FROM while keeping a join shows that the joins are written on their own, directly
  // after the target and before SET.
  teradata_joins.from_clause.reset();
  teradata_joins.from_joins = {with_on};
  ast::Update output = plain;
  output.output = ast::OutputClause{{id("a")}, std::nullopt};
  ast::Update tail = plain;
  tail.from_clause.reset();
  tail.where_clause.reset();
  tail.returning = {id("a")};
  tail.limit = num("1");
  // Further targets follow the first one after a comma, so the head reads UPDATE t, t2.
  tail.extra_tables = {table("t2")};
  run({
      {"from after set", node(plain), "UPDATE t SET a = 1 FROM s WHERE w"},
      {"the node's flag is not read", node(from_before), "UPDATE t SET a = 1 FROM s WHERE w"},
      {"lower case", node(plain), "update t set a = 1 from s where w", kNoDialect, true},
      {"mysql joins the from items", node(plain), "UPDATE t JOIN s ON TRUE SET t.a = 1 WHERE w", D::MySQL},
      {"mysql qualifies with the alias", node(aliased), "UPDATE t AS x JOIN s ON TRUE SET x.a = 1, y.a = 2, \"my y\".\"b\" = 3 WHERE w",
       D::MySQL},
      {"the qualifier keeps its quotes", node(quoted_alias), "UPDATE t AS \"my x\" JOIN s ON TRUE SET \"my x\".a = 1 WHERE w",
       D::MySQL},
      {"singlestore as mysql", node(plain), "UPDATE t JOIN s ON TRUE SET t.a = 1 WHERE w", D::SingleStore},
      {"mysql without from", node(no_from), "UPDATE t SET a = 1 WHERE w", D::MySQL},
      {"tidb keeps from", node(plain), "UPDATE t SET a = 1 FROM s WHERE w", D::TiDB},
      {"mysql from joins", node(joined), "UPDATE t JOIN s ON TRUE JOIN u ON c JOIN v ON TRUE SET t.a = 1 WHERE w",
       D::MySQL},
      {"teradata from before set", node(plain), "UPDATE t FROM s SET a = 1 WHERE w", D::Teradata},
      {"teradata joins without from", node(teradata_joins), "UPDATE t JOIN u ON c SET a = 1 WHERE w", D::Teradata},
      {"output before from", node(output), "UPDATE t SET a = 1 OUTPUT a FROM s WHERE w", D::TSQL},
      {"targets, returning and limit", node(tail), "UPDATE t, t2 SET a = 1 RETURNING a LIMIT 1"},
  });
}

// The WHERE is part of the base tree because its position relative to USING, joins and LIMIT is
// what the cases pin.
ast::Delete delete_from(std::string name) {
  ast::Delete d;
  d.table = table(std::move(name));
  d.where_clause = ast::Where{id("w")};
  return d;
}

TEST(DmlWriters, DeleteForms) {
  ast::Delete no_from = delete_from("t");
  // The flag takes effect for BigQuery, which accepts DELETE t. PostgreSQL requires FROM and so
  // keeps it despite the flag.
  no_from.no_from = true;
  ast::Delete aliased = delete_from("t");
  aliased.alias = ident("a");
  ast::Delete targets_first = delete_from("t");
  // These names go in front of FROM while the table itself stays behind it: DELETE t1, t2 OUTPUT a
  // FROM t.
  targets_first.tables = {table("t1"), table("t2")};
  targets_first.output = ast::OutputClause{{id("a")}, std::nullopt};
  ast::Join join;
  join.this_ = table_node("j");
  join.kind = ast::JoinKind::Inner;
  join.on = id("c");
  ast::Delete from_targets = delete_from("t");
  from_targets.tables = {table("t1"), table("t2")};
  // Moves the target list behind FROM, where it takes the place of the table: the text names t1
  // and t2 but not t. The join then follows the USING source.
  from_targets.tables_from_using = true;
  from_targets.using_ = {table("s")};
  from_targets.joins = {join};
  // Has no separate target list. Here the join belongs next to the table, ahead of USING, in
  // contrast to the case above.
  ast::Delete joins_first = delete_from("t");
  joins_first.using_ = {table("a"), table("b")};
  joins_first.joins = {join};
  ast::TableRef derived;
  // A derived source has no name. Its text sits in the hints list and is written where the name
  // would stand, followed by the alias and its columns: (SELECT 1) s(a, b).
  derived.hints = {var("(SELECT 1)")};
  derived.alias = ident("s");
  derived.column_aliases = {ident("a"), ident("b")};
  ast::Delete derived_using = delete_from("t");
  derived_using.using_ = {derived};
  ast::Delete derived_as = derived_using;
  derived_as.using_[0].alias_explicit_as = true;
  ast::Delete forced = delete_from("t");
  forced.force_index = "idx_a";
  forced.limit = num("10");
  forced.on_cluster = ast::OnCluster{id("c")};
  forced.returning = {id("a")};
  // In the last row LIMIT comes before RETURNING, the reverse of the order the UPDATE cases
  // expect. The two statements therefore cannot share one tail.
  run({
      {"single table", node(delete_from("t")), "DELETE FROM t WHERE w"},
      {"bigquery without from", node(no_from), "DELETE t WHERE w", D::BigQuery},
      {"from kept elsewhere", node(no_from), "DELETE FROM t WHERE w", D::PostgreSQL},
      {"bigquery alias gets AS", node(aliased), "DELETE FROM t AS a WHERE w", D::BigQuery},
      {"alias without AS", node(aliased), "DELETE FROM t a WHERE w"},
      {"targets first with output", node(targets_first), "DELETE t1, t2 OUTPUT a FROM t WHERE w"},
      {"targets after from, joins after using", node(from_targets), "DELETE FROM t1, t2 USING s JOIN j ON c WHERE w"},
      {"joins before using", node(joins_first), "DELETE FROM t JOIN j ON c USING a, b WHERE w"},
      {"derived using source", node(derived_using), "DELETE FROM t USING (SELECT 1) s(a, b) WHERE w"},
      {"derived using source with AS", node(derived_as), "DELETE FROM t USING (SELECT 1) AS s(a, b) WHERE w"},
      {"cluster, index, limit, returning", node(forced),
       "delete from t on cluster c force index (idx_a) where w limit 10 returning a", kNoDialect, true},
  });
}

// Only a boolean true in matched gives WHEN MATCHED in these cases; nullopt, false and a
// non-boolean expression give WHEN NOT MATCHED. The then part is either a single word or a tuple
// whose first item is the action word.
ast::When when(std::optional<Expression> matched, Expression then) {
  ast::When w;
  w.matched = std::move(matched);
  w.then = std::move(then);
  return w;
}

// The writer has to tell the parts of an action tuple apart by their number, position and node
// kind, since they carry no labels. The trees vary one of these at a time.
TEST(DmlWriters, MergeWhenBranches) {
  ast::When update = when(boolean(true), tuple({var("UPDATE"), tuple({eq(id("a"), qualified("s", "a"))})}));
  update.condition = id("c");
  ast::When two_sets = when(boolean(true), tuple({var("UPDATE"), tuple({eq(id("a"), num("1")), eq(id("b"), num("2"))})}));
  ast::When by_source = when(boolean(false), var("DELETE"));
  by_source.source = boolean(true);
  ast::When source_false = by_source;
  // False is not the same as asking for BY TARGET: the branch is written as a plain WHEN NOT
  // MATCHED.
  source_false.source = boolean(false);
  const ast::When insert_values =
      when(std::nullopt, tuple({var("INSERT"), tuple({id("a"), id("b")}), tuple({qualified("s", "a"), qualified("s", "b")})}));
  // The second item is the word ROW and not a tuple, so no VALUES is written.
  const ast::When insert_row = when(id("x"), tuple({var("INSERT"), var("ROW")}));
  const ast::When insert_columns_row = when(std::nullopt, tuple({var("INSERT"), tuple({id("a")}), var("ROW")}));
  // A Where node in the third place is a filter and must not be taken for the values: INSERT *
  // WHERE f.
  const ast::When insert_star = when(std::nullopt, tuple({var("INSERT"), node(ast::Star{}), node(K::Where, ast::Where{id("f")})}));
  // With just two items the tuple is read as the values, not as columns, which gives INSERT VALUES
  // (1). A third item would turn the same tuple into the column list.
  const ast::When insert_only_values = when(std::nullopt, tuple({var("INSERT"), tuple({num("1")})}));
  // Values that are not a tuple are written without parentheses of their own: VALUES v.
  const ast::When insert_expression = when(std::nullopt, tuple({var("INSERT"), tuple({id("a")}), id("v")}));
  const ast::When bare_insert = when(std::nullopt, tuple({var("INSERT")}));
  const ast::When delete_filter = when(boolean(true), tuple({var("DELETE"), node(K::Where, ast::Where{id("f")})}));
  // For DELETE a Where node is kept, as in the case above, but another expression in the same
  // place is dropped from the text.
  const ast::When delete_extra = when(boolean(true), tuple({var("DELETE"), id("x")}));
  const ast::When nothing = when(boolean(true), var("DO NOTHING"));
  // Action words are matched with regard to case, unlike the conflict action. This one is not
  // recognised, so it is passed through in lower case although keywords are upper case.
  const ast::When lower_word = when(boolean(true), var("insert"));
  const ast::When empty_set = when(boolean(true), tuple({var("UPDATE"), tuple({})}));
  run({
      {"update with condition", node(update), "WHEN MATCHED AND c THEN UPDATE SET a = s.a"},
      {"not matched by source", node(by_source), "WHEN NOT MATCHED BY SOURCE THEN DELETE"},
      {"by source switched off", node(by_source), "WHEN NOT MATCHED THEN DELETE", D::Snowflake, false, false, 1, false, {},
       [](GeneratorConfig& c) { c.merge_by_source_target = false; }},
      {"source false", node(source_false), "WHEN NOT MATCHED THEN DELETE"},
      {"insert columns and values", node(insert_values), "WHEN NOT MATCHED THEN INSERT (a, b) VALUES (s.a, s.b)"},
      {"insert row, matched not a boolean", node(insert_row), "WHEN NOT MATCHED THEN INSERT ROW"},
      {"insert columns and row", node(insert_columns_row), "WHEN NOT MATCHED THEN INSERT (a) ROW"},
      {"insert star with filter", node(insert_star), "WHEN NOT MATCHED THEN INSERT * WHERE f"},
      {"two items: the values", node(insert_only_values), "WHEN NOT MATCHED THEN INSERT VALUES (1)"},
      {"values as an expression", node(insert_expression), "WHEN NOT MATCHED THEN INSERT (a) VALUES v"},
      {"insert alone", node(bare_insert), "when not matched then insert", kNoDialect, true},
      {"delete with filter", node(delete_filter), "WHEN MATCHED THEN DELETE WHERE f"},
      {"delete ignores other items", node(delete_extra), "WHEN MATCHED THEN DELETE"},
      {"do nothing", node(nothing), "when matched then do nothing", kNoDialect, true},
      {"a lower-case word is no action", node(lower_word), "WHEN MATCHED THEN insert"},
      {"empty assignments", node(empty_set), "WHEN MATCHED THEN UPDATE SET "},
      {"pretty assignments", node(two_sets), "WHEN MATCHED THEN UPDATE SET\n  a = 1,\n  b = 2", kNoDialect, false, true},
  });
}

TEST(DmlWriters, MergeStripsTheTargetQualifier) {
  ast::Merge merge;
  merge.this_ = table_node("t");
  merge.using_ = table_node("s");
  merge.on = id("c");
  // The qualifier is T while the target is t. PostgreSQL still gets a bare a, so the comparison
  // with the target name must ignore case.
  ast::When insert =
      when(std::nullopt, tuple({var("INSERT"), tuple({qualified("T", "a")}), tuple({qualified("s", "a")})}));
  // Just the assigned side loses its qualifier. The value s.a refers to the source and must keep
  // its own, which gives SET a = s.a.
  ast::When update = when(boolean(true), tuple({var("UPDATE"), tuple({eq(qualified("t", "a"), qualified("s", "a"))})}));
  merge.whens = node(ast::Whens{{node(update), node(insert)}});
  // PostgreSQL rejects a table qualifier on the assigned column, hence the stripping. The DuckDB
  // row proves that the same tree is otherwise written with t.a and T.a unchanged.
  run({
      {"postgres", node(merge),
       "MERGE INTO t USING s ON c WHEN MATCHED THEN UPDATE SET a = s.a WHEN NOT MATCHED THEN INSERT (a) VALUES (s.a)",
       D::PostgreSQL},
      {"qualifiers stay elsewhere", node(merge),
       "MERGE INTO t USING s ON c WHEN MATCHED THEN UPDATE SET t.a = s.a WHEN NOT MATCHED THEN INSERT (T.a) VALUES (s.a)",
       D::DuckDB},
  });
}

TEST(DmlWriters, MultitableInsert) {
  ast::MultitableInserts all;
  all.kind = "ALL";
  all.expressions = {var("INTO t1"), var("INTO t2")};
  all.source = var("SELECT 1");
  ast::MultitableInserts first;
  // The mode word is written as stored, so it stays in lower case between upper-case keywords.
  // With no branches and no source the text ends there.
  first.kind = "first";
  first.overwrite = true;
  ast::MultitableInserts commented = all;
  // In pretty output the comment takes its own line ahead of INSERT ALL and does not share it.
  commented.leading_comments = std::vector<std::string>{"note"};
  run({
      {"branches and source", node(all), "INSERT ALL INTO t1 INTO t2 SELECT 1"},
      {"pretty", node(all), "INSERT ALL\n  INTO t1\n  INTO t2\nSELECT 1", kNoDialect, false, true},
      {"mode word as stored", node(first), "INSERT OVERWRITE first"},
      {"comment on its own line", node(commented), "/* note */\nINSERT ALL\n  INTO t1\n  INTO t2\nSELECT 1", kNoDialect,
       false, true},
  });
}

// The last argument decides between NAME = value and NAME value. With neither a value nor a list,
// the name stands alone, as HEADER does.
ast::CopyParameter parameter(std::string name, std::optional<Expression> value, std::vector<Expression> values, bool with_eq) {
  return ast::CopyParameter{std::move(name), std::move(value), std::move(values), with_eq};
}

TEST(DmlWriters, Copy) {
  const auto format = [] {
    // The options go in the value list, with no single value, which produces the parentheses. Here
    // Eq is written tight, TYPE=CSV, unlike the spaced form in assignments.
    return parameter("FILE_FORMAT", std::nullopt,
                     {eq(column_node(ident("TYPE")), column_node(ident("CSV"))), eq(column_node(ident("SKIP_HEADER")), num("1"))},
                     true);
  };
  ast::CopyStmt load;
  load.this_ = table_node("t");
  // Chooses the direction: true writes FROM, and the unload case, which leaves it unset, writes
  // TO. INTO depends on is_into alone.
  load.kind = true;
  load.is_into = true;
  // A stage name starting with @ is written without quotes although it is a string node, while the
  // s3 path in the unload case keeps its quotes.
  load.files = {str("@s1")};
  load.params = {format()};
  ast::CopyStmt wrapped = load;
  // Besides adding WITH (...), this changes the separator between the options from a space to a
  // comma. The credentials set next have no place in that form, so they are left out with a
  // message.
  wrapped.with_wrapped = true;
  wrapped.credentials = ast::Credentials{{{"", "secret"}}, std::nullopt, std::nullopt};
  ast::CopyStmt unload;
  unload.this_ = table_node("t");
  // A quoted identifier among the files is written in backticks, `f`, while the quoted value of
  // ON_ERROR below is written in double quotes.
  unload.files = {str("s3://b/p"), id("f", true)};
  // The text does not follow the member order: the storage integration comes first, then the
  // credentials, then the encryption. Quotes inside a value are doubled, so it's becomes 'it''s'.
  unload.credentials = ast::Credentials{{{"AWS_KEY_ID", "k"}, {"AWS_SECRET_KEY", "it's"}}, "NONE", "integ"};
  unload.params = {parameter("pattern", str("it's"), {}, true), parameter("ON_ERROR", id("x", true), {}, false),
                   parameter("HEADER", std::nullopt, {}, false)};
  ast::CopyStmt empty_from;
  empty_from.this_ = table_node("t");
  // With the direction set to load, FROM is written even though there are no files, leaving a
  // trailing space. The credentials case below has neither files nor this flag, and gets no TO.
  empty_from.kind = true;
  ast::CopyStmt single_key;
  single_key.this_ = table_node("t");
  single_key.credentials = ast::Credentials{{{"", "it's"}}, std::nullopt, std::nullopt};
  run({
      {"load with a space option list", node(K::Copy, load), "COPY INTO t FROM @s1 FILE_FORMAT = (TYPE=CSV SKIP_HEADER=1)"},
      {"WITH list; no credentials", node(K::Copy, wrapped),
       "copy into t from @s1 with (file_format = (TYPE=CSV, SKIP_HEADER=1))", kNoDialect, true, false, 1, false,
       {"COPY credentials are not written in a WITH option list"}},
      {"unload with credentials", node(K::Copy, unload),
       "COPY t TO 's3://b/p', `f` STORAGE_INTEGRATION = integ CREDENTIALS = (AWS_KEY_ID='k' AWS_SECRET_KEY='it''s') "
       "ENCRYPTION = NONE pattern = 'it''s' ON_ERROR \"x\" HEADER"},
      {"pretty breaks", node(K::Copy, load), "COPY INTO t\nFROM @s1\nFILE_FORMAT = (TYPE=CSV SKIP_HEADER=1)", kNoDialect,
       false, true},
      {"from with no files", node(K::Copy, empty_from), "COPY t FROM "},
      {"one credential without a key", node(K::Copy, single_key), "COPY t CREDENTIALS 'it''s'"},
      {"credentials alone", node(ast::Credentials{{}, std::nullopt, std::nullopt}), "CREDENTIALS = ()"},
  });
}

}  // namespace
}  // namespace varilex

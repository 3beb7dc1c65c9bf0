// Writers of the access-control, transaction, session, utility and
// analysis statements, and of the smaller nodes beside them (sequence
// options, table properties, partition ranges, MATCH_RECOGNIZE, substring
// positions and full-text matches), over hand-built trees.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// Sets only the name, so the other TableRef members keep their defaults and a writer prints the
// bare name.
ast::TableRef table(std::string name) {
  ast::TableRef t;
  t.name = ident(std::move(name));
  return t;
}

// Wraps a TableRef as an expression of kind Table, for fields that hold an Expression, such as
// this_ of MatchRecognize. Undrop, SplitTable and AlterSequence take the TableRef from table()
// directly.
Expression table_node(std::string name) { return node(K::Table, table(std::move(name))); }

// The three flags after the name stand for role, group and share, in that order. With all three
// false the name is written bare, as in "TO u".
ast::GrantPrincipal principal(std::string name, bool role = false) { return ast::GrantPrincipal{ident(std::move(name)), role, false, false}; }

TEST(StatementWriters, GrantAndRevoke) {
  ast::Grant grant;
  // The column list belongs to the privilege, not to the statement, so it is written right after
  // the word: SELECT(a, b). An empty list writes no parentheses.
  grant.privileges = {ast::Privilege{"SELECT", {"a", "b"}}};
  grant.kind = "TABLE";
  grant.securable = ident("t");
  grant.principals = {principal("r", true)};
  grant.grant_option = true;
  // The variants start as copies, so a field that is not overwritten carries over: kind and
  // securable here still give "ON TABLE t".
  ast::Grant several = grant;
  several.privileges = {ast::Privilege{"SELECT", {}}, ast::Privilege{"INSERT", {}}};
  several.principals = {principal("u"), ast::GrantPrincipal{ident("g"), false, true, false},
                        ast::GrantPrincipal{ident("s"), false, false, true}};
  // Cleared so that the statement ends in "AS admin". No case here sets both the grant option and
  // the AS principal, so their relative order is not checked.
  several.grant_option = false;
  several.as_principal = ident("admin");
  ast::Grant function = grant;
  function.privileges = {ast::Privilege{"EXECUTE", {}}};
  function.kind = "FUNCTION";
  function.securable = ident("f");
  // Parameter types are plain strings and are written as they stand, so VARCHAR(10) brings its own
  // parentheses inside the outer pair.
  function.function_params = {"INT", "VARCHAR(10)"};
  function.grant_option = false;
  ast::Grant quoted_function = function;
  // The second argument marks the identifier as quoted. PostgreSQL output turns the unquoted f
  // into F but must leave "f" alone, since folding a quoted name would name another function.
  quoted_function.securable = ident("f", true);
  ast::Grant empty = grant;
  // The writer does not skip the places of empty lists: GRANT and TO are each followed by two
  // spaces. The grant option is still set from the copied tree, so its clause follows.
  empty.privileges.clear();
  empty.principals.clear();
  ast::Revoke revoke;
  revoke.privileges = {ast::Privilege{"SELECT", {"a", "b"}}};
  revoke.kind = "TABLE";
  revoke.securable = ident("t");
  revoke.principals = {principal("r", true)};
  // The same flag that ends a GRANT with WITH GRANT OPTION becomes a prefix here: REVOKE GRANT
  // OPTION FOR, ahead of the privileges.
  revoke.grant_option = true;
  revoke.cascade = true;
  // Both flags are set to pin their precedence: CASCADE is written and RESTRICT is left out. The
  // copy below clears cascade, and then the inherited restrict flag shows.
  revoke.restrict = true;
  ast::Revoke restrict = revoke;
  restrict.grant_option = false;
  restrict.cascade = false;
  // Each row holds a label, a tree and the expected SQL, then optionally the dialect, a flag for
  // lower-case keywords and a flag for pretty layout. The braces further on list the messages the
  // writer has to report, and a last callback can change the configuration.
  run({
      {"grant", node(grant), "GRANT SELECT(a, b) ON TABLE t TO ROLE r WITH GRANT OPTION"},
      {"principal kinds and AS", node(several), "GRANT SELECT, INSERT ON TABLE t TO u, GROUP g, SHARE s AS admin"},
      {"lower case", node(grant), "grant select(a, b) on table t to role r with grant option", kNoDialect, true},
      {"function names upper-cased for postgres", node(function), "GRANT EXECUTE ON FUNCTION F(INT, VARCHAR(10)) TO ROLE r",
       D::PostgreSQL},
      {"function names kept elsewhere", node(function), "GRANT EXECUTE ON FUNCTION f(INT, VARCHAR(10)) TO ROLE r"},
      {"a quoted function name keeps its case", node(quoted_function), "GRANT EXECUTE ON FUNCTION \"f\"(INT, VARCHAR(10)) TO ROLE r",
       D::PostgreSQL},
      {"empty lists", node(empty), "GRANT  ON TABLE t TO  WITH GRANT OPTION"},
      {"revoke: CASCADE wins", node(revoke), "REVOKE GRANT OPTION FOR SELECT(a, b) ON TABLE t FROM ROLE r CASCADE"},
      {"revoke restrict", node(restrict), "REVOKE SELECT(a, b) ON TABLE t FROM ROLE r RESTRICT"},
      {"a principal alone", node(ast::GrantPrincipal{ident("admin"), true, false, false}), "ROLE admin"},
      {"a principal alone needing quotes", node(ast::GrantPrincipal{ident("Some Role"), true, false, false}),
       "ROLE \"Some Role\""},
  });
}

// Fills the first and third fields and leaves the second, the characteristics such as READ ONLY,
// unset. Cases that need characteristics build the struct directly.
ast::Transaction transaction(std::optional<Expression> name, std::optional<Expression> mark) {
  return ast::Transaction{std::move(name), std::nullopt, std::move(mark)};
}

TEST(StatementWriters, Transactions) {
  // The third field decides the form. The identifier START gives START TRANSACTION, the identifier
  // TRANSACTION asks for that word after BEGIN, and a string is written as WITH MARK.
  const ast::Transaction start{std::nullopt, var("READ ONLY"), id("START")};
  // One tree, three results: SQLite keeps BEGIN TRANSACTION, PostgreSQL shortens it to BEGIN, and
  // Trino writes START TRANSACTION although the marker is not START.
  const ast::Transaction word = transaction(std::nullopt, id("TRANSACTION"));
  // The name field also carries SQLite's lock mode. It goes between BEGIN and TRANSACTION and
  // keeps its lower case while the keywords around it are upper case.
  const ast::Transaction lock_mode = transaction(id("deferred"), id("TRANSACTION"));
  const ast::Transaction marked = transaction(id("t1"), str("m1"));
  const ast::Transaction empty_mark = transaction(std::nullopt, str(""));
  // The marker is compared with case, so "start" does not select the START form and the default
  // output is BEGIN IMMEDIATE. Presto uses the START form regardless, which has no place for the
  // name, so IMMEDIATE is dropped and reported.
  const ast::Transaction lower_start = transaction(id("IMMEDIATE"), id("start"));
  // The fields are chain, the TRANSACTION word or a name, and durability. T-SQL writes COMMIT
  // TRANSACTION even though the second field is unset.
  const ast::Commit durable{std::nullopt, std::nullopt, boolean(true)};
  // False differs from unset: a false durability writes OFF and a false chain writes AND NO CHAIN,
  // while unset fields write nothing.
  const ast::Commit chained{boolean(false), id("TRANSACTION"), boolean(false)};
  // A chain node other than a boolean, here the identifier x, counts as a request to chain and
  // gives AND CHAIN. Its text is not written.
  const ast::Commit named{id("x"), id("t1"), std::nullopt};
  run({
      {"start transaction", node(start), "START TRANSACTION READ ONLY"},
      {"begin transaction for sqlite", node(word), "BEGIN TRANSACTION", D::SQLite},
      {"no TRANSACTION word for postgres", node(word), "BEGIN", D::PostgreSQL},
      {"trino always starts", node(word), "START TRANSACTION", D::Trino},
      {"lock mode keeps its case", node(lock_mode), "BEGIN deferred TRANSACTION", D::SQLite},
      {"with mark", node(marked), "BEGIN TRANSACTION t1 WITH MARK 'm1'", D::TSQL},
      {"empty mark", node(empty_mark), "BEGIN TRANSACTION WITH MARK", D::TSQL},
      {"lower-case marker is no START", node(lower_start), "BEGIN IMMEDIATE"},
      {"the START form drops the name, and says so", node(lower_start), "START TRANSACTION", D::Presto, false, false, 1,
       false, {"START TRANSACTION takes no transaction name or mark"}},
      {"empty transaction", node(ast::Transaction{}), "BEGIN"},
      {"lower case", node(word), "begin transaction", kNoDialect, true},
      {"commit for tsql", node(ast::Commit{}), "COMMIT TRANSACTION", D::TSQL},
      {"commit for mysql", node(ast::Commit{}), "COMMIT", D::MySQL},
      {"durability", node(durable), "COMMIT TRANSACTION WITH (DELAYED_DURABILITY = ON)", D::TSQL},
      {"durability off, no chain", node(chained), "commit transaction with (delayed_durability = off) and no chain",
       kNoDialect, true},
      {"named commit, other chain node", node(named), "COMMIT TRANSACTION t1 AND CHAIN"},
      {"rollback to savepoint", node(ast::Rollback{id("s1"), std::nullopt}), "ROLLBACK TO s1", D::PostgreSQL},
      {"rollback transaction", node(ast::Rollback{std::nullopt, id("TRANSACTION")}), "ROLLBACK TRANSACTION", D::PostgreSQL},
  });
}

// The kind is a word written before the name of this one item, as in "SESSION y = ON". By default
// an item has no kind and is written with an equals sign.
ast::SetItem set_item(Expression name, Expression value, std::optional<std::string> kind = std::nullopt,
                      bool no_equals = false) {
  return ast::SetItem{std::move(name), std::move(value), std::move(kind), no_equals};
}

TEST(StatementWriters, SetQueryBandAndCurrentUser) {
  const ast::SetStatement two{{set_item(id("x"), num("1")), set_item(id("y"), id("ON"), "SESSION")}};
  // The flag takes effect for T-SQL, giving SET NOCOUNT ON, but Fabric writes the equals sign in
  // spite of it.
  const ast::SetStatement no_equals{{set_item(id("NOCOUNT"), id("ON"), std::nullopt, true)}};
  // An item named TRANSACTION takes no equals sign. Its kind comes first and the value follows as
  // bare words, giving SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED.
  const ast::SetStatement transaction{{set_item(id("TRANSACTION"), id("ISOLATION LEVEL READ COMMITTED"), "SESSION")}};
  // Characteristics are expected as an identifier. A string literal in their place is dropped and
  // reported, which leaves SET TRANSACTION by itself.
  const ast::SetStatement transaction_literal{{set_item(id("TRANSACTION"), str("x"))}};
  // The kind VARIABLE is a DuckDB keyword. PostgreSQL output leaves it out, whereas SESSION is
  // written as given.
  const ast::SetStatement variable{{set_item(id("v"), num("1"), "VARIABLE")}};
  // The table and the switch arrive together as a tuple. The writer takes it apart, so neither
  // parentheses, comma nor equals sign appear: IDENTITY_INSERT t ON.
  const ast::SetStatement identity{{set_item(id("IDENTITY_INSERT"), node(K::Tuple, ast::Tuple{{id("t"), id("ON")}}))}};
  // The special names are matched with case. NAMES loses its equals sign, while the lower-case
  // names beside it is an ordinary assignment.
  const ast::SetStatement names{{set_item(id("NAMES"), str("utf8")), set_item(id("names"), str("utf8"))}};
  const ast::SetStatement absent{{set_item(id("x"), id(""))}};
  const ast::SetStatement spaced{{set_item(id("a b"), num("1"))}};
  // The @ signs and the dot would normally force quotes, as the space in "a b" does. A quoted
  // session variable would no longer be read as one, so it has to stay bare.
  const ast::SetStatement session_variable{{set_item(id("@@session.sql_mode"), str("x"))}};
  // The scope is a var node and so keeps its upper case in lower-case output: "update for
  // SESSION". The leading SET and the upper-case QUERY_BAND appear in the Teradata row.
  const ast::QueryBand band{str("a=1;"), var("SESSION"), boolean(true)};
  // The last three rows show that parentheses after CURRENT_USER depend on the target: PostgreSQL
  // has none, Snowflake does. An operand in the tree is not written in either form, so x vanishes
  // from the last one.
  run({
      {"two items", node(two), "SET x = 1, SESSION y = ON"},
      {"tsql without equals", node(no_equals), "SET NOCOUNT ON", D::TSQL},
      {"fabric keeps equals", node(no_equals), "SET NOCOUNT = ON", D::Fabric},
      {"transaction characteristics", node(transaction), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {"a literal after TRANSACTION is not written", node(transaction_literal), "SET TRANSACTION", kNoDialect, false,
       false, 1, false, {"SET TRANSACTION writes only stored characteristics"}},
      {"variable for duckdb", node(variable), "SET VARIABLE v = 1", D::DuckDB},
      {"variable elsewhere", node(variable), "SET v = 1", D::PostgreSQL},
      {"identity insert", node(identity), "SET IDENTITY_INSERT t ON"},
      {"only upper-case names are special", node(names), "SET NAMES 'utf8', names = 'utf8'"},
      {"absent value", node(absent), "SET x"},
      {"a name needing quotes", node(spaced), "SET \"a b\" = 1"},
      {"a session variable stays bare", node(session_variable), "SET @@session.sql_mode = 'x'"},
      {"empty", node(ast::SetStatement{}), "set", kNoDialect, true},
      {"query band for teradata", node(band), "SET QUERY_BAND = 'a=1;' UPDATE FOR SESSION", D::Teradata},
      {"query band elsewhere", node(band), "query_band = 'a=1;' update for SESSION", kNoDialect, true},
      {"current user", node(ast::CurrentUser{}), "CURRENT_USER", D::PostgreSQL},
      {"current user call", node(ast::CurrentUser{}), "CURRENT_USER()", D::Snowflake},
      {"current user with operand", node(ast::CurrentUser{id("x")}), "current_user()", kNoDialect, true},
  });
}

TEST(StatementWriters, Show) {
  ast::Show tables;
  tables.this_ = "TABLES";
  // TERSE goes between SHOW and the object word, but not for PRIMARY KEYS, where the copy below
  // keeps the flag set and the output omits it.
  tables.terse = true;
  tables.like = str("%a%");
  tables.scope_kind = "SCHEMA";
  tables.scope = id("db1");
  tables.starts_with = str("a");
  tables.limit = ast::Limit{num("10")};
  // The place of this clause depends on the target. Snowflake writes it last, after LIMIT. The
  // default layout writes it before LIKE and follows it with a second FROM for db, which the
  // Snowflake layout drops and reports.
  tables.from = str("x");
  tables.db = id("d");
  ast::Show keys = tables;
  keys.this_ = "PRIMARY KEYS";
  // With from gone but db still set, the second FROM has nothing to follow, so d is left out and
  // reported instead of being taken for the first one.
  keys.from.reset();
  keys.limit.reset();
  keys.starts_with.reset();
  keys.like.reset();
  ast::Show lower_keys = keys;
  // The check for key listings compares with case. In lower case the name no longer matches, and
  // TERSE stays in the output.
  lower_keys.this_ = "primary keys";
  ast::Show mysql;
  mysql.this_ = "FULL TABLES";
  // MySQL turns a schema scope into FROM d, placed after LIKE. COLUMNS is an exception, as the
  // copy below shows: it keeps IN SCHEMA d.
  mysql.scope_kind = "SCHEMA";
  mysql.scope = id("d");
  mysql.like = id("p");
  ast::Show columns = mysql;
  columns.this_ = "COLUMNS";
  ast::Show extras;
  extras.this_ = "GRANTS";
  extras.target = id("t");
  extras.history = true;
  extras.for_target = id("u");
  extras.where_clause = id("w");
  // False is not the same as unset: it writes STATUS, while the cases that leave the field unset
  // write nothing there.
  extras.mutex = false;
  extras.privileges = {"SELECT", "INSERT"};
  // A scope kind without a scope object is still written, giving IN ACCOUNT with no name after it.
  ast::Show scope_kind_only;
  scope_kind_only.this_ = "TABLES";
  scope_kind_only.scope_kind = "ACCOUNT";
  run({
      {"snowflake layout", node(tables), "SHOW TERSE TABLES LIKE '%a%' IN SCHEMA db1 STARTS WITH 'a' LIMIT 10 FROM 'x'",
       D::Snowflake, false, false, 1, false, {"SHOW writes a second FROM only after a first"}},
      {"from in the middle", node(tables), "SHOW TERSE TABLES IN SCHEMA db1 FROM 'x' FROM d LIKE '%a%' STARTS WITH 'a' LIMIT 10"},
      {"no TERSE for key listings", node(keys), "SHOW PRIMARY KEYS IN SCHEMA db1", kNoDialect, false, false, 1, false,
       {"SHOW writes a second FROM only after a first"}},
      {"lower-case key listing keeps TERSE", node(lower_keys), "show terse primary keys in schema db1", kNoDialect, true,
       false, 1, false, {"SHOW writes a second FROM only after a first"}},
      {"mysql FROM for a schema", node(mysql), "SHOW FULL TABLES LIKE p FROM d", D::MySQL},
      {"mysql columns keep IN", node(columns), "SHOW COLUMNS LIKE p IN SCHEMA d", D::MySQL},
      {"target, history, for, where, status, privileges", node(extras),
       "SHOW GRANTS t HISTORY FOR u WHERE w STATUS WITH PRIVILEGES SELECT, INSERT"},
      {"scope kind alone", node(scope_kind_only), "SHOW TABLES IN ACCOUNT"},
  });
}

TEST(StatementWriters, UtilityStatements) {
  ast::Cache cache;
  cache.table = ident("t");
  cache.lazy = true;
  // Options are pairs of key and value expressions. Both are string literals here, so their quotes
  // and case survive in the lower-case row.
  cache.options = {{str("storageLevel"), str("DISK_ONLY")}};
  // The query is a var node holding ready text, so SELECT stays upper case even when the keywords
  // around it are lower-cased.
  cache.query = var("SELECT 1");
  ast::Cache plain_cache;
  plain_cache.table = ident("t");
  ast::Pragma assign;
  assign.schema = ident("main");
  assign.name = ident("cache_size");
  assign.value = num("1000");
  // This flag chooses between "name = value" and "name(args)". Without it a value is not written,
  // as the later trees show.
  assign.use_assignment_syntax = true;
  ast::Pragma first_arg;
  first_arg.name = ident("p");
  first_arg.args = {num("1"), num("2"), num("3")};
  first_arg.use_assignment_syntax = true;
  ast::Pragma call;
  call.name = ident("table_info");
  call.args = {str("t")};
  // The call form has room for the arguments alone, so 9 is dropped and reported. The next tree
  // has no arguments either, and just the name is left.
  call.value = num("9");
  ast::Pragma dropped_value;
  dropped_value.name = ident("p");
  dropped_value.value = num("9");
  ast::Pragma nothing;
  nothing.name = ident("p");
  // Neither a value nor an argument is set, so the output ends right after the equals sign and its
  // space. The expected string includes that trailing space.
  nothing.use_assignment_syntax = true;
  ast::Undrop undrop;
  undrop.kind = "TABLE";
  undrop.name = table("t");
  undrop.if_exists = true;
  undrop.rename_to = table("t2");
  // Two rows depend on more than their keyword: Teradata replaces USE and its kind with DATABASE,
  // and DETACH writes the word DATABASE when IF EXISTS follows it, but not otherwise.
  run({
      {"use secondary roles", node(ast::Use{ast::UseKind::SecondaryRoles, ident("ALL")}), "USE SECONDARY ROLES ALL"},
      {"use warehouse", node(ast::Use{ast::UseKind::Warehouse, ident("wh1")}), "use warehouse wh1", kNoDialect, true},
      {"use for teradata", node(ast::Use{ast::UseKind::Schema, ident("db1")}), "DATABASE db1", D::Teradata},
      {"use without kind", node(ast::Use{std::nullopt, ident("db1")}), "USE db1"},
      {"secondary roles that need quotes", node(ast::Use{ast::UseKind::SecondaryRoles, ident("a b")}),
       "USE SECONDARY ROLES \"a b\""},
      {"cache", node(cache), "CACHE LAZY TABLE t OPTIONS('storageLevel' = 'DISK_ONLY') AS SELECT 1"},
      {"cache lower", node(cache), "cache lazy table t options('storageLevel' = 'DISK_ONLY') as SELECT 1", kNoDialect, true},
      {"cache alone", node(plain_cache), "CACHE TABLE t"},
      {"pragma assignment", node(assign), "PRAGMA main.cache_size = 1000"},
      {"pragma first argument", node(first_arg), "PRAGMA p = 1", kNoDialect, false, false, 1, false, {"PRAGMA takes one value"}},
      {"pragma call drops the value", node(call), "PRAGMA table_info('t')", kNoDialect, false, false, 1, false,
       {"PRAGMA takes one value"}},
      {"pragma without arguments", node(dropped_value), "PRAGMA p", kNoDialect, false, false, 1, false,
       {"PRAGMA takes one value"}},
      {"pragma with nothing to assign", node(nothing), "PRAGMA p = "},
      {"attach", node(ast::Attach{str("f.db"), true, {id("READ_ONLY")}}), "ATTACH IF NOT EXISTS 'f.db' (READ_ONLY)"},
      {"detach if exists", node(ast::Detach{id("f"), true}), "DETACH DATABASE IF EXISTS f"},
      {"detach", node(ast::Detach{id("f"), false}), "DETACH f"},
      {"undrop", node(undrop), "undrop table if exists t rename to t2", kNoDialect, true},
  });
}

TEST(StatementWriters, SplitTable) {
  using Scope = ast::SplitTablePartitionScope;
  using Mode = ast::SplitTableMode;
  ast::SplitTable between;
  between.table = table("t");
  // Between holds the lower bound, the upper bound and the region count. Each bound is a list of
  // values, one for each key column, which is why even a single value is parenthesised.
  between.mode = Mode(Mode::Between{{num("0")}, {num("1000000")}, 16});
  // By holds a list of points, each one itself a list of values. Two points of one value give
  // (10000), (20000).
  ast::SplitTable by;
  by.table = table("t");
  by.index = ident("idx1");
  by.mode = Mode(Mode::By{{{num("10000")}, {num("20000")}}});
  ast::SplitTable partitions = between;
  // A partition scope changes two places: the word PARTITION before TABLE and, for named
  // partitions, the list after the table name.
  partitions.partition_scope = Scope(Scope::Partitions{{ident("p1"), ident("p2")}});
  // The empty lower bound still writes its parentheses. The count is 2^64 - 1, the largest
  // unsigned 64-bit value, which would come out wrong if it passed through a signed type on its
  // way to the text.
  partitions.mode = Mode(Mode::Between{{}, {num("100")}, 18446744073709551615ull});
  ast::SplitTable all = between;
  // The scope for all partitions has no names to list, so only the word before TABLE shows it. The
  // By without points below ends the statement in "BY " with a trailing space.
  all.partition_scope = Scope(Scope::Tag::AllPartitions);
  all.mode = Mode(Mode::By{});
  // Targets other than TiDB get this text in one of two ways: inside a SQL comment that replaces
  // the statement, with the message reported, or, when generation is to fail at once, as the error
  // text after "Generation error: ".
  const std::string message = "SPLIT TABLE is only supported by the TiDB dialect";
  run({
      {"between", node(between), "SPLIT TABLE t BETWEEN (0) AND (1000000) REGIONS 16", D::TiDB},
      {"by points", node(by), "SPLIT TABLE t INDEX idx1 BY (10000), (20000)", D::TiDB},
      {"named partitions", node(partitions),
       "split partition table t partition (p1, p2) between () and (100) regions 18446744073709551615", D::TiDB, true},
      {"all partitions, no points", node(all), "SPLIT PARTITION TABLE t BY ", D::TiDB},
      {"other targets", node(between), "/* " + message + " */", D::MySQL, false, false, 1, false, {message}},
      {"fail at once", node(between), "Generation error: " + message, kNoDialect, false, false, 3, true},
  });
}

TEST(StatementWriters, AnalyzeAndTryCatch) {
  ast::Analyze chained;
  chained.kind = "TABLE";
  chained.this_ = id("t");
  // The action is a node of its own, written after the target by its own writer. The copies below
  // swap this one node, and AnalyzeDelete is also written by itself as DELETE STATISTICS.
  chained.expression = node(ast::AnalyzeListChainedRows{id("cr")});
  ast::Analyze deletes = chained;
  deletes.expression = node(ast::AnalyzeDelete{"SYSTEM"});
  ast::Analyze validate = chained;
  // The identifier CASCADE serves as a keyword here: the lower-case row expects "cascade",
  // although identifiers elsewhere keep their case.
  validate.expression = node(ast::AnalyzeValidate{"STRUCTURE", id("CASCADE"), std::nullopt});
  ast::Analyze histogram = chained;
  // The columns go between HISTOGRAM ON and the tail. The final identifier AUTO is written with
  // the word UPDATE after it, giving "c1, c2 AUTO UPDATE".
  histogram.expression = node(ast::AnalyzeHistogram{id("UPDATE"), {id("c1"), id("c2")}, std::nullopt, id("AUTO")});
  ast::Analyze columns = chained;
  // The copied action has to go, or it would be written as well. The columns then attach to the
  // target without a space: t(a, b).
  columns.expression.reset();
  columns.columns = {"a", "b"};
  ast::Analyze properties;
  properties.this_ = id("t");
  // The word before the list comes from the configuration: WITH by default, and OPTIONS in the
  // BigQuery row, where the callback sets analyze_options_keyword. The configured word follows the
  // keyword case too, so it is expected as "options".
  properties.properties = {id("p")};
  ast::Analyze verbose;
  verbose.options = {id("VERBOSE")};
  verbose.this_ = id("t");
  // Without a target the column list attaches to the keyword itself, giving ANALYZE(a).
  ast::Analyze bare_columns;
  bare_columns.columns = {"a"};
  // An unset second field means that there is no CATCH part at all.
  const ast::TryCatch try_only{{var("s1")}, std::nullopt};
  const ast::TryCatch both{{var("s1")}, std::vector<Expression>{var("s2")}};
  // An empty list is still a CATCH part: BEGIN CATCH END CATCH is written although it holds no
  // statements. This is what separates it from the unset field above.
  const ast::TryCatch empty_catch{{}, std::vector<Expression>{}};
  // As a block, each statement ends in a semicolon, the last one included: "BEGIN s1; s2; END".
  // Written without the block for PostgreSQL, the semicolon only separates: "s1; s2".
  const ast::TryCatch block{{var("s1"), var("s2")}, std::nullopt, true};
  const ast::TryCatch empty_block{{}, std::nullopt, true};
  run({
      {"list chained rows", node(chained), "ANALYZE TABLE t LIST CHAINED ROWS INTO cr"},
      {"delete statistics", node(deletes), "ANALYZE TABLE t DELETE SYSTEM STATISTICS"},
      {"delete statistics without kind", node(ast::AnalyzeDelete{}), "DELETE STATISTICS"},
      {"validate", node(validate), "analyze table t validate structure cascade", kNoDialect, true},
      {"histogram", node(histogram), "ANALYZE TABLE t UPDATE HISTOGRAM ON c1, c2 AUTO UPDATE"},
      {"columns", node(columns), "ANALYZE TABLE t(a, b)"},
      {"properties", node(properties), "ANALYZE t WITH (p)"},
      {"the configured property word", node(properties), "analyze t options (p)", D::BigQuery, true, false, 1, false, {},
       [](GeneratorConfig& c) { c.analyze_options_keyword = "OPTIONS"; }},
      {"options", node(verbose), "ANALYZE VERBOSE t"},
      {"columns alone", node(bare_columns), "ANALYZE(a)"},
      {"empty", node(ast::Analyze{}), "ANALYZE"},
      {"try alone", node(try_only), "BEGIN TRY s1; END TRY"},
      {"try and catch", node(both), "BEGIN TRY s1; END TRY BEGIN CATCH s2; END CATCH"},
      {"pretty", node(both), "BEGIN TRY\n  s1;\nEND TRY\nBEGIN CATCH\n  s2;\nEND CATCH", kNoDialect, false, true},
      {"empty bodies", node(empty_catch), "begin try end try begin catch end catch", kNoDialect, true},
      // A plain BEGIN ... END block: its statements in the try_body. Where
      // BEGIN starts a transaction, a block standing alone is its statements.
      {"plain block", node(block), "BEGIN s1; s2; END", D::TSQL},
      {"plain block, pretty", node(block), "BEGIN\n  s1;\n  s2;\nEND", D::TSQL, false, true},
      {"empty plain block", node(empty_block), "begin end", D::Fabric, true},
      {"plain block without blocks", node(block), "s1; s2", D::PostgreSQL},
      // An empty block does nothing: no statement stands for it, and it is
      // reported.
      {"empty plain block without blocks", node(empty_block), "", D::DuckDB, false, false, 1, false,
       {"BEGIN ... END block without statements"}},
  });
}

TEST(StatementWriters, SequencesAndProperties) {
  ast::AlterSequence alter;
  alter.name = table("seq");
  alter.if_exists = true;
  // The output order is fixed and does not follow the order of assignment: the increment comes
  // first and the cache comes after the restart value.
  alter.cache = 20;
  alter.increment = 5;
  // A bound has three states: unset writes nothing, the None tag writes NO MINVALUE, and a value
  // writes the number, as in MAXVALUE 100.
  alter.minvalue = ast::SequenceBound(ast::SequenceBound::Tag::None);
  alter.maxvalue = ast::SequenceBound(ast::SequenceBound::Value{100});
  alter.restart = 1;
  // False writes NO CYCLE, true writes CYCLE, and unset leaves the clause out.
  alter.cycle = false;
  ast::AlterSequence negative;
  negative.name = table("seq");
  negative.increment = -1;
  // Zero is a real start value. The writer has to test whether the field is set, not whether it is
  // non-zero, or START WITH 0 would be lost.
  negative.start = 0;
  negative.cycle = true;
  negative.owned_by = table("t");
  ast::SequenceProperties options;
  // Each clause except START WITH brings its own leading space. With no start value the output
  // therefore begins with a space, while the tree below begins directly with START.
  options.increment = num("1");
  options.owned = id("t");
  options.options = {var("NOCACHE"), var("ORDER")};
  ast::SequenceProperties start;
  start.start = num("1");
  start.cache = num("20");
  // The sort columns come as a tuple, yet the output has one pair of parentheses and not two. A
  // single column that is not a tuple gets the pair added: SORTED BY (a).
  ast::ClusteredByProperty clustered{{id("a"), id("b")}, node(K::Tuple, ast::Tuple{{id("a"), id("c")}}), num("32")};
  ast::RefreshTriggerProperty refresh{"COMPLETE", "SCHEDULE", num("1"), "DAY", str("2024-01-01")};
  // The second field is the kind of trigger, and the schedule is written only after it. Without it
  // the interval of 1 DAY is dropped and reported, leaving REFRESH ASYNC.
  ast::RefreshTriggerProperty refresh_method{"ASYNC", std::nullopt, num("1"), "DAY", std::nullopt};
  // The object kind TABLE is a plain string and FOR and ACCESS are var nodes. All three keep their
  // upper case in lower-case output, while locking and override follow the keyword case.
  ast::LockingProperty locking{id("t"), "TABLE", var("FOR"), var("ACCESS"), boolean(true)};
  // MergeBlockRatioProperty takes the value, NO, DEFAULT and PERCENT in that order. NO is checked
  // first, so it hides both the value and DEFAULT when they are set together.
  run({
      {"alter sequence in fixed order", node(alter),
       "alter sequence if exists seq increment by 5 no minvalue maxvalue 100 restart with 1 cache 20 no cycle",
       kNoDialect, true},
      {"alter sequence numbers", node(negative), "ALTER SEQUENCE seq INCREMENT BY -1 START WITH 0 CYCLE OWNED BY t"},
      {"alter sequence name only", node(ast::AlterSequence{table("seq")}), "ALTER SEQUENCE seq"},
      {"sequence options", node(options), " INCREMENT BY 1 OWNED BY t NOCACHE ORDER"},
      {"sequence options with start", node(start), "START WITH 1 CACHE 20"},
      {"no sequence options", node(ast::SequenceProperties{}), ""},
      {"lock", node(ast::LockProperty{id("t")}), "LOCK t"},
      {"locking", node(locking), "locking TABLE t FOR ACCESS override", kNoDialect, true},
      {"merge block ratio: NO wins", node(ast::MergeBlockRatioProperty{num("1"), boolean(true), boolean(true), std::nullopt}),
       "NO MERGEBLOCKRATIO"},
      {"merge block ratio default", node(ast::MergeBlockRatioProperty{std::nullopt, std::nullopt, boolean(true), std::nullopt}),
       "DEFAULT MERGEBLOCKRATIO"},
      {"merge block ratio value", node(ast::MergeBlockRatioProperty{num("60"), std::nullopt, std::nullopt, boolean(true)}),
       "MERGEBLOCKRATIO=60 PERCENT"},
      {"on commit", node(ast::OnCommitProperty{}), "ON COMMIT PRESERVE ROWS"},
      {"on commit delete", node(ast::OnCommitProperty{boolean(true)}), "on commit delete rows", kNoDialect, true},
      {"set", node(ast::SetProperty{}), "SET"},
      {"multiset", node(ast::SetProperty{boolean(true)}), "MULTISET"},
      {"clustered by", node(clustered), "CLUSTERED BY (a, b) SORTED BY (a, c) INTO 32 BUCKETS"},
      {"clustered by a single sort column",
       node(ast::ClusteredByProperty{{id("a")}, id("a"), std::nullopt}), "CLUSTERED BY (a) SORTED BY (a)"},
      {"refresh trigger", node(refresh), "refresh complete on schedule every 1 day starts '2024-01-01'", kNoDialect, true},
      {"refresh method only", node(refresh_method), "REFRESH ASYNC", kNoDialect, false, false, 1, false,
       {"REFRESH writes a schedule only after ON and its kind"}},
      {"refresh method alone", node(ast::RefreshTriggerProperty{"ASYNC"}), "REFRESH ASYNC"},
  });
}

TEST(StatementWriters, PartitionRangesAndReferences) {
  // The form depends on the list of values. When it is empty and a second bound is set, the node
  // is a plain pair: a TO b.
  const ast::PartitionRange bounds{id("a"), id("b"), {}};
  // A single value that is not a tuple gives VALUES LESS THAN. That form has no place for the
  // second bound, so it is dropped and reported.
  const ast::PartitionRange less_than{id("p1"), id("ignored"), {num("10")}};
  // Two values give a half-open range: it opens with a square bracket and closes with a round one.
  // Here the last two closing brackets belong to the second tuple and to the range.
  const ast::PartitionRange range{id("p1"), std::nullopt,
                                  {node(K::Tuple, ast::Tuple{{str("2024-01-01")}}), node(K::Tuple, ast::Tuple{{str("2024-02-01")}})}};
  // A bare value is wrapped so that both ends look like tuples: 1 becomes (1), while (1, 2) keeps
  // the parentheses it has.
  const ast::PartitionRange plain_values{id("p1"), std::nullopt, {num("1"), node(K::Tuple, ast::Tuple{{num("1"), num("2")}})}};
  const ast::PartitionRange name_only{id("p1"), std::nullopt, {}};
  // Two rows expect stray spaces: a partition with a name alone ends in one, and an unpivot list
  // without a NAME part begins with one before VALUE.
  run({
      {"bound pair", node(bounds), "a TO b"},
      {"values less than", node(less_than), "partition p1 values less than (10)", kNoDialect, true, false, 1, false,
       {"a PARTITION definition takes no upper bound"}},
      {"range of tuples", node(range), "PARTITION p1 VALUES [('2024-01-01'), ('2024-02-01'))"},
      {"plain values and a tuple", node(plain_values), "PARTITION p1 VALUES [(1), (1, 2))"},
      {"name only", node(name_only), "PARTITION p1 "},
      {"unpivot columns", node(ast::UnpivotColumns{id("month"), {id("sales"), id("cost")}}), "NAME month VALUE sales, cost"},
      {"unpivot values only", node(ast::UnpivotColumns{null_node(), {id("sales")}}), " value sales", kNoDialect, true},
      {"unpivot nothing", node(ast::UnpivotColumns{null_node(), {}}), ""},
      {"manhattan distance", node(ast::ManhattanDistance{id("a"), id("b")}), "manhattan_distance(a, b)", D::DuckDB, true},
  });

  // These cases call generate_foreign_key_reference on a ForeignKeyRef directly, so they use a
  // small table of their own instead of run().
  struct ReferenceCase {
    const char* what;
    ast::ForeignKeyRef ref;
    std::string expected;
  };
  ast::ForeignKeyRef source_order;
  source_order.match_type = ast::MatchType::Full;
  source_order.on_delete = ast::ReferentialAction::Cascade;
  source_order.on_update = ast::ReferentialAction::SetNull;
  source_order.deferrable = false;
  ast::ForeignKeyRef update_first = source_order;
  // Two independent switches: this one puts ON UPDATE before ON DELETE, and the next moves MATCH
  // behind both. The deferrable part stays last either way.
  update_first.on_update_first = true;
  update_first.match_after_actions = true;
  ast::ForeignKeyRef actions;
  actions.on_delete = ast::ReferentialAction::SetDefault;
  actions.on_update = ast::ReferentialAction::NoAction;
  actions.match_type = ast::MatchType::Simple;
  actions.deferrable = true;
  ast::ForeignKeyRef restrict;
  restrict.on_update = ast::ReferentialAction::Restrict;
  restrict.match_type = ast::MatchType::Partial;
  // The text is a fragment to be appended to a column or constraint, so each part brings its own
  // leading space and an empty reference writes nothing.
  const ReferenceCase references[] = {
      {"source order", source_order, " MATCH FULL ON DELETE CASCADE ON UPDATE SET NULL NOT DEFERRABLE"},
      {"update first, match after", update_first, " ON UPDATE SET NULL ON DELETE CASCADE MATCH FULL NOT DEFERRABLE"},
      {"other actions", actions, " MATCH SIMPLE ON DELETE SET DEFAULT ON UPDATE NO ACTION DEFERRABLE"},
      {"restrict", restrict, " MATCH PARTIAL ON UPDATE RESTRICT"},
      {"nothing", ast::ForeignKeyRef{}, ""},
  };
  for (const auto& c : references) {
    // A new generator for each case: the whole of g.output is compared, so text from an earlier
    // case would make the next one fail.
    Generator g = new_generator();
    generate_foreign_key_reference(g, c.ref);
    EXPECT_EQ(g.output, c.expected) << c.what;
  }
}

TEST(StatementWriters, MatchRecognize) {
  ast::MatchRecognize m;
  m.this_ = table_node("t");
  m.partition_by = std::vector<Expression>{id("a")};
  ast::Ordered by_b;
  by_b.this_ = id("b");
  // Sort keys are Ordered values, not plain expressions. The direction is left at its default, so
  // just the column name is expected.
  m.order_by = std::vector<ast::Ordered>{by_b};
  m.measures = std::vector<ast::MatchRecognizeMeasure>{{id("x"), ast::MatchRecognizeFrame::Final}};
  m.rows = ast::MatchRecognizeRows::OneRowPerMatch;
  // ToLast and ToFirst carry the pattern variable to skip to, while PastLastRow is a bare tag
  // because it names none.
  m.after = ast::MatchRecognizeAfter(ast::MatchRecognizeAfter::ToLast{ident("v")});
  // The pattern is ready text and is written between the parentheses unchanged, so A stays upper
  // case in the lower-case row.
  m.pattern = "A v+";
  m.define = std::vector<std::pair<ast::Identifier, Expression>>{{ident("v"), id("c")}};
  m.alias = ident("mr");
  // The flag asks for AS before the alias, but the target can overrule it: Oracle output leaves AS
  // out even when the flag is set. With the flag cleared, as in the copy below, Presto output
  // omits it as well.
  m.alias_explicit_as = true;
  ast::MatchRecognize lower = m;
  lower.alias_explicit_as = false;
  ast::MatchRecognize two_orders = m;
  ast::Ordered by_c;
  by_c.this_ = id("c");
  // The list is optional, and reaching into it is valid because the copied tree has set it. The
  // second key makes the pretty layout put a comma and a line break between items.
  two_orders.order_by->push_back(by_c);
  two_orders.partition_by.reset();
  two_orders.measures.reset();
  two_orders.rows.reset();
  two_orders.after = ast::MatchRecognizeAfter(ast::MatchRecognizeAfter::Tag::PastLastRow);
  two_orders.pattern = "";
  two_orders.define.reset();
  two_orders.alias.reset();
  ast::MatchRecognize empty;
  empty.this_ = table_node("t");
  // An empty partition list writes no PARTITION BY, the same as an unset one. Writing the keywords
  // with nothing after them would not be valid SQL.
  empty.partition_by = std::vector<Expression>{};
  ast::MatchRecognize running = empty;
  // A measure without a frame is written without a prefix, so one list can mix "RUNNING x" and
  // "y".
  running.measures = std::vector<ast::MatchRecognizeMeasure>{{id("x"), ast::MatchRecognizeFrame::Running}, {id("y"), std::nullopt}};
  running.after = ast::MatchRecognizeAfter(ast::MatchRecognizeAfter::ToFirst{ident("v")});
  // For a target without the clause the input table is still written, and the comment takes the
  // place of the clause directly after it, with no space between. When generation is to fail at
  // once, the error text is the whole result.
  const std::string message = "MATCH_RECOGNIZE not supported in this dialect";
  const std::string full =
      "t MATCH_RECOGNIZE (PARTITION BY a ORDER BY b MEASURES FINAL x ONE ROW PER MATCH AFTER MATCH SKIP TO LAST v "
      "PATTERN (A v+) DEFINE v AS c) AS mr";
  run({
      {"snowflake", node(m), full, D::Snowflake},
      // Oracle reads a table alias without AS.
      {"oracle", node(m),
       "t MATCH_RECOGNIZE (PARTITION BY a ORDER BY b MEASURES FINAL x ONE ROW PER MATCH AFTER MATCH SKIP TO LAST v "
       "PATTERN (A v+) DEFINE v AS c) mr",
       D::Oracle},
      {"trino", node(m), full, D::Trino},
      {"lower case", node(lower),
       "t match_recognize (partition by a order by b measures final x one row per match after match skip to last v "
       "pattern (A v+) define v AS c) mr",
       D::Presto, true},
      {"pretty", node(m),
       "t\nMATCH_RECOGNIZE (\n  PARTITION BY a\n  ORDER BY\n    b\n  MEASURES\n    FINAL x\n  ONE ROW PER MATCH\n"
       "  AFTER MATCH SKIP TO LAST v\n  PATTERN (A v+)\n  DEFINE\n    v AS c\n) AS mr",
       D::Snowflake, false, true},
      {"pretty order items", node(two_orders),
       "t\nMATCH_RECOGNIZE (\n  ORDER BY\n    b,\n    c\n  AFTER MATCH SKIP PAST LAST ROW\n  PATTERN ()\n)", D::Oracle,
       false, true},
      {"no clauses", node(empty), "t MATCH_RECOGNIZE ()", D::Snowflake},
      {"running and plain measures", node(running),
       "t MATCH_RECOGNIZE (MEASURES RUNNING x, y AFTER MATCH SKIP TO FIRST v)", D::Snowflake},
      {"postgres", node(m), "t/* " + message + " */", D::PostgreSQL, false, false, 1, false, {message}},
      {"no target, fail at once", node(m), "Generation error: " + message, kNoDialect, false, false, 3, true},
  });
}

TEST(StatementWriters, StringPositionAndFullTextMatch) {
  // The fields are the text to search, the substring, the start position and the occurrence.
  // Targets differ in argument order: LOCATE and CHARINDEX take the substring first, while INSTR
  // and STRPOS take the text first.
  const ast::StrPosition two{id("s"), id("t"), std::nullopt, std::nullopt};
  // How much survives depends on the target. PostgreSQL's IN form takes neither extra argument and
  // reports two messages. MySQL and Snowflake keep the position and report the occurrence, and
  // Oracle keeps both.
  const ast::StrPosition four{id("s"), id("t"), id("p"), id("o")};
  // The arguments of INSTR are positional, so BigQuery output puts in 1 for the missing start.
  // Without it o would be read as the position: INSTR(s, t, 1, o).
  const ast::StrPosition occurrence{id("s"), id("t"), std::nullopt, id("o")};
  // With no substring the text is the sole argument, and PostgreSQL's IN goes as well, since it
  // would have nothing on its left.
  const ast::StrPosition alone{id("s"), std::nullopt, std::nullopt, std::nullopt};
  // The messages begin with the function name used for the target. These two are for POSITION; the
  // MySQL and Snowflake rows expect the same wording after LOCATE and CHARINDEX.
  const std::string no_start = "POSITION: the start position argument is not supported for this dialect";
  const std::string no_occurrence = "POSITION: the occurrence argument is not supported for this dialect";
  run({
      {"postgres", node(two), "POSITION(t IN s)", D::PostgreSQL},
      {"mysql", node(two), "LOCATE(t, s)", D::MySQL},
      {"oracle", node(two), "INSTR(s, t)", D::Oracle},
      {"snowflake", node(two), "CHARINDEX(t, s)", D::Snowflake},
      {"tsql", node(two), "CHARINDEX(t, s)", D::TSQL},
      // ClickHouse's POSITION counts bytes: the position of a character is
      // positionUTF8.
      {"clickhouse", node(two), "positionUTF8(s, t)", D::ClickHouse},
      {"duckdb", node(two), "STRPOS(s, t)", D::DuckDB},
      {"no target", node(two), "STRPOS(s, t)"},
      {"postgres drops the rest, and says so", node(four), "POSITION(t IN s)", D::PostgreSQL, false, false, 1, false,
       {no_start, no_occurrence}},
      {"mysql drops the occurrence", node(four), "LOCATE(t, s, p)", D::MySQL, false, false, 1, false,
       {"LOCATE: the occurrence argument is not supported for this dialect"}},
      {"oracle keeps all", node(four), "INSTR(s, t, p, o)", D::Oracle},
      {"snowflake", node(four), "CHARINDEX(t, s, p)", D::Snowflake, false, false, 1, false,
       {"CHARINDEX: the occurrence argument is not supported for this dialect"}},
      {"clickhouse keeps all", node(four), "POSITION(s, t, p, o)", D::ClickHouse},
      {"trino keeps all", node(four), "STRPOS(s, t, p, o)", D::Trino},
      {"bigquery fills the position", node(occurrence), "INSTR(s, t, 1, o)", D::BigQuery},
      {"trino fills nothing", node(occurrence), "STRPOS(s, t, o)", D::Trino},
      {"no substring, postgres", node(alone), "POSITION(s)", D::PostgreSQL},
      {"no substring, mysql", node(alone), "LOCATE(s)", D::MySQL},
      {"no substring, sqlite", node(alone), "INSTR(s)", D::SQLite},
      {"lower case", node(two), "position(t IN s)", D::PostgreSQL, true},
      {"lower case charindex", node(two), "charindex(t, s)", D::Snowflake, true},
  });
  // The fields are the search text, the columns and the mode. PostgreSQL has no multi-column form
  // here, so each column gets its own @@ test, joined by OR and parenthesised so that the group
  // holds together inside a larger condition.
  const ast::MatchAgainst two_columns{str("x"), {id("a"), id("b")}, var("IN BOOLEAN MODE")};
  // One column needs no OR, so the parentheses are left out too.
  const ast::MatchAgainst one_column{str("x"), {id("a")}, std::nullopt};
  // MySQL output keeps the call with an empty column list. For Redshift there is no column to
  // build a test from, so nothing is written and a message is reported.
  const ast::MatchAgainst no_columns{str("x"), {}, std::nullopt};
  run({
      {"mysql", node(two_columns), "MATCH(a, b) AGAINST('x' IN BOOLEAN MODE)", D::MySQL},
      {"mysql lower", node(two_columns), "match(a, b) against('x' IN BOOLEAN MODE)", D::MySQL, true},
      {"postgres: the mode is lost, and said so", node(two_columns), "(a @@ 'x' OR b @@ 'x')", D::PostgreSQL, false, false,
       1, false, {"MATCH ... AGAINST search modes are not supported for this dialect"}},
      {"postgres lower", node(two_columns), "(a @@ 'x' or b @@ 'x')", D::PostgreSQL, true, false, 1, false,
       {"MATCH ... AGAINST search modes are not supported for this dialect"}},
      {"one column", node(one_column), "a @@ 'x'", D::Redshift},
      {"no columns", node(no_columns), "MATCH() AGAINST('x')", D::MySQL},
      {"no columns for redshift", node(no_columns), "", D::Redshift, false, false, 1, false,
       {"MATCH without columns is not supported for this dialect"}},
  });
}

// The data-changing, access, session and utility statements and the nodes
// beside them all reach a writer of their own.
TEST(StatementWriters, EveryStatementKindHasAWriter) {
  // The list is kept by hand: a new statement kind is checked here only once it has been added.
  const ExpressionKind kinds[] = {
      K::Insert, K::Values, K::OnConflict, K::Returning, K::IntoClause, K::Update, K::Delete, K::MultitableInserts,
      K::When, K::Copy, K::Credentials, K::Show, K::Use, K::Cache, K::Pragma, K::Attach, K::Detach, K::Undrop,
      K::SplitTable, K::Grant, K::Revoke, K::GrantPrincipal, K::Transaction, K::Commit, K::Rollback, K::SetStatement,
      K::QueryBand, K::CurrentUser, K::TryCatch, K::Analyze, K::AnalyzeHistogram, K::AnalyzeListChainedRows,
      K::AnalyzeDelete, K::AnalyzeValidate, K::AlterSequence, K::SequenceProperties, K::LockProperty,
      K::LockingProperty, K::MergeBlockRatioProperty, K::OnCommitProperty, K::SetProperty, K::ClusteredByProperty,
      K::RefreshTriggerProperty, K::PartitionRange, K::UnpivotColumns, K::ManhattanDistance, K::MatchRecognize,
      K::StrPosition, K::MatchAgainst};
  // This checks that a writer is registered, not what it writes. EXPECT_TRUE lets the loop go on
  // after a failure, so one run names each kind that lacks a writer.
  for (ExpressionKind kind : kinds) EXPECT_TRUE(kind_has_writer(kind)) << kind_name(kind);
}

}  // namespace
}  // namespace varilex

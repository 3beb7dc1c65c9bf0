// CREATE PROCEDURE with its head, clauses and every body form, the items of
// DECLARE per target, and CREATE TASK, over hand-built trees.
#include <gtest/gtest.h>

#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;
using B = ast::FunctionBody;

// The smallest tree, written as CREATE PROCEDURE p(). The parentheses come from has_parens and not
// from the parameter list, so they appear even when that list is empty.
ast::CreateProcedure procedure() {
  ast::CreateProcedure p;
  p.name.name = ident("p");
  p.has_parens = true;
  return p;
}

// Only the body differs between the trees built here, so whatever follows "p()" in an expected
// text comes from the body writer.
Expression with_body(B body) {
  ast::CreateProcedure p = procedure();
  p.body = std::move(body);
  return node(p);
}

ast::FunctionParameter parameter(std::string name, ast::DataType type) {
  ast::FunctionParameter p;
  p.name = ident(std::move(name));
  p.data_type = std::move(type);
  return p;
}

// None of these trees has a body, so each text stops after the head and its clauses, with no AS.
TEST(ProcedureWriters, Head) {
  // Both flags are set at once to show which one is written: OR ALTER comes out and OR REPLACE is
  // dropped without an error. The PROC spelling is a separate flag and does not depend on either.
  ast::CreateProcedure both = procedure();
  both.or_alter = true;
  both.or_replace = true;
  both.use_proc_keyword = true;
  ast::CreateProcedure replace = procedure();
  replace.or_replace = true;
  replace.if_not_exists = true;
  replace.name.schema = ident("s");
  ast::CreateProcedure bare = procedure();
  bare.has_parens = false;
  // Copied after has_parens was cleared, so the parameters follow the name directly, parted by
  // commas.
  ast::CreateProcedure bare_params = bare;
  bare_params.parameters = {parameter("a", ast::DataType(ast::DataType::Tag::Date)),
                            parameter("b", ast::DataType(ast::DataType::Tag::Date))};
  ast::CreateProcedure clauses = procedure();
  clauses.return_type = ast::DataType(ast::DataType::Tag::Date);
  clauses.execute_as = "OWNER";
  clauses.language = "plpgsql";
  clauses.security = ast::FunctionSecurity::Invoker;
  clauses.with_options = {"RECOMPILE", "ENCRYPTION"};
  // The stored words mix cases on purpose: a writer that lowered the whole statement would also
  // change JavaScript and RECOMPILE.
  ast::CreateProcedure lower = procedure();
  lower.execute_as = "OWNER";
  lower.language = "JavaScript";
  lower.with_options = {"RECOMPILE"};
  lower.security = ast::FunctionSecurity::Definer;
  // A row gives a label, the tree and the expected text, then optionally the target and a switch
  // for lower-case keywords. A row that sets the switch has to name a target first, hence
  // kNoDialect.
  run({
      {"OR ALTER wins over OR REPLACE", node(both), "CREATE OR ALTER PROC p()"},
      {"OR REPLACE, IF NOT EXISTS and a qualified name", node(replace),
       "CREATE OR REPLACE PROCEDURE IF NOT EXISTS s.p()"},
      {"no parentheses and no parameters", node(bare), "CREATE PROCEDURE p"},
      {"parameters without parentheses", node(bare_params), "CREATE PROCEDURE p a DATE, b DATE"},
      {"clauses in their fixed order", node(clauses),
       "CREATE PROCEDURE p() RETURNS DATE EXECUTE AS OWNER LANGUAGE plpgsql SECURITY INVOKER WITH RECOMPILE, "
       "ENCRYPTION"},
      // The principal follows the keyword case; the language and the WITH
      // options keep the case they were stored in.
      {"lower-case keywords", node(lower),
       "create procedure p() execute as owner language JavaScript security definer with RECOMPILE", kNoDialect, true},
  });
}

// The kind of body picks the form and the target refines it. A block is dollar-quoted for
// PostgreSQL, put between BEGIN and END for T-SQL, and a string literal in the other rows. RETURN,
// EXTERNAL NAME and a raw block take no AS. The body "a $$ b" would close a plain $$ quote after
// "a ", so the tag "body" is used; a stored tag gives way to it too when the body holds that tag.
// BEGIN and END stay in upper case even with lower-case keywords.
TEST(ProcedureWriters, Bodies) {
  run({
      {"block, postgresql", with_body(B(B::Block{"SELECT 'a'"})), "CREATE PROCEDURE p() AS $$SELECT 'a'$$",
       D::PostgreSQL},
      // The dollar quote is one whose closing text the body does not hold.
      {"block holding $$, postgresql", with_body(B(B::Block{"a $$ b"})),
       "CREATE PROCEDURE p() AS $body$a $$ b$body$", D::PostgreSQL},
      {"block, tsql", with_body(B(B::Block{"SELECT 1"})), "CREATE PROCEDURE p() AS BEGIN SELECT 1 END", D::TSQL},
      {"block, tsql lower keywords", with_body(B(B::Block{"x"})), "create procedure p() as BEGIN x END", D::TSQL,
       true},
      // Elsewhere the block is a string of the target, escaped its own way.
      {"block, no target", with_body(B(B::Block{"it's"})), "CREATE PROCEDURE p() AS 'it''s'"},
      {"block, snowflake", with_body(B(B::Block{"it's \\d"})), "CREATE PROCEDURE p() AS 'it\\'s \\\\d'",
       D::Snowflake},
      {"block, bigquery", with_body(B(B::Block{"it's"})), "CREATE PROCEDURE p() AS 'it\\'s'", D::BigQuery},
      {"string literal", with_body(B(B::StringLiteral{"it's"})), "CREATE PROCEDURE p() AS 'it''s'", D::PostgreSQL},
      {"expression", with_body(B(B::Expression{id("q")})), "CREATE PROCEDURE p() AS q"},
      {"external name", with_body(B(B::External{"lib'x"})), "CREATE PROCEDURE p() EXTERNAL NAME 'lib''x'"},
      {"return", with_body(B(B::Return{id("x")})), "CREATE PROCEDURE p() RETURN x"},
      {"no statements", with_body(B(B::Statements{})), "CREATE PROCEDURE p() AS BEGIN  END"},
      {"statements", with_body(B(B::Statements{{id("s1"), id("s2")}})),
       "create procedure p() as BEGIN s1; s2; END", kNoDialect, true},
      {"dollar quoted without tag", with_body(B(B::DollarQuoted{"x", std::nullopt})), "CREATE PROCEDURE p() AS $$x$$",
       D::DuckDB},
      {"dollar quoted with its tag", with_body(B(B::DollarQuoted{"x", "t"})), "CREATE PROCEDURE p() AS $t$x$t$",
       D::Redshift},
      {"dollar tag held by the body", with_body(B(B::DollarQuoted{"a $t$ b", "t"})),
       "CREATE PROCEDURE p() AS $body$a $t$ b$body$", D::Databricks},
      {"dollar quoted, other target", with_body(B(B::DollarQuoted{"it's", "t"})), "CREATE PROCEDURE p() AS 'it''s'",
       D::TSQL},
      {"raw block", with_body(B(B::RawBlock{"BEGIN SELECT 1; END"})), "CREATE PROCEDURE p() \nBEGIN SELECT 1; END"},
  });
}

// The type is passed as plain text, not as a DataType, so any change of type name for the target
// has to work on that text.
Expression declared(std::string kind, bool has_as = false) {
  ast::DeclareItem d;
  d.this_ = var("@v");
  d.kind = std::move(kind);
  d.has_as = has_as;
  return node(d);
}

TEST(ProcedureWriters, DeclareItems) {
  // The extra name shares the one type and default: names are joined by commas first, then the
  // type and the default are written once.
  ast::DeclareItem with_default;
  with_default.this_ = var("x");
  with_default.additional_names = {var("y")};
  with_default.kind = "INT64";
  with_default.default_ = num("0");
  // With no type stored, the default follows the name directly, with no gap or placeholder for the
  // type.
  ast::DeclareItem untyped;
  untyped.this_ = var("@v");
  untyped.default_ = num("1");
  // For T-SQL the text INT becomes INTEGER only when it is a whole type name in upper case: "int"
  // is kept, and INTEGER does not grow a second ending. Inside TABLE (...) the column types change
  // too, but the list with PRIMARY KEY CLUSTERED is kept exactly as stored. AS is written only if
  // the item asks for it and the target is neither T-SQL nor BigQuery. BigQuery introduces a
  // default with DEFAULT, the other rows with an equals sign.
  run({
      {"tsql INT", declared("INT"), "@v INTEGER", D::TSQL},
      {"tsql int in lower case", declared("int"), "@v int", D::TSQL},
      {"tsql INT inside a longer type", declared("INTEGER"), "@v INTEGER", D::TSQL},
      {"tsql table type", declared("TABLE (id INT, n INT)"), "@v TABLE (id INTEGER, n INTEGER)", D::TSQL},
      {"tsql table type with a constraint", declared("TABLE (a INT NOT NULL, b INT)"),
       "@v TABLE (a INTEGER NOT NULL, b INTEGER)", D::TSQL},
      {"tsql table type with an index", declared("TABLE (id INT PRIMARY KEY CLUSTERED)"),
       "@v TABLE (id INT PRIMARY KEY CLUSTERED)", D::TSQL},
      {"tsql never writes AS", declared("INT", true), "@v INTEGER", D::TSQL},
      {"AS kept elsewhere", declared("INT", true), "@v AS INT", D::PostgreSQL},
      {"AS in keyword case", declared("INT", true), "@v as INT", kNoDialect, true},
      {"no AS when the source had none", declared("INT"), "@v INT", D::Snowflake},
      {"bigquery names and DEFAULT", node(with_default), "x, y INT64 DEFAULT 0", D::BigQuery},
      {"bigquery ignores AS", declared("INT64", true), "@v INT64", D::BigQuery},
      {"default elsewhere", node(with_default), "x, y INT64 = 0", D::TSQL},
      {"no kind", node(untyped), "@v = 1"},
  });
}

// The properties are stored text, copied between the name and AS without a change of case or
// content.
TEST(ProcedureWriters, CreateTask) {
  ast::CreateTask task;
  task.or_replace = true;
  task.if_not_exists = true;
  task.name = "t";
  task.properties = "WAREHOUSE = w";
  task.body = id("b");
  ast::CreateTask plain = task;
  plain.or_replace = false;
  plain.if_not_exists = false;
  // An empty text must also drop the space that would come before it, or two spaces would stand
  // between the name and AS.
  plain.properties = "";
  ast::CreateTask broken = plain;
  // The text brings its own line break, so no space is added in front of it and the task name ends
  // its line cleanly.
  broken.properties = "\nSCHEDULE = '1 minute'";
  run({
      {"every part", node(task), "CREATE OR REPLACE TASK IF NOT EXISTS t WAREHOUSE = w AS b"},
      {"no properties", node(plain), "create task t as b", kNoDialect, true},
      {"properties after a line break", node(broken), "CREATE TASK t\nSCHEDULE = '1 minute' AS b"},
  });
}

}  // namespace
}  // namespace varilex

// CREATE INDEX, CREATE SCHEMA and CREATE DATABASE over hand-built trees.
#include <gtest/gtest.h>

#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using O = ast::DatabaseOption;

// The smallest index the cases start from: a name and a table, with no columns, method or options.
// It returns a fresh record, so a test can change its copy without affecting the others.
ast::CreateIndex index_on_t() {
  ast::CreateIndex i;
  i.name = ident("ix");
  i.table.name = ident("t");
  return i;
}

// Sets the name alone. Direction, null order and operator class stay unset and so write nothing:
// column("a") gives just a.
ast::IndexColumn column(std::string name) {
  ast::IndexColumn c;
  c.column = ident(std::move(name));
  return c;
}

// The key is plain text and the value a string literal, so the pair is written as p1='x', with
// quotes around the value only.
Expression property(std::string key, std::string value) {
  return node(ast::Property{var(std::move(key)), str(std::move(value))});
}

TEST(IndexSchemaWriters, CreateIndex) {
  ast::CreateIndex full = index_on_t();
  full.unique = true;
  full.using_ = "btree";
  ast::IndexColumn a = column("a");
  a.desc = true;
  // Both directions are set on purpose. DESC wins and ASC is not written beside it.
  a.asc = true;
  // An explicit false gives NULLS LAST and an explicit true gives NULLS FIRST; a column that
  // leaves it unset gets neither.
  a.nulls_first = false;
  full.columns = {a};
  full.where_clause = var("a > 0");
  full.with_options = {{"fillfactor", "70"}};
  full.include_columns = {ident("b"), ident("c")};
  full.on_filegroup = "fg";
  ast::CreateIndex key_parts = index_on_t();
  // Columns and key parts are both filled. The key parts replace the column list entirely, so the
  // name given here must not appear in the text.
  key_parts.columns = {column("ignored")};
  key_parts.key_parts = {ast::IndexKeyPart{var("lower(a)")}};
  ast::CreateIndex method_only = index_on_t();
  // A method without columns still needs its parentheses, giving USING gin(). Without a method, as
  // in the next record, the column part is left out altogether.
  method_only.using_ = "gin";
  ast::CreateIndex bare = index_on_t();
  ast::CreateIndex unnamed = index_on_t();
  unnamed.name = ident("");
  unnamed.columns = {column("a")};
  ast::CreateIndex clustered = index_on_t();
  // The word is stored in capitals but comes out as nonclustered in the lower-case row, so it
  // follows the keyword setting like the words around it.
  clustered.clustered = "NONCLUSTERED";
  clustered.concurrently = true;
  clustered.if_not_exists = true;
  ast::IndexColumn opclass = column("a");
  opclass.opclass = "text_pattern_ops";
  // Here ASC is explicit and must be written, after the operator class and before the null order.
  opclass.asc = true;
  opclass.nulls_first = true;
  clustered.columns = {opclass};
  run({
      {"every piece in its place", node(full),
       "CREATE UNIQUE INDEX ix ON t USING btree(a DESC NULLS LAST) INCLUDE (b, c) WITH (fillfactor=70) WHERE a > 0 ON fg"},
      {"key parts win", node(key_parts), "CREATE INDEX ix ON t(lower(a))"},
      {"method with empty parentheses", node(method_only), "CREATE INDEX ix ON t USING gin()"},
      {"no column part", node(bare), "CREATE INDEX ix ON t"},
      {"unnamed", node(unnamed), "CREATE INDEX ON t(a)"},
      {"hive names the table", node(unnamed), "CREATE INDEX ON TABLE t(a)", D::Hive},
      {"lower keywords keep stored texts", node(clustered),
       "create nonclustered index concurrently if not exists ix on t(a text_pattern_ops asc nulls first)", kNoDialect,
       true},
  });
}

TEST(IndexSchemaWriters, CreateSchemaAndDatabase) {
  ast::CreateSchema schema;
  schema.name = {ident("db"), ident("s")};
  schema.authorization = ident("u");
  // The plain text stands between two properties on purpose. The writer gathers the Property nodes
  // into one WITH list, p1 then p2, and puts the other entries after it, so the stored order is
  // kept within each group but not across them.
  schema.properties = {property("p1", "x"), var("DEFAULT COLLATE x"), property("p2", "y")};
  ast::CreateSchema clone;
  clone.name = {ident("my s", true)};
  clone.if_not_exists = true;
  // Both the schema name and the clone source are quoted, so the two dialect rows can check that
  // the quote style applies to each: backquotes for Athena, double quotes for PostgreSQL.
  clone.clone_from = std::vector<ast::Identifier>{ident("src", true)};
  clone.at_clause = var("AT (TIMESTAMP => x)");
  // The texts are stored without comment signs. The writer wraps each one separately and puts them
  // before CREATE.
  clone.leading_comments = std::vector<std::string>{"first", "second"};
  ast::CreateSchema others_only;
  others_only.name = {ident("s")};
  // With no Property among the entries there must be no WITH and no empty parentheses.
  others_only.properties = {var("LOCATION 'x'")};
  ast::CreateDatabase database;
  database.name = ident("d");
  database.if_not_exists = true;
  // Options are written in the order stored and are not merged, so the second encoding appears
  // again at the end. Text values such as the location are quoted and escaped, while the owner is
  // an identifier and stays bare.
  database.options = {O(O::Encoding{"UTF8"}), O(O::Owner{ident("admin")}), O(O::Location{"it's"}),
                      O(O::Encoding{"LATIN1"})};
  ast::CreateDatabase cloned;
  cloned.name = ident("d");
  cloned.clone_from = ident("e");
  // This is finished text, so it keeps its capitals even in the lower-case row, where the keywords
  // around it change.
  cloned.at_clause = var("AT (OFFSET => -60)");
  cloned.options = {O(O::CharacterSet{"utf8mb4"}), O(O::Template{ident("template0")})};
  run({
      {"owner, WITH list and other properties", node(schema),
       "CREATE SCHEMA db.s AUTHORIZATION u WITH (p1='x', p2='y') DEFAULT COLLATE x"},
      {"other properties only", node(others_only), "CREATE SCHEMA s LOCATION 'x'"},
      {"athena backquotes", node(clone),
       "/* first */ /* second */ CREATE SCHEMA IF NOT EXISTS `my s` CLONE `src` AT (TIMESTAMP => x)", D::Athena},
      {"configured quotes elsewhere", node(clone),
       "/* first */ /* second */ CREATE SCHEMA IF NOT EXISTS \"my s\" CLONE \"src\" AT (TIMESTAMP => x)", D::PostgreSQL},
      {"database options in order, escaped", node(database),
       "CREATE DATABASE IF NOT EXISTS d ENCODING = 'UTF8' OWNER = admin LOCATION = 'it''s' ENCODING = 'LATIN1'"},
      {"clone with options, lower", node(cloned),
       "create database d clone e AT (OFFSET => -60) character set = 'utf8mb4' template = template0", kNoDialect, true},
  });
}

}  // namespace
}  // namespace varilex

// CREATE VIEW over hand-built trees: the clause order of plain and
// materialized views, the placement of the security clause, and the texts
// the view carries.
#include <gtest/gtest.h>

#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {
namespace {

using namespace tree_cases;
using S = ast::FunctionSecurity;

// The smallest view the cases start from. The query is a bare word, so its text passes through
// untouched: with lower keywords the head turns to "create ... view" while "SELECT 1" keeps its
// capitals.
ast::CreateView view() {
  ast::CreateView v;
  v.name.name = ident("v");
  v.query = var("SELECT 1");
  return v;
}

std::vector<Expression> list(std::initializer_list<Expression> items) { return std::vector<Expression>(items); }

TEST(ViewWriters, HeadAndSecurity) {
  // Both flags are set at once to pin their precedence: the text has OR ALTER and no OR REPLACE.
  ast::CreateView both = view();
  both.or_alter = true;
  both.or_replace = true;
  ast::CreateView mysql = view();
  mysql.algorithm = "MERGE";
  // The definer is stored text with its own backquotes. It keeps its spelling under lower
  // keywords, whereas the algorithm is cased like a keyword and comes out as "merge".
  mysql.definer = "`admin`@`%`";
  mysql.security = S::Invoker;
  mysql.security_sql_style = true;
  mysql.or_replace = true;
  // Starts as a copy of `mysql`, so `or_replace` and the SQL-style security carry over. With
  // `security_after_name` set, the clause moves from ahead of OR REPLACE to behind the column
  // list.
  ast::CreateView after_name = mysql;
  after_name.algorithm.reset();
  after_name.definer.reset();
  after_name.security_after_name = true;
  after_name.columns = {ast::ViewColumn{ident("a")}};
  // `security_sql_style` stays unset here, which gives SECURITY DEFINER without the leading SQL.
  ast::CreateView plain_security = view();
  plain_security.security = S::Definer;
  plain_security.copy_grants = true;
  // Differs from `plain_security` only in `materialized`, so the lost SECURITY clause can come
  // from nothing else; COPY GRANTS stays.
  ast::CreateView materialized_security = plain_security;
  materialized_security.materialized = true;
  ast::CreateView flags = view();
  flags.temporary = true;
  flags.secure = true;
  flags.if_not_exists = true;
  run({
      {"or alter wins", node(both), "CREATE OR ALTER VIEW v AS SELECT 1"},
      {"algorithm, definer, security first", node(mysql),
       "CREATE ALGORITHM=MERGE DEFINER=`admin`@`%` SQL SECURITY INVOKER OR REPLACE VIEW v AS SELECT 1"},
      {"security after the columns", node(after_name), "CREATE OR REPLACE VIEW v (a) SQL SECURITY INVOKER AS SELECT 1"},
      {"plain security then copy grants", node(plain_security), "CREATE VIEW v SECURITY DEFINER COPY GRANTS AS SELECT 1"},
      {"materialized: copy grants first, no security", node(materialized_security),
       "CREATE MATERIALIZED VIEW v COPY GRANTS AS SELECT 1"},
      {"flags", node(flags), "CREATE TEMPORARY SECURE VIEW IF NOT EXISTS v AS SELECT 1"},
      {"lower keywords", node(mysql),
       "create algorithm=merge definer=`admin`@`%` sql security invoker or replace view v as SELECT 1", kNoDialect, true},
  });
}

TEST(ViewWriters, ColumnsAndClauses) {
  ast::CreateView columns = view();
  // The comment holds a quote to check escaping: it's becomes 'it''s'. The second column skips the
  // comment to show that options are written without one.
  columns.columns = {ast::ViewColumn{ident("a"), "it's"},
                     ast::ViewColumn{ident("b"), std::nullopt,
                                     list({node(ExpressionKind::Eq, ast::BinaryOp{var("description"), str("x")})})}};
  ast::CreateView schema = view();
  // A schema that is present but has no columns still prints "()", and it takes precedence over
  // `columns`, so the name "hidden" must not appear in the text.
  schema.schema = ast::Schema{std::nullopt, {}};
  schema.columns = {ast::ViewColumn{ident("hidden")}};
  // This pair differs only in `materialized`: the same key is dropped from the plain view and
  // written as KEY (k) in the materialized one.
  ast::CreateView keyed = view();
  keyed.unique_key = ast::UniqueKeyProperty{list({id("k")})};
  ast::CreateView keyed_materialized = keyed;
  keyed_materialized.materialized = true;
  ast::CreateView clauses = view();
  clauses.materialized = true;
  clauses.comment = "it's";
  clauses.tags = {{"owner", "o'brien"}};
  clauses.build = "IMMEDIATE";
  // With a kind present the schedule is written in full: method COMPLETE, kind SCHEDULE, then
  // EVERY 1 DAY.
  clauses.refresh = ast::RefreshTriggerProperty{"COMPLETE", "SCHEDULE", num("1"), "DAY", std::nullopt};
  // False is not the same as unset: it prints AUTO REFRESH NO, while the views that leave the
  // field alone print nothing for it.
  clauses.auto_refresh = false;
  // Stored without the leading WITH, which the writer adds.
  clauses.row_access_policy = "ROW ACCESS POLICY p ON (a)";
  ast::CreateView clickhouse = view();
  clickhouse.materialized = true;
  clickhouse.on_cluster = ast::OnCluster{var("c")};
  // The optional target has to hold a value before its name can be set through `->`.
  clickhouse.to_table.emplace();
  clickhouse.to_table->name = ident("dest");
  clickhouse.clickhouse_population = "POPULATE";
  ast::CreateView no_query = view();
  // An empty node of kind Null stands for a view without a query. AS then disappears and so does
  // the locking mode set below, while WITH NO SCHEMA BINDING is still written.
  no_query.query = Expression::empty(ExpressionKind::Null);
  no_query.locking_mode = "ROW";
  no_query.no_schema_binding = true;
  // The locking clause goes between AS and the query, and the parentheses around SELECT 1 come
  // from `query_parenthesized`, not from the query text.
  ast::CreateView locking = view();
  locking.locking_mode = "ROW";
  locking.locking_access = "ACCESS";
  locking.query_parenthesized = true;
  // The last case writes a refresh record on its own, without a view. Its kind is missing, so the
  // count, the unit and the final value are left out and one message reports it; the arguments
  // before that message are spelled out only because they are positional.
  run({
      {"columns with comment and options", node(columns),
       "CREATE VIEW v (a COMMENT 'it''s', b OPTIONS (description='x')) AS SELECT 1"},
      {"an empty schema hides the columns", node(schema), "CREATE VIEW v () AS SELECT 1"},
      {"unique key only when materialized", node(keyed), "CREATE VIEW v AS SELECT 1"},
      {"unique key", node(keyed_materialized), "CREATE MATERIALIZED VIEW v KEY (k) AS SELECT 1"},
      {"trailing clauses", node(clauses),
       "CREATE MATERIALIZED VIEW v WITH ROW ACCESS POLICY p ON (a) COMMENT='it''s' TAG (owner='o''brien') BUILD "
       "IMMEDIATE REFRESH COMPLETE ON SCHEDULE EVERY 1 DAY AUTO REFRESH NO AS SELECT 1"},
      {"clickhouse target table", node(clickhouse),
       "CREATE MATERIALIZED VIEW v ON CLUSTER c TO dest POPULATE AS SELECT 1"},
      {"no query", node(no_query), "CREATE VIEW v WITH NO SCHEMA BINDING"},
      {"locking before a parenthesized query", node(locking), "CREATE VIEW v AS LOCKING ROW FOR ACCESS (SELECT 1)"},
      {"refresh without kind", node(ast::RefreshTriggerProperty{"FAST", std::nullopt, num("1"), "DAY", var("x")}),
       "REFRESH FAST", kNoDialect, false, false, 1, false, {"REFRESH writes a schedule only after ON and its kind"}},
  });
}

}  // namespace
}  // namespace varilex

// Every statement of the benchmark corpus (TPC-H, TPC-DS, ClickBench) is
// qualified and annotated without a schema and with one, and qualifying the
// result again gives the same text. The schema is made from the statement itself: each
// table it reads, with the columns the statement names through that table
// (unqualified columns go to the first table), so that qualification meets
// known columns, joins and stars, not only unknown sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"
#include "tools/dev/corpus_location.h"

namespace varilex::optimizer::tests {
namespace {

namespace fs = std::filesystem;
using K = ExpressionKind;

// Only files in a clickbench directory are named after their dialect. A stem that names no dialect
// falls through to Spark like the other files.
DialectType corpus_dialect(const fs::path& p) {
  if (p.parent_path().filename() == "clickbench") {
    auto r = parse_dialect_type(p.stem().string());
    if (r.ok()) return *r;
  }
  return DialectType::Spark;
}

// Works in three walks whose order matters: CTE names first, then the tables that are not CTEs,
// then the columns, which need the finished alias map to find their table.
NamespaceSchema schema_from_statement(const Expression& statement, DialectType dialect) {
  std::map<std::string, std::string> path_of;  // alias or name -> table path
  std::vector<std::string> order;
  std::set<std::string> ctes;
  // CTE names are gathered from the whole statement regardless of scope, before any table is
  // looked at.
  DfsIter find_ctes(statement);
  while (const Expression* n = find_ctes.next())
    if (n->is(K::Cte)) ctes.insert(render_identifier(n->as<ast::Cte>().alias));
  DfsIter it(statement);
  while (const Expression* n = it.next()) {
    if (!n->is(K::Table)) continue;
    const auto& t = n->as<ast::TableRef>();
    std::string path = (t.catalog ? render_identifier(*t.catalog) + "." : "") +
                       (t.schema ? render_identifier(*t.schema) + "." : "") + render_identifier(t.name);
    // The whole path is compared, so with a CTE x the table x is left out but s.x stays.
    if (ctes.contains(path)) continue;
    // An alias seen again takes the later table, while the emplace below never replaces an entry.
    // FROM orders o files both o and orders under orders.
    path_of[t.alias ? t.alias->name : t.name.name] = path;
    path_of.emplace(t.name.name, path);
    // Keeps each path once in walk order; the front one receives the unqualified columns.
    if (std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
  }
  std::map<std::string, std::vector<std::string>> columns;
  DfsIter cols(statement);
  while (const Expression* n = cols.next()) {
    // Without a table there is nothing to file a column under, and order.front() below needs one.
    if (!n->is(K::Column) || order.empty()) continue;
    const auto& c = n->as<ast::Column>();
    if (c.name.name == "*") continue;
    std::string table = order.front();
    if (c.table) {
      auto found = path_of.find(c.table->name);
      // The qualifier is no table's name or alias as spelled, for instance a CTE or a derived
      // table, so its column belongs to no table here.
      if (found == path_of.end()) continue;
      table = found->second;
    }
    auto& list = columns[table];
    std::string name = render_identifier(c.name);
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  }
  NamespaceSchema schema(dialect, true);
  for (const auto& path : order) {
    std::vector<std::pair<std::string, ast::DataType>> typed;
    // Indexing creates an empty list for a table no column was filed under, so it is still added.
    // The statement tells no types, hence Unknown.
    for (const auto& c : columns[path]) typed.emplace_back(c, ast::DataType(ast::DataType::Tag::Unknown));
    (void)schema.schema_add_table(path, typed);
  }
  return schema;
}

// The qualified text, or the failure prefixed with "!". The qualified
// statement is annotated too: a query must come back with its columns.
std::string qualified_text(const Dialect& dialect, Expression statement, const SchemaLookup& schema) {
  auto q = rewrite_statement_for_analysis(std::move(statement), schema, dialect.dialect_type);
  if (!q.ok()) return "!" + q.error().message();
  // Annotation works on a copy, so the text below is generated from the qualified tree alone.
  Expression annotated(*q);
  // The annotation runs for every statement that qualifies; only a query has to return columns.
  if (annotate_statement_types(annotated, &schema, dialect.dialect_type).empty() && is_query(annotated))
    return "!annotation found no output column";
  auto text = generate_sql(dialect, *q);
  if (!text.ok()) return "!" + text.error().message;
  return *text;
}

TEST(QualifyCorpus, EveryStatementTwice) {
  const fs::path root = vantrel_corpus::corpus_dir();
  const std::string missing = vantrel_corpus::corpus_missing(root);
  ASSERT_TRUE(missing.empty()) << missing;
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".sql") files.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps the ten reported failures the same from
  // run to run.
  std::sort(files.begin(), files.end());
  std::size_t statements = 0, failures = 0;
  for (const fs::path& path : files) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const Dialect dialect = dialect_from_type(corpus_dialect(path));
    for (const std::string& sql : vantrel_corpus::split_statements(text.str())) {
      auto parsed = parse_sql(dialect, sql);
      if (!parsed.ok()) continue;  // the parser's own corpus test reports these
      for (const Expression& statement : *parsed) {
        ++statements;
        NamespaceSchema empty(dialect.dialect_type, true);
        NamespaceSchema derived = schema_from_statement(statement, dialect.dialect_type);
        for (const SchemaLookup* schema : {static_cast<const SchemaLookup*>(&empty),
                                           static_cast<const SchemaLookup*>(&derived)}) {
          // The statement is passed by value, so both schemas start from the same parsed tree.
          std::string once = qualified_text(dialect, statement, *schema);
          std::string twice = once;
          if (!once.starts_with("!")) {
            auto again = parse_sql(dialect, once);
            // The second pass uses the same schema and needs exactly one statement back; otherwise
            // the "!" text differs from once and counts as a failure.
            twice = again.ok() && again->size() == 1 ? qualified_text(dialect, std::move((*again)[0]), *schema)
                                                     : "!does not parse back: " + once;
          }
          // A failed first pass leaves twice equal to once, so it needs its own test.
          if (once.starts_with("!") || twice != once) {
            if (++failures <= 10) {
              std::size_t at = 0;
              while (at < once.size() && at < twice.size() && once[at] == twice[at]) ++at;
              // Starts 150 bytes before the first difference, without wrapping below zero: at 400
              // shows from 250, at 40 from 0. It never passes the end of either text, which substr
              // requires.
              std::size_t from = at > 150 ? at - 150 : 0;
              ADD_FAILURE() << path.filename() << (schema == &empty ? " (no schema)" : " (schema)") << ": "
                            << sql.substr(0, 120) << "\n  once:  ..." << once.substr(from, 300)
                            << "\n  twice: ..." << twice.substr(from, 300);
            }
          }
        }
      }
    }
  }
  // Guards against passing with no failures because hardly anything was found or parsed.
  EXPECT_GT(statements, 100u);
  // Failures count per schema, so one statement can add two.
  EXPECT_EQ(failures, 0u) << "of " << statements << " statements";
}

}  // namespace
}  // namespace varilex::optimizer::tests

// Source aliasing cases (cases/aliasing.cases): the statement after
// alias_query_sources, written back in the case's dialect. Options:
//   rename, tables, subqueries, unwrap      the rewrite's switches
//   default_schema=S, default_catalog=C, prefix=P   defaults and the prefix
// With the option `qualifiers=NAME,NAME:NEW` the case runs
// rename_column_qualifiers instead, pointing the listed qualifiers at NEW.
#include <gtest/gtest.h>

#include <sstream>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/qualify/source_aliases.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

// Returns failures as text in place of the SQL, so a case that does not parse or generate shows up
// as a mismatch against its expected text, with the message in it.
std::string run(const Case& c) {
  const Dialect dialect = dialect_from_type(c.dialect);
  auto parsed = parse_sql(dialect, c.sql);
  if (!parsed.ok()) return "parse error: " + parsed.error().message;
  // Only the first statement of the case is rewritten and compared; any after it are dropped.
  Expression statement = std::move((*parsed)[0]);
  if (auto q = c.options.find("qualifiers"); q != c.options.end()) {
    std::string spec = q->second;
    std::size_t colon = spec.find(':');
    std::vector<std::string> names;
    // For `a,b:n` the names are a and b and the replacement is n. The colon is required: without
    // one, the whole text would serve both as the list and as the new name.
    std::stringstream list(spec.substr(0, colon));
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    ast::Identifier replacement;
    replacement.name = spec.substr(colon + 1);
    rename_column_qualifiers(statement, names, replacement, c.dialect);
  } else {
    SourceAliasOptions options;
    options.dialect = c.dialect;
    // The switches count by presence alone, whatever value is written: `rename=0` still turns
    // renaming on.
    options.rename_sources = c.options.contains("rename");
    options.alias_tables = c.options.contains("tables");
    options.alias_subqueries = c.options.contains("subqueries");
    options.unwrap_star_set_operations = c.options.contains("unwrap");
    // An option the case leaves out keeps the default of SourceAliasOptions.
    if (auto p = c.options.find("prefix"); p != c.options.end()) options.prefix = p->second;
    if (auto s = c.options.find("default_schema"); s != c.options.end()) options.default_schema = s->second;
    if (auto k = c.options.find("default_catalog"); k != c.options.end()) options.default_catalog = k->second;
    statement = alias_query_sources(std::move(statement), options);
  }
  auto text = generate_sql(dialect, statement);
  return text.ok() ? *text : "generate error: " + text.error().message;
}

TEST(AliasingCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/aliasing.cases", problems);
  // A problem in the case file fails the test without ending it, so the cases that were read still
  // run.
  for (const auto& p : problems) ADD_FAILURE() << p;
  // Without this, an empty list would pass with nothing compared.
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

}  // namespace
}  // namespace varilex::optimizer::tests

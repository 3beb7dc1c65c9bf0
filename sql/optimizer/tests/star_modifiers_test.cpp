// Whether a projection is a star with names in its EXCEPT, REPLACE or
// RENAME lists, told directly and by the map of those names, which must
// agree: the analysis asks the first where the qualification builds the
// second.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/qualify/star_modifiers.h"

namespace varilex::optimizer::tests {
namespace {

using K = ExpressionKind;

ast::Identifier name(const std::string& text) {
  ast::Identifier id;
  id.name = text;
  return id;
}

Expression column(const std::string& text) {
  ast::Column c;
  c.name = name(text);
  return Expression::make(K::Column, std::move(c));
}

Expression star(const std::function<void(ast::Star&)>& lists) {
  ast::Star s;
  lists(s);
  return Expression::make(K::Star, std::move(s));
}

Expression annotated(Expression inner) {
  ast::Annotated a;
  a.this_ = std::move(inner);
  return Expression::make(K::Annotated, std::move(a));
}

struct StarCase {
  std::string what;
  Expression projection;
  bool lists;
};

TEST(StarModifiers, HasModifiersAsTheListsTell) {
  std::vector<StarCase> cases;
  cases.push_back({"a bare star", star([](ast::Star&) {}), false});
  cases.push_back({"a qualified star", star([](ast::Star& s) { s.table = name("t"); }), false});
  cases.push_back({"EXCEPT (a)", star([](ast::Star& s) { s.except.emplace().push_back(name("a")); }), true});
  cases.push_back({"an EXCEPT list without names", star([](ast::Star& s) { s.except.emplace(); }), false});
  cases.push_back({"REPLACE (x AS a)", star([](ast::Star& s) {
                     ast::Alias a;
                     a.this_ = column("x");
                     a.alias = name("a");
                     s.replace.emplace().push_back(std::move(a));
                   }),
                   true});
  cases.push_back({"RENAME (a AS b)",
                   star([](ast::Star& s) { s.rename.emplace().emplace_back(name("a"), name("b")); }), true});
  cases.push_back({"EXCEPT (a) under a comment wrapper",
                   annotated(star([](ast::Star& s) { s.except.emplace().push_back(name("a")); })), true});
  cases.push_back({"a column named *", column("*"), false});
  cases.push_back({"a plain column", column("a"), false});
  for (const StarCase& c : cases) {
    EXPECT_EQ(has_star_modifiers(c.projection), c.lists) << c.what;
    EXPECT_EQ(StarModifiers(c.projection, DialectType::BigQuery).any(), c.lists) << c.what;
  }
}

ast::Identifier quoted(const std::string& text) {
  ast::Identifier id = name(text);
  id.quoted = true;
  return id;
}

struct RenameCase {
  std::string what;
  DialectType dialect;
  Expression projection;
  // A match key, as the caller has it.
  std::string key;
  // The old name of the column the star gives under `key`; empty for none.
  std::string from;
};

// A RENAME target is found by its match key, whatever source the old name
// names; other lists' names and the old names are no targets.
TEST(StarModifiers, RenamedToFindsTheColumnARenameGivesTheName) {
  auto renames = [](std::vector<std::pair<ast::Identifier, ast::Identifier>> pairs, bool qualified = false) {
    return star([pairs = std::move(pairs), qualified](ast::Star& s) {
      s.rename.emplace(pairs);
      if (qualified) s.rename_tables.assign(pairs.size(), {name("t")});
    });
  };
  std::vector<RenameCase> cases;
  cases.push_back({"the target", DialectType::BigQuery, renames({{name("a"), name("b")}}), "b", "a"});
  cases.push_back({"the old name", DialectType::BigQuery, renames({{name("a"), name("b")}}), "a", ""});
  cases.push_back({"the first of two renames to one name", DialectType::BigQuery,
                   renames({{name("a"), name("b")}, {name("c"), name("b")}}), "b", "a"});
  cases.push_back({"a rename naming its source", DialectType::DuckDB, renames({{name("a"), name("b")}}, true), "b",
                   "a"});
  cases.push_back({"an EXCEPT name", DialectType::BigQuery,
                   star([](ast::Star& s) { s.except.emplace().push_back(name("b")); }), "b", ""});
  // Snowflake folds a plain b to B and keeps a quoted "b" as written.
  cases.push_back({"a quoted target by its own key", DialectType::Snowflake, renames({{name("a"), quoted("b")}}),
                   "b", "a"});
  cases.push_back({"a quoted target by a plain name's key", DialectType::Snowflake,
                   renames({{name("a"), quoted("b")}}), "B", ""});
  cases.push_back({"a plain target by its folded key", DialectType::Snowflake, renames({{name("a"), name("b")}}),
                   "B", "a"});
  for (const RenameCase& c : cases) {
    StarModifiers mods(c.projection, c.dialect);
    const ast::Identifier* from = mods.renamed_to(c.key);
    EXPECT_EQ(from != nullptr ? from->name : std::string(), c.from) << c.what;
    // Asking marks no name as matched.
    EXPECT_EQ(mods.settled(), !mods.any()) << c.what;
  }
}

}  // namespace
}  // namespace varilex::optimizer::tests

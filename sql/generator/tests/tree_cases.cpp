/*
 * Small builders wrap a text or flag into leaf nodes, and `run` sends each hand-built tree through
 * a generator of its own and compares the outcome. A fresh config per case keeps one case's
 * settings from reaching the next.
 */
#include "sql/generator/tests/tree_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "sql/core/error.h"
#include "sql/generator/generator.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex::tree_cases {

ast::Identifier ident(std::string name, bool quoted) { return ast::Identifier{std::move(name), quoted, {}, std::nullopt}; }

Expression id(std::string name, bool quoted) { return Expression::make(ExpressionKind::Identifier, ident(std::move(name), quoted)); }

Expression var(std::string text) { return Expression::make(ExpressionKind::Var, ast::Var{std::move(text)}); }

Expression str(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
}

Expression num(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{std::move(text)}));
}

Expression boolean(bool value) { return Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{value}); }

void run(const std::vector<Case>& cases) {
  std::size_t pending = 0;
  for (const Case& c : cases) {
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = c.target;
    config->upper_keywords = !c.lower;
    config->pretty = c.pretty;
    config->unsupported_level = c.level;
    // Runs after the fields above are copied, so a hook can override them, and before the
    // generator is built from the config.
    if (c.settings) c.settings(*config);
    Generator g(config);
    auto text = generate(g, c.tree);
    // Tested ahead of `c.error`, so a missing writer counts as pending even in a case that expects
    // some other error.
    if (!text.ok() && text.error().message.rfind("no writer yet for ", 0) == 0) {
      ++pending;
      continue;
    }
    if (c.error) {
      // A failed ASSERT returns from `run`, which skips the remaining cases and the pending count;
      // a failed EXPECT lets the loop go on.
      ASSERT_FALSE(text.ok()) << c.what << ": expected the error " << c.expected << " but wrote " << *text;
      EXPECT_EQ(to_string(text.error()), c.expected) << c.what;
      continue;
    }
    ASSERT_TRUE(text.ok()) << c.what << ": " << to_string(text.error());
    EXPECT_EQ(*text, c.expected) << c.what;
    EXPECT_EQ(g.unsupported_messages, c.messages) << c.what;
  }
  if (pending != 0) std::printf("%zu of %zu tree cases wait for a writer still to come\n", pending, cases.size());
}

}  // namespace varilex::tree_cases

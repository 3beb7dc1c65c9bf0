// Glob matching in both settings, and the patterns the compiler refuses.
#include <gtest/gtest.h>

#include "sql/support/glob.h"

namespace vantrel {
namespace {

constexpr GlobSettings kDefault{};
// Both options are turned against kDefault: here `*`, `?` and a negated class such as `[!x]` stop
// at "/", and a backslash stands for itself.
constexpr GlobSettings kPaths{.literal_separator = true, .backslash_escape = false};

struct MatchCase {
  const char* pattern;
  const char* path;
  bool in_default;  // expected with `*` crossing "/" and backslash escapes
  bool in_paths;    // expected with literal separators and plain backslashes
};

TEST(Glob, MatchesInBothSettings) {
  const MatchCase cases[] = {
      {"a.sql", "a.sql", true, true},
      {"a.sql", "A.sql", false, false},
      {"a.sql", "a.sqlx", false, false},
      {"*.sql", "a.sql", true, true},
      {"*.sql", ".sql", true, true},
      {"*.sql", "models/a.sql", true, false},
      {"models/*.sql", "models/a.sql", true, true},
      {"models/*.sql", "models/staging/a.sql", true, false},
      {"models/?.sql", "models/a.sql", true, true},
      {"models/?.sql", "models/ab.sql", false, false},
      {"a?b", "a/b", true, false},
      {"?", "\xc3\xa9", true, true},  // one character, two bytes
      {"**", "", true, true},
      {"**", "a/b/c.sql", true, true},
      {"**/a.sql", "a.sql", true, true},
      {"**/a.sql", "x/y/a.sql", true, true},
      {"**/a.sql", "xa.sql", false, false},
      {"models/**", "models/a/b.sql", true, true},
      {"models/**", "models", false, false},
      {"models/**", "modelsx/a", false, false},
      {"models/**/a.sql", "models/a.sql", true, true},
      {"models/**/a.sql", "models/x/y/a.sql", true, true},
      {"models/**/a.sql", "models/xa.sql", false, false},
      {"models/**/x_*.sql", "models/p/q/x_1.sql", true, true},
      {"a**b", "a/x/b", true, false},  // not a whole component: one star
      {"[ab].sql", "b.sql", true, true},
      {"[ab].sql", "c.sql", false, false},
      {"[a-c]x", "bx", true, true},
      {"[!a]x", "bx", true, true},
      {"[^a]x", "ax", false, false},
      {"a[!x]b", "a/b", true, false},
      {"[]]", "]", true, true},
      {"[!]]", "a", true, true},
      {"[a-]", "-", true, true},
      {"{a,b}.sql", "b.sql", true, true},
      {"{a,b}.sql", "c.sql", false, false},
      {"{models/*,seeds}/x", "seeds/x", true, true},
      {"{models/*,seeds}/x", "models/a/b/x", true, false},
      {"{,x}a", "a", true, true},
      {"a,b", "a,b", true, true},
      {"a\\*", "a*", true, false},
      {"a\\*", "ab", false, false},
      {"a\\b", "a\\b", false, true},
      {"a\\b", "ab", true, false},
      {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
  };
  for (const MatchCase& c : cases) {
    auto d = Glob::compile(c.pattern, kDefault);
    auto p = Glob::compile(c.pattern, kPaths);
    // A failed ASSERT leaves the test, so the arrows below act on globs that did compile.
    ASSERT_TRUE(d.ok()) << c.pattern << ": " << d.error();
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error();
    EXPECT_EQ(d->matches(c.path), c.in_default) << c.pattern << " ~ " << c.path << " (default)";
    EXPECT_EQ(p->matches(c.path), c.in_paths) << c.pattern << " ~ " << c.path << " (paths)";
  }
}

TEST(Glob, RefusedPatterns) {
  struct Case {
    const char* pattern;
    GlobSettings settings;
    const char* message;
  };
  // Each message quotes the whole pattern before the reason. "[]" counts as unclosed because the
  // "]" just after "[" is a member, which leaves no bracket to end the class; "[]]" in the test
  // above is the closed form.
  const Case cases[] = {
      {"models/[a", kDefault, "error parsing glob 'models/[a': unclosed character class; missing ']'"},
      {"[", kPaths, "error parsing glob '[': unclosed character class; missing ']'"},
      {"[]", kDefault, "error parsing glob '[]': unclosed character class; missing ']'"},
      {"[z-a]", kDefault, "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"{a,b", kDefault, "error parsing glob '{a,b': unclosed alternate group; missing '}'"},
      {"a}", kDefault, "error parsing glob 'a}': unopened alternate group; missing '{'"},
      {"{a,{b}}", kDefault, "error parsing glob '{a,{b}}': nested alternate groups are not allowed"},
      {"a\\", kDefault, "error parsing glob 'a\\': dangling '\\'"},
  };
  for (const Case& c : cases) {
    auto g = Glob::compile(c.pattern, c.settings);
    ASSERT_FALSE(g.ok()) << c.pattern;
    EXPECT_EQ(g.error(), c.message);
  }
  // Without escapes a trailing backslash is an ordinary character.
  EXPECT_TRUE(Glob::compile("a\\", kPaths).ok());
}

TEST(Glob, KeepsItsPattern) {
  // Compiled without a settings argument. The text must come back exactly as it was given, with
  // its stars and separators.
  auto g = Glob::compile("models/**/*.sql");
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->pattern(), "models/**/*.sql");
}

}  // namespace
}  // namespace vantrel

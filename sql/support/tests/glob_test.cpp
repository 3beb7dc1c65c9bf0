// The two glob settings side by side: one line a case.
#include <gtest/gtest.h>

#include <string>

#include "sql/support/glob.h"

namespace vantrel {
namespace {

using Setting = GlobPattern::Setting;

struct MatchCase {
  const char* pattern;
  const char* path;
  bool by_default;          // Setting::Default
  bool separator_bound;     // Setting::SeparatorBound
};

TEST(Glob, MatchesInBothSettings) {
  const MatchCase cases[] = {
      {"models/*.sql", "models/a.sql", true, true},
      {"models/*.sql", "models/x/a.sql", true, false},
      {"models/?.sql", "models/a.sql", true, true},
      {"a?b", "a/b", true, false},
      {"models/**/x_*.sql", "models/x_1.sql", true, true},
      {"models/**/x_*.sql", "models/a/b/x_1.sql", true, true},
      {"models/**/x_*.sql", "models/a/b/y_1.sql", false, false},
      {"**/core.sql", "core.sql", true, true},
      {"**/core.sql", "mart/sub/core.sql", true, true},
      {"**", "any/depth/file", true, true},
      {"mart/**", "mart/a/b", true, true},
      {"mart/**", "mart", false, false},
      {"mart/**", "marts/a", false, false},
      {"a**b", "a/x/b", true, false},
      {"*.sql", "A.SQL", false, false},
      {"[ab].sql", "b.sql", true, true},
      {"[!ab].sql", "c.sql", true, true},
      {"[^ab].sql", "a.sql", false, false},
      {"[a-c]x", "bx", true, true},
      {"[]]x", "]x", true, true},
      {"[a-]x", "-x", true, true},
      {"a[/]b", "a/b", true, false},
      {"{staging,mart}/*.sql", "mart/a.sql", true, true},
      {"{staging,mart}/*.sql", "intermediate/a.sql", false, false},
      {"x{,_v2}.sql", "x.sql", true, true},
      {"a\\*b", "a*b", true, false},
      {"a\\*b", "a\\xb", false, true},
      {"caf\xc3\xa9?", "caf\xc3\xa9s", true, true},
      {"?", "\xc3\xa9", true, true},
      {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true, true},
      {"a,b", "a,b", true, true},
      {"", "", true, true},
      {"", "a", false, false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
    auto d = GlobPattern::compile(c.pattern, Setting::Default);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->matches(c.path), c.by_default);
    auto b = GlobPattern::compile(c.pattern, Setting::SeparatorBound);
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(b->matches(c.path), c.separator_bound);
  }
}

TEST(Glob, CompileErrors) {
  struct Case {
    const char* pattern;
    Setting setting;
    const char* expected;  // empty: compiles
  };
  const Case cases[] = {
      {"models/[a", Setting::Default, "error parsing glob 'models/[a': unclosed character class; missing ']'"},
      {"models/[a", Setting::SeparatorBound, "error parsing glob 'models/[a': unclosed character class; missing ']'"},
      {"[]", Setting::Default, "error parsing glob '[]': unclosed character class; missing ']'"},
      {"{a,b", Setting::Default,
       "error parsing glob '{a,b': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
      {"a}", Setting::Default,
       "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
      {"{a,{b}}", Setting::Default, "error parsing glob '{a,{b}}': nested alternate groups are not allowed"},
      {"[z-a]", Setting::Default, "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"a\\", Setting::Default, "error parsing glob 'a\\': dangling '\\'"},
      {"a\\", Setting::SeparatorBound, ""},
      {"\\[", Setting::Default, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto g = GlobPattern::compile(c.pattern, c.setting);
    if (*c.expected == '\0') {
      EXPECT_TRUE(g.ok()) << g.error();
    } else {
      ASSERT_FALSE(g.ok());
      EXPECT_EQ(g.error(), c.expected);
    }
  }
}

TEST(Glob, SetsMatchWhenAnyPatternDoes) {
  auto set = GlobSet::compile({"staging/*.sql", "mart/**"});
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_TRUE(set->matches("mart/x/y.sql"));
  EXPECT_TRUE(set->matches("staging/a.sql"));
  EXPECT_FALSE(set->matches("intermediate/a.sql"));
  auto bad = GlobSet::compile({"ok/*", "bad/[x"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "error parsing glob 'bad/[x': unclosed character class; missing ']'");
  auto none = GlobSet::compile({});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->matches("a"));
}

}  // namespace
}  // namespace vantrel

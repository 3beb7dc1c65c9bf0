// Repository paths, path patterns, the exact-suppression index and the order
// of findings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy/lifecycle/suppressions.h"

namespace vantrel::policy {
namespace {

// Both forms of the check run on the same table, so the predicate and the Result-returning form
// must agree on each path. Only whole segments of "." or ".." are refused, so "..." and ".hidden"
// pass. A drive prefix is one letter and a colon at the start: "C:/x" and "c:file" fail, while
// "1:x" and "ab:c" are ordinary names.
TEST(RepositoryPath, AcceptsOnlyRelativePosixText) {
  struct Case {
    // Held as std::string because one case has a NUL in the middle: as a C string it would end
    // after "a", which is an accepted path, and the expected refusal would not happen.
    std::string path;
    bool ok;
  };
  const Case cases[] = {
      {"models/a.sql", true},
      {"a", true},
      {"A", true},
      {"...", true},
      {".hidden", true},
      {"dir/file.sql", true},
      {"1:x", true},
      {"ab:c", true},
      {"", false},
      {"/models/a.sql", false},
      {"models//a.sql", false},
      {"models/", false},
      {"models\\a.sql", false},
      {"./models/a.sql", false},
      {"../models/a.sql", false},
      {"models/../a.sql", false},
      {"models/./a.sql", false},
      {"models/..", false},
      {"C:/x", false},
      {"c:file", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_repository_relative_path(c.path), c.ok) << c.path;
    auto r = require_repository_relative_path(c.path);
    EXPECT_EQ(r.ok(), c.ok) << c.path;
    if (!c.ok) {
      // The refused path is appended unchanged, so the empty path leaves a message that ends right
      // after the colon and space.
      EXPECT_EQ(r.error().to_string(), "path must be repository-relative POSIX text: " + c.path);
    }
  }
}

TEST(PathPattern, MatchesRepositoryPaths) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.sql", "a.sql", true},
      {"*.sql", "models/staging/a.sql", true},  // no "/": any depth
      {"a.sql", "models/a.sql", true},
      {"a.sql", "models/ba.sql", false},
      {"models/*.sql", "models/a.sql", true},
      {"models/*.sql", "models/staging/a.sql", false},
      {"models/**/*.sql", "models/staging/a.sql", true},
      {"**", "models/staging/a.sql", true},
      {"**", "a", true},
      {"models/?.sql", "models/a.sql", true},
      {"models/{a,b}.sql", "models/b.sql", true},
      {"models/[ab].sql", "models/c.sql", false},
      {"Models/*.sql", "models/a.sql", false},
  };
  for (const Case& c : cases) {
    auto g = compile_path_pattern(c.pattern);
    // ASSERT rather than EXPECT, since the next line reads the compiled value, which a failed
    // result does not have.
    ASSERT_TRUE(g.ok()) << c.pattern;
    EXPECT_EQ(g->matches(c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
}

TEST(PathPattern, RefusedPatternsNameThemselves) {
  // Not repository-relative, or not a glob the compiler takes.
  for (const char* p : {"models/", "/models/*.sql", "../x", "a//b", "models/[a", "{a,b", ""}) {
    auto g = compile_path_pattern(p);
    ASSERT_FALSE(g.ok()) << p;
    // A path that breaks the repository rule and a glob that does not compile give the same text,
    // so only the pattern itself tells the two apart.
    EXPECT_EQ(g.error().to_string(), std::string("invalid repository path pattern: ") + p);
  }
}

TEST(PathPatternSet, AnyMemberMatchesAndFirstFailureWins) {
  std::vector<std::string> patterns = {"models/*.sql", "seeds/**"};
  auto set = build_path_pattern_set(patterns);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->matches("models/a.sql"));
  EXPECT_TRUE(set->matches("seeds/x/y.csv"));
  EXPECT_FALSE(set->matches("macros/a.sql"));

  // No patterns is a valid set that matches nothing, not an error and not a match for everything.
  auto empty = build_path_pattern_set({});
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->matches("a.sql"));

  // Positions 1 and 2 are both invalid. The error names "bad/", so the earliest failure in list
  // order is reported, and the valid first pattern does not save the set.
  std::vector<std::string> bad = {"ok/*.sql", "bad/", "worse/[x"};
  auto refused = build_path_pattern_set(bad);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "invalid repository path pattern: bad/");
}

// Sets only the three fields the suppression look-ups vary; the rest keep their defaults. An
// absent selector is not the same as an empty one, hence the optional.
PolicyFinding finding(std::string code, std::string path, std::optional<std::string> selector = std::nullopt) {
  PolicyFinding f;
  f.code = std::move(code);
  f.path = std::move(path);
  f.selector = std::move(selector);
  return f;
}

TEST(PathSuppressions, OnlyTheRulesSetsAreTried) {
  PathSuppressions ps;
  std::vector<std::string> staging = {"models/staging/**"};
  std::vector<std::string> marts = {"marts/*.sql"};
  // The order of these two pushes fixes the positions that by_rule refers to: staging is 0 and
  // marts is 1. The results are dereferenced unchecked, so the patterns here must stay valid.
  ps.sets.push_back(*build_path_pattern_set(staging));
  ps.sets.push_back(*build_path_pattern_set(marts));
  ps.by_rule["VNTRSQL001"] = {0};
  // Two positions, not in ascending order: "marts/a.sql" matches through set 1 and
  // "models/staging/x/a.sql" through set 0, so one miss must not end the search.
  ps.by_rule["VNTRMODEL002"] = {1, 0};

  struct Case {
    const char* code;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"VNTRSQL001", "models/staging/a.sql", true},
      {"VNTRSQL001", "marts/a.sql", false},  // that set is not the rule's
      {"VNTRMODEL002", "marts/a.sql", true},
      {"VNTRMODEL002", "models/staging/x/a.sql", true},
      {"VNTRTEST003", "models/staging/a.sql", false},
  };
  for (const Case& c : cases) EXPECT_EQ(path_suppression_matches(ps, finding(c.code, c.path)), c.matches) << c.code;
  // With no sets and no rules, nothing is suppressed.
  EXPECT_FALSE(path_suppression_matches(PathSuppressions{}, finding("VNTRSQL001", "models/staging/a.sql")));
}

// The third value is the same throughout because no test here compares it.
Suppression exact(const char* rule, const char* path, std::optional<std::string> selector = std::nullopt) {
  return Suppression{rule, path, "reviewed", std::move(selector)};
}

// For one rule and path, a whole-path entry excludes any other entry, whichever comes first, while
// different selectors may stand side by side. Two whole-path entries count as overlapping;
// "duplicate" is kept for a repeated selector.
TEST(SuppressionIndex, RefusesOverlapsAndDuplicates) {
  struct Case {
    const char* name;
    std::vector<Suppression> list;
    const char* error;  // of the last entry; nullptr when all are taken
  };
  const Case cases[] = {
      {"whole then selector", {exact("R1", "a.sql"), exact("R1", "a.sql", "col")},
       "overlapping exact suppressions for R1 at a.sql"},
      {"selector then whole", {exact("R1", "a.sql", "col"), exact("R1", "a.sql")},
       "overlapping exact suppressions for R1 at a.sql"},
      {"whole twice", {exact("R1", "a.sql"), exact("R1", "a.sql")}, "overlapping exact suppressions for R1 at a.sql"},
      {"selector twice", {exact("R1", "a.sql", "col"), exact("R1", "a.sql", "col")},
       "duplicate exact suppression for R1 at a.sql"},
      {"two selectors", {exact("R1", "a.sql", "x"), exact("R1", "a.sql", "y")}, nullptr},
      {"other rule", {exact("R1", "a.sql"), exact("R2", "a.sql")}, nullptr},
      {"other path", {exact("R1", "a.sql"), exact("R1", "b.sql", "x")}, nullptr},
  };
  for (const Case& c : cases) {
    SuppressionIndex index;
    Status<PolicyError> last = ok_unit();
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      last = build_suppression_index(index, i, c.list[i]);
      // Only the last entry may be refused. A failure earlier would mean the case is not testing
      // the pair it names.
      if (i + 1 < c.list.size()) {
        ASSERT_TRUE(last.ok()) << c.name;
      }
    }
    if (c.error == nullptr) {
      EXPECT_TRUE(last.ok()) << c.name;
    } else {
      ASSERT_FALSE(last.ok()) << c.name;
      EXPECT_EQ(last.error().to_string(), c.error) << c.name;
    }
  }
}

TEST(SuppressionIndex, FindsTheCoveringSuppression) {
  SuppressionIndex index;
  // The places in this array, 0 to 3, are the positions the look-ups below must return.
  const Suppression list[] = {exact("R1", "a.sql"), exact("R1", "b.sql", "x"), exact("R1", "b.sql", "y"),
                              exact("R2", "a.sql", "x")};
  for (std::size_t i = 0; i < std::size(list); ++i) ASSERT_TRUE(build_suppression_index(index, i, list[i]).ok());

  struct Case {
    PolicyFinding f;
    std::optional<std::size_t> position;
  };
  const Case cases[] = {
      {finding("R1", "a.sql"), 0},
      {finding("R1", "a.sql", "anything"), 0},  // the whole path covers every selector
      {finding("R1", "b.sql", "y"), 2},
      {finding("R1", "b.sql"), std::nullopt},  // no selector: only a whole-path suppression matches
      {finding("R1", "b.sql", "z"), std::nullopt},
      {finding("R2", "a.sql"), std::nullopt},
      {finding("R2", "a.sql", "x"), 3},
      {finding("R3", "a.sql"), std::nullopt},
      {finding("R1", "c.sql"), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_exact_suppression(index, c.f), c.position) << c.f.code << " " << c.f.path;
}

// The keys are path, line, column, then code, with an absent line or column before any number.
TEST(FindingOrder, SortsByEachKeyInTurn) {
  auto f = [](const char* path, std::optional<std::uint32_t> line, std::optional<std::uint32_t> column,
              const char* code) {
    PolicyFinding x = finding(code, path);
    x.line = line;
    x.column = column;
    x.message = "m";
    return x;
  };
  // Listed out of order on purpose. "a.sq" is a prefix of "a.sql", so it comes first although its
  // line is 9.
  std::vector<PolicyFinding> in = {
      f("b.sql", 1, 1, "R1"),      f("a.sql", 3, 1, "R1"),  f("a.sql", std::nullopt, std::nullopt, "R1"),
      f("a.sql", 3, std::nullopt, "R1"), f("a.sql", 2, 9, "R2"), f("a.sql", 2, 9, "R1"),
      f("a.sq", 9, 9, "R9"),
  };
  std::vector<PolicyFinding> sorted = sort_findings(in);
  std::vector<std::string> got;
  // Each finding becomes one string, with "-" for an absent number, so a single comparison checks
  // the whole order.
  for (const PolicyFinding& x : sorted)
    got.push_back(x.path + ":" + (x.line ? std::to_string(*x.line) : "-") + ":" +
                  (x.column ? std::to_string(*x.column) : "-") + ":" + x.code);
  EXPECT_EQ(got, (std::vector<std::string>{"a.sq:9:9:R9", "a.sql:-:-:R1", "a.sql:2:9:R1", "a.sql:2:9:R2",
                                           "a.sql:3:-:R1", "a.sql:3:1:R1", "b.sql:1:1:R1"}));
  EXPECT_EQ(in[0].path, "b.sql");  // the input is left as it was
}

// Each pair differs in one field only, so that field alone must decide. An empty selector sorts
// after an absent one. "B" (0x42) precedes "a" (0x61) because bytes are compared, not letters. The
// byte 0xC3 must follow "z" (0x7A); read as a signed char it would be negative and come first.
TEST(FindingOrder, LaterKeysDecideTies) {
  PolicyFinding base = finding("R1", "a.sql");
  base.line = 1;
  base.message = "m";
  // The change is made to a copy, so base stays the same for every pair.
  auto with = [&](auto change) {
    PolicyFinding x = base;
    change(x);
    return x;
  };
  struct Case {
    const char* name;
    PolicyFinding lower, higher;
  };
  const Case cases[] = {
      {"selector absent first", base, with([](PolicyFinding& x) { x.selector = ""; })},
      {"selector bytes", with([](PolicyFinding& x) { x.selector = "a"; }),
       with([](PolicyFinding& x) { x.selector = "b"; })},
      {"message bytes", with([](PolicyFinding& x) { x.message = "B"; }),
       with([](PolicyFinding& x) { x.message = "a"; })},
      {"remediation absent first", base, with([](PolicyFinding& x) { x.remediation = "r"; })},
      {"flagged last", base, with([](PolicyFinding& x) { x.flagged = true; })},
      {"path bytes are unsigned", with([](PolicyFinding& x) { x.path = "z"; }),
       with([](PolicyFinding& x) { x.path = "\xc3\xa9"; })},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(compare_findings(c.lower, c.higher) < 0) << c.name;
    // The reversed call must give the opposite sign; a comparison that broke this would not be a
    // valid sort order.
    EXPECT_TRUE(compare_findings(c.higher, c.lower) > 0) << c.name;
  }
  EXPECT_TRUE(compare_findings(base, base) == 0);
}

TEST(FindingCounts, CountsFlagsAndPassesValuesThrough) {
  // Three default findings, which start unflagged; flagging one gives the counts 2 and 1.
  std::vector<PolicyFinding> list(3);
  list[1].flagged = true;
  // 7 and 9 differ from each other and from both counts, so swapped or recomputed values would
  // show.
  FindingCounts c = finding_counts(list, 7, 9);
  EXPECT_EQ(c.unflagged, 2u);
  EXPECT_EQ(c.flagged, 1u);
  EXPECT_EQ(c.x, 7u);
  EXPECT_EQ(c.y, 9u);
  FindingCounts none = finding_counts({}, 0, 0);
  EXPECT_EQ(none.unflagged + none.flagged, 0u);
}

}  // namespace
}  // namespace vantrel::policy

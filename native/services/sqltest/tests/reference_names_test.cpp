/*
 * Runs table cases through classify_reference_name and resolve_test_dependencies. The name and the
 * SQL are judged independently, so a case can be a mock without the empty fixture, or the reverse.
 * The dependency test reads results back through pointers into its own map, which has to outlive
 * them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "native/services/sqltest/test_scan.h"

namespace vantrel::sqltest {
namespace {

struct NameCase {
  std::string name;
  std::string sql;
  bool mock_reference;
  bool empty_fixture;
};

TEST(ClassifyReferenceName, Cases) {
  const std::vector<NameCase> cases = {
      {"__ref__orders", "select 1", true, false},
      {"__source__raw", "SELECT * FROM __empty_fixture()", true, true},
      {"__seed__s", "select * from __EMPTY_FIXTURE ( ) -- none", true, true},
      {"__dbt_ref__pkg__m", "", true, false},
      {"__table_fn__f", "select * from __empty_fixture() where 1 = 1", true, false},
      // A prefix alone names nothing.
      {"__ref__", "SELECT * FROM __empty_fixture()", false, true},
      {"__expected__x", "select 1", false, false},
      {"ref__x", "select 1", false, false},
      {"__REF__x", "select 1", false, false},
      // An unterminated comment cannot be scanned: not the empty fixture.
      {"helper", "SELECT * FROM __empty_fixture() /* open", false, false},
  };
  for (const NameCase& c : cases) {
    ReferenceNameClass got = classify_reference_name(c.name, c.sql);
    EXPECT_EQ(got.mock_reference, c.mock_reference) << c.name;
    EXPECT_EQ(got.empty_fixture, c.empty_fixture) << c.sql;
  }
}

TEST(ResolveTestDependencies, KnownInOrderElseTheTestIsNamed) {
  const std::map<std::string, int> known = {{"a", 1}, {"b", 2}};
  // A repeated name is not collapsed: "b", "a", "b" gives three pointers, the first and last to
  // the same element, hence the values 2, 1, 2.
  auto found = resolve_test_dependencies({"b", "a", "b"}, "t1", known);
  ASSERT_TRUE(found.ok());
  std::vector<int> values;
  for (const int* v : found.value()) values.push_back(*v);
  EXPECT_EQ(values, (std::vector<int>{2, 1, 2}));
  EXPECT_TRUE(resolve_test_dependencies({}, "t1", known).value().empty());
  // Both "zz" and "also_missing" are unknown, but the lookup stops at the first. The message
  // carries only the test name t1, so it reads the same whichever one failed.
  auto missing = resolve_test_dependencies({"a", "zz", "also_missing"}, "t1", known);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "SQL test 't1' has an unknown dependency");
}

}  // namespace
}  // namespace vantrel::sqltest

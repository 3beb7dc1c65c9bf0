// Runs every case file of tests/cases: one test per file, one failure
// message per failing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sql/generator/tests/case_file.h"

namespace varilex::generator_tests {
namespace {

// Sorted because directory_iterator promises no order. Only the file names are kept, as the test
// parameter and the known list both use them without the directory.
std::vector<std::string> case_files() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(VANTREL_GENERATOR_CASES))
    if (entry.path().extension() == ".cases") out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class GeneratorCases : public ::testing::TestWithParam<std::string> {};

// Problems in either file are failures of their own and don't stop the well-formed cases from
// running.
TEST_P(GeneratorCases, EveryLineHolds) {
  std::vector<std::string> problems;
  const std::string path = std::string(VANTREL_GENERATOR_CASES) + "/" + GetParam();
  const auto cases = read_case_file(path, problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  EXPECT_FALSE(cases.empty()) << path << " holds no case";
  std::vector<std::string> list_problems;
  std::vector<KnownCase> known = read_known_cases("case", list_problems);
  for (const auto& p : list_problems) ADD_FAILURE() << p;
  std::size_t pending = 0;
  for (const auto& c : cases) {
    const Outcome o = run_case(c);
    const std::string where = c.file + ":" + std::to_string(c.line) + ": " + c.sql;
    // A row known to fail is reported, not failed, while it still fails.
    if (KnownCase* k = known_case(known, {GetParam(), c.head + ": " + c.sql}); k != nullptr) {
      // The conditions under which the row would pass: it parses, isn't pending, fails exactly
      // when an error is expected, and gives the expected text. If it holds, seen stays 0 and the
      // stale check below reports the row.
      const bool holds = o.parsed && !o.pending && o.failed == c.expects_error && o.text == c.expected;
      if (!holds) {
        ++k->seen;
        std::printf("  known: %s (%s)\n  wrote: %s\n", where.c_str(), k->reason.c_str(), o.text.c_str());
      }
      continue;
    }
    // This fails even a "==!" row, whose expected error has to come from writing, not from
    // parsing.
    if (!o.parsed) {
      ADD_FAILURE() << where << "\n  does not parse: " << o.text;
      continue;
    }
    if (o.pending) {
      ++pending;
      continue;
    }
    if (c.expects_error) {
      EXPECT_TRUE(o.failed) << where << "\n  expected the error: " << c.expected << "\n  but wrote: " << o.text;
      // Without this guard a wrong outcome would be reported twice, the second time as a mere
      // difference in text.
      if (o.failed) {
        EXPECT_EQ(o.text, c.expected) << where;
      }
    } else {
      EXPECT_FALSE(o.failed) << where << "\n  failed: " << o.text;
      if (!o.failed) {
        EXPECT_EQ(o.text, c.expected) << where;
        EXPECT_EQ(o.readback_fault, "") << where << "\n  wrote: " << o.text;
      }
    }
  }
  // The list covers all case files but this test ran only one, so rows of the others are marked
  // seen to keep them from looking stale.
  for (auto& k : known)
    if (k.fields[0] != GetParam()) ++k.seen;  // another file's row
  for (const auto& stale : stale_known_cases(known)) ADD_FAILURE() << stale;
  if (pending != 0) std::printf("%s: %zu of %zu cases wait for a writer still to come\n", GetParam().c_str(), pending, cases.size());
  RecordProperty("pending", static_cast<int>(pending));
}

INSTANTIATE_TEST_SUITE_P(Files, GeneratorCases, ::testing::ValuesIn(case_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names: "a-b.cases" becomes "a_b". The names must also differ from
                           // file to file.
                           std::string name = info.param.substr(0, info.param.find('.'));
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace varilex::generator_tests

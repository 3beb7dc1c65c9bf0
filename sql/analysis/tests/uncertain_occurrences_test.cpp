// The record of uncertain column occurrences: found by span whether or not
// it was sorted yet, the later record of a span holding over the earlier.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/analysis/analysis_internal.h"

namespace varilex::analysis {
namespace {

using Key = UncertainOccurrences::Key;

struct Record {
  Key key;
  std::uint8_t value;
};

struct Probe {
  Key key;
  std::optional<std::uint8_t> expected;
};

struct OccurrenceCase {
  const char* name;
  std::vector<Record> records;
  std::vector<Probe> probes;
};

std::optional<std::uint8_t> look_up(const UncertainOccurrences& o, Key key) {
  const std::uint8_t* found = o.find(key);
  EXPECT_EQ(o.contains(key), found != nullptr);
  return found != nullptr ? std::optional<std::uint8_t>(*found) : std::nullopt;
}

TEST(UncertainOccurrences, FindsTheLastRecordOfASpanBeforeAndAfterSealing) {
  const std::vector<OccurrenceCase> cases = {
      {"in text order", {{{0, 3}, 2}, {{5, 9}, 1}, {{12, 14}, 2}},
       {{{0, 3}, 2}, {{5, 9}, 1}, {{12, 14}, 2}, {{5, 8}, std::nullopt}, {{20, 21}, std::nullopt}}},
      // A nested scope's columns come after the enclosing scope's later ones.
      {"out of order", {{{30, 33}, 1}, {{4, 7}, 2}, {{18, 20}, 1}, {{1, 2}, 2}},
       {{{1, 2}, 2}, {{4, 7}, 2}, {{18, 20}, 1}, {{30, 33}, 1}, {{0, 0}, std::nullopt}}},
      // Same start, other end: a different occurrence.
      {"shared start", {{{5, 9}, 2}, {{5, 7}, 1}}, {{{5, 7}, 1}, {{5, 9}, 2}, {{5, 8}, std::nullopt}}},
      // A span met again takes the later answer, whichever it is.
      {"span met again", {{{8, 10}, 1}, {{2, 4}, 2}, {{8, 10}, 2}, {{2, 4}, 1}},
       {{{8, 10}, 2}, {{2, 4}, 1}}},
      {"met again next to itself", {{{3, 6}, 2}, {{3, 6}, 1}}, {{{3, 6}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UncertainOccurrences o;
    EXPECT_TRUE(o.empty());
    for (const auto& r : c.records) o.record(r.key, r.value);
    EXPECT_FALSE(o.empty());
    for (const auto& p : c.probes) EXPECT_EQ(look_up(o, p.key), p.expected) << p.key.first << "-" << p.key.second;
    o.seal();
    for (const auto& p : c.probes) EXPECT_EQ(look_up(o, p.key), p.expected) << p.key.first << "-" << p.key.second;
  }
}

TEST(UncertainOccurrences, EmptyFindsNothing) {
  UncertainOccurrences o;
  o.seal();
  EXPECT_TRUE(o.empty());
  EXPECT_FALSE(o.contains({0, 1}));
}

}  // namespace
}  // namespace varilex::analysis

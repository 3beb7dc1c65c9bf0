/*
 * Checks the shared text helpers with tables of inputs and expected results, each table run by one
 * loop that prints the failing input. The stem table groups several names per case because
 * numbering depends on what was asked for before; the compacting and comparison cases stand alone.
 * The comparison test also relies on the compacting function to prepare its model text.
 */
#include "native/services/headers/shared_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::headers {
namespace {

// Names asked for in one rendering, each with the stem expected back.
struct StemCase {
  // Order matters: each name is looked up with the counts left by the names before it.
  std::vector<std::pair<std::string, std::string>> uses;
};

TEST(UniqueIdentifierStem, StemsWithinOneRendering) {
  const std::vector<StemCase> cases = {
      {{{"a b", "a_b"}, {"a-b", "a_b_2"}, {"a  b", "a_b_3"}}},
      {{{"a_-b", "a__b"}}},
      {{{"Orders (EU)", "orders_eu"}}},
      {{{"2024 sales", "model_2024_sales"}}},
      {{{"!!!", "model"}, {"???", "model_2"}, {"", "model_3"}}},
      {{{"__x__", "x"}}},
      {{{"caf\xC3\xA9 bar", "caf_bar"}, {"\xE2\x9C\x93x", "x"}}},
      {{{"A1_B2", "a1_b2"}}},
  };
  for (const StemCase& c : cases) {
    // A fresh map per case restarts the numbering. Shared across cases, the second one that yields
    // "x" would get "x_2".
    StemUses used;
    for (const auto& [name, expected] : c.uses) EXPECT_EQ(unique_identifier_stem(used, name), expected) << name;
  }
}

struct CompactCase {
  std::string sql;
  std::uint32_t flags;
  std::string expected;
};

TEST(CompactSqlText, DropsWhiteSpaceAndCommentsAndLowerCases) {
  const std::vector<CompactCase> cases = {
      {"SELECT a -- note\nFROM /* t */ T", 0, "selectafromt"},
      {"SELECT a /* never closed", 0, "selecta"},
      {"SELECT a -- no line feed", 0, "selecta"},
      {"SELECT 'A B'\t\f\r\n", 0, "select'a b'"},
      {"'it''s A' x", 0, "'it''s a'x"},
      {"'AB c", 0, "'ab c"},
      {"/*/ x", 0, ""},
      // A backslash escapes only where the dialect says so.
      {"'a\\' b'", 0, "'a\\'b'"},
      {"'a\\' b'", kSingleQuoteBackslashBit, "'a\\' b'"},
      {"\"a\\\" b\"", kSingleQuoteBackslashBit, "\"a\\\"b\""},
      {"\"a\\\" b\"", kDoubleQuoteBackslashBit, "\"a\\\" b\""},
      // Backticks quote only for dialects that quote identifiers with them.
      {"`A B`", 0, "`ab`"},
      {"`A B`", kBacktickQuotesBit, "`a b`"},
      {"a\vb", 0, "a\vb"},
  };
  for (const CompactCase& c : cases) EXPECT_EQ(compact_sql_text(c.sql, c.flags), c.expected) << c.sql;
}

struct ProbeCase {
  // Holds a view of the compacted model text, so that string must outlive the case table.
  NumericComparisonProbe probe;
  bool expected;
};

TEST(NumericComparisonIsReportable, Cases) {
  const std::string model = compact_sql_text("SELECT * FROM t WHERE amount > 10 AND id_10 = 7", 0);
  // `appears` is left unset throughout, so each case that gets past the literal check runs the
  // real search. The rows with literals -1, 0 and 1 keep an expression that does occur and a name
  // without a matching suffix, so only the literal can make them false. The last row has an empty
  // expression, which is found at position 0.
  const std::vector<ProbeCase> cases = {
      {{std::nullopt, model, "amount > 10", "10", 0, false, std::nullopt}, true},
      {{std::nullopt, model, "AMOUNT>10", "10", 0, false, std::nullopt}, true},
      {{std::nullopt, model, "amount > 11", "11", 0, false, std::nullopt}, false},
      {{"x", model, "amount > 10", "-1", 0, true, std::nullopt}, false},
      {{"x", model, "amount > 10", "0", 0, true, std::nullopt}, false},
      {{"x", model, "amount > 10", "1", 0, true, std::nullopt}, false},
      {{"limit_10", model, "amount > 10", "10", 0, true, std::nullopt}, false},
      {{"limit_10", model, "amount > 10", "10", 0, false, std::nullopt}, true},
      {{"limit10", model, "amount > 10", "10", 0, true, std::nullopt}, true},
      {{"x", model, "", "5", 0, false, std::nullopt}, true},
  };
  for (const ProbeCase& c : cases)
    EXPECT_EQ(numeric_comparison_is_reportable(c.probe), c.expected)
        << c.probe.expression << " / " << c.probe.literal << " / " << c.probe.name.value_or("-");
}

TEST(TextTypeName, IsText) { EXPECT_EQ(text_type_name(), "TEXT"); }

}  // namespace
}  // namespace vantrel::headers

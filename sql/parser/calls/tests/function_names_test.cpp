// The function-name tables: alias targets, parse classes with their aliases,
// families, categories, the names written without parentheses and the
// aggregate names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/grammar.h"
#include "sql/tokens/word.h"

namespace varilex {
namespace {

// Pins the lookup tables that decide how a function name is parsed. A name is first resolved from
// alias to canonical spelling, and the canonical name then selects the parse class, family,
// category and typed row; function_name_info gathers these answers in one lookup. The single-table
// lookups for aliases, classes and categories expect upper case, whereas function_name_info,
// niladic_function_name and the aggregate test accept any letter case. The tests compare the
// combined lookup with the separate ones, so a change to one table that the other path misses
// shows up here.
TEST(FunctionNames, AliasTargets) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"LCASE", "LOWER"},   {"EVERY", "BOOL_AND"}, {"IFF", "IF"},       {"TIMESTAMPDIFF", "DATEDIFF"},
      {"COUNTIF", "COUNT_IF"}, {"LOWER", "LOWER"},  {"lcase", "lcase"},  {"NO_SUCH_NAME", "NO_SUCH_NAME"},
      {"", ""},
  };
  // A name that is no alias comes back unchanged, so callers can use the result without testing
  // for a miss. That is also why "lcase" returns itself: the lookup does not fold case.
  for (const auto& [in, out] : cases) EXPECT_EQ(function_alias_target(in), out) << in;
}

// Specs are filed under canonical names only: LCASE has no entry although its target LOWER is a
// known function. GREATEST has none either, though it does have a category, so a missing spec does
// not mean an unknown name.
TEST(FunctionNames, ParseSpecs) {
  struct Case {
    std::string_view name;
    int parse_class;  // -1: no entry
    std::vector<std::string_view> aliases;
  };
  const Case cases[] = {
      {"SUM", 0, {}},
      {"BOOL_AND", 0, {"LOGICAL_AND", "EVERY"}},
      {"LENGTH", 1, {"LEN", "CHAR_LENGTH", "CHARACTER_LENGTH", "TEXTLEN"}},
      {"MOD", 2, {}},
      {"IF", 3, {"IIF", "IFF"}},
      {"TRY_CAST", 4, {"TRYCAST"}},
      {"TRANSLATE", 5, {}},
      {"LCASE", -1, {}},
      {"GREATEST", -1, {}},
  };
  for (const Case& c : cases) {
    auto spec = function_parse_spec(c.name);
    // Names without an entry must leave the loop here, because the checks below read through the
    // optional.
    if (c.parse_class < 0) {
      EXPECT_FALSE(spec) << c.name;
      continue;
    }
    // ASSERT rather than EXPECT, since going on with an empty spec would dereference nothing.
    ASSERT_TRUE(spec) << c.name;
    EXPECT_EQ(spec->name, c.name);
    EXPECT_EQ(spec->parse_class, c.parse_class) << c.name;
    // Copying into a vector gives an element-by-element comparison, so the order of the aliases
    // counts as well as their presence.
    EXPECT_EQ(std::vector<std::string_view>(spec->aliases.begin(), spec->aliases.end()), c.aliases) << c.name;
  }
}

TEST(FunctionNames, TypedRows) {
  // Each typed function finds its own row, and only in its class's table.
  struct Case {
    std::string_view name;
    bool unary;
    bool binary;
  };
  const Case cases[] = {
      {"LENGTH", true, false}, {"LOWER", true, false}, {"MOD", false, true},
      {"SUM", false, false},   {"LCASE", false, false}, {"NO_SUCH_NAME", false, false},
  };
  // SUM has a parse spec but neither typed row, so both lookups must return null for it; LCASE
  // finds nothing because aliases are not resolved at this level.
  for (const Case& c : cases) {
    const calls_detail::TypedUnaryRow* u = calls_detail::typed_unary_row(c.name);
    const calls_detail::TypedBinaryRow* b = calls_detail::typed_binary_row(c.name);
    EXPECT_EQ(u != nullptr, c.unary) << c.name;
    EXPECT_EQ(b != nullptr, c.binary) << c.name;
    // The name check catches a lookup that returns a neighbouring row instead of the right one,
    // which the null test alone would let through.
    if (u) { EXPECT_EQ(u->name, c.name); }
    if (b) { EXPECT_EQ(b->name, c.name); }
  }
}

// One lookup of a name as written, in any letter case, answers what the
// lookups of its upper-case spelling answer one by one.
TEST(FunctionNames, InfoOfAWrittenName) {
  for (std::string_view written : {"lcase", "Every", "sum", "Length", "mod", "if", "TryCast", "translate",
                                   "list", "nth_value", "json_table", "count_if", "greatest", "current_date",
                                   "no_such_name", "", "a_name_longer_than_any_in_the_table"}) {
    const std::string upper = ascii_upper(written);
    const FunctionNameInfo info = function_name_info(written);
    const std::string_view canonical = function_alias_target(upper);
    const bool known = !info.spelling.empty();
    // A name counts as known when at least one table holds it, or when it is an alias. LCASE, for
    // example, has no spec of its own but differs from its target LOWER, which is enough.
    EXPECT_EQ(known, function_alias_target(upper) != upper || function_parse_spec(upper) ||
                         function_category_of(upper) || function_family_of(upper) ||
                         function_name_set_contains(upper) || is_aggregate_function_name(upper, DialectType::Generic))
        << written;
    // An empty spelling marks an unknown name. The later comparisons do not apply to it, so only
    // the -1 defaults are checked.
    if (!known) {
      EXPECT_EQ(info.parse_class, -1) << written;
      EXPECT_EQ(info.category, -1) << written;
      continue;
    }
    EXPECT_EQ(info.spelling, upper) << written;
    EXPECT_EQ(info.canonical, canonical) << written;
    const auto spec = function_parse_spec(canonical);
    // Widening to int leaves -1 free to mean no entry, which the optional of the single lookup
    // expresses by being empty.
    EXPECT_EQ(info.parse_class, spec ? int{spec->parse_class} : -1) << written;
    const auto family = function_family_of(canonical);
    EXPECT_EQ(info.family, family ? static_cast<int>(*family) : -1) << written;
    const auto category = function_category_of(canonical);
    EXPECT_EQ(info.category, category ? int{*category} : -1) << written;
    // These compare pointers, so both paths must reach the very same row, or both must give null;
    // an equal copy would fail.
    EXPECT_EQ(calls_detail::typed_unary_row_of(info), calls_detail::typed_unary_row(canonical)) << written;
    EXPECT_EQ(calls_detail::typed_binary_row_of(info), calls_detail::typed_binary_row(canonical)) << written;
    // Aggregate status is checked with the upper-cased spelling, not the canonical name. DuckDB is
    // used because its answer is the union of the general flag and the DuckDB-only flag.
    EXPECT_EQ(info.aggregate || info.duckdb_aggregate, is_aggregate_function_name(upper, DialectType::DuckDB))
        << written;
  }
  // An alias spells itself and names its canonical function.
  const FunctionNameInfo lcase = function_name_info("lCaSe");
  EXPECT_EQ(lcase.spelling, "LCASE");
  EXPECT_EQ(lcase.canonical, "LOWER");
}

TEST(FunctionNames, FamiliesAndCategories) {
  EXPECT_EQ(function_family_of("LIST"), FunctionFamily::Aggregate);
  EXPECT_EQ(function_family_of("NTH_VALUE"), FunctionFamily::Window);
  EXPECT_EQ(function_family_of("JSON_TABLE"), FunctionFamily::Json);
  EXPECT_EQ(function_family_of("TRANSLATE"), FunctionFamily::Translate);
  EXPECT_EQ(function_family_of("COUNT_IF"), std::nullopt);
  EXPECT_EQ(function_family_of("LOGICAL_AND"), std::nullopt);  // aliases resolve first
  const std::pair<std::string_view, int> categories[] = {
      {"TO_DATE", 0}, {"GREATEST", 1}, {"STAR", 2}, {"CURRENT_ROLE", 3}, {"ARRAY_FLATTEN", 4}, {"BOOLAND_AGG", 5},
      {"HASH", 6},    {"HLL", 7},      {"PERCENTILE", 8}, {"CORR", 9}, {"SKEW", 10}, {"TRANSLATE", 11},
      {"SUM", -1},    {"to_date", -1},
      // Long names that share their first sixteen bytes and their length are
      // told apart, and a near miss of them finds nothing.
      {"CURRENT_ORGANIZATION_USER", 3}, {"CURRENT_ORGANIZATION_NAME", 3}, {"CURRENT_ORGANIZATION_XXXX", -1},
      {"TRY_BASE64_DECODE_STRING", 0},  {"TRY_BASE64_DECODE_BINARY", 0},  {"TRY_BASE64_DECODE_BINARX", -1},
  };
  for (const auto& [name, cat] : categories) {
    auto got = function_category_of(name);
    if (cat < 0) {
      EXPECT_FALSE(got) << name;
    } else {
      // The expected number is turned into the optional's own type, so an empty result fails the
      // comparison instead of being read.
      EXPECT_EQ(got, std::optional<std::uint8_t>(static_cast<std::uint8_t>(cat))) << name;
    }
  }
}

TEST(FunctionNames, WithoutParentheses) {
  for (std::string_view n : {"CURRENT_DATE", "PI", "CURDATE", "SYSTEM_USER"})
    EXPECT_TRUE(function_name_set_contains(n)) << n;
  for (std::string_view n : {"current_date", "CURRENT_REGION", "SUM", ""})
    EXPECT_FALSE(function_name_set_contains(n)) << n;
}

TEST(FunctionNames, WithoutParenthesesInAnyCase) {
  // A token's text as written: any letter case finds the table's spelling.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"current_date", "CURRENT_DATE"}, {"Pi", "PI"}, {"SYSTEM_USER", "SYSTEM_USER"}, {"LocalTimestamp", "LOCALTIMESTAMP"},
      {"current_TIMESTAMP", "CURRENT_TIMESTAMP"},  // past sixteen bytes
      {"current`date", ""}, {"current_d\xe1te", ""},
      {"sum", ""}, {"current_region", ""}, {"current_dat", ""}, {"current_datex", ""}, {"", ""},
      {"CURRENT_DATE_AND_A_NAME_LONGER_THAN_ANY_FUNCTION", ""},
  };
  // The result is the table's upper-case spelling, not the text passed in, and an empty view means
  // no match. The two odd rows guard the case folding: the backtick is the ASCII neighbour of the
  // underscore, and byte E1 is the letter a with its high bit set, so sloppy bit tricks would
  // accept them.
  for (const auto& [text, name] : cases) EXPECT_EQ(niladic_function_name(text), name) << text;
}

// The call parser looks a name up only when its token spells a Word, so a
// name missing from the word list would read as a column.
TEST(FunctionNames, WithoutParenthesesAreWords) {
  const std::vector<std::string_view> names = niladic_function_names();
  // Without a lower bound, an empty list would make the loop below pass without checking anything.
  EXPECT_GE(names.size(), 20u);
  for (std::string_view n : names) {
    EXPECT_NE(word_of_text(n), Word::NoWord) << n;
    EXPECT_EQ(niladic_function_name(n), n) << n;
  }
}

TEST(FunctionNames, AggregateNames) {
  struct Case {
    std::string_view name;
    DialectType dialect;
    bool aggregate;
  };
  const Case cases[] = {
      {"count", DialectType::PostgreSQL, true},   {"Json_ObjectAgg", DialectType::MySQL, true},
      {"EVERY", DialectType::BigQuery, true},     {"product", DialectType::DuckDB, true},
      {"product", DialectType::PostgreSQL, false}, {"my_udf", DialectType::DuckDB, false},
      {"NTH_VALUE", DialectType::BigQuery, false}, {"", DialectType::DuckDB, false},
      {std::string_view("COUNT\0", 6), DialectType::DuckDB, false},
      {"A_NAME_MUCH_LONGER_THAN_ANY_KNOWN_FUNCTION_NAME", DialectType::DuckDB, false},
  };
  // The dialect matters for product, which is an aggregate in DuckDB but not in PostgreSQL. The
  // COUNT row carries an explicit length of 6 to keep its trailing zero byte, so a lookup that
  // ignores such a byte or treats it as padding would wrongly match.
  for (const Case& c : cases) EXPECT_EQ(is_aggregate_function_name(c.name, c.dialect), c.aggregate) << c.name;
}

}  // namespace
}  // namespace varilex

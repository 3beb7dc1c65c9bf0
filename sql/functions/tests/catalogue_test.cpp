/*
 * Pins the contents and the lookup rules of the function tables. The first tests compare the
 * built-in tables with case files and fixed counts; the later ones mostly build small registries,
 * catalogues and word sets of their own, so that each rule shows in the result. Lookups take a
 * name twice, as written and folded, and much of the file checks which of the two decides. An
 * ASSERT stands where the lines after it would dereference a missing result; elsewhere EXPECT lets
 * the remaining cases run.
 */
#include <gtest/gtest.h>

#include "sql/functions/function_arity.h"
#include "sql/functions/known_functions.h"
#include "sql/functions/signature_catalogue.h"
#include "sql/functions/signature_registry.h"
#include "sql/functions/tests/case_file.h"

namespace varilex {
namespace {

using function_tests::dialect_named;
using function_tests::read_cases;

TEST(FunctionCatalogue, SignatureLookups) {
  auto registry = duckdb_function_registry();
  // The fields are dialect, name and expected arity text. The name goes in both as written and
  // folded, since the registry picks one by the dialect's case setting.
  for (const auto& c : read_cases("signatures.cases", 3)) {
    const std::string& name = c.fields[1];
    auto found = registry->function_arities(dialect_named(c.fields[0]), name, fold_function_name(name));
    // A lookup that finds nothing reads as "-", so a row can also assert that a name is absent.
    std::string got = found ? arities_text(*found) : "-";
    EXPECT_EQ(got, c.fields[2]) << "signatures.cases:" << c.line << " " << name;
  }
}

TEST(FunctionCatalogue, NameTables) {
  for (const auto& c : read_cases("known_names.cases", 3)) {
    const std::string& table = c.fields[0];
    const std::string& name = c.fields[1];
    bool got = false;
    if (table == "duckdb_known") {
      got = duckdb_known_functions().contains(name);
    } else if (table == "snowflake") {
      got = snowflake_function_spellings().contains(name);
    } else if (table.starts_with("catalogue:")) {
      // The prefix "catalogue:" is 10 characters long, so "catalogue:duckdb" asks for the dialect
      // "duckdb".
      got = catalogue_has_function(table.substr(10), name);
    } else {
      // This failure does not end the test: got stays false and the remaining rows are still
      // checked.
      ADD_FAILURE() << "known_names.cases:" << c.line << " unknown table " << table;
    }
    EXPECT_EQ(got ? "yes" : "no", c.fields[2]) << "known_names.cases:" << c.line << " " << table << " " << name;
  }
}

TEST(FunctionCatalogue, Sizes) {
  auto registry = duckdb_function_registry();
  // A dialect without entries gives a null pointer, as Generic does below, so the pointer is
  // checked before its size is read.
  ASSERT_NE(registry->folded_names(DialectType::DuckDB), nullptr);
  EXPECT_EQ(registry->folded_names(DialectType::DuckDB)->size(), 921u);
  // Every name differs from every other by more than letter case, except the
  // two mixed-case names, which keep their own exact entries.
  EXPECT_EQ(registry->exact_names(DialectType::DuckDB)->size(), 921u);
  EXPECT_EQ(registry->folded_names(DialectType::Generic), nullptr);
  // These totals are exact, so adding or removing a table entry means changing the number here as
  // well.
  EXPECT_EQ(duckdb_known_functions().size(), 888u);
  ASSERT_EQ(dialect_function_catalogue().size(), 1u);
  EXPECT_EQ(dialect_function_catalogue().at("duckdb").size(), 916u);
  EXPECT_EQ(snowflake_function_spellings().size(), 982u);
}

TEST(FunctionCatalogue, ExactNamesKeepTheirSpelling) {
  auto registry = duckdb_function_registry();
  const auto* exact = registry->exact_names(DialectType::DuckDB);
  EXPECT_TRUE(exact->contains("formatReadableSize"));
  EXPECT_FALSE(exact->contains("formatreadablesize"));
  // Once the dialect reads names by their exact spelling, only that spelling
  // finds the entry.
  FunctionSignatureRegistry r;
  // One registration serves both modes: the case setting is changed only afterwards, and the entry
  // is found under either setting.
  r.register_function_arities(DialectType::DuckDB, "formatReadableSize", {{1, 1}});
  r.set_dialect_case_sensitive(DialectType::DuckDB, true);
  EXPECT_TRUE(r.function_arities(DialectType::DuckDB, "formatReadableSize", "formatreadablesize"));
  EXPECT_FALSE(r.function_arities(DialectType::DuckDB, "formatreadablesize", "formatreadablesize"));
  r.set_dialect_case_sensitive(DialectType::DuckDB, false);
  // With the setting off, the folded third argument decides, and the spelling in the second no
  // longer matters.
  EXPECT_TRUE(r.function_arities(DialectType::DuckDB, "FORMATREADABLESIZE", "formatreadablesize"));
}

TEST(FunctionCatalogue, RegistrationMergesInFirstSeenOrder) {
  FunctionSignatureRegistry r;
  r.register_function_arities(DialectType::DuckDB, "f", {{1, 1}});
  r.register_function_arities(DialectType::DuckDB, "f", {{2, 2}, {1, 1}});
  // "F" folds to the key "f", which already holds 1 and 2. Its signature is given twice but added
  // once, which makes "1, 2, 0+" in the folded entry.
  r.register_function_arities(DialectType::DuckDB, "F", {{0, std::nullopt}, {0, std::nullopt}});
  EXPECT_EQ(arities_text(*r.function_arities(DialectType::DuckDB, "f", "f")), "1, 2, 0+");
  // The exact entries stay apart.
  EXPECT_EQ(arities_text(r.exact_names(DialectType::DuckDB)->at("f")), "1, 2");
  EXPECT_EQ(arities_text(r.exact_names(DialectType::DuckDB)->at("F")), "0+");
  // "nullif" again with [2] stays [2].
  auto nullif = duckdb_function_registry()->function_arities(DialectType::DuckDB, "nullif", "nullif");
  ASSERT_TRUE(nullif);
  EXPECT_EQ(nullif->size(), 1u);
}

TEST(FunctionCatalogue, UnicodeFolding) {
  FunctionSignatureRegistry r;
  // No function "x" is registered, so a hit below can come only from the folded argument.
  r.register_function_arities(DialectType::DuckDB, "\u03a3\u039f\u03a6\u039f\u03a3", {{1, 1}});
  // Full lower-case mapping: the capital sigma at the end of the word becomes
  // the final small sigma.
  EXPECT_TRUE(r.function_arities(DialectType::DuckDB, "x", "\u03c3\u03bf\u03c6\u03bf\u03c2"));
  EXPECT_FALSE(r.function_arities(DialectType::DuckDB, "x", "\u03c3\u03bf\u03c6\u03bf\u03c3"));
}

TEST(FunctionCatalogue, ArityTextAndAcceptance) {
  struct Case {
    FunctionArity arity;
    const char* text;
    std::size_t accepted, refused;
  } cases[] = {
      {{2, 2}, "2", 2, 3},
      {{1, 3}, "1..3", 3, 4},
      {{1, std::nullopt}, "1+", 40, 0},
      {{0, std::nullopt}, "0+", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arity_text(c.arity), c.text);
    EXPECT_TRUE(c.arity.accepts(c.accepted)) << c.text;
    // "0+" refuses no count, so its row repeats the accepted count to skip this check. "1+"
    // accepts 40 and still refuses 0.
    if (c.refused != c.accepted) {
      EXPECT_FALSE(c.arity.accepts(c.refused)) << c.text;
    }
  }
  // Lag with four arguments fits none of its signatures.
  auto lag = duckdb_function_registry()->function_arities(DialectType::DuckDB, "lag", "lag");
  ASSERT_TRUE(lag);
  for (const FunctionArity& a : *lag) EXPECT_FALSE(a.accepts(4));
  // "+" takes any count through its first signature.
  auto plus = duckdb_function_registry()->function_arities(DialectType::DuckDB, "+", "+");
  EXPECT_TRUE(plus->front().accepts(0) && plus->front().accepts(9));
}

TEST(FunctionCatalogue, DialectNamesResolveOnceEach) {
  // Both spellings of DuckDB give the same number, yet each is remembered as its own string. With
  // the unknown name, which gives 255 and is stored once although asked twice, that makes three
  // entries.
  RegistryBuilder b;
  EXPECT_EQ(resolve_dialect_name(b, "duckdb"), 5);
  EXPECT_EQ(resolve_dialect_name(b, "DuckDB"), 5);
  EXPECT_EQ(resolve_dialect_name(b, "no such dialect"), 255);
  EXPECT_EQ(resolve_dialect_name(b, "no such dialect"), 255);
  EXPECT_EQ(b.dialect_names.size(), 3u);
}

TEST(FunctionCatalogue, DefaultSignatureCatalogue) {
  const auto& c = default_function_signature_catalogue();
  // This catalogue is separate from the registry: it answers for "grouping sets" under DuckDB, but
  // not for an ordinary name such as "count".
  auto gs = lookup_function_signatures(c, DialectType::DuckDB, "grouping sets", "grouping sets");
  ASSERT_TRUE(gs);
  EXPECT_EQ(arities_text(*gs), "1+");
  EXPECT_FALSE(lookup_function_signatures(c, DialectType::Generic, "grouping sets", "grouping sets"));
  EXPECT_FALSE(lookup_function_signatures(c, DialectType::PostgreSQL, "grouping sets", "grouping sets"));
  EXPECT_FALSE(lookup_function_signatures(c, DialectType::DuckDB, "count", "count"));
  // Mode 1 reads the first-name table; a name's mode wins over the dialect's.
  FunctionSignatureCatalogue m;
  // The two tables hold different arities, so the text shows which one answered: "1" for the
  // first-name table, keyed by the exact name, "2" for the second, keyed by the folded name.
  m.first_names[DialectType::Snowflake]["A"] = {{1, 1}};
  m.second_names[DialectType::Snowflake]["a"] = {{2, 2}};
  EXPECT_EQ(arities_text(*lookup_function_signatures(m, DialectType::Snowflake, "A", "a")), "2");
  m.dialect_modes[DialectType::Snowflake] = 1;
  EXPECT_EQ(arities_text(*lookup_function_signatures(m, DialectType::Snowflake, "A", "a")), "1");
  // The name's mode is keyed by the folded "a" and sends the lookup back to the second table,
  // although the dialect's mode is still 1.
  m.name_modes[DialectType::Snowflake]["a"] = 0;
  EXPECT_EQ(arities_text(*lookup_function_signatures(m, DialectType::Snowflake, "A", "a")), "2");
}

TEST(FunctionCatalogue, KnownFunctionInsertion) {
  struct Case {
    const char* dialect;
    const char* name;
    const char* stored;  // "" when nothing is added
  } cases[] = {
      {"duckdb", "a$b", "A$B"},   {"duckdb", "_12", "_12"}, {"duckdb", "$ab", ""},     {"duckdb", "1ab", ""},
      {"duckdb", "", ""},         {"duckdb", "a-b", ""},    {"duckdb", "caf\xc3\xa9", ""}, {"DuckDB", "abc", ""},
      {"duckdb ", "abc", ""},
  };
  for (const Case& c : cases) {
    KnownFunctionSet s;
    // The dialect must be exactly "duckdb", without capitals or a trailing space. The name must
    // start with an ASCII letter or underscore; digits and "$" may only follow. What passes is
    // stored in upper case.
    insert_known_function(s, c.dialect, c.name);
    if (*c.stored) {
      EXPECT_EQ(s.size(), 1u) << c.name;
      EXPECT_TRUE(s.contains(c.stored)) << c.name;
    } else {
      EXPECT_TRUE(s.empty()) << c.dialect << " " << c.name;
    }
  }
}

TEST(FunctionCatalogue, CatalogueRegistration) {
  FunctionCatalogue c;
  // Catalogue names are folded to lower case, so both spellings make one entry. Unlike the
  // insertion above, this accepts other dialect keys and operator names such as "->>".
  register_catalog_function(c, "duckdb", "COALESCE");
  register_catalog_function(c, "duckdb", "coalesce");
  register_catalog_function(c, "other", "->>");
  EXPECT_EQ(c.at("duckdb").size(), 1u);
  EXPECT_TRUE(c.at("duckdb").contains("coalesce"));
  EXPECT_TRUE(c.at("other").contains("->>"));
  EXPECT_EQ(c.size(), 2u);
}

TEST(FunctionCatalogue, WordListReading) {
  // Line ends CR LF, indentation, blank lines, comments, a "#" inside a word,
  // a repeated word and a last line without a line feed.
  KnownFunctionSet s;
  parse_keyword_list("# header\r\n  abs \r\n\r\n\tLn\nA#B\nabs\n   # indented comment\nlast", s);
  EXPECT_EQ(s, (KnownFunctionSet{"ABS", "LN", "A#B", "LAST"}));
  // A carriage return not followed by a line feed ends no line.
  KnownFunctionSet t;
  parse_keyword_list("a\rb\n", t);
  EXPECT_EQ(t, (KnownFunctionSet{"A\rB"}));
  // The list with CR LF line ends gives the same members.
  std::string text(snowflake_function_spellings_text()), crlf;
  // A reader that kept the carriage return would store each name with a trailing "\r", and the
  // sets would differ.
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  KnownFunctionSet u;
  parse_keyword_list(crlf, u);
  EXPECT_EQ(u, snowflake_function_spellings());
}

TEST(FunctionCatalogue, SnowflakeTextShape) {
  std::string_view text = snowflake_function_spellings_text();
  std::size_t lines = 0;
  // Each comparison adds 0 or 1. The text ends with a line feed, so this counts its lines: 993
  // against 982 members, the difference being lines that add no new name, such as the header.
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 993u);
  EXPECT_TRUE(text.starts_with("# Snowflake built-in function spellings"));
  EXPECT_TRUE(text.ends_with("ZIPF\n"));
}

}  // namespace
}  // namespace varilex

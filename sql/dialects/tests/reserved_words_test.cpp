/*
 * Checks which words count as reserved, and which open a clause, for a given target dialect. A
 * target selects a word set, and the look-up then searches that set without regard to ASCII case.
 * The tests come at this from three sides: through a generator configuration that carries only a
 * target, through the sets themselves, and through the built-in dialect records. Set sizes and
 * word order are pinned as well, so an edit to a word list has to be matched by an edit here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"
#include "sql/dialects/reserved_words.h"

namespace varilex {
namespace {

struct WordCase {
  DialectType target;
  const char* word;
  bool reserved;
};

// Starts from a default configuration and sets nothing but the target, so the answer depends on
// the dialect alone and not on its built-in record. BuiltInSettingsSelectTheirSets covers the path
// through those records.
bool reserved_for(DialectType target, std::string_view word) {
  GeneratorConfig g;
  g.dialect = target;
  return is_reserved_word(g, word);
}

// The last rows fix what happens for values that name no dialect. kNoDialect reserves nothing,
// like Generic, whereas other bytes outside the enumeration, such as 34 and 254, still find select
// reserved.
TEST(ReservedWords, LookupsPerTarget) {
  const WordCase cases[] = {
      {DialectType::PostgreSQL, "table", false},  // removed from the default list
      {DialectType::PostgreSQL, "select", true},
      {DialectType::PostgreSQL, "returning", true},
      {DialectType::CockroachDB, "returning", true},
      {DialectType::DuckDB, "table", true},  // added back
      {DialectType::DuckDB, "key", false},
      {DialectType::DuckDB, "qualify", true},
      {DialectType::MySQL, "table", false},
      {DialectType::MySQL, "div", true},
      {DialectType::TiDB, "zerofill", true},
      {DialectType::SingleStore, "all", false},
      {DialectType::SingleStore, "memsql", true},
      {DialectType::Doris, "table", false},
      {DialectType::Doris, "bitmap", true},
      {DialectType::BigQuery, "struct", true},
      {DialectType::BigQuery, "qualify", true},
      {DialectType::BigQuery, "grant", false},
      {DialectType::BigQuery, "index", false},
      {DialectType::Trino, "key", false},
      {DialectType::Athena, "listagg", true},
      {DialectType::SQLite, "pragma", true},
      {DialectType::SQLite, "user", false},
      {DialectType::Redshift, "aes128", true},
      {DialectType::StarRocks, "largeint", true},
      {DialectType::Druid, "rollup", true},
      {DialectType::Druid, "tablesample", true},
      {DialectType::DataFusion, "select", true},
      {DialectType::Snowflake, "select", false},
      {DialectType::TSQL, "select", false},
      {DialectType::Databricks, "select", false},
      {DialectType::ClickHouse, "select", false},
      {DialectType::Generic, "select", false},
      {kNoDialect, "select", false},
      {static_cast<DialectType>(34), "select", true},
      {static_cast<DialectType>(254), "select", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reserved_for(c.target, c.word), c.reserved)
        << dialect_type_debug_name(c.target) << " " << c.word;
  }
}

// An opener is a word that can begin a clause without being in the reserved list, which is why
// limit and at are expected to fail for PostgreSQL. DuckDB's set builds on PostgreSQL's: offset is
// found through that base, while DuckDB's own openers must not leak back into it.
TEST(ReservedWords, ClauseOpenersPerSet) {
  struct OpenerCase {
    DialectType target;
    const char* word;
    bool opens;
  };
  const OpenerCase cases[] = {
      {DialectType::PostgreSQL, "offset", true},
      {DialectType::PostgreSQL, "OFFSET", true},
      {DialectType::CockroachDB, "Offset", true},
      {DialectType::Materialize, "offset", true},
      {DialectType::RisingWave, "offset", true},
      {DialectType::DuckDB, "offset", true},  // through its base set
      {DialectType::DuckDB, "at", true},
      {DialectType::DuckDB, "Unpack", true},
      {DialectType::DuckDB, "globs", false},
      {DialectType::PostgreSQL, "glob", false},  // DuckDB's own, not inherited upwards
      {DialectType::PostgreSQL, "at", false},    // reserved there, so not an opener
      {DialectType::PostgreSQL, "offsets", false},
      {DialectType::PostgreSQL, "offse", false},
      {DialectType::PostgreSQL, "limit", false},  // reserved, not a clause opener
      {DialectType::BigQuery, "offset", false},
      {DialectType::Trino, "offset", false},
      {DialectType::Snowflake, "offset", false},
      {kNoDialect, "offset", false},
  };
  for (const auto& c : cases) {
    // The target is first turned into its word set, so dialects that share a set, such as
    // CockroachDB and PostgreSQL, must give the same answer.
    EXPECT_EQ(opens_clause_in(reserved_word_set_for(c.target), c.word), c.opens)
        << dialect_type_debug_name(c.target) << " " << c.word;
  }
}

TEST(ReservedWords, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(reserved_for(DialectType::PostgreSQL, "SELECT"));
  EXPECT_TRUE(reserved_for(DialectType::PostgreSQL, "Select"));
  // Underscores have no case and must pass through the folding unchanged.
  EXPECT_TRUE(reserved_for(DialectType::MySQL, "MASTER_SSL_VERIFY_SERVER_CERT"));
  // The dotted capital I (U+0130) does not lower to "i".
  EXPECT_FALSE(reserved_for(DialectType::PostgreSQL, "\xc4\xb0N"));
  // An empty name is valid input and is simply not reserved.
  EXPECT_FALSE(reserved_for(DialectType::PostgreSQL, ""));
  // An overlong name must be answered with false too, whatever its length.
  EXPECT_FALSE(reserved_for(DialectType::PostgreSQL, std::string(129, 'a')));
  // The look-up does not trim, so a trailing space makes it a different word.
  EXPECT_FALSE(reserved_for(DialectType::PostgreSQL, "select "));
  // The explicit length of 7 keeps the NUL inside the view. Without it the view would end after
  // six letters and match select.
  EXPECT_FALSE(reserved_for(DialectType::PostgreSQL, std::string_view("select\0", 7)));
}

TEST(ReservedWords, SetSizesAndOrder) {
  const std::pair<ReservedWordSet, std::size_t> sizes[] = {
      {ReservedWordSet::Default, 117},    {ReservedWordSet::MySQL, 263},    {ReservedWordSet::Doris, 376},
      {ReservedWordSet::SingleStore, 543}, {ReservedWordSet::PostgreSQL, 135}, {ReservedWordSet::DuckDB, 146},
      {ReservedWordSet::BigQuery, 134},   {ReservedWordSet::Trino, 137},    {ReservedWordSet::SQLite, 144},
      {ReservedWordSet::Redshift, 157},   {ReservedWordSet::StarRocks, 151},
  };
  // The counts are exact, so adding or removing a word in a set means changing its number above.
  for (const auto& [set, size] : sizes) {
    const auto words = reserved_words_of(set);
    EXPECT_EQ(words.size(), size);
    // The check allows equal neighbours, so a repeated word would show in the size and not here.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    // Being listed is not enough: the look-up must also find the word, which ties the list and the
    // search together.
    for (auto w : words) EXPECT_TRUE(is_reserved_word_in(set, w)) << w;
  }
  EXPECT_TRUE(reserved_words_of(ReservedWordSet::None).empty());
}

TEST(ReservedWords, EveryMemberFoundInAnyCase) {
  // Names reach the look-up as written: upper case, or capitalised.
  for (ReservedWordSet set : {ReservedWordSet::Default, ReservedWordSet::MySQL, ReservedWordSet::SingleStore,
                              ReservedWordSet::PostgreSQL, ReservedWordSet::StarRocks}) {
    for (auto w : reserved_words_of(set)) {
      std::string upper(w);
      // Folds by hand over a to z only, the same range the look-up folds, so digits and
      // underscores stay as they are and the result does not depend on a locale.
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      std::string capitalised(w);
      if (capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
      EXPECT_TRUE(is_reserved_word_in(set, upper)) << upper;
      EXPECT_TRUE(is_reserved_word_in(set, capitalised)) << capitalised;
    }
  }
  // A name of a word's length, first and last letters is not that word.
  EXPECT_FALSE(is_reserved_word_in(ReservedWordSet::PostgreSQL, "SECECT"));
  // Like SECECT against SELECT, fram differs from FROM only in its third letter, so the look-up
  // has to compare the inner letters as well.
  EXPECT_FALSE(is_reserved_word_in(ReservedWordSet::PostgreSQL, "fram"));
}

TEST(ReservedWords, BuiltInSettingsSelectTheirSets) {
  // Every built-in record but Generic's targets its own dialect, and so
  // selects that dialect's word set, if it has one.
  const auto reserved = [](DialectType t, std::string_view word) {
    // Reads the configuration out of the dialect's own record, so a record with the wrong target
    // would fail here even when the word sets are right.
    return is_reserved_word(*dialect_from_type(t).generator_settings, word);
  };
  EXPECT_TRUE(reserved(DialectType::PostgreSQL, "select"));
  EXPECT_TRUE(reserved(DialectType::BigQuery, "struct"));
  EXPECT_TRUE(reserved(DialectType::DuckDB, "pivot"));
  EXPECT_TRUE(reserved(DialectType::MySQL, "select"));
  EXPECT_TRUE(reserved(DialectType::MySQL, "user"));
  // The MySQL list leaves table out while StarRocks, checked below, keeps it, so a record pointing
  // at the wrong set would show.
  EXPECT_FALSE(reserved(DialectType::MySQL, "table"));
  EXPECT_TRUE(reserved(DialectType::Doris, "properties"));
  EXPECT_TRUE(reserved(DialectType::StarRocks, "table"));
  EXPECT_TRUE(reserved(DialectType::Trino, "table"));
  EXPECT_TRUE(reserved(DialectType::Druid, "select"));
  EXPECT_FALSE(reserved(DialectType::Snowflake, "select"));
  EXPECT_FALSE(reserved(DialectType::Hive, "select"));
  EXPECT_FALSE(reserved(DialectType::ClickHouse, "select"));
  EXPECT_FALSE(reserved(DialectType::Generic, "select"));
}

}  // namespace
}  // namespace varilex

/*
 * Pins the built-in settings of the SQL dialects: how each one's tokenizer record and generator
 * record differ from the defaults, and which query rules apply to it. Two small helpers fetch the
 * records by dialect, and the tests compare single fields or whole records with the expected
 * values. Some tests walk the whole enumeration by index and so rely on its values running without
 * gaps from zero up to kDialectTypeCount. Others tie the two records together, so that names
 * written by the generator can be read back by the same dialect's tokenizer. The query rule tests
 * also pass kNoDialect, which must give the lenient defaults.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"
#include "sql/dialects/query_rules.h"
#include "sql/dialects/settings.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {
namespace {

// Hands out a reference to the record behind the settings pointer, not a copy, so the tests can
// keep it in a local reference. The pointer is followed without a check, so each dialect must have
// a tokenizer record.
const TokenizerSettings& tok(DialectType t) { return *dialect_settings(t).tokenizer_settings; }
// The same for the generator record.
const GeneratorConfig& gen(DialectType t) { return *dialect_settings(t).generator_settings; }

// Generic must equal a freshly made default record, so a change to the defaults and a change to
// Generic have to go together.
TEST(DialectSettings, DefaultRecordsAreTheDefaults) {
  const TokenizerSettings& t = tok(DialectType::Generic);
  const TokenizerSettings d = default_tokenizer_settings();
  EXPECT_EQ(t.identifiers.entries(), d.identifiers.entries());
  EXPECT_EQ(t.quotes, d.quotes);
  EXPECT_EQ(t.string_escapes, d.string_escapes);
  // Keywords are compared by count only, unlike the quotes and escapes above, which are compared
  // entry by entry.
  EXPECT_EQ(t.keywords.size(), d.keywords.size());
  EXPECT_EQ(gen(DialectType::Generic), GeneratorConfig{});
  // Common values of every generator record; ClickHouse's own guard limits
  // are applied by the parse entries, not held here.
  for (std::size_t i = 0; i < kDialectTypeCount; ++i) {
    const auto type = static_cast<DialectType>(i);
    // Adds the dialect's name to any failure in this round of the loop, since the checks below do
    // not print it.
    SCOPED_TRACE(std::string(dialect_type_name(type)));
    const GeneratorConfig& c = gen(type);
    EXPECT_EQ(c.guard_limits, ComplexityGuardOptions{});
    EXPECT_EQ(c.indent, "  ");
    // ClickHouse is left out, so its record may hold another sampling keyword.
    if (type != DialectType::ClickHouse) { EXPECT_EQ(c.sample_keyword, "TABLESAMPLE"); }
    EXPECT_EQ(c.max_text_width, 80u);
    EXPECT_EQ(c.max_unsupported, 3u);
    EXPECT_FALSE(c.pretty);
    EXPECT_TRUE(c.upper_keywords);
    EXPECT_EQ(c.unsupported_level, 1);
    // A built-in record may name the dialect it writes, but it never names the one the query came
    // from.
    EXPECT_EQ(c.source_dialect, kNoDialect);
  }
}

// Each block checks only what its dialect changes. A quote character can move between two tables:
// one listed under identifiers makes names, one listed under quotes makes strings.
TEST(DialectSettings, TokenizerChangesPerDialect) {
  const auto& tsql = tok(DialectType::TSQL);
  // find gives a null pointer for a missing entry, so this must stop the test before the next line
  // follows it.
  ASSERT_NE(tsql.identifiers.find(U'['), nullptr);
  // The table maps an opening character to its closing one. For brackets the two differ, so [a b]
  // ends at the ] and not at a second [.
  EXPECT_EQ(*tsql.identifiers.find(U'['), U']');
  EXPECT_TRUE(tsql.identifiers.contains(U'"'));
  EXPECT_TRUE(tsql.identifiers.contains(U'`'));
  EXPECT_TRUE(tsql.hex_number_literals && tsql.empty_hex_literals);

  const auto& duck = tok(DialectType::DuckDB);
  // With this entry gone, three double quotes no longer open one long string in DuckDB, as they do
  // under the defaults.
  EXPECT_FALSE(duck.quotes.contains("\"\"\""));
  EXPECT_TRUE(duck.quotes.contains("'"));
  // This is what turns 1_000 into the number text 1000.
  EXPECT_TRUE(duck.strip_number_underscores);

  const auto& bq = tok(DialectType::BigQuery);
  EXPECT_FALSE(bq.identifiers.contains(U'"'));
  // Only the backquote is left as a name quote. The double quote is a string delimiter instead, as
  // the next check shows, so "c" is read as a string.
  EXPECT_EQ(bq.identifiers.size(), 1u);
  EXPECT_EQ(bq.quotes.at("\""), "\"");
  EXPECT_EQ(bq.quotes.at("'''"), "'''");
  EXPECT_TRUE(bq.quotes.contains("\"\"\""));
  // The comparison covers the order as well as the members: the quote comes first, then the
  // backslash.
  EXPECT_EQ(bq.string_escapes, (std::vector<char32_t>{U'\'', U'\\'}));
  EXPECT_TRUE(bq.identifier_backslash_escapes && bq.b_strings_are_bytes && bq.hex_number_literals &&
              bq.hex_literals_are_numbers && bq.hash_comments);

  const auto& sf = tok(DialectType::Snowflake);
  EXPECT_EQ(sf.quotes.at("$$"), "$$");
  EXPECT_EQ(sf.string_escapes, (std::vector<char32_t>{U'\'', U'\\'}));
  EXPECT_EQ(sf.escape_follow_chars.size(), 18u);
  ASSERT_TRUE(sf.comments.contains("//"));
  // A comment marker without a closing marker runs to the end of the line, so in "a // c" followed
  // by a line with b, the b is still read.
  EXPECT_FALSE(sf.comments.at("//").has_value());
  EXPECT_FALSE(sf.nested_comments);

  const auto& db = tok(DialectType::Databricks);
  EXPECT_EQ(db.identifiers.size(), 1u);
  EXPECT_TRUE(db.identifiers.contains(U'`'));
  EXPECT_EQ(db.quotes.at("\""), "\"");
  // A missing keyword also comes back as null, so this guards the dereference that follows.
  ASSERT_NE(db.keywords.find("DIV"), nullptr);
  EXPECT_EQ(*db.keywords.find("DIV"), TokenType::Div);
  EXPECT_EQ(*db.keywords.find("MSCK"), TokenType::Command);
  EXPECT_EQ(*db.keywords.find("REPAIR"), TokenType::Command);
  EXPECT_EQ(db.numeric_literals.size(), 6u);
  // The suffix is mapped to a type name, and the tokenizer joins the two with a cast: 1.5BD
  // becomes 1.5::DECIMAL.
  EXPECT_EQ(db.numeric_literals.at("BD"), "DECIMAL");
  EXPECT_EQ(db.numeric_literals.at("L"), "BIGINT");
  EXPECT_TRUE(db.identifiers_can_start_with_digit);
  EXPECT_FALSE(db.raw_strings_keep_escaped_quotes);

  const auto& pg = tok(DialectType::PostgreSQL);
  EXPECT_EQ(pg.quotes.at("$$"), "$$");
  // These words become commands only through this record; the check on Generic further down shows
  // that they are absent elsewhere.
  for (auto word : {"EXEC", "BASE_BACKUP", "TIMELINE_HISTORY", "START_REPLICATION"}) {
    ASSERT_NE(pg.keywords.find(word), nullptr) << word;
    EXPECT_EQ(*pg.keywords.find(word), TokenType::Command) << word;
  }
  // Changes stay private to their dialect.
  EXPECT_EQ(tok(DialectType::Generic).keywords.find("BASE_BACKUP"), nullptr);
  EXPECT_FALSE(tok(DialectType::Generic).quotes.contains("$$"));
  // BigQuery and Databricks both drop the double quote as a name quote, yet freshly made defaults
  // must still have it. A dialect may therefore only change its own copy.
  EXPECT_TRUE(default_tokenizer_settings().identifiers.contains(U'"'));
}

// Flags expected to be off are joined with || inside EXPECT_FALSE, and those expected on with &&
// inside EXPECT_TRUE. One wrong flag fails the whole check, and the message does not tell which
// one it was.
TEST(DialectSettings, GeneratorChangesPerDialect) {
  const auto& tsql = gen(DialectType::TSQL);
  EXPECT_EQ(tsql.dialect, DialectType::TSQL);
  EXPECT_EQ(tsql.identifier_quote_start, U'[');
  EXPECT_EQ(tsql.identifier_quote_end, U']');
  // identifier_quote repeats the opening quote, so for T-SQL it is the left bracket and says
  // nothing about how a name ends.
  EXPECT_EQ(tsql.identifier_quote, U'[');
  EXPECT_EQ(tsql.sample_seed_keyword, "REPEATABLE");
  EXPECT_FALSE(tsql.null_ordering_supported || tsql.recursive_keyword || tsql.multi_argument_count_distinct ||
               tsql.select_trailing_clauses || tsql.add_column_keyword || tsql.computed_column_type ||
               tsql.set_operation_all_supported);
  EXPECT_TRUE(tsql.parameter_default_equals);

  const auto& duck = gen(DialectType::DuckDB);
  EXPECT_EQ(duck.json_key_value_separator, ",");
  EXPECT_TRUE(duck.null_treatment_inside_call && duck.struct_literal_braces && duck.bracket_array_literals);
  EXPECT_FALSE(duck.multi_argument_count_distinct || duck.join_hints);
  // DuckDB keeps the double quote for names, unlike BigQuery below, where it would be read back as
  // a string.
  EXPECT_EQ(duck.identifier_quote_start, U'"');

  const auto& bq = gen(DialectType::BigQuery);
  EXPECT_EQ(bq.identifier_quote_start, U'`');
  EXPECT_EQ(bq.analyze_options_keyword, "OPTIONS");
  EXPECT_EQ(bq.sample_seed_keyword, "SEED");
  // BigQuery writes function names as the source spelled them.
  EXPECT_EQ(bq.function_name_case, FunctionNameCase::AsWritten);
  EXPECT_FALSE(bq.plural_interval_units || bq.table_alias_columns || bq.unnest_with_ordinality ||
               bq.pivot_literal_aliases || bq.null_ordering_supported || bq.set_operation_all_supported);
  EXPECT_TRUE(bq.fold_limit_constants && bq.null_treatment_inside_call);

  const auto& sf = gen(DialectType::Snowflake);
  // The leading space is part of the value and is compared too.
  EXPECT_EQ(sf.insert_overwrite_keyword, " OVERWRITE INTO");
  EXPECT_EQ(sf.array_size_function, "ARRAY_SIZE");
  EXPECT_FALSE(sf.create_table_copy || sf.merge_by_source_target || sf.join_hints ||
               sf.set_operation_all_supported || sf.unnest_with_ordinality);
  EXPECT_TRUE(sf.interval_unit_in_string && sf.bracket_array_literals && sf.fold_limit_constants);

  const auto& db = gen(DialectType::Databricks);
  // The space after the colon belongs to the separator.
  EXPECT_EQ(db.struct_field_separator, ": ");
  EXPECT_EQ(db.identifier_quote, U'`');
  // This is the writing side of identifiers_can_start_with_digit in the Databricks tokenizer
  // record, so both should change together.
  EXPECT_TRUE(db.digit_leading_identifiers);
  EXPECT_FALSE(db.comment_option_equals || db.function_body_as);
  EXPECT_TRUE(db.join_hints);

  const auto& pg = gen(DialectType::PostgreSQL);
  EXPECT_TRUE(pg.explicit_frame_end && pg.interval_unit_in_string);
  EXPECT_FALSE(pg.multi_argument_count_distinct || pg.join_hints);
  EXPECT_EQ(pg.identifier_quote_start, U'"');

  // The default record names no target and writes function names in upper
  // case.
  const auto& generic = gen(DialectType::Generic);
  EXPECT_EQ(generic.dialect, kNoDialect);
  EXPECT_EQ(generic.function_name_case, FunctionNameCase::Upper);
  // The default that Snowflake's ARRAY_SIZE above replaces.
  EXPECT_EQ(generic.array_size_function, "ARRAY_LENGTH");
}

// Every other dialect targets itself and quotes names with a quote its own
// tokenizer reads as a name: backquotes for the MySQL and Hive families.
TEST(DialectSettings, EveryDialectQuotesNamesAsItReadsThem) {
  // Starts at 1 because index 0 is Generic, whose record has kNoDialect as its target and would
  // fail the first check.
  for (std::size_t i = 1; i < kDialectTypeCount; ++i) {
    const auto type = static_cast<DialectType>(i);
    SCOPED_TRACE(std::string(dialect_type_name(type)));
    const GeneratorConfig& g = gen(type);
    EXPECT_EQ(g.dialect, type);
    // Looks up the generator's opening quote in the tokenizer's table and gets the closing quote
    // the tokenizer would wait for. For T-SQL, [ must lead to ], which has to be the generator's
    // closing quote as well; otherwise a written name could not be read back.
    const char32_t* close = tok(type).identifiers.find(g.identifier_quote_start);
    // A null here means the tokenizer does not read this quote as a name at all. The test then
    // stops, and the dialects after this one are not checked.
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(*close, g.identifier_quote_end);
    EXPECT_EQ(g.identifier_quote, g.identifier_quote_start);
  }
  for (auto type : {DialectType::MySQL, DialectType::TiDB, DialectType::SingleStore, DialectType::Doris,
                    DialectType::StarRocks, DialectType::Hive, DialectType::Spark, DialectType::Databricks,
                    DialectType::BigQuery, DialectType::Drill})
    EXPECT_EQ(gen(type).identifier_quote_start, U'`') << dialect_type_name(type);
  for (auto type : {DialectType::PostgreSQL, DialectType::Oracle, DialectType::ClickHouse, DialectType::Trino,
                    DialectType::Redshift, DialectType::Teradata, DialectType::SQLite, DialectType::Snowflake})
    EXPECT_EQ(gen(type).identifier_quote_start, U'"') << dialect_type_name(type);
  EXPECT_EQ(gen(DialectType::TSQL).identifier_quote_end, U']');
}

// The dialects whose string writers escape with a backslash read it so.
TEST(DialectSettings, BackslashEscapesWhereTheDialectReadsThem) {
  // Searches the whole list, since the backslash may stand behind the quote character, as it does
  // for BigQuery and Snowflake.
  const auto reads_backslash = [](DialectType type) {
    for (char32_t e : tok(type).string_escapes)
      if (e == U'\\') return true;
    return false;
  };
  for (auto type : {DialectType::MySQL, DialectType::TiDB, DialectType::SingleStore, DialectType::Doris,
                    DialectType::StarRocks, DialectType::Hive, DialectType::Spark, DialectType::Databricks,
                    DialectType::Redshift, DialectType::ClickHouse, DialectType::Drill, DialectType::BigQuery,
                    DialectType::Snowflake})
    EXPECT_TRUE(reads_backslash(type)) << dialect_type_name(type);
  // In these dialects a backslash inside a string is an ordinary character, so a writer that
  // doubled it would change the value.
  for (auto type : {DialectType::Generic, DialectType::PostgreSQL, DialectType::Trino, DialectType::Oracle,
                    DialectType::TSQL, DialectType::SQLite, DialectType::Teradata, DialectType::DuckDB})
    EXPECT_FALSE(reads_backslash(type)) << dialect_type_name(type);
  EXPECT_TRUE(tok(DialectType::ClickHouse).identifier_backslash_escapes);
  // Strings and names have separate settings: MySQL reads a backslash escape inside a string, as
  // checked above, but not inside a quoted name.
  EXPECT_FALSE(tok(DialectType::MySQL).identifier_backslash_escapes);
}

// DISTINCT ON (...) is the PostgreSQL family's, DuckDB's and ClickHouse's;
// the T-SQL, MySQL, Oracle, Trino and Hive families and the warehouses have
// no such clause.
TEST(DialectSettings, DistinctOnWhereTheDialectReadsIt) {
  for (auto type : {DialectType::Generic, DialectType::PostgreSQL, DialectType::DuckDB, DialectType::ClickHouse,
                    DialectType::CockroachDB, DialectType::Materialize, DialectType::RisingWave,
                    DialectType::DataFusion})
    EXPECT_TRUE(gen(type).distinct_on_supported) << dialect_type_name(type);
  // Redshift stands in this list, apart from the PostgreSQL relatives above, so its record cannot
  // simply take over their value.
  for (auto type : {DialectType::TSQL, DialectType::Fabric, DialectType::MySQL, DialectType::TiDB, DialectType::Oracle,
                    DialectType::Trino, DialectType::Presto, DialectType::Athena, DialectType::Hive, DialectType::Spark,
                    DialectType::Databricks, DialectType::BigQuery, DialectType::Snowflake, DialectType::Redshift,
                    DialectType::SQLite, DialectType::Teradata, DialectType::Exasol})
    EXPECT_FALSE(gen(type).distinct_on_supported) << dialect_type_name(type);
}

// In WITH t(a) AS (SELECT 1, 2) the list names one column of two. Where the rule is true, such a
// list is an error; where it is false, a renames the first column and the second keeps its own
// name.
TEST(QueryRules, ExactCteColumnListsWhereTheEngineRefusesAShorterList) {
  for (auto type : {DialectType::TSQL, DialectType::Fabric, DialectType::Oracle, DialectType::MySQL,
                    DialectType::SQLite, DialectType::Trino, DialectType::Spark, DialectType::Snowflake})
    EXPECT_TRUE(query_rules(type).exact_cte_column_list) << dialect_type_name(type);
  // These rename the first columns; Generic and bytes outside the
  // enumeration take the lenient default record.
  for (auto type : {DialectType::Generic, DialectType::PostgreSQL, DialectType::DuckDB, DialectType::Redshift,
                    DialectType::CockroachDB, DialectType::Materialize, DialectType::RisingWave, kNoDialect})
    EXPECT_FALSE(query_rules(type).exact_cte_column_list) << static_cast<int>(type);
  // Compares the whole record, so a new rule whose value for Generic differs from its default
  // fails here.
  EXPECT_EQ(query_rules(DialectType::Generic), QueryRules{});
}

// In SELECT a + 1 AS b, b * 2 AS c the second item uses the name given by the first. Where the
// rule is true, b can mean a + 1; where it is false, b has to be a column of the source.
TEST(QueryRules, LateralColumnAliasesWhereTheEngineReadsThem) {
  for (auto type : {DialectType::Snowflake, DialectType::DuckDB, DialectType::Spark, DialectType::Redshift,
                    DialectType::Databricks})
    EXPECT_TRUE(query_rules(type).lateral_column_aliases) << dialect_type_name(type);
  // An item's name is always a source column there.
  for (auto type : {DialectType::Generic, DialectType::PostgreSQL, DialectType::TSQL, DialectType::MySQL,
                    DialectType::BigQuery, DialectType::Oracle, kNoDialect})
    EXPECT_FALSE(query_rules(type).lateral_column_aliases) << static_cast<int>(type);
}

// Take t(a, k) JOIN u(k, b) USING (k). With the rule on, SELECT * lists a, k, b, as the key keeps
// its place in the left table; with it off, the list is k, a, b.
TEST(QueryRules, JoinKeysInLeftPlaceWhereTheEngineListsThemSo) {
  // DuckDB and SQLite list SELECT * over a USING join as the left side with
  // the merged key in place; PostgreSQL, MySQL, Snowflake, BigQuery and
  // Spark put the merged keys first.
  for (DialectType type : {DialectType::DuckDB, DialectType::SQLite})
    EXPECT_TRUE(query_rules(type).join_keys_in_left_place) << dialect_type_name(type);
  for (DialectType type : {DialectType::PostgreSQL, DialectType::MySQL, DialectType::Snowflake,
                           DialectType::BigQuery, DialectType::Spark, DialectType::Generic, kNoDialect})
    EXPECT_FALSE(query_rules(type).join_keys_in_left_place) << static_cast<int>(type);
}

// A column's default name is the prefix followed by a running number that begins at
// first_values_column. Three columns are thus column_0 to column_2 for MySQL, but column1 to
// column3 for PostgreSQL.
TEST(QueryRules, ValuesColumnNamesAsTheEngineGivesThem) {
  struct Case {
    DialectType type;
    std::string_view prefix;
    unsigned first;
  };
  // DuckDB: col0, col1, ...; Spark's and Databricks' inline tables: col1,
  // ...; MySQL's VALUES ROW(...): column_0, ...; the others column1, ....
  for (const Case& c : {Case{DialectType::DuckDB, "col", 0}, Case{DialectType::Spark, "col", 1},
                        Case{DialectType::Databricks, "col", 1}, Case{DialectType::MySQL, "column_", 0},
                        Case{DialectType::PostgreSQL, "column", 1}, Case{DialectType::Snowflake, "column", 1},
                        Case{DialectType::SQLite, "column", 1}, Case{DialectType::Generic, "column", 1},
                        Case{kNoDialect, "column", 1}}) {
    // Prefix and first number are checked apart because dialects can share one and not the other:
    // DuckDB and Spark both use col, but start at 0 and 1.
    EXPECT_EQ(query_rules(c.type).values_column_prefix, c.prefix) << static_cast<int>(c.type);
    EXPECT_EQ(query_rules(c.type).first_values_column, c.first) << static_cast<int>(c.type);
  }
}

// A row in the table below gives all four rules for one dialect. The count kept beside it makes
// sure the table covers the whole enumeration, so adding a dialect means adding a row.
TEST(QueryRules, ValuesRowsAsEachEngineReadsThem) {
  using D = DialectType;
  using S = ValuesRowsStart;
  using F = ValuesRowsFrom;
  // Holds the expected rules for one dialect: how rows begin inside an expression, whether they
  // need parentheses in FROM, whether they may stand bare as an operand of a set operation, and
  // how they are written in FROM.
  struct Case {
    DialectType type;
    ValuesRowsStart in_expression;
    bool from_in_parentheses;
    bool bare_set_operand;
    ValuesRowsFrom in_from;
  };
  // Every dialect, and no dialect (read as Generic).
  const Case cases[] = {
      {D::Generic, S::Parenthesis, true, false, F::AsWritten},
      {kNoDialect, S::Parenthesis, true, false, F::AsWritten},
      // FROM VALUES (...) is refused; the rows stand bare as a query. Where
      // an alias list may follow rows in FROM it names them as the source did.
      {D::PostgreSQL, S::Parenthesis, true, true, F::AliasWhereOthers},
      {D::Materialize, S::Parenthesis, true, true, F::AliasWhereOthers},
      {D::RisingWave, S::Parenthesis, true, true, F::AliasWhereOthers},
      {D::CockroachDB, S::Parenthesis, true, true, F::AliasWhereOthers},
      {D::SQLite, S::Parenthesis, true, true, F::RenameBySelect},
      {D::MySQL, S::RowKeyword, true, true, F::NameOthers},
      // VALUES(col) is a call: no rows anywhere.
      {D::SingleStore, S::None, false, false, F::Selects},
      {D::TiDB, S::None, false, false, F::Selects},
      {D::Doris, S::None, false, false, F::Selects},
      {D::StarRocks, S::None, false, false, F::Selects},
      {D::ClickHouse, S::None, false, false, F::Selects},
      {D::BigQuery, S::Parenthesis, false, false, F::Selects},
      {D::Redshift, S::Parenthesis, false, false, F::Selects},
      {D::TSQL, S::Parenthesis, true, false, F::NameAll},
      {D::Fabric, S::Parenthesis, true, false, F::NameAll},
      {D::Snowflake, S::Parenthesis, true, false, F::AliasWhereOthers},
      {D::Trino, S::Parenthesis, true, false, F::AliasWhereOthers},
      {D::Presto, S::Parenthesis, true, false, F::AliasWhereOthers},
      {D::Athena, S::Parenthesis, true, false, F::AliasWhereOthers},
      // FROM takes the rows bare.
      {D::DuckDB, S::Parenthesis, false, false, F::AliasWhereOthers},
      {D::Hive, S::Parenthesis, false, false, F::AsWritten},
      {D::Spark, S::Parenthesis, false, false, F::AliasWhereOthers},
      {D::Oracle, S::Parenthesis, false, false, F::AsWritten},
      {D::Databricks, S::Parenthesis, false, false, F::AliasWhereOthers},
      {D::Teradata, S::Parenthesis, false, false, F::AsWritten},
      {D::Druid, S::Parenthesis, false, false, F::AsWritten},
      {D::Solr, S::Parenthesis, false, false, F::AsWritten},
      {D::Tableau, S::Parenthesis, false, false, F::AsWritten},
      {D::Dune, S::Parenthesis, false, false, F::AliasWhereOthers},
      {D::Drill, S::Parenthesis, false, false, F::AsWritten},
      {D::Dremio, S::Parenthesis, false, false, F::AsWritten},
      {D::Exasol, S::Parenthesis, false, false, F::AsWritten},
      {D::DataFusion, S::Parenthesis, false, false, F::AsWritten},
  };
  // One counter for each dialect, indexed by its enumeration value.
  std::vector<int> seen(kDialectTypeCount, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // kNoDialect lies outside the counters, and at() would throw for it, so its row is checked but
    // not counted.
    if (c.type != kNoDialect) ++seen.at(static_cast<std::size_t>(c.type));
    const QueryRules& r = query_rules(c.type);
    EXPECT_EQ(r.values_in_expression, c.in_expression);
    // The rule is stored the other way round from the table: PostgreSQL's true here means
    // values_bare_in_from must be false. Dialects marked F::Selects, such as TiDB, also have false
    // in the table, so this flag alone does not mean that FROM takes rows.
    EXPECT_EQ(!r.values_bare_in_from, c.from_in_parentheses);
    EXPECT_EQ(r.values_bare_set_operand, c.bare_set_operand);
    EXPECT_EQ(r.values_in_from, c.in_from);
  }
  // Each counter must be exactly 1. A 0 means a dialect has no row, and a 2 means it was entered
  // twice, perhaps in place of another.
  EXPECT_EQ(seen, std::vector<int>(kDialectTypeCount, 1));
}

}  // namespace
}  // namespace varilex

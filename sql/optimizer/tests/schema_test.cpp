// The name schema and the dialect name rules: units without SQL text.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/types/scope_schema.h"

namespace varilex::optimizer {
namespace {

using D = DialectType;
using Columns = std::vector<std::pair<std::string, ast::DataType>>;

ast::DataType type(ast::DataType::Tag tag) { return ast::DataType(tag); }
Columns cols(std::initializer_list<const char*> names) {
  Columns out;
  for (const char* n : names) out.emplace_back(n, type(ast::DataType::Tag::Boolean));
  return out;
}

TEST(NameRules, NormalizeNameForDialect) {
  struct Case {
    const char* name;
    D dialect;
    bool table_part;
    const char* expected;
  };
  const Case cases[] = {
      {"my_table", D::Snowflake, true, "MY_TABLE"},
      {"\"my_table\"", D::Snowflake, true, "my_table"},
      {"`MyTable`", D::BigQuery, true, "mytable"},
      {"MyTable", D::BigQuery, true, "MyTable"},
      {"MyTable", D::BigQuery, false, "mytable"},
      {"`MyCol`", D::MySQL, false, "mycol"},
      {"MyCol", D::MySQL, false, "mycol"},
      {"`MyCol`", D::ClickHouse, false, "MyCol"},
      {"MyCol", D::ClickHouse, false, "MyCol"},
      {"\"ID\"", D::Oracle, false, "ID"},
      {"id", D::Exasol, false, "ID"},
      // T-SQL's default collation ignores case, delimited names' too.
      {"[My Col]", D::TSQL, false, "my col"},
      {"\"My Col\"", D::TSQL, true, "my col"},
      {"My_Col", D::TSQL, false, "my_col"},
      {"\"", D::PostgreSQL, false, "\""},
      {"\"a]", D::PostgreSQL, false, "\"a]"},
      {"[a]]b]", D::Generic, false, "a]b"},
      {"[a", D::Generic, false, "[a"},
      {"\"A\"\"B\"", D::DuckDB, false, "a\"b"},
      // PostgreSQL lowers only A-Z of a plain name; Redshift and SQLite
      // ignore the case of ASCII letters only, quoted or not. Other
      // dialects map the whole of Unicode.
      {"ÄRGER", D::PostgreSQL, false, "Ärger"},
      {"\"ÄRGER\"", D::PostgreSQL, false, "ÄRGER"},
      {"ÄRGER", D::Redshift, false, "Ärger"},
      {"\"ÄRGER\"", D::Redshift, false, "Ärger"},
      {"ÄRGER", D::SQLite, false, "Ärger"},
      {"\"ÄRGER\"", D::SQLite, false, "Ärger"},
      {"ÄRGER", D::DuckDB, false, "ärger"},
      {"\"ÄRGER\"", D::DuckDB, false, "ärger"},
      {"ÄRGER", D::Generic, false, "ärger"},
      {"[ÄRGER]", D::TSQL, false, "ärger"},
      {"straße", D::Snowflake, false, "STRASSE"},
      {"Oracle_Name", D::Oracle, false, "ORACLE_NAME"},
      // Long names are mapped eight bytes at a time: the bytes either side
      // of each letter range stay, and a non-ASCII byte past the first
      // eight still hands the whole name to the Unicode mapping.
      {"ABCDEFGH", D::PostgreSQL, false, "abcdefgh"},
      {"ABCDEFGHI", D::PostgreSQL, false, "abcdefghi"},
      {"AZ@[`{az_09XY", D::PostgreSQL, false, "az@[`{az_09xy"},
      {"az@[`{AZ_09xy", D::Snowflake, false, "AZ@[`{AZ_09XY"},
      {"LONG_NAME_ÄRGER", D::PostgreSQL, false, "long_name_Ärger"},
      {"LONG_NAME_ÄRGER", D::Generic, false, "long_name_ärger"},
      {"long_name_straße", D::Snowflake, false, "LONG_NAME_STRASSE"},
      // Past the last full eight bytes: the word ending at the name's end
      // overlaps the one before, and a non-ASCII byte there still goes to
      // the Unicode mapping.
      {"ABCDEFGHIJKLMNO", D::PostgreSQL, false, "abcdefghijklmno"},
      {"abcdefghijklmnO", D::Snowflake, false, "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHÄ", D::PostgreSQL, false, "abcdefghÄ"},
      {"ABCDEFGHÄ", D::TSQL, false, "abcdefghä"},
      // Names already in the dialect's case, as table parts.
      {"my_table", D::Spark, true, "my_table"},
      {"MY_TABLE", D::Snowflake, true, "MY_TABLE"},
      {"my_table", D::BigQuery, true, "my_table"},
      {"my_table", D::MySQL, true, "my_table"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_name_for_dialect(c.name, c.dialect, c.table_part), c.expected) << c.name;
    // The view form gives the same key, the name itself where it is one.
    std::string storage;
    const std::string_view name = c.name;
    const std::string_view key = name_key_for_dialect(name, c.dialect, c.table_part, storage);
    EXPECT_EQ(key, c.expected) << c.name;
  }
  std::string storage;
  const std::string_view plain = "store_sales";
  EXPECT_EQ(name_key_for_dialect(plain, D::Spark, true, storage).data(), plain.data());
  EXPECT_TRUE(storage.empty());
  EXPECT_EQ(normalize_name_for_dialect("\"X\"", D::PostgreSQL, false, false), "\"X\"");
}

TEST(NameRules, ColumnMatchKey) {
  struct Case {
    const char* key;
    D dialect;
    bool expected;
  };
  const Case cases[] = {
      {"my_col", D::PostgreSQL, true},  {"My_Col", D::PostgreSQL, false}, {"MY_COL", D::Snowflake, true},
      {"my_col", D::Snowflake, false},  {"ID", D::Oracle, true},          {"MyCol", D::ClickHouse, true},
      {"MyCol", D::MySQL, false},       {"mycol", D::MySQL, true},        {"\"ab\"", D::PostgreSQL, false},
      {"`ab`", D::ClickHouse, false},   {"ärger", D::PostgreSQL, false},  {"c1_2", D::Generic, true},
      // Names are read eight bytes at a time: a capital or a non-ASCII byte
      // at either edge of a step, or in the bytes after the last one.
      {"abcdefgH", D::PostgreSQL, false}, {"abcdefgh", D::PostgreSQL, true}, {"abcdefghI", D::PostgreSQL, false},
      {"Abcdefgh_ijklmnop", D::PostgreSQL, false}, {"abcdefgh_ijklmnoP", D::PostgreSQL, false},
      {"abcdefgh_ijklmno\xc3\xa4", D::PostgreSQL, false}, {"abcdefgh_ijklmnop_1", D::PostgreSQL, true},
      // The bytes next to each letter range are no letters.
      {"@[`{abcd_efgh", D::PostgreSQL, true}, {"@[`{ABCD_EFGH", D::Snowflake, true},
      {"SS_SOLD_DATE_Sk", D::Snowflake, false}, {"ss_sold_date_sk", D::MySQL, true},
      {"ss_sold_date_sK", D::MySQL, false},
      // Four to seven bytes are read as their first and last four: a capital
      // or a non-ASCII byte in either half, or where the halves overlap.
      {"abcd", D::PostgreSQL, true}, {"abcD", D::PostgreSQL, false}, {"Abcd", D::PostgreSQL, false},
      {"abCde", D::PostgreSQL, false}, {"abcdEfg", D::PostgreSQL, false}, {"abcdefG", D::PostgreSQL, false},
      {"ab\xc3\xa4" "ef", D::PostgreSQL, false}, {"abc_efg", D::PostgreSQL, true}, {"ABcDEFG", D::Oracle, false},
      {"ABC", D::Oracle, true}, {"aBc", D::PostgreSQL, false}, {"", D::PostgreSQL, true},
      // Below four bytes each byte counts; nine to sixteen are read as the
      // first and the last eight, longer names word by word as well.
      {"a", D::PostgreSQL, true}, {"A", D::PostgreSQL, false}, {"aB", D::PostgreSQL, false},
      {"Ab", D::PostgreSQL, false}, {"\xc3", D::PostgreSQL, false}, {"a\xc3\xa4", D::PostgreSQL, false},
      {"X_", D::Oracle, true}, {"Xy", D::Oracle, false},
      {"abcdefgHijklmnop", D::PostgreSQL, false}, {"abcdefghIjklmnop", D::PostgreSQL, false},
      {"abcdefghijklmnop", D::PostgreSQL, true}, {"abcdefgh_Jklmnopq", D::PostgreSQL, false},
      {"abcdefgh_ijklmnop_qrsTuvwx_yz", D::PostgreSQL, false}, {"abcdefgh_ijklmnop_qrstuvwx_yz", D::PostgreSQL, true},
      {"ABCDEFGH_IJKLMNOP_QRSTuVWX_YZ", D::Snowflake, false}, {"ABCDEFGH_IJKLMNOP_QRSTUVWX_YZ", D::Snowflake, true},
      // No dialect folds plain names to lower case, as the default does.
      {"abc_def", kNoDialect, true}, {"abc_dEf", kNoDialect, false}, {"\"abc\"", kNoDialect, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_column_match_key(c.key, c.dialect), c.expected) << c.key;
    // A yes is a promise that folding leaves the key as it is.
    if (c.expected) {
      EXPECT_EQ(normalize_name_for_dialect(c.key, c.dialect, false), c.key) << c.key;
    }
  }
}

// Names of every length (each range of lengths is read its own way) with
// one odd byte at every place: the answer is whether the byte is ASCII and
// folding leaves the name as it is.
TEST(NameRules, ColumnMatchKeyOddByteAnywhere) {
  const char odd_bytes[] = {'A', 'Z', 'a', 'z', '@', '[', '`', '{', '_', '\x7f', '\xc3', '\xff'};
  for (D dialect : {D::PostgreSQL, D::Snowflake, D::MySQL, D::ClickHouse}) {
    const char filler = dialect == D::Snowflake ? 'M' : 'm';
    for (std::size_t length = 1; length <= 40; ++length)
      for (std::size_t at = 0; at < length; ++at)
        for (char odd : odd_bytes) {
          std::string name(length, filler);
          name[at] = odd;
          // A dialect that keeps every name as written needs no look at it.
          const bool judged = static_cast<unsigned char>(odd) < 0x80 || dialect == D::ClickHouse;
          const bool expected = judged && normalize_name_for_dialect(name, dialect, false) == name;
          EXPECT_EQ(is_column_match_key(name, dialect), expected)
              << static_cast<int>(dialect) << " length " << length << " at " << at << " byte " << int(odd);
        }
  }
}

// Every dialect (and none) reads its letters from one table: a plain ASCII
// name is its own key exactly when folding leaves it as it is, and a
// non-ASCII one only where the dialect keeps every name as written.
TEST(NameRules, ColumnMatchKeyEveryDialect) {
  const char* names[] = {"abc_def", "ABC_DEF", "Abc_def", "ss_sold_date_sk", "SS_SOLD_DATE_SK", "ss_sold_Date_sk",
                         "x", "X", "a1", "\xc3\xa4rger", "abcdefgh\xc3\xa4", "`ab`", "[ab]", "\"ab\""};
  std::vector<D> dialects;
  for (std::size_t i = 0; i < kDialectTypeCount; ++i) dialects.push_back(static_cast<D>(i));
  dialects.push_back(kNoDialect);
  for (D dialect : dialects)
    for (const char* text : names) {
      const std::string_view name = text;
      const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      const bool delimited = name.front() == '`' || name.front() == '[' || name.front() == '"';
      const bool keeps_every_name =
          normalization_strategy(dialect) == NormalizationStrategy::CaseSensitive && dialect != D::MySQL;
      const bool expected =
          !delimited && (ascii || keeps_every_name) && normalize_name_for_dialect(name, dialect, false) == name;
      EXPECT_EQ(is_column_match_key(name, dialect), expected) << static_cast<int>(dialect) << " " << name;
    }
}

TEST(NameRules, FoldIdentifierCase) {
  auto id = [](const char* name, bool quoted) {
    ast::Identifier i;
    i.name = name;
    i.quoted = quoted;
    return i;
  };
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::PostgreSQL), "MyCol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::Snowflake), "MyCol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::DuckDB), "mycol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::BigQuery), "mycol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", false), D::Snowflake), "MYCOL");
  EXPECT_EQ(fold_identifier_case(id("MyCol", false), D::TSQL), "mycol");
  EXPECT_EQ(fold_identifier_case(id("", false), D::Generic), "");
  // The match key of every other comparison: Oracle folds plain names up,
  // ClickHouse keeps them, T-SQL and Spark ignore the quotes' case.
  EXPECT_EQ(fold_identifier_case(id("MyCol", false), D::Oracle), "MYCOL");
  EXPECT_EQ(fold_identifier_case(id("MyCol", false), D::ClickHouse), "MyCol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::TSQL), "mycol");
  EXPECT_EQ(fold_identifier_case(id("MyCol", true), D::Spark), "mycol");
  // Letters outside ASCII fold where the engine folds them; PostgreSQL
  // lowers only A-Z, so ä and Ä stay two letters there.
  EXPECT_EQ(fold_identifier_case(id("ÄbC", false), D::Snowflake), "ÄBC");
  EXPECT_EQ(fold_identifier_case(id("äbC", false), D::PostgreSQL), "äbc");
  EXPECT_EQ(fold_identifier_case(id("ÄbC", false), D::PostgreSQL), "Äbc");
  EXPECT_EQ(fold_identifier_case(id("ÄbC", false), D::TSQL), "äbc");
}

TEST(NameRules, IdentifierMatchKey) {
  struct Case {
    const char* name;
    bool quoted;
    D dialect;
    const char* expected;
  };
  const Case cases[] = {
      // Quoted names keep their case where the strategy keeps quoted names.
      {"MyCol", true, D::PostgreSQL, "MyCol"},  {"MyCol", false, D::PostgreSQL, "mycol"},
      {"my_col", true, D::Snowflake, "my_col"}, {"my_col", false, D::Snowflake, "MY_COL"},
      {"MyCol", true, D::ClickHouse, "MyCol"},  {"ID", true, D::Oracle, "ID"},
      // Strategies that fold every name fold quoted ones too.
      {"MyCol", true, D::BigQuery, "mycol"},    {"MyCol", true, D::Spark, "mycol"},
      {"MyCol", true, D::Exasol, "MyCol"},
      // MySQL ignores the case of a column name however it is written, and
      // T-SQL's default collation the case of every name.
      {"MyCol", true, D::MySQL, "mycol"},       {"MyCol", false, D::MySQL, "mycol"},
      {"MyCol", true, D::TSQL, "mycol"},
      // A quote inside the name is part of it, not a delimiter.
      {"a\"B", true, D::PostgreSQL, "a\"B"},    {"", true, D::PostgreSQL, ""},
  };
  for (const Case& c : cases) {
    ast::Identifier id;
    id.name = c.name;
    id.quoted = c.quoted;
    EXPECT_EQ(identifier_match_key(id, c.dialect), c.expected) << c.name;
    std::string storage;
    EXPECT_EQ(identifier_key_view(c.name, c.quoted, c.dialect, storage), c.expected) << c.name;
    // The same key as the name written back with its delimiters.
    EXPECT_EQ(identifier_match_key(id, c.dialect), normalize_name_for_dialect(ast::render_identifier(id), c.dialect, false))
        << c.name;
  }
}

// A qualifier names a source when their match keys agree: a plain name is
// folded first, a quoted one only where the dialect ignores case.
TEST(NameRules, QualifierNamesSource) {
  struct Case {
    const char* qualifier;
    bool qualifier_quoted;
    const char* source;
    bool source_quoted;
    D dialect;
    bool names;
  };
  const Case cases[] = {
      // PostgreSQL folds plain names down: J is j, never "J".
      {"J", false, "J", true, D::PostgreSQL, false},
      {"j", false, "J", true, D::PostgreSQL, false},
      {"J", false, "j", true, D::PostgreSQL, true},
      {"J", true, "J", true, D::PostgreSQL, true},
      {"J", true, "j", false, D::PostgreSQL, false},
      {"T", false, "t", false, D::PostgreSQL, true},
      // Snowflake and Oracle fold them up: J and j are J.
      {"J", false, "J", true, D::Snowflake, true},
      {"j", false, "J", true, D::Snowflake, true},
      {"j", false, "j", true, D::Snowflake, false},
      {"J", true, "j", false, D::Oracle, true},
      {"j", true, "j", false, D::Oracle, false},
      // Where case never counts, quoting does not either.
      {"J", true, "j", false, D::TSQL, true},
      {"j", false, "J", true, D::TSQL, true},
      {"\xc3\x89", true, "\xc3\xa9", false, D::TSQL, true},
      {"J", true, "j", false, D::MySQL, true},
      {"J", true, "j", false, D::DuckDB, true},
      {"J", true, "j", false, D::Spark, true},
      {"J", true, "j", false, D::BigQuery, true},
      // PostgreSQL, Redshift and SQLite fold only ASCII letters: É is not é.
      {"\xc3\x89", false, "\xc3\xa9", false, D::PostgreSQL, false},
      {"\xc3\x89X", false, "\xc3\x89x", false, D::PostgreSQL, true},
      {"\xc3\x89", false, "\xc3\xa9", false, D::Redshift, false},
      {"\xc3\x89", true, "\xc3\xa9", false, D::SQLite, false},
      {"\xc3\x89X", true, "\xc3\x89x", false, D::SQLite, true},
      {"\xc3\x89", false, "\xc3\xa9", false, D::Snowflake, true},
      // ClickHouse keeps every name as written.
      {"T", false, "t", false, D::ClickHouse, false},
      {"t", true, "t", false, D::ClickHouse, true},
  };
  for (const Case& c : cases) {
    const ast::Identifier qualifier{.name = c.qualifier, .quoted = c.qualifier_quoted, .trailing_comments = {}, .span = {}};
    const ast::Identifier source{.name = c.source, .quoted = c.source_quoted, .trailing_comments = {}, .span = {}};
    EXPECT_EQ(qualifier_names_source(qualifier, source, c.dialect), c.names)
        << c.qualifier << (c.qualifier_quoted ? " quoted" : "") << " / " << c.source
        << (c.source_quoted ? " quoted" : "") << " in dialect " << static_cast<int>(c.dialect);
  }
}

// A table names a CTE when both names have one match key in the dialect:
// the question is asked both ways, answered without and with the keys.
TEST(NameRules, CteNameMatches) {
  struct Case {
    const char* cte;
    bool cte_quoted;
    const char* table;
    bool table_quoted;
    D dialect;
    bool matches;
  };
  const Case cases[] = {
      // Snowflake folds unquoted names up and keeps quoted ones.
      {"c1", true, "c1", false, D::Snowflake, false},
      {"C1", true, "c1", false, D::Snowflake, true},
      {"c1", false, "C1", false, D::Snowflake, true},
      {"c1", false, "c1", true, D::Snowflake, false},
      {"c1", true, "C1", true, D::Snowflake, false},
      // PostgreSQL folds them down and keeps quoted ones.
      {"c1", true, "C1", false, D::PostgreSQL, true},
      {"C1", true, "c1", false, D::PostgreSQL, false},
      {"C1", false, "c1", true, D::PostgreSQL, true},
      {"c1", true, "c1", true, D::PostgreSQL, true},
      // DuckDB and BigQuery ignore case, quoted or not.
      {"C1", true, "c1", false, D::DuckDB, true},
      {"C1", true, "c1", true, D::DuckDB, true},
      {"C1", true, "c1", false, D::BigQuery, true},
      {"C1", false, "c1", false, D::BigQuery, true},
      // ClickHouse keeps every name as written.
      {"C1", false, "c1", false, D::ClickHouse, false},
      {"c1", true, "c1", false, D::ClickHouse, true},
      {"C1", true, "c1", true, D::ClickHouse, false},
      // MySQL ignores case however a name is written.
      {"C1", true, "c1", false, D::MySQL, true},
      // T-SQL compares by its collation, case-insensitive by default,
      // bracketed, double-quoted or plain alike.
      {"C", true, "c", false, D::TSQL, true},
      {"c", false, "C", true, D::TSQL, true},
      {"C", true, "c", true, D::TSQL, true},
      {"C", false, "c", false, D::TSQL, true},
      {"C", true, "D", true, D::TSQL, false},
      {"\xc3\x89", true, "\xc3\xa9", false, D::TSQL, true},
      // Beyond ASCII, PostgreSQL, Redshift and SQLite fold no letter;
      // dialects without such a rule fold by Unicode.
      {"\xc3\x89t\xc3\xa9", false, "\xc3\xa9T\xc3\x89", false, D::PostgreSQL, false},
      {"\xc3\x89T\xc3\xa9", false, "\xc3\x89t\xc3\xa9", false, D::PostgreSQL, true},
      {"\xc3\x89t\xc3\xa9", true, "\xc3\xa9t\xc3\xa9", false, D::PostgreSQL, false},
      {"\xc3\x89", false, "\xc3\xa9", false, D::SQLite, false},
      {"\xc3\x89", true, "\xc3\xa9", false, D::Redshift, false},
      {"\xc3\x89t\xc3\xa9", false, "\xc3\xa9T\xc3\x89", false, D::Generic, true},
      {"\xc3\x89", true, "\xc3\xa9", false, D::DuckDB, true},
      // With no dialect, the default rules: unquoted folded, quoted exact.
      {"c1", true, "C1", false, kNoDialect, true},
      {"C1", true, "c1", false, kNoDialect, false},
      {"c1", false, "c2", false, D::DuckDB, false},
  };
  for (const Case& c : cases) {
    const ast::Identifier cte{.name = c.cte, .quoted = c.cte_quoted, .trailing_comments = {}, .span = {}};
    const ast::Identifier table{.name = c.table, .quoted = c.table_quoted, .trailing_comments = {}, .span = {}};
    EXPECT_EQ(cte_name_matches(cte, table, c.dialect), c.matches) << c.cte << " / " << c.table;
    EXPECT_EQ(cte_name_matches(table, cte, c.dialect), c.matches) << c.table << " / " << c.cte;
    EXPECT_EQ(cte_name_key(cte, c.dialect) == cte_name_key(table, c.dialect), c.matches) << c.cte << " / " << c.table;
  }
}

TEST(NameRules, ApplyStrategy) {
  ast::Identifier q;
  q.name = "Ab";
  q.quoted = true;
  EXPECT_EQ(apply_normalization_strategy(q, NormalizationStrategy::LowerUnquoted).name, "Ab");
  EXPECT_EQ(apply_normalization_strategy(q, NormalizationStrategy::UpperAll).name, "AB");
  EXPECT_TRUE(apply_normalization_strategy(q, NormalizationStrategy::UpperAll).quoted);
  q.quoted = false;
  EXPECT_EQ(apply_normalization_strategy(q, NormalizationStrategy::UpperUnquoted).name, "AB");
  EXPECT_EQ(apply_normalization_strategy(q, NormalizationStrategy::CaseSensitive).name, "Ab");
  EXPECT_EQ(normalization_strategy(D::Exasol), NormalizationStrategy::UpperUnquoted);
  EXPECT_EQ(normalization_strategy(D::DataFusion), NormalizationStrategy::LowerUnquoted);
  EXPECT_EQ(normalization_strategy(kNoDialect), NormalizationStrategy::LowerUnquoted);
}

// A plain identifier: an ASCII letter or underscore, then ASCII letters,
// digits and underscores; anything else must be quoted.
TEST(NameRules, PlainIdentifier) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a", true},     {"Z", true},      {"_", true},     {"_x1", true},   {"ss_sold_date_sk", true},
      {"A_b9Z", true}, {"", false},      {"1a", false},   {"9", false},    {"a-b", false},
      {"a b", false},  {"a$", false},    {"a.b", false},  {"\xc3\xa9", false}, {"x\xc3\xa9", false},
      {"`a`", false},  {"\"a\"", false}, {"a\n", false}, {"ab9_cd", true}, {std::string_view("a\0b", 3), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(is_plain_identifier(name), plain) << name;
}

TEST(NamespaceSchema, EmptySchema) {
  NamespaceSchema s;
  EXPECT_EQ(s.schema_depth(), 0u);
  EXPECT_TRUE(s.schema_table_path_parts().empty());
  EXPECT_TRUE(s.schema_is_empty());
  auto r = s.schema_column_names("Some.Table");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, SchemaError::Kind::TableNotFound);
  EXPECT_EQ(r.error().path, "Some.Table");
}

// A column is looked up under its match key, however it is written, and a
// schema that does not normalize compares names exactly.
TEST(NamespaceSchema, ColumnTypeByMatchKey) {
  struct Case {
    D dialect;
    bool normalize;
    const char* column;
    bool found;
  };
  const Case cases[] = {
      {D::PostgreSQL, true, "amount", true},        {D::PostgreSQL, true, "AMOUNT", true},
      {D::PostgreSQL, true, "\"amount\"", true},    {D::PostgreSQL, true, "\"Amount\"", false},
      {D::PostgreSQL, true, "\"Mixed\"", true},     {D::PostgreSQL, true, "Mixed", false},
      {D::PostgreSQL, true, "mixed", false},        {D::Snowflake, true, "amount", true},
      {D::Snowflake, true, "\"AMOUNT\"", true},     {D::Snowflake, true, "\"amount\"", false},
      {D::PostgreSQL, false, "Amount", true},       {D::PostgreSQL, false, "amount", false},
      {D::PostgreSQL, false, "\"Mixed\"", true},    {D::PostgreSQL, false, "Mixed", false},
  };
  for (const Case& c : cases) {
    NamespaceSchema s(c.dialect, c.normalize);
    ASSERT_TRUE(s.schema_add_table("t", cols({"Amount", "\"Mixed\""})).ok());
    EXPECT_EQ(s.schema_column_type("t", c.column).ok(), c.found)
        << static_cast<int>(c.dialect) << " " << c.normalize << " " << c.column;
  }
}

// A path of one part names a table at the top level; a path with dots
// walks the levels, written quoted or not; a quoted name holding a dot is
// one part, the name it spells.
TEST(NamespaceSchema, TopLevelAndDottedPaths) {
  NamespaceSchema s(D::PostgreSQL);
  ASSERT_TRUE(s.schema_add_table("t", cols({"a"})).ok());
  ASSERT_TRUE(s.schema_add_table("db.t", cols({"b"})).ok());
  EXPECT_EQ(*s.schema_column_names("t"), (ColumnList{"a"}));
  EXPECT_EQ(*s.schema_column_names("T"), (ColumnList{"a"}));
  EXPECT_EQ(*s.schema_column_names("db.t"), (ColumnList{"b"}));
  EXPECT_EQ(*s.schema_column_names("DB.\"t\""), (ColumnList{"b"}));
  EXPECT_FALSE(s.schema_column_names("\"db.t\"").ok());
  EXPECT_FALSE(s.schema_column_names("\"T\"").ok());
  auto nested = s.schema_column_names("db");
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().kind, SchemaError::Kind::TableNotFound);
}

// A quoted part holding a dot (or a doubled quote) is one name, added and
// looked up alike; the same letters unquoted are two parts.
TEST(NamespaceSchema, QuotedPartsHoldingDots) {
  struct Case {
    const char* path;
    const char* found;  // the column of the table found, or "" for none
  };
  NamespaceSchema s(D::PostgreSQL);
  ASSERT_TRUE(s.schema_add_table("\"a.b\"", cols({"one"})).ok());
  ASSERT_TRUE(s.schema_add_table("a.b", cols({"two"})).ok());
  ASSERT_TRUE(s.schema_add_table("\"S.x\".\"T\"", cols({"three"})).ok());
  ASSERT_TRUE(s.schema_add_table("q.\"p\"\".\"", cols({"four"})).ok());
  const Case cases[] = {
      {"\"a.b\"", "one"},          {"a.b", "two"},           {"A.B", "two"},
      {"\"A.B\"", ""},             {"\"S.x\".\"T\"", "three"}, {"\"S.x\".t", ""},
      {"S.x.T", ""},                 {"q.\"p\"\".\"", "four"},  {"q.\"p\"\"\"", ""},
  };
  for (const Case& c : cases) {
    auto names = s.schema_column_names(c.path);
    if (*c.found == '\0') {
      EXPECT_FALSE(names.ok()) << c.path;
    } else {
      ASSERT_TRUE(names.ok()) << c.path;
      EXPECT_EQ(*names, (ColumnList{c.found})) << c.path;
    }
  }
}

// The tables that have a column: a quoted name keeps its case in PostgreSQL
// ("Foo" is not foo), for the column and for the table alike; a plain name
// folds; only top-level tables are listed.
TEST(NamespaceSchema, TablesWithAColumnKeepQuotedCase) {
  NamespaceSchema s(D::PostgreSQL);
  ASSERT_TRUE(s.schema_add_table("\"T\"", cols({"\"Foo\"", "bar"})).ok());
  ASSERT_TRUE(s.schema_add_table("u", cols({"foo"})).ok());
  EXPECT_EQ(s.schema_tables_with_column("\"Foo\""), (std::vector<std::string>{"T"}));
  EXPECT_EQ(s.schema_tables_with_column("Foo"), (std::vector<std::string>{"u"}));
  EXPECT_EQ(s.schema_tables_with_column("BAR"), (std::vector<std::string>{"T"}));
  EXPECT_TRUE(s.schema_tables_with_column("\"BAR\"").empty());
  NamespaceSchema nested(D::PostgreSQL);
  ASSERT_TRUE(nested.schema_add_table("db.t", cols({"a"})).ok());
  EXPECT_TRUE(nested.schema_tables_with_column("a").empty());
}

TEST(NamespaceSchema, ColumnOrderAndDuplicates) {
  NamespaceSchema s(D::Generic);
  ASSERT_TRUE(s.schema_add_table("t", cols({"b", "a", "c"})).ok());
  EXPECT_EQ(*s.schema_column_names("t"), (ColumnList{"b", "a", "c"}));
  Columns dup{{"x", type(ast::DataType::Tag::Boolean)}, {"X", type(ast::DataType::Tag::Date)}};
  ASSERT_TRUE(s.schema_add_table("u", dup).ok());
  EXPECT_EQ(*s.schema_column_names("u"), (ColumnList{"x", "x"}));
  EXPECT_EQ(s.schema_column_type("u", "x")->tag(), ast::DataType::Tag::Date);
  EXPECT_TRUE(s.schema_has_column("U", "X"));
  auto missing = s.schema_column_type("u", "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, SchemaError::Kind::ColumnNotFound);
  EXPECT_EQ(missing.error().column, "nope");
  EXPECT_EQ(s.schema_tables_with_column("A"), (std::vector<std::string>{"t"}));
}

// Adding a table looks a column key up only where the earlier keys' bits may
// hold it. Each case adds, after `width` distinct keys, one key whose bits
// they all set but which none of them is, then one that folds to an earlier
// key: the first is a column of its own, the second replaces the type of
// the key it folds to, in that key's place. Narrow tables are scanned, wide
// ones indexed.
TEST(NamespaceSchema, ColumnKeysAddedByTheirBits) {
  using Tag = ast::DataType::Tag;
  for (int width : {3, 16, 40, 300}) {
    Columns columns;
    NameBits bits;
    for (int i = 0; i < width; ++i) {
      columns.emplace_back("c" + std::to_string(i), type(Tag::Boolean));
      bits.add(NameBits::of(name_hash(columns.back().first)));
    }
    // A name the bits do not rule out, which is no key yet.
    std::string clash;
    for (int i = 0; clash.empty(); ++i) {
      std::string candidate = "k" + std::to_string(i);
      if (bits.may_hold(NameBits::of(name_hash(candidate)))) clash = candidate;
    }
    columns.emplace_back(clash, type(Tag::Date));
    columns.emplace_back("C1", type(Tag::Unknown));
    NamespaceSchema s(D::PostgreSQL);
    ASSERT_TRUE(s.schema_add_table("t", columns).ok()) << width;
    auto names = s.schema_column_names("t");
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names->size(), static_cast<std::size_t>(width + 2)) << width;
    EXPECT_EQ((*names)[1], "c1") << width;
    EXPECT_EQ((*names)[static_cast<std::size_t>(width)], clash) << width;
    EXPECT_EQ(names->back(), "c1") << width;
    const NamespaceSchema::ColumnMap* map = *s.schema_find_table("t");
    ASSERT_EQ(map->size(), static_cast<std::size_t>(width + 1)) << width;
    EXPECT_EQ(map->place("c1"), 1U) << width;
    EXPECT_EQ(map->place(clash), static_cast<std::size_t>(width)) << width;
    EXPECT_EQ(s.schema_column_type("t", "c1")->tag(), Tag::Unknown) << width;
    EXPECT_EQ(s.schema_column_type("t", clash)->tag(), Tag::Date) << width;
    EXPECT_EQ(s.schema_column_type("t", "c0")->tag(), Tag::Boolean) << width;
    EXPECT_FALSE(s.schema_column_type("t", "k").ok()) << width;
  }
}

// A table's view counts each of its keys (folded as the schema stores
// them) and nothing else: its per-key bits may only turn away names that are
// no key. A small table leaves most bits clear, a wide one sets them all.
TEST(NamespaceSchema, ColumnViewCountsEveryKeyAndNoOther) {
  NamespaceSchema s(D::PostgreSQL);
  Columns wide;
  for (int i = 0; i < 200; ++i) wide.emplace_back("Col" + std::to_string(i), type(ast::DataType::Tag::Boolean));
  ASSERT_TRUE(s.schema_add_table("wide", wide).ok());
  ASSERT_TRUE(s.schema_add_table("small", cols({"Alpha", "beta"})).ok());
  Columns dup{{"x", type(ast::DataType::Tag::Boolean)},
              {"X", type(ast::DataType::Tag::Date)},
              {"y", type(ast::DataType::Tag::Date)}};
  ASSERT_TRUE(s.schema_add_table("dup", dup).ok());
  auto count = [&](const char* table, const std::string& name) {
    auto view = s.schema_column_view(table);
    return view ? view->count(HashedName(name)) : std::size_t{999};
  };
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(count("wide", "col" + std::to_string(i)), 1U) << i;
    EXPECT_EQ(count("wide", "Col" + std::to_string(i)), 0U) << i;
    EXPECT_EQ(count("small", "col" + std::to_string(i)), 0U) << i;
  }
  EXPECT_EQ(count("wide", "col200"), 0U);
  EXPECT_EQ(count("small", "alpha"), 1U);
  EXPECT_EQ(count("small", "beta"), 1U);
  EXPECT_EQ(count("small", "Alpha"), 0U);
  EXPECT_EQ(count("dup", "x"), 2U);
  EXPECT_EQ(count("dup", "y"), 1U);
  EXPECT_EQ(count("dup", "z"), 0U);
}

TEST(NamespaceSchema, DepthAndPathParts) {
  NamespaceSchema one;
  ASSERT_TRUE(one.schema_add_table("t", cols({"a"})).ok());
  EXPECT_EQ(one.schema_depth(), 1u);
  EXPECT_EQ(one.schema_table_path_parts(), (std::vector<std::string>{"this"}));
  NamespaceSchema three;
  ASSERT_TRUE(three.schema_add_table("c.d.t", cols({"a"})).ok());
  EXPECT_EQ(three.schema_depth(), 3u);
  EXPECT_EQ(three.schema_table_path_parts(), (std::vector<std::string>{"this", "db", "catalog"}));
  NamespaceSchema five;
  ASSERT_TRUE(five.schema_add_table("a.b.c.d.t", cols({"a"})).ok());
  EXPECT_EQ(five.schema_depth(), 5u);
  EXPECT_EQ(five.schema_table_path_parts().size(), 3u);
}

// The depth after each table added in turn: the deepest path so far, until
// a table takes the place of a namespace and the deeper paths under it go.
TEST(NamespaceSchema, DepthAfterEachTable) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::size_t> depths;
  };
  const Case cases[] = {
      {{"t", "c.d.t", "u"}, {1, 3, 3}},
      {{"a.b.c", "x", "a.b"}, {3, 3, 2}},
      {{"a.b.c", "q.r.s", "a.b"}, {3, 3, 3}},
      {{"a.b.c", "a.b", "a"}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    NamespaceSchema s;
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      ASSERT_TRUE(s.schema_add_table(c.paths[i], cols({"a"})).ok()) << c.paths[i];
      EXPECT_EQ(s.schema_depth(), c.depths[i]) << "after " << c.paths[i];
    }
  }
}

TEST(NamespaceSchema, PartialPathsAreAmbiguous) {
  NamespaceSchema s;
  ASSERT_TRUE(s.schema_add_table("main.sales.orders", cols({"id"})).ok());
  EXPECT_EQ(s.schema_column_names("orders").error().kind, SchemaError::Kind::AmbiguousTable);
  EXPECT_EQ(s.schema_column_names("order").error().kind, SchemaError::Kind::AmbiguousTable);
  EXPECT_EQ(s.schema_column_names("sales.orders").error().kind, SchemaError::Kind::AmbiguousTable);
  EXPECT_EQ(*s.schema_column_names("MAIN.Sales.orders"), (ColumnList{"id"}));
  EXPECT_EQ(s.schema_column_names("other").error().kind, SchemaError::Kind::TableNotFound);
}

TEST(NamespaceSchema, DialectRules) {
  NamespaceSchema snow(D::Snowflake);
  ASSERT_TRUE(snow.schema_add_table("Orders", cols({"id"})).ok());
  EXPECT_TRUE(snow.schema_column_names("orders").ok());
  EXPECT_TRUE(snow.schema_column_names("\"ORDERS\"").ok());
  EXPECT_FALSE(snow.schema_column_names("\"Orders\"").ok());

  NamespaceSchema bq(D::BigQuery);
  ASSERT_TRUE(bq.schema_add_table("MyData.T", cols({"Amount"})).ok());
  EXPECT_TRUE(bq.schema_has_column("MyData.T", "amount"));
  EXPECT_FALSE(bq.schema_column_names("mydata.T").ok());
  NamespaceSchema bq2(D::BigQuery);
  ASSERT_TRUE(bq2.schema_add_table("`MyData`.T", cols({"a"})).ok());
  EXPECT_TRUE(bq2.schema_column_names("mydata.T").ok());

  NamespaceSchema raw(D::Generic, false);
  ASSERT_TRUE(raw.schema_add_table("orders", cols({"a"})).ok());
  EXPECT_FALSE(raw.schema_column_names("\"orders\"").ok());
}

TEST(NamespaceSchema, TableAndNamespaceConflicts) {
  NamespaceSchema s;
  ASSERT_TRUE(s.schema_add_table("a", cols({"x"})).ok());
  auto refused = s.schema_add_table("a.b", cols({"y"}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, SchemaError::Kind::InvalidPath);
  EXPECT_EQ(refused.error().path, "Expected namespace at a but found table");
  // The refused table left no index key: b is unknown, not ambiguous, and
  // a.b is simply absent.
  EXPECT_EQ(s.schema_column_names("b").error().kind, SchemaError::Kind::TableNotFound);
  EXPECT_EQ(s.schema_column_names("a.b").error().kind, SchemaError::Kind::TableNotFound);
  EXPECT_EQ(*s.schema_column_names("a"), (ColumnList{"x"}));

  NamespaceSchema n;
  ASSERT_TRUE(n.schema_add_table("a.b", cols({"y"})).ok());
  ASSERT_TRUE(n.schema_add_table("a", cols({"x"})).ok());
  EXPECT_EQ(*n.schema_column_names("a"), (ColumnList{"x"}));
  auto deeper = n.schema_column_names("a.b");
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().kind, SchemaError::Kind::InvalidPath);
  EXPECT_EQ(deeper.error().path, "Found table at a but expected more levels");
  EXPECT_EQ(n.schema_depth(), 1u);
}

TEST(NamespaceSchema, EmptyNameIsNeverFound) {
  NamespaceSchema s;
  ASSERT_TRUE(s.schema_add_table("", cols({"a"})).ok());
  EXPECT_EQ(s.schema_column_names("").error().kind, SchemaError::Kind::TableNotFound);
}

TEST(ValidationSchema, ReadsAndBuilds) {
  auto read = read_validation_schema(
      R"({"tables":[{"name":"t","schema":"s","aliases":["T","tt"],"columns":[{"name":"a","type":"INT"},{"name":"b","type":"no such type ("}]}]})");
  ASSERT_TRUE(read.ok()) << read.error();
  NamespaceSchema s = build_namespace_schema(*read, D::PostgreSQL);
  EXPECT_EQ(*s.schema_column_names("t"), (ColumnList{"a", "b"}));
  EXPECT_TRUE(s.schema_column_names("s.t").ok());
  EXPECT_TRUE(s.schema_column_names("tt").ok());
  EXPECT_EQ(s.schema_column_type("t", "a")->tag(), ast::DataType::Tag::Int);
  EXPECT_EQ(s.schema_column_type("t", "b")->tag(), ast::DataType::Tag::Unknown);

  // Names equal only up to case are other names where the dialect tells
  // them apart: a quoted name in PostgreSQL, any name in ClickHouse.
  auto cased = read_validation_schema(
      R"({"tables":[{"name":"\"a\"","aliases":["\"A\""],"columns":[{"name":"x","type":"INT"}]},
                    {"name":"u","aliases":["U"],"columns":[{"name":"y","type":"INT"}]}]})");
  ASSERT_TRUE(cased.ok()) << cased.error();
  auto columns = [](const NamespaceSchema& schema, const char* path) {
    auto names = schema.schema_column_names(path);
    return names.ok() ? *names : ColumnList{"(no table)"};
  };
  NamespaceSchema quoted = build_namespace_schema(*cased, D::PostgreSQL);
  EXPECT_EQ(columns(quoted, "\"a\""), (ColumnList{"x"}));
  EXPECT_EQ(columns(quoted, "\"A\""), (ColumnList{"x"}));
  EXPECT_EQ(columns(quoted, "U"), (ColumnList{"y"}));
  NamespaceSchema kept = build_namespace_schema(*cased, D::ClickHouse);
  EXPECT_EQ(columns(kept, "u"), (ColumnList{"y"}));
  EXPECT_EQ(columns(kept, "U"), (ColumnList{"y"}));

  EXPECT_FALSE(read_validation_schema(R"({"tables":[{"columns":[]}]})").ok());
  EXPECT_FALSE(read_validation_schema(R"({})").ok());
}

// A batch hands every query its one parsed schema: the built schema is
// reused for the same owner, and for equal contents under another owner or
// by reference; other contents or another dialect build it again.
TEST(ValidationSchema, SharedNamespaceSchemaByOwnerAndContents) {
  auto read = [](const char* json) {
    return std::make_shared<const ValidationSchema>(read_validation_schema(json).value());
  };
  auto a = read(R"({"tables":[{"name":"t","columns":[{"name":"a","type":"INT"}]}]})");
  auto equal = read(R"({"tables":[{"name":"t","columns":[{"name":"a","type":"INT"}]}]})");
  auto other = read(R"({"tables":[{"name":"t","columns":[{"name":"a","type":"DATE"}]}]})");
  auto first = shared_namespace_schema(a, D::DuckDB);
  EXPECT_EQ(first->schema_column_type("t", "a")->tag(), ast::DataType::Tag::Int);
  EXPECT_EQ(shared_namespace_schema(a, D::DuckDB), first);
  EXPECT_EQ(shared_namespace_schema(equal, D::DuckDB), first);
  EXPECT_EQ(shared_namespace_schema(*a, D::DuckDB), first);
  auto changed = shared_namespace_schema(other, D::DuckDB);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->schema_column_type("t", "a")->tag(), ast::DataType::Tag::Date);
  EXPECT_EQ(shared_namespace_schema(other, D::DuckDB), changed);
  auto snowflake = shared_namespace_schema(other, D::Snowflake);
  EXPECT_NE(snowflake, changed);
  EXPECT_EQ(snowflake->schema_dialect(), D::Snowflake);
  // Back to the first owner: its contents differ from the last, so it is
  // built again, equal to the first.
  auto again = shared_namespace_schema(a, D::DuckDB);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->schema_column_type("t", "a")->tag(), ast::DataType::Tag::Int);
}

// The threads of a batch start together with its one schema: they share
// one built schema, and a later batch with equal contents under another
// owner reuses it.
TEST(ValidationSchema, SharedNamespaceSchemaAcrossThreads) {
  auto read = [](const char* json) {
    return std::make_shared<const ValidationSchema>(read_validation_schema(json).value());
  };
  auto batch = read(R"({"tables":[{"name":"u","columns":[{"name":"b","type":"BIGINT"}]}]})");
  auto next_batch = read(R"({"tables":[{"name":"u","columns":[{"name":"b","type":"BIGINT"}]}]})");
  std::shared_ptr<const NamespaceSchema> built[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { built[i] = shared_namespace_schema(batch, D::Trino); });
  for (auto& t : threads) t.join();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(built[i], built[0]);
  EXPECT_EQ(built[0]->schema_column_type("u", "b")->tag(), ast::DataType::Tag::BigInt);
  std::shared_ptr<const NamespaceSchema> next;
  std::thread([&] { next = shared_namespace_schema(next_batch, D::Trino); }).join();
  EXPECT_EQ(next, built[0]);
  // Threads with different schemas build side by side, each its own.
  auto dates = read(R"({"tables":[{"name":"u","columns":[{"name":"b","type":"DATE"}]}]})");
  threads.clear();
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { built[i] = shared_namespace_schema(i % 2 == 0 ? dates : batch, D::Trino); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(built[i]->schema_column_type("u", "b")->tag(),
              i % 2 == 0 ? ast::DataType::Tag::Date : ast::DataType::Tag::BigInt) << i;
  std::shared_ptr<const NamespaceSchema> other_dialect;
  std::thread([&] { other_dialect = shared_namespace_schema(batch, D::Snowflake); }).join();
  EXPECT_NE(other_dialect, next);
  EXPECT_EQ(other_dialect->schema_dialect(), D::Snowflake);
}

TEST(ScopeSchema, LocalTablesComeFirst) {
  NamespaceSchema base(D::DuckDB);
  ASSERT_TRUE(base.schema_add_table("cte", cols({"b"})).ok());
  ScopeSchema scope(&base, nullptr, D::DuckDB);
  Columns dup{{"a", type(ast::DataType::Tag::Boolean)}, {"A", type(ast::DataType::Tag::Date)}};
  ASSERT_TRUE(scope.schema_add_table("cte", dup).ok());
  // One column a, the later type.
  EXPECT_EQ(*scope.schema_column_names("cte"), (ColumnList{"a"}));
  EXPECT_EQ(scope.schema_column_type("cte", "a")->tag(), ast::DataType::Tag::Date);
  // A local table hides the enclosing one of the same name.
  EXPECT_EQ(scope.schema_column_type("cte", "b").error().kind, SchemaError::Kind::ColumnNotFound);
}

TEST(ScopeSchema, UnqualifiedColumnsAndFallback) {
  NamespaceSchema outer(D::Generic);
  ASSERT_TRUE(outer.schema_add_table("o", cols({"z"})).ok());
  ScopeSchema scope(nullptr, &outer, D::Generic);
  ASSERT_TRUE(scope.schema_add_table("x", cols({"a"})).ok());
  ASSERT_TRUE(scope.schema_add_table("y", cols({"a", "b"})).ok());
  auto ambiguous = scope.schema_column_type("", "a");
  ASSERT_FALSE(ambiguous.ok());
  EXPECT_EQ(ambiguous.error().kind, SchemaError::Kind::AmbiguousTable);
  EXPECT_EQ(ambiguous.error().column, "x, y");
  EXPECT_TRUE(scope.schema_column_type("", "b").ok());
  // Columns of other tables come from the enclosing schema while sources are
  // registered, from the fallback (the outer query) afterwards.
  EXPECT_FALSE(scope.schema_column_type("o", "z").ok());
  scope.use_enclosing = false;
  EXPECT_TRUE(scope.schema_column_type("o", "z").ok());
}

TEST(ScopeSchema, TableViewReadsTheSchemaTable) {
  using Tag = ast::DataType::Tag;
  NamespaceSchema base(D::DuckDB);
  ASSERT_TRUE(base.schema_add_table("t", Columns{{"a", type(Tag::Boolean)}, {"B", type(Tag::Date)}}).ok());
  ScopeSchema ctes(&base, nullptr, D::DuckDB);
  ASSERT_TRUE(ctes.add_table_view("x", "t"));
  // What a copy of t under x would hold: the keys in order, their types.
  EXPECT_EQ(*ctes.schema_column_names("x"), (ColumnList{"a", "b"}));
  EXPECT_EQ(ctes.schema_column_type("x", "B")->tag(), Tag::Date);
  EXPECT_EQ(ctes.schema_column_type("", "a")->tag(), Tag::Boolean);
  EXPECT_EQ(ctes.schema_tables_with_column("b"), (std::vector<std::string>{"x", "t"}));

  // A view of a view reads the schema table. A local table of its own is
  // shared under its keys, and keeps its columns when its name is
  // registered again.
  ScopeSchema sources(&ctes, nullptr, D::DuckDB);
  ASSERT_TRUE(sources.add_table_view("y", "x"));
  EXPECT_EQ(sources.schema_column_type("y", "a")->tag(), Tag::Boolean);
  ASSERT_TRUE(ctes.schema_add_table("own", Columns{{"c", type(Tag::Date)}, {"d", type(Tag::Boolean)}}).ok());
  ASSERT_TRUE(sources.add_table_view("z", "own"));
  ASSERT_TRUE(ctes.schema_add_table("own", cols({"e"})).ok());
  EXPECT_EQ(*sources.schema_column_names("z"), (ColumnList{"c", "d"}));
  EXPECT_EQ(sources.schema_column_type("z", "C")->tag(), Tag::Date);
  EXPECT_EQ(*ctes.schema_column_names("own"), (ColumnList{"e"}));
  ASSERT_TRUE(ctes.schema_add_table("folded", cols({"F", "\"G\""})).ok());
  ASSERT_TRUE(sources.add_table_view("w", "folded"));
  EXPECT_EQ(*sources.schema_column_names("w"), (ColumnList{"f", "g"}));
  EXPECT_EQ(sources.schema_column_type("w", "F")->tag(), Tag::Boolean);
  // Unqualified, each name is found in the one table that holds it, a view
  // of a view and a shared table of its own alike.
  EXPECT_EQ(sources.schema_column_type("", "B")->tag(), Tag::Date);
  EXPECT_EQ(sources.schema_column_type("", "d")->tag(), Tag::Boolean);
  EXPECT_EQ(sources.schema_column_type("", "g")->tag(), Tag::Boolean);

  EXPECT_FALSE(sources.add_table_view("z", "missing"));
  ScopeSchema other_dialect(&base, nullptr, D::Snowflake);
  EXPECT_FALSE(other_dialect.add_table_view("z", "t"));
  sources.use_enclosing = false;
  EXPECT_FALSE(sources.add_table_view("z", "t"));

  // Keys kept as written are not surely the keys this schema folds to.
  NamespaceSchema unfolded(D::DuckDB, false);
  ASSERT_TRUE(unfolded.schema_add_table("t", cols({"A"})).ok());
  ScopeSchema over_unfolded(&unfolded, nullptr, D::DuckDB);
  EXPECT_FALSE(over_unfolded.add_table_view("x", "t"));
  EXPECT_EQ(over_unfolded.schema_column_names("x").error().kind, SchemaError::Kind::TableNotFound);
}

// A table's columns copied under their keys: a quoted name's kept case is
// not folded a second time, whether the table is local or the schema's.
TEST(ScopeSchema, KeyedColumnsKeepTheKeys) {
  using Tag = ast::DataType::Tag;
  using Keys = std::vector<std::pair<std::string, Tag>>;
  auto keys = [](const Columns& columns) {
    Keys out;
    for (const auto& [name, t] : columns) out.emplace_back(name, t.tag());
    return out;
  };
  NamespaceSchema base(D::PostgreSQL);
  ASSERT_TRUE(base.schema_add_table("t", Columns{{"A", type(Tag::Date)}, {"\"Big\"", type(Tag::Boolean)}}).ok());
  ScopeSchema ctes(&base, nullptr, D::PostgreSQL);
  EXPECT_EQ(keys(ctes.keyed_columns("t")), (Keys{{"a", Tag::Date}, {"Big", Tag::Boolean}}));
  ctes.add_table("c", Columns{{"\"Q\"", type(Tag::Date)}, {"R", type(Tag::Boolean)}});
  ScopeSchema sources(&ctes, nullptr, D::PostgreSQL);
  EXPECT_EQ(keys(sources.keyed_columns("c")), (Keys{{"Q", Tag::Date}, {"r", Tag::Boolean}}));
  EXPECT_TRUE(sources.keyed_columns("missing").empty());

  // Registered under their keys, the columns answer the names that fold to
  // them, and only those.
  sources.add_keyed_table("x", sources.keyed_columns("c"));
  EXPECT_EQ(sources.schema_column_type("x", "\"Q\"")->tag(), Tag::Date);
  EXPECT_FALSE(sources.schema_column_type("x", "Q").ok());
  EXPECT_EQ(sources.column_key("\"Q\""), "Q");
  EXPECT_EQ(sources.column_key("Q"), "q");

  // The keys of a schema that keeps names as written are names to fold.
  NamespaceSchema unfolded(D::PostgreSQL, false);
  ASSERT_TRUE(unfolded.schema_add_table("t", cols({"A"})).ok());
  ScopeSchema over_unfolded(&unfolded, nullptr, D::PostgreSQL);
  EXPECT_EQ(keys(over_unfolded.keyed_columns("t")), (Keys{{"a", Tag::Boolean}}));
}

// A key listed twice is one column, at its first place, with the type listed
// last; keys that only look alike (close hashes aside, names one letter or
// one character apart) stay apart, however many columns the table has.
TEST(ScopeSchema, KeyedTableListingAKeyTwiceKeepsOneColumn) {
  using Tag = ast::DataType::Tag;
  for (int width : {3, 16, 40}) {
    std::vector<std::pair<std::string, ast::DataType>> columns;
    for (int i = 0; i < width; ++i) columns.emplace_back("c" + std::to_string(i), type(Tag::Unknown));
    columns.emplace_back("c1", type(Tag::Date));
    columns.emplace_back("c1_", type(Tag::Boolean));
    ScopeSchema scope(nullptr, nullptr, D::PostgreSQL);
    scope.add_keyed_table("t", std::move(columns));
    auto names = scope.schema_column_names("t");
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names->size(), static_cast<std::size_t>(width + 1)) << width;
    EXPECT_EQ((*names)[1], "c1");
    EXPECT_EQ(names->back(), "c1_");
    EXPECT_EQ(scope.schema_column_type("t", "c1")->tag(), Tag::Date) << width;
    EXPECT_EQ(scope.schema_column_type("", "c1_")->tag(), Tag::Boolean) << width;
    EXPECT_EQ(scope.schema_column_type("", "c0")->tag(), Tag::Unknown) << width;
    EXPECT_FALSE(scope.schema_column_type("", "c").ok()) << width;
  }
}

TEST(ScopeSchema, ExactCastTellsTheSchemaClass) {
  NamespaceSchema names(D::DuckDB);
  ScopeSchema scope(&names, nullptr, D::DuckDB);
  const SchemaLookup* a = &names;
  const SchemaLookup* b = &scope;
  EXPECT_EQ(exact_cast<NamespaceSchema>(a), &names);
  EXPECT_EQ(exact_cast<ScopeSchema>(a), nullptr);
  EXPECT_EQ(exact_cast<ScopeSchema>(b), &scope);
  EXPECT_EQ(exact_cast<NamespaceSchema>(b), nullptr);
  EXPECT_EQ(exact_cast<ScopeSchema>(nullptr), nullptr);
}

// A table whose column keys folding leaves as they are can be read in place;
// the answer follows the schema's dialect when that changes.
TEST(NamespaceSchema, MatchKeyTables) {
  NamespaceSchema schema(D::PostgreSQL);
  ASSERT_TRUE(schema.schema_add_table("t", cols({"a", "B"})).ok());
  ASSERT_TRUE(schema.schema_add_table("q", cols({"a", "\"MyCol\""})).ok());
  const NamespaceSchema::ColumnMap* t = schema.schema_find_match_key_table("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, *schema.schema_find_table("t"));
  // The quoted name keeps its capitals, which a second folding would change.
  EXPECT_EQ(schema.schema_find_match_key_table("q"), nullptr);
  EXPECT_EQ(schema.schema_find_match_key_table("missing"), nullptr);
  // Case-sensitive names fold to themselves.
  schema.set_dialect(D::ClickHouse);
  EXPECT_NE(schema.schema_find_match_key_table("q"), nullptr);
}

// A table path is first asked as written, and that answer is taken only
// where the key found is surely what the path folds to: plain, quoted and
// mixed-case paths find the table that their match keys name, through each
// lookup, in dialects that fold down, fold up or keep case, after the
// schema's dialect changed, and without normalization. Each table is told
// by its number of columns.
TEST(NamespaceSchema, TablePathsFindTheTableTheirKeysName) {
  const std::vector<std::pair<const char*, Columns>> tables = {
      {"lower", cols({"a"})},
      {"\"Mixed\"", cols({"a", "b"})},
      {"UPPER", cols({"a", "b", "c"})},
      {"\"QUOTED\"", cols({"a", "b", "c", "d"})},
  };
  struct Case {
    D added;
    D asked;
    bool normalize;
    const char* path;
    std::size_t columns;  // 0: no table
  };
  const Case cases[] = {
      // PostgreSQL folds plain names down and keeps quoted ones.
      {D::PostgreSQL, D::PostgreSQL, true, "lower", 1},
      {D::PostgreSQL, D::PostgreSQL, true, "LOWER", 1},
      {D::PostgreSQL, D::PostgreSQL, true, "\"lower\"", 1},
      {D::PostgreSQL, D::PostgreSQL, true, "\"LOWER\"", 0},
      {D::PostgreSQL, D::PostgreSQL, true, "\"Mixed\"", 2},
      {D::PostgreSQL, D::PostgreSQL, true, "Mixed", 0},
      {D::PostgreSQL, D::PostgreSQL, true, "mixed", 0},
      {D::PostgreSQL, D::PostgreSQL, true, "upper", 3},
      {D::PostgreSQL, D::PostgreSQL, true, "Upper", 3},
      {D::PostgreSQL, D::PostgreSQL, true, "\"UPPER\"", 0},
      {D::PostgreSQL, D::PostgreSQL, true, "\"QUOTED\"", 4},
      {D::PostgreSQL, D::PostgreSQL, true, "QUOTED", 0},
      {D::PostgreSQL, D::PostgreSQL, true, "quoted", 0},
      // Snowflake folds plain names up.
      {D::Snowflake, D::Snowflake, true, "lower", 1},
      {D::Snowflake, D::Snowflake, true, "LOWER", 1},
      {D::Snowflake, D::Snowflake, true, "\"lower\"", 0},
      {D::Snowflake, D::Snowflake, true, "\"Mixed\"", 2},
      {D::Snowflake, D::Snowflake, true, "Mixed", 0},
      {D::Snowflake, D::Snowflake, true, "UPPER", 3},
      {D::Snowflake, D::Snowflake, true, "upper", 3},
      {D::Snowflake, D::Snowflake, true, "QUOTED", 4},
      {D::Snowflake, D::Snowflake, true, "quoted", 4},
      // ClickHouse keeps every name as written.
      {D::ClickHouse, D::ClickHouse, true, "lower", 1},
      {D::ClickHouse, D::ClickHouse, true, "LOWER", 0},
      {D::ClickHouse, D::ClickHouse, true, "Mixed", 2},
      {D::ClickHouse, D::ClickHouse, true, "\"Mixed\"", 2},
      {D::ClickHouse, D::ClickHouse, true, "UPPER", 3},
      {D::ClickHouse, D::ClickHouse, true, "upper", 0},
      // Keys made by PostgreSQL, asked in Snowflake: a plain path folds up
      // and finds no lower-case key, though the key equals the path.
      {D::PostgreSQL, D::Snowflake, true, "lower", 0},
      {D::PostgreSQL, D::Snowflake, true, "upper", 0},
      {D::PostgreSQL, D::Snowflake, true, "QUOTED", 4},
      {D::PostgreSQL, D::Snowflake, true, "Mixed", 0},
      {D::PostgreSQL, D::Snowflake, true, "\"Mixed\"", 2},
      // Without normalization every text is its own key, quotes and all.
      {D::PostgreSQL, D::PostgreSQL, false, "lower", 1},
      {D::PostgreSQL, D::PostgreSQL, false, "LOWER", 0},
      {D::PostgreSQL, D::PostgreSQL, false, "\"Mixed\"", 2},
      {D::PostgreSQL, D::PostgreSQL, false, "Mixed", 0},
      {D::PostgreSQL, D::PostgreSQL, false, "UPPER", 3},
      {D::PostgreSQL, D::PostgreSQL, false, "upper", 0},
  };
  for (const Case& c : cases) {
    NamespaceSchema s(c.added, c.normalize);
    for (const auto& [path, columns] : tables) ASSERT_TRUE(s.schema_add_table(path, columns).ok());
    s.set_dialect(c.asked);
    const std::string label = std::string(c.path) + " added " + std::to_string(static_cast<int>(c.added)) +
                              " asked " + std::to_string(static_cast<int>(c.asked)) + " normalize " +
                              std::to_string(c.normalize);
    auto view = s.schema_column_view(c.path);
    EXPECT_EQ(view ? view->keys().size() : 0U, c.columns) << label;
    auto table = s.schema_find_table(c.path);
    EXPECT_EQ(table.ok() ? (*table)->size() : 0U, c.columns) << label;
    auto names = s.schema_column_names(c.path);
    EXPECT_EQ(names.ok() ? names->size() : 0U, c.columns) << label;
    // Where the dialect did not change, every key is its own: the table
    // read in place is the one found.
    if (c.added == c.asked && c.normalize) {
      const NamespaceSchema::ColumnMap* in_place = s.schema_find_match_key_table(c.path);
      EXPECT_EQ(in_place != nullptr ? in_place->size() : 0U, c.columns) << label;
      if (table.ok()) {
        EXPECT_EQ(in_place, *table) << label;
      }
    }
  }
}

TEST(ScopeSchema, EmptyWithoutEnclosing) {
  ScopeSchema scope(nullptr, nullptr, std::nullopt);
  EXPECT_TRUE(scope.schema_is_empty());
  EXPECT_EQ(scope.schema_depth(), 1u);
  EXPECT_EQ(scope.schema_column_names("t").error().kind, SchemaError::Kind::TableNotFound);
  EXPECT_EQ(scope.schema_table_path_parts(), (std::vector<std::string>{"this", "db", "catalog"}));
}

}  // namespace
}  // namespace varilex::optimizer

/*
 * Checks the way from a dialect name to its settings records: parsing a name into a DialectType,
 * writing it back, fetching the handle for a type, and looking up a name that may be built in or
 * registered by a caller. Handles hold pointers to shared records, so the handle tests compare
 * addresses: equal contents in two separate objects would not pass. The bytes outside the named
 * dialects, kNoDialect among them, are tested as inputs in their own right.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sql/dialects/custom_dialect.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {
namespace {

// One accepted spelling and the type it must give; several rows may share a type, as "tsql",
// "mssql" and "sqlserver" do.
struct NameCase {
  const char* name;
  DialectType type;
};

TEST(DialectType, EveryAcceptedNameResolves) {
  const NameCase cases[] = {
      {"", DialectType::Generic},
      {"generic", DialectType::Generic},
      {"Generic", DialectType::Generic},
      {"postgresql", DialectType::PostgreSQL},
      {"postgres", DialectType::PostgreSQL},
      {"POSTGRES", DialectType::PostgreSQL},
      {"PostgreSQL", DialectType::PostgreSQL},
      {"mysql", DialectType::MySQL},
      {"bigquery", DialectType::BigQuery},
      {"snowflake", DialectType::Snowflake},
      {"duckdb", DialectType::DuckDB},
      {"sqlite", DialectType::SQLite},
      {"hive", DialectType::Hive},
      {"spark", DialectType::Spark},
      {"spark2", DialectType::Spark},
      {"trino", DialectType::Trino},
      {"presto", DialectType::Presto},
      {"redshift", DialectType::Redshift},
      {"tsql", DialectType::TSQL},
      {"mssql", DialectType::TSQL},
      {"MsSql", DialectType::TSQL},
      {"sqlserver", DialectType::TSQL},
      {"oracle", DialectType::Oracle},
      {"clickhouse", DialectType::ClickHouse},
      {"databricks", DialectType::Databricks},
      {"athena", DialectType::Athena},
      {"teradata", DialectType::Teradata},
      {"doris", DialectType::Doris},
      {"starrocks", DialectType::StarRocks},
      {"materialize", DialectType::Materialize},
      {"risingwave", DialectType::RisingWave},
      {"singlestore", DialectType::SingleStore},
      {"memsql", DialectType::SingleStore},
      {"cockroachdb", DialectType::CockroachDB},
      {"cockroach", DialectType::CockroachDB},
      {"tidb", DialectType::TiDB},
      {"druid", DialectType::Druid},
      {"solr", DialectType::Solr},
      {"tableau", DialectType::Tableau},
      {"dune", DialectType::Dune},
      {"fabric", DialectType::Fabric},
      {"drill", DialectType::Drill},
      {"dremio", DialectType::Dremio},
      {"exasol", DialectType::Exasol},
      {"datafusion", DialectType::DataFusion},
      {"arrow-datafusion", DialectType::DataFusion},
      {"ARROW_DATAFUSION", DialectType::DataFusion},
  };
  for (const auto& c : cases) {
    auto r = parse_dialect_type(c.name);
    // ASSERT rather than EXPECT, because the next check dereferences the result.
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(*r, c.type) << c.name;
  }
}

TEST(DialectType, WrittenNamesRoundTrip) {
  // Walks the byte values instead of a list, so a dialect added to the enumeration is covered
  // without an edit here, as long as the values stay contiguous from 0.
  for (std::size_t v = 0; v < kDialectTypeCount; ++v) {
    const auto type = static_cast<DialectType>(v);
    std::string name;
    fmt_dialect_type(type, name);
    auto back = parse_dialect_type(name);
    ASSERT_TRUE(back.ok()) << name;
    EXPECT_EQ(*back, type) << name;
  }
  // The round trip does not hold for kNoDialect: it is written "generic", which reads back as
  // DialectType::Generic.
  std::string none;
  fmt_dialect_type(kNoDialect, none);
  EXPECT_EQ(none, "generic");
  // A literal byte just past the last dialect. Once a dialect takes the value 34, this expectation
  // has to move to a higher byte.
  EXPECT_EQ(dialect_type_name(static_cast<DialectType>(34)), "generic");
  EXPECT_EQ(dialect_type_debug_name(DialectType::TSQL), "TSQL");
}

// The Kelvin sign literal is split before "afka" because a and f are hex digits, which the \xaa
// escape would otherwise take in.
TEST(DialectType, UnknownNamesFailWithTheNameAsGiven) {
  // Nothing is trimmed, and only A-Z are lowered: the Kelvin sign and the
  // dotted capital I never fold into an ASCII letter.
  const char* names[] = {"postgres ", " mysql", "PostgreSQL\t", "p\xc3\xb6stgres", "\xe2\x84\xaa" "afka",
                         "MY\xc4\xb0SQL", "sql", "postgresqlx", "arrow datafusion", "x-very-long-unknown-dialect-name"};
  for (const char* name : names) {
    auto r = parse_dialect_type(name);
    ASSERT_FALSE(r.ok()) << name;
    const SqlError& e = r.error();
    EXPECT_EQ(e.kind, SqlErrorKind::Parse);
    // The failing name comes from no SQL text, so every position field stays 0.
    EXPECT_EQ(e.line, 0u);
    EXPECT_EQ(e.column, 0u);
    EXPECT_EQ(e.start, 0u);
    EXPECT_EQ(e.end, 0u);
    EXPECT_EQ(e.message, std::string("Unknown dialect: ") + name);
  }
  // The trailing space must survive into the formatted text, where it is the last character.
  EXPECT_EQ(to_string(parse_dialect_type("postgres ").error()),
            "Parse error at line 0, column 0: Unknown dialect: postgres ");
}

TEST(DialectHandles, GenericAndOtherBytesShareTheDefaultRecords) {
  const Dialect generic = dialect_from_type(DialectType::Generic);
  const Dialect none = dialect_from_type(kNoDialect);
  // The first byte after the enumeration, which has no settings entry and so falls back as
  // kNoDialect does.
  const Dialect outside = dialect_from_type(static_cast<DialectType>(kDialectTypeCount));
  EXPECT_EQ(generic.dialect_type, DialectType::Generic);
  for (const Dialect* d : {&none, &outside}) {
    EXPECT_EQ(d->tokenizer_settings.get(), generic.tokenizer_settings.get());
    EXPECT_EQ(d->generator_settings.get(), generic.generator_settings.get());
  }
  EXPECT_EQ(*generic.generator_settings, GeneratorConfig{});
  // The default record targets kNoDialect, not Generic, although Generic's handle carries it.
  EXPECT_EQ(generic.generator_settings->dialect, kNoDialect);
}

TEST(DialectHandles, EveryOtherDialectHasOwnSettingsAndTargetsItself) {
  const Dialect shared = dialect_from_type(DialectType::Generic);
  // Starts at 1 to pass over Generic, the one dialect that uses the default records.
  for (std::size_t i = 1; i < kDialectTypeCount; ++i) {
    const auto t = static_cast<DialectType>(i);
    SCOPED_TRACE(std::string(dialect_type_name(t)));
    const Dialect a = dialect_from_type(t);
    const DialectSettings b = dialect_settings(t);
    // The second route to the same records: both calls must hand out one cached object, not build
    // a new one each.
    EXPECT_EQ(a.tokenizer_settings.get(), b.tokenizer_settings.get());
    EXPECT_EQ(a.generator_settings.get(), b.generator_settings.get());
    EXPECT_NE(a.tokenizer_settings.get(), shared.tokenizer_settings.get());
    EXPECT_NE(a.generator_settings.get(), shared.generator_settings.get());
    // Also catches a type that fell back to default contents, since those target kNoDialect.
    EXPECT_EQ(a.generator_settings->dialect, t);
    EXPECT_EQ(a.generator_settings->source_dialect, kNoDialect);
  }
}

TEST(DialectHandles, ConcurrentFirstUseSeesOneRecord) {
  // Sized before any thread starts, so the slots never move and each thread writes only its own,
  // without a lock.
  std::vector<const GeneratorConfig*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    threads.emplace_back([&seen, i] { seen[i] = dialect_from_type(DialectType::Exasol).generator_settings.get(); });
  }
  // Joining first makes every slot's write visible to the comparison below.
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(DialectByName, BuiltInNamesFirstThenExactCustomNames) {
  EXPECT_FALSE(dialect_by_name("nosuchdialect").has_value());
  auto pg = dialect_by_name("Postgres");
  ASSERT_TRUE(pg.has_value());
  EXPECT_EQ(pg->dialect_type, DialectType::PostgreSQL);

  CustomDialect custom;
  custom.generator_settings.indent = "    ";
  // Borrows the built-in T-SQL tokenizer record, so the lookup below can be checked by address.
  custom.tokenizer_settings = dialect_settings(DialectType::TSQL).tokenizer_settings;
  custom.base_dialect = DialectType::TSQL;
  register_custom_dialect("dialect-test-Custom", custom);
  // A built-in name always wins over a registered one.
  CustomDialect shadow = custom;
  // A base other than MySQL makes the winner visible: if the registered entry were found, the last
  // check would see Oracle.
  shadow.base_dialect = DialectType::Oracle;
  register_custom_dialect("MySQL", shadow);

  auto found = dialect_by_name("dialect-test-Custom");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->dialect_type, DialectType::TSQL);
  EXPECT_EQ(found->tokenizer_settings.get(), custom.tokenizer_settings.get());
  EXPECT_EQ(found->generator_settings->indent, "    ");
  // Registered names match by exact case, unlike built-in ones, where "Postgres" was found above.
  EXPECT_FALSE(dialect_by_name("dialect-test-custom").has_value());
  EXPECT_EQ(dialect_by_name("MySQL")->dialect_type, DialectType::MySQL);
}

}  // namespace
}  // namespace varilex

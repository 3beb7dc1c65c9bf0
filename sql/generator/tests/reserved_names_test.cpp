// Names spelled like the target's keywords must read back as names: SQL
// written for a dialect, read again with that dialect and written again,
// gives the same text.
#include <gtest/gtest.h>

#include <string>

#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/parser/core/entries.h"

namespace varilex {
namespace {

struct RoundTrip {
  DialectType dialect;
  const char* sql;
};

// The first written text, or the failure of a step.
std::string write_once(const Dialect& d, const std::string& sql, bool& failed) {
  auto parsed = parse_sql(d, sql);
  if (!parsed.ok() || parsed.value().size() != 1) {
    failed = true;
    return parsed.ok() ? "not one statement" : to_string(parsed.error());
  }
  auto text = generate_sql(d, parsed.value()[0]);
  failed = !text.ok();
  return text.ok() ? text.value() : to_string(text.error());
}

TEST(ReservedNames, KeywordNamedColumnsReadBackAsNames) {
  const RoundTrip rows[] = {
      {DialectType::Doris, "SELECT + LIMIT * Sear"},
      {DialectType::Doris, "SELECT ALL DISTINCT * Sear"},
      {DialectType::Doris, "SELECT BINARY NOT * Sear"},
      {DialectType::Doris, "SELECT * ~ NOT Sear"},
      {DialectType::MySQL, "SELECT + LIMIT * Sear"},
      {DialectType::MySQL, "SELECT BINARY NOT * Sear"},
      {DialectType::StarRocks, "SELECT ALL DISTINCT * Sear"},
      {DialectType::StarRocks, "SELECT + LIMIT * Sear"},
      {DialectType::TiDB, "SELECT a AS select FROM t"},
      {DialectType::SQLite, "SELECT t.table, t.from FROM t"},
      {DialectType::Trino, "SELECT t.where FROM t"},
      {DialectType::Redshift, "SELECT t.order FROM t"},
      {DialectType::Druid, "SELECT t.group FROM t"},
  };
  for (const RoundTrip& r : rows) {
    SCOPED_TRACE(r.sql);
    const Dialect d = dialect_from_type(r.dialect);
    bool failed = false;
    const std::string first = write_once(d, r.sql, failed);
    ASSERT_FALSE(failed) << first;
    const std::string second = write_once(d, first, failed);
    ASSERT_FALSE(failed) << first << " did not read back: " << second;
    EXPECT_EQ(second, first);
  }
}

}  // namespace
}  // namespace varilex

// The record of uncertain column occurrences: found by span whether or not
// it was sealed yet, the later record of a span holding over the earlier;
// and the walk that records them, over a scope's columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql/analysis/analysis_internal.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"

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

Key span_key(const ast::Column& c) {
  const auto& span = c.span ? c.span : c.name.span;
  return span ? Key{span->start(), span->end()} : Key{0, 0};
}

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
      // Three stretches in the order of the text, one scope after another,
      // a span of the second met again in the third.
      {"several stretches",
       {{{40, 42}, 1}, {{50, 52}, 2}, {{10, 12}, 2}, {{20, 22}, 1}, {{1, 3}, 1}, {{5, 6}, 2}, {{10, 12}, 1},
        {{30, 31}, 2}},
       {{{1, 3}, 1},
        {{5, 6}, 2},
        {{10, 12}, 1},
        {{20, 22}, 1},
        {{30, 31}, 2},
        {{40, 42}, 1},
        {{50, 52}, 2},
        {{6, 7}, std::nullopt}}},
      // More records than a look-up scans: found through the sealed table,
      // with the same answers (a span met again, one met a third time).
      {"past the scanned few",
       {{{60, 62}, 2}, {{2, 4}, 1}, {{70, 75}, 2}, {{11, 13}, 2}, {{2, 4}, 2}, {{80, 81}, 1}, {{15, 19}, 1},
        {{21, 22}, 2}, {{60, 62}, 1}, {{33, 39}, 2}, {{2, 4}, 1}, {{44, 46}, 2}},
       {{{2, 4}, 1},
        {{11, 13}, 2},
        {{15, 19}, 1},
        {{21, 22}, 2},
        {{33, 39}, 2},
        {{44, 46}, 2},
        {{60, 62}, 1},
        {{70, 75}, 2},
        {{80, 81}, 1},
        {{2, 5}, std::nullopt},
        {{0, 0}, std::nullopt}}},
      // Nine records, one span twice: past the few by count, within them
      // once the span met again is folded.
      {"nine with a repeat",
       {{{1, 2}, 2}, {{3, 4}, 2}, {{5, 6}, 1}, {{7, 8}, 2}, {{9, 10}, 2}, {{11, 12}, 1}, {{13, 14}, 2},
        {{15, 16}, 2}, {{5, 6}, 2}},
       {{{1, 2}, 2}, {{5, 6}, 2}, {{11, 12}, 1}, {{15, 16}, 2}, {{17, 18}, std::nullopt}}},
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

// Records added after sealing are found once sealed again, a span met
// again taking the later value.
TEST(UncertainOccurrences, RecordsAfterSealingCount) {
  UncertainOccurrences o;
  o.record({4, 7}, 2);
  o.record({9, 12}, 1);
  o.seal();
  o.record({4, 7}, 1);
  o.record({1, 2}, 2);
  EXPECT_EQ(look_up(o, {4, 7}), std::optional<std::uint8_t>(1));
  o.seal();
  EXPECT_EQ(look_up(o, {4, 7}), std::optional<std::uint8_t>(1));
  EXPECT_EQ(look_up(o, {9, 12}), std::optional<std::uint8_t>(1));
  EXPECT_EQ(look_up(o, {1, 2}), std::optional<std::uint8_t>(2));
  EXPECT_EQ(look_up(o, {1, 3}), std::nullopt);
}

// The same past the few records a look-up scans: sealed into a table, then
// records added, found before and after sealing again.
TEST(UncertainOccurrences, RecordsAfterSealingATableCount) {
  UncertainOccurrences o;
  for (std::uint64_t i = 0; i < 12; ++i) o.record({10 * i, 10 * i + 3}, i % 3 == 0 ? 1 : 2);
  o.seal();
  EXPECT_EQ(look_up(o, {30, 33}), std::optional<std::uint8_t>(1));
  EXPECT_EQ(look_up(o, {40, 43}), std::optional<std::uint8_t>(2));
  o.record({40, 43}, 1);
  o.record({5, 6}, 2);
  EXPECT_EQ(look_up(o, {40, 43}), std::optional<std::uint8_t>(1));
  EXPECT_EQ(look_up(o, {5, 6}), std::optional<std::uint8_t>(2));
  o.seal();
  EXPECT_EQ(look_up(o, {40, 43}), std::optional<std::uint8_t>(1));
  EXPECT_EQ(look_up(o, {5, 6}), std::optional<std::uint8_t>(2));
  EXPECT_EQ(look_up(o, {110, 113}), std::optional<std::uint8_t>(2));
  EXPECT_EQ(look_up(o, {120, 123}), std::nullopt);
}

TEST(UncertainOccurrences, EmptyFindsNothing) {
  UncertainOccurrences o;
  o.seal();
  EXPECT_TRUE(o.empty());
  EXPECT_FALSE(o.contains({0, 1}));
}

// What the walk records for each unqualified column of `sql`, by name: 1
// ambiguous, 2 of unknown source, 0 nothing recorded. A name written twice
// must be recorded the same both times.
std::map<std::string, int> walked(const std::string& sql, const char* schema_json,
                                  OccurrenceReach reach = OccurrenceReach::EveryClause) {
  auto statement = parse_one_statement(sql, DialectType::Generic, std::nullopt);
  EXPECT_TRUE(statement.ok());
  if (!statement.ok()) return {};
  const optimizer::ValidationSchema schema = optimizer::read_validation_schema(schema_json).value();
  const auto lookup = optimizer::shared_namespace_schema(schema, DialectType::Generic);
  const optimizer::QueryScope root = optimizer::build_query_scope_with_schema(*statement, optimizer::SourceMap{}, kNoDialect);
  UncertainOccurrences occurrences;
  PrebuiltScopes prebuilt;
  collect_uncertain_occurrences(root, *lookup, DialectType::Generic, occurrences, prebuilt, reach);
  std::map<std::string, int> out;
  DfsIter it(*statement);
  while (const Expression* n = it.next()) {
    if (!n->is(ExpressionKind::Column) || n->as<ast::Column>().table) continue;
    const auto& c = n->as<ast::Column>();
    const int value = occurrences.contains(span_key(c)) ? *occurrences.find(span_key(c)) : 0;
    auto [at, added] = out.emplace(c.name.name, value);
    EXPECT_EQ(at->second, value) << c.name.name << " recorded differently where written again";
  }
  return out;
}

// The walk asks each name's verdict once per scope and keeps the answers:
// names alike in their first bytes and length, short names, and more names
// than it keeps must each get their own answer.
TEST(UncertainOccurrences, WalkAnswersEachNameOfAScope) {
  // sold_date_a and sold_date_b share their length and first seven bytes;
  // only the first is listed by both tables.
  constexpr const char* kAlike =
      R"({"tables":[{"name":"t","columns":[{"name":"sold_date_a"},{"name":"sold_date_b"},{"name":"id"},{"name":"ab"}]},)"
      R"({"name":"u","columns":[{"name":"sold_date_a"},{"name":"id"},{"name":"cd"}]}]})";
  EXPECT_EQ(walked("SELECT sold_date_b, sold_date_a, id, ab, cd FROM t, u WHERE sold_date_b = sold_date_a AND id > 0",
                   kAlike),
            (std::map<std::string, int>{{"ab", 2}, {"cd", 2}, {"id", 1}, {"sold_date_a", 1}, {"sold_date_b", 2}}));
  // One table alone: nothing is uncertain, nothing recorded.
  EXPECT_EQ(walked("SELECT sold_date_a, id FROM t", kAlike),
            (std::map<std::string, int>{{"id", 0}, {"sold_date_a", 0}}));

  // Sixty names, the first and last listed by both tables: past the names
  // the walk keeps, each is still asked and answered.
  std::string columns_t;
  std::string select;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "column_" + std::to_string(i);
    columns_t += std::string(i ? "," : "") + R"({"name":")" + name + R"("})";
    select += std::string(i ? ", " : "") + name;
  }
  const std::string many = R"({"tables":[{"name":"t","columns":[)" + columns_t +
                           R"(]},{"name":"u","columns":[{"name":"column_0"},{"name":"column_59"}]}]})";
  const auto answers = walked("SELECT " + select + ", column_59, column_0 FROM t, u", many.c_str());
  ASSERT_EQ(answers.size(), 60u);
  for (const auto& [name, value] : answers)
    EXPECT_EQ(value, name == "column_0" || name == "column_59" ? 1 : 2) << name;
}

// Only the projections' facts read the occurrences of a statement analysed
// for its projections: the walk then records the select items and the FROM
// items (a lineage steps through those), not the other clauses; a statement
// with a table operator, whose lineage may read its input query whole, is
// recorded in every clause.
TEST(UncertainOccurrences, ProjectionsReachRecordsWhatTheirFactsRead) {
  // id is listed by both tables, a to d by t alone, k to m by u alone, x
  // by neither. Each name is written once per statement.
  constexpr const char* kTwo =
      R"({"tables":[{"name":"t","columns":[{"name":"id"},{"name":"a"},{"name":"b"},{"name":"c"},{"name":"d"}]},)"
      R"({"name":"u","columns":[{"name":"id"},{"name":"k"},{"name":"m"}]}]})";
  struct ReachCase {
    const char* name;
    std::string sql;
    std::map<std::string, int> every_clause;
    std::map<std::string, int> projections;
  };
  const std::vector<ReachCase> cases = {
      {"filter, grouping and ordering left out",
       "SELECT a, k FROM t, u WHERE id > 0 AND b = 1 GROUP BY c HAVING MAX(x) > 1 ORDER BY d",
       {{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}, {"id", 1}, {"k", 2}, {"x", 2}},
       {{"a", 2}, {"b", 0}, {"c", 0}, {"d", 0}, {"id", 0}, {"k", 2}, {"x", 0}}},
      {"a join condition left out", "SELECT id, b FROM t JOIN u ON c = k",
       {{"b", 2}, {"c", 2}, {"id", 1}, {"k", 2}},
       {{"b", 2}, {"c", 0}, {"id", 1}, {"k", 0}}},
      // The outer query reads one table: nothing of it is uncertain.
      {"a nested query's select items kept, its filter left out",
       "SELECT a FROM t WHERE c IN (SELECT id FROM t, u WHERE k = b)",
       {{"a", 0}, {"b", 2}, {"c", 0}, {"id", 1}, {"k", 2}},
       {{"a", 0}, {"b", 0}, {"c", 0}, {"id", 1}, {"k", 0}}},
      // A FROM item's columns may be a lineage's step.
      {"a FROM item's column kept", "SELECT a FROM t, u, UNNEST(m) AS e WHERE k > 0",
       {{"a", 2}, {"k", 2}, {"m", 2}},
       {{"a", 2}, {"k", 0}, {"m", 2}}},
      // The PIVOT reads its one input, where nothing is uncertain.
      {"a table operator: every clause",
       "SELECT * FROM (SELECT a AS p, b AS q FROM t, u WHERE id > 0) PIVOT (SUM(p) FOR q IN (1, 2))",
       {{"a", 2}, {"b", 2}, {"id", 1}, {"p", 0}, {"q", 0}},
       {{"a", 2}, {"b", 2}, {"id", 1}, {"p", 0}, {"q", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walked(c.sql, kTwo), c.every_clause);
    EXPECT_EQ(walked(c.sql, kTwo, OccurrenceReach::Projections), c.projections);
  }
}

}  // namespace
}  // namespace varilex::analysis

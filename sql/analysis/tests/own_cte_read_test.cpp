// A RECURSIVE CTE whose own query reads its name with no anchor to start
// from: the trace of such a read leads nowhere, so an output column whose
// only way goes there keeps the column it names itself (unqualified when
// written so), while a column that reaches a table still ends there.
#include <gtest/gtest.h>

#include "sql/analysis/analysis.h"

namespace varilex::analysis {
namespace {

// "TABLE.COLUMN(KIND) unqualified|qualified" for each source, joined by ", ".
std::string show(const std::vector<ProjectionSource>& list) {
  std::string out;
  for (const auto& s : list) {
    if (!out.empty()) out += ", ";
    out += s.table.value_or("?") + "." + s.column;
    if (s.source_kind != SourceKind::Table) out += "(" + std::string(source_kind_text(s.source_kind)) + ")";
    out += s.unqualified ? " unqualified" : " qualified";
  }
  return out;
}

struct OwnReadCase {
  const char* sql;
  const char* cte;        // the CTE fact probed, or "" for the statement
  std::size_t item;       // the output column probed
  const char* upstream;
};

TEST(OwnCteRead, UpstreamOfAColumnReadThroughTheCteItself) {
  const OwnReadCase cases[] = {
      // The only source is the CTE itself, inside and outside: the column as written.
      {"WITH RECURSIVE r AS (SELECT a FROM r) SELECT a FROM r", "", 0, "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM r) SELECT a FROM r", "r", 0, "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT r.a FROM r) SELECT a FROM r", "r", 0, "r.a(cte) qualified"},
      // Read through an alias, a later CTE or a derived table: still the
      // recursive CTE's column, never the name in between.
      {"WITH RECURSIVE r AS (SELECT a FROM r) SELECT x.a FROM r AS x", "", 0, "r.a(cte) qualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM r), s AS (SELECT a FROM r) SELECT a FROM s", "", 0,
       "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM r), s AS (SELECT a FROM r) SELECT a FROM s", "s", 0,
       "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM r) SELECT a FROM (SELECT a FROM r) d", "", 0, "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM r) SELECT y.b FROM (SELECT x.a AS b FROM r AS x) y", "", 0,
       "r.a(cte) qualified"},
      // The read in a derived table of the CTE's own query is as much its own.
      {"WITH RECURSIVE r AS (SELECT a FROM (SELECT a FROM r) d) SELECT a FROM r", "", 0, "r.a(cte) unqualified"},
      {"WITH RECURSIVE r AS (SELECT a FROM (SELECT a FROM r) d) SELECT a FROM r", "r", 0, "r.a(cte) unqualified"},
      // A branch beside an anchor reads the rows made before: a source.
      {"WITH RECURSIVE r AS (SELECT a FROM t UNION ALL SELECT a FROM (SELECT a FROM r) d) SELECT a FROM r", "", 0,
       "t.a qualified, r.a(cte) qualified"},
      // Beside a table: its column still reaches the table.
      {"WITH RECURSIVE t AS (SELECT v.x, t.q AS q FROM v, t) SELECT q, x FROM t", "", 0, "t.q(cte) unqualified"},
      {"WITH RECURSIVE t AS (SELECT v.x, t.q AS q FROM v, t) SELECT q, x FROM t", "", 1, "v.x qualified"},
      {"WITH RECURSIVE t AS (SELECT v.x, t.q AS q FROM v, t) SELECT q, x FROM t", "t", 1, "t.q(cte) qualified"},
      // Not RECURSIVE: the name in the body is a table's.
      {"WITH r AS (SELECT a FROM r) SELECT a FROM r", "", 0, "r.a qualified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sql) + " / " + c.cte);
    auto result = analyze_query_sql(c.sql, QueryAnalysisOptions{}, AnalysisMode::Full);
    ASSERT_TRUE(result.ok());
    const std::vector<ProjectionFact>* facts = &result->projections;
    if (*c.cte != '\0') {
      facts = nullptr;
      for (const auto& f : result->cte_facts)
        if (f.name == c.cte) facts = &f.projections;
      ASSERT_NE(facts, nullptr);
    }
    ASSERT_LT(c.item, facts->size());
    EXPECT_EQ(show((*facts)[c.item].upstream), c.upstream);
  }
}

}  // namespace
}  // namespace varilex::analysis

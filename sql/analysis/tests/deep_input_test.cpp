// Deep and long queries analyse without exhausting the stack; lineage stops
// at its depth limit and the column then keeps its own reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "sql/analysis/analysis.h"
#include "sql/optimizer/schema/validation_schema.h"

namespace varilex::analysis {
namespace {

std::string chain(std::size_t terms) {
  std::string sql = "SELECT a";
  for (std::size_t i = 1; i < terms; ++i) sql += " + a";
  return sql + " AS s FROM t";
}

std::string nested_derived(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT a FROM (" + sql + ") AS d" + std::to_string(i);
  return sql;
}

std::string nested_ctes(std::size_t count) {
  std::string sql = "WITH c0 AS (SELECT a FROM t)";
  for (std::size_t i = 1; i < count; ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT a FROM c" + std::to_string(i - 1) + ")";
  return sql + " SELECT a FROM c" + std::to_string(count - 1);
}

QueryAnalysis analyse(const std::string& sql, std::optional<optimizer::ValidationSchema> schema = std::nullopt) {
  QueryAnalysisOptions options;
  options.schema = std::move(schema);
  ComplexityGuardOptions unlimited;
  unlimited.max_parser_depth = 100000;
  unlimited.max_ast_depth = 100000;
  unlimited.max_ast_nodes = 10000000;
  unlimited.max_parenthesis_depth = 100000;
  options.guard = unlimited;
  auto result = analyze_query_sql(sql, options, AnalysisMode::Full);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : to_string(result.error()));
  return result.ok() ? std::move(*result) : QueryAnalysis{};
}

std::string upstream_text(const std::vector<ProjectionFact>& projections) {
  if (projections.size() != 1) return "no single projection";
  std::string out;
  for (const auto& s : projections[0].upstream)
    out += (out.empty() ? "" : ", ") + s.table.value_or("?") + "." + s.column + "/" +
           std::string(source_kind_text(s.source_kind));
  return out;
}

std::string upstream_text(const QueryAnalysis& a) { return upstream_text(a.projections); }

TEST(AnalysisDeepInput, LongExpression) {
  EXPECT_EQ(upstream_text(analyse(chain(10000))), "t.a/table");
}

TEST(AnalysisDeepInput, DerivedTablesWithinTheLimit) {
  EXPECT_EQ(upstream_text(analyse(nested_derived(60))), "t.a/table");
}

// Beyond 64 steps the nested trace fails and the column ends where the
// trace stopped: 64 derived tables below the outermost, d999.
TEST(AnalysisDeepInput, DerivedTablesBeyondTheLimit) {
  EXPECT_EQ(upstream_text(analyse(nested_derived(1000))), "d935.a/unknown");
}

TEST(AnalysisDeepInput, CteChain) {
  EXPECT_EQ(upstream_text(analyse(nested_ctes(30))), "t.a/table");
  QueryAnalysis long_chain = analyse(nested_ctes(200));
  EXPECT_EQ(long_chain.ctes.size(), 200u);
  EXPECT_EQ(long_chain.cte_facts.size(), 200u);
}

// Each trace stops 65 steps from where it starts, whatever the traces
// before it reached: c64's column reaches t (c0 is its 64th step), c65's
// stops at c0, c299's at c234 and the query's, one step further out, at
// c235.
TEST(AnalysisDeepInput, CteChainCutWhereEachTraceStarts) {
  QueryAnalysis a = analyse(nested_ctes(300));
  ASSERT_EQ(a.cte_facts.size(), 300u);
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "t.a/table"},      {64, "t.a/table"},     {65, "c0.a/cte"},
      {130, "c65.a/cte"},    {200, "c135.a/cte"},   {299, "c234.a/cte"},
  };
  for (const auto& [cte, upstream] : cases)
    EXPECT_EQ(upstream_text(a.cte_facts[cte].projections), upstream) << "c" << cte;
  EXPECT_EQ(upstream_text(a), "c235.a/cte");
}

// Each CTE reads the one before twice: the lineage tree holds the first
// CTE's step 2^39 times over, a node shared by every path. Its sources are
// collected once per node, so the analysis ends at once.
TEST(AnalysisDeepInput, CteChainReadTwiceAtEachStep) {
  std::string sql = "WITH c0 AS (SELECT a FROM t)";
  for (int i = 1; i < 40; ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT x.a + y.a AS a FROM c" + std::to_string(i - 1) + " AS x, c" +
           std::to_string(i - 1) + " AS y)";
  QueryAnalysis a = analyse(sql + " SELECT a FROM c39");
  ASSERT_EQ(a.cte_facts.size(), 40u);
  EXPECT_EQ(upstream_text(a.cte_facts[39].projections), "t.a/table");
  EXPECT_EQ(upstream_text(a), "t.a/table");
}


// A FROM list of thousands of tables (a chain of joins, each condition
// naming its two neighbours, of a thousand). Every shape selects t1.a and tN.b;
// each table is one relation and one base table, and the columns resolve
// to the first and the last table. In a chain of LEFT JOINs the last table
// may be missing (its column nullable); a RIGHT JOIN makes every table
// joined before it nullable, the first one too. Conditions of a WHERE
// chain t1.a = t2.a AND ... (a qualifier in capitals now and then) read the
// tables their qualifiers name.
std::string t(std::size_t i) { return "t" + std::to_string(i); }

optimizer::ValidationSchema tables_schema(std::size_t count) {
  std::string json = R"({"tables":[)";
  for (std::size_t i = 1; i <= count; ++i)
    json += (i > 1 ? "," : "") + std::string(R"({"name":")") + t(i) +
            R"(","columns":[{"name":"a","type":"INT"},{"name":"b","type":"INT"}]})";
  return optimizer::read_validation_schema(json + "]}").value();
}

TEST(AnalysisDeepInput, WideFromList) {
  enum class Shape { Comma, Join, LeftJoin, LeftThenRight, CommaRepeated, CommaWhere, JoinCased, JoinForward,
                     JoinUnqualified };
  struct Case {
    const char* label;
    Shape shape;
    std::size_t tables;
    Nullability first, last;  // of t1.a and of tN.b
  };
  const Case cases[] = {
      {"comma", Shape::Comma, 3000, Nullability::Unknown, Nullability::Unknown},
      {"inner joins", Shape::Join, 1000, Nullability::Unknown, Nullability::Unknown},
      {"left joins", Shape::LeftJoin, 1000, Nullability::Unknown, Nullability::Nullable},
      {"left joins, a right join last", Shape::LeftThenRight, 1000, Nullability::Nullable, Nullability::Unknown},
      // t1 again under an alias: one more relation, no more base tables.
      {"comma, t1 repeated", Shape::CommaRepeated, 3000, Nullability::Unknown, Nullability::Unknown},
      {"comma, a WHERE chain", Shape::CommaWhere, 3000, Nullability::Unknown, Nullability::Unknown},
      // Every seventh condition names the table before in upper case.
      {"inner joins, some qualifiers in upper case", Shape::JoinCased, 3000, Nullability::Unknown,
       Nullability::Unknown},
      // Each condition also names the table joined next, which it cannot
      // see yet.
      {"inner joins, each ON naming the next table", Shape::JoinForward, 3000, Nullability::Unknown,
       Nullability::Unknown},
      // Each condition also reads b unqualified: every table it sees has
      // a column b by the schema; without one, none of them can say.
      {"inner joins, each ON reading b unqualified", Shape::JoinUnqualified, 3000, Nullability::Unknown,
       Nullability::Unknown},
  };
  const optimizer::ValidationSchema schema = tables_schema(3000);
  // A reference of a condition: the table it names ("?" for none) and how
  // sure that is, without and with the schema.
  struct Read {
    std::string table;
    ReferenceConfidence confidence;
    ReferenceConfidence with_schema = confidence;
  };
  constexpr ReferenceConfidence resolved = ReferenceConfidence::Resolved;
  for (const Case& c : cases) {
    std::string sql = "SELECT t1.a, " + t(c.tables) + ".b FROM t1";
    // Each condition's references in order, as the tables they name: one
    // list per ON, or one for the WHERE chain.
    std::vector<std::vector<Read>> uses;
    for (std::size_t i = 2; i <= c.tables; ++i) {
      const std::string before = c.shape == Shape::JoinCased && i % 7 == 0 ? "T" + std::to_string(i - 1) : t(i - 1);
      std::string on = " ON " + before + ".a = " + t(i) + ".a";
      std::vector<Read> read{{t(i - 1), resolved}, {t(i), resolved}};
      if (c.shape == Shape::JoinForward) {
        // t(i + 1) is joined after this condition (or not at all).
        on += " AND " + t(i + 1) + ".b = " + t(i) + ".b";
        read.push_back({t(i + 1), ReferenceConfidence::Unknown});
        read.push_back({t(i), resolved});
      }
      if (c.shape == Shape::JoinUnqualified) {
        on += " AND b = " + t(i) + ".b";
        read.push_back({"?", ReferenceConfidence::Unknown, ReferenceConfidence::Ambiguous});
        read.push_back({t(i), resolved});
      }
      switch (c.shape) {
        case Shape::Comma:
        case Shape::CommaRepeated:
        case Shape::CommaWhere: sql += ", " + t(i); continue;
        case Shape::Join:
        case Shape::JoinCased:
        case Shape::JoinForward:
        case Shape::JoinUnqualified: sql += " JOIN " + t(i) + on; break;
        case Shape::LeftJoin: sql += " LEFT JOIN " + t(i) + on; break;
        case Shape::LeftThenRight: sql += (i == c.tables ? " RIGHT JOIN " : " LEFT JOIN ") + t(i) + on; break;
      }
      uses.push_back(std::move(read));
    }
    if (c.shape == Shape::CommaRepeated) sql += ", t1 AS again";
    if (c.shape == Shape::CommaWhere) {
      sql += " WHERE ";
      std::vector<Read>& read = uses.emplace_back();
      for (std::size_t i = 1; i < c.tables; ++i) {
        const std::string left = i % 7 == 0 ? "T" + std::to_string(i) : t(i);
        sql += (i > 1 ? " AND " : "") + left + ".a = " + t(i + 1) + ".a";
        read.push_back({t(i), resolved});
        read.push_back({t(i + 1), resolved});
      }
    }
    const std::size_t relations = c.tables + (c.shape == Shape::CommaRepeated ? 1 : 0);
    for (const bool with_schema : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (with_schema ? " (schema)" : ""));
      const QueryAnalysis a = analyse(sql, with_schema ? std::optional(schema) : std::nullopt);
      ASSERT_EQ(a.projections.size(), 2u);
      EXPECT_EQ(upstream_text(std::vector<ProjectionFact>{a.projections[0]}), "t1.a/table");
      EXPECT_EQ(upstream_text(std::vector<ProjectionFact>{a.projections[1]}), t(c.tables) + ".b/table");
      EXPECT_EQ(a.projections[0].nullability, c.first);
      EXPECT_EQ(a.projections[1].nullability, c.last);
      // Relations are listed by name; each table is read once.
      ASSERT_EQ(a.relations.size(), relations);
      EXPECT_TRUE(std::is_sorted(a.relations.begin(), a.relations.end(),
                                 [](const RelationFact& x, const RelationFact& y) { return x.name < y.name; }));
      EXPECT_EQ(a.relations.front().name, "t1");
      ASSERT_EQ(a.base_tables.size(), c.tables);
      std::set<std::string> names;
      for (const RelationFact& r : a.base_tables) names.insert(r.name);
      EXPECT_EQ(names.size(), c.tables);
      EXPECT_TRUE(names.contains("t1") && names.contains(t(c.tables)));
      const std::vector<std::string> columns = with_schema ? std::vector<std::string>{"a", "b"}
                                                           : std::vector<std::string>{};
      for (const RelationFact& r : a.base_tables) {
        if (r.name == "t1" || r.name == t(c.tables)) {
          EXPECT_EQ(r.columns.list(), columns) << r.name;
        }
      }
      ASSERT_EQ(a.column_uses.size(), uses.size());
      for (std::size_t u = 0; u < uses.size(); ++u) {
        EXPECT_EQ(a.column_uses[u].context,
                  c.shape == Shape::CommaWhere ? ColumnUseContext::Filter : ColumnUseContext::Join);
        const std::vector<ColumnUseReference>& refs = a.column_uses[u].references;
        ASSERT_EQ(refs.size(), uses[u].size()) << u;
        for (std::size_t i = 0; i < refs.size(); ++i) {
          const Read& read = uses[u][i];
          EXPECT_EQ(refs[i].source.table.value_or("?"), read.table) << u << "." << i;
          EXPECT_EQ(refs[i].source.confidence, with_schema ? read.with_schema : read.confidence) << u << "." << i;
        }
      }
    }
  }
}

// Thousands of derived tables in one FROM, listed or joined (each ON also
// with an EXISTS over a table of its own): each output column is read from
// its own derived table, so it comes from that table's base table, the
// column a or b as written, with and without the schema.
TEST(AnalysisDeepInput, ManyDerivedTables) {
  enum class Shape { Comma, Join, JoinExists };
  struct Case {
    const char* label;
    Shape shape;
    std::size_t tables;
  };
  const Case cases[] = {
      {"comma", Shape::Comma, 3000},
      {"joins", Shape::Join, 2000},
      {"joins, an EXISTS in each ON", Shape::JoinExists, 2000},
      // Each EXISTS names a derived table of the enclosing query, found
      // among thousands of its sources.
      {"many joins, an EXISTS in each ON", Shape::JoinExists, 8000},
  };
  const optimizer::ValidationSchema schema = tables_schema(8000);
  auto column = [](std::size_t i) { return i % 2 == 0 ? std::string("b") : std::string("a"); };
  for (const Case& c : cases) {
    std::string select = "SELECT ", from = " FROM ";
    for (std::size_t i = 1; i <= c.tables; ++i) {
      const std::string d = "d" + std::to_string(i);
      select += (i > 1 ? ", " : "") + d + "." + column(i) + " AS o" + std::to_string(i);
      const std::string derived = "(SELECT a, b FROM " + t(i) + ") " + d;
      if (i == 1 || c.shape == Shape::Comma) {
        from += (i > 1 ? ", " : "") + derived;
        continue;
      }
      from += " JOIN " + derived + " ON ";
      if (c.shape == Shape::Join) from += "d" + std::to_string(i - 1) + ".a = " + d + ".a";
      else from += "EXISTS (SELECT 1 FROM " + t(i) + " AS u WHERE u.b = " + d + ".a)";
    }
    const std::string sql = select + from;
    for (const bool with_schema : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (with_schema ? " (schema)" : ""));
      const QueryAnalysis a = analyse(sql, with_schema ? std::optional(schema) : std::nullopt);
      ASSERT_EQ(a.projections.size(), c.tables);
      for (std::size_t i = 1; i <= c.tables; ++i) {
        EXPECT_EQ(upstream_text(std::vector<ProjectionFact>{a.projections[i - 1]}),
                  t(i) + "." + column(i) + "/table")
            << i;
      }
      ASSERT_EQ(a.base_tables.size(), c.tables);
    }
  }
}

// Chains whose every level reads the level below more than once: joined
// to itself (USING, NATURAL, ON), read three times, a UNION ALL of it with
// itself, a star over such a join. A step shared by every path is traced
// and walked once, and a lookup that fails at a level (a name a star over
// two sources cannot settle) is not tried again from each path, so each
// chain analyses at once; the columns keep the one table column their
// values come from.
struct SelfJoinChain {
  const char* name;
  // The body of each level; {x}, {y} and {z} name the level below.
  const char* body;
  std::size_t levels;
  // The sources of the query's a and v, without and with the schema of t
  // (empty: the case does not say).
  const char* a_without_schema;
  const char* v_without_schema;
  const char* a_with_schema;
  const char* v_with_schema;
  // Nested as derived tables instead, where that differs (with or without
  // the schema).
  const char* a_derived = nullptr;
  const char* v_derived = nullptr;
};

const SelfJoinChain kSelfJoinChains[] = {
    // Without a schema nothing says which side an unqualified USING or
    // NATURAL key is read from; v is summed from both sides' v.
    {"using", "SELECT a, b, x.v + y.v AS v FROM {x} JOIN {y} USING (a, b)", 40, "", "t.v/table", "t.a/table",
     "t.v/table"},
    {"natural", "SELECT a, b, x.v + y.v AS v FROM {x} NATURAL JOIN {y}", 40, "", "t.v/table", "t.a/table",
     "t.v/table"},
    {"on", "SELECT x.a, x.b, x.v + y.v AS v FROM {x} JOIN {y} ON x.a = y.a", 40, "t.a/table", "t.v/table",
     "t.a/table", "t.v/table"},
    {"three reads", "SELECT x.a, y.b, x.v + y.v + z.v AS v FROM {x} JOIN {y} ON x.a = y.a JOIN {z} ON y.b = z.b",
     40, "t.a/table", "t.v/table", "t.a/table", "t.v/table"},
    // Each level is two steps (the level, then its branch): the trace from
    // the query (c40 its first step) stops at its 64th, c8. Nested, the
    // branches 64 steps down read x and y unresolved, and the y sides above
    // read t.
    {"union all", "SELECT a, b, v FROM {x} UNION ALL SELECT a, b, v FROM {y}", 40, "c8.a/cte", "c8.v/cte",
     "c8.a/cte", "c8.v/cte", "x.a/unknown, y.a/unknown, t.a/table", "x.v/unknown, y.v/unknown, t.v/table"},
    {"qualified star", "SELECT x.* FROM {x} JOIN {y} ON x.a = y.a", 40, "t.a/table", "t.v/table", "t.a/table",
     "t.v/table"},
    // Both sides give v, so the star's v is no one column. The star's
    // columns double at each level (the analysis lists both sides' keys
    // too): a dozen levels are 12288 of them.
    {"star over using", "SELECT * FROM {x} JOIN {y} USING (a, b)", 12, "", "", "t.a/table", ""},
};

std::string level_body(const char* body, const std::string& below) {
  std::string out = body;
  for (const char* side : {"x", "y", "z"}) {
    const std::string hole = std::string("{") + side + "}";
    for (std::size_t at = out.find(hole); at != std::string::npos; at = out.find(hole))
      out.replace(at, hole.size(), below + " AS " + side);
  }
  return out;
}

// The chain as CTEs, each level reading the one before.
std::string self_join_ctes(const SelfJoinChain& c) {
  std::string sql = "WITH c0 AS (SELECT a, b, v FROM t)";
  for (std::size_t i = 1; i <= c.levels; ++i)
    sql += ", c" + std::to_string(i) + " AS (" + level_body(c.body, "c" + std::to_string(i - 1)) + ")";
  return sql + " SELECT a, v FROM c" + std::to_string(c.levels);
}

std::string source_text(const ProjectionFact& f) {
  std::string out;
  for (const auto& s : f.upstream)
    out += (out.empty() ? "" : ", ") + s.table.value_or("?") + "." + s.column + "/" +
           std::string(source_kind_text(s.source_kind));
  return out;
}

QueryAnalysis analyse_with_t(const std::string& sql) {
  QueryAnalysisOptions options;
  options.schema = optimizer::read_validation_schema(
                       R"({"tables":[{"name":"t","columns":[{"name":"a","type":"INT"},)"
                       R"({"name":"b","type":"INT"},{"name":"v","type":"INT"}]}]})")
                       .value();
  auto result = analyze_query_sql(sql, options, AnalysisMode::Full);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : to_string(result.error()));
  return result.ok() ? std::move(*result) : QueryAnalysis{};
}

void expect_a_and_v(const QueryAnalysis& a, const char* a_sources, const char* v_sources, const std::string& what) {
  ASSERT_EQ(a.projections.size(), 2u) << what;
  EXPECT_EQ(a.projections[0].name, "a") << what;
  EXPECT_EQ(a.projections[1].name, "v") << what;
  if (*a_sources != '\0') {
    EXPECT_EQ(source_text(a.projections[0]), a_sources) << what;
  }
  if (*v_sources != '\0') {
    EXPECT_EQ(source_text(a.projections[1]), v_sources) << what;
  }
}

TEST(AnalysisDeepInput, CteChainJoinedToItself) {
  for (const auto& c : kSelfJoinChains) {
    const std::string sql = self_join_ctes(c);
    for (const bool schema : {false, true}) {
      const std::string what = std::string(c.name) + (schema ? " with the schema" : "");
      const QueryAnalysis a = schema ? analyse_with_t(sql) : analyse(sql);
      EXPECT_EQ(a.cte_facts.size(), c.levels + 1) << what;
      if (a.cte_facts.size() == c.levels + 1) {
        // The bottom level reads t whatever reads it.
        EXPECT_EQ(source_text(a.cte_facts[0].projections.at(2)), "t.v/table") << what;
      }
      expect_a_and_v(a, schema ? c.a_with_schema : c.a_without_schema,
                     schema ? c.v_with_schema : c.v_without_schema, what);
    }
  }
}

// The same shapes as derived tables nested 40 deep: the level below is the
// x side, the others read t.
TEST(AnalysisDeepInput, DerivedTablesJoinedToTheirLevel) {
  for (const auto& c : kSelfJoinChains) {
    if (c.levels != 40) continue;
    std::string sql = "SELECT a, b, v FROM t";
    for (std::size_t i = 0; i < c.levels; ++i) {
      std::string level = c.body;
      const std::pair<const char*, std::string> holes[] = {
          {"{x}", "(" + sql + ") AS x"},
          {"{y}", "(SELECT a, b, v FROM t) AS y"},
          {"{z}", "(SELECT a, b, v FROM t) AS z"}};
      for (const auto& [hole, text] : holes)
        for (std::size_t at = level.find(hole); at != std::string::npos; at = level.find(hole))
          level.replace(at, std::strlen(hole), text);
      sql = std::move(level);
    }
    sql = "SELECT a, v FROM (" + sql + ") AS d";
    for (const bool schema : {false, true}) {
      const std::string what = std::string(c.name) + (schema ? " with the schema" : "");
      const char* a_sources = schema ? c.a_with_schema : c.a_without_schema;
      const char* v_sources = schema ? c.v_with_schema : c.v_without_schema;
      expect_a_and_v(schema ? analyse_with_t(sql) : analyse(sql), c.a_derived ? c.a_derived : a_sources,
                     c.v_derived ? c.v_derived : v_sources, what);
    }
  }
}

// Chains of PIVOT and UNPIVOT items, each column of an item reading two
// columns of the item below: the paths down double per item, but each
// item's column is one step, so the chains analyse at once. A pivot chain's
// columns all aggregate t.v; an UNPIVOT of q1 and q2 then PIVOT back to q1
// and q2 reads both columns of the level below into each.
std::string pivot_chain(std::size_t items, const std::string& select) {
  std::string sql = "SELECT " + select + " FROM t PIVOT (MAX(v) FOR k IN ('x0', 'y0'))";
  for (std::size_t i = 1; i < items; ++i) {
    const std::string below = std::to_string(i - 1), at = std::to_string(i);
    sql += " PIVOT (MAX(x" + below + " + y" + below + ") FOR g" + at + " IN ('x" + at + "', 'y" + at + "'))";
  }
  return sql;
}

std::string unpivot_pivot_chain(std::size_t pairs, const std::string& select) {
  std::string sql = "SELECT " + select + " FROM t";
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::string v = "v" + std::to_string(i), n = "n" + std::to_string(i);
    sql += " UNPIVOT (" + v + " FOR " + n + " IN (q1, q2)) PIVOT (MAX(" + v + ") FOR " + n +
           " IN ('Q1' AS q1, 'Q2' AS q2))";
  }
  return sql;
}

QueryAnalysis analyse_snowflake(const std::string& sql) {
  QueryAnalysisOptions options;
  options.dialect = DialectType::Snowflake;
  auto result = analyze_query_sql(sql, options, AnalysisMode::Full);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : to_string(result.error()));
  return result.ok() ? std::move(*result) : QueryAnalysis{};
}

// The sources of the column use written `text`, "" when there is none.
std::string use_sources(const QueryAnalysis& a, const std::string& text) {
  for (const ColumnUse& use : a.column_uses) {
    if (use.expression_sql != text) continue;
    std::set<std::string> sources;
    for (const auto& r : use.references) sources.insert(r.source.table.value_or("?") + "." + r.source.column);
    std::string out;
    for (const auto& s : sources) out += (out.empty() ? "" : ", ") + s;
    return out;
  }
  return "";
}

// The top column of a chain within the lineage's depth limit reads t.
TEST(AnalysisDeepInput, PivotChainsWithinTheLimit) {
  const std::pair<std::string, const char*> cases[] = {
      {pivot_chain(60, "x59"), "t.v/table"},
      {pivot_chain(60, "y59"), "t.v/table"},
      {unpivot_pivot_chain(30, "q2"), "t.q1/table, t.q2/table"},
  };
  for (const auto& [sql, upstream] : cases) {
    const QueryAnalysis a = analyse_snowflake(sql);
    EXPECT_EQ(upstream_text(a), upstream) << sql.substr(0, 40);
  }
}

// The bottom UNPIVOT's IN entries read t's own columns, however deep the
// chain and even where the query's output bears the entry's name (the
// output q1 aggregates both of t's columns).
TEST(AnalysisDeepInput, ChainBottomEntriesReadTheTable) {
  for (const std::size_t pairs : {1u, 3u, 30u})
    for (const char* select : {"q1", "q2", "*"}) {
      const QueryAnalysis a = analyse_snowflake(unpivot_pivot_chain(pairs, select));
      // The first use of each name is the bottom item's.
      EXPECT_EQ(use_sources(a, "q1"), "t.q1") << pairs << " " << select;
      EXPECT_EQ(use_sources(a, "q2"), "t.q2") << pairs << " " << select;
    }
}

// Chains of 240 items: every item's expressions are column uses, and those
// within the depth limit of t read t's columns.
TEST(AnalysisDeepInput, LongPivotChains) {
  const QueryAnalysis pivots = analyse_snowflake(pivot_chain(240, "*"));
  // Each item's aggregate and its FOR column.
  EXPECT_EQ(pivots.column_uses.size(), 480u);
  EXPECT_EQ(use_sources(pivots, "MAX(v)"), "t.v");
  for (std::size_t i = 1; i < 50; ++i) {
    const std::string below = std::to_string(i - 1);
    EXPECT_EQ(use_sources(pivots, "MAX(x" + below + " + y" + below + ")"), "t.v") << i;
  }
  const QueryAnalysis pairs = analyse_snowflake(unpivot_pivot_chain(120, "*"));
  // Each UNPIVOT's two columns, each PIVOT's aggregate and its FOR column.
  EXPECT_EQ(pairs.column_uses.size(), 480u);
  for (std::size_t i = 0; i < 25; ++i) {
    const std::string at = std::to_string(i);
    EXPECT_EQ(use_sources(pairs, "MAX(v" + at + ")"), "t.q1, t.q2") << i;
    EXPECT_EQ(use_sources(pairs, "n" + at), "t.q1, t.q2") << i;
  }
}

// A GROUP BY of thousands of output names, the SELECT's items written
// with or without a star left whole before them, after them or on both
// sides (where only the place each name stands finds its item): each name
// reads the one column of t its item computes from, and finding it does
// not cost a pass over the list per name.
TEST(AnalysisDeepInput, WideGroupByOfOutputNames) {
  constexpr std::size_t kItems = 8000;
  std::string json = R"({"tables":[{"name":"u","columns":[{"name":"k","type":"INT"}]},{"name":"t","columns":[)";
  for (std::size_t i = 0; i < kItems; ++i)
    json += (i > 0 ? "," : "") + std::string(R"({"name":"c)") + std::to_string(i) + R"(","type":"INT"})";
  const optimizer::ValidationSchema schema = optimizer::read_validation_schema(json + "]}]}").value();
  std::string items, group;
  for (std::size_t i = 0; i < kItems; ++i) {
    items += (i > 0 ? ", " : "") + std::string("t.c") + std::to_string(i) + " + 1 AS x" + std::to_string(i);
    // Named last to first, so that no name is read at its own place by chance.
    group += (i > 0 ? ", " : "") + std::string("x") + std::to_string(kItems - 1 - i);
  }
  struct Shape {
    const char* label;
    const char* before;
    const char* after;
  };
  const Shape shapes[] = {
      {"no star", "", ""},
      {"a star before", "u.*, ", ""},
      {"a star after", "", ", u.*"},
      {"stars on both sides", "t.*, ", ", u.*"},
  };
  for (const Shape& shape : shapes) {
    const std::string sql =
        std::string("SELECT ") + shape.before + items + shape.after + " FROM t, u GROUP BY " + group;
    for (const bool with_schema : {false, true}) {
      SCOPED_TRACE(std::string(shape.label) + (with_schema ? " (schema)" : ""));
      const QueryAnalysis a = analyse(sql, with_schema ? std::optional(schema) : std::nullopt);
      ASSERT_EQ(a.column_uses.size(), kItems);
      for (std::size_t u = 0; u < kItems; ++u) {
        const ColumnUse& use = a.column_uses[u];
        EXPECT_EQ(use.context, ColumnUseContext::Group);
        ASSERT_EQ(use.references.size(), 1u) << u;
        const ProjectionSource& s = use.references[0].source;
        EXPECT_EQ(s.table.value_or("?") + "." + s.column, "t.c" + std::to_string(kItems - 1 - u)) << u;
        EXPECT_EQ(s.confidence, ReferenceConfidence::Resolved) << u;
      }
    }
  }
}

// Thousands of outer columns read from a derived table whose star is left
// whole (no schema lists v): each is found among the derived table's other
// items by its name, and reads the column of t its item names. A column of
// the LEFT JOIN's t side may be missing, a literal never is, a name two
// items give is no one item, and a name no item gives is the star's, v's.
TEST(AnalysisDeepInput, WideReadPastAStarLeftWhole) {
  constexpr std::size_t kItems = 8000;
  std::string outer = "SELECT ", inner = "SELECT v.*";
  for (std::size_t i = 0; i < kItems; ++i) {
    const std::string x = "x" + std::to_string(i);
    outer += x + ", ";
    inner += ", t.c" + std::to_string(i) + " AS " + x;
  }
  outer += "z, d, k";
  inner += ", 0 AS z, 1 AS d, t.k AS d";
  const QueryAnalysis a = analyse(outer + " FROM (" + inner + " FROM v LEFT JOIN t ON v.k = t.k) AS s");
  ASSERT_EQ(a.projections.size(), kItems + 3);
  for (std::size_t i = 0; i < kItems; ++i) {
    EXPECT_EQ(a.projections[i].nullability, Nullability::Nullable) << i;
    EXPECT_EQ(source_text(a.projections[i]), "t.c" + std::to_string(i) + "/table") << i;
  }
  EXPECT_EQ(a.projections[kItems].nullability, Nullability::NonNull);
  EXPECT_EQ(a.projections[kItems + 1].nullability, Nullability::Unknown);
  EXPECT_EQ(source_text(a.projections[kItems + 2]), "v.k/table");
}

// Thousands of tables in one FROM, the lineage alone reading a name an
// earlier item's alias gives (in a dialect that lets it): the alias is meant
// unless some table lists a column of that name, which each table is asked
// once for.
TEST(AnalysisDeepInput, WideFromListReadingAnAlias) {
  constexpr std::size_t kTables = 5000;
  std::string json = R"({"tables":[)", from;
  for (std::size_t i = 1; i <= kTables; ++i) {
    // t1 lists k1, t2 lists k2, ...; the last table lists a column `a` too.
    std::string columns = R"({"name":"k)" + std::to_string(i) + R"(","type":"INT"})";
    if (i == kTables) columns += R"(,{"name":"a","type":"INT"})";
    json += (i > 1 ? "," : "") + std::string(R"({"name":")") + t(i) + R"(","columns":[)" + columns + "]}";
    from += (i > 1 ? ", " : "") + t(i);
  }
  QueryAnalysisOptions options;
  options.schema = optimizer::read_validation_schema(json + "]}").value();
  options.dialect = DialectType::DuckDB;
  struct Case {
    const char* items;
    const char* b;  // the sources of b
  };
  const Case cases[] = {
      // No table lists `e`: b reads the alias, which reads t1's k1.
      {"k1 AS e, e + 1 AS b", "t1.k1/table"},
      // The last table lists `a`: b reads that column, not the alias.
      {"k1 AS a, a + 1 AS b", "t5000.a/table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    auto result = analyze_query_sql(std::string("SELECT ") + c.items + " FROM " + from, options,
                                    AnalysisMode::Projections);
    ASSERT_TRUE(result.ok()) << to_string(result.error());
    ASSERT_EQ(result->projections.size(), 2u);
    EXPECT_EQ(source_text(result->projections[0]), "t1.k1/table");
    EXPECT_EQ(source_text(result->projections[1]), c.b);
  }
}

}  // namespace
}  // namespace varilex::analysis

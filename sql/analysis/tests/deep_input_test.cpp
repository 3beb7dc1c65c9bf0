// Deep and long queries analyse without exhausting the stack; lineage stops
// at its depth limit and the column then keeps its own reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "sql/analysis/analysis.h"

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
          EXPECT_EQ(r.columns, columns) << r.name;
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

}  // namespace
}  // namespace varilex::analysis

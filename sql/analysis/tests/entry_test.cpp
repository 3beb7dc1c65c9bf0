// The entry points around the stages: the stage lines on standard error,
// compile_query's three outcomes, and the unwrapping of the statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "sql/analysis/analysis.h"

namespace varilex::analysis {
namespace {

std::vector<std::string> stage_names(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  std::string line;
  const std::string prefix = "varilex query analysis stage: ";
  while (std::getline(in, line)) {
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::size_t space = line.find(" elapsed_us=");
    EXPECT_NE(space, std::string::npos) << line;
    out.push_back(line.substr(prefix.size(), space - prefix.size()));
  }
  return out;
}

std::string stages_of(const char* sql, AnalysisMode mode) {
  testing::internal::CaptureStderr();
  QueryAnalysisOptions options;
  auto result = analyze_query_sql(sql, options, mode);
  EXPECT_TRUE(result.ok());
  std::string text;
  for (const auto& s : stage_names(testing::internal::GetCapturedStderr())) text += (text.empty() ? "" : " ") + s;
  return text;
}

TEST(AnalysisStages, LinesOnlyWithTheVariable) {
  ::unsetenv("VARILEX_PROFILE_QUERY_ANALYSIS");
  EXPECT_EQ(stages_of("SELECT a FROM t", AnalysisMode::Full), "");
  // Presence alone counts: an empty value turns the lines on.
  ::setenv("VARILEX_PROFILE_QUERY_ANALYSIS", "", 1);
  EXPECT_EQ(stages_of("SELECT a FROM t", AnalysisMode::Full),
            "start parsed cte_facts stars_expanded types_annotated scope_built uncertain_occurrences "
            "nullability_context projection_sources projection_names cached_lineage projection_fact_0 "
            "projection_0_scoped_lineage projection_0_before_scoped_lineage_new "
            "projection_0_after_scoped_lineage_new projection_0_lineage_output projection_facts cte_facts_enriched");
  EXPECT_EQ(stages_of("SELECT 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", AnalysisMode::Projections),
            "start parsed cte_facts stars_expanded types_annotated scope_built uncertain_occurrences "
            "nullability_context projection_sources projection_names cached_lineage projection_fact_0 "
            "projection_0_scoped_lineage projection_0_before_scoped_lineage_new "
            "projection_0_after_scoped_lineage_new projection_0_lineage_output projection_fact_10 projection_facts "
            "projections_enriched cte_facts_enriched");
  // A statement with a star is read as written before its stars are
  // expanded: that reading has no line of its own.
  for (const char* sql : {"SELECT * FROM t", "WITH c AS (SELECT * FROM t) SELECT c.* FROM c"}) {
    const std::string stages = stages_of(sql, AnalysisMode::Full);
    EXPECT_NE(stages.find(" cte_facts stars_expanded types_annotated "), std::string::npos) << stages;
    EXPECT_EQ(stages.find("read_as_written"), std::string::npos) << stages;
  }
  ::unsetenv("VARILEX_PROFILE_QUERY_ANALYSIS");
}

TEST(AnalysisEntry, UnwrapsOneSubquery) {
  QueryAnalysisOptions options;
  auto result = analyze_query_sql("(SELECT a AS x FROM t)", options, AnalysisMode::Full);
  ASSERT_TRUE(result.ok()) << to_string(result.error());
  ASSERT_EQ(result->projections.size(), 1u);
  EXPECT_EQ(result->projections[0].name, "x");
  auto nested = analyze_query_sql("((SELECT a FROM t))", options, AnalysisMode::Full);
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(to_string(nested.error()), "Internal error: analyze_query requires a SELECT or set operation query");
}

// Without the CTEs' own facts a CTE is still listed, and the query's
// projections trace through it as before.
TEST(AnalysisEntry, CteProjectionsLeftOut) {
  for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::Projections}) {
    QueryAnalysisOptions options;
    options.schema = optimizer::ValidationSchema{};
    optimizer::SchemaTable t;
    t.name = "t";
    t.columns.push_back({"a", "INT", {}, false, false, {}});
    t.columns.push_back({"b", "INT", {}, false, false, {}});
    options.schema->tables.push_back(t);
    const char* sql = "WITH c AS (SELECT a, b + 1 AS d FROM t) SELECT a, d FROM c";
    auto with = analyze_query_sql(sql, options, mode);
    options.cte_projections = false;
    auto without = analyze_query_sql(sql, options, mode);
    ASSERT_TRUE(with.ok() && without.ok());
    ASSERT_EQ(with->cte_facts.size(), 1u);
    ASSERT_EQ(without->cte_facts.size(), 1u);
    EXPECT_EQ(without->cte_facts[0].name, "c");
    EXPECT_EQ(with->cte_facts[0].projections.size(), 2u);
    EXPECT_TRUE(without->cte_facts[0].projections.empty());
    ASSERT_EQ(without->projections.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const ProjectionFact& p = without->projections[i];
      EXPECT_EQ(p.name, with->projections[i].name);
      EXPECT_EQ(p.transform_kind, with->projections[i].transform_kind);
      EXPECT_EQ(p.nullability, with->projections[i].nullability);
      ASSERT_EQ(p.upstream.size(), 1u);
      EXPECT_EQ(p.upstream[0].table, "t");
      EXPECT_EQ(p.upstream[0].column, i == 0 ? "a" : "b");
    }
  }
}

// A transform function's arguments are the full modes' only: the
// projections mode names the function alone.
TEST(AnalysisEntry, TransformArgumentsInTheFullModesOnly) {
  const char* sql = "SELECT SUM(a) AS s, ROUND(b, 2) AS r, DATE_TRUNC('month', c) AS m, a + 1 AS p FROM t";
  for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::FullEnriched, AnalysisMode::Projections}) {
    QueryAnalysisOptions options;
    options.dialect = DialectType::PostgreSQL;
    auto result = analyze_query_sql(sql, options, mode);
    ASSERT_TRUE(result.ok()) << to_string(result.error());
    ASSERT_EQ(result->projections.size(), 4u);
    const std::vector<std::string> names{"SUM", "ROUND", "DATE_TRUNC"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::optional<TransformFunction>& f = result->projections[i].transform_function;
      ASSERT_TRUE(f.has_value()) << i;
      EXPECT_EQ(f->name, names[i]);
      if (mode == AnalysisMode::Projections) {
        EXPECT_TRUE(f->literal_args.empty() && f->column_args.empty() && f->argument_sources.empty()) << i;
        continue;
      }
      ASSERT_EQ(f->column_args.size(), 1u) << i;
      EXPECT_EQ(f->column_args[0].column, std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_FALSE(result->projections[3].transform_function.has_value());
    if (mode == AnalysisMode::Projections) continue;
    const TransformFunction& round = *result->projections[1].transform_function;
    EXPECT_EQ(round.literal_args, std::vector<std::string>{"2"});
    EXPECT_EQ(result->projections[0].transform_function->argument_sources.size(), 1u);
    EXPECT_EQ(result->projections[2].transform_function->literal_args, std::vector<std::string>{"month"});
  }
}

// A table source's node points into the tree the analysis frees: no source
// of the result keeps it (a caller reading it would read freed memory).
TEST(AnalysisEntry, NoSourceKeepsATreeNode) {
  const char* sql =
      "WITH c AS (SELECT a, b FROM t) "
      "SELECT SUM(t.a) AS s, c.b, \"U\".d FROM t JOIN c ON t.a = c.a JOIN \"U\" ON \"U\".d = t.a "
      "WHERE t.b > 0 GROUP BY c.b, \"U\".d "
      "UNION ALL SELECT a, b, a FROM t";
  for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::FullEnriched, AnalysisMode::Projections}) {
    QueryAnalysisOptions options;
    options.dialect = DialectType::PostgreSQL;
    auto result = analyze_query_sql(sql, options, mode);
    ASSERT_TRUE(result.ok()) << to_string(result.error());
    std::size_t sources = 0;
    auto check = [&](const std::vector<ProjectionSource>& list) {
      for (const ProjectionSource& s : list) {
        ++sources;
        EXPECT_EQ(s.table_node, nullptr) << s.column;
      }
    };
    auto check_facts = [&](const std::vector<ProjectionFact>& facts) {
      for (const ProjectionFact& f : facts) {
        check(f.upstream);
        check(f.direct_sources);
        if (f.transform_function) {
          check(f.transform_function->column_args);
          check(f.transform_function->argument_sources);
        }
      }
    };
    check_facts(result->projections);
    for (const CteFact& c : result->cte_facts) check_facts(c.projections);
    for (const SetOperationFact& op : result->set_operations)
      for (const SetOperationBranch& b : op.branches) check_facts(b.projections);
    for (const ColumnUse& use : result->column_uses)
      for (const ColumnUseReference& r : use.references) {
        ++sources;
        EXPECT_EQ(r.source.table_node, nullptr) << r.source.column;
      }
    EXPECT_GT(sources, 0u);
  }
}

// The direct sources are the full modes' only: the projections mode's
// callers read none.
TEST(AnalysisEntry, DirectSourcesInTheFullModesOnly) {
  const char* sql = "WITH c AS (SELECT a FROM t) SELECT a, a + 1 AS b FROM c";
  for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::FullEnriched, AnalysisMode::Projections}) {
    auto result = analyze_query_sql(sql, QueryAnalysisOptions{}, mode);
    ASSERT_TRUE(result.ok()) << to_string(result.error());
    ASSERT_EQ(result->projections.size(), 2u);
    ASSERT_EQ(result->cte_facts.size(), 1u);
    ASSERT_EQ(result->cte_facts[0].projections.size(), 1u);
    const std::vector<ProjectionSource>& outer = result->projections[0].direct_sources;
    const std::vector<ProjectionSource>& inner = result->cte_facts[0].projections[0].direct_sources;
    // An expression is no plain column in any mode.
    EXPECT_TRUE(result->projections[1].direct_sources.empty());
    if (mode == AnalysisMode::Projections) {
      EXPECT_TRUE(outer.empty());
      EXPECT_TRUE(inner.empty());
      continue;
    }
    // a of c in the query, a of t in the CTE's body.
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].source_name, "c");
    EXPECT_EQ(outer[0].source_kind, SourceKind::Cte);
    EXPECT_EQ(outer[0].column, "a");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].source_name, "t");
    EXPECT_EQ(inner[0].source_kind, SourceKind::Table);
  }
}

TEST(AnalysisEntry, AnUnknownColumnDoesNotEndTheAnalysis) {
  QueryAnalysisOptions options;
  options.schema = optimizer::ValidationSchema{};
  optimizer::SchemaTable t;
  t.name = "t";
  t.columns.push_back({"a", "INT", {}, false, false, {}});
  options.schema->tables.push_back(t);
  // An unknown column is dropped and the analysis goes on.
  auto ok = analyze_query_sql("SELECT zz FROM t", options, AnalysisMode::Full);
  ASSERT_TRUE(ok.ok()) << to_string(ok.error());
  EXPECT_EQ(ok->projections.size(), 1u);
}

// A comment on its own line before a set operator is kept on a wrapper
// around the left operand: the operation is read under it, whether the
// operation is the statement or a derived table's query.
TEST(AnalysisEntry, ACommentBeforeASetOperatorChangesNoLineage) {
  QueryAnalysisOptions options;
  options.dialect = DialectType::PostgreSQL;
  options.schema = optimizer::ValidationSchema{};
  for (const char* name : {"t", "u"}) {
    optimizer::SchemaTable table;
    table.name = name;
    table.columns.push_back({"a", "INT", {}, false, false, {}});
    options.schema->tables.push_back(table);
  }
  const std::vector<const char*> queries = {
      "SELECT t.a FROM t\n/* c */ UNION ALL SELECT u.a FROM u",
      "SELECT y.a FROM (SELECT t.a FROM t\n/* c */ UNION ALL SELECT u.a FROM u) AS y",
  };
  for (const char* sql : queries) {
    auto result = analyze_query_sql(sql, options, AnalysisMode::Full);
    ASSERT_TRUE(result.ok()) << to_string(result.error());
    ASSERT_EQ(result->projections.size(), 1u) << sql;
    std::vector<std::string> upstream;
    for (const ProjectionSource& s : result->projections[0].upstream)
      upstream.push_back(s.table.value_or("?") + "." + s.column + (s.confidence == ReferenceConfidence::Resolved ? "" : "?"));
    std::sort(upstream.begin(), upstream.end());
    EXPECT_EQ(upstream, (std::vector<std::string>{"t.a", "u.a"})) << sql;
  }
}

TEST(AnalysisEntry, CompileQuery) {
  QueryAnalysisOptions options;
  optimizer::ValidationSchema schema;
  optimizer::SchemaTable t;
  t.name = "t";
  t.columns.push_back({"a", "INT", {}, false, false, {}});
  schema.tables.push_back(t);
  validation::SchemaValidationOptions validation_options;
  // One statement: parsed, analysed and validated (against the scope the
  // analysis built); an unknown table makes it invalid.
  CompiledQuery unknown = compile_query_entry("SELECT a FROM nowhere", options, schema, validation_options, true);
  ASSERT_TRUE(unknown.analysis.ok());
  EXPECT_FALSE(unknown.validation.valid);
  CompiledQuery one = compile_query_entry("SELECT a FROM t", options, schema, validation_options, true);
  ASSERT_TRUE(one.statement.has_value());
  ASSERT_TRUE(one.analysis.ok());
  EXPECT_TRUE(one.validation.valid);
  EXPECT_TRUE(one.analysis->relations.empty());  // projections mode collects no relations
  // Two statements: no statement, and the analysis refuses them.
  CompiledQuery two = compile_query_entry("SELECT 1; SELECT 2", options, schema, validation_options, false);
  EXPECT_FALSE(two.statement.has_value());
  ASSERT_FALSE(two.analysis.ok());
  EXPECT_EQ(two.analysis.error().message, "Expected 1 statement, found 2");
  // A text that does not parse: the validation says so.
  CompiledQuery broken = compile_query_entry("SELECT (", options, schema, validation_options, false);
  EXPECT_FALSE(broken.statement.has_value());
  EXPECT_FALSE(broken.validation.valid);
  EXPECT_FALSE(broken.analysis.ok());
}

// The full mode with a schema reads the column uses from the query as
// written, also where qualification fails (an unknown qualifier) or copies
// a subquery (an output alias expanded in ORDER BY): the text is parsed
// again for it, the way it was parsed first.
TEST(AnalysisEntry, CompileQueryReadsTheQueryAsWritten) {
  optimizer::ValidationSchema schema;
  optimizer::SchemaTable t;
  t.name = "t";
  t.columns.push_back({"a", "INT", {}, false, false, {}});
  optimizer::SchemaTable u;
  u.name = "u";
  u.columns.push_back({"c", "INT", {}, false, false, {}});
  u.columns.push_back({"d", "INT", {}, false, false, {}});
  schema.tables = {t, u};
  QueryAnalysisOptions options;
  options.schema = schema;
  validation::SchemaValidationOptions validation_options;
  struct Case {
    const char* sql;
    const char* scope;
    const char* use;
    const char* source;  // the table of its one reference
    const char* column;
    ReferenceConfidence confidence;
  };
  const Case cases[] = {
      {"SELECT x.a FROM t WHERE x.a = 1", "root", "x.a = 1", "x", "a", ReferenceConfidence::Unknown},
      {"SELECT (SELECT MAX(d) FROM u) AS m, a FROM t ORDER BY m", "root", "m", "u", "d",
       ReferenceConfidence::Resolved},
      {"WITH w AS (SELECT a FROM t WHERE a > 0) SELECT a FROM w", "root.ctes[0]", "a > 0", "t", "a",
       ReferenceConfidence::Resolved},
  };
  for (const Case& c : cases) {
    CompiledQuery compiled = compile_query(c.sql, options, schema, validation_options, false, false);
    ASSERT_TRUE(compiled.analysis.ok()) << c.sql;
    const auto& uses = compiled.analysis->column_uses;
    ASSERT_EQ(uses.size(), 1u) << c.sql;
    EXPECT_EQ(uses[0].scope_path, c.scope) << c.sql;
    EXPECT_EQ(uses[0].expression_sql, c.use) << c.sql;
    ASSERT_EQ(uses[0].references.size(), 1u) << c.sql;
    EXPECT_EQ(uses[0].references[0].source.table, c.source) << c.sql;
    EXPECT_EQ(uses[0].references[0].source.column, c.column) << c.sql;
    EXPECT_EQ(uses[0].references[0].source.confidence, c.confidence) << c.sql;
  }
}

}  // namespace
}  // namespace varilex::analysis

namespace varilex::analysis {
namespace {

std::string cte_projection_names(const CompiledQuery& q) {
  std::string out;
  if (!q.analysis.ok()) return "error: " + to_string(q.analysis.error());
  for (const auto& f : q.analysis->cte_facts) {
    out += f.name + ":";
    for (const auto& p : f.projections) out += " " + p.name.value_or("-");
    out += ";";
  }
  return out;
}

// compile_query completes CTE facts only for the CTE columns the outer
// query reaches through plain and cast columns, following chains of CTEs.
TEST(AnalysisEntry, CteFactsOnDemand) {
  QueryAnalysisOptions options;
  optimizer::ValidationSchema schema;
  validation::SchemaValidationOptions validation_options;
  const char* sql = "WITH c AS (SELECT x, z FROM t) SELECT x FROM c";
  CompiledQuery pruned = compile_query(sql, options, schema, validation_options, true, true);
  EXPECT_EQ(cte_projection_names(pruned), "c: x;");
  ASSERT_TRUE(pruned.analysis.ok());
  EXPECT_EQ(pruned.analysis->projections[0].passthrough_source, "c");
  EXPECT_EQ(pruned.analysis->projections[0].passthrough_column, "x");
  CompiledQuery whole = compile_query(sql, options, schema, validation_options, true, false);
  EXPECT_EQ(cte_projection_names(whole), "c: x z;");
  CompiledQuery chain = compile_query(
      "WITH a AS (SELECT p, q FROM t), b(r, s) AS (SELECT p, q + 1 FROM a) SELECT CAST(r AS INT) AS r2, s FROM b",
      options, schema, validation_options, true, true);
  // s is an expression in b, so only r's chain reaches a (as p).
  EXPECT_EQ(cte_projection_names(chain), "a: p;b: r s;");
}

}  // namespace
}  // namespace varilex::analysis

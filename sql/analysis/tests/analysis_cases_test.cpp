// Analysis cases (cases/*.cases): a query and its schema in, one facet of
// the analysis out, as a compact text. A case line reads
//
//   DIALECT [OPTION ...]: SQL ==> EXPECTED
//   DIALECT [OPTION ...]: SQL ==! ERROR TEXT
//
// Options:
//   schema=NAME     the named schema (columns "TYPE PRIMARY KEY", "TYPE NOT
//                   NULL", "TYPE NULL" set the key and nullable flags)
//   mode=projections  the projections-only analysis (default: full)
//   mode=pruned     the projections-only analysis as a compiled query runs
//                   it: the CTE facts only for the columns the query reaches
//   facet=F         what is compared (default: projections):
//     projections   each output column "NAME KIND NULLABILITY <- SOURCES",
//                   joined by " ; "; a source is TABLE.COLUMN, with "(KIND)"
//                   for a source that is not a table and "?CONFIDENCE" when
//                   not resolved
//     direct        each output column's direct sources
//     fn            each output column's transform function
//                   "NAME(LITERALS | COLUMNS)" or "-"
//     types         each output column's "NAME TYPEHINT CASTTYPE" (- absent)
//     ctes          the CTE names, then each CTE fact "NAME[COLUMNS]:
//                   PROJECTIONS" (projections as above, joined by ", ";
//                   nothing after the colon when there are none)
//     cte_outputs   each CTE fact "NAME [OUTPUT COLUMNS]"
//     relations     each relation "NAME/ALIAS KIND [COLUMNS]"
//     base          each base table "NAME [COLUMNS]"
//     stars         each star "INDEX TABLE [COLUMNS]"
//     setops        each set operation "KIND all=B: ROLE{PROJECTIONS} ..."
//     passthrough   each output column's "NAME SOURCE.COLUMN" or "NAME -"
//     uses          each column use "CONTEXT SCOPE EXPRESSIONPATH: SQL <-
//                   REFERENCES" (references as sources above)
//     positions     each column use's references "COLUMN TEXT", TEXT the
//                   SQL its span covers (its start and end offsets into
//                   the case's ASCII SQL) or "-" without one
//     json          the whole "analysis" JSON object
//     inferred      the output-column inference, general mode: each column
//                   "NAME [SOURCES] RESOLVED NULLABILITY TRANSFORM", then
//                   "complete" or "incomplete" for the strict walk
//     strict        the strict entry: the columns as above, or "none"
#include <gtest/gtest.h>

#include <filesystem>

#include "sql/analysis/analysis.h"
#include "sql/analysis/output_inference.h"
#include "sql/parser/core/entries.h"
#include "sql/optimizer/tests/case_lines.h"

namespace varilex::analysis {
namespace {

using optimizer::tests::Case;

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

std::string show_source(const ProjectionSource& s) {
  std::string out = s.table ? *s.table : s.source_name ? *s.source_name : std::string("?");
  out += "." + s.column;
  if (s.source_kind != SourceKind::Table) out += "(" + std::string(source_kind_text(s.source_kind)) + ")";
  if (s.confidence != ReferenceConfidence::Resolved) out += "?" + std::string(confidence_text(s.confidence));
  return out;
}

std::string show_sources(const std::vector<ProjectionSource>& list) {
  std::vector<std::string> parts;
  for (const auto& s : list) parts.push_back(show_source(s));
  return join(parts, ", ");
}

std::string show_fact(const ProjectionFact& f) {
  std::string out = f.name.value_or("-") + " " + std::string(transform_kind_text(f.transform_kind)) + " " +
                    std::string(nullability_text(f.nullability));
  if (!f.upstream.empty()) out += " <- " + show_sources(f.upstream);
  return out;
}

std::string show_facts(const std::vector<ProjectionFact>& facts, const std::string& sep = " ; ") {
  std::vector<std::string> parts;
  for (const auto& f : facts) parts.push_back(show_fact(f));
  return join(parts, sep);
}

std::string show_relations(const std::vector<RelationFact>& list, bool with_alias) {
  std::vector<std::string> parts;
  for (const auto& r : list) {
    std::string p = r.name;
    if (with_alias) p += "/" + r.alias.value_or("-") + " " + std::string(source_kind_text(r.kind));
    p += " [" + join(r.columns.list(), ",") + "]";
    parts.push_back(p);
  }
  return join(parts, " ; ");
}

// Each reference's position as the text it covers in `sql`.
std::string show_positions(const QueryAnalysis& a, const std::string& sql) {
  std::vector<std::string> parts;
  for (const auto& u : a.column_uses)
    for (const auto& r : u.references) {
      std::string p = r.source.column + " ";
      if (!r.span) p += "-";
      else if (r.span->first > r.span->second || r.span->second > sql.size()) p += "out of range";
      else p += sql.substr(r.span->first, r.span->second - r.span->first);
      parts.push_back(std::move(p));
    }
  return parts.empty() ? "none" : join(parts, " ; ");
}

std::string show(const QueryAnalysis& a, const std::string& facet) {
  if (facet == "projections") return show_facts(a.projections);
  if (facet == "json") return query_analysis_json(a);
  std::vector<std::string> parts;
  if (facet == "direct") {
    for (const auto& f : a.projections)
      parts.push_back(f.name.value_or("-") + (f.direct_sources.empty() ? "" : " " + show_sources(f.direct_sources)));
  } else if (facet == "fn") {
    for (const auto& f : a.projections) {
      if (!f.transform_function) {
        parts.push_back("-");
        continue;
      }
      const auto& t = *f.transform_function;
      parts.push_back(t.name + "(" + join(t.literal_args, ",") + " | " + show_sources(t.column_args) + ")");
    }
  } else if (facet == "types") {
    for (const auto& f : a.projections)
      parts.push_back(f.name.value_or("-") + " " + f.type_hint.value_or("-") + " " + f.cast_type.value_or("-"));
  } else if (facet == "ctes") {
    parts.push_back("[" + join(a.ctes, ",") + "]");
    for (const auto& c : a.cte_facts)
      parts.push_back(c.name + "[" + join(c.columns, ",") + "]:" +
                      (c.projections.empty() ? "" : " " + show_facts(c.projections, ", ")));
  } else if (facet == "cte_outputs") {
    for (const auto& c : a.cte_facts) parts.push_back(c.name + " [" + join(c.output_columns, ",") + "]");
  } else if (facet == "relations") {
    return show_relations(a.relations, true);
  } else if (facet == "base") {
    return show_relations(a.base_tables, false);
  } else if (facet == "stars") {
    for (const auto& s : a.star_projections)
      parts.push_back(std::to_string(s.index) + " " + s.table.value_or("-") + " [" + join(s.expanded_columns, ",") +
                      "]");
  } else if (facet == "setops") {
    for (const auto& s : a.set_operations) {
      std::string p = s.kind + " all=" + (s.all ? "true" : "false") + ":";
      for (const auto& b : s.branches)
        p += std::string(" ") + (b.role == BranchRole::Filter ? "filter" : "value") + "{" +
             show_facts(b.projections, ", ") + "}";
      parts.push_back(p);
    }
  } else if (facet == "uses") {
    for (const auto& u : a.column_uses) {
      std::vector<ProjectionSource> refs;
      for (const auto& r : u.references) refs.push_back(r.source);
      std::string p = std::string(column_use_context_text(u.context)) + " " + u.scope_path + " " + u.expression_path +
                      ": " + u.expression_sql;
      if (!refs.empty()) p += " <- " + show_sources(refs);
      parts.push_back(p);
    }
    if (parts.empty()) return "none";
  } else if (facet == "passthrough") {
    for (const auto& f : a.projections)
      parts.push_back(f.name.value_or("-") + " " +
                      (f.passthrough_source ? *f.passthrough_source + "." + f.passthrough_column.value_or("")
                                            : std::string("-")));
  } else {
    ADD_FAILURE() << "unknown facet " << facet;
  }
  return join(parts, " ; ");
}

optimizer::ValidationSchema analysis_schema(const Case& c) {
  optimizer::ValidationSchema schema;
  for (const auto& spec : c.schema) {
    optimizer::SchemaTable table;
    std::size_t dot = spec.path.rfind('.');
    table.name = dot == std::string::npos ? spec.path : spec.path.substr(dot + 1);
    if (dot != std::string::npos) table.schema = spec.path.substr(0, dot);
    for (const auto& [name, raw] : spec.columns) {
      optimizer::SchemaColumn column;
      column.name = name;
      std::string type = raw;
      auto strip = [&](const std::string& marker) {
        if (type.size() > marker.size() && type.ends_with(marker)) {
          type.resize(type.size() - marker.size());
          return true;
        }
        return false;
      };
      if (strip(" PRIMARY KEY")) column.primary_key = true;
      else if (strip(" NOT NULL")) column.nullable = false;
      else if (strip(" NULL")) column.nullable = true;
      column.type = type;
      table.columns.push_back(std::move(column));
    }
    schema.tables.push_back(std::move(table));
  }
  return schema;
}

std::string show_inferred(const std::vector<InferredColumn>& columns) {
  std::vector<std::string> parts;
  for (const auto& c : columns) {
    std::vector<std::string> sources;
    for (const auto& [relation, column] : c.sources) sources.push_back(relation + "." + column);
    parts.push_back(c.name + " [" + join(sources, ",") + "] " + (c.resolved ? "resolved" : "unresolved") + " " +
                    std::string(nullability_text(c.nullability)) + " " +
                    std::string(transform_kind_text(c.transform)));
  }
  return join(parts, " ; ");
}

std::string show_inference(const Case& c, const std::string& facet, const optimizer::ValidationSchema* schema) {
  auto parsed = parse_one_statement(c.sql, c.dialect, std::nullopt);
  if (!parsed.ok()) return "parse error: " + to_string(parsed.error());
  const std::vector<optimizer::SchemaTable>* tables = schema ? &schema->tables : nullptr;
  if (facet == "strict") {
    auto strict = infer_output_columns_strict(*parsed, tables, c.dialect);
    return strict ? show_inferred(*strict) : "none";
  }
  InferredColumns general = infer_output_columns(*parsed, tables, c.dialect, false);
  InferredColumns strict = infer_output_columns(*parsed, tables, c.dialect, true);
  return show_inferred(general.columns) + " | " + (strict.complete ? "complete" : "incomplete");
}

TEST(AnalysisCases, Files) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(optimizer::tests::case_dir())) {
    if (entry.path().extension() != ".cases") continue;
    ++files;
    std::vector<std::string> problems;
    auto cases = optimizer::tests::read_cases(entry.path().string(), problems);
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_FALSE(cases.empty()) << entry.path();
    for (const Case& c : cases) {
      for (const auto& [key, value] : c.options)
        if (key != "schema" && key != "mode" && key != "facet") ADD_FAILURE() << c.where << ": unknown option " << key;
      QueryAnalysisOptions options;
      options.dialect = c.dialect;
      if (c.has_schema) options.schema = analysis_schema(c);
      AnalysisMode mode = AnalysisMode::Full;
      bool pruned = false;
      if (auto m = c.options.find("mode"); m != c.options.end()) {
        if (m->second == "projections") mode = AnalysisMode::Projections;
        else if (m->second == "pruned") pruned = true;
        else ADD_FAILURE() << c.where << ": unknown mode " << m->second;
      }
      auto facet = c.options.find("facet");
      if (facet != c.options.end() && (facet->second == "inferred" || facet->second == "strict")) {
        EXPECT_EQ(show_inference(c, facet->second, options.schema ? &*options.schema : nullptr), c.expected)
            << c.where << ": " << c.sql;
        continue;
      }
      auto result = [&]() -> vantrel::Result<QueryAnalysis, SqlError> {
        if (!pruned) return analyze_query_sql(c.sql, std::move(options), mode);
        const optimizer::ValidationSchema schema = options.schema.value_or(optimizer::ValidationSchema{});
        return std::move(
            compile_query(c.sql, options, schema, validation::SchemaValidationOptions{}, true, true).analysis);
      }();
      if (c.expects_error) {
        EXPECT_FALSE(result.ok()) << c.where << ": " << c.sql;
        if (!result.ok()) {
          EXPECT_EQ(to_string(result.error()), c.expected) << c.where;
        }
        continue;
      }
      ASSERT_TRUE(result.ok()) << c.where << ": " << c.sql << ": " << to_string(result.error());
      const std::string shown = facet != c.options.end() && facet->second == "positions"
                                    ? show_positions(*result, c.sql)
                                    : show(*result, facet == c.options.end() ? "projections" : facet->second);
      EXPECT_EQ(shown, c.expected) << c.where << ": " << c.sql;
    }
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace varilex::analysis

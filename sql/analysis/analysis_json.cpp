// The "analysis" JSON object: compact, keys in a fixed order, absent texts
// as null, absent optional objects left out.
#include "sql/analysis/analysis.h"
#include "sql/support/json/writer.h"

namespace varilex::analysis {

namespace {

using vantrel::json::Writer;

// Turns a finished QueryAnalysis into JSON text in one pass over its lists, in the order they
// stand. write_query_analysis_json drives a single Writer, and the helpers receive it by
// reference, so each continues the output where the last one stopped. JSON needs one value after
// each key and a close for each open bracket, so the order of calls is the format itself. The enum
// functions supply the fixed words that readers of the output match on.
void text_or_null(Writer& w, const std::optional<std::string>& s) {
  if (s) w.string(*s);
  else w.null();
}

// An empty list still gives a value, [], so the key written before the call is never left without
// one.
void strings(Writer& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const auto& s : list) w.string(s);
  w.end_array();
}

// Writes members without braces: the caller opens and closes the object. That lets a column use's
// reference add its span beside these members, while sources() closes the object straight after
// them.
void source_members(Writer& w, const ProjectionSource& s) {
  w.key("sourceName");
  text_or_null(w, s.source_name);
  w.key("sourceAlias");
  text_or_null(w, s.source_alias);
  w.key("sourceKind").string(source_kind_text(s.source_kind));
  w.key("table");
  text_or_null(w, s.table);
  w.key("column").string(s.column);
  w.key("unqualified").boolean(s.unqualified);
  w.key("confidence").string(confidence_text(s.confidence));
}

// Writes its own key as well as the value, so it must be called inside an open object. The pair
// (7, 12) gives "span":{"start":7,"end":12}.
void span(Writer& w, const std::pair<std::uint64_t, std::uint64_t>& s) {
  w.key("span").begin_object();
  w.key("start").u64(s.first);
  w.key("end").u64(s.second);
  w.end_object();
}

void sources(Writer& w, std::string_view key, const std::vector<ProjectionSource>& list) {
  w.key(key).begin_array();
  for (const auto& s : list) {
    w.begin_object();
    source_members(w, s);
    w.end_object();
  }
  w.end_array();
}

void projections(Writer& w, const std::vector<ProjectionFact>& list) {
  w.key("projections").begin_array();
  for (const auto& f : list) {
    w.begin_object();
    w.key("index").u64(f.index);
    w.key("name");
    text_or_null(w, f.name);
    w.key("isStar").boolean(f.is_star);
    w.key("starTable");
    text_or_null(w, f.star_table);
    w.key("transformKind").string(transform_kind_text(f.transform_kind));
    // Only a projection with a transform function gets this object; for the others the key is
    // missing, not null.
    if (f.transform_function) {
      w.key("transformFunction").begin_object();
      w.key("name").string(f.transform_function->name);
      w.key("literalArgs");
      strings(w, f.transform_function->literal_args);
      sources(w, "columnArgs", f.transform_function->column_args);
      w.end_object();
    }
    w.key("castType");
    text_or_null(w, f.cast_type);
    w.key("typeHint");
    text_or_null(w, f.type_hint);
    w.key("nullability").string(nullability_text(f.nullability));
    sources(w, "upstream", f.upstream);
    // Unlike the other optional texts here, the two passthrough members are left out when absent,
    // each independently of the other.
    if (f.passthrough_source) w.key("passthroughSource").string(*f.passthrough_source);
    if (f.passthrough_column) w.key("passthroughColumn").string(*f.passthrough_column);
    w.end_object();
  }
  w.end_array();
}

void relations(Writer& w, std::string_view key, const std::vector<RelationFact>& list) {
  w.key(key).begin_array();
  for (const auto& r : list) {
    w.begin_object();
    w.key("name").string(r.name);
    w.key("alias");
    text_or_null(w, r.alias);
    w.key("kind").string(source_kind_text(r.kind));
    w.key("columns");
    strings(w, r.columns.list());
    w.key("catalog");
    text_or_null(w, r.catalog);
    w.key("schema");
    text_or_null(w, r.schema);
    w.key("table");
    text_or_null(w, r.table);
    w.end_object();
  }
  w.end_array();
}

}  // namespace

// Serves both a projection source's "sourceKind" and a relation's "kind", so changing a word
// changes both. The switch has no default, which lets a compiler warn about an enumerator not
// handled; Unknown breaks out to the final return.
std::string_view source_kind_text(SourceKind k) {
  switch (k) {
    case SourceKind::Root: return "root";
    case SourceKind::Table: return "table";
    case SourceKind::DerivedTable: return "derived_table";
    case SourceKind::Cte: return "cte";
    case SourceKind::Virtual: return "virtual";
    case SourceKind::Unknown: break;
  }
  return "unknown";
}

std::string_view confidence_text(ReferenceConfidence c) {
  switch (c) {
    case ReferenceConfidence::Resolved: return "resolved";
    case ReferenceConfidence::Ambiguous: return "ambiguous";
    case ReferenceConfidence::Unknown: break;
  }
  return "unknown";
}

// Star is the case that leaves the switch, so a value outside the enumerators would also read as
// "star", not "unknown".
std::string_view transform_kind_text(TransformKind k) {
  switch (k) {
    case TransformKind::Direct: return "direct";
    case TransformKind::Cast: return "cast";
    case TransformKind::Aggregation: return "aggregation";
    case TransformKind::Constant: return "constant";
    case TransformKind::Expression: return "expression";
    case TransformKind::Star: break;
  }
  return "star";
}

std::string_view nullability_text(Nullability n) {
  switch (n) {
    case Nullability::NonNull: return "non_null";
    case Nullability::Nullable: return "nullable";
    case Nullability::Unknown: break;
  }
  return "unknown";
}

void write_query_analysis_json(std::string& out, const QueryAnalysis& a) {
  Writer w(out);
  w.begin_object();
  w.key("shape").string(a.is_set_operation ? "set_operation" : "select");
  w.key("ctes");
  strings(w, a.ctes);
  w.key("cteFacts").begin_array();
  for (const auto& c : a.cte_facts) {
    w.begin_object();
    w.key("name").string(c.name);
    w.key("columns");
    strings(w, c.columns);
    w.key("bodySql").string(c.body_sql);
    w.key("outputColumns");
    strings(w, c.output_columns);
    // The flag has three states: unset writes no "shape", set to false writes "select", set to
    // true writes "set_operation". The test is for presence, and the dereference then reads the
    // value.
    if (c.is_set_operation) w.key("shape").string(*c.is_set_operation ? "set_operation" : "select");
    // A CTE without projection facts has no "projections" key, whereas the statement and the set
    // operation branches write theirs even when it is [].
    if (!c.projections.empty()) projections(w, c.projections);
    w.end_object();
  }
  w.end_array();
  projections(w, a.projections);
  // Nothing is sorted here: the analysis has already ordered relations by name and then alias, and
  // base tables by name. Its projections mode fills neither list, so both come out as [].
  relations(w, "relations", a.relations);
  relations(w, "baseTables", a.base_tables);
  w.key("starProjections").begin_array();
  for (const auto& s : a.star_projections) {
    w.begin_object();
    w.key("index").u64(s.index);
    w.key("table");
    text_or_null(w, s.table);
    w.key("expandedColumns");
    strings(w, s.expanded_columns);
    w.end_object();
  }
  w.end_array();
  w.key("setOperations").begin_array();
  for (const auto& s : a.set_operations) {
    w.begin_object();
    w.key("kind").string(s.kind);
    w.key("all").boolean(s.all);
    w.key("distinct").boolean(s.distinct);
    w.key("outputColumns");
    strings(w, s.output_columns);
    w.key("branches").begin_array();
    for (const auto& b : s.branches) {
      w.begin_object();
      w.key("index").u64(b.index);
      // Any role other than Filter is written as "value".
      w.key("role").string(b.role == BranchRole::Filter ? "filter" : "value");
      projections(w, b.projections);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("columnUses").begin_array();
  for (const auto& u : a.column_uses) {
    w.begin_object();
    w.key("context").string(column_use_context_text(u.context));
    w.key("scopePath").string(u.scope_path);
    w.key("expressionPath").string(u.expression_path);
    w.key("expressionSql").string(u.expression_sql);
    // The use and each of its references carry separate optional spans, so either may appear
    // without the other.
    if (u.span) span(w, *u.span);
    w.key("references").begin_array();
    for (const auto& r : u.references) {
      w.begin_object();
      source_members(w, r.source);
      if (r.span) span(w, *r.span);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// Starts from an empty string, so the text returned holds this one object and nothing before it.
std::string query_analysis_json(const QueryAnalysis& analysis) {
  std::string out;
  write_query_analysis_json(out, analysis);
  return out;
}

}  // namespace varilex::analysis

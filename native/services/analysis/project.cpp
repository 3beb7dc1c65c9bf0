/*
 * Turns one query analysis into output columns with types and nullability, plus the lineage of
 * each, under one template's options, and writes that result as JSON. Builder first fills a map of
 * facts about CTE columns if the options ask for it, then walks the query's own projections. Both
 * passes use the same typing and lineage helpers, which read that map, so what is learned about
 * one CTE carries on to later ones and finally to the output. Recovery must therefore come before
 * the main loop. With recovery off the map stays empty and every lookup in it misses.
 */
#include "native/services/analysis/project.h"

#include <algorithm>
#include <unordered_map>

#include "sql/optimizer/schema/names.h"
#include "sql/support/json/writer.h"

namespace vantrel::analysis {

namespace {

using varilex::analysis::Nullability;
using varilex::analysis::ProjectionFact;
using varilex::analysis::ProjectionSource;
using varilex::analysis::QueryAnalysis;
using varilex::analysis::TransformKind;

using varilex::optimizer::ascii_lower;
using varilex::optimizer::ascii_upper;

bool usable(const std::optional<std::string>& t) { return t && !t->empty() && *t != "UNKNOWN"; }

// Two type texts name one type when these forms are equal.
std::string comparison_form(std::string_view type) {
  std::string out;
  // Canonical spelling comes first, then case, blanks and underscores are dropped. `Integer` and
  // `int` both become `INT`, and `varchar` and `text` both become `TEXT`, whereas `TEXT(20)`
  // becomes `VARCHAR(20)` and stays distinct from plain `TEXT`.
  for (char c : canonical_sql_type(type)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (out == "INTEGER") return "INT";
  if (out == "VARCHAR") return "TEXT";
  return out;
}

// What is known about one output column of a CTE. Its upstream list is already resolved to
// references, so a reader can copy it without following the CTE again. `conclusive` says whether
// the type rests on firm evidence, and a type can be present without it.
struct CteFact {
  std::optional<std::string> type;
  Nullability nullability = Nullability::Unknown;
  std::vector<UpstreamColumn> upstream;
  ProjectConfidence confidence = ProjectConfidence::High;
  bool conclusive = false;
};

struct Resolved {
  std::vector<UpstreamColumn> upstream;
  ProjectConfidence confidence = ProjectConfidence::High;
};

// The source name takes precedence over the table; null means the source names no relation. The
// pointer refers into `s`.
const std::string* relation_of(const ProjectionSource& s) {
  if (s.source_name) return &*s.source_name;
  if (s.table) return &*s.table;
  return nullptr;
}

// Keeps references to the analysis and options, so both must outlive it. run() is meant to be
// called once on a fresh object, since the facts it gathers stay in the map.
class Builder {
 public:
  Builder(const QueryAnalysis& analysis, const ProjectOptions& options) : a_(analysis), o_(options) {}

  ProjectAnalysis run() {
    if (o_.recover_cte_facts) recover_cte_facts();
    ProjectAnalysis out;
    for (const ProjectionFact& p : a_.projections) {
      if (!p.name || *p.name == "*" || p.is_star) continue;
      Resolved r = upstream_of(p, a_.is_set_operation);
      // The kind depends on the resolved upstream list, so it has to be worked out before that
      // list is moved into the lineage entry below.
      ProjectTransform kind = project_kind(p.transform_kind, r.upstream);
      if (inconclusive(p)) out.types_inconclusive = true;
      Nullability n = Nullability::Unknown;
      // The columns of a set operation keep unknown nullability. Otherwise a direct column whose
      // own nullability is unknown borrows it from the CTE column it passes through.
      if (!a_.is_set_operation) {
        n = p.nullability;
        if (n == Nullability::Unknown && p.transform_kind == TransformKind::Direct)
          if (const CteFact* f = passthrough_fact(p)) n = f->nullability;
      }
      out.columns.push_back({*p.name, column_type(p), n});
      // An empty upstream list is normal for a constant or an expression. For the other kinds it
      // means that no reference was found, so the confidence is lowered to unknown.
      const bool keeps = !r.upstream.empty() || p.transform_kind == TransformKind::Constant ||
                         p.transform_kind == TransformKind::Expression;
      out.lineage_columns.push_back(
          {*p.name, std::move(r.upstream), kind, keeps ? r.confidence : ProjectConfidence::Unknown});
    }
    out.has_star = a_.leftmost_select_has_star;
    // Both output vectors have received one entry per kept projection, which is what lets the sort
    // reorder them together. The declared order applies only if a star was present and there is a
    // single reference.
    if (!a_.star_projections.empty() && o_.references.size() == 1) sort_by_declared_order(out);
    return out;
  }

 private:
  static ProjectTransform project_kind(TransformKind k, const std::vector<UpstreamColumn>& upstream) {
    switch (k) {
      case TransformKind::Direct: return ProjectTransform::Direct;
      case TransformKind::Cast: return ProjectTransform::Cast;
      case TransformKind::Aggregation: return ProjectTransform::Aggregation;
      case TransformKind::Constant: return ProjectTransform::Constant;
      case TransformKind::Star: return ProjectTransform::Star;
      case TransformKind::Expression: break;
    }
    // An expression without resolved upstream columns, such as `1 + 2`, is reported as a constant.
    // Columns of relations outside the options' references don't count as upstream.
    return upstream.empty() ? ProjectTransform::Constant : ProjectTransform::Expression;
  }

  const std::string* declared_return_type(const ProjectionFact& p) const {
    if (!p.transform_function) return nullptr;
    // The function name is upper-cased for the lookup, so the option's keys must be in upper case
    // to match.
    auto it = o_.function_return_types.find(ascii_upper(p.transform_function->name));
    return it == o_.function_return_types.end() ? nullptr : &it->second;
  }

  // The type the richer inference gives a projection.
  std::optional<std::string> projection_type(const ProjectionFact& p) const {
    if (usable(p.cast_type)) return canonical_sql_type(*p.cast_type);
    if (usable(p.type_hint)) return canonical_sql_type(*p.type_hint);
    if (const std::string* t = declared_return_type(p)) return *t;
    return std::nullopt;
  }

  const CteFact* fact(const std::optional<std::string>& relation, const std::string& column) const {
    if (!relation) return nullptr;
    // The separator keeps pairs apart: without it, relation `a` with column `bc` and relation `ab`
    // with column `c` would share a key. Lower-casing makes lookups ignore ASCII case and must
    // match the key built in recover_cte_facts.
    auto it = facts_.find(ascii_lower(*relation) + '\x1f' + ascii_lower(column));
    return it == facts_.end() ? nullptr : &it->second;
  }
  const CteFact* passthrough_fact(const ProjectionFact& p) const {
    if (!p.passthrough_source || !p.passthrough_column) return nullptr;
    return fact(p.passthrough_source, *p.passthrough_column);
  }
  const CteFact* source_fact(const ProjectionSource& s) const {
    const std::string* rel = relation_of(s);
    return rel ? fact(*rel, s.column) : nullptr;
  }

  // Evidence is tried from strongest to weakest: an explicit cast, a declared function result,
  // then, for direct columns, the CTE facts behind them and last the analysis's hints. Moving a
  // step changes the reported types.
  std::optional<std::string> column_type(const ProjectionFact& p) const {
    if (p.transform_kind == TransformKind::Cast && usable(p.cast_type)) return canonical_sql_type(*p.cast_type);
    if (const std::string* t = declared_return_type(p)) return *t;
    if (p.transform_kind != TransformKind::Direct) {
      if (o_.rich_type_inference) return projection_type(p);
      // Without the richer inference a plain expression gets a type in one case only, a boolean
      // hint, as for a comparison. Other hints on expressions are ignored.
      if (p.transform_kind == TransformKind::Expression && p.type_hint && ascii_upper(*p.type_hint) == "BOOLEAN")
        return std::string("BOOLEAN");
      if (p.transform_kind == TransformKind::Cast && p.cast_type) return canonical_sql_type(*p.cast_type);
      return std::nullopt;
    }
    std::vector<const std::string*> distinct;
    for (const ProjectionSource& s : p.upstream) {
      const CteFact* f = source_fact(s);
      if (!f || !f->type) continue;
      if (std::none_of(distinct.begin(), distinct.end(), [&](const std::string* t) { return *t == *f->type; }))
        distinct.push_back(&*f->type);
    }
    // The type is taken only when all typed sources agree. Facts `INT` and `INT` give `INT`; `INT`
    // and `TEXT` give no answer here and fall through to the passthrough column. The texts are
    // compared exactly, not by comparison_form.
    if (distinct.size() == 1) return *distinct.front();
    if (const CteFact* f = passthrough_fact(p); f && f->type) return f->type;
    if (o_.recover_cte_facts || o_.rich_type_inference) return projection_type(p);
    return std::nullopt;
  }

  Resolved resolve(const ProjectionFact& p) const {
    Resolved r;
    for (const ProjectionSource& s : p.upstream) {
      // A star or nameless source can't be tied to one column, so it adds no lineage.
      if (s.column.empty() || s.column == "*") continue;
      const std::string* rel = relation_of(s);
      if (!rel) {
        r.confidence = ProjectConfidence::Unknown;
        continue;
      }
      auto it = o_.references.find(*rel);
      // A relation that isn't a known reference, for example a CTE name, is skipped without
      // lowering the confidence.
      if (it == o_.references.end()) continue;
      UpstreamColumn u{it->second.resource_type, it->second.resource_name, s.column};
      // A column used twice, as in `a.id + a.id`, is listed once.
      if (std::find(r.upstream.begin(), r.upstream.end(), u) == r.upstream.end()) r.upstream.push_back(std::move(u));
      if (s.unqualified && !s.source_alias) r.confidence = ProjectConfidence::Medium;
    }
    // Sorting makes the list independent of the order in which the expression mentions its
    // columns.
    std::stable_sort(r.upstream.begin(), r.upstream.end());
    return r;
  }

  Resolved upstream_of(const ProjectionFact& p, bool set_operation) const {
    if (set_operation || (p.transform_kind != TransformKind::Direct && p.transform_kind != TransformKind::Cast))
      return resolve(p);
    // A direct or cast column over a CTE takes the upstream list stored for that CTE column, so
    // lineage reaches through a chain of CTEs to the references. Set operations and computed
    // columns resolve their listed sources instead.
    if (const CteFact* f = passthrough_fact(p)) return {f->upstream, f->confidence};
    return resolve(p);
  }

  bool inconclusive(const ProjectionFact& p) const {
    // An aggregation counts as inconclusive as soon as the query has any CTE, whatever the
    // aggregation reads.
    if (p.transform_kind == TransformKind::Aggregation) return !a_.cte_facts.empty();
    if (p.transform_kind != TransformKind::Direct || o_.rich_type_inference) return false;
    if (!p.passthrough_source || !p.passthrough_column) return false;
    const CteFact* f = passthrough_fact(p);
    // With recovery off there are no facts, so a direct column with a passthrough source and
    // column always ends here as inconclusive.
    if (!f || !f->type || !f->conclusive) return true;
    std::optional<std::string> t = projection_type(p);
    // A firm CTE type is still doubted when the projection's own type contradicts it. `INTEGER`
    // against `int` agrees; `INTEGER` against `TEXT` doesn't. No type of its own means no
    // contradiction.
    return t && comparison_form(*t) != comparison_form(*f->type);
  }

  bool conclusive(const ProjectionFact& p) const {
    if (usable(p.cast_type) || declared_return_type(p)) return true;
    if (p.transform_kind != TransformKind::Direct) return false;
    // The emptiness test is needed because all_of is true for an empty list, which would make a
    // column without sources conclusive.
    if (!p.upstream.empty() && std::all_of(p.upstream.begin(), p.upstream.end(), [&](const ProjectionSource& s) {
          const CteFact* f = source_fact(s);
          return f && f->conclusive;
        }))
      return true;
    // A type hint is enough only when the column doesn't pass through a named source; otherwise
    // that source's fact decides.
    if (!p.passthrough_source && usable(p.type_hint)) return true;
    const CteFact* f = passthrough_fact(p);
    return f && f->conclusive;
  }

  // Facts of the CTEs' output columns, scope after scope, so that a later
  // CTE (and the query) sees the facts of the earlier ones.
  void recover_cte_facts() {
    // The qualified name is the analysis library's type; the unqualified CteFact below is the
    // local one that goes into the map.
    for (const varilex::analysis::CteFact& cte : a_.cte_facts) {
      const bool set_operation = cte.is_set_operation.value_or(false);
      for (const ProjectionFact& p : cte.projections) {
        if (!p.name || p.is_star) continue;
        CteFact f;
        Resolved r = upstream_of(p, set_operation);
        f.upstream = std::move(r.upstream);
        f.confidence = r.confidence;
        f.type = column_type(p);
        f.nullability = p.nullability;
        if (f.nullability == Nullability::Unknown && p.transform_kind == TransformKind::Direct)
          if (const CteFact* through = passthrough_fact(p)) f.nullability = through->nullability;
        f.conclusive = conclusive(p);
        // Stored last, after all lookups for this projection, so a column never reads its own new
        // fact. A later CTE column with the same name pair replaces the earlier fact.
        facts_.insert_or_assign(ascii_lower(cte.name) + '\x1f' + ascii_lower(*p.name), std::move(f));
      }
    }
  }

  void sort_by_declared_order(ProjectAnalysis& out) const {
    // A name listed twice takes its last position; unlisted names share the
    // position after the distinct listed names, so the stable sort keeps
    // them in their order behind the listed ones.
    std::unordered_map<std::string_view, std::size_t> rank;
    for (std::size_t i = 0; i < o_.declared_column_order.size(); ++i)
      rank.insert_or_assign(o_.declared_column_order[i], i);
    const std::size_t unlisted = rank.size();
    auto rank_of = [&](const std::string& name) {
      auto it = rank.find(name);
      return it == rank.end() ? unlisted : it->second;
    };
    // Positions are sorted instead of the columns so that one order can be applied to both
    // vectors. With `id, name` declared and `name, extra, id` produced, the ranks are 1, 2, 0 and
    // the order becomes 2, 0, 1, giving `id, name, extra`.
    std::vector<std::size_t> order(out.columns.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return rank_of(out.columns[x].name) < rank_of(out.columns[y].name); });
    std::vector<ProjectColumn> columns;
    std::vector<LineageColumn> lineage;
    for (std::size_t i : order) {
      columns.push_back(std::move(out.columns[i]));
      lineage.push_back(std::move(out.lineage_columns[i]));
    }
    out.columns = std::move(columns);
    out.lineage_columns = std::move(lineage);
  }

  const QueryAnalysis& a_;
  const ProjectOptions& o_;
  std::unordered_map<std::string, CteFact> facts_;
};

std::string_view nullability_word(Nullability n) {
  switch (n) {
    case Nullability::NonNull: return "non_null";
    case Nullability::Nullable: return "nullable";
    default: return "unknown";
  }
}

std::string_view confidence_word(ProjectConfidence c) {
  switch (c) {
    case ProjectConfidence::High: return "high";
    case ProjectConfidence::Medium: return "medium";
    default: return "unknown";
  }
}

}  // namespace

std::string canonical_sql_type(std::string_view type) {
  // Only the test uses the upper-case copy; a type that matches neither rule comes back in its
  // original spelling.
  std::string upper = ascii_upper(type);
  if (upper == "VARCHAR") return "TEXT";
  // `text(20)` has 8 characters, so the substring takes 2 from position 5 and the result is
  // `VARCHAR(20)`. The size test ensures something follows the opening parenthesis.
  if (upper.size() > 5 && upper.starts_with("TEXT(") && upper.ends_with(')'))
    return "VARCHAR(" + upper.substr(5, upper.size() - 6) + ")";
  return std::string(type);
}

std::string_view project_transform_text(ProjectTransform k) {
  switch (k) {
    case ProjectTransform::Direct: return "direct";
    case ProjectTransform::Cast: return "cast";
    case ProjectTransform::Expression: return "expression";
    case ProjectTransform::Aggregation: return "aggregation";
    case ProjectTransform::Star: return "star";
    case ProjectTransform::Constant: return "constant";
  }
  // A value outside the listed kinds reads as direct.
  return "direct";
}

ProjectAnalysis build_project_analysis(const QueryAnalysis& analysis, const ProjectOptions& options) {
  return Builder(analysis, options).run();
}

// Appends to `out`. An untyped column is written with a null type, so the key is present either
// way. The native and inconclusive flags aren't part of this output.
void write_project_analysis(std::string& out, const ProjectAnalysis& a) {
  json::Writer w(out);
  w.begin_object().key("columns").begin_array();
  for (const ProjectColumn& c : a.columns) {
    w.begin_object().key("name").string(c.name).key("type");
    if (c.type)
      w.string(*c.type);
    else
      w.null();
    w.key("nullability").string(nullability_word(c.nullability)).end_object();
  }
  w.end_array().key("lineageColumns").begin_array();
  for (const LineageColumn& l : a.lineage_columns) {
    w.begin_object().key("outputColumn").string(l.output_column).key("upstreamColumns").begin_array();
    for (const UpstreamColumn& u : l.upstream_columns)
      w.begin_object()
          .key("resourceType")
          .string(u.resource_type)
          .key("resourceName")
          .string(u.resource_name)
          .key("columnName")
          .string(u.column_name)
          .end_object();
    w.end_array()
        .key("transformKind")
        .string(project_transform_text(l.transform_kind))
        .key("confidence")
        .string(confidence_word(l.confidence))
        .end_object();
  }
  w.end_array().key("hasStar").boolean(a.has_star).end_object();
}

}  // namespace vantrel::analysis

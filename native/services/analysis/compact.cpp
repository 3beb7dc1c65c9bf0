/*
 * Analyses a batch of queries and answers in a compact JSON form, where repeated strings and
 * column facts are stored once and referred to by index. The request is read, each query is bound
 * to the catalog's relations, and parallel_map then runs analyze_query_request on the queries. The
 * calling thread alone hands the outcomes, in query order, to Assembly, which therefore needs no
 * lock. Binding has to come before the queries are moved into work items, and the string table is
 * read out only after the last string has been interned.
 */
#include "native/services/analysis/compact.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "native/services/analysis/native_types.h"
#include "native/services/analysis/project.h"
#include "native/services/analysis/service.h"
#include "native/services/validation/binding.h"
#include "native/services/validation/catalog.h"
#include "native/services/validation/identifiers.h"
#include "native/services/validation/service.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::analysis {

namespace {

using varilex::analysis::AnalysisMode;
using varilex::analysis::Nullability;
using varilex::analysis::QueryAnalysis;
using varilex::validation::ValidationResult;

// Becomes a template's failure when its types are inconclusive and native_types is false, and its
// flag when they are inconclusive and native_types is true.
constexpr std::string_view kFallback = "native project type recovery requires legacy fallback";
// Above this much SQL the queries are analysed 64 at a time, which bounds
// the results held at once.
constexpr std::size_t kWholeBatchSqlBytes = (std::size_t{32} << 20) - 1;
constexpr std::size_t kChunkQueries = 64;

// index is the template's place in the request and later its slot in the answer. options points
// into the batch, which must stay in place until the parallel run is over.
struct TemplateEntry {
  std::uint64_t index = 0;
  const ProjectOptions* options = nullptr;
};

// One distinct query with the templates that apply to it.
struct WorkItem {
  AnalysisRequest request;
  std::vector<TemplateEntry> templates;
  // True when at least one template of the query asks to recover CTE facts; it can change the mode
  // of the one analysis they share.
  bool needs_cte_facts = false;
};

// validation stays empty when the query has no binding schema or its dialect is unknown. An error
// inside it fails the whole batch, while an error inside a template stays with that template.
struct QueryOutcome {
  std::vector<std::pair<std::uint64_t, Result<ProjectAnalysis, std::string>>> templates;
  std::optional<Result<ValidationResult, std::string>> validation;
};

// The four checks a binding asks for, between the catalog's validation
// options, a request's binding options and one query's checks (moved when
// `from` is an rvalue).
template <class To, class From>
void take_binding_checks(To& to, From&& from) {
  // from is forwarded twice, but each line moves out of one member only, so the second still finds
  // its value. The catalog's options come in as an lvalue and are copied, as later queries need
  // them too.
  to.known_functions = std::forward<From>(from).known_functions;
  to.known_types = std::forward<From>(from).known_types;
  to.check_types = from.check_types;
  to.semantic = from.semantic;
}

// Looks at the raw text, so a double quote inside a string literal or a comment counts as well.
bool has_double_quote(std::string_view sql) { return sql.find('"') != std::string_view::npos; }

bool schema_names_quoted_column(const varilex::optimizer::ValidationSchema& schema) {
  for (const auto& table : schema.tables)
    for (const auto& column : table.columns)
      if (column.name.starts_with('"')) return true;
  return false;
}

// One analysis serves all templates of the query. The item is taken by value because parts of its
// request are moved out on the way.
QueryOutcome analyze_query_request(WorkItem item, const validation::BindingCatalog* catalog) {
  AnalysisRequest& request = item.request;
  QueryOutcome out;
  bool normalize = false;
  // With quoted_ignore_case the SQL text decides whether to normalise, otherwise the column names
  // of the bound schema do. normalize can be true only with both a catalog and a binding schema,
  // which the later step relies on when it dereferences them.
  if (catalog && request.binding_schema)
    normalize = catalog->quoted_ignore_case ? has_double_quote(request.sql)
                                            : schema_names_quoted_column(*request.binding_schema);
  std::vector<const ProjectOptions*> options;
  for (const TemplateEntry& t : item.templates) options.push_back(t.options);
  auto dialect = validation::resolve_dialect(request.dialect);
  NativeCandidate native = dialect.ok() ? native_type_candidate(request, dialect.value(), options) : NativeCandidate();
  // The templates share one mode. Projections is used when one of them wants CTE facts and
  // native.full_mode is not set; in the other cases it is Full.
  const AnalysisMode mode =
      item.needs_cte_facts && !native.full_mode ? AnalysisMode::Projections : AnalysisMode::Full;

  // A Result needs a starting value; each path below replaces this one.
  Result<QueryAnalysis, std::string> analysis = make_err(std::string());
  if (request.binding_schema) {
    if (!dialect.ok()) {
      analysis = make_err(dialect.error());
    } else {
      // Inside this block the name hides the vector of template options, which is needed again for
      // the native types.
      varilex::analysis::QueryAnalysisOptions options;
      options.shared_schema = request.schema;
      options.dialect = dialect.value();
      varilex::validation::SchemaValidationOptions checks;
      // The options are moved out here, so request.binding_options must not be read after this
      // line.
      if (request.binding_options) take_binding_checks(checks, std::move(*request.binding_options));
      varilex::analysis::CompiledQuery compiled = varilex::analysis::compile_query(
          request.sql, options, *request.binding_schema, checks, mode == AnalysisMode::Projections, false);
      // Stored before the analysis is looked at, so a query whose analysis fails still reports its
      // validation.
      out.validation = validation::validate_analysis_query(std::move(compiled.validation), request.sql,
                                                           *request.binding_schema, dialect.value(),
                                                           compiled.statement ? &*compiled.statement : nullptr);
      if (compiled.analysis.ok())
        analysis = std::move(compiled.analysis).value();
      else
        analysis = make_err(varilex::to_string(compiled.analysis.error()));
    }
  } else {
    analysis = dialect.ok() ? run_request_analysis(request, dialect.value(), mode) : make_err(dialect.error());
  }

  // A failed analysis gives each template of the query the same message, and the rest of the batch
  // goes on.
  for (const TemplateEntry& t : item.templates) {
    if (!analysis.ok())
      out.templates.emplace_back(t.index, make_err(analysis.error()));
    else
      out.templates.emplace_back(t.index, build_project_analysis(analysis.value(), *t.options));
  }
  // A successful analysis implies a resolved dialect, which dialect.value() needs here. built
  // points into out.templates, so that vector must not grow any more; it has the same order as
  // options.
  if (native.statement && analysis.ok() && !out.templates.empty()) {
    std::vector<ProjectAnalysis*> built;
    for (auto& entry : out.templates) built.push_back(&entry.second.value());
    apply_native_types(*native.statement, request, dialect.value(), analysis.value(), options, built);
  }

  // Replaces the first validation with one made on normalised identifiers. This has to come before
  // the binding diagnostics, which take the errors of whichever validation stands at that point.
  if (normalize && out.validation && out.validation->ok()) {
    const validation::NormalizationSettings settings{catalog->options, catalog->quoted_ignore_case,
                                                     catalog->dialect};
    out.validation = validation::normalize_sql_identifiers(settings, request.sql, *request.binding_schema, nullptr);
  }
  if (catalog && dialect.ok() && out.validation && out.validation->ok()) {
    varilex::FunctionSupportCache fresh;
    varilex::FunctionSupportCache& cache = catalog ? *catalog->function_support_cache : fresh;
    validation::BindingOutcome diagnostics = validation::build_binding_diagnostics(
        request.sql, dialect.value(), std::move(out.validation->value().errors), cache);
    // The verdict and the rows both come from the diagnostics; the earlier errors were moved into
    // that call and are spent.
    out.validation = ValidationResult{diagnostics.valid, std::move(diagnostics.rows)};
  }
  return out;
}

// Binds each query's relations from the catalog as the request names them.
Status<std::string> prepare_queries(std::vector<AnalysisRequest>& queries, const validation::BindingCatalog* catalog) {
  for (AnalysisRequest& q : queries) {
    q.vantrel_diagnostics = catalog != nullptr;
    if (q.analysis_references) {
      if (!catalog) return make_err(std::string("analysis references require a native project catalog"));
      std::vector<std::pair<std::string, std::string>> pairs;
      for (const AnalysisReference& r : *q.analysis_references) pairs.emplace_back(r.relation, r.name);
      auto schema = validation::analysis_schema_for_references(*catalog, pairs);
      // The catalog's answer replaces any schema the request brought along; when the catalog gives
      // none, the query is left with a null schema.
      q.schema = schema ? std::make_shared<const varilex::optimizer::ValidationSchema>(std::move(*schema)) : nullptr;
    }
    if (q.binding_references) {
      if (!catalog) return make_err(std::string("binding references require a native project catalog"));
      std::vector<validation::RelationReference> refs;
      for (const BindingReference& r : *q.binding_references) refs.push_back({r.name, r.required});
      std::optional<std::size_t> override_index;
      if (q.binding_override) override_index = static_cast<std::size_t>(*q.binding_override);
      auto bound = validation::bind_query_against_catalog(*catalog, refs, override_index);
      // A query that cannot be bound stops the whole batch before any analysis has run.
      if (!bound.ok()) return make_err(std::move(bound.error()));
      if (q.binding_aliases) {
        std::unordered_map<std::string, std::string> aliases(q.binding_aliases->begin(), q.binding_aliases->end());
        validation::apply_binding_aliases(*catalog, bound.value().tables, refs, aliases);
      }
      q.binding_schema = std::move(bound).value();
      if (!(catalog->quoted_ignore_case && has_double_quote(q.sql))) {
        // Left out when quoted names ignore case and the SQL has a double quote:
        // analyze_query_request then validates again after normalising, and passes the catalog's
        // options itself.
        take_binding_checks(q.binding_options.emplace(), catalog->options);
      }
    }
  }
  return ok_unit();
}

// The numbers are part of the answer's format; 0 takes each value other than the two named.
std::uint8_t nullability_code(Nullability n) {
  switch (n) {
    case Nullability::NonNull: return 1;
    case Nullability::Nullable: return 2;
    default: return 0;
  }
}

// The codes are not a scale: High is 1, Medium is 2, and 0 takes the rest.
std::uint8_t confidence_code(ProjectConfidence c) {
  switch (c) {
    case ProjectConfidence::High: return 1;
    case ProjectConfidence::Medium: return 2;
    default: return 0;
  }
}

// The string table and the facts, filled by the calling thread in query
// order so that the answer does not depend on the pool.
class Assembly {
 public:
  // Both failures return before anything is interned, so a failed template leaves no strings or
  // facts behind.
  CompactTemplateResult template_result(const Result<ProjectAnalysis, std::string>& r) {
    CompactTemplateResult out;
    if (!r.ok()) {
      out.failure = r.error();
      return out;
    }
    const ProjectAnalysis& a = r.value();
    if (a.types_inconclusive && !a.native_types) {
      out.failure = std::string(kFallback);
      return out;
    }
    // The two lists run in parallel: lineage_columns needs an entry for each column.
    for (std::size_t i = 0; i < a.columns.size(); ++i) out.facts.push_back(fact(a.columns[i], a.lineage_columns[i]));
    out.has_star = a.has_star;
    if (a.types_inconclusive)
      out.flag = std::string(kFallback);
    else
      out.flag = a.native_types;
    return out;
  }

  CompactStringTable strings;
  std::vector<CompactFact> facts;

 private:
  std::uint64_t fact(const ProjectColumn& column, const LineageColumn& lineage) {
    CompactFact f;
    // The order of interning shows in the answer: upstream names are numbered first, then the
    // column name, then its type. Moving these lines would renumber the strings.
    for (const UpstreamColumn& u : lineage.upstream_columns)
      f.upstream.push_back({strings.intern(u.resource_type), strings.intern(u.resource_name),
                            strings.intern(u.column_name)});
    f.name = strings.intern(column.name);
    if (column.type) f.type = strings.intern(*column.type);
    f.nullability = nullability_code(column.nullability);
    // The enum's own value goes out, so reordering its members would change the format, unlike the
    // two codes mapped by hand.
    f.transform = static_cast<std::uint8_t>(lineage.transform_kind);
    f.confidence = confidence_code(lineage.confidence);
    std::string key = fact_key(f);
    // facts.size() is the index the fact will get if it is new: with three facts stored, a new key
    // maps to 3 and the fact is pushed there. A known key keeps its old index and f is dropped.
    auto [it, added] = fact_positions_.try_emplace(std::move(key), facts.size());
    if (added) facts.push_back(std::move(f));
    return it->second;
  }

  // Strings the fields together as raw 8-byte integers, for use as a key in memory only. Five
  // fields take 40 bytes and each upstream column 24 more, so a fact with two of them has 88
  // bytes, and facts that differ cannot share a key.
  static std::string fact_key(const CompactFact& f) {
    std::string k;
    auto add = [&](std::uint64_t v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(f.name);
    // Shifted by one so that 0 can mean no type; otherwise an untyped column and one whose type is
    // string 0 would get the same key.
    add(f.type ? *f.type + 1 : 0);
    add(f.nullability);
    add(f.transform);
    add(f.confidence);
    for (const auto& u : f.upstream)
      for (std::uint64_t v : u) add(v);
    return k;
  }

  std::unordered_map<std::string, std::uint64_t> fact_positions_;
};

}  // namespace

// Positions count up from 0 in order of first use: interning "a", "b", "a" gives 0, 1, 0. The
// position is taken before the push, so it is the index of the new text.
std::uint64_t CompactStringTable::intern(std::string text) {
  auto it = positions_.find(text);
  if (it != positions_.end()) return it->second;
  const std::uint64_t position = texts_.size();
  texts_.push_back(text);
  positions_.emplace(std::move(text), position);
  return position;
}

// Checks the index and the slot before it writes, so a refused result leaves slots unchanged.
Status<std::string> place_compact_template(std::vector<std::optional<CompactTemplateResult>>& slots,
                                           std::uint64_t index, CompactTemplateResult result) {
  if (index >= slots.size()) return make_err(std::string("compact project analysis received an invalid projection index"));
  if (slots[index]) return make_err(std::string("compact project analysis received a duplicate projection index"));
  slots[index] = std::move(result);
  return ok_unit();
}

Result<std::string, std::string> analyze_project_queries_compact_json_impl(std::string_view request_json,
                                                                           const validation::BindingCatalog* catalog) {
  auto read = parse_compact_project_analysis_batch_request(request_json);
  if (!read.ok()) return make_err(std::move(read.error()));
  CompactProjectAnalysisBatchRequest& batch = read.value();
  if (auto prepared = prepare_queries(batch.queries, catalog); !prepared.ok()) return make_err(prepared.error());
  const std::size_t n = batch.queries.size();
  // query_index comes from the request and is used below as a subscript of items, so it is checked
  // before any work starts.
  for (const CompactTemplateRequest& t : batch.templates)
    if (t.query_index >= n) return make_err(std::string("compact project analysis received an invalid query index"));
  for (const CompactProjectionRequest& p : batch.projections)
    if (p.template_index >= batch.templates.size())
      return make_err(std::string("compact project analysis received an invalid template index"));

  std::vector<WorkItem> items(n);
  std::size_t sql_bytes = 0;
  for (std::size_t q = 0; q < n; ++q) {
    // The size has to be taken before the next line moves the request away; batch.queries holds
    // nothing to rely on afterwards.
    sql_bytes += batch.queries[q].sql.size();
    items[q].request = std::move(batch.queries[q]);
  }
  for (std::size_t t = 0; t < batch.templates.size(); ++t) {
    WorkItem& item = items[batch.templates[t].query_index];
    item.templates.push_back({t, &batch.templates[t].options});
    if (batch.templates[t].options.recover_cte_facts) item.needs_cte_facts = true;
  }
  // The limit is 33554431 bytes, so from 33554432 bytes up 150 queries run as chunks of 64, 64 and
  // 22. A smaller batch is a single chunk, and max keeps the step above 0 when the batch is empty.
  const std::size_t chunk = sql_bytes > kWholeBatchSqlBytes ? kChunkQueries : std::max<std::size_t>(n, 1);
  const unsigned threads = batch_threads(batch.workers, n);

  Assembly assembly;
  std::vector<std::optional<ValidationResult>> validations(n);
  bool any_validation = false;
  std::vector<std::optional<CompactTemplateResult>> slots(batch.templates.size());
  for (std::size_t start = 0; start < n; start += chunk) {
    const std::size_t count = std::min(chunk, n - start);
    // The longest queries start first; the pool hands out this order.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), start);
    // A stable sort, so queries of equal length keep the order of the request.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return items[a].request.sql.size() > items[b].request.sql.size();
    });
    auto results = parallel_map<QueryOutcome, std::string>(
        count,
        [&](std::size_t i) -> Result<QueryOutcome, std::string> {
          // i is a place in order, not a query index. order holds each index of the chunk once, so
          // no two calls move the same item.
          return analyze_query_request(std::move(items[order[i]]), catalog);
        },
        threads);
    std::vector<QueryOutcome*> by_query(count);
    // Undoes the sort: with start 64 and order[0] equal to 70, the first result goes to
    // by_query[6]. Without this the numbering of strings and facts would follow query length.
    for (std::size_t i = 0; i < count; ++i) by_query[order[i] - start] = &results.value()[i];
    for (std::size_t i = 0; i < count; ++i) {
      QueryOutcome& outcome = *by_query[i];
      if (outcome.validation) {
        if (!outcome.validation->ok()) return make_err(std::move(outcome.validation->error()));
        validations[start + i] = std::move(outcome.validation->value());
        any_validation = true;
      }
      for (auto& [index, result] : outcome.templates)
        if (auto placed = place_compact_template(slots, index, assembly.template_result(result)); !placed.ok())
          return make_err(placed.error());
    }
  }

  CompactResult out;
  for (const CompactProjectionRequest& p : batch.projections) {
    CompactProjection& projection = out.analyses.emplace_back();
    projection.template_index = p.template_index;
    // Interned after the facts, so strings first seen here take the last positions.
    for (const auto& [key, value] : p.resource_names)
      projection.pairs.push_back({assembly.strings.intern(key), assembly.strings.intern(value)});
  }
  for (auto& slot : slots) {
    // Each template must have filled its slot by now; an empty one fails the batch, so no gap can
    // shift the indices that the projections use.
    if (!slot) return make_err(std::string("compact project analysis omitted a projection"));
    out.templates.push_back(std::move(*slot));
  }
  // Left unset when no query was validated, and the writer then omits the key. Otherwise the list
  // has one entry per query, null for those without a validation.
  if (any_validation) out.validations = std::move(validations);
  out.strings = assembly.strings.texts();
  out.facts = std::move(assembly.facts);
  // Both counts are the lengths of the request's own lists; no duplicates are removed here.
  out.unique_query_count = n;
  out.unique_projection_count = batch.templates.size();
  return write_compact_project_analysis(out);
}

// Facts, templates and analyses are written as arrays without field names, so the order of the
// values is the format and a reader has to follow any change to it.
std::string write_compact_project_analysis(const CompactResult& r) {
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  w.begin_object();
  if (r.validations) {
    w.key("validations").begin_array();
    for (const auto& v : *r.validations) {
      if (!v) {
        w.null();
        continue;
      }
      std::string one;
      validation::write_validation_result(one, *v);
      // The text is JSON already, so it goes in as it is; string() would write it as a quoted
      // string.
      w.raw(one);
    }
    w.end_array();
  }
  w.key("strings").begin_array();
  for (const std::string& s : r.strings) w.string(s);
  w.end_array().key("facts").begin_array();
  // With upstream strings 0, 1 and 2, name 3, type 4, non-null, transform 0 and high confidence, a
  // fact is written [3,4,1,0,1,[[0,1,2]]].
  for (const CompactFact& f : r.facts) {
    w.begin_array().u64(f.name);
    if (f.type)
      w.u64(*f.type);
    else
      w.null();
    w.u64(f.nullability).u64(f.transform).u64(f.confidence).begin_array();
    for (const auto& u : f.upstream) w.begin_array().u64(u[0]).u64(u[1]).u64(u[2]).end_array();
    w.end_array().end_array();
  }
  w.end_array().key("templates").begin_array();
  for (const CompactTemplateResult& t : r.templates) {
    // A failed template is a plain string where a good one is an array, which is how a reader
    // tells them apart. It keeps its place in the list, as projections refer to templates by
    // index.
    if (t.failure) {
      w.string(*t.failure);
      continue;
    }
    w.begin_array().begin_array();
    for (std::uint64_t f : t.facts) w.u64(f);
    w.end_array().boolean(t.has_star);
    // The third value is either a boolean or the fallback text, so a reader has to check its type.
    if (const bool* flag = std::get_if<bool>(&t.flag))
      w.boolean(*flag);
    else
      w.string(std::get<std::string>(t.flag));
    w.end_array();
  }
  w.end_array().key("analyses").begin_array();
  for (const CompactProjection& p : r.analyses) {
    // Written as the template's index and a list of string index pairs, key first: [2,[[7,8]]] is
    // template 2 with string 7 mapped to string 8.
    w.begin_array().u64(p.template_index).begin_array();
    for (const auto& pair : p.pairs) w.begin_array().u64(pair[0]).u64(pair[1]).end_array();
    w.end_array().end_array();
  }
  w.end_array()
      .key("uniqueQueryCount")
      .u64(r.unique_query_count)
      .key("uniqueProjectionCount")
      .u64(r.unique_projection_count)
      .end_object();
  return out;
}

}  // namespace vantrel::analysis

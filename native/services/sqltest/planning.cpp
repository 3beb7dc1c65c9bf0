/*
 * Plans a batch of SQL tests sent as JSON and answers with one JSON artifact per test, plus
 * timings. The entry point at the end builds one shared BatchContext and plans the tests in
 * parallel, a direct test by a plain function and the others by a TestPlanner of their own. The
 * planner resolves the models of the chain first and the assertions after them, since an assertion
 * may read the steps already planned. It resolves references from the syntax tree while that works
 * and by rewriting the text once it does not. Most trouble within a test becomes a warning in its
 * artifact, whereas a returned error fails the whole batch.
 */
#include "native/services/sqltest/planning.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

#include "native/services/sqltest/chains.h"
#include "native/services/sqltest/extraction_internal.h"
#include "native/services/sqltest/markers.h"
#include "native/services/sqltest/reference_discovery.h"
#include "native/services/sqltest/rendering.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/requested_dialect.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::sqltest {

// Appends one object to the text already in `out`. The modelName key is written even when the
// warning belongs to no single model, with null as its value.
void serialize_plan_warning(const PlanWarning& w, std::string& out) {
  json::Writer writer(out);
  writer.begin_object().key("modelName");
  if (w.model_name)
    writer.string(*w.model_name);
  else
    writer.null();
  writer.key("severity").string(w.severity).key("message").string(w.message).end_object();
}

// The sql value has three states: null when the caller asked for no SQL, an empty string when
// rendering was asked for and failed, and otherwise the rendered text. The chain and assertions
// arrays are written even when the plan was not requested, and are then empty.
void serialize_plan_artifact(const PlanArtifact& a, std::string& out) {
  json::Writer w(out);
  w.begin_object().key("sql");
  if (a.sql)
    w.string(*a.sql);
  else
    w.null();
  // One buffer serves all nested items. It has to be cleared before each one because the
  // serializers append, so a leftover item would be written again in front of the next.
  std::string item;
  w.key("chain").begin_array();
  for (const ChainStep& s : a.chain) {
    item.clear();
    serialize_chain_step(s, item);
    w.raw(item);
  }
  w.end_array().key("assertions").begin_array();
  for (const AssertionStep& s : a.assertions) {
    item.clear();
    serialize_assertion_step(s, item);
    w.raw(item);
  }
  w.end_array().key("modelNames").begin_array();
  for (const std::string& n : a.model_names) w.string(n);
  w.end_array().key("warnings").begin_array();
  for (const PlanWarning& pw : a.warnings) {
    item.clear();
    serialize_plan_warning(pw, item);
    w.raw(item);
  }
  w.end_array().end_object();
}

namespace {

// The severity is only a label on a warning: planning goes on after either one. What stops a test
// is a returned error.
constexpr std::string_view kError = "error";
constexpr std::string_view kWarning = "warning";

// Built once before the tests start and then read by all of them, possibly at the same time,
// through a const reference.
struct BatchContext {
  std::string dialect_name;
  CteNames names;
  std::string set_difference_operator;
  // Points into the request's own vector, as `functions` does, so the request has to stay alive
  // and unchanged for as long as the context is used.
  std::unordered_map<std::string, const ModelInput*> models;
  FunctionTable functions;
  ReferencePatterns patterns;
  // Shared by the tests of the call: the only state they change.
  mutable AnalysisCache cache;
  bool sql_analysis_enabled = true;
  bool requires_derived_table_aliases = false;
  // Makes a test go through rendering even when the caller wants no SQL, so that a failure to
  // render still shows up in its warnings.
  bool tsql = false;
};

// What planning hands to rendering. `model_names` follows the order of `chain`, one name per step;
// a model the project does not know has neither a step nor a name, only a warning.
struct Plan {
  std::vector<ChainStep> chain;
  std::vector<AssertionStep> assertions;
  std::vector<std::string> model_names;
  std::vector<PlanWarning> warnings;
};

// The models of a test's chain resolved as text, in the order they were
// registered: each one's rewritten SQL (its reference calls renamed to the
// CTEs that hold mocks and other chain models), the CTEs that SQL needs and
// the models it reads.
struct SqlTestPlanChain {
  // Also the order in which collect_chain_ctes writes the CTEs, so the order of registration
  // decides which CTE stands before which in the WITH clause.
  std::vector<std::string> ordered_models;
  std::map<std::string, std::string> mock_names;  // model -> "__ref__" + model, as written
  std::map<std::string, std::string> rewritten_sql;
  std::map<std::string, std::vector<std::string>> model_references;
  std::map<std::string, std::vector<NamedSql>> support_ctes;
};

// What the marker rewriter reports for one model's SQL.
struct RewrittenModel {
  std::string sql;
  std::vector<NamedSql> support;
  std::set<std::string> used;
  // Names called through __ref, mocked ones included. A name that is not registered in the chain
  // adds no CTE when the references are followed, so it does no harm here.
  std::vector<std::string> references;
};

// The CTEs that the given models need: the support CTEs of every model they
// reach (each CTE name once), then the CTE of every reached model. With
// `include_names` the given models count as reached themselves.
std::vector<NamedSql> collect_chain_ctes(const SqlTestPlanChain& chain, const std::vector<std::string>& names,
                                         bool include_names) {
  // Without `include_names` the walk starts at what the given models read, not at the models
  // themselves, because their SQL is the body that the CTEs will be put in front of.
  std::vector<std::string> work;
  if (include_names) {
    work = names;
  } else {
    for (const std::string& n : names)
      if (auto it = chain.model_references.find(n); it != chain.model_references.end())
        work.insert(work.end(), it->second.begin(), it->second.end());
  }
  // Each name is expanded once. If a reads b and c, and both read d, then d is pushed twice but
  // followed only the first time; with models that read each other, this check is what ends the
  // loop.
  std::set<std::string> seen;
  while (!work.empty()) {
    std::string name = std::move(work.back());
    work.pop_back();
    if (!seen.insert(name).second) continue;
    if (auto it = chain.model_references.find(name); it != chain.model_references.end())
      work.insert(work.end(), it->second.begin(), it->second.end());
  }
  // Support CTEs go out before any model's CTE because the model bodies read them. Say the given
  // model orders reads the chain model customers, without `include_names`: the result is the
  // support CTEs of both, then __ref__customers, and no CTE for orders.
  std::vector<NamedSql> out;
  std::set<std::string> written;
  for (const std::string& model : chain.ordered_models) {
    // A given model needs its own support CTEs even when it does not count as reached, since its
    // SQL still reads them.
    bool given = std::find(names.begin(), names.end(), model) != names.end();
    if (!seen.contains(model) && !given) continue;
    // Where two models bring a CTE of the same name, the first one stays and the later one is
    // dropped without comparing their SQL.
    if (auto it = chain.support_ctes.find(model); it != chain.support_ctes.end())
      for (const NamedSql& c : it->second)
        if (written.insert(c.first).second) out.push_back(c);
  }
  for (const std::string& model : chain.ordered_models) {
    if (!seen.contains(model)) continue;
    auto mock = chain.mock_names.find(model);
    auto sql = chain.rewritten_sql.find(model);
    if (mock != chain.mock_names.end() && sql != chain.rewritten_sql.end()) out.emplace_back(mock->second, sql->second);
  }
  return out;
}

// A text resolved from its syntax tree: the references renamed to generated
// CTEs, which are put in front of the renamed text.
struct AnalysisResolved {
  // `text` is `ctes` put in front of `body`. The parts are kept as well because a downstream text
  // takes over the CTEs and the body separately.
  std::string text;
  std::string body;
  std::vector<NamedSql> ctes;
  std::set<std::string> used;
};

// Plans one test. The object keeps references to the context and the test, so both must outlive
// it, and plan() may run only once because it moves the result out of the member. The steps share
// `used_`, which gathers the mocks consumed anywhere in the test, and `all_analysed_`, which
// decides between the two ways of resolving.
class TestPlanner {
 public:
  TestPlanner(const BatchContext& ctx, const TestInput& test) : ctx_(ctx), test_(test), payload_(test.payload) {}

  Result<Plan, std::string> plan() {
    inv_ = collect_test_ctes(payload_.authored_ctes, payload_.expected_ctes, payload_.assertion_ctes, ctx_.names);
    // Has to follow the line above, as the scope is computed from the inventory just collected.
    inv_.helper_scope = build_helper_scope(inv_, ctx_.patterns);
    std::vector<std::string> expected =
        collect_expected_models(payload_.expected_model_names, inv_.assertions, ctx_.patterns);
    // Answers null for a model the project does not have, and otherwise a pointer into the
    // request's model, so nothing is copied while the chain is walked.
    DependencyLookup deps = [&](const std::string& name) -> const std::vector<std::string>* {
      auto it = ctx_.models.find(name);
      return it == ctx_.models.end() ? nullptr : &it->second->model_dependencies;
    };
    std::vector<std::vector<std::string>> cycles;
    chain_models_ =
        resolve_test_chain(expected, deps, payload_.model_query_overrides, inv_.model_mocks, ctx_.patterns, &cycles);
    // A cycle is only a warning: the chain that was resolved despite it is still planned below.
    for (const std::vector<std::string>& cycle : cycles)
      plan_.warnings.push_back({std::nullopt, kWarning, chain_cycle_warning(test_.name, cycle)});
    // Chain models go before assertions: an assertion looks up finished steps in `analysed_`, and
    // it may use the syntax tree only if every chain model could.
    for (const std::string& model : chain_models_) VANTREL_TRY(plan_chain_model(model));
    for (const auto& [name, sql] : inv_.assertions) VANTREL_TRY(plan_assertion(name, sql));
    // Has to wait for all models and assertions, because any of them can still mark a mock as
    // used.
    report_unreachable_mocks();
    // Steps that are not needed lose their SQL but keep their place and their name. This cannot be
    // done earlier, since later models and assertions copy the CTEs and the body out of the steps
    // before them.
    std::vector<bool> needed = chain_steps_needing_actual(plan_.chain, plan_.assertions);
    for (std::size_t i = 0; i < plan_.chain.size(); ++i) {
      plan_.model_names.push_back(plan_.chain[i].model_name);
      if (needed[i]) continue;
      plan_.chain[i].resolved_sql.clear();
      plan_.chain[i].lifted_ctes.clear();
      plan_.chain[i].comparison_body_sql.reset();
    }
    return std::move(plan_);
  }

 private:
  std::string test_message(std::string_view rest) const { return "test '" + test_.name + "'" + std::string(rest); }

  // Adds one step to the plan, or only a warning when the project has no such model. Both ways of
  // resolving fill the same three SQL fields, so the code after them does not care which one ran.
  Result<Unit, std::string> plan_chain_model(const std::string& model) {
    auto known = ctx_.models.find(model);
    if (known == ctx_.models.end()) {
      // No step will exist for this name, so the remaining models and the assertions are resolved
      // as text.
      all_analysed_ = false;
      plan_.warnings.push_back({std::nullopt, kError, test_message(" expects model '" + model + "' which does not exist")});
      return ok_unit();
    }
    ChainStep step;
    step.model_name = model;
    std::optional<AnalysisResolved> analysed;
    if (ctx_.sql_analysis_enabled && all_analysed_) {
      // A query the test supplies for a model wins over the project's own.
      auto o = payload_.model_query_overrides.find(model);
      std::string_view sql = o != payload_.model_query_overrides.end() ? o->second : known->second->query_sql;
      // Done before parsing because resolve_by_analysis skips __table_fn calls and would leave
      // them in the SQL.
      VANTREL_ASSIGN_OR_RETURN(InlinedTableFunctions tf, apply_table_function_mocks(sql, inv_, ctx_.patterns));
      used_.insert(tf.used.begin(), tf.used.end());
      VANTREL_ASSIGN_OR_RETURN(analysed, resolve_by_analysis(tf.text));
      // One text that does not parse turns the analysis off for the rest of the test, assertions
      // included.
      all_analysed_ = analysed.has_value();
    }
    if (analysed) {
      used_.insert(analysed->used.begin(), analysed->used.end());
      step.resolved_sql = std::move(analysed->text);
      step.lifted_ctes = std::move(analysed->ctes);
      step.comparison_body_sql = std::move(analysed->body);
      // This is the index the step will get from the push_back at the end, so no other step may be
      // added to the chain in between.
      analysed_[model] = plan_.chain.size();
    } else {
      // The rewrite applies the table-function mocks as well.
      VANTREL_ASSIGN_OR_RETURN(std::set<std::string> used, rewrite_ref_markers({model}));
      used_.insert(used.begin(), used.end());
      auto rewritten = chain_.rewritten_sql.find(model);
      if (rewritten == chain_.rewritten_sql.end())
        return make_err("SQL-test model '" + model + "' could not be resolved");
      step.comparison_body_sql = rewritten->second;
      // False, because this model's SQL is the body itself and only what it reads belongs in
      // front.
      step.lifted_ctes = collect_chain_ctes(chain_, {model}, false);
      step.resolved_sql = prepend_ctes(step.lifted_ctes, rewritten->second);
    }
    // Looks at the finished SQL, where any reference call still present is one that nothing
    // replaced.
    report_unresolved(model, step.resolved_sql);
    // A model without expected rows still becomes a step, as models after it may read it; its
    // expected fields are simply not set. Expected rows are SQL too and may read the test's
    // helpers, so those travel with them, and the mocks reached through helpers count as used.
    if (auto e = inv_.expected_sql_by_model.find(model); e != inv_.expected_sql_by_model.end()) {
      VANTREL_ASSIGN_OR_RETURN(SelectedHelpers helpers,
                               select_helper_ctes(e->second, inv_, ctx_.patterns, test_.name));
      used_.insert(helpers.mock_keys.begin(), helpers.mock_keys.end());
      step.expected_cte_sql = e->second;
      step.expected_lifted_ctes = std::move(helpers.ctes);
      step.expected_columns = expected_column_names(e->second);
    }
    plan_.chain.push_back(std::move(step));
    return ok_unit();
  }

  // The references the syntax tree of the text reads as tables, each given a
  // generated CTE: a model of the chain resolved this way, or a mock after
  // the helpers it reads. Nothing when the text does not parse as one
  // statement.
  Result<std::optional<AnalysisResolved>, std::string> resolve_by_analysis(std::string_view sql) {
    // An empty result is no error here: it tells the caller to fall back to rewriting the text.
    auto facts = ctx_.cache.facts(ctx_.dialect_name, sql);
    if (!*facts) return std::optional<AnalysisResolved>();
    CompileState state;
    // The names of the test's helpers and of the statement's own CTEs are reserved first, so that
    // a generated CTE cannot take the place of one the author wrote.
    for (const CteInput& c : inv_.other_ctes) state.taken.insert(c.name);
    state.taken.insert((*facts)->own_cte_names.begin(), (*facts)->own_cte_names.end());
    CtesByReference renames;
    for (const auto& [call, target] : (*facts)->references) {
      std::optional<RefKind> kind = call == "__ref"        ? std::optional(RefKind::Ref)
                                    : call == "__source"   ? std::optional(RefKind::Source)
                                    : call == "__seed"     ? std::optional(RefKind::Seed)
                                    : call == "__dbt_ref"  ? std::optional(RefKind::DbtRef)
                                                           : std::nullopt;
      // __table_fn and __udf calls keep their text on this path.
      if (!kind) continue;
      std::pair<std::string, std::string> key(call, target);
      // The chain is asked before the mocks, so a __ref to a model already resolved reads that
      // model even if the test also mocks it. The other three kinds never refer to the chain.
      if (auto chained = analysed_.find(target); *kind == RefKind::Ref && chained != analysed_.end()) {
        const ChainStep& step = plan_.chain[chained->second];
        // The upstream step's CTEs go in before its body, which reads them by name.
        for (const NamedSql& c : step.lifted_ctes) VANTREL_TRY(add_generated_cte(state, c.first, c.second, test_.name));
        // The step's CTEs stand in this WITH already: its CTE holds only its
        // body, so that every upstream CTE is written once, not once more
        // inside each model downstream of it.
        std::string cte = ctx_.names.text("__ref__" + target);
        // The body is present in every step listed in `analysed_`: plan_chain_model sets it on
        // this path, and plan() resets it only after the last assertion.
        VANTREL_TRY(add_generated_cte(state, cte, *step.comparison_body_sql, test_.name));
        renames[key] = cte;
        continue;
      }
      VANTREL_ASSIGN_OR_RETURN(std::optional<std::string> marker,
                               add_mock_cte_for_reference(state, *kind, target, inv_, test_.name));
      // A reference without a mock gets no entry, and for a model's SQL report_unresolved later
      // turns the remaining call into a warning.
      if (marker) renames[key] = std::move(*marker);
    }
    AnalysisResolved out;
    out.body = std::string(sql);
    for (RefKind kind : {RefKind::Ref, RefKind::Source, RefKind::Seed, RefKind::DbtRef})
      out.body = rename_references(out.body, kind, ctx_.patterns, renames);
    // Must come before the next line, which moves the CTEs away.
    out.text = prepend_ctes(state.ctes, out.body);
    out.ctes = std::move(state.ctes);
    out.used = std::move(state.used_mock_keys);
    return std::optional<AnalysisResolved>(std::move(out));
  }

  // Registers each named model of the project in the chain, its SQL (the
  // test's override first) rewritten by the marker rewriter; answers the mock
  // names the rewrites used.
  Result<std::set<std::string>, std::string> rewrite_ref_markers(const std::vector<std::string>& names) {
    // Holds only the mocks of the models rewritten in this call. A model registered earlier is
    // skipped and adds nothing, so the caller has to merge each answer into `used_`.
    std::set<std::string> used;
    for (const std::string& name : names) {
      auto known = ctx_.models.find(name);
      if (chain_.rewritten_sql.contains(name) || known == ctx_.models.end()) continue;
      auto o = payload_.model_query_overrides.find(name);
      std::string_view sql = o != payload_.model_query_overrides.end() ? o->second : known->second->query_sql;
      VANTREL_ASSIGN_OR_RETURN(RewrittenModel r, rewrite_model_markers(sql));
      used.insert(r.used.begin(), r.used.end());
      // The model is entered only after its SQL was rewritten, so that rewriting can find the
      // models registered before it but not the model itself. The maps are filled together, which
      // lets later code test one of them and read another.
      chain_.support_ctes[name] = std::move(r.support);
      chain_.mock_names[name] = ctx_.names.text("__ref__" + name);
      chain_.rewritten_sql[name] = std::move(r.sql);
      chain_.model_references[name] = std::move(r.references);
      chain_.ordered_models.push_back(name);
    }
    return used;
  }

  // The marker rewriter of one model's SQL: a reference to a model already in
  // the chain becomes that model's CTE name; a mocked reference becomes the
  // mock's CTE, added after the helpers it reads; mocked table functions are
  // inlined and user-defined functions get the caller's prefix and suffix.
  Result<RewrittenModel, std::string> rewrite_model_markers(std::string_view sql) {
    RewrittenModel out;
    CompileState state;
    for (const CteInput& c : inv_.other_ctes) state.taken.insert(c.name);
    CtesByReference renames;
    for (RefKind kind : {RefKind::Ref, RefKind::Source, RefKind::Seed, RefKind::DbtRef}) {
      // Spans and matches are both offsets into the unchanged `sql`. The loop therefore only
      // collects the new names, and the text is changed after all four kinds are done.
      Spans spans = protected_spans(ctx_.patterns.protected_span, sql);
      for (const PatternMatch& m : kind_pattern(ctx_.patterns, kind).find_all(sql)) {
        if (is_protected(spans, m.start)) continue;
        std::string name = referenced_name(kind, sql, m);
        std::pair<std::string, std::string> key(std::string(kind_call_name(kind)), name);
        if (renames.contains(key)) continue;
        if (kind == RefKind::Ref) {
          // Recorded before the look-ups below, so the list holds chain models and mocked names
          // alike.
          out.references.push_back(name);
          if (auto chained = chain_.mock_names.find(name); chained != chain_.mock_names.end()) {
            // Only the name is replaced here. The CTE of that model is not put in `support`;
            // collect_chain_ctes finds it by following `references`.
            renames[key] = chained->second;
            continue;
          }
        }
        VANTREL_ASSIGN_OR_RETURN(std::optional<std::string> marker,
                                 add_mock_cte_for_reference(state, kind, name, inv_, test_.name));
        if (marker) renames[key] = std::move(*marker);
      }
    }
    std::string body(sql);
    for (RefKind kind : {RefKind::Ref, RefKind::Source, RefKind::Seed, RefKind::DbtRef})
      body = rename_references(body, kind, ctx_.patterns, renames);
    VANTREL_ASSIGN_OR_RETURN(InlinedTableFunctions tf, apply_table_function_mocks(body, inv_, ctx_.patterns));
    VANTREL_ASSIGN_OR_RETURN(out.sql,
                             render_function_calls(tf.text, ctx_.patterns.udf_call, ctx_.patterns, ctx_.functions, false));
    // Mocks are consumed in two ways, as CTEs and as inlined table functions, and both sets are
    // joined so that neither kind is later reported as unreachable.
    out.used = std::move(state.used_mock_keys);
    out.used.insert(tf.used.begin(), tf.used.end());
    out.support = std::move(state.ctes);
    return out;
  }

  // Reports a missing reference once per test, under the first model where it shows up. A step's
  // SQL contains the CTEs of its upstream models, so if b reads a, and a calls __ref('x') without
  // a mock, the call is found again in the SQL of b; the set drops that second report.
  void report(const std::string& model, std::string kind, std::string name, std::string message) {
    if (!reported_.insert({std::move(kind), std::move(name)}).second) return;
    plan_.warnings.push_back({model, kError, std::move(message)});
  }

  // The first search is a cheap way out that ignores quoting, so it may hit a call inside a
  // comment; the passes after it leave out protected text. `any` is needed only as the output
  // argument of find.
  void report_unresolved(const std::string& model, std::string_view sql) {
    PatternMatch any;
    if (!ctx_.patterns.any_reference_call.find(sql, 0, any)) return;
    const ReferencePatterns& p = ctx_.patterns;
    for (const std::string& n : collect_reference_names(p.ref_call, p.protected_span, sql))
      report(model, "__ref", n,
             test_message(": model '" + model + "' references __ref('" + n +
                          "') which has no mock and is not in the expected chain"));
    for (RefKind kind : {RefKind::Source, RefKind::Seed})
      for (const std::string& n : collect_reference_names(kind_pattern(p, kind), p.protected_span, sql))
        report(model, std::string(kind_call_name(kind)), n,
               test_message(": model '" + model + "' references " + std::string(kind_call_name(kind)) + "('" + n +
                            "') which has no mock"));
    Spans spans = protected_spans(p.protected_span, sql);
    // Matched one by one instead of through collect_reference_names, since referenced_name has to
    // join the package and the model into one name.
    for (const PatternMatch& m : p.dbt_ref_call.find_all(sql)) {
      if (is_protected(spans, m.start)) continue;
      std::string n = referenced_name(RefKind::DbtRef, sql, m);
      report(model, "__dbt_ref", n,
             test_message(": model '" + model + "' references __dbt_ref__" + n + " which has no mock"));
    }
  }

  // The textual fallback: the models the assertion reads become CTEs in
  // front of it, the mocks are inlined.
  Result<Unit, std::string> plan_assertion(const std::string& name, const std::string& sql) {
    VANTREL_ASSIGN_OR_RETURN(InlinedTableFunctions tf, apply_table_function_mocks(sql, inv_, ctx_.patterns));
    used_.insert(tf.used.begin(), tf.used.end());
    if (ctx_.sql_analysis_enabled && all_analysed_) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<AnalysisResolved> analysed, resolve_by_analysis(tf.text));
      if (analysed) {
        used_.insert(analysed->used.begin(), analysed->used.end());
        // Chosen from the renamed body, then merged with the generated CTEs into a single WITH
        // clause. The body is read for `resolved_sql` before it is moved into the step.
        VANTREL_ASSIGN_OR_RETURN(SelectedHelpers helpers,
                                 select_helper_ctes(analysed->body, inv_, ctx_.patterns, test_.name));
        used_.insert(helpers.mock_keys.begin(), helpers.mock_keys.end());
        VANTREL_ASSIGN_OR_RETURN(std::vector<NamedSql> all,
                                 merge_generated_ctes(std::move(analysed->ctes), helpers.ctes, test_.name));
        AssertionStep step;
        step.name = name;
        step.resolved_sql = prepend_ctes(all, analysed->body);
        step.lifted_ctes = std::move(all);
        step.comparison_body_sql = std::move(analysed->body);
        plan_.assertions.push_back(std::move(step));
        return ok_unit();
      }
    }
    // Reached only when the analysis was off or failed. These refusals are returned as errors, not
    // added as warnings, so they end the whole batch.
    if (ctx_.requires_derived_table_aliases && leading_with_end(sql).found)
      return make_err(std::string(
          "planner_input:SQL test assertion fallback cannot safely flatten an assertion beginning with WITH"));
    // Registers every chain model that is not registered yet, so the look-ups below see all of
    // them; an assertion can get here even though all the models were resolved from their syntax
    // trees.
    VANTREL_ASSIGN_OR_RETURN(std::set<std::string> chain_used, rewrite_ref_markers(chain_models_));
    used_.insert(chain_used.begin(), chain_used.end());
    std::vector<std::string> kept;
    // Keeps each chain model the assertion reads once, in the order of first use. Other names are
    // left to the mocks.
    for (const std::string& ref : collect_reference_names(ctx_.patterns.ref_call, ctx_.patterns.protected_span, sql)) {
      if (std::find(kept.begin(), kept.end(), ref) != kept.end() || !chain_.rewritten_sql.contains(ref)) continue;
      if (ctx_.requires_derived_table_aliases && leading_with_end(chain_.rewritten_sql[ref]).found)
        return make_err(std::string(
            "planner_input:SQL test assertion fallback cannot safely flatten a referenced model beginning with WITH"));
      kept.push_back(ref);
    }
    std::map<std::string, std::string, std::less<>> replacements;
    for (const std::string& model : kept) replacements[model] = chain_.mock_names[model];
    // True, unlike for a chain model: the assertion reads these models by name, so their own CTEs
    // are needed too.
    std::vector<NamedSql> chain_ctes = collect_chain_ctes(chain_, kept, true);
    VANTREL_ASSIGN_OR_RETURN(TextualResolution r,
                             resolve_markers_textually(tf.text, inv_, ctx_.functions, ctx_.patterns, &replacements));
    used_.insert(r.used.begin(), r.used.end());
    // Selected after the mocks were inlined, so that helpers read only from inside a mock are
    // found as well.
    VANTREL_ASSIGN_OR_RETURN(SelectedHelpers helpers, select_helper_ctes(r.text, inv_, ctx_.patterns, test_.name));
    used_.insert(helpers.mock_keys.begin(), helpers.mock_keys.end());
    VANTREL_ASSIGN_OR_RETURN(std::vector<NamedSql> all, merge_generated_ctes(std::move(chain_ctes), helpers.ctes, test_.name));
    AssertionStep step;
    step.name = name;
    step.resolved_sql = prepend_ctes(all, r.text);
    plan_.assertions.push_back(std::move(step));
    return ok_unit();
  }

  // Warns about each mock whose name no step has put in `used_`. The test still runs, as an unread
  // mock does not change its SQL.
  void report_unreachable_mocks() {
    struct Kind {
      std::string_view prefix;
      const SortedMap* mocks;
      std::string_view tail;
    };
    const Kind kinds[] = {
        {"__ref__", &inv_.model_mocks, " is unreachable because a downstream model is also in the expected chain"},
        {"__source__", &inv_.source_mocks, " is unreachable"},
        {"__seed__", &inv_.seed_mocks, " is unreachable"},
        {"__dbt_ref__", &inv_.dbt_ref_mocks, " is unreachable"},
        {"__table_fn__", &inv_.table_function_mocks, " is unreachable"},
    };
    for (const Kind& k : kinds)
      for (const auto& [name, sql] : *k.mocks)
        if (!used_.contains(name))
          plan_.warnings.push_back(
              {std::nullopt, kWarning, test_message(" mock " + std::string(k.prefix) + name + std::string(k.tail))});
  }

  const BatchContext& ctx_;
  const TestInput& test_;
  const TestPayload& payload_;
  TestCteInventory inv_;
  Plan plan_;
  // Every path that consumes a mock has to add its name here; one that forgets makes
  // report_unreachable_mocks warn about a mock that was in fact read.
  std::set<std::string> used_;
  // Filled only by the textual rewrite, so it stays empty while everything is resolved from syntax
  // trees.
  SqlTestPlanChain chain_;
  // Chain models resolved from their syntax tree, and whether every chain
  // model so far was: once one is not, the later ones are not tried.
  std::map<std::string, std::size_t> analysed_;
  bool all_analysed_ = true;
  std::vector<std::string> chain_models_;
  std::set<std::pair<std::string, std::string>> reported_;
};

// The times are those of one test on its own worker. Tests overlap, so the entry point uses the
// sums only as a ratio.
struct Outcome {
  std::uint64_t planning_ns = 0;
  std::uint64_t rendering_ns = 0;
  PlanArtifact artifact;
};

// The steady clock never runs backwards, so the difference is not negative and the cast to
// unsigned keeps its value.
std::uint64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count());
}

// A direct test compares one actual query with one expected query, without a model chain. It is
// shaped as a plan with a single step so that rendering needs no special case; for mode udf and
// name adds_tax the step is called "udf adds_tax". In any mode but the two tested below, the
// actual SQL is taken as written.
Result<Plan, std::string> plan_direct_test(const BatchContext& ctx, const TestInput& test) {
  const TestPayload& p = test.payload;
  std::string label = p.mode + " " + test.name;
  std::string actual = p.actual_cte.sql_body;
  if (p.mode == "table_fn") {
    VANTREL_ASSIGN_OR_RETURN(actual, render_function_calls(actual, ctx.patterns.table_fn_call, ctx.patterns,
                                                           ctx.functions, true));
  } else if (p.mode == "udf") {
    VANTREL_ASSIGN_OR_RETURN(actual,
                             render_function_calls(actual, ctx.patterns.udf_call, ctx.patterns, ctx.functions, false));
  }
  std::vector<NamedSql> helpers;
  for (const CteInput& c : p.helper_ctes) helpers.emplace_back(ctx.names.text(c.name), c.sql_body);
  Plan plan;
  ChainStep step;
  step.model_name = label;
  // Both sides get the same helpers, since either query may read them.
  step.resolved_sql = with_ctes(actual, helpers);
  step.expected_cte_sql = with_ctes(p.expected_cte.sql_body, helpers);
  plan.chain.push_back(std::move(step));
  plan.model_names.push_back(label);
  return plan;
}

// Runs one test on a worker thread. A planning error is returned and no artifact is made, whereas
// a rendering failure is kept as a warning next to the plan.
Result<Outcome, std::string> plan_and_render_test(const BatchContext& ctx, const TestInput& test, bool render_sql,
                                                  bool include_plan) {
  auto t0 = std::chrono::steady_clock::now();
  Result<Plan, std::string> planned = test.payload.direct ? plan_direct_test(ctx, test) : TestPlanner(ctx, test).plan();
  if (!planned.ok()) return make_err(std::move(planned.error()));
  Plan& plan = planned.value();
  // A misspelled key can leave a test that checks nothing: said in its
  // warnings, so that it is not taken for a test that passes.
  for (const json::SkippedKey& k : test.skipped_keys)
    plan.warnings.push_back({std::nullopt, kWarning, "test '" + test.name + "': " + skipped_key_warning(k)});
  // Has to look at the plan before it is moved into the artifact further down.
  if (checks_nothing(plan.chain, plan.assertions))
    plan.warnings.push_back({std::nullopt, kError,
                             "test '" + test.name +
                                 "' renders no SQL: no model of its chain has expected rows and it has no "
                                 "assertion, so it cannot fail"});
  Outcome outcome;
  outcome.planning_ns = elapsed_ns(t0);
  auto t1 = std::chrono::steady_clock::now();
  PlanArtifact& a = outcome.artifact;
  if (render_sql || ctx.tsql) {
    RenderRequest request;
    // Copied, not moved, because the plan may still go into the artifact after rendering.
    request.chain = plan.chain;
    request.assertions = plan.assertions;
    request.sql_analysis_enabled = ctx.sql_analysis_enabled;
    request.set_difference_operator = ctx.set_difference_operator;
    request.sql_analysis_dialect = ctx.dialect_name;
    auto rendered = render_comparison(request);
    if (rendered.ok()) {
      if (render_sql) a.sql = std::move(rendered.value());
    } else {
      plan.warnings.push_back(
          {std::nullopt, kError, "test '" + test.name + "' cannot be rendered: " + rendered.error()});
      // An empty string, so that a failed rendering can be told from SQL that was not asked for,
      // which stays null.
      if (render_sql) a.sql = std::string();
    }
  }
  if (include_plan) {
    a.chain = std::move(plan.chain);
    a.assertions = std::move(plan.assertions);
  }
  a.model_names = std::move(plan.model_names);
  // Moved last, since rendering may have added a warning.
  a.warnings = std::move(plan.warnings);
  outcome.rendering_ns = elapsed_ns(t1);
  return outcome;
}

// Narrows to 64 bits by clamping, so a value that is too large becomes the maximum instead of
// wrapping round to a small number.
std::uint64_t saturate(unsigned __int128 v) {
  return v > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                        : static_cast<std::uint64_t>(v);
}

}  // namespace

// Reads the batch, plans it and writes the answer. `request` is declared before the context and
// lives until the return, which keeps the pointers in the context valid.
Result<std::string, std::string> plan_and_render_sql_tests_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(PlanBatchRequest request, deserialize_plan_batch_request(request_json));
  BatchContext ctx;
  ctx.dialect_name = request.sql_analysis_dialect ? *request.sql_analysis_dialect : "generic";
  // A misspelled dialect would quietly plan and render for the generic one.
  std::optional<varilex::Dialect> dialect = varilex::dialect_by_name(ctx.dialect_name);
  // The second look-up is made only for its error, which becomes the answer of the whole call.
  if (!dialect) return make_err(std::move(varilex::requested_dialect_type(ctx.dialect_name).error()));
  ctx.names = CteNames(dialect->dialect_type);
  ctx.set_difference_operator = request.set_difference_operator;
  ctx.tsql = resolve_dialect_quote_flags(ctx.dialect_name).bracket_identifiers;
  ctx.sql_analysis_enabled = request.sql_analysis_enabled;
  ctx.requires_derived_table_aliases = request.requires_derived_table_aliases;
  // When two models share a name the later one wins, and the same holds for functions below.
  for (const ModelInput& m : request.models) ctx.models[m.name] = &m;
  for (const FunctionInput& f : request.functions) ctx.functions[f.name] = &f;
  VANTREL_ASSIGN_OR_RETURN(ctx.patterns, sql_test_reference_patterns());
  const std::vector<TestInput>& tests = request.tests;
  auto start = std::chrono::steady_clock::now();
  // The workers share `ctx` as const. If any test returns an error, the call answers with that
  // error and gives out no artifacts.
  auto outcomes = parallel_map<Outcome, std::string>(
      tests.size(),
      [&](std::size_t i) { return plan_and_render_test(ctx, tests[i], request.render_sql, request.include_plan); },
      batch_pool_threads(request.workers, tests.size()));
  unsigned __int128 e = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                            .count();
  if (!outcomes.ok()) return make_err(std::move(outcomes.error()));
  // With several workers these sums can exceed the elapsed time, so they are not reported
  // directly.
  unsigned __int128 p = 0, r = 0;
  for (const Outcome& o : outcomes.value()) {
    p += o.planning_ns;
    r += o.rendering_ns;
  }
  // The elapsed time is split in the ratio of the summed times. With e = 100, p = 300 and r = 100,
  // planning is 100 * 300 / 400 = 75 and rendering is the remaining 25. The division test keeps e
  // * p from overflowing, and when both sums are zero all the time counts as planning.
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  unsigned __int128 planning = e;
  if (p + r != 0) planning = (p != 0 && e > kMax / p ? kMax : e * p) / (p + r);
  unsigned __int128 rendering = planning > e ? 0 : e - planning;
  std::string out = "{\"artifacts\":[";
  for (std::size_t i = 0; i < outcomes.value().size(); ++i) {
    if (i > 0) out += ',';
    serialize_plan_artifact(outcomes.value()[i].artifact, out);
  }
  out += "],\"planningNs\":" + std::to_string(saturate(planning)) + ",\"renderingNs\":" +
         std::to_string(saturate(rendering));
  // Keys skipped at the top level of the request are reported here, outside the artifacts; the
  // field is left out when there are none.
  if (!request.skipped_keys.empty()) {
    out += ",\"warnings\":";
    json::Writer w(out);
    w.begin_array();
    for (const json::SkippedKey& k : request.skipped_keys) w.string(skipped_key_warning(k));
    w.end_array();
  }
  out += '}';
  return out;
}

}  // namespace vantrel::sqltest

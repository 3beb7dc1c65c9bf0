// The analysis entry points and the fixed order of their stages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/resolve/lambda_binding.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/watching_entry.h"
#include "sql/support/per_thread.h"
#include "sql/support/statement_arena.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;

// The clock of the stage lines: per thread, advanced only by printed lines.
constinit thread_local vantrel::PerThread<std::optional<std::chrono::steady_clock::time_point>> t_stage_clock
    [[gnu::tls_model("initial-exec")]];

void log_analysis_stage(std::string_view stage) {
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t elapsed = 0;
  std::optional<std::chrono::steady_clock::time_point>& clock = *t_stage_clock;
  if (clock)
    elapsed = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - *clock).count());
  clock = now;
  std::string line = "varilex query analysis stage: ";
  line += stage;
  line += " elapsed_us=" + std::to_string(elapsed) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool select_has_star(const Expression& select) {
  return std::any_of(select.as<ast::Select>().expressions.begin(), select.as<ast::Select>().expressions.end(),
                     [](const Expression& item) { return is_star_item(strip_item_wrappers(item)); });
}

bool any_select_has_star(const Expression& statement) {
  DfsIter it(statement);
  while (const Expression* n = it.next())
    if (n->is(K::Select) && select_has_star(*n)) return true;
  return false;
}

template <class List>
void sort_relations(List& list, bool by_alias) {
  auto less = [&](const RelationFact& a, const RelationFact& b) {
    if (a.name != b.name) return a.name < b.name;
    if (!by_alias) return false;
    if (a.alias.has_value() != b.alias.has_value()) return !a.alias.has_value();
    return a.alias && *a.alias < *b.alias;
  };
  if (std::is_sorted(list.begin(), list.end(), less)) return;
  // A fact is large (its columns with it): the order is found over their
  // positions, then the facts are moved along each cycle of it in place.
  // The lists are mostly short: their positions are sorted by insertion; a
  // long one (a FROM list of thousands) stably. Both keep equal facts in
  // order.
  std::vector<std::size_t> order(list.size());
  if (order.size() > 32) {
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return less(list[a], list[b]); });
  } else {
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::size_t j = i;
      for (; j > 0 && less(list[i], list[order[j - 1]]); --j) order[j] = order[j - 1];
      order[j] = i;
    }
  }
  // Position k takes the fact at order[k]; a position filled is marked by
  // pointing at itself.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    RelationFact held = std::move(list[start]);
    std::size_t k = start;
    while (order[k] != start) {
      const std::size_t from = order[k];
      list[k] = std::move(list[from]);
      order[k] = k;
      k = from;
    }
    list[k] = std::move(held);
    order[k] = k;
  }
}

const optimizer::ValidationSchema* validation_schema_of(const QueryAnalysisOptions& options) {
  return options.schema ? &*options.schema : options.shared_schema.get();
}

// Parses the statement's text again, as it was parsed first: a reference to
// the caller's function (no copy, no allocation per analysis), which must
// outlive it.
class ParseAgain {
 public:
  ParseAgain() = default;
  template <class F>
  explicit ParseAgain(const F& parse)
      : parse_(&parse), call_([](const void* f) { return (*static_cast<const F*>(f))(); }) {}
  explicit operator bool() const { return call_ != nullptr; }
  vantrel::Result<Expression, SqlError> operator()() const { return call_(parse_); }

 private:
  const void* parse_ = nullptr;
  vantrel::Result<Expression, SqlError> (*call_)(const void*) = nullptr;
};

vantrel::Result<QueryAnalysis, SqlError> analyze_statement(Expression statement, QueryAnalysisOptions options,
                                                           AnalysisMode mode,
                                                           InlineValidation* inline_validation, bool prune_ctes,
                                                           const ComplexityGuardOptions* parse_limits,
                                                           const ParseAgain& parse_again = {},
                                                           unsigned parsed_kinds = 3);

// A source's table node points into the tree this analysis frees on return:
// the result leaves without it, so no caller can read a freed node.
void forget_tree_nodes(std::vector<ProjectionSource>& sources) {
  for (ProjectionSource& s : sources) s.table_node = nullptr;
}

void forget_tree_nodes(std::vector<ProjectionFact>& facts) {
  for (ProjectionFact& f : facts) {
    forget_tree_nodes(f.upstream);
    forget_tree_nodes(f.direct_sources);
    if (f.transform_function) {
      forget_tree_nodes(f.transform_function->column_args);
      forget_tree_nodes(f.transform_function->argument_sources);
    }
  }
}

void forget_tree_nodes(QueryAnalysis& analysis) {
  forget_tree_nodes(analysis.projections);
  for (CteFact& c : analysis.cte_facts) forget_tree_nodes(c.projections);
  for (SetOperationFact& op : analysis.set_operations)
    for (SetOperationBranch& b : op.branches) forget_tree_nodes(b.projections);
  for (ColumnUse& use : analysis.column_uses)
    for (ColumnUseReference& r : use.references) r.source.table_node = nullptr;
}

bool with_is_recursive(const Expression& statement, DialectType dialect) {
  const ast::With* with = optimizer::query_with_clause(statement);
  return with != nullptr && optimizer::with_is_recursive(*with, dialect);
}

}  // namespace

bool stage_marks_on() { return std::getenv("VARILEX_PROFILE_QUERY_ANALYSIS") != nullptr; }

void stage_mark(std::string_view stage) {
  if (stage_marks_on()) log_analysis_stage(stage);
}

vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql(std::string_view sql, QueryAnalysisOptions options,
                                                           AnalysisMode mode) {
  // One statement's many short-lived blocks come from the thread's arena.
  vantrel::StatementArena arena;
  stage_mark("start");
  // The parse's tree-limit walk looks for the nodes analysed_query asks
  // about, so that a tree with none is not walked again for them.
  WatchedKinds lambdas_and_fields{K::Lambda, K::Dot};
  auto parsed = parse_one_statement_watching(sql, options.dialect, options.guard, lambdas_and_fields);
  if (!parsed.ok()) return vantrel::make_err(parsed.error());
  stage_mark("parsed");
  const ComplexityGuardOptions parse_limits = effective_guard_options(options.guard, options.dialect);
  const DialectType dialect = options.dialect;
  const std::optional<ComplexityGuardOptions> guard = options.guard;
  auto parse = [&] { return parse_one_statement(sql, dialect, guard); };
  return analyze_statement(std::move(*parsed), std::move(options), mode, nullptr, false, &parse_limits,
                           ParseAgain(parse), lambdas_and_fields.found);
}

vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql_full(std::string_view sql, QueryAnalysisOptions options) {
  return analyze_query_sql(sql, std::move(options), AnalysisMode::Full);
}

vantrel::Result<QueryAnalysis, SqlError> analyze_query_sql_projections(std::string_view sql,
                                                                       QueryAnalysisOptions options) {
  return analyze_query_sql(sql, std::move(options), AnalysisMode::Projections);
}

vantrel::Result<QueryAnalysis, SqlError> analyze_query(Expression statement, QueryAnalysisOptions options,
                                                       AnalysisMode mode, InlineValidation* inline_validation,
                                                       bool prune_ctes) {
  vantrel::StatementArena arena;
  return analyze_statement(std::move(statement), std::move(options), mode, inline_validation,
                           prune_ctes, nullptr);
}

namespace {

// The query analysed: a bare subquery or PREPARE unwrapped, lambda
// parameters bound (`has_lambda`: whether there were any). `parsed_kinds`:
// whether the statement, as the parser built it, holds lambdas (bit 1) or
// field accesses (bit 2), 3 when not known.
vantrel::Result<Expression, SqlError> analysed_query(Expression statement, DialectType dialect, bool& has_lambda,
                                                     unsigned parsed_kinds = 3) {
  // A comment a set operation's wrapper holds around the whole statement
  // changes nothing of what it reads.
  while (statement.is(K::Annotated)) {
    Expression inner = statement.as<ast::Annotated>().this_.take();
    statement = std::move(inner);
  }
  if (statement.is(K::Subquery) && !statement.as<ast::Subquery>().alias) {
    Expression inner = statement.as<ast::Subquery>().this_.take();
    statement = std::move(inner);
  } else if (statement.is(K::Prepare)) {
    Expression inner = statement.as<ast::PrepareStatement>().statement.take();
    statement = std::move(inner);
  }
  // A pipe query reads as the nested SELECTs it means.
  if (statement.is(K::PipeOperator)) {
    if (std::optional<Expression> nested = rewrite_pipe_query(statement.as<ast::PipeOperator>()))
      statement = std::move(*nested);
  }
  if (!statement.is(K::Select) && !optimizer::is_set_operation(statement))
    return vantrel::make_err(SqlError::internal("analyze_query requires a SELECT or set operation query"));
  // One walk tells whether the tree has lambdas or field accesses (of
  // which a column named by its table's path is one); a tree the parse
  // found without either (of which this is the whole or a part) needs none.
  const unsigned found = parsed_kinds == 0 ? 0 : contains_kinds(statement, K::Lambda, K::Dot);
  if (found & 2) optimizer::resolve_table_path_columns(statement);
  // Binding rewrites only a tree with lambdas, and may make it deeper.
  has_lambda = (found & 1) != 0;
  if (has_lambda) statement = optimizer::bind_lambda_parameters(std::move(statement), dialect);
  return statement;
}

// The statement as written once more, parsed again from its text.
vantrel::Result<Expression, SqlError> written_again(const ParseAgain& parse_again, DialectType dialect) {
  auto parsed = parse_again();
  if (!parsed.ok()) return vantrel::make_err(SqlError::internal("query analysis: the statement did not parse again"));
  bool has_lambda = false;
  return analysed_query(std::move(*parsed), dialect, has_lambda);
}

// `parse_limits`: the tree limits the statement was parsed (and measured)
// within, when it comes straight from the parser; `parse_again`, if set,
// parses its text again; `parsed_kinds`, what the parse found of lambdas and
// field accesses in the tree as it hands it over (see analysed_query).
vantrel::Result<QueryAnalysis, SqlError> analyze_statement(Expression parsed, QueryAnalysisOptions options,
                                                           AnalysisMode mode,
                                                           InlineValidation* inline_validation, bool prune_ctes,
                                                           const ComplexityGuardOptions* parse_limits,
                                                           const ParseAgain& parse_again, unsigned parsed_kinds) {
  const DialectType dialect = options.dialect;
  // Each mark looks the profiling variable up itself: setting or removing
  // it takes effect at the next mark.
  auto mark = [](std::string_view stage) { stage_mark(stage); };
  bool has_lambda = false;
  auto prepared = analysed_query(std::move(parsed), dialect, has_lambda, parsed_kinds);
  if (!prepared.ok()) return vantrel::make_err(prepared.error());
  Expression statement = std::move(*prepared);

  QueryAnalysis analysis;
  if (const Expression* left = leftmost_select(statement)) analysis.leftmost_select_has_star = select_has_star(*left);
  // The column uses and star projections read the statement as written.
  // Qualification (the full mode with a schema) and star expansion rewrite
  // it; a statement that neither changes is read as written through the
  // one tree and its one scope tree. One that is rewritten is read first,
  // before it is given up to the rewrites, when its text can give it again
  // (a failed qualification falls back to it); else a copy is kept aside.
  const bool qualifies = validation_schema_of(options) != nullptr && mode == AnalysisMode::Full;
  const bool read_as_written = mode != AnalysisMode::Projections;
  const bool rewritten = read_as_written && (qualifies || any_select_has_star(statement));
  const bool read_first = rewritten && static_cast<bool>(parse_again);
  std::optional<Expression> pre_qualification;
  if (rewritten && !read_first) pre_qualification = statement;
  // The written tree (read before the rewrites, or their untouched copy) is
  // the parsed tree as it was measured, so its clauses are written without
  // measuring them again.
  const ComplexityGuardOptions* written_within = rewritten && !has_lambda ? parse_limits : nullptr;

  std::shared_ptr<const optimizer::NamespaceSchema> schema;
  AnalysisContext cx;
  cx.dialect = dialect;
  const optimizer::ValidationSchema* validation_schema = validation_schema_of(options);
  if (validation_schema) {
    schema = options.schema ? optimizer::shared_namespace_schema(*validation_schema, dialect)
                            : optimizer::shared_namespace_schema(options.shared_schema, dialect);
    SharedSchemaCaches& shared = shared_schema_caches(schema, dialect);
    cx.table_columns_cache = &shared.tables;
    cx.shared_table_index = &shared.table_index;
    cx.validation_schema = validation_schema;
    cx.validation_namespace = schema.get();
  }
  const optimizer::SchemaLookup* lookup = schema.get();

  // Either tree is the parsed one as measured, unless lambda binding
  // rewrote it.
  auto cte_facts = build_cte_facts(pre_qualification ? *pre_qualification : statement,
                                   mode != AnalysisMode::Projections, dialect, options.guard,
                                   has_lambda ? nullptr : parse_limits);
  if (!cte_facts.ok()) return vantrel::make_err(cte_facts.error());
  analysis.cte_facts = std::move(*cte_facts);
  mark("cte_facts");

  UncertainOccurrences occurrences;
  // Outlives the prebuilt scopes, whose resolvers read it.
  optimizer::NamespaceSchema empty(dialect);
  SchemaTableCache unshared_tables;
  std::shared_ptr<WrittenColumnUses> written_uses;
  if (read_first) {
    // Everything read from the written tree is read here, through a scope
    // tree that takes its CTE records over and gives them back.
    optimizer::QueryScope written = optimizer::build_query_scope_taking_ctes(statement, dialect);
    if (analysis.leftmost_select_has_star) analysis.star_projections = collect_star_projections(written, lookup, dialect);
    PrebuiltScopes prebuilt;
    collect_uncertain_occurrences(written, lookup ? *lookup : empty, dialect, occurrences, prebuilt);
    written_uses = read_written_column_uses(written, lookup, empty, dialect, prebuilt,
                                            lookup ? *cx.table_columns_cache : unshared_tables, written_within);
    forget_written_scopes(*written_uses);
    prebuilt.clear();
    optimizer::give_back_taken_ctes(written, statement);
  }

  if (qualifies) {
    // Qualification takes the statement itself; a failed one leaves it as
    // written.
    // analysed_query bound the lambda parameters (with their casts).
    auto qualified = optimizer::rewrite_statement_for_analysis(std::move(statement), *schema, dialect, options.guard,
                                                               /*lambdas_bound=*/true);
    if (qualified.ok()) {
      statement = std::move(*qualified);
    } else {
      using EK = optimizer::ResolverError::Kind;
      switch (qualified.error().kind) {
        case EK::UnknownTable:
        case EK::UnknownColumn:
        case EK::AmbiguousColumn:
        case EK::UnresolvedColumn:
          break;
        case EK::AstBudgetExceeded:
          return vantrel::make_err(
              SqlError::guard_failure(GuardCode::AstBudgetExceeded, 0, 0, 0, 0, qualified.error().message()));
        default:
          return vantrel::make_err(SqlError::internal("query analysis qualification failed: " + qualified.error().message()));
      }
      if (pre_qualification) {
        statement = *pre_qualification;
      } else {
        auto again = written_again(parse_again, dialect);
        if (!again.ok()) return vantrel::make_err(again.error());
        statement = std::move(*again);
      }
    }
  }
  if (auto expanded = expand_statement_stars(statement, lookup, dialect,
                                             effective_guard_options(options.guard, dialect).max_ast_nodes);
      !expanded.ok())
    return vantrel::make_err(std::move(expanded).error());
  mark("stars_expanded");
  // The analysis reads the types of projection items only; the validation
  // run on the same tree below reads more. The projections mode without the
  // CTEs' projections reads those of the statement's own items alone.
  if (inline_validation != nullptr) optimizer::annotate_statement_types(statement, lookup, dialect);
  else if (mode == AnalysisMode::Projections && !options.cte_projections)
    optimizer::annotate_output_types_in_tree(statement, lookup, dialect);
  else optimizer::annotate_projection_types_in_tree(statement, lookup, dialect);
  mark("types_annotated");

  // The CTE names are read from the WITH lists before the scopes may take
  // their records over.
  std::set<std::string> seen;
  collect_cte_names(statement, seen, analysis.ctes);
  const bool recursive = with_is_recursive(statement, dialect);
  // Validation reads the tree itself; without it every later stage reads
  // the WITH lists through the scopes only: the records left in the tree's
  // outermost WITH are empty.
  // The projections mode reads nothing of the subqueries of a filtering
  // clause (WHERE, ON, HAVING ...): their scopes are not built, unless a
  // table operator turns up below (see the uncertain occurrences).
  const bool projection_scopes = inline_validation == nullptr && mode == AnalysisMode::Projections;
  QueryScope root = inline_validation != nullptr
                        ? optimizer::build_query_scope_with_schema(statement, optimizer::SourceMap{}, dialect)
                        : optimizer::build_query_scope_taking_ctes(statement, dialect, projection_scopes);
  if (inline_validation != nullptr)
    inline_validation->result = validation::validate_scope_for_analysis(
        root, inline_validation->dialect, inline_validation->schema, inline_validation->options);
  mark("scope_built");
  // From here the statement as written is read only through its scopes,
  // which take its CTE records over instead of copying them.
  std::optional<QueryScope> pre_scope;
  if (pre_qualification) pre_scope = optimizer::build_query_scope_taking_ctes(*pre_qualification, dialect);
  // Inline validation comes with the projections mode only, which reads no
  // column uses: `root` stands for the written tree only as built by
  // build_query_scope_taking_ctes.
  const QueryScope* written = read_first ? nullptr : pre_scope ? &*pre_scope : read_as_written ? &root : nullptr;
  // The star projections read the statement as written; its scope tree,
  // built here for the column uses, serves them too (qualification left
  // that copy as it was).
  if (written != nullptr && analysis.leftmost_select_has_star)
    analysis.star_projections = collect_star_projections(*written, lookup, dialect);

  PrebuiltScopes prebuilt;
  // Without qualification the walk can be skipped when nothing can be
  // uncertain: one table, the schema's only one, and only its columns named.
  // The column uses read the occurrences of every clause; without them only
  // the projections' facts read any.
  if (!read_first && (mode != AnalysisMode::Projections || !occurrences_walk_skippable(root, validation_schema))) {
    const OccurrenceReach reach = read_as_written ? OccurrenceReach::EveryClause : OccurrenceReach::Projections;
    const bool met_table_operator = collect_uncertain_occurrences(
        written != nullptr ? *written : root, lookup ? *lookup : empty, dialect, occurrences, prebuilt, reach);
    if (met_table_operator && projection_scopes) {
      // The lineage of a table operator reads its input query whole: the
      // scopes of every clause are built after all, and read again.
      prebuilt.clear();
      occurrences = UncertainOccurrences{};
      optimizer::give_back_taken_ctes(root, statement);
      root = optimizer::build_query_scope_taking_ctes(statement, dialect);
      collect_uncertain_occurrences(root, lookup ? *lookup : empty, dialect, occurrences, prebuilt, reach);
    }
  }
  mark("uncertain_occurrences");

  cx.schema = lookup;
  cx.occurrences = &occurrences;
  build_scope_table(cx, root);
  // Without the qualification of the full mode the schema still decides
  // which joined source an unqualified name reads.
  cx.resolve_by_schema = mode == AnalysisMode::Projections;
  cx.fact_details = mode != AnalysisMode::Projections;
  // One layout of the whole scope tree serves the projections of every
  // scope (a CTE body keeps the CTEs before it) and the column uses.
  cx.statement_lineage = build_scope_lineage(root, dialect, lookup);
  if (cx.resolve_by_schema) {
    cx.statement_lineage->context->resolve_unqualified_by_schema();
    // The resolvers the uncertainty walk built over the scopes as they
    // stand resolve the lineage's unqualified names too.
    for (auto& [tree_scope, built] : prebuilt)
      if (built.scope == tree_scope && built.resolver && lookup != nullptr)
        cx.statement_lineage->context->lend_resolver(*tree_scope, *built.resolver);
  }
  // CTE facts on demand: only without RECURSIVE and with distinct names.
  bool on_demand = false;
  if (prune_ctes && !recursive) {
    std::set<std::string> names;
    for (const auto& f : analysis.cte_facts) names.insert(optimizer::unicode_lower(f.name));
    if (names.size() == analysis.cte_facts.size()) {
      cx.cte_names = std::move(names);
      on_demand = true;
    }
  }
  mark("nullability_context");

  analysis.is_set_operation = optimizer::is_set_operation(statement);
  analysis.projections = build_projection_facts(statement, root, cx);
  mark("projection_facts");
  if (mode == AnalysisMode::Full) {
    collect_set_operations(statement, root, cx, analysis.set_operations);
  } else {
    enrich_projection_passthrough(root, analysis.projections, cx);
    mark_where_not_null(statement, analysis.projections);
    mark("projections_enriched");
    if (mode == AnalysisMode::FullEnriched) collect_set_operations(statement, root, cx, analysis.set_operations);
  }
  const std::vector<const QueryScope*> cte_scopes = cte_fact_scopes(analysis.cte_facts, root);
  if (options.cte_projections) {
    if (on_demand) enrich_cte_facts_on_demand(analysis.cte_facts, analysis.projections, cte_scopes, cx);
    else enrich_cte_facts(analysis.cte_facts, cte_scopes, cx);
  }
  mark("cte_facts_enriched");

  if (mode != AnalysisMode::Projections) {
    std::set<std::string> keys;
    // Room for a usual statement's sources up front: a fact is large to move.
    analysis.relations.reserve(8);
    analysis.base_tables.reserve(8);
    fill_statement_cte_outputs(analysis.cte_facts, cte_scopes, lookup, dialect);
    collect_relations(root, lookup, dialect, keys, analysis.relations);
    sort_relations(analysis.relations, true);
    collect_base_tables(root, lookup, dialect, analysis.base_tables);
    sort_relations(analysis.base_tables, false);
  }
  SchemaTableCache& tables = lookup ? *cx.table_columns_cache : unshared_tables;
  if (written_uses && !place_column_uses(*written_uses, root)) {
    // Qualification changed the scopes somewhere the lineage reads the
    // written tree: that tree is had again and read whole once more.
    auto again = written_again(parse_again, dialect);
    if (!again.ok()) return vantrel::make_err(again.error());
    pre_qualification = std::move(*again);
    pre_scope = optimizer::build_query_scope_taking_ctes(*pre_qualification, dialect);
    written = &*pre_scope;
    written_uses.reset();
  }
  if (written_uses)
    analysis.column_uses = finish_column_uses(*written_uses, root, lookup, dialect, occurrences,
                                              cx.statement_lineage->context.get(), tables);
  else if (written != nullptr)
    analysis.column_uses = collect_column_uses_root(*written, root, lookup, empty, dialect, occurrences, prebuilt,
                                                    cx.statement_lineage->context.get(), tables, written_within);
  forget_tree_nodes(analysis);
  return analysis;
}

}  // namespace

CompiledQuery compile_query(std::string_view sql, const QueryAnalysisOptions& options,
                            const optimizer::ValidationSchema& validation_schema,
                            const validation::SchemaValidationOptions& validation_options, bool projections_only,
                            bool prune_ctes) {
  vantrel::StatementArena arena;
  stage_mark("compile_start");
  const AnalysisMode mode = projections_only ? AnalysisMode::Projections : AnalysisMode::Full;
  StrictParseOptions parse_options;
  parse_options.complexity_guard = validation_options.complexity_guard;
  parse_options.strict_syntax = validation_options.strict_syntax;
  parse_options.semantic = validation_options.semantic;
  StrictParseOutcome parsed = parse_sql_strict(sql, dialect_from_type(options.dialect), parse_options);
  stage_mark("compile_parsed");
  if (!std::holds_alternative<Statements>(parsed)) {
    return CompiledQuery{std::nullopt,
                         validation::validate_sql_with_schema(sql, options.dialect, validation_schema,
                                                              validation_options),
                         analyze_query_sql(sql, options, mode)};
  }
  auto& statements = std::get<Statements>(parsed);
  if (statements.size() != 1) {
    std::vector<Expression> list(statements.begin(), statements.end());
    return CompiledQuery{std::nullopt,
                         validation::validate_statement_with_schema(list, options.dialect, validation_schema,
                                                                    validation_options),
                         analyze_query_sql(sql, options, mode)};
  }
  Expression statement = std::move(statements[0]);
  std::optional<InlineValidation> inline_validation;
  if (projections_only && !validation_options.semantic && !validation_options.check_types &&
      (statement.is(K::Select) || optimizer::is_set_operation(statement)) && !any_select_has_star(statement)) {
    inline_validation.emplace();
    inline_validation->dialect = options.dialect;
    inline_validation->schema = validation_schema;
    inline_validation->options = validation_options;
  }
  const ComplexityGuardOptions parse_limits =
      effective_guard_options(parse_options.complexity_guard, options.dialect);
  // The statement is parsed again the same way when the analysis needs it
  // as written once more.
  auto parse = [&]() -> vantrel::Result<Expression, SqlError> {
    StrictParseOutcome again = parse_sql_strict(sql, dialect_from_type(options.dialect), parse_options);
    auto* list = std::get_if<Statements>(&again);
    if (list == nullptr || list->size() != 1)
      return vantrel::make_err(SqlError::internal("query analysis: the statement did not parse again"));
    return std::move((*list)[0]);
  };
  auto analysis = analyze_statement(statement, options, mode,
                                    inline_validation ? &*inline_validation : nullptr, prune_ctes && projections_only,
                                    &parse_limits, ParseAgain(parse));
  stage_mark("compile_analyzed");
  validation::ValidationResult result;
  if (inline_validation && inline_validation->result) {
    result = std::move(*inline_validation->result);
  } else {
    // The one-statement list borrows the statement and hands it back, so
    // validation reads it without a copy.
    std::vector<Expression> list;
    list.push_back(std::move(statement));
    result = validation::validate_statement_with_schema(list, options.dialect, validation_schema, validation_options);
    statement = std::move(list.front());
  }
  stage_mark("compile_validated");
  return CompiledQuery{std::move(statement), std::move(result), std::move(analysis)};
}

CompiledQuery compile_query_entry(std::string_view sql, const QueryAnalysisOptions& options,
                                  const optimizer::ValidationSchema& validation_schema,
                                  const validation::SchemaValidationOptions& validation_options,
                                  bool projections_only) {
  return compile_query(sql, options, validation_schema, validation_options, projections_only, true);
}

}  // namespace varilex::analysis

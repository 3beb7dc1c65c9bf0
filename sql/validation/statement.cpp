// The statement entry: parse, then per statement the semantic pre-pass,
// the scope walk with the DML target checks, in that order; diagnostics are
// appended as found and never sorted.
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/resolve/lambda_binding.h"
#include "sql/optimizer/schema/names.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"
#include "sql/functions/signature_registry.h"
#include "sql/validation/checks.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/validation/function_checks.h"
#include "sql/validation/type_checks.h"
#include "sql/validation/relationships.h"
#include "sql/validation/schema_run.h"
#include "sql/validation/validate.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using optimizer::unicode_lower;

// State one validation call shares across its statements. `derived` has to stay declared ahead of
// `namespace_schema` and `index`: their default initialisers read through it, and members are
// initialised in declaration order. `flags` and `catalogue` start empty and are filled in by
// validate_statement_with_schema before the first statement is checked.
struct Run {
  DialectType dialect;
  const optimizer::ValidationSchema& schema;
  const SchemaValidationOptions& options;
  bool strict;
  std::shared_ptr<SchemaRun> derived;
  const optimizer::NamespaceSchema& namespace_schema = derived->namespace_schema();
  const TableColumnIndex& index = derived->index();  // looks tables up in namespace_schema
  WalkFlags flags{};
  std::shared_ptr<const FunctionArityLookup> catalogue{};
};

// The target's columns, unless the schema lacks the table, lists none or
// lists a "*" (which accepts every name).
const TableColumns* target_columns(const ast::TableRef& table, const TableColumnIndex& index) {
  auto found = find_table_columns(table, index);
  if (!found) return nullptr;
  const TableColumns* columns = found->columns;
  if (columns->names.empty() || columns->has("*")) return nullptr;
  return columns;
}

// Looks the name up in lower case, since TableColumns stores its names that way, but reports it as
// written and points at the column itself. The caller passes columns from target_columns, so a
// table whose columns are not fully known never gets here.
void check_target_column(const ast::Identifier& column, const ast::TableRef& table, const TableColumns& columns,
                         const Run& run, Diagnostics& out) {
  if (columns.has(unicode_lower(column.name))) return;
  out.push_back(make_diagnostic(MessageId::unknown_column_in_table, run.strict, column.span,
                                {column.name, table.name.name}));
}

// Reports each column reference found in a VALUES expression, whether or not the table has such a
// column: a row being inserted has no source to read one from. In VALUES (a + 1) the walk goes
// from the sum to `a` and reports it.
void check_values_columns(const Expression& value, const Run& run, Diagnostics& out) {
  std::vector<const Expression*> stack{&value};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (const auto* column = node->get_if<ast::Column>()) {
      out.push_back(make_diagnostic(MessageId::unknown_column_in_insert_values, run.strict,
                                    column->span ? column->span : column->name.span, {column->name.name}));
      continue;
    }
    // A nested query has sources of its own, so its columns are legitimate here; scope_walk deals
    // with such queries separately.
    if (is_query(*node) || node->is(K::Subquery)) continue;
    auto children = direct_children(*node);
    // Pushed in reverse so that the leftmost child is popped first. Diagnostics are not sorted
    // later, so this order is the one the caller sees.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

// Checks the written side of an UPDATE or INSERT, which the scope walk over the statement's SELECT
// form does not compare with the target's column list. Other statements pass through without a
// finding.
void check_dml_targets(const Expression& statement, const Run& run, Diagnostics& out) {
  if (const auto* update = statement.get_if<ast::Update>()) {
    const TableColumns* columns = target_columns(update->table, run.index);
    if (!columns) return;
    // A SET target may be parsed as a column or as a bare identifier, and both lead to the same
    // check. A target of another shape is left alone.
    for (const auto& [target, value] : update->set) {
      if (const auto* column = target.get_if<ast::Column>())
        check_target_column(column->name, update->table, *columns, run, out);
      else if (const auto* id = target.get_if<ast::Identifier>())
        check_target_column(*id, update->table, *columns, run, out);
    }
  } else if (const auto* insert = statement.get_if<ast::Insert>()) {
    const TableColumns* columns = target_columns(insert->table, run.index);
    // Leaving here skips the VALUES check as well: for a table that is absent, lists no columns or
    // lists "*", neither the column list nor the rows are judged.
    if (!columns) return;
    for (const auto& column : insert->columns) check_target_column(column, insert->table, *columns, run, out);
    for (const auto& row : insert->values)
      for (const auto& value : row) check_values_columns(value, run, out);
  }
}

// The INSERT's source query, under the INSERT's own WITH when it has one.
Expression insert_source(const ast::Insert& insert) {
  // A copy, because the WITH is attached to it below and the statement's own tree must stay as
  // parsed. `inner` points into this copy, so wrappers such as parentheses are kept in the result
  // while the query inside them receives the WITH.
  Expression query = *insert.query;
  if (!insert.with) return query;
  Expression* inner = &query;
  while (inner->is(K::Subquery) || inner->is(K::Paren))
    inner = inner->is(K::Paren) ? &inner->as<ast::Paren>().this_ : &inner->as<ast::Subquery>().this_;
  if (auto* select = inner->get_if<ast::Select>()) select->with = *insert.with;
  else if (auto* u = inner->get_if<ast::Union>()) u->with = *insert.with;
  else if (auto* i = inner->get_if<ast::Intersect>()) i->with = *insert.with;
  else if (auto* e = inner->get_if<ast::Except>()) e->with = *insert.with;
  return query;
}

// Builds the scope tree from an empty source map, so the query is treated as a root that sees no
// outer tables. A null `context` means the walk collects no semantic findings or scope count for
// validate_one.
void walk_query(const Expression& query, const Run& run, Diagnostics& out, ScopeCheckContext* context,
                TypeCheckMap* type_map) {
  optimizer::QueryScope scope = optimizer::build_query_scope_with_schema(query, optimizer::SourceMap{}, run.dialect);
  validate_scope_tree(scope, {}, run.index, run.namespace_schema, run.flags, out, context, type_map);
}

// Finds the outermost queries of a statement with an explicit stack and hands each to walk_query.
// Once a query or DML statement is handled the loop does not descend into it by itself, as its
// nested queries belong to the scope tree already walked.
void scope_walk(const Expression& statement, const Run& run, Diagnostics& out, ScopeCheckContext* context,
                TypeCheckMap* type_map) {
  std::vector<const Expression*> stack{&statement};
  while (!stack.empty()) {
    const Expression* item = stack.back();
    stack.pop_back();
    // DML is walked in the shape of a SELECT so that its clauses resolve like those of a query;
    // the target checks follow, which puts their findings after the scope findings of the same
    // statement.
    if (auto select = optimizer::dml_as_select(*item)) {
      walk_query(*select, run, out, nullptr, type_map);
      check_dml_targets(*item, run, out);
      if (const auto* insert = item->get_if<ast::Insert>()) {
        // The loop looks at the children of each value, not at the value itself: for (SELECT 1)
        // given as a value, the wrapper's inner SELECT is pushed, and for 1 + (SELECT 2) the
        // subquery operand is.
        for (const auto& row : insert->values)
          for (const auto& value : row)
            for (const Expression* child : direct_children(value))
              if (child->is(K::Select) || child->is(K::Subquery)) stack.push_back(child);
        if (insert->query) walk_query(insert_source(*insert), run, out, nullptr, type_map);
      }
      continue;
    }
    if (is_query(look_through_wrappers(*item))) {
      // Only the statement itself gets the context. validate_one compares the number of scopes
      // checked with a count over the whole statement, so a query found deeper inside another
      // statement must not add to it.
      walk_query(*item, run, out, item == &statement ? context : nullptr, type_map);
      continue;
    }
    if (const auto* create = item->get_if<ast::CreateTable>()) {
      // The defining query is only pushed, so it is walked on a later turn of the loop, after the
      // clone source has been checked.
      if (create->as_select) stack.push_back(&*create->as_select);
      if (create->clone_source) check_table_reference(*create->clone_source, run.index, run.strict, out);
      continue;
    }
    if (const auto* table = item->get_if<ast::TableRef>()) check_table_reference(*table, run.index, run.strict, out);
    auto children = direct_children(*item);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

// The pseudo-tables a DML statement's clauses may name (deleted, inserted,
// excluded) stand for its target table.
void bind_pseudo_tables(Expression& statement, DialectType dialect) {
  // Rewrites qualifiers in place, so the caller must pass its own copy of the statement. For an
  // UPDATE of t, both inserted.a and deleted.a in the OUTPUT clause become references to t, which
  // the walk can then resolve.
  auto rename_output = [&](std::optional<ast::OutputClause>& output, std::vector<std::string> names,
                           const ast::Identifier& target) {
    if (!output) return;
    for (Expression& column : output->columns) optimizer::rename_column_qualifiers(column, names, target, dialect);
  };
  if (auto* del = statement.get_if<ast::Delete>()) {
    rename_output(del->output, {"deleted"}, del->table.name);
  } else if (auto* update = statement.get_if<ast::Update>()) {
    rename_output(update->output, {"inserted", "deleted"}, update->table.name);
  } else if (auto* insert = statement.get_if<ast::Insert>()) {
    if (insert->on_conflict) optimizer::rename_column_qualifiers(*insert->on_conflict, {"excluded"}, insert->table.name, dialect);
    rename_output(insert->output, {"inserted"}, insert->table.name);
  }
}

// Runs the enabled checks on one statement and appends to `out`. Findings gather in separate lists
// because they are made in another order than they are reported: SELECT checks first, then
// function checks, then the scope walk, with type and join checks at the end. A query's SELECT
// checks normally happen during the scope walk; other statements get them from
// validate_select_nodes up front.
void validate_one(const Expression& parsed, Run& run, Diagnostics& out) {
  Diagnostics statement_list, walk_list, pre_walk;
  const bool query = is_query(parsed);
  bool walked = false;
  std::size_t select_count = 0;
  if (run.options.semantic) {
    if (!query) {
      // Lambda parameters are no columns for the checks of nested SELECTs.
      const Expression bound = optimizer::contains_lambda(parsed) ? optimizer::bind_lambda_parameters(parsed, run.dialect) : parsed;
      statement_list =
          validate_select_nodes(bound, run.dialect, &run.schema, run.namespace_schema, run.flags.table_names);
    }
    // The negated flag tells this pass whether the type checks will run as well; the type checks
    // are told the same about the semantic pass further down.
    check_statement_functions(parsed, run.dialect, run.options.known_functions, run.catalogue.get(), run.strict,
                              !run.options.check_types, statement_list);
    if (query) {
      walked = true;
      std::vector<const Expression*> stack{&parsed};
      while (!stack.empty()) {
        const Expression* node = stack.back();
        stack.pop_back();
        // Counts the nodes this check answers true for. The total is compared with what the scope
        // walk reports having checked, to decide whether its findings cover the statement.
        if (check_set_operation_order_by(*node, run.dialect, pre_walk)) ++select_count;
        auto children = direct_children(*node);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
      }
    }
  }
  // Later steps rewrite the tree, so they work on a copy. Pseudo-tables are renamed and lambda
  // parameters bound before the scope walk, which would otherwise meet qualifiers and names that
  // no source provides.
  Expression statement = parsed;
  bind_pseudo_tables(statement, run.dialect);
  if (!walked || optimizer::contains_lambda(statement))
    statement = optimizer::bind_lambda_parameters(std::move(statement), run.dialect);

  std::optional<ScopeCheckContext> context;
  // Exists only for a query with semantic checks on; its presence is what later selects the merge
  // of the walk's findings.
  if (walked) {
    context.emplace();
    context->schema = &run.schema;
    context->namespace_schema = &run.namespace_schema;
  }
  TypeCheckMap type_map;
  scope_walk(statement, run, walk_list, context ? &*context : nullptr, &type_map);

  if (context) {
    Diagnostics scope_findings;
    // The walk's findings are used only if it checked as many scopes as the pre-walk counted. With
    // 3 counted and 2 checked, both partial lists are set aside and validate_select_nodes goes
    // over the whole statement instead.
    if (context->checked_scopes == select_count) {
      scope_findings = std::move(pre_walk);
      scope_findings.insert(scope_findings.end(), context->diagnostics.begin(), context->diagnostics.end());
    } else {
      scope_findings =
          validate_select_nodes(statement, run.dialect, &run.schema, run.namespace_schema, run.flags.table_names);
    }
    // At this point `statement_list` holds just the function findings of a query. They go behind
    // the SELECT findings, the order other statements already have.
    scope_findings.insert(scope_findings.end(), statement_list.begin(), statement_list.end());
    statement_list = std::move(scope_findings);
  }
  out.insert(out.end(), statement_list.begin(), statement_list.end());
  out.insert(out.end(), walk_list.begin(), walk_list.end());
  if (run.options.check_types) {
    // Needs the map the scope walk filled, and has to come before annotation so that types are
    // worked out on the tree with its aliases bound. The join check below then sees this rewritten
    // tree too.
    statement = bind_aliases(std::move(statement), type_map);
    optimizer::annotate_statement_types(statement, &run.namespace_schema, run.dialect);
    TypeCheckOptions types{run.catalogue.get(), &run.options.known_functions, &run.options.known_types,
                           !run.options.semantic};
    check_expression_types(out, statement, run.dialect, run.strict, run.index, types);
  }
  if (run.options.check_references) {
    Diagnostics joins =
        check_join_relationships(statement, run.index, run.namespace_schema, run.derived->relationships());
    out.insert(out.end(), joins.begin(), joins.end());
  }
}

}  // namespace

ValidationResult validate_statement_with_schema(const std::vector<Expression>& statements, DialectType dialect,
                                                const optimizer::ValidationSchema& schema,
                                                const SchemaValidationOptions& options) {
  // Strictness comes from the options, then the schema, then defaults to true: unset options with
  // a schema that says false give false. The schema run is obtained once here and shared by all
  // the statements.
  Run run{dialect, schema, options, options.strict.value_or(schema.strict.value_or(true)), schema_run(schema, dialect)};
  run.flags = WalkFlags{run.strict, options.check_references, options.check_types, dialect,
                        &run.derived->table_names()};
  run.catalogue = options.function_catalogue;
  // The built-in registry stands in only when the caller gave no catalogue and a check that reads
  // one is enabled.
  if (!run.catalogue && dialect == DialectType::DuckDB && (options.semantic || options.check_types))
    run.catalogue = duckdb_function_registry();
  Diagnostics out;
  // Foreign key findings concern the schema, not a statement, so they are taken once and come
  // first, even for an empty statement list.
  if (options.check_references) out = run.derived->foreign_key_findings(run.strict);
  for (const Expression& statement : statements) {
    if (!optimizer::may_hold_table_path_columns(statement)) {
      validate_one(statement, run, out);
      continue;
    }
    // Resolving table path columns changes the tree, so the caller's statement is copied, but only
    // when it may hold such columns.
    Expression resolved = statement;
    optimizer::resolve_table_path_columns(resolved);
    validate_one(resolved, run, out);
  }
  return make_result(std::move(out));
}

// Runs the reference checks on a scope tree the caller has already built, without parsing,
// semantic checks or type checks. With check_references on, scope.expression must not be null, as
// the join check dereferences it.
ValidationResult validate_scope_for_analysis(const optimizer::QueryScope& scope, DialectType dialect,
                                             const optimizer::ValidationSchema& schema,
                                             const SchemaValidationOptions& options) {
  const bool strict = options.strict.value_or(schema.strict.value_or(true));
  const std::shared_ptr<SchemaRun> derived = schema_run(schema, dialect);
  const optimizer::NamespaceSchema& names = derived->namespace_schema();
  const TableColumnIndex& index = derived->index();
  const WalkFlags flags{strict, options.check_references, false, dialect, &derived->table_names()};
  Diagnostics out;
  if (options.check_references) out = derived->foreign_key_findings(strict);
  validate_scope_tree(scope, {}, index, names, flags, out, nullptr);
  if (options.check_references) {
    Diagnostics joins = check_join_relationships(*scope.expression, index, names, derived->relationships());
    out.insert(out.end(), joins.begin(), joins.end());
  }
  return make_result(std::move(out));
}

ValidationResult validate_sql_with_schema(std::string_view sql, DialectType dialect,
                                          const optimizer::ValidationSchema& schema,
                                          const SchemaValidationOptions& options) {
  StrictParseOptions parse_options;
  parse_options.complexity_guard = options.complexity_guard;
  parse_options.strict_syntax = options.strict_syntax;
  parse_options.semantic = options.semantic;
  StrictParseOutcome parsed = parse_sql_strict(sql, dialect_from_type(dialect), parse_options);
  // A parse failure ends validation with this single error; no schema check runs, since there is
  // no tree to check.
  if (auto* failure = std::get_if<StrictParseDiagnostic>(&parsed)) {
    ValidationDiagnostic d;
    d.message = failure->message;
    d.code = failure->code;
    d.severity = DiagnosticSeverity::Error;
    // The position is copied only when both line and column are present; otherwise all four
    // position fields keep their defaults.
    if (failure->line && failure->column) {
      d.line = failure->line;
      d.column = failure->column;
      d.start = failure->start;
      d.end = failure->end;
    }
    return make_result({std::move(d)});
  }
  return validate_statement_with_schema(std::get<Statements>(parsed), dialect, schema, options);
}

}  // namespace varilex::validation

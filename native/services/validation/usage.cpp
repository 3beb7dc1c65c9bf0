/*
 * Answers a JSON request with the columns that a valid query's clauses use. The request is read
 * into a record, its dialect is resolved and its SQL is validated against its schema; only then is
 * the SQL parsed and a scope tree built for each statement. One recursive walk goes down each tree
 * and appends to a single vector shared by all statements. Repeated uses are dropped at the end,
 * while the JSON is written, so the walk itself need not look for them.
 */
#include "native/services/validation/usage.h"

#include <set>
#include <tuple>

#include "native/services/validation/service.h"
#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/core/error.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/support/input_limits.h"
#include "sql/support/json/writer.h"
#include "sql/traversal/walk.h"
#include "sql/validation/validate.h"

namespace vantrel::validation {

namespace opt = varilex::optimizer;
namespace ast = varilex::ast;
using varilex::Expression;

Result<UsageRequest, std::string> read_usage_request(std::string_view text) {
  return json::read_record<UsageRequest>(text);
}

namespace {

// A USING column has no table qualifier, so every source of the scope that lists the name gets a
// use of its own: with USING (id) over two tables that both have id, two uses are added. The
// comparison is exact, byte for byte, against the identifier's display form.
void using_uses(opt::Resolver& resolver, const ast::Identifier& id, std::vector<ClauseColumnUse>& out) {
  const std::string name = display_identifier(id);
  for (const auto& [key, source] : resolver.scope().sources) {
    auto columns = resolver.source_columns(key);
    // A source whose columns cannot be told is passed over; it does not fail the request.
    if (!columns.ok()) continue;
    bool listed = false;
    for (const std::string& c : columns.value()) listed = listed || c == name;
    if (!listed) continue;
    ClauseColumnUse use;
    use.context = "join_using";
    use.expression_sql = std::make_shared<const std::string>(name);
    name_use_source(use, key, source);
    use.column = name;
    out.push_back(std::move(use));
  }
}

// An absent position is written as null, so each use has the same set of keys.
void write_optional(json::Writer& w, const std::optional<std::uint64_t>& v) {
  if (v)
    w.u64(*v);
  else
    w.null();
}

}  // namespace

void clause_column_uses(const opt::QueryScope& scope, const opt::NamespaceSchema& schema,
                        std::vector<ClauseColumnUse>& out) {
  // The resolver is built for this scope alone; each child scope gets its own in the recursive
  // call, so names are looked up among the sources of the scope that holds them.
  opt::Resolver resolver(scope, schema, false);
  // A scope that is not a plain SELECT, such as a set operation, has no clauses to read here, but
  // its child scopes are still walked below.
  if (const auto* select = scope.expression->get_if<ast::Select>()) {
    for (const ast::Join& join : select->joins) {
      if (join.on) resolve_clause_column(resolver, *join.on, "join_on", out);
      if (join.match_condition) resolve_clause_column(resolver, *join.match_condition, "join_match_condition", out);
      for (const ast::Identifier& id : join.using_) using_uses(resolver, id, out);
    }
    if (select->where_clause) resolve_clause_column(resolver, select->where_clause->this_, "where", out);
    if (select->group_by)
      for (const Expression& e : select->group_by->expressions) resolve_clause_column(resolver, e, "group_by", out);
    if (select->having) resolve_clause_column(resolver, select->having->this_, "having", out);
    if (select->qualify) resolve_clause_column(resolver, select->qualify->this_, "qualify", out);
    if (select->order_by)
      for (const ast::Ordered& o : select->order_by->expressions) resolve_clause_column(resolver, o.this_, "order_by", out);
    for (const Expression& item : select->expressions) {
      // A window function may sit deep inside a select item, as in 1 + SUM(x) OVER (PARTITION BY
      // y), so the whole expression is searched and not just its top node.
      varilex::DfsIter it(item);
      while (const Expression* node = it.next()) {
        const auto* window = node->get_if<ast::WindowFunction>();
        if (window == nullptr) continue;
        for (const Expression& e : window->over.partition_by)
          resolve_clause_column(resolver, e, "window_partition_by", out);
        for (const ast::Ordered& o : window->over.order_by)
          resolve_clause_column(resolver, o.this_, "window_order_by", out);
      }
    }
  }
  for (const auto* children : {&scope.cte_scopes, &scope.subquery_scopes, &scope.derived_table_scopes,
                               &scope.lateral_scopes, &scope.set_operand_scopes})
    for (const opt::QueryScope& child : *children) clause_column_uses(child, schema, out);
}

Result<std::string, std::string> analyze_sql_uses_json_impl(std::string_view request_json) {
  auto request = read_usage_request(request_json);
  if (!request.ok()) return make_err(std::move(request.error()));
  const UsageRequest& r = request.value();
  auto dialect = resolve_dialect(r.dialect);
  if (!dialect.ok()) return make_err(std::move(dialect.error()));
  std::vector<ClauseColumnUse> uses;
  const auto validation = varilex::validation::validate_sql_with_schema(r.sql, dialect.value(), r.schema, {});
  // A query that does not validate is not an error here: it is answered with an empty uses array.
  // Only an unreadable request, an unknown dialect, a parse failure or an oversized answer returns
  // an error.
  if (validation.valid) {
    auto statements = varilex::parse_sql(varilex::dialect_from_type(dialect.value()), r.sql);
    if (!statements.ok()) {
      return make_err(varilex::to_string(statements.error()));
    }
    const opt::NamespaceSchema schema = opt::build_namespace_schema(r.schema, dialect.value());
    for (const Expression& statement : statements.value())
      clause_column_uses(opt::build_query_scope_no_schema(statement, dialect.value()), schema, uses);
  }
  // The first use of each (context, expression, source, column, start) stays.
  std::set<std::tuple<std::string_view, std::string_view, std::string_view, std::string_view,
                      std::optional<std::uint64_t>>>
      seen;
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  w.begin_object().key("uses").begin_array();
  // Each use repeats the SQL of its whole clause, so the answer grows with
  // the square of a clause: past the input limit it is refused, not built.
  std::uint64_t repeated = 0;
  for (const ClauseColumnUse& u : uses) {
    // The set holds views into the strings of uses, so that vector must not change while seen is
    // alive. As start is part of the key, the same column at two places in one clause gives two
    // entries.
    if (!seen.emplace(u.context, *u.expression_sql, u.source_name, u.column, u.start).second) continue;
    // Counted after the duplicate check, so only uses that are written add up: 100 distinct uses
    // in a 5,000-byte clause count as 500,000 bytes.
    repeated += u.expression_sql->size();
    if (repeated > kMaxInputBytes)
      return make_err("the uses would repeat the SQL of their clauses in more than " + std::to_string(kMaxInputBytes) +
                      " bytes (the input limit): the clauses are too long for an answer of uses");
    w.begin_object();
    w.key("context").string(u.context);
    w.key("expressionSql").string(*u.expression_sql);
    w.key("sourceName").string(u.source_name);
    w.key("sourceAlias").string(u.source_alias);
    w.key("column").string(u.column);
    w.key("confidence").string("high");
    w.key("start");
    write_optional(w, u.start);
    w.key("end");
    write_optional(w, u.end);
    w.key("line");
    write_optional(w, u.line);
    w.key("columnOffset");
    write_optional(w, u.column_offset);
    w.end_object();
  }
  w.end_array().end_object();
  return out;
}

}  // namespace vantrel::validation

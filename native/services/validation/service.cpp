/*
 * Validates SQL against a schema and adds checks of column names in QUALIFY and JOIN USING. The
 * library's validation comes first; if it passes and the text mentions either word, the statements
 * are parsed, their query scopes are built and walked, and unknown names are appended as errors.
 * Validity is then settled again from the full list. The JSON entry points wrap this for one
 * request or for a batch run on the worker pool. Invalid SQL found by validation is a normal
 * result, whereas an unreadable request or unknown dialect is an error.
 */
#include "native/services/validation/service.h"

#include <unordered_set>

#include "native/services/validation/column_lookups.h"
#include "native/services/validation/identifiers.h"
#include "sql/ast/records.h"
#include "sql/core/error.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"
#include "sql/traversal/walk.h"
#include "sql/validation/validate.h"

namespace vantrel::validation {

namespace opt = varilex::optimizer;
namespace ast = varilex::ast;
using varilex::DialectType;
using varilex::Expression;
using varilex::validation::DiagnosticSeverity;

namespace {

constexpr std::string_view kOwnCode = "E201";

// Error severity matters here: settle_validity then marks the result invalid. Without a span the
// diagnostic carries no position.
ValidationDiagnostic own_diagnostic(std::string message, const std::optional<varilex::Span>& span) {
  ValidationDiagnostic d;
  d.message = std::move(message);
  d.severity = DiagnosticSeverity::Error;
  d.code = kOwnCode;
  if (span) d.set_position(*span);
  return d;
}

// Checks one scope and then its children, appending to out. Scopes whose expression is not a
// SELECT are only passed through to their children.
void qualify_using_into(const opt::QueryScope& scope, const opt::NamespaceSchema& schema,
                        std::vector<ValidationDiagnostic>& out) {
  opt::Resolver resolver(scope, schema, false);
  if (const auto* select = scope.expression->get_if<ast::Select>()) {
    if (select->qualify) {
      // Lower-cased names of the select list, since QUALIFY may refer to them. With ROW_NUMBER()
      // OVER (...) AS Rn, the set holds "rn", so QUALIFY rn = 1 passes without asking the sources.
      std::unordered_set<std::string> outputs;
      for (const Expression& e : select->expressions) {
        if (const auto* c = e.get_if<ast::Column>())
          outputs.insert(opt::unicode_lower(display_identifier(c->name)));
        else if (const auto* a = e.get_if<ast::Alias>())
          outputs.insert(opt::unicode_lower(display_identifier(a->alias)));
      }
      varilex::DfsIter it(select->qualify->this_);
      while (const Expression* node = it.next()) {
        const auto* column = node->get_if<ast::Column>();
        if (column == nullptr) continue;
        const std::string name = display_identifier(column->name);
        bool known = false;
        // A qualified column is looked up in the named source alone; an output of the same name
        // does not make it known.
        if (column->table) {
          known = source_provides_column(resolver, display_identifier(*column->table), name);
        } else if (outputs.contains(opt::unicode_lower(name))) {
          known = true;
        } else {
          // An unqualified name that is no output is accepted as soon as one source provides it.
          for (const auto& source : scope.sources)
            if (source_provides_column(resolver, source.first, name)) {
              known = true;
              break;
            }
        }
        if (!known)
          out.push_back(own_diagnostic("Unknown column '" + name + "' in QUALIFY",
                                       column->span ? column->span : column->name.span));
      }
    }
    for (const ast::Join& join : select->joins) {
      for (const ast::Identifier& id : join.using_) {
        const std::string name = display_identifier(id);
        // Every source of the scope counts, not only the two sides.
        std::size_t providers = 0;
        for (const auto& source : scope.sources)
          if (source_provides_column(resolver, source.first, name)) ++providers;
        // USING needs the column on both sides: for a JOIN b USING (id), id in both gives 2 and
        // passes, while id in a alone gives 1 and is reported.
        if (providers < 2) out.push_back(own_diagnostic("Unknown column '" + name + "' in JOIN USING", std::nullopt));
      }
    }
  }
  // Nested queries are separate scopes with their own sources, so each is checked against those.
  for (const auto* children : {&scope.cte_scopes, &scope.subquery_scopes, &scope.derived_table_scopes,
                               &scope.lateral_scopes, &scope.set_operand_scopes})
    for (const opt::QueryScope& child : *children) qualify_using_into(child, schema, out);
}

// Tells whether this very node is a SELECT with something to check; nested queries are left to the
// caller's walk.
bool has_qualify_or_using(const Expression& node) {
  const auto* select = node.get_if<ast::Select>();
  if (select == nullptr) return false;
  if (select->qualify) return true;
  for (const ast::Join& join : select->joins)
    if (!join.using_.empty()) return true;
  return false;
}

}  // namespace

// A cheap text test that spares most queries a second parse. It may hit too often, as "housing"
// contains "using", which costs only the extra work; a miss would skip the checks.
bool mentions_using_or_qualify(std::string_view sql) {
  auto contains = [&](std::string_view word) {
    if (sql.size() < word.size()) return false;
    for (std::size_t i = 0; i + word.size() <= sql.size(); ++i) {
      // Only the SQL side is lowered, so the words passed in must be lower case.
      std::size_t k = 0;
      while (k < word.size() && ascii::to_lower(sql[i + k]) == word[k]) ++k;
      if (k == word.size()) return true;
    }
    return false;
  };
  return contains("using") || contains("qualify");
}

std::vector<ValidationDiagnostic> qualify_using_diagnostics(const opt::QueryScope& scope,
                                                            const opt::NamespaceSchema& schema) {
  std::vector<ValidationDiagnostic> out;
  qualify_using_into(scope, schema, out);
  return out;
}

Result<DialectType, std::string> resolve_dialect(std::string_view name) {
  auto dialect = varilex::parse_dialect_type(name);
  if (dialect.ok()) return dialect.value();
  return make_err("unsupported Varilex dialect '" + std::string(name) + "': " + varilex::to_string(dialect.error()));
}

// Recomputes the flag from scratch, ignoring its earlier value; an empty list or one of warnings
// alone is valid. Call it after appending diagnostics.
void settle_validity(ValidationResult& result) {
  result.valid = true;
  for (const ValidationDiagnostic& d : result.errors)
    if (d.severity != DiagnosticSeverity::Warning) result.valid = false;
}

void write_validation_result(std::string& out, const ValidationResult& result) {
  out += varilex::validation::result_json(result);
}

// Requires a non-null schema, which is dereferenced on either path.
Result<ValidationResult, std::string> validate_request(const ValidationRequest& request) {
  auto dialect = resolve_dialect(request.dialect);
  if (!dialect.ok()) return make_err(std::move(dialect.error()));
  // This path hands the whole request to the identifier normalisation and returns its result; the
  // steps below do not run.
  if (request.quoted_ignore_case) {
    NormalizationSettings settings{request.options, true, dialect.value()};
    return normalize_sql_identifiers(settings, request.sql, *request.schema, nullptr);
  }
  ValidationResult result =
      varilex::validation::validate_sql_with_schema(request.sql, dialect.value(), *request.schema, request.options);
  // Results that are already invalid are returned as they are, so the extra checks run only on SQL
  // that passed.
  if (!result.valid || !mentions_using_or_qualify(request.sql)) return result;
  const varilex::Dialect handle = varilex::dialect_from_type(dialect.value());
  // Parses under the request's own guard limits. A failure here is returned as an error, not as a
  // diagnostic.
  auto statements = varilex::parse_sql_with_options(handle, request.sql, request.options.complexity_guard);
  if (!statements.ok()) return make_err(varilex::to_string(statements.error()));
  const opt::NamespaceSchema schema = opt::build_namespace_schema(*request.schema, dialect.value());
  for (const Expression& statement : statements.value()) {
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next()) {
      if (!has_qualify_or_using(*node)) continue;
      // Built from the whole statement, not from the node found, because the recursion reaches
      // nested queries by itself.
      const opt::QueryScope scope = opt::build_query_scope_no_schema(statement, dialect.value());
      qualify_using_into(scope, schema, result.errors);
      // One hit is enough; going on would check the same statement again and repeat its
      // diagnostics.
      break;
    }
  }
  settle_validity(result);
  return result;
}

// Adds the same checks to a result the caller already has. Pass the parsed statement to avoid
// another parse; with null, the text is parsed here and each of its statements is checked.
Result<ValidationResult, std::string> validate_analysis_query(ValidationResult result, std::string_view sql,
                                                               const ValidationSchema& schema, DialectType dialect,
                                                               const Expression* statement) {
  if (!result.valid || !mentions_using_or_qualify(sql)) return result;
  const opt::NamespaceSchema ns = opt::build_namespace_schema(schema, dialect);
  if (statement != nullptr) {
    qualify_using_into(opt::build_query_scope_no_schema(*statement, dialect), ns, result.errors);
  } else {
    auto statements = varilex::parse_sql(varilex::dialect_from_type(dialect), sql);
    if (!statements.ok()) return make_err(varilex::to_string(statements.error()));
    for (const Expression& s : statements.value()) qualify_using_into(opt::build_query_scope_no_schema(s, dialect), ns, result.errors);
  }
  settle_validity(result);
  return result;
}

Result<std::string, std::string> validate_sql_with_schema_json_impl(std::string_view request_json) {
  auto request = read_validation_request(request_json);
  if (!request.ok()) return make_err(std::move(request.error()));
  auto result = validate_request(request.value());
  if (!result.ok()) return make_err(std::move(result.error()));
  std::string out;
  out.reserve(128);
  write_validation_result(out, result.value());
  return out;
}

Result<std::string, std::string> validate_sql_with_schemas_json_impl(std::string_view request_json) {
  auto requests = read_validation_requests(request_json);
  if (!requests.ok()) return make_err(std::move(requests.error()));
  const std::vector<ValidationRequest>& items = requests.value();
  // An empty batch is answered without involving the pool.
  if (items.empty()) return std::string("[]");
  // Each result is written on the pool beside its validation; the caller
  // only joins the texts.
  auto results = parallel_map<std::string, std::string>(items.size(), [&](std::size_t i) -> Result<std::string, std::string> {
    // Workers only read the requests, whose schemas may be shared between items, and each writes
    // to its own string.
    auto result = validate_request(items[i]);
    if (!result.ok()) return make_err(std::move(result.error()));
    std::string text;
    write_validation_result(text, result.value());
    return text;
  });
  // An error replaces the whole answer; no partial array is returned.
  if (!results.ok()) return make_err(std::move(results.error()));
  return json::join_json_array(results.value());
}

}  // namespace vantrel::validation

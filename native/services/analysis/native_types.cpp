/*
 * Recovers output column types in two steps. native_type_candidate parses the request's SQL and
 * hands out the statement only when its dialect, schema and syntax tree pass a series of checks.
 * apply_native_types then takes that statement with the finished general analysis, infers types
 * per template and writes them over the general ones. The second step reads the request's schema
 * without testing for it, so it relies on the first having found one. It also expects `results` to
 * run parallel to `templates`. A refusal in either step leaves the general types in place.
 */
#include "native/services/analysis/native_types.h"

#include <unordered_map>

#include "native/services/validation/projection_types.h"
#include "native/services/validation/service.h"
#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"

namespace vantrel::analysis {

namespace {

using varilex::DialectType;
using varilex::Expression;
using varilex::ExpressionKind;
using varilex::optimizer::ascii_lower;
using varilex::optimizer::ascii_upper;
using K = ExpressionKind;
namespace ast = varilex::ast;

// Peels nested aliases and parentheses in any order, so `((a)) AS b` yields the column `a`. The
// result refers into `e` and must not outlive it.
const Expression& through_wrappers(const Expression& e) {
  const Expression* x = &e;
  while (x->is(K::Alias) || x->is(K::Paren))
    x = x->is(K::Alias) ? &x->as<ast::Alias>().this_ : &x->as<ast::Paren>().this_;
  return *x;
}

// Searches the whole tree, so a query buried in a function argument counts as much as a bare
// scalar subquery.
bool contains_query(const Expression& e) {
  varilex::DfsIter it(e);
  while (const Expression* n = it.next())
    if (n->is(K::Select) || n->is(K::Union) || n->is(K::Intersect) || n->is(K::Except)) return true;
  return false;
}

// A FROM item or join target the annotator types: a plain table (no time
// travel, sample or change clause) or a derived table.
bool supported_source(const Expression& item) {
  const Expression& x = through_wrappers(item);
  if (x.is(K::Table)) {
    const auto& t = x.as<ast::TableRef>();
    return !t.when && !t.table_sample && !t.changes && !t.version;
  }
  return x.is(K::Subquery);
}

// An allow list: a join kind that isn't named here sends the query to the general path, including
// kinds added to the enum later.
bool supported_join(ast::JoinKind kind) {
  using J = ast::JoinKind;
  switch (kind) {
    case J::Inner:
    case J::Left:
    case J::Right:
    case J::Full:
    case J::Cross:
    case J::AsOf:
    case J::AsOfLeft:
    case J::AsOfRight:
    case J::Lateral:
    case J::LeftLateral:
    case J::Implicit:
      return true;
    default:
      return false;
  }
}

// A star may be its own node or a column named `*`. Only the top of each projection is examined,
// below aliases and parentheses, so the star in `COUNT(*)` doesn't count.
bool has_star(const ast::Select& select) {
  for (const Expression& p : select.expressions) {
    const Expression& x = through_wrappers(p);
    if (x.is(K::Star)) return true;
    if (x.is(K::Column) && through_wrappers(x).as<ast::Column>().name.name == "*") return true;
  }
  return false;
}

// Checks one SELECT on its own. A missing FROM is fine, so `SELECT 1` passes. Subqueries are
// refused here only inside projections; one in a WHERE clause is judged when shape_ok reaches its
// SELECT.
bool select_shape_ok(const ast::Select& s, DialectType dialect) {
  if (s.with && varilex::optimizer::with_is_recursive(*s.with, dialect)) return false;
  if (s.from)
    for (const Expression& item : s.from->expressions)
      if (!supported_source(item)) return false;
  for (const ast::Join& j : s.joins)
    if (!supported_join(j.kind) || !supported_source(j.this_)) return false;
  if (!s.lateral_views.empty()) return false;
  for (const Expression& p : s.expressions)
    if (contains_query(p)) return false;
  // A star is typed by the general path, whose analysis expands it.
  return !has_star(s);
}

// The walk covers the full statement, so CTE bodies, derived tables and UNION branches must each
// meet the same conditions as the outer SELECT. One unsupported node anywhere rejects the whole
// query.
bool shape_ok(const Expression& statement, DialectType dialect) {
  varilex::DfsIter it(statement);
  while (const Expression* n = it.next()) {
    if (n->is(K::Intersect) || n->is(K::Except) || n->is(K::Pivot) || n->is(K::Unpivot) || n->is(K::Values))
      return false;
    if (n->is(K::Select) && !select_shape_ok(n->as<ast::Select>(), dialect)) return false;
  }
  return true;
}

// Snowflake folds unquoted names to upper case; a quoted name in another
// case is a different name, which the annotator's schema lookup does not keep.
bool quoted_names_upper(const Expression& statement) {
  // A quoted `"Id"` differs from its folded form `ID` and rejects the query, while `"ID"` and an
  // unquoted `Id` both pass.
  auto differs = [](const ast::Identifier& id) { return id.quoted && id.name != ascii_upper(id.name); };
  varilex::DfsIter it(statement);
  while (const Expression* n = it.next()) {
    if (n->is(K::Column)) {
      const auto& c = n->as<ast::Column>();
      if (differs(c.name) || (c.table && differs(*c.table))) return false;
    } else if (n->is(K::Alias)) {
      if (differs(n->as<ast::Alias>().alias)) return false;
    } else if (n->is(K::Table)) {
      const auto& t = n->as<ast::TableRef>();
      if (differs(t.name) || (t.alias && differs(*t.alias))) return false;
    } else if (n->is(K::Subquery)) {
      const auto& q = n->as<ast::Subquery>();
      if (q.alias && differs(*q.alias)) return false;
    }
  }
  return true;
}

// No type: absent, empty, UNKNOWN, or the marker of a NULL literal.
std::optional<std::string> normalize_recovered_type(const validation::TypeText& type) {
  if (!type || type->empty() || *type == "UNKNOWN" || *type == validation::kNullTypeMarker) return std::nullopt;
  return *type;
}

}  // namespace

NativeCandidate native_type_candidate(const AnalysisRequest& request, DialectType dialect,
                                      const std::vector<const ProjectOptions*>& templates) {
  NativeCandidate out;
  // An absent strict flag counts as false, so a schema without it qualifies only through the
  // binding schema.
  if (!request.schema || !(request.binding_schema || request.schema->strict.value_or(false))) return out;
  // One template that asks for neither option is enough to keep the whole request off this path,
  // because the candidate is shared by all templates.
  for (const ProjectOptions* t : templates)
    if (!t->recover_cte_facts && !t->rich_type_inference) return out;
  if (dialect != DialectType::Snowflake && dialect != DialectType::DuckDB) return out;
  varilex::ComplexityGuardOptions limits;
  limits.max_function_call_depth = 128;
  auto parsed = varilex::parse_sql_for_dialect_type(request.sql, dialect, limits);
  // A parse failure isn't reported from here; it only means no candidate. The same goes for text
  // holding no statement or more than one.
  if (!parsed.ok() || parsed.value().size() != 1) return out;
  Expression& statement = parsed.value()[0];
  if (dialect == DialectType::Snowflake && !quoted_names_upper(statement)) return out;
  if (!statement.is(K::Select) && !statement.is(K::Union)) return out;
  if (statement.is(K::Select)) {
    const auto& select = statement.as<ast::Select>();
    // `SELECT * FROM (SELECT a FROM t)` sets full_mode, `SELECT * FROM t` doesn't, and neither
    // gets a statement. With a WITH clause the star query goes on to shape_ok instead, which
    // rejects it with full_mode still false.
    if (!select.with && has_star(select)) {
      out.full_mode = select.from && select.from->expressions.size() == 1 && select.joins.empty() &&
                      through_wrappers(select.from->expressions[0]).is(K::Subquery);
      return out;
    }
  }
  if (shape_ok(statement, dialect)) out.statement = std::move(statement);
  return out;
}

bool apply_native_types(const Expression& statement, const AnalysisRequest& request, DialectType dialect,
                        const varilex::analysis::QueryAnalysis& analysis,
                        const std::vector<const ProjectOptions*>& templates, std::vector<ProjectAnalysis*>& results) {
  // These checks don't depend on the template, so they run once, before any inference.
  for (const varilex::analysis::ProjectionFact& p : analysis.projections) {
    if (!p.name || p.is_star) return false;
    for (const varilex::analysis::ProjectionSource& s : p.upstream)
      if (s.confidence != varilex::analysis::ReferenceConfidence::Resolved) return false;
  }
  std::vector<validation::KnownRelation> relations;
  for (const auto& table : request.schema->tables) {
    validation::KnownRelation& r = relations.emplace_back();
    r.name = ascii_lower(table.name);
    for (const auto& c : table.columns) r.columns.emplace_back(c.name, c.type);
  }
  // New types are collected here first. Writing them straight into `results` would leave earlier
  // templates changed when a later one fails to line up.
  std::vector<std::vector<std::optional<std::string>>> typed(templates.size());
  for (std::size_t i = 0; i < templates.size(); ++i) {
    const ProjectAnalysis& general = *results[i];
    // Declared function return types belong to the template, so the same statement is inferred
    // again for each one.
    std::unordered_map<std::string, std::string> returns(templates[i]->function_return_types.begin(),
                                                         templates[i]->function_return_types.end());
    validation::InferredRelation inferred =
        validation::infer_relation_columns(statement, relations, returns, dialect);
    if (inferred.columns.size() != general.columns.size()) return false;
    for (std::size_t c = 0; c < inferred.columns.size(); ++c) {
      // Columns are paired by position and their names must agree apart from ASCII case: `id`
      // matches `ID`, but the same names in another order fail.
      if (!varilex::optimizer::ascii_iequals(inferred.columns[c].name, general.columns[c].name)) return false;
      typed[i].push_back(normalize_recovered_type(inferred.columns[c].type));
    }
  }
  for (std::size_t i = 0; i < templates.size(); ++i) {
    ProjectAnalysis& a = *results[i];
    a.native_types = true;
    // Drops the general analysis's verdict, which was about the types being replaced. The loop
    // below sets the flag again if a column ends up without a type.
    a.types_inconclusive = false;
    for (std::size_t c = 0; c < a.columns.size(); ++c) {
      a.columns[c].type = std::move(typed[i][c]);
      if (!a.columns[c].type) a.types_inconclusive = true;
    }
  }
  return true;
}

}  // namespace vantrel::analysis

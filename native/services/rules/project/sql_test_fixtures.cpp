/*
 * Works out which SQL tests feed a model nothing but empty mocks, and keeps them from counting
 * toward its required number of tests. prepare_sql_test_facts marks the tests and stores a count
 * on each model; check_test_minimum subtracts that count, so the facts must be prepared first. The
 * judgement leans one way: a fixture that does not parse, or whose shape is not recognized, is
 * treated as not empty, and its test keeps counting. The `allowed_tests` option of VNTRTEST203
 * exempts tests from the subtraction.
 */
#include "native/services/rules/project/sql_test_fixtures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/scopes.h"
#include "native/services/rules/project/rule_options.h"
#include "native/services/rules/project/test_minimums.h"
#include "native/services/rules/rules_sql.h"
#include "native/services/sqltest/test_scan.h"
#include "sql/ast/records.h"
#include "sql/support/json/value.h"
#include "sql/traversal/walk.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;
using varilex::ExpressionKind;

namespace {

// The nodes a plain fixture is written with. The tree has a kind of its own
// for most functions, so a fixture counts as calling a function when any
// node falls outside this set: a fixture that cannot be judged is not empty.
bool is_call_free_kind(ExpressionKind k) {
  using K = ExpressionKind;
  // Union, Intersect and Except are absent, so a nested set operation counts as a call too. So
  // does a kind added to the tree later, through the default branch.
  switch (k) {
    case K::Literal: case K::Boolean: case K::Null: case K::Identifier: case K::Column: case K::Table:
    case K::Star: case K::Alias: case K::Paren: case K::Cast: case K::TryCast: case K::DataType:
    case K::And: case K::Or: case K::Not: case K::Neg: case K::Add: case K::Sub: case K::Mul: case K::Div:
    case K::Mod: case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: case K::Is:
    case K::IsNull: case K::In: case K::Between: case K::Like: case K::ILike: case K::Concat: case K::DPipe:
    case K::Case: case K::Tuple: case K::Interval: case K::TableAlias: case K::From: case K::Join:
    case K::Where: case K::GroupBy: case K::Having: case K::OrderBy: case K::Ordered: case K::Limit:
    case K::Offset: case K::Qualify: case K::Fetch: case K::Select: case K::Subquery: case K::Values:
      return true;
    default:
      return false;
  }
}

bool calls_a_function(const Expression& root) {
  varilex::DfsIter walk(root);
  while (const Expression* node = walk.next())
    if (!is_call_free_kind(node->kind())) return true;
  return false;
}

template <class Range>
bool any_call(const Range& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const Expression& e) { return calls_a_function(e); });
}

// Reads a numeric literal, with or without parentheses: `(0)` gives 0. A cast or an arithmetic
// expression gives nothing, since no evaluation is done.
std::optional<double> number_value(const Expression& e) {
  const auto* lit = strip_parens(e).get_if<ast::Literal>();
  const auto* n = lit ? lit->get_if<ast::Literal::Number>() : nullptr;
  if (!n) return std::nullopt;
  double value = 0;
  const char* end = n->value.data() + n->value.size();
  auto [at, ec] = std::from_chars(n->value.data(), end, value);
  // The whole text must be consumed and fit a double; otherwise there is no value, rather than one
  // read from a leading part.
  if (ec != std::errc() || at != end) return std::nullopt;
  return value;
}

bool has_grouping(const ast::Select& s) {
  // The `all` flag is tested apart from the expression list, so a grouping that lists no
  // expressions is still noticed.
  return s.group_by && (s.group_by->all.value_or(false) || !s.group_by->expressions.empty());
}

bool order_calls_a_function(const ast::Select& s) {
  if (!s.order_by) return false;
  for (const ast::Ordered& o : s.order_by->expressions)
    if (calls_a_function(o.this_)) return true;
  return false;
}

bool false_by_construction(const Expression& condition) {
  const Expression& c = strip_parens(condition);
  if (const auto* b = c.get_if<ast::BooleanLiteral>()) return !b->value;
  // `1 = 0` compares 1 with 0 and is false by construction; `1 = 1` and `a = 0` are not. Other
  // comparisons, such as `1 > 2`, are not judged. The kind test also has to precede the cast
  // below, whose result is used without a null check.
  if (c.kind() != ExpressionKind::Eq) return false;
  const auto* op = c.get_if<ast::BinaryOp>();
  auto left = number_value(op->left);
  auto right = number_value(op->right);
  return left && right && !(*left == *right);
}

bool empty_by_construction(const Expression& query) {
  const auto* s = query.get_if<ast::Select>();
  if (!s || s->with) return false;
  // A zero limit settles the question before the other clauses are looked at, because it removes
  // even the single row an aggregate returns. `LIMIT 5` falls through to the WHERE test.
  if (s->limit) {
    auto count = number_value(s->limit->this_);
    if (count && *count == 0) return true;
  }
  // A false WHERE alone does not prove zero rows: `SELECT COUNT(*) FROM t WHERE FALSE` returns
  // one. Calls, HAVING and grouping therefore end the judgement as not empty.
  if (s->having || !s->where_clause || has_grouping(*s) || calls_a_function(query)) return false;
  return false_by_construction(s->where_clause->this_) && !order_calls_a_function(*s);
}

// The single unnamed argument of a __ref call as text: an identifier's name
// or a quoted string's contents.
std::optional<std::string> ref_argument(const Expression& item) {
  if (dependency_call_name(item) != "__ref") return std::nullopt;
  const Expression* at = &item;
  while (const auto* alias = at->get_if<ast::Alias>()) at = &alias->this_;
  const auto* call = at->get_if<ast::Function>();
  if (!call || call->args.size() != 1) return std::nullopt;
  const Expression& arg = strip_parens(call->args.front());
  // A qualified column such as `a.b` matches none of the branches and gives nothing.
  if (const auto* c = arg.get_if<ast::Column>(); c && !c->table) return c->name.name;
  if (const auto* id = arg.get_if<ast::Identifier>()) return id->name;
  if (const auto* lit = arg.get_if<ast::Literal>())
    if (const auto* s = lit->get_if<ast::Literal::String>()) return s->value;
  return std::nullopt;
}

bool only_query_node(const Expression& query) {
  varilex::DfsIter walk(query);
  while (const Expression* node = walk.next()) {
    // The walk also yields the query it starts from, which would fail the test below if it were
    // not skipped.
    if (node == &query) continue;
    ExpressionKind k = node->kind();
    if (k == ExpressionKind::Select || k == ExpressionKind::Subquery || k == ExpressionKind::Union ||
        k == ExpressionKind::Intersect || k == ExpressionKind::Except || k == ExpressionKind::Values)
      return false;
  }
  return true;
}

// Recognizes a plain read of one target model, such as `SELECT * FROM
// __ref("sales__mart__orders")`. A filter, limit or join could hide rows the model does return, so
// a query with one says nothing certain about empty output.
bool asserts_no_rows(const Expression& query, const SqlTestFact& test) {
  const auto* s = query.get_if<ast::Select>();
  if (!s || s->with || s->limit || s->offset || s->fetch || order_calls_a_function(*s)) return false;
  if (!s->from || s->from->expressions.size() != 1 || !s->joins.empty() || !s->lateral_views.empty()) return false;
  if (s->prewhere || s->where_clause || s->having || s->qualify || s->connect || has_grouping(*s)) return false;
  auto target = ref_argument(s->from->expressions.front());
  if (!target || std::find(test.target_model_names.begin(), test.target_model_names.end(), *target) ==
                     test.target_model_names.end())
    return false;
  // `COUNT(*)` in the select list would return a row even over an empty model, so calls are
  // refused, as are nested queries.
  return !any_call(s->expressions) && only_query_node(query);
}

// A single counterexample makes the answer false: a mocked reference that may hold rows, an
// expected CTE that is not empty, or an assertion of another shape. Authored CTEs that do not mock
// a reference are passed over.
bool marks_empty_input_only(const SqlTestFact& t, std::string_view dialect) {
  if (t.mode != SqlTestMode::Model || t.has_macro_mocks || t.has_model_query_overrides) return false;
  if ((t.expected_ctes.empty() && t.assertion_ctes.empty()) || t.authored_ctes.empty()) return false;
  bool any_mock = false;
  for (const SqlTestCteFact& cte : t.authored_ctes) {
    sqltest::ReferenceNameClass kind = sqltest::classify_reference_name(cte.name, cte.sql);
    if (!kind.mock_reference) continue;
    any_mock = true;
    // The classifier's answer is tried first, which spares a parse for the declared empty fixture.
    if (!kind.empty_fixture && !is_empty_fixture(cte.sql, dialect)) return false;
  }
  // If no CTE was a mock, the loop above has checked nothing, and the test must not pass by
  // default.
  if (!any_mock) return false;
  for (const SqlTestCteFact& cte : t.expected_ctes)
    if (!is_empty_fixture(cte.sql, dialect)) return false;
  for (const SqlTestCteFact& cte : t.assertion_ctes)
    if (!is_no_rows_assertion(cte.sql, dialect, t)) return false;
  return true;
}

}  // namespace

// An error is text that names the cause. The two callers below use just the success flag, so a
// parse failure means "not empty" or "not a no-rows assertion".
Result<Expression, std::string> parse_test_fixture(std::string_view sql, std::string_view dialect) {
  std::string prepared = prepare_rules_sql(dialect, sql);
  auto statements = parse_rules_sql(prepared, dialect);
  if (!statements.ok()) return make_err("could not parse SQL-test fixture: " + statements.error().display());
  if (statements.value().size() != 1 || !is_rules_query(statements.value().front()))
    return make_err(std::string("SQL-test fixture must contain exactly one query"));
  return std::move(statements.value().front());
}

bool is_empty_fixture(std::string_view sql, std::string_view dialect) {
  // The declared empty fixture needs no parse.
  if (sqltest::classify_reference_name({}, sql).empty_fixture) return true;
  auto query = parse_test_fixture(sql, dialect);
  return query.ok() && empty_by_construction(query.value());
}

bool is_no_rows_assertion(std::string_view sql, std::string_view dialect, const SqlTestFact& test) {
  auto query = parse_test_fixture(sql, dialect);
  return query.ok() && asserts_no_rows(query.value(), test);
}

// An entry matches a test by its own name or, for a case, by its parent's name: `orders` covers
// the cases whose parent is `orders`.
bool is_allowed_empty_input_test(const SqlTestFact& test, const std::vector<std::string>& allowed) {
  if (std::find(allowed.begin(), allowed.end(), test.name) != allowed.end()) return true;
  return test.parent_name && test.case_name &&
         std::find(allowed.begin(), allowed.end(), *test.parent_name) != allowed.end();
}

void prepare_sql_test_facts(EvaluateRequest& request) {
  // Allowed tests are marked as well; the exemption applies when counting, further down, so they
  // still count toward the minimum.
  for (SqlTestFact& t : request.sql_tests) t.empty_input_only = marks_empty_input_only(t, request.dialect);
  std::vector<std::string> allowed = rule_option_strings(request.config, "VNTRTEST203", "allowed_tests");
  std::map<std::string, std::uint32_t, std::less<>> counts;
  // A test that targets two models adds one to the count of each.
  for (const SqlTestFact& t : request.sql_tests)
    if (t.empty_input_only && !is_allowed_empty_input_test(t, allowed))
      for (const std::string& name : t.target_model_names) ++counts[name];
  // Models without such tests are set to 0, so a repeated run replaces old counts instead of
  // adding to them.
  for (Model& m : request.models) {
    auto it = counts.find(m.name);
    m.empty_input_only_test_count = it == counts.end() ? 0 : it->second;
  }
}

std::optional<std::string> test_count_shortfall_message(const Model& model, std::uint32_t required) {
  std::uint32_t empty = model.empty_input_only_test_count;
  // With 3 targeting tests, 2 of them empty-input-only, 1 counts; against a requirement of 2 that
  // is a shortfall. The comparison keeps the unsigned subtraction from wrapping when the empty
  // count is the larger.
  std::uint32_t counted = model.targeting_test_count > empty ? model.targeting_test_count - empty : 0;
  // A requirement of 0 is met by any model, so it turns the rule off.
  if (counted >= required) return std::nullopt;
  std::string message = "model " + json::quoted_text(model.name) + " has " + std::to_string(counted) + " tests; " +
                        std::to_string(required) + " required";
  if (empty > 0)
    message += " (" + std::to_string(empty) + " empty-input-only " + (empty == 1 ? "test" : "tests") +
               " not counted; see VNTRTEST203)";
  return message;
}

void check_test_minimum(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings) {
  // A model flagged as passthrough is exempt whatever its test count, so its threshold is not even
  // looked up.
  if (context.dependencies.passthrough) return;
  std::uint32_t required = effective_threshold("min_tests_per_model", context.model, context.config, context.overrides);
  auto message = test_count_shortfall_message(context.model, required);
  if (!message) return;
  Fault f = make_finding(context.model, entry);
  f.message = std::move(*message);
  push_finding(findings, std::move(f));
}

}  // namespace vantrel::rules

/*
 * Decides how the rewrite driver treats each node kind, from three lists of key names. On the
 * first call to rewrite_route the keys are resolved to kinds and written into an array of routes,
 * which later calls only index. A kind in none of the lists gets NormalizeOnly, so its children
 * are not visited. The lists are applied in a fixed order, because four query kinds stand in two
 * of them and the later entry has to win.
 */
#include "sql/rewrite/rewrite_kinds.h"

#include <array>
#include <string>
#include <string_view>

#include "sql/support/internal_failure.h"

namespace varilex::rewrite {

namespace {

// The kinds the driver always opens: operators, predicates, generic calls
// and the leaves. A long chain of them is rewritten without recursion.
constexpr std::string_view kOpened[] = {
    "literal", "boolean", "null", "identifier", "star", "subquery", "alias", "and", "or", "add", "sub", "mul",
    "div", "mod", "eq", "neq", "lt", "lte", "gt", "gte", "like", "i_like", "bitwise_and", "bitwise_or",
    "bitwise_xor", "concat", "adjacent", "ts_match", "array_contains_all", "array_contained_by", "array_overlaps",
    "not", "neg", "is_null", "is_true", "is_false", "is", "exists", "member_of", "function", "from", "array",
    "tuple", "greatest", "least", "coalesce", "lead", "lag", "array_func", "array_concat", "array_intersect",
    "array_zip", "map_concat", "json_array", "parameter", "placeholder", "table_argument", "null_safe_eq",
    "null_safe_neq", "any", "all", "paren", "session_parameter",
};

// Opened when the query has none of the clauses its rebuild handles.
constexpr std::string_view kOpenedIfPlain[] = {"select", "union", "intersect", "except"};

// The kinds with a rebuild of their own, by family: queries, data
// manipulation, conditionals, CREATE statements, aggregates and windows,
// scalar functions.
constexpr std::string_view kRebuilt[] = {
    "table", "select", "union", "intersect", "except", "pipe_operator", "joined_table", "with", "cte", "unnest",
    "changes", "lateral", "historical_data",
    "insert", "update", "delete", "describe", "prepare", "execute",
    "cast", "try_cast", "safe_cast", "case", "in", "between", "if_func", "if_null", "nvl", "lambda",
    "named_argument",
    "create_table", "create_view", "create_function", "create_procedure", "create_task",
    "aggregate_function", "window_function", "ordered", "within_group", "count", "sum", "avg", "min", "max",
    "group_concat", "string_agg", "list_agg", "array_agg", "count_if", "stddev", "stddev_pop", "stddev_samp",
    "variance", "var_pop", "var_samp", "median", "mode", "first", "last", "any_value", "approx_distinct",
    "approx_count_distinct", "logical_and", "logical_or", "skewness", "array_concat_agg", "array_unique_agg",
    "bool_xor_agg", "bitwise_and_agg", "bitwise_or_agg", "bitwise_xor_agg", "filter",
    "struct", "concat_ws", "substring", "upper", "lower", "length", "trim", "l_trim", "r_trim", "replace",
    "reverse", "left", "right", "repeat", "lpad", "rpad", "split", "abs", "floor", "ceil", "power", "sqrt", "cbrt",
    "ln", "log", "exp", "sign", "date_add", "date_sub", "date_diff", "date_trunc", "extract", "date", "mod_func",
    "array_contains", "array_position", "array_distinct", "explode", "array_except", "map_func", "map_from_arrays",
    "map_contains_key", "element_at", "json_extract", "json_extract_scalar", "json_object", "parse_json",
    "to_json", "subscript", "array_slice", "j_s_o_n_extract", "j_s_o_n_extract_scalar", "str_to_time",
    "unix_to_time",
};

// Expected sizes: a list that drifts is a mistake, not a new kind.
static_assert(std::size(kOpened) == 63);
// Adding or removing a key means changing this number too. Four of the 126 keys are also in
// kOpenedIfPlain, so 122 kinds end up with the plain Rebuild route.
static_assert(std::size(kRebuilt) == 126);

using RouteTable = std::array<RewriteRoute, kExpressionKindCount>;

// A linear search through the kinds, comparing key text. It runs only while the route table is
// being built, once for each listed key.
ExpressionKind kind_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    auto kind = static_cast<ExpressionKind>(i);
    if (kind_key(kind) == key) return kind;
  }
  // A misspelt key ends up here instead of being skipped, which would leave its kind on
  // NormalizeOnly unnoticed.
  vantrel::internal_failure("identifier rewrite: no node kind has the key " + std::string(key));
}

// Later passes overwrite earlier ones, so their order is part of the result.
RouteTable build_routes() {
  RouteTable routes;
  // The array is declared without initial values; this gives a defined route to the kinds that no
  // list names.
  routes.fill(RewriteRoute::NormalizeOnly);
  for (std::string_view key : kRebuilt) routes[static_cast<std::size_t>(kind_of_key(key))] = RewriteRoute::Rebuild;
  for (std::string_view key : kOpened) routes[static_cast<std::size_t>(kind_of_key(key))] = RewriteRoute::Open;
  // Has to come after the kRebuilt pass: "select" is first set to Rebuild there and becomes
  // OpenIfPlain here. The other way round it would stay Rebuild, and plain queries would no longer
  // be opened.
  for (std::string_view key : kOpenedIfPlain)
    routes[static_cast<std::size_t>(kind_of_key(key))] = RewriteRoute::OpenIfPlain;
  return routes;
}

}  // namespace

RewriteRoute rewrite_route(ExpressionKind kind) noexcept {
  // Built once, on first use, so it is ready even when another table's construction asks for
  // routes.
  static const RouteTable routes = build_routes();
  return routes[static_cast<std::size_t>(kind)];
}

}  // namespace varilex::rewrite

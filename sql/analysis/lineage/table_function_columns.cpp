// Table-function columns: the names and types of the columns an UNNEST,
// LATERAL, FLATTEN or aliased table function gives.
#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/lineage/lineage_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/output_inference.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

}  // namespace

namespace {

// The names an UNNEST gives its columns: its alias, then its offset alias.
std::vector<std::string> unnest_output_names(const ast::UnnestFunc& u) {
  std::vector<std::string> out;
  if (u.alias) out.push_back(u.alias->name);
  if (u.offset_alias) out.push_back(u.offset_alias->name);
  return out;
}

// An alias over a table function names its columns by its column aliases,
// or by the alias itself when it has none.
std::vector<std::string> aliased_output_names(const ast::Alias& a) {
  std::vector<std::string> out;
  for (const auto& c : a.column_aliases) out.push_back(c.name);
  // JSON_TABLE's are those it declares, the column aliases renaming them.
  if (const Expression& inner = strip_paren(a.this_); inner.is(K::JSONTable)) {
    const auto declared = optimizer::json_table_declared_columns(inner.as<ast::JSONTable>());
    for (std::size_t i = out.size(); i < declared.size(); ++i) out.push_back(declared[i].name->name);
    return out;
  }
  // FLATTEN's columns are fixed (Snowflake's TABLE(FLATTEN(...)) AS f).
  if (out.empty() && optimizer::is_flatten_call(strip_paren(a.this_)))
    return {"seq", "key", "path", "index", "value", "this"};
  if (out.empty()) out.push_back(a.alias.name);
  return out;
}

bool is_flatten(const Expression& e) {
  return e.is(K::Function) && optimizer::ascii_iequals(e.as<ast::Function>().name, "flatten");
}

std::vector<std::string> lateral_output_names(const ast::Lateral& l) {
  if (!l.column_aliases.empty()) return {l.column_aliases.begin(), l.column_aliases.end()};
  const Expression& inner = strip_paren(l.this_);
  if (inner.is(K::Unnest)) return unnest_output_names(inner.as<ast::UnnestFunc>());
  // FLATTEN's columns are fixed, whatever the letter case of its name.
  if (is_flatten(inner)) return {"seq", "key", "path", "index", "value", "this"};
  if (inner.is(K::Alias) && strip_paren(inner.as<ast::Alias>().this_).is(K::Unnest))
    return aliased_output_names(inner.as<ast::Alias>());
  return {};
}

// The output column names of a table-function source, by the shape of its
// expression.
std::vector<std::string> virtual_source_output_names(const ScopeSource& s) {
  if (!s.expression) return {};
  const Expression& e = strip_paren(*s.expression);
  switch (e.kind()) {
    case K::Unnest:
      return unnest_output_names(e.as<ast::UnnestFunc>());
    case K::Lateral:
      return lateral_output_names(e.as<ast::Lateral>());
    case K::Alias:
      // Over any table function (not only UNNEST) the column aliases name
      // its columns: generate_series(1, 3) AS g(n) produces n.
      return aliased_output_names(e.as<ast::Alias>());
    case K::LateralView: {
      std::vector<std::string> out;
      for (const auto& c : e.as<ast::LateralView>().column_aliases) out.push_back(c.name);
      return out;
    }
    case K::RowsFrom: {
      const auto& rf = e.as<ast::RowsFrom>();
      std::vector<optimizer::RowsFromColumn> layout;
      if (!optimizer::rows_from_layout(rf, layout)) return {};
      std::vector<std::string> out;
      for (const auto& c : layout) out.push_back(c.name != nullptr ? c.name->name : c.plain_name);
      return out;
    }
    case K::Tuple: {
      // A call whose alias defines its columns.
      std::vector<optimizer::RowsFromColumn> layout;
      if (!optimizer::call_definition_layout(e, layout)) return {};
      std::vector<std::string> out;
      for (const auto& c : layout) out.push_back(c.name->name);
      return out;
    }
    default:
      if (s.alias) return {*s.alias};
      return {};
  }
}

}  // namespace

// Whether a table-function source gives `column`. A LATERAL's column list
// names its columns as the dialect reads names: a quoted one matches only in
// its own letter case.
bool virtual_source_has_column(const ScopeSource& s, const std::string& column, DialectType dialect) {
  if (s.expression && strip_paren(*s.expression).is(K::Lateral)) {
    const ast::Lateral& l = strip_paren(*s.expression).as<ast::Lateral>();
    for (std::size_t i = 0; i < l.column_aliases.size(); ++i) {
      const bool quoted = i < l.column_aliases_quoted.size() && l.column_aliases_quoted[i];
      if (quoted ? l.column_aliases[i] == column
                 : optimizer::names_equal_for_dialect(l.column_aliases[i], column, dialect, false))
        return true;
    }
    if (!l.column_aliases.empty()) return false;
  }
  for (const auto& c : virtual_source_output_names(s))
    if (optimizer::ascii_iequals(c, column)) return true;
  return false;
}

namespace {

// The types of an UNNEST's output columns, in the order of its names: the
// element type of each array argument (Unknown when not known), then the
// ordinality or offset column.
std::vector<ast::DataType> unnest_output_types(const ast::UnnestFunc& u) {
  auto element = [](const Expression& e) {
    const ast::DataType* t = ast::inferred_type_of(e);
    if (t != nullptr)
      if (const auto* a = t->get_if<ast::DataType::Array>()) return a->element_type;
    return ast::DataType(ast::DataType::Tag::Unknown);
  };
  std::vector<ast::DataType> out;
  out.push_back(u.inferred_type ? *u.inferred_type : element(u.this_));
  for (const auto& e : u.expressions) out.push_back(element(e));
  if (u.with_ordinality || u.offset_alias) out.emplace_back(ast::DataType::BigInt{});
  return out;
}

// The type of `column` among a source's names and types, matched by
// position; none when the name is missing or has no type.
std::optional<ast::DataType> type_at_output_name(const std::vector<std::string>& names,
                                                 const std::vector<ast::DataType>& types, const std::string& column) {
  for (std::size_t j = 0; j < names.size(); ++j)
    if (optimizer::ascii_iequals(names[j], column)) {
      if (j < types.size()) return types[j];
      return std::nullopt;
    }
  return std::nullopt;
}

}  // namespace

// The type of a column an UNNEST-shaped source produces, where the tree
// knows it.
std::optional<ast::DataType> virtual_column_type(const ScopeSource& s, const std::string& column) {
  if (!s.expression) return std::nullopt;
  const Expression& e = strip_paren(*s.expression);
  if (e.is(K::Alias) && strip_paren(e.as<ast::Alias>().this_).is(K::Unnest))
    return type_at_output_name(aliased_output_names(e.as<ast::Alias>()),
                               unnest_output_types(strip_paren(e.as<ast::Alias>().this_).as<ast::UnnestFunc>()),
                               column);
  if (e.is(K::Unnest))
    return type_at_output_name(unnest_output_names(e.as<ast::UnnestFunc>()),
                               unnest_output_types(e.as<ast::UnnestFunc>()), column);
  if (e.is(K::Lateral) && strip_paren(e.as<ast::Lateral>().this_).is(K::Unnest))
    return type_at_output_name(lateral_output_names(e.as<ast::Lateral>()),
                               unnest_output_types(strip_paren(e.as<ast::Lateral>().this_).as<ast::UnnestFunc>()),
                               column);
  return std::nullopt;
}

// The number of select items of a query's leftmost SELECT, which a set
// operation's columns follow; 0 when there is none.
std::size_t output_count(const Expression& query) {
  const Expression* q = &query;
  while (true) {
    if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
    else if (q->is(K::Annotated)) q = &optimizer::unwrap_annotated(*q);
    else if (optimizer::is_set_operation(*q)) q = optimizer::set_operation_view(*q).left;
    else break;
  }
  return q->is(K::Select) ? q->as<ast::Select>().expressions.size() : 0;
}

// Of an UNNEST over several arrays whose column list names its columns
// (UNNEST(a, b) AS z(x, y)), the array `column` is read from: x from a,
// y from b. None for any other source, or a column past the arrays (an
// ordinality column).
const Expression* unnest_array_of(const Expression& source, std::string_view column) {
  const Expression* e = &ast::strip_paren_annotated(source);
  const std::vector<std::string>* lateral_names = nullptr;
  std::vector<std::string> names;
  if (e->is(K::Lateral)) {
    const auto& l = e->as<ast::Lateral>();
    if (!l.column_aliases.empty()) lateral_names = &l.column_aliases;
    e = &strip_paren(l.this_);
  }
  if (e->is(K::Alias)) {
    const auto& a = e->as<ast::Alias>();
    for (const auto& c : a.column_aliases) names.push_back(c.name);
    e = &strip_paren(a.this_);
  }
  if (lateral_names != nullptr) names = *lateral_names;
  if (!e->is(K::Unnest) || names.empty()) return nullptr;
  const auto& u = e->as<ast::UnnestFunc>();
  if (u.expressions.empty()) return nullptr;
  for (std::size_t k = 0; k < names.size() && k <= u.expressions.size(); ++k)
    if (optimizer::ascii_iequals(names[k], column)) return k == 0 ? &u.this_ : &u.expressions[k - 1];
  return nullptr;
}

// Of a ROWS FROM (or a call whose alias defines its columns), the call
// that makes `column`: f(x) for p of ROWS FROM (f(x) AS (p INT, q TEXT), g(y)). None for the ordinality
// column (numbering the rows of all the calls) or a name it does not give.
// Names are compared by the dialect's keys: "P" and p are two columns.
const Expression* rows_from_call_of(const Expression& source, std::string_view column, bool quoted,
                                     DialectType dialect) {
  const Expression& e = ast::strip_paren_annotated(source);
  std::vector<optimizer::RowsFromColumn> layout;
  // A call whose alias defines its columns makes them all.
  if (optimizer::call_definition_layout(e, layout)) {
    for (const auto& c : layout)
      if (optimizer::ascii_iequals(c.name->name, column)) return c.call;
    return nullptr;
  }
  if (!e.is(K::RowsFrom)) return nullptr;
  const auto& rf = e.as<ast::RowsFrom>();
  if (!optimizer::rows_from_layout(rf, layout)) return nullptr;
  std::string wanted_storage;
  std::string storage;
  const std::string_view wanted = name_key(column, quoted, dialect, wanted_storage);
  for (const auto& c : layout)
    if ((c.name != nullptr ? name_key(*c.name, dialect, storage) : name_key(c.plain_name, dialect, storage)) == wanted)
      return c.call;
  return nullptr;
}

}  // namespace varilex::analysis

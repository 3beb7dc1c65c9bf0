// How many columns a query gives, for the checks of column lists written
// over it (a CTE's, a derived table's). A list longer than the count is
// reported, and where a dialect wants the exact count a shorter one too, so
// the count must be exact: every item that may give more or fewer columns
// than it seems to, and every source whose columns are not certain, makes
// the count unknown.

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {
namespace {

using K = ExpressionKind;
using Count = std::optional<std::size_t>;

struct Counting {
  const optimizer::QueryScope& scope;
  const optimizer::NamespaceSchema& schema;
  DialectType dialect;
  // The names of the CTEs written inside the query counted: a table of
  // such a name may read one of them, whose columns the schema does not
  // tell.
  std::vector<const ast::Identifier*> inner_ctes;
};

void collect_inner_ctes(const Expression& root, std::vector<const ast::Identifier*>& out) {
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (const ast::With* with = optimizer::query_with_clause(*node))
      for (const ast::Cte& cte : with->ctes) {
        out.push_back(&cte.alias);
        stack.push_back(&cte.this_);
      }
    append_direct_children(*node, stack);
  }
}

// Whether a plain table name may read a CTE rather than the schema's table.
bool may_name_cte(const Counting& c, const ast::TableRef& table) {
  if (table.schema || table.catalog) return false;
  if (optimizer::find_cte(c.scope.cte_sources, table.name, c.dialect).source) return true;
  for (const ast::Identifier* name : c.inner_ctes)
    if (optimizer::ascii_iequals(name->name, table.name.name)) return true;
  return false;
}

// Whether an item calls COLUMNS, whose columns are picked by pattern.
bool selects_by_pattern(const Expression& root) {
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (node->is(K::Columns)) return true;
    if (const auto* call = node->get_if<ast::Function>(); call && optimizer::ascii_iequals(call->name, "COLUMNS"))
      return true;
    append_direct_children(*node, stack);
  }
  return false;
}

bool is_star_form(const Expression& e) {
  if (ast::is_star_item(e) || e.is(K::BracedWildcard)) return true;
  // (r).*, ROW(a, b).*, s.*: a composite's fields.
  if (const auto* dot = e.get_if<ast::DotAccess>()) return dot->field.name == "*";
  // * LIKE '...', * ILIKE '...': the star's columns a pattern keeps.
  if (const auto* like = e.get_if<ast::LikeOp>()) return is_star_form(ast::unwrap_annotated(like->left));
  if (e.is(K::Glob)) return is_star_form(ast::unwrap_annotated(e.as<ast::BinaryOp>().left));
  return false;
}

// Whether a select-list call may give several columns: a generator in the
// Hive family (explode of a map, posexplode, inline, stack, json_tuple, or
// any table-generating function a user defines), DuckDB's UNNEST (a
// struct's fields each become a column).
bool may_generate_columns(const Expression& e, DialectType dialect) {
  using D = DialectType;
  if (dialect_in(dialect, {D::Spark, D::Databricks, D::Hive}))
    return e.is(K::Function) || e.is(K::Explode) || e.is(K::ExplodeOuter) || e.is(K::Unnest);
  if (dialect == D::DuckDB) {
    if (e.is(K::Unnest)) return true;
    const auto* call = e.get_if<ast::Function>();
    return call && optimizer::ascii_iequals(call->name, "UNNEST");
  }
  return false;
}

Count count_query(Counting& c, const Expression& query);

// The columns of one source of a star: a schema table's, or a derived
// table's count. `names` collects the source's names when the star has
// lists to apply (only a schema table tells them).
Count count_source(Counting& c, const Expression& raw, std::vector<std::string>* names) {
  const Expression& source = ast::strip_paren_annotated(raw);
  if (const auto* table = source.get_if<ast::TableRef>()) {
    // CHANGES adds columns of its own; the others make the read uncertain.
    if (table->changes || table->when || table->version || table->identifier_func || table->system_time ||
        may_name_cte(c, *table))
      return std::nullopt;
    auto columns = c.schema.schema_column_names(optimizer::table_lookup_path(source, c.dialect));
    if (!columns.ok() || columns->empty()) return std::nullopt;
    if (names) names->insert(names->end(), columns->begin(), columns->end());
    return columns->size();
  }
  if (names) return std::nullopt;
  if (const auto* sub = source.get_if<ast::Subquery>()) return count_query(c, sub->this_);
  return std::nullopt;
}

// Whether a join changes which of its sides' columns a bare star gives in
// a way not counted here: a natural join merges the names both sides have,
// a semi or anti join keeps one side only, an array join unfolds a column.
bool join_reshapes_star(const ast::Join& join) {
  using JK = ast::JoinKind;
  switch (join.kind) {
    case JK::Natural: case JK::NaturalLeft: case JK::NaturalRight: case JK::NaturalFull:
    case JK::Semi: case JK::Anti: case JK::LeftSemi: case JK::LeftAnti: case JK::RightSemi: case JK::RightAnti:
    case JK::Array: case JK::LeftArray:
      return true;
    default:
      return false;
  }
}

Count count_star(Counting& c, const ast::Select& select, const Expression& raw_item) {
  if (!select.lateral_views.empty()) return std::nullopt;
  const Expression& item = ast::unwrap_annotated(raw_item);
  const ast::Identifier* qualifier = nullptr;
  if (const auto* star = item.get_if<ast::Star>(); star && star->table) qualifier = &*star->table;
  if (const auto* column = item.get_if<ast::Column>(); column && column->table) qualifier = &*column->table;
  optimizer::StarModifiers mods(raw_item, c.dialect);
  // A bare star gives each column a join names in USING once, not once per
  // side.
  std::size_t merged = 0;
  if (!qualifier)
    for (const auto& j : select.joins) {
      if (join_reshapes_star(j) || (!j.using_.empty() && mods.any())) return std::nullopt;
      merged += j.using_.size();
    }
  std::vector<const Expression*> sources;
  if (select.from)
    for (const auto& f : select.from->expressions) sources.push_back(&f);
  for (const auto& j : select.joins) sources.push_back(&j.this_);
  std::size_t total = 0;
  bool any = false;
  std::vector<std::string> names;
  // The source each name comes from, for the lists' qualified names.
  std::vector<const Expression*> name_sources;
  for (const Expression* source : sources) {
    if (qualifier) {
      const ast::Identifier* name = optimizer::star_source_identifier(*source);
      if (!name || optimizer::fold_identifier_case(*name, c.dialect) !=
                       optimizer::fold_identifier_case(*qualifier, c.dialect))
        continue;
    }
    const Count n = count_source(c, *source, mods.any() ? &names : nullptr);
    if (!n) return std::nullopt;
    name_sources.resize(names.size(), source);
    total += *n;
    any = true;
  }
  if (!any || merged > total) return std::nullopt;
  if (!mods.any()) return total - merged;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!mods.edit_of_item(names[i], *name_sources[i]).excluded) ++kept;
  return kept;
}

Count count_select(Counting& c, const ast::Select& select) {
  // AS STRUCT / AS VALUE, FOR XML / FOR JSON: one column whatever the list.
  if (select.kind || !select.for_xml.empty() || !select.for_json.empty()) return std::nullopt;
  std::size_t total = 0;
  for (const Expression& raw : select.expressions) {
    if (selects_by_pattern(raw)) return std::nullopt;
    const Expression& item = ast::unwrap_annotated(raw);
    if (ast::is_star_item(item)) {
      const Count n = count_star(c, select, raw);
      if (!n) return std::nullopt;
      total += *n;
      continue;
    }
    const Expression* value = &item;
    if (const auto* alias = item.get_if<ast::Alias>()) {
      // f(...) AS (p, q): as many columns as the names written.
      if (!alias->column_aliases.empty()) {
        total += alias->column_aliases.size();
        continue;
      }
      value = &ast::unwrap_annotated(alias->this_);
    }
    if (is_star_form(*value) || value->is(K::QueryTransform) || value->is(K::Aliases) ||
        may_generate_columns(ast::strip_paren_annotated(*value), c.dialect))
      return std::nullopt;
    ++total;
  }
  return total;
}

// A row of VALUES: MySQL writes each row as ROW(...).
std::size_t values_row_width(const ast::Tuple& row, DialectType dialect) {
  if (dialect == DialectType::MySQL && row.expressions.size() == 1)
    if (const auto* call = row.expressions.front().get_if<ast::Function>();
        call && optimizer::ascii_iequals(call->name, "ROW"))
      return call->args.size();
  return row.expressions.size();
}

Count count_here(Counting& c, const Expression& query) {
  if (const auto* select = query.get_if<ast::Select>()) return count_select(c, *select);
  if (optimizer::is_set_operation(query)) {
    // Matched by name, the outputs are the names of every input.
    if (optimizer::name_alignment_mode(query, c.dialect) != optimizer::NameAlignment::None) return std::nullopt;
    return count_query(c, *optimizer::set_operation_view(query).left);
  }
  if (const auto* sub = query.get_if<ast::Subquery>()) return count_query(c, sub->this_);
  if (query.is(K::Alias)) return count_query(c, query.as<ast::Alias>().this_);
  if (query.is(K::Paren)) return count_query(c, query.as<ast::Paren>().this_);
  if (query.is(K::Annotated)) return count_query(c, query.as<ast::Annotated>().this_);
  if (const auto* values = query.get_if<ast::Values>()) {
    if (values->expressions.empty()) return std::nullopt;
    return values_row_width(values->expressions.front(), c.dialect);
  }
  return std::nullopt;
}

Count count_query(Counting& c, const Expression& query) {
  return vantrel::with_stack_growth([&] { return count_here(c, query); });
}

}  // namespace

std::optional<std::size_t> query_output_column_count(const Expression& query, const optimizer::QueryScope& scope,
                                                     const optimizer::NamespaceSchema& schema, DialectType dialect) {
  Counting c{scope, schema, dialect, {}};
  collect_inner_ctes(query, c.inner_ctes);
  return count_query(c, query);
}

}  // namespace varilex::validation

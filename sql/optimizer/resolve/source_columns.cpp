#include "sql/optimizer/resolve/source_columns.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/column_uses.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;
using vantrel::make_err;
using ColumnsResult = vantrel::Result<ColumnList, QualifyError>;

// Column lists hold match keys: each name as the dialect resolves it (the
// schema's names already are). A key compares equal to the key of any
// reference to that column, and star expansion writes it back quoted exactly
// when a plain name would resolve to another.
std::string key_of(DialectType dialect, const ast::Identifier& id) {
  return identifier_match_key(id, dialect);
}
std::string key_of(Resolver& r, const ast::Identifier& id) { return key_of(r.dialect(), id); }
std::string plain_key(DialectType dialect, const std::string& text) {
  return normalize_name_for_dialect(text, dialect, false, true);
}
std::string plain_key(Resolver& r, const std::string& text) { return r.normalize_column(text); }
std::string quoted_key(Resolver& r, const std::string& text) { return quoted_name_key(text, r.dialect()); }

std::vector<std::string> plain_texts(const std::vector<ast::Identifier>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) out.push_back(id.name);
  return out;
}

std::vector<std::string> texts(DialectType dialect, const std::vector<ast::Identifier>& ids) {
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (const auto& id : ids) out.push_back(key_of(dialect, id));
  return out;
}
std::vector<std::string> texts(Resolver& r, const std::vector<ast::Identifier>& ids) { return texts(r.dialect(), ids); }

ColumnList unnest_columns(Resolver& r, const ast::UnnestFunc& u) {
  ColumnList out;
  if (u.alias) out.push_back(key_of(r, *u.alias));
  if (u.offset_alias) out.push_back(key_of(r, *u.offset_alias));
  return out;
}

ColumnList aliased_unnest_columns(Resolver& r, const ast::Alias& a) {
  if (!a.column_aliases.empty()) return texts(r, a.column_aliases);
  return {key_of(r, a.alias)};
}

ColumnList flatten_columns(Resolver& r) {
  ColumnList out;
  for (const char* name : {"seq", "key", "path", "index", "value", "this"}) out.push_back(plain_key(r, name));
  return out;
}

// A table-valued call under an alias: its column aliases name its columns;
// FLATTEN's (alone or in TABLE(...)) are fixed; any other call's cannot be
// named here. Over an expression that is no call (an ARRAY JOIN's array)
// the alias names the one column.
ColumnList aliased_call_columns(Resolver& r, const ast::Alias& a) {
  if (!a.column_aliases.empty()) return texts(r, a.column_aliases);
  if (is_flatten_call(strip_paren(a.this_))) return flatten_columns(r);
  if (!strip_paren(a.this_).is(K::Function)) return {key_of(r, a.alias)};
  return ColumnList();
}

ColumnList json_table_columns(Resolver& r, const ast::Alias& a) {
  ColumnList out;
  for (const JsonTableColumn& c : json_table_declared_columns(strip_paren(a.this_).as<ast::JSONTable>()))
    out.push_back(key_of(r, *c.name));
  apply_column_aliases(out, texts(r, a.column_aliases));
  return out;
}

ColumnList rows_from_columns(Resolver& r, const ast::RowsFrom& rf) {
  std::vector<RowsFromColumn> layout;
  if (!rows_from_layout(rf, layout)) return ColumnList();
  ColumnList out;
  for (const RowsFromColumn& c : layout) out.push_back(c.name ? key_of(r, *c.name) : plain_key(r, c.plain_name));
  return out;
}

// A join in parentheses under an alias: the columns of its relations in
// order, a relation whose columns cannot all be named as "*". A USING or
// NATURAL join gives its merged columns first, once each, then the others
// of its left side and of its right; where the dialect's engine keeps the
// merged columns in the left side's place (QueryRules::
// join_keys_in_left_place), the left side as it stands, then the others of
// the right.
ColumnList joined_table_columns(Resolver& r, const ast::JoinedTable& jt) {
  const bool keys_in_left_place = query_rules(r.dialect()).join_keys_in_left_place;
  auto columns_of = [&](const Expression& relation) {
    const Expression& item = strip_paren_annotated(relation);
    // A table is read as the level reads it: a CTE of its name first.
    auto columns = item.is(K::JoinedTable) ? ColumnsResult(joined_table_columns(r, item.as<ast::JoinedTable>()))
                   : item.is(K::Table)     ? ColumnsResult(expression_output_columns(r, item))
                                           : resolver_compute_source_columns(r, item);
    if (!columns.ok() || columns->empty()) return ColumnList{"*"};
    return std::move(*columns);
  };
  auto has = [](const ColumnList& list, const std::string& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  ColumnList out = columns_of(jt.left);
  for (const auto& j : jt.joins) {
    ColumnList right = columns_of(j.this_);
    ColumnList merged;
    if (!j.using_.empty()) {
      for (const auto& id : j.using_) merged.push_back(key_of(r, id));
    } else if (ast::is_natural_join(j.kind)) {
      // The names both sides share are not known while either is not.
      if (has(out, "*") || has(right, "*")) return ColumnList{"*"};
      for (const auto& c : out)
        if (has(right, c)) merged.push_back(c);
    }
    if (merged.empty()) {
      out.insert(out.end(), right.begin(), right.end());
      continue;
    }
    if (keys_in_left_place) {
      // The left side stands as it is, each merged column in its place.
      for (const auto& c : right)
        if (!has(merged, c)) out.push_back(c);
      continue;
    }
    ColumnList next = merged;
    for (const ColumnList* side : {&out, &right})
      for (const auto& c : *side)
        if (!has(merged, c)) next.push_back(c);
    out = std::move(next);
  }
  return out;
}

// A VALUES list has one column per value of its first row.
std::size_t values_width(const ast::Values& v) {
  return v.expressions.empty() ? 0 : v.expressions.front().expressions.size();
}

// Named as every other reader of a VALUES list names them: a short alias
// list renames the first columns only (VALUES (1, 2) AS v(x) has x and
// column2, in DuckDB x and col1), and a name past the row's width names no
// column.
ColumnList values_columns(Resolver& r, const ast::Values& v) {
  ColumnList out;
  for (std::size_t i = 0, n = values_width(v); i < n; ++i) out.push_back(key_of(r, ast::values_column_name(v, i, r.dialect())));
  return out;
}

ColumnList lateral_output_columns(Resolver& r, const ast::Lateral& l) {
  ColumnList out;
  if (!l.column_aliases.empty()) {
    // A quoted column alias keeps its letter case; a plain one folds.
    for (std::size_t i = 0; i < l.column_aliases.size(); ++i) {
      const bool quoted = i < l.column_aliases_quoted.size() && l.column_aliases_quoted[i];
      out.push_back(quoted ? quoted_key(r, l.column_aliases[i]) : plain_key(r, l.column_aliases[i]));
    }
    return out;
  }
  const Expression& inner = l.this_;
  if (inner.is(K::Function) && ascii_iequals(inner.as<ast::Function>().name, "FLATTEN")) return flatten_columns(r);
  if (inner.is(K::Unnest)) return unnest_columns(r, inner.as<ast::UnnestFunc>());
  if (inner.is(K::Alias) && inner.as<ast::Alias>().this_.is(K::Unnest))
    return aliased_unnest_columns(r, inner.as<ast::Alias>());
  return {};
}

// The normalised names of every column referenced below `node`.
void referenced_columns(DialectType dialect, const Expression& node, std::unordered_set<std::string>& out) {
  DfsIter it(node);
  while (const Expression* e = it.next())
    if (e->is(K::Column)) out.insert(key_of(dialect, e->as<ast::Column>().name));
}
void referenced_columns(DialectType dialect, const std::vector<Expression>& nodes,
                        std::unordered_set<std::string>& out) {
  for (const Expression& n : nodes) referenced_columns(dialect, n, out);
}

// The input columns the references below `nodes` read, as keys: a
// reference's own name, except where its qualifier names no relation the
// input is read as but one of the input's columns (a struct's field, as
// rec.x): that column is read.
void read_input_columns(DialectType dialect, const Expression& node, const std::optional<std::string>& input_name,
                        const std::unordered_set<std::string>& input, std::unordered_set<std::string>& out) {
  DfsIter it(node);
  while (const Expression* e = it.next()) {
    if (!e->is(K::Column)) continue;
    const auto& c = e->as<ast::Column>();
    if (c.table && key_of(dialect, *c.table) != input_name && input.contains(key_of(dialect, *c.table)))
      out.insert(key_of(dialect, *c.table));
    else
      out.insert(key_of(dialect, c.name));
  }
}
void read_input_columns(DialectType dialect, const std::vector<Expression>& nodes,
                        const std::optional<std::string>& input_name, const std::unordered_set<std::string>& input,
                        std::unordered_set<std::string>& out) {
  for (const Expression& n : nodes) read_input_columns(dialect, n, input_name, input, out);
}

// Whether an UNPIVOT statement's ON item is written as columns: one, or a
// tuple of them, perhaps named.
bool names_its_columns(const Expression& raw) {
  const Expression* e = &strip_paren(unwrap_annotated(raw));
  if (e->is(K::Alias)) e = &strip_paren(e->as<ast::Alias>().this_);
  auto is_column = [](const Expression& c) { return c.is(K::Column) && c.as<ast::Column>().name.name != "*"; };
  if (e->is(K::Tuple))
    return std::all_of(e->as<ast::Tuple>().expressions.begin(), e->as<ast::Tuple>().expressions.end(), is_column);
  return is_column(*e);
}

bool has_star(const ColumnList& names) {
  for (const auto& n : names)
    if (n == "*") return true;
  return false;
}

}  // namespace

std::optional<std::string> pivot_value_name(const Expression& value) {
  const Expression& e = unwrap_annotated(value);
  switch (e.kind()) {
    case K::Literal:
      return std::string(ast::literal_text(e.as<ast::Literal>()));
    case K::Identifier:
      return e.as<ast::Identifier>().name;
    case K::Column:
      return e.as<ast::Column>().name.name;
    case K::Alias:
      return e.as<ast::Alias>().alias.name;
    case K::PivotAlias:
      return pivot_value_name(e.as<ast::PivotAlias>().alias);
    case K::Tuple: {
      const auto& t = e.as<ast::Tuple>();
      if (t.expressions.empty()) return std::nullopt;
      return pivot_value_name(t.expressions.front());
    }
    case K::Var:
      return e.as<ast::Var>().this_;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> pivot_in_values(const ast::Pivot& p) {
  std::vector<std::string> values;
  for (const Expression& field : p.fields)
    if (field.is(K::In))
      for (const Expression& item : field.as<ast::In>().expressions)
        if (auto n = pivot_value_name(item)) values.push_back(*n);
  return values;
}

Expression column_as_table(const ast::Column& input) {
  ast::TableRef t;
  t.name = input.name;
  if (input.table) t.schema = *input.table;
  return Expression::make(K::Table, std::move(t));
}

std::optional<std::vector<std::string>> statement_pivot_values(const ast::Pivot& p) {
  constexpr std::size_t kListedCombinations = 4096;
  std::vector<std::string> values;
  for (std::size_t i = 0; i < p.expressions.size(); ++i) {
    const Expression& on = p.expressions[i];
    if (!on.is(K::In)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& v : on.as<ast::In>().expressions)
      if (auto name = pivot_value_name(v)) names.push_back(*name);
    if (i == 0) {
      values = std::move(names);
      continue;
    }
    if (!names.empty() && values.size() > kListedCombinations / names.size()) return std::nullopt;
    std::vector<std::string> combined;
    combined.reserve(values.size() * names.size());
    for (const auto& head : values)
      for (const auto& name : names) combined.push_back(head + "_" + name);
    values = std::move(combined);
  }
  return values;
}

namespace {

// One column per value and aggregation, the value varying slowest: an
// aliased aggregation adds its alias, a lone one none, several their text.
ColumnList pivot_generated_keys(const std::vector<std::string>& values, const std::vector<Expression>& aggregations,
                                DialectType dialect) {
  ColumnList generated;
  for (const auto& v : values)
    for (const Expression& a : aggregations) {
      if (a.is(K::Alias))
        generated.push_back(plain_key(dialect, v + "_" + a.as<ast::Alias>().alias.name));
      else if (aggregations.size() == 1)
        generated.push_back(plain_key(dialect, v));
      else {
        auto text = generate_sql(dialect_from_type(DialectType::Generic), a);
        generated.push_back(plain_key(dialect, text.ok() ? v + "_" + unicode_lower(*text) : v));
      }
    }
  return generated;
}

// A PIVOT statement: its GROUP BY columns (else every input column it
// neither pivots on nor aggregates), then a column per combination of ON
// values and aggregation; without USING, one per combination (a count).
// Values taken from the data, or a grouping expression, leave it unnamed.
ColumnList statement_pivot_columns(const ast::Pivot& p, const ColumnList& input, DialectType dialect) {
  const auto values = statement_pivot_values(p);
  if (!values || values->empty()) return {};
  ColumnList out;
  const ast::Group* group = p.group && p.group->is(K::Group) ? &p.group->as<ast::Group>() : nullptr;
  if (group != nullptr && !group->expressions.empty()) {
    for (const Expression& raw : group->expressions) {
      const Expression& g = unwrap_annotated(raw);
      if (!g.is(K::Column)) return {};
      out.push_back(key_of(dialect, g.as<ast::Column>().name));
    }
  } else {
    std::unordered_set<std::string> used;
    const std::unordered_set<std::string> keys(input.begin(), input.end());
    std::optional<std::string> input_name;
    if (const ast::Identifier* name = star_source_identifier(p.this_)) input_name = key_of(dialect, *name);
    for (const Expression& on : p.expressions)
      read_input_columns(dialect, on.as<ast::In>().this_, input_name, keys, used);
    read_input_columns(dialect, p.using_, input_name, keys, used);
    for (const auto& c : input)
      if (!used.contains(c)) out.push_back(c);
  }
  if (p.using_.empty())
    for (const auto& v : *values) out.push_back(plain_key(dialect, v));
  else {
    ColumnList generated = pivot_generated_keys(*values, p.using_, dialect);
    out.insert(out.end(), generated.begin(), generated.end());
  }
  return out;
}

}  // namespace

ColumnList pivot_output_columns(const ast::Pivot& p, const ColumnList& input, DialectType dialect) {
  if (input.empty() || has_star(input)) return {};
  ColumnList out;
  if (p.unpivot) {
    // Columns alone name what an ON list unpivots: COLUMNS(*) and the like
    // pick them from the input, which leaves the outputs unnamed.
    for (const Expression& on : p.expressions)
      if (!names_its_columns(on)) return {};
    std::unordered_set<std::string> used;
    referenced_columns(dialect, p.expressions, used);
    for (const auto& c : input)
      if (!used.contains(c)) out.push_back(c);
    if (p.into && p.into->is(K::UnpivotColumns)) {
      const auto& uc = p.into->as<ast::UnpivotColumns>();
      if (auto n = pivot_value_name(uc.this_)) out.push_back(plain_key(dialect, *n));
      for (const auto& e : uc.expressions)
        if (auto n = pivot_value_name(e)) out.push_back(plain_key(dialect, *n));
    } else if (!p.expressions.empty()) {
      // An ON list without INTO makes the columns name and value.
      out.push_back(plain_key(dialect, "name"));
      out.push_back(plain_key(dialect, "value"));
    }
    apply_column_aliases(out, texts(dialect, p.alias_columns));
    return out;
  }
  // A statement has no FOR ... IN fields: its ON lists pivot.
  if (p.fields.empty()) return statement_pivot_columns(p, input, dialect);
  std::unordered_set<std::string> used;
  {
    const std::unordered_set<std::string> keys(input.begin(), input.end());
    std::optional<std::string> input_name;
    if (const ast::Identifier* name = star_source_identifier(p.this_)) input_name = key_of(dialect, *name);
    read_input_columns(dialect, p.fields, input_name, keys, used);
    read_input_columns(dialect, p.expressions, input_name, keys, used);
    read_input_columns(dialect, p.using_, input_name, keys, used);
  }
  const ColumnList generated = pivot_generated_keys(pivot_in_values(p), p.using_.empty() ? p.expressions : p.using_, dialect);
  if (used.empty() || generated.empty()) return {};
  for (const auto& c : input)
    if (!used.contains(c)) out.push_back(c);
  out.insert(out.end(), generated.begin(), generated.end());
  apply_column_aliases(out, texts(dialect, p.alias_columns));
  return out;
}

ColumnList unpivot_output_columns(const ast::Unpivot& u, const ColumnList& input, DialectType dialect) {
  if (has_star(input)) return {};
  std::unordered_set<std::string> used;
  referenced_columns(dialect, u.columns, used);
  ColumnList out;
  for (const auto& c : input)
    if (!used.contains(c)) out.push_back(c);
  out.push_back(key_of(dialect, u.name_column));
  out.push_back(key_of(dialect, u.value_column));
  for (const auto& e : u.extra_value_columns) out.push_back(key_of(dialect, e));
  apply_column_aliases(out, texts(dialect, u.alias_columns));
  return out;
}

namespace {

// The columns of an item read over its input, by `columns`. The input's
// name is looked up among the reader's CTEs, which hold the one the item
// may stand in (WITH a AS (SELECT * FROM a PIVOT (...)), or a PIVOT
// statement's own): an item met again while its columns are sought reads
// itself, and names none.
template <class Columns>
ColumnList unless_sought(const void* item, Columns&& columns) {
  constinit thread_local vantrel::PerThread<std::vector<const void*>> t_sought [[gnu::tls_model("initial-exec")]];
  std::vector<const void*>& sought = *t_sought;
  if (std::find(sought.begin(), sought.end(), item) != sought.end()) return {};
  sought.push_back(item);
  struct Done {
    std::vector<const void*>& list;
    ~Done() { list.pop_back(); }
  } done{sought};
  return columns();
}

// The CTEs whose bodies' columns are being sought. A body does not see its
// own CTE (WITH t AS (PIVOT t ...) reads the table t, not itself), so its
// name there is looked up past that CTE.
constinit thread_local vantrel::PerThread<std::vector<const Expression*>> ctes_read [[gnu::tls_model("initial-exec")]];

template <class Columns>
auto reading_cte(const Expression& cte, Columns&& columns) {
  std::vector<const Expression*>& read = *ctes_read;
  read.push_back(&cte);
  struct Done {
    std::vector<const Expression*>& list;
    ~Done() { list.pop_back(); }
  } done{read};
  return columns();
}

bool cte_being_read(const Expression* cte) {
  const std::vector<const Expression*>& read = *ctes_read;
  return std::find(read.begin(), read.end(), cte) != read.end();
}

ColumnList match_recognize_columns(Resolver& r, const ast::MatchRecognize& m) {
  const auto outputs = match_recognize_outputs(m);
  if (!outputs) return {};
  ColumnList out;
  if (outputs->keeps_input) {
    if (!m.this_) return {};
    out = expression_output_columns(r, *m.this_);
    if (out.empty() || has_star(out)) return {};
  }
  for (const ast::Identifier* name : outputs->names) out.push_back(key_of(r, *name));
  return out;
}

// A table's columns as its reader sees them: an alias's column list renames
// the first ones, in order.
ColumnList table_columns(Resolver& r, const Expression& table) {
  auto names = r.schema().schema_column_names(table_lookup_path(table, r.dialect()));
  if (!names.ok()) return ColumnList();
  ColumnList out = std::move(names).value();
  apply_column_aliases(out, texts(r, table.as<ast::TableRef>().column_aliases));
  return out;
}

// A CTE's columns: its body's, renamed by its column list. A list longer
// than the body's outputs keeps every name it declares. The body's names
// past a shorter list are added only where the positions the list renames
// are all known (no star among them); a star past it leaves the CTE's
// columns from there on unknown.
// A name the list gives that a later output of the body also has makes two
// columns of one name: a star over the CTE cannot list them each by its
// name, so the columns from there on read as unknown.
ColumnList mark_list_collisions(ColumnList out, std::size_t listed) {
  const auto list_end = out.begin() + static_cast<std::ptrdiff_t>(listed);
  for (auto it = list_end; it != out.end(); ++it)
    if (std::find(out.begin(), list_end, *it) != list_end) {
      out.push_back("*");
      break;
    }
  return out;
}

ColumnList cte_columns(Resolver& r, const Expression& node) {
  const auto& c = node.as<ast::Cte>();
  if (c.columns.empty()) return reading_cte(node, [&] { return query_output_column_names(r, c.this_); });
  ColumnList out = texts(r, c.columns);
  if (!cte_list_may_be_shorter(r.dialect())) return out;
  const ColumnList body = reading_cte(node, [&] { return query_output_column_names(r, c.this_); });
  if (body.size() <= out.size()) return out;
  const auto rest = body.begin() + static_cast<std::ptrdiff_t>(out.size());
  if (std::find(body.begin(), rest, "*") != rest) {
    // An unnamed output the list renames reads as "*" here; the body's
    // written outputs tell it from a star.
    const ColumnList past = texts(r, cte_outputs_past_list(c, r.dialect()));
    out.insert(out.end(), past.begin(), past.end());
    return mark_list_collisions(std::move(out), c.columns.size());
  }
  out.insert(out.end(), rest, body.end());
  return mark_list_collisions(std::move(out), c.columns.size());
}

ColumnsResult compute_here(Resolver& r, const Expression& node) {
  switch (node.kind()) {
    case K::Table:
      return table_columns(r, node);
    case K::Select:
      return select_output_names(r, node);
    case K::Union:
    case K::Intersect:
    case K::Except:
      return resolver_query_columns(r, node);
    case K::Subquery: {
      ColumnList out = query_output_column_names(r, node.as<ast::Subquery>().this_);
      apply_column_aliases(out, texts(r, node.as<ast::Subquery>().column_aliases));
      return out;
    }
    case K::Pivot:
      return unless_sought(&node, [&] {
        return pivot_output_columns(node.as<ast::Pivot>(), expression_output_columns(r, node.as<ast::Pivot>().this_),
                                    r.dialect());
      });
    case K::Unpivot:
      return unless_sought(&node, [&] {
        return unpivot_output_columns(node.as<ast::Unpivot>(),
                                      expression_output_columns(r, node.as<ast::Unpivot>().this_), r.dialect());
      });
    case K::MatchRecognize:
      return unless_sought(&node, [&] { return match_recognize_columns(r, node.as<ast::MatchRecognize>()); });
    case K::Values:
      return values_columns(r, node.as<ast::Values>());
    case K::Alias: {
      const auto& a = node.as<ast::Alias>();
      if (a.this_.is(K::Unnest)) return aliased_unnest_columns(r, a);
      if (const Expression& inner = strip_paren(a.this_);
          inner.is(K::Function) || inner.is(K::Column) || inner.is(K::Dot))
        return aliased_call_columns(r, a);
      if (strip_paren(a.this_).is(K::JSONTable)) return json_table_columns(r, a);
      VANTREL_ASSIGN_OR_RETURN(ColumnList out, resolver_compute_source_columns(r, a.this_));
      apply_column_aliases(out, texts(r, a.column_aliases));
      return out;
    }
    case K::Cte:
      return cte_columns(r, node);
    case K::LateralView:
      return texts(r, node.as<ast::LateralView>().column_aliases);
    case K::Unnest:
      return unnest_columns(r, node.as<ast::UnnestFunc>());
    case K::Paren:
      return resolver_compute_source_columns(r, node.as<ast::Paren>().this_);
    case K::Lateral:
      return lateral_output_columns(r, node.as<ast::Lateral>());
    case K::RowsFrom:
      return rows_from_columns(r, node.as<ast::RowsFrom>());
    case K::Tuple: {
      std::vector<RowsFromColumn> layout;
      if (!call_definition_layout(node, layout)) return ColumnList();
      ColumnList out;
      for (const RowsFromColumn& c : layout) out.push_back(key_of(r, *c.name));
      return out;
    }
    case K::JoinedTable:
      return joined_table_columns(r, node.as<ast::JoinedTable>());
    default:
      return ColumnList();
  }
}

ColumnList expression_here(Resolver& r, const Expression& raw) {
  const Expression& node = strip_paren_annotated(raw);
  switch (node.kind()) {
    case K::Table: {
      const auto& t = node.as<ast::TableRef>();
      if (!t.schema && !t.catalog)
        if (const ScopeSource* cte = find_cte(r.scope().cte_sources, t.name, r.scope().dialect).source;
            cte && !cte_being_read(cte->expression)) {
          auto columns = resolver_compute_source_columns(r, *cte->expression);
          if (!columns.ok()) return ColumnList();
          apply_column_aliases(*columns, texts(r, t.column_aliases));
          return std::move(columns).value();
        }
      return table_columns(r, node);
    }
    case K::Union:
    case K::Intersect:
    case K::Except: {
      auto columns = resolver_query_columns(r, node);
      return columns.ok() ? std::move(columns).value() : ColumnList();
    }
    case K::Alias: {
      const auto& a = node.as<ast::Alias>();
      if (a.this_.is(K::Unnest)) return aliased_unnest_columns(r, a);
      if (const Expression& inner = strip_paren(a.this_);
          inner.is(K::Function) || inner.is(K::Column) || inner.is(K::Dot))
        return aliased_call_columns(r, a);
      if (strip_paren(a.this_).is(K::JSONTable)) return json_table_columns(r, a);
      ColumnList out = expression_output_columns(r, a.this_);
      apply_column_aliases(out, texts(r, a.column_aliases));
      return out;
    }
    default: {
      auto columns = compute_here(r, node);
      return columns.ok() ? std::move(columns).value() : ColumnList();
    }
  }
}

// A PIVOT or UNPIVOT statement's columns over its input's: a bare name it
// reads (parsed as a column) is a table or a CTE, as in a FROM.
ColumnList statement_pivot_output(Resolver& r, const Expression& query) {
  if (!is_statement_pivot(query)) return {};
  const auto& p = query.as<ast::Pivot>();
  const Expression& input = strip_paren(p.this_);
  return unless_sought(&p, [&] {
    if (!input.is(K::Column)) return pivot_output_columns(p, expression_output_columns(r, input), r.dialect());
    return pivot_output_columns(p, expression_output_columns(r, column_as_table(input.as<ast::Column>())),
                                r.dialect());
  });
}

// The keys of a SELECT's projections read in place, when each names its
// output as query_output_columns would (a column other than "*", an alias,
// an identifier): none otherwise, and that function answers.
std::optional<ColumnList> named_projection_keys(Resolver& r, const Expression& query) {
  const Expression* q = &ast::strip_paren_annotated(query);
  if (!q->is(K::Select)) return std::nullopt;
  const auto& projections = q->as<ast::Select>().expressions;
  ColumnList out;
  out.reserve(projections.size());
  for (const Expression& raw : projections) {
    const Expression* item = &ast::unwrap_annotated(raw);
    switch (item->kind()) {
      case K::Alias:
        out.push_back(key_of(r, item->as<ast::Alias>().alias));
        break;
      case K::Column:
        if (item->as<ast::Column>().name.name == "*") return std::nullopt;
        out.push_back(key_of(r, item->as<ast::Column>().name));
        break;
      case K::Identifier:
        out.push_back(key_of(r, item->as<ast::Identifier>()));
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

ColumnList query_names_here(Resolver& r, const Expression& query) {
  if (auto keys = named_projection_keys(r, query)) return std::move(*keys);
  auto outputs = query_output_columns(query, r.dialect());
  if (outputs.ok()) return texts(r, *outputs);
  switch (query.kind()) {
    case K::Select:
      return select_output_names(r, query);
    case K::Union:
    case K::Intersect:
    case K::Except:
      return query_output_column_names(r, *set_operation_view(query).left);
    case K::Subquery: {
      ColumnList out = query_output_column_names(r, query.as<ast::Subquery>().this_);
      apply_column_aliases(out, texts(r, query.as<ast::Subquery>().column_aliases));
      return out;
    }
    case K::Values:
      return values_columns(r, query.as<ast::Values>());
    case K::Pivot:
      return statement_pivot_output(r, query);
    case K::Alias: {
      ColumnList out = query_output_column_names(r, query.as<ast::Alias>().this_);
      apply_column_aliases(out, texts(r, query.as<ast::Alias>().column_aliases));
      return out;
    }
    case K::Paren:
      return query_output_column_names(r, query.as<ast::Paren>().this_);
    case K::Annotated:
      // Comments a set operation had no place for wrap it whole.
      return query_output_column_names(r, query.as<ast::Annotated>().this_);
    default:
      return {};
  }
}

ColumnsResult query_columns_here(Resolver& r, const Expression& query) {
  if (is_set_operation(query)) {
    auto info = set_operation_info(query, r.dialect());
    if (info.ok() && info->has_value()) {
      ColumnList out;
      for (const auto& c : **info) out.push_back(c.output.name);
      return out;
    }
    if (!info.ok() && info.error().kind != ByNameSetOperationError::Kind::Message)
      return make_err(QualifyError{QualifyError::Kind::InvalidSetOperation, info.error().message(), {}});
  }
  switch (query.kind()) {
    case K::Select:
      return select_output_names(r, query);
    case K::Union:
    case K::Intersect:
    case K::Except:
      return resolver_query_columns(r, *set_operation_view(query).left);
    case K::Subquery: {
      const Expression& inner = ast::unwrap_annotated(query.as<ast::Subquery>().this_);
      ColumnList out;
      if (!is_set_operation(inner)) {
        out = query_output_column_names(r, inner);
      } else {
        VANTREL_ASSIGN_OR_RETURN(out, resolver_query_columns(r, inner));
      }
      apply_column_aliases(out, texts(r, query.as<ast::Subquery>().column_aliases));
      return out;
    }
    case K::Alias: {
      VANTREL_ASSIGN_OR_RETURN(ColumnList out, resolver_query_columns(r, query.as<ast::Alias>().this_));
      apply_column_aliases(out, texts(r, query.as<ast::Alias>().column_aliases));
      return out;
    }
    case K::Paren:
      return resolver_query_columns(r, query.as<ast::Paren>().this_);
    case K::Annotated:
      return resolver_query_columns(r, query.as<ast::Annotated>().this_);
    case K::Pivot:
      if (is_statement_pivot(query)) return statement_pivot_output(r, query);
      [[fallthrough]];
    default:
      return make_err(QualifyError{QualifyError::Kind::UnknownSetOperation, expression_debug(query), {}});
  }
}

std::optional<std::string> projection_output_name(Resolver& r, const Expression& raw) {
  const Expression* p = &ast::unwrap_annotated(raw);
  switch (p->kind()) {
    case K::Identifier:
      return key_of(r, p->as<ast::Identifier>());
    case K::Column:
      return key_of(r, p->as<ast::Column>().name);
    case K::Alias:
      return key_of(r, p->as<ast::Alias>().alias);
    case K::Star:
      return std::string("*");
    default:
      return std::nullopt;
  }
}

}  // namespace

const ast::Identifier* star_source_identifier(const Expression& item) {
  return from_item_identifier(strip_paren_annotated(item));
}

vantrel::Result<ColumnList, QualifyError> resolver_scope_source_columns(Resolver& r, const ScopeSource& source) {
  if (source.renamed_columns == nullptr) return resolver_compute_source_columns(r, *source.expression);
  VANTREL_ASSIGN_OR_RETURN(ColumnList out, resolver_compute_source_columns(r, *source.expression));
  apply_column_aliases(out, texts(r, *source.renamed_columns));
  return out;
}

void apply_column_aliases(ColumnList& names, const std::vector<std::string>& aliases) {
  for (std::size_t i = 0; i < names.size() && i < aliases.size(); ++i) names[i] = aliases[i];
}

std::string table_path_text(const Expression& table) {
  const auto& t = table.as<ast::TableRef>();
  // Most tables are named by one part: a copy of it, with no pieces joined.
  if (!t.catalog && !t.schema) return t.name.name;
  std::string out;
  out.reserve((t.catalog ? t.catalog->name.size() + 1 : 0) + (t.schema ? t.schema->name.size() + 1 : 0) +
              t.name.name.size());
  if (t.catalog) {
    out += t.catalog->name;
    out += '.';
  }
  if (t.schema) {
    out += t.schema->name;
    out += '.';
  }
  out += t.name.name;
  return out;
}

std::string_view table_path_view(const Expression& table, std::string& storage) {
  const auto& t = table.as<ast::TableRef>();
  if (!t.catalog && !t.schema) return t.name.name;
  storage = table_path_text(table);
  return storage;
}

namespace {

bool has_quoted_part(const ast::TableRef& t) {
  return t.name.quoted || (t.schema && t.schema->quoted) || (t.catalog && t.catalog->quoted);
}

void append_path_part(std::string& out, const ast::Identifier& part) {
  if (part.quoted) out += ast::render_identifier(part);
  else out += part.name;
}

}  // namespace

std::string table_lookup_path(const Expression& table, DialectType dialect) {
  const auto& t = table.as<ast::TableRef>();
  if (dialect == DialectType::BigQuery || !has_quoted_part(t)) return table_path_text(table);
  std::string out;
  if (t.catalog) {
    append_path_part(out, *t.catalog);
    out += '.';
  }
  if (t.schema) {
    append_path_part(out, *t.schema);
    out += '.';
  }
  append_path_part(out, t.name);
  return out;
}

std::string_view table_lookup_view(const Expression& table, DialectType dialect, std::string& storage) {
  const auto& t = table.as<ast::TableRef>();
  // Most tables are named by one plain part: read in place.
  if (!t.catalog && !t.schema && !t.name.quoted) return t.name.name;
  storage = table_lookup_path(table, dialect);
  return storage;
}

vantrel::Result<ColumnList, QualifyError> resolver_compute_source_columns(Resolver& r, const Expression& source) {
  return vantrel::with_stack_growth([&] { return compute_here(r, source); });
}

ColumnList expression_output_columns(Resolver& r, const Expression& node) {
  return vantrel::with_stack_growth([&] { return expression_here(r, node); });
}

ColumnList query_output_column_names(Resolver& r, const Expression& query) {
  return vantrel::with_stack_growth([&] { return query_names_here(r, query); });
}

vantrel::Result<ColumnList, QualifyError> resolver_query_columns(Resolver& r, const Expression& query) {
  return vantrel::with_stack_growth([&] { return query_columns_here(r, query); });
}

constexpr std::size_t kMostListedColumns = 65536;

// The columns of the CTEs a star has listed, while the outermost listing
// lasts: a chain of CTEs that each read the one before twice would double
// the work at every step.
struct CteColumnsMemo {
  unsigned depth = 0;
  const Resolver* resolver = nullptr;
  std::unordered_map<const Expression*, ColumnList> columns;
};
constinit thread_local vantrel::PerThread<CteColumnsMemo> t_cte_columns [[gnu::tls_model("initial-exec")]];

// A FROM item's columns as a star over it lists them: a table named like a
// CTE in sight is that CTE (not the schema's table of the name), as
// expression_here reads it; a body does not see its own CTE.
static ColumnsResult from_item_columns(Resolver& r, const Expression& item) {
  if (item.is(K::Table)) {
    const auto& t = item.as<ast::TableRef>();
    if (!t.schema && !t.catalog)
      if (const ScopeSource* cte = find_cte(r.scope().cte_sources, t.name, r.scope().dialect).source;
          cte && !cte_being_read(cte->expression)) {
        CteColumnsMemo& memo = *t_cte_columns;
        const bool memoized = memo.resolver == &r;
        ColumnList columns;
        if (auto known = memoized ? memo.columns.find(cte->expression) : memo.columns.end();
            known != memo.columns.end()) {
          columns = known->second;
        } else {
          VANTREL_ASSIGN_OR_RETURN(columns, resolver_compute_source_columns(r, *cte->expression));
          if (memoized) memo.columns.emplace(cte->expression, columns);
        }
        // Longer than any engine's select list (PostgreSQL's stops at 1664
        // items): a star over stars that doubles at each CTE, not a list to
        // spell out.
        if (columns.size() > kMostListedColumns) return ColumnList{"*"};
        apply_column_aliases(columns, texts(r, t.column_aliases));
        return columns;
      }
  }
  return resolver_compute_source_columns(r, item);
}

ColumnList select_output_names(Resolver& r, const Expression& node) {
  CteColumnsMemo& memo = *t_cte_columns;
  if (memo.depth == 0) memo.resolver = &r;
  ++memo.depth;
  struct Done {
    CteColumnsMemo& memo;
    ~Done() {
      if (--memo.depth == 0) {
        memo.columns.clear();
        memo.resolver = nullptr;
      }
    }
  } done{memo};
  const auto& select = node.as<ast::Select>();
  std::vector<const Expression*> items;
  if (select.from)
    for (const auto& f : select.from->expressions) items.push_back(&f);
  for (const auto& j : select.joins) items.push_back(&j.this_);
  ColumnList out;
  for (const Expression& raw : select.expressions) {
    const Expression* p = &ast::unwrap_annotated(raw);
    const ast::Identifier* qualifier = nullptr;
    const ast::Star* star = nullptr;
    if (p->is(K::Star)) {
      star = &p->as<ast::Star>();
      if (star->table) qualifier = &*star->table;
    } else if (p->is(K::Column) && p->as<ast::Column>().name.name == "*") {
      if (p->as<ast::Column>().table) qualifier = &*p->as<ast::Column>().table;
    } else {
      out.push_back(projection_output_name(r, *p).value_or("*"));
      continue;
    }
    ColumnList expanded;
    // The item each column comes from, for a list's qualified names.
    std::vector<const Expression*> from_item;
    bool contributed = false;
    for (const Expression* item : items) {
      if (qualifier != nullptr) {
        const ast::Identifier* name = star_source_identifier(*item);
        if (!name || fold_identifier_case(*name, r.dialect()) != fold_identifier_case(*qualifier, r.dialect()))
          continue;
      }
      contributed = true;
      auto columns = from_item_columns(r, strip_paren_annotated(*item));
      if (columns.ok() && !columns->empty())
        expanded.insert(expanded.end(), columns->begin(), columns->end());
      else
        expanded.push_back("*");
      from_item.resize(expanded.size(), item);
    }
    if (!contributed) expanded = {"*"};
    // The star's lists by the one rule the star's expansion follows: a
    // REPLACE keeps the column's name, a RENAME names it as an alias would.
    if (StarModifiers mods(raw, r.dialect()); mods.any()) {
      ColumnList kept;
      for (std::size_t i = 0; i < expanded.size(); ++i) {
        auto& name = expanded[i];
        const StarModifiers::Edit e =
            i < from_item.size() ? mods.edit_of_item(name, *from_item[i]) : mods.edit(name);
        if (e.excluded) continue;
        kept.push_back(e.new_name != nullptr ? key_of(r, *e.new_name) : std::move(name));
      }
      // A copy DuckDB renames: the star's names are not known here.
      if (mods.any_repeated()) kept = {"*"};
      expanded = std::move(kept);
    }
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  return out;
}

bool cte_list_may_be_shorter(DialectType dialect) {
  switch (dialect) {
    case DialectType::Generic:
    case DialectType::PostgreSQL:
    case DialectType::DuckDB:
    case DialectType::Redshift:
      return true;
    default:
      return false;
  }
}

namespace {

// A query's outputs by position, each with its name where it has one. The
// positions a CTE's list renames need no name of their own, so an unnamed
// output there must not hide the named ones after it.
std::optional<std::vector<std::optional<ast::Identifier>>> positional_outputs(const Expression& query,
                                                                              DialectType dialect) {
  std::vector<std::optional<ast::Identifier>> out;
  if (auto named = query_output_columns(query, dialect); named.ok()) {
    for (auto& id : *named) out.emplace_back(std::move(id));
    return out;
  }
  const Expression* q = &ast::strip_paren_annotated(query);
  while (is_set_operation(*q) && name_alignment_mode(*q, dialect) == NameAlignment::None)
    q = &ast::strip_paren_annotated(*set_operation_view(*q).left);
  if (!q->is(K::Select)) return std::nullopt;
  for (const Expression& raw_item : q->as<ast::Select>().expressions) {
    const Expression& item = ast::unwrap_annotated(raw_item);
    if (ast::is_star_item(item) || item.is(K::Aliases))
      return std::nullopt;
    out.push_back(projection_output_identifier(item));
  }
  return out;
}

}  // namespace

std::vector<ast::Identifier> cte_outputs_past_list(const ast::Cte& cte, DialectType dialect) {
  if (cte.columns.empty() || !cte_list_may_be_shorter(dialect)) return {};
  auto outputs = positional_outputs(cte.this_, dialect);
  if (!outputs || outputs->size() <= cte.columns.size()) return {};
  std::vector<ast::Identifier> out;
  for (std::size_t i = 0; i < outputs->size(); ++i) {
    const auto& id = (*outputs)[i];
    if (id && id->name == "*") return {};
    if (i < cte.columns.size()) continue;
    if (!id) return {};
    out.push_back(*id);
  }
  return out;
}

bool is_flatten_call(const Expression& call) {
  if (!call.is(K::Function)) return false;
  const auto& f = call.as<ast::Function>();
  if (ascii_iequals(f.name, "FLATTEN")) return true;
  return ascii_iequals(f.name, "TABLE") && f.args.size() == 1 && is_flatten_call(strip_paren(f.args.front()));
}

ColumnList output_column_name_list(const Expression& query, DialectType dialect) {
  auto outputs = query_output_columns(query, dialect);
  if (outputs.ok()) return plain_texts(*outputs);
  const Expression* q = &query;
  while (true) {
    if (is_set_operation(*q))
      q = set_operation_view(*q).left;
    else if (q->is(K::Subquery))
      q = &q->as<ast::Subquery>().this_;
    else
      break;
  }
  if (const auto* v = q->get_if<ast::Values>()) {
    ColumnList out;
    for (std::size_t i = 0, n = values_width(*v); i < n; ++i) out.push_back(ast::values_column_text(*v, i, dialect));
    return out;
  }
  if (!q->is(K::Select)) return {};
  ColumnList out;
  for (const Expression& p : q->as<ast::Select>().expressions) {
    switch (p.kind()) {
      case K::Identifier:
        out.push_back(p.as<ast::Identifier>().name);
        break;
      case K::Column:
        out.push_back(p.as<ast::Column>().name.name);
        break;
      case K::Alias:
        out.push_back(p.as<ast::Alias>().alias.name);
        break;
      case K::Star:
        out.push_back("*");
        break;
      case K::Aliases:
        for (const Expression& a : p.as<ast::Aliases>().expressions)
          if (a.is(K::Identifier)) {
            out.push_back(a.as<ast::Identifier>().name);
            break;
          }
        break;
      default:
        break;
    }
  }
  return out;
}

namespace {

void json_schema_columns(const Expression* schema, std::vector<JsonTableColumn>& out) {
  if (schema == nullptr || !schema->is(K::JSONSchema)) return;
  for (const Expression& e : schema->as<ast::JSONSchema>().expressions) {
    if (!e.is(K::JSONColumnDef)) continue;
    const auto& def = e.as<ast::JSONColumnDef>();
    if (def.nested_schema) {
      vantrel::with_stack_growth([&] { json_schema_columns(&*def.nested_schema, out); });
    } else if (def.this_ && def.this_->is(K::Identifier)) {
      out.push_back({&def.this_->as<ast::Identifier>(), def.kind ? &*def.kind : nullptr, def.ordinality.has_value()});
    }
  }
}

// PostgreSQL's set-returning functions that always make one column (ROWS
// FROM is PostgreSQL's); unnest does too with one array.
constexpr std::string_view kPostgresOneColumnCalls[] = {"generate_series", "generate_subscripts",
                                                        "regexp_split_to_table"};

// Set-returning calls known to make one column of a base type, named
// after the call (or after the alias of a lone call). Any other call may
// return a record whose columns cannot be named here.
bool single_column_call(const ast::Function& f) {
  for (std::string_view name : kPostgresOneColumnCalls)
    if (ascii_iequals(f.name, name)) return true;
  return ascii_iequals(f.name, "unnest") && f.args.size() == 1;
}

}  // namespace

std::vector<JsonTableColumn> json_table_declared_columns(const ast::JSONTable& jt) {
  std::vector<JsonTableColumn> out;
  json_schema_columns(jt.schema ? &*jt.schema : nullptr, out);
  return out;
}

const ast::TableAlias* rows_from_alias(const ast::RowsFrom& rf) {
  return rf.alias ? rf.alias->get_if<ast::TableAlias>() : nullptr;
}

bool rows_from_alias_defines(const ast::RowsFrom& rf) {
  const ast::TableAlias* alias = rows_from_alias(rf);
  return alias != nullptr && !alias->columns.empty() && alias->columns.front().is(K::ColumnDef);
}

namespace {

// The columns a definition list declares, each made by `call`.
void defined_columns(const ast::TableAlias& defs, const Expression* call, std::vector<RowsFromColumn>& out) {
  for (const Expression& c : defs.columns)
    if (c.is(K::ColumnDef)) out.push_back({&c.as<ast::ColumnDef>().name, {}, &c.as<ast::ColumnDef>().data_type, call});
}

}  // namespace

const ast::TableAlias* call_definition_alias(const Expression& item) {
  const auto* pair = item.get_if<ast::Tuple>();
  if (pair == nullptr || pair->expressions.size() != 2) return nullptr;
  const auto* alias = pair->expressions[1].get_if<ast::TableAlias>();
  if (alias == nullptr || !alias->this_ || !alias->this_->is(K::Identifier)) return nullptr;
  const Expression& call = pair->expressions[0];
  const Expression& made = call.is(K::Lateral) ? call.as<ast::Lateral>().this_ : call;
  return made.is(K::Function) || made.is(K::MethodCall) || made.is(K::Unnest) ? alias : nullptr;
}

bool call_definition_layout(const Expression& item, std::vector<RowsFromColumn>& out) {
  const ast::TableAlias* alias = call_definition_alias(item);
  if (alias == nullptr) return false;
  const Expression& call = item.as<ast::Tuple>().expressions[0];
  defined_columns(*alias, call.is(K::Lateral) ? &call.as<ast::Lateral>().this_ : &call, out);
  return true;
}

bool rows_from_layout(const ast::RowsFrom& rf, std::vector<RowsFromColumn>& out) {
  const ast::TableAlias* alias = rows_from_alias(rf);
  if (rows_from_alias_defines(rf)) {
    defined_columns(*alias, rf.expressions.empty() ? nullptr : &rf.expressions.front(), out);
    return true;
  }
  const bool lone = rf.expressions.size() == 1;
  for (const Expression& item : rf.expressions) {
    const Expression* call = &item;
    const ast::TableAlias* defs = nullptr;
    if (item.is(K::Tuple) && item.as<ast::Tuple>().expressions.size() == 2) {
      call = &item.as<ast::Tuple>().expressions[0];
      defs = item.as<ast::Tuple>().expressions[1].get_if<ast::TableAlias>();
    }
    if (defs != nullptr && !defs->columns.empty()) {
      defined_columns(*defs, call, out);
    } else if (call->is(K::Function) && single_column_call(call->as<ast::Function>())) {
      if (lone && alias != nullptr && alias->this_ && alias->this_->is(K::Identifier))
        out.push_back({&alias->this_->as<ast::Identifier>(), {}, nullptr, call});
      else
        out.push_back({nullptr, call->as<ast::Function>().name, nullptr, call});
    } else {
      out.clear();
      return false;
    }
  }
  if (rf.ordinality) out.push_back({nullptr, "ordinality", nullptr, nullptr});
  // An alias's column list that does not define the columns renames them
  // in order, as many as it names.
  if (alias != nullptr) {
    std::size_t k = 0;
    for (const Expression& c : alias->columns)
      if (c.is(K::Identifier) && k < out.size()) out[k++].name = &c.as<ast::Identifier>();
  }
  return true;
}

}  // namespace varilex::optimizer

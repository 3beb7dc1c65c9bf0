// Table references: the FROM node and FROM-list items, WITH and CTEs, aliases
// with their column lists, time travel and CHANGES, CONNECT BY pieces, index
// and table hints, MATCH_RECOGNIZE, TABLE(...) row sources, PIVOT and UNPIVOT,
// semantic views and WITH operators.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace {

using D = DialectType;

// Targets that write AS before every table alias.
bool table_alias_takes_as(const Generator& g) {
  switch (g.dialect()) {
    case D::Generic:
    case D::PostgreSQL:
    case D::MySQL:
    case D::BigQuery:
    case D::Snowflake:
    case D::DuckDB:
    case D::SQLite:
    case D::Hive:
    case D::Spark:
    case D::Trino:
    case D::Presto:
    case D::Redshift:
    case D::TSQL:
    case D::Fabric:
    case D::Drill:
      return true;
    default:
      return g.dialect() == kNoDialect;
  }
}

bool is_sqlite_index_hint(const Expression& hint) {
  const auto* id = hint.get_if<ast::Identifier>();
  if (id == nullptr || !hint.is(ExpressionKind::Identifier)) return false;
  return id->name.rfind("INDEXED BY", 0) == 0 || id->name == "NOT INDEXED";
}

GenStatus write_hints(Generator& g, const std::vector<Expression>& hints) {
  for (const auto& h : hints) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, h));
  }
  return gen_ok();
}

// The sample clause of one table, with its leading blank.
GenStatus write_table_sample(Generator& g, const ast::TableRef& t) {
  if (!t.table_sample.has_value()) return gen_ok();
  return generate_table_reference_sample(g, *t.table_sample);
}

}  // namespace

GenStatus generate_historical_data(Generator& g, const ast::HistoricalData& data) {
  // The point word (AT, BEFORE) and the kind (TIMESTAMP, OFFSET) as the
  // source wrote them; a text that is not a plain word is never bare.
  if (const auto* id = data.this_.get_if<ast::Identifier>(); id != nullptr && data.this_.is(ExpressionKind::Identifier)) {
    if (is_plain_identifier(id->name)) {
      g.write(id->name);
    } else {
      write_name(g, id->name, true);
    }
  } else {
    VANTREL_TRY(generate_subexpression(g, data.this_));
  }
  g.write(" (");
  if (is_plain_identifier(data.kind)) {
    g.write(data.kind);
  } else {
    write_string_literal(g, data.kind);
  }
  g.write(" => ");
  VANTREL_TRY(generate_subexpression(g, data.expression));
  g.write(')');
  return gen_ok();
}

// The catalog and the schema of a table name, in that order; null where absent.
static std::array<const ast::Identifier*, 2> qualifiers(const ast::TableRef& t) {
  return {t.catalog ? &*t.catalog : nullptr, t.schema ? &*t.schema : nullptr};
}

// A statement's table name keeps those on the lines before it before it; a
// table among a query's sources (written through the dispatch) has them
// written after it by the FROM list instead.
GenStatus generate_table_with_leading_comments(Generator& g, const ast::TableRef& t) {
  write_leading_comments(g, t.leading_comments);
  return generate_table_without_leading_comments(g, t);
}

GenStatus generate_table_without_leading_comments(Generator& g, const ast::TableRef& t) {
  if (t.only) write_keyword(g, "ONLY ");
  if (t.identifier_func.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *t.identifier_func));
    if (!t.name.name.empty()) {
      for (const ast::Identifier* part : qualifiers(t)) {
        if (part == nullptr) continue;
        g.write('.');
        VANTREL_TRY(generate_identifier(g, *part));
      }
      g.write('.');
      VANTREL_TRY(generate_identifier(g, t.name));
    }
  } else {
    for (const ast::Identifier* part : qualifiers(t)) {
      if (part == nullptr) continue;
      VANTREL_TRY(generate_identifier(g, *part));
      g.write('.');
    }
    VANTREL_TRY(generate_identifier(g, t.name));
  }
  if (t.changes.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_changes(g, *t.changes));
  }
  if (!t.partitions.empty()) {
    g.write(' ');
    write_keyword(g, "PARTITION");
    g.write('(');
    for (std::size_t i = 0; i < t.partitions.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, t.partitions[i]));
    }
    g.write(')');
  }
  if (!t.changes.has_value() && !g.targets(D::DuckDB) && t.when.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_historical_data(g, *t.when));
  }
  if (!g.targets(D::BigQuery) && t.system_time.has_value()) {
    g.write(' ');
    g.write(*t.system_time);
  }
  if (t.version.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_version(g, *t.version));
  }
  if (g.config().sample_before_alias) VANTREL_TRY(write_table_sample(g, t));
  bool sqlite_hints = false;
  if (g.targets(D::SQLite)) {
    for (const auto& h : t.hints) sqlite_hints = sqlite_hints || is_sqlite_index_hint(h);
  }
  if (!sqlite_hints) VANTREL_TRY(write_hints(g, t.hints));
  if (t.alias.has_value()) {
    g.write(' ');
    const bool at_name = !t.name.name.empty() && t.name.name[0] == '@';
    if (!g.targets(D::Oracle) && (table_alias_takes_as(g) || t.alias_explicit_as || at_name)) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *t.alias));
    if (g.config().table_alias_columns) VANTREL_TRY(generate_identifier_list(g, t.column_aliases));
  }
  if (g.targets(D::BigQuery) && t.system_time.has_value()) {
    g.write(' ');
    g.write(*t.system_time);
  }
  if (g.targets(D::DuckDB) && !t.changes.has_value() && t.when.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_historical_data(g, *t.when));
  }
  if (t.final_) {
    // FINAL changes which rows a ClickHouse table gives: never lost silently.
    // ClickHouse reads it before SAMPLE.
    if (g.targets(D::ClickHouse)) {
      write_keyword(g, " FINAL");
    } else {
      VANTREL_TRY(report_unsupported(g, "FINAL is not supported by this dialect"));
    }
  }
  if (!g.config().sample_before_alias) VANTREL_TRY(write_table_sample(g, t));
  if (sqlite_hints) VANTREL_TRY(write_hints(g, t.hints));
  write_trailing_comments(g, t.trailing_comments);
  return gen_ok();
}

namespace {

bool from_list_uses_cross_join(const Generator& g, std::span<const Expression> relations) {
  const auto in_set = [](DialectType d) {
    return d == D::BigQuery || d == D::SQLite || d == D::Hive || d == D::Spark || d == D::ClickHouse ||
           d == D::Databricks;
  };
  if (!in_set(g.dialect())) return false;
  const DialectType source = g.config().source_dialect;
  if (source != kNoDialect && !in_set(source)) return false;
  for (const auto& r : relations)
    if (r.is(ExpressionKind::TableSample)) return false;
  return true;
}

}  // namespace

bool from_items_wrap_values(const Generator& g) { return !query_rules(g.dialect()).values_bare_in_from; }

namespace {

// T-SQL (and Fabric) read a VALUES list only as a derived table with an
// alias and a name for each column.
bool values_take_column_names(const Generator& g) {
  return query_rules(g.dialect()).values_in_from == ValuesRowsFrom::NameAll;
}

// The alias list of rows for such a target: the names the query gave, then
// the names the source's engine gives the other columns by place, which the
// rest of the query reads them by.
std::vector<ast::Identifier> named_values_columns(const Generator& g, const ast::Values& rows,
                                                  const std::vector<ast::Identifier>& given) {
  ast::Values named;
  named.column_aliases = given;
  const std::size_t width = rows.expressions.empty() ? 0 : rows.expressions.front().expressions.size();
  std::vector<ast::Identifier> out;
  for (std::size_t i = 0; i < std::max(width, given.size()); ++i)
    out.push_back(ast::values_column_name(named, i, g.config().source_dialect));
  return out;
}

// The parser's alias of rows that had none.
ast::Identifier values_alias() { return bare_identifier(std::string(ast::kValuesAlias)); }

// Whether the FROM item `item` goes by `name` (its alias, or a table's name
// where it has none), in any letter case: engines that fold names would
// take the two for one.
bool from_item_named(const Expression& item, std::string_view name) {
  const auto named = [name](const std::optional<ast::Identifier>& alias) {
    return alias.has_value() && vantrel::ascii::iequals(alias->name, name);
  };
  switch (item.kind()) {
    case ExpressionKind::Table: {
      const auto& table = item.as<ast::TableRef>();
      return table.alias ? named(table.alias) : vantrel::ascii::iequals(table.name.name, name);
    }
    case ExpressionKind::Subquery:
      return named(item.as<ast::Subquery>().alias);
    case ExpressionKind::Values:
      return named(item.as<ast::Values>().alias);
    case ExpressionKind::Alias:
      return vantrel::ascii::iequals(item.as<ast::Alias>().alias.name, name);
    case ExpressionKind::Lateral: {
      const auto& alias = item.as<ast::Lateral>().alias;
      return alias.has_value() && vantrel::ascii::iequals(*alias, name);
    }
    case ExpressionKind::JoinedTable: {
      // A join in parentheses goes by its alias; without one, its items'
      // names are the FROM's.
      const auto& joined = item.as<ast::JoinedTable>();
      if (joined.alias) return named(joined.alias);
      if (from_item_named(joined.left, name)) return true;
      return std::any_of(joined.joins.begin(), joined.joins.end(),
                         [&](const ast::Join& join) { return from_item_named(join.this_, name); });
    }
    case ExpressionKind::Paren:
    case ExpressionKind::Annotated:
      return from_item_named(ast::strip_paren_annotated(item), name);
    default:
      return false;
  }
}

bool from_scope_names(const FromScope& scope, std::string_view name) {
  for (std::size_t i = 0; i < scope.item_count; ++i)
    if (from_item_named(scope.items[i], name)) return true;
  if (scope.joins != nullptr)
    for (const ast::Join& join : *scope.joins)
      if (from_item_named(join.this_, name)) return true;
  return false;
}

// An alias for rows in FROM that have none and must have one: _values,
// then _values_2, _values_3, ... for the others of the same FROM, passing
// over any name the FROM's items and joins go by.
ast::Identifier made_values_alias(Generator& g) {
  FromScope* scope = g.from_scope;
  if (scope == nullptr) return values_alias();
  ast::Identifier id;
  for (;;) {
    const std::uint32_t n = ++scope->made_aliases;
    id.name = ast::kValuesAlias;
    if (n > 1) id.name += "_" + std::to_string(n);
    if (!from_scope_names(*scope, id.name)) return id;
  }
}

// Rows as SELECTs of their values joined by UNION ALL, each column of the
// first under the name the source's engine gives it: the form of rows for
// a target whose VALUES(...) there is a call, and in FROM for a target
// whose FROM reads no rows.
Expression values_rows_as_selects(const Generator& g, const ast::Values& rows) {
  const std::vector<ast::Identifier> names = named_values_columns(g, rows, rows.column_aliases);
  std::optional<Expression> chain;
  for (const ast::Tuple& row : rows.expressions) {
    ast::Select select;
    for (std::size_t i = 0; i < row.expressions.size(); ++i) {
      if (chain || i >= names.size()) {
        select.expressions.push_back(row.expressions[i]);
        continue;
      }
      select.expressions.push_back(as_alias(row.expressions[i], names[i]));
    }
    Expression one = Expression::make(ExpressionKind::Select, std::move(select));
    if (!chain) {
      chain = std::move(one);
      continue;
    }
    ast::Union link;
    link.left = std::move(*chain);
    link.right = std::move(one);
    link.all = true;
    chain = Expression::make(ExpressionKind::Union, std::move(link));
  }
  return std::move(*chain);
}

// Rows in FROM (FROM VALUES ... or a derived table of rows) apart: the
// rows without alias or names, and the derived table of them with the
// item's alias, names and flags.
struct RowsInFrom {
  ast::Subquery table;
  ast::Values rows;
};

// A derived table's own ORDER BY, LIMIT, OFFSET or FETCH.
bool has_rows_clauses(const ast::Subquery& table) {
  return table.order_by || table.limit || table.offset || table.fetch;
}

// Hive's clauses of a derived table, which rows keep as written.
bool has_hive_clauses(const ast::Subquery& table) {
  return table.distribute_by || table.sort_by || table.cluster_by;
}

std::optional<RowsInFrom> rows_in_from(const Expression& item) {
  // Asked of every FROM item: nothing is copied before the item is known
  // to be rows.
  if (item.is(ExpressionKind::Values)) {
    const auto& values = item.as<ast::Values>();
    if (values.expressions.empty()) return std::nullopt;
    RowsInFrom out;
    out.rows = values;
    out.table.alias = std::exchange(out.rows.alias, std::nullopt);
    out.table.column_aliases = std::exchange(out.rows.column_aliases, {});
    out.table.alias_explicit_as = true;
    return out;
  }
  if (!item.is(ExpressionKind::Subquery)) return std::nullopt;
  const auto& table = item.as<ast::Subquery>();
  const Expression* held = &table.this_;
  // Bare parentheses around the rows, which ((VALUES ...) LIMIT 1) has.
  if (held->is(ExpressionKind::Subquery)) {
    const auto& pair = held->as<ast::Subquery>();
    if (pair.alias || !pair.column_aliases.empty() || pair.lateral || !pair.trailing_comments.empty() ||
        has_rows_clauses(pair) || has_hive_clauses(pair))
      return std::nullopt;
    held = &pair.this_;
  }
  if (!held->is(ExpressionKind::Values) || has_hive_clauses(table)) return std::nullopt;
  const auto& values = held->as<ast::Values>();
  if (values.alias || !values.column_aliases.empty() || values.expressions.empty()) return std::nullopt;
  RowsInFrom out;
  out.table = table;
  out.rows = values;
  return out;
}

// The name the target's engine gives column `i` of rows its query does not
// name.
ast::Identifier own_values_column(const Generator& g, std::size_t i) {
  return ast::values_column_name(ast::Values{}, i, g.dialect());
}

bool is_own_values_column(const Generator& g, const ast::Identifier& name, std::size_t i) {
  return !name.quoted && name.name == own_values_column(g, i).name;
}

bool are_own_values_columns(const Generator& g, const std::vector<ast::Identifier>& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!is_own_values_column(g, names[i], i)) return false;
  return true;
}

// A SELECT of the columns `read` under `names`: AS only where a name is
// another than the column's (its FROM is the caller's).
ast::Select renaming_select(const std::vector<ast::Identifier>& read, std::vector<ast::Identifier> names) {
  ast::Select select;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Expression column = column_node(read[i]);
    const bool same = names[i].name == read[i].name && names[i].quoted == read[i].quoted;
    select.expressions.push_back(same ? std::move(column) : as_alias(std::move(column), std::move(names[i])));
  }
  return select;
}

// The rows under an alias, which the target requires, whose list names the
// columns where the query reads other names than the engine's own.
Expression rows_named_by_alias(const Generator& g, RowsInFrom item, std::vector<ast::Identifier> names) {
  if (!item.table.alias) item.table.alias = values_alias();
  item.table.column_aliases.clear();
  if (!are_own_values_columns(g, names)) item.table.column_aliases = std::move(names);
  item.table.this_ = Expression::make(ExpressionKind::Values, std::move(item.rows));
  return Expression::make(ExpressionKind::Subquery, std::move(item.table));
}

// The rows where the alias takes no names: a SELECT over them gives each
// column the name the query reads where it is not the engine's own.
std::optional<Expression> rows_renamed_by_select(const Generator& g, RowsInFrom item,
                                                 std::vector<ast::Identifier> names) {
  const bool own = are_own_values_columns(g, names);
  if (own && item.table.column_aliases.empty()) return std::nullopt;
  item.table.column_aliases.clear();
  if (own) {
    item.table.this_ = Expression::make(ExpressionKind::Values, std::move(item.rows));
    return Expression::make(ExpressionKind::Subquery, std::move(item.table));
  }
  std::vector<ast::Identifier> engine;
  for (std::size_t i = 0; i < names.size(); ++i) engine.push_back(own_values_column(g, i));
  ast::Select select = renaming_select(engine, std::move(names));
  // The inner rows named by the engine's own names, with which they are
  // written as they stand.
  ast::Subquery inner;
  inner.this_ = Expression::make(ExpressionKind::Values, std::move(item.rows));
  inner.column_aliases = std::move(engine);
  select.from.emplace().expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(inner)));
  item.table.this_ = Expression::make(ExpressionKind::Select, std::move(select));
  return Expression::make(ExpressionKind::Subquery, std::move(item.table));
}

// The rows as a derived table of SELECTs joined by UNION ALL, for a target
// whose FROM reads no rows.
Expression rows_as_selects_table(const Generator& g, RowsInFrom item) {
  item.rows.column_aliases = std::exchange(item.table.column_aliases, {});
  item.table.this_ = values_rows_as_selects(g, item.rows);
  if (!item.table.alias) item.table.alias = values_alias();
  return Expression::make(ExpressionKind::Subquery, std::move(item.table));
}

// Whether the target's engine gives the columns of rows that `given` does
// not name other names than the source's engine (`names`, as
// named_values_columns gives them). Without a source the tree's names are
// taken for the target's own.
bool values_names_differ(const Generator& g, const std::vector<ast::Identifier>& given,
                         const std::vector<ast::Identifier>& names) {
  if (g.config().source_dialect == kNoDialect) return false;
  for (std::size_t i = given.size(); i < names.size(); ++i)
    if (!is_own_values_column(g, names[i], i)) return true;
  return false;
}

// Rows in FROM with their own ORDER BY, LIMIT, OFFSET or FETCH, which read
// the rows by the names the source's engine gives them: the rows under
// those names with the clauses are a query of their own, and the item's
// alias list renames its columns outside it, or a SELECT over it where the
// target reads no such list (SQLite reads no clauses after bare rows,
// BigQuery and the others of ValuesRowsFrom::Selects have no rows). Nothing
// where the target reads the rows as written under the source's names.
std::optional<Expression> rows_with_clauses(Generator& g, ValuesRowsFrom form, RowsInFrom found) {
  const std::vector<ast::Identifier> source = named_values_columns(g, found.rows, {});
  if (form == ValuesRowsFrom::AliasWhereOthers && !values_names_differ(g, {}, source)) return std::nullopt;
  const std::vector<ast::Identifier> names = named_values_columns(g, found.rows, found.table.column_aliases);
  // The rows under the source's names, the one FROM item of a query of
  // their own (whose made alias is the first there).
  RowsInFrom inner;
  inner.rows = std::move(found.rows);
  std::optional<Expression> rows;
  switch (form) {
    case ValuesRowsFrom::AliasWhereOthers:
    case ValuesRowsFrom::NameOthers:
      rows = rows_named_by_alias(g, std::move(inner), source);
      break;
    case ValuesRowsFrom::NameAll:
      inner.table.alias = values_alias();
      inner.table.column_aliases = source;
      inner.table.this_ = Expression::make(ExpressionKind::Values, std::move(inner.rows));
      rows = Expression::make(ExpressionKind::Subquery, std::move(inner.table));
      break;
    case ValuesRowsFrom::RenameBySelect:
      if (are_own_values_columns(g, source)) {
        inner.table.this_ = Expression::make(ExpressionKind::Values, std::move(inner.rows));
        rows = Expression::make(ExpressionKind::Subquery, std::move(inner.table));
      } else {
        rows = rows_renamed_by_select(g, std::move(inner), source);
      }
      break;
    case ValuesRowsFrom::Selects:
      inner.table.column_aliases = source;
      rows = rows_as_selects_table(g, std::move(inner));
      break;
    default:
      return std::nullopt;
  }
  ast::Select query;
  query.expressions.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
  query.from.emplace().expressions.push_back(std::move(*rows));
  ast::Subquery& outer = found.table;
  if (outer.order_by) query.order_by = std::move(*outer.order_by);
  if (outer.limit) query.limit = std::move(*outer.limit);
  if (outer.offset) query.offset = std::move(*outer.offset);
  if (outer.fetch) query.fetch = std::move(*outer.fetch);
  outer.order_by = std::nullopt;
  outer.limit = std::nullopt;
  outer.offset = std::nullopt;
  outer.fetch = std::nullopt;
  outer.modifiers_inside = false;
  Expression body = Expression::make(ExpressionKind::Select, std::move(query));
  const bool alias_list = form == ValuesRowsFrom::AliasWhereOthers || form == ValuesRowsFrom::NameOthers ||
                          form == ValuesRowsFrom::NameAll;
  if (!outer.column_aliases.empty() && alias_list) {
    // Every column named: MySQL and T-SQL read only a full list.
    outer.column_aliases = names;
  } else if (!outer.column_aliases.empty()) {
    outer.column_aliases.clear();
    ast::Select rename = renaming_select(source, names);
    ast::Subquery ordered;
    ordered.this_ = std::move(body);
    // The engines without rows in FROM include MySQL's family, whose every
    // derived table needs an alias.
    if (form == ValuesRowsFrom::Selects) ordered.alias = values_alias();
    rename.from.emplace().expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(ordered)));
    body = Expression::make(ExpressionKind::Select, std::move(rename));
  }
  if (!outer.alias && form != ValuesRowsFrom::RenameBySelect) outer.alias = made_values_alias(g);
  outer.this_ = std::move(body);
  return Expression::make(ExpressionKind::Subquery, std::move(outer));
}

// Rows in FROM in the form the target's FROM reads (ValuesRowsFrom), under
// the names the query reads; nothing where they go as written.
std::optional<Expression> values_from_item(Generator& g, const Expression& item) {
  const ValuesRowsFrom form = query_rules(g.dialect()).values_in_from;
  if (form == ValuesRowsFrom::AsWritten) return std::nullopt;
  std::optional<RowsInFrom> found = rows_in_from(item);
  if (!found) return std::nullopt;
  if (has_rows_clauses(found->table)) return rows_with_clauses(g, form, std::move(*found));
  if (form == ValuesRowsFrom::NameAll) return std::nullopt;
  std::vector<ast::Identifier> names = named_values_columns(g, found->rows, found->table.column_aliases);
  const auto alias = [&g, &found] {
    if (!found->table.alias) found->table.alias = made_values_alias(g);
  };
  switch (form) {
    case ValuesRowsFrom::AliasWhereOthers:
      if (!values_names_differ(g, found->table.column_aliases, names)) return std::nullopt;
      alias();
      return rows_named_by_alias(g, std::move(*found), std::move(names));
    case ValuesRowsFrom::NameOthers:
      alias();
      return rows_named_by_alias(g, std::move(*found), std::move(names));
    case ValuesRowsFrom::RenameBySelect:
      return rows_renamed_by_select(g, std::move(*found), std::move(names));
    case ValuesRowsFrom::Selects:
      alias();
      return rows_as_selects_table(g, std::move(*found));
    default:
      return std::nullopt;
  }
}

// The leading comments of a table (or of a PIVOT over a table) come after
// the relation in a FROM list.
void write_relation_leading_comments(Generator& g, const Expression& relation) {
  const Expression* table = &relation;
  if (relation.is(ExpressionKind::Pivot)) table = &relation.as<ast::Pivot>().this_;
  if (!table->is(ExpressionKind::Table)) return;
  write_trailing_comments(g, table->as<ast::TableRef>().leading_comments);
}

}  // namespace

GenStatus generate_from_item(Generator& g, const Expression& item, bool wrap_values) {
  if (std::optional<Expression> rows = values_from_item(g, item)) return generate_relation(g, *rows);
  const bool name_columns = values_take_column_names(g);
  if (name_columns && item.is(ExpressionKind::Subquery)) {
    const auto& sub = item.as<ast::Subquery>();
    if (const auto* rows = sub.this_.get_if<ast::Values>(); rows && sub.this_.is(ExpressionKind::Values)) {
      ast::Subquery named = sub;
      if (!named.alias) named.alias = made_values_alias(g);
      named.column_aliases = named_values_columns(g, *rows, sub.column_aliases);
      return generate_relation(g, Expression::make(ExpressionKind::Subquery, std::move(named)));
    }
  }
  if (!wrap_values || !item.is(ExpressionKind::Values)) return generate_relation(g, item);
  const auto& values = item.as<ast::Values>();
  ast::Values bare = values;
  bare.alias.reset();
  bare.column_aliases.clear();
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, Expression::make(ExpressionKind::Values, std::move(bare))));
  g.write(')');
  if (name_columns) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, values.alias ? *values.alias : made_values_alias(g)));
    return generate_identifier_list(g, named_values_columns(g, values, values.column_aliases));
  }
  if (values.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *values.alias));
    VANTREL_TRY(generate_identifier_list(g, values.column_aliases));
  }
  return gen_ok();
}

namespace {

// The target has no rows where an expression holds a query: its VALUES(...)
// there is a call, or it has no rows but INSERT's (BigQuery, Redshift,
// whose FROM reads none either).
bool values_rows_as_selects_in_queries(const Generator& g) {
  const QueryRules& rules = query_rules(g.dialect());
  return rules.values_in_expression == ValuesRowsStart::None || rules.values_in_from == ValuesRowsFrom::Selects;
}

}  // namespace

std::optional<Expression> values_query_as_select(const Generator& g, const Expression& query, bool one_select) {
  if (!query.is(ExpressionKind::Values)) return std::nullopt;
  const auto& values = query.as<ast::Values>();
  if (values_rows_as_selects_in_queries(g) && !values.expressions.empty()) {
    Expression rows = values_rows_as_selects(g, values);
    if (!one_select || !rows.is(ExpressionKind::Union)) return rows;
    // A chain whose ORDER BY or LIMIT some engines take for its last
    // operand's, or that would join the chain around it: a derived table.
    ast::Subquery table;
    table.this_ = std::move(rows);
    return select_all_from_rows(Expression::make(ExpressionKind::Subquery, std::move(table)));
  }
  if (!values_take_column_names(g)) return std::nullopt;
  return select_all_from_rows(query);
}

GenStatus generate_query_as_read(Generator& g, const Expression& query) {
  if (std::optional<Expression> select = values_query_as_select(g, query)) return generate_subexpression(g, *select);
  return generate_subexpression(g, query);
}

GenStatus write_from_relations(Generator& g, std::span<const Expression> relations) {
  return write_from_relations(g, relations, from_list_uses_cross_join(g, relations));
}

GenStatus write_from_relations(Generator& g, std::span<const Expression> relations, bool cross) {
  const bool wrap = from_items_wrap_values(g);
  for (std::size_t i = 0; i < relations.size(); ++i) {
    if (i) g.write(cross ? " CROSS JOIN " : ", ");
    VANTREL_TRY(generate_from_item(g, relations[i], wrap));
    write_relation_leading_comments(g, relations[i]);
  }
  return gen_ok();
}

GenStatus generate_from(Generator& g, const ast::From& from) {
  write_keyword(g, "FROM ");
  return write_from_relations(g, from.expressions);
}

namespace {

// Whether a qualifier of a star's EXCEPT name can go unwritten: it is the
// star's own, one part written as the star's (t.* EXCEPT (t.b) is t.*
// EXCEPT (b)).
bool names_star_table(const ast::Star& star, const std::vector<ast::Identifier>& qualifier) {
  return star.table.has_value() && qualifier.size() == 1 && qualifier[0].name == star.table->name &&
         qualifier[0].quoted == star.table->quoted;
}

// The qualifier of name `i` of a star's list (a DuckDB form: t.b names b
// of t) is written where the target reads one; elsewhere it goes only when
// it is the star's own, else the name would stand for every source's
// column, and that is reported.
GenStatus write_list_qualifier(Generator& g, const ast::Star& star,
                               const std::vector<std::vector<ast::Identifier>>& tables, std::size_t count,
                               std::size_t i, std::string_view list) {
  if (tables.size() != count || tables[i].empty()) return gen_ok();
  const std::vector<ast::Identifier>& qualifier = tables[i];
  if (g.dialect() == kNoDialect || g.targets(D::Generic) || g.targets(D::DuckDB)) {
    for (const ast::Identifier& part : qualifier) {
      VANTREL_TRY(generate_identifier(g, part));
      g.write('.');
    }
  } else if (!names_star_table(star, qualifier)) {
    VANTREL_TRY(report_unsupported(
        g, "a qualified name in a star's " + std::string(list) + " list is not supported by this dialect"));
  }
  return gen_ok();
}

// The names of a star's EXCEPT list in parentheses.
GenStatus write_star_except_list(Generator& g, const ast::Star& star) {
  const std::vector<ast::Identifier>& names = *star.except;
  g.write('(');
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(write_list_qualifier(g, star, star.except_tables, names.size(), i, "EXCEPT"));
    VANTREL_TRY(generate_identifier(g, names[i]));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_star(Generator& g, const ast::Star& star) {
  if (star.table.has_value()) {
    VANTREL_TRY(generate_identifier(g, *star.table));
    g.write('.');
  }
  g.write('*');
  if (star.except.has_value() && !star.except->empty()) {
    write_keyword(g, g.targets(D::Snowflake) || g.targets(D::DuckDB) ? " EXCLUDE" : " EXCEPT");
    g.write(' ');
    VANTREL_TRY(write_star_except_list(g, star));
  }
  if (star.replace.has_value() && !star.replace->empty()) {
    write_keyword(g, " REPLACE");
    g.write(" (");
    for (std::size_t i = 0; i < star.replace->size(); ++i) {
      if (i) g.write(", ");
      const auto& a = (*star.replace)[i];
      VANTREL_TRY(generate_subexpression(g, a.this_));
      write_keyword(g, " AS ");
      VANTREL_TRY(write_list_qualifier(g, star, star.replace_tables, star.replace->size(), i, "REPLACE"));
      VANTREL_TRY(generate_identifier(g, a.alias));
    }
    g.write(')');
  }
  if (star.rename.has_value() && !star.rename->empty()) {
    write_keyword(g, " RENAME");
    g.write(" (");
    for (std::size_t i = 0; i < star.rename->size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(write_list_qualifier(g, star, star.rename_tables, star.rename->size(), i, "RENAME"));
      VANTREL_TRY(generate_identifier(g, (*star.rename)[i].first));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, (*star.rename)[i].second));
    }
    g.write(')');
  }
  write_trailing_comments(g, star.trailing_comments);
  return gen_ok();
}

namespace {

// A WITH read where a CTE naming itself recurses without the word, written
// for a target that reads such a name as a table: RECURSIVE keeps the CTE
// reading itself.
bool recursion_needs_word(const Generator& g, const ast::With& with) {
  const DialectType source = g.config().source_dialect;
  if (!self_named_cte_recurses(source) || self_named_cte_recurses(g.config().dialect)) return false;
  return with_names_own_cte(with, source);
}

}  // namespace

const ast::With* query_with(const Expression& wrapped) {
  const Expression& query = ast::unwrap_annotated(wrapped);
  const auto of = [](const auto& with) -> const ast::With* { return with.has_value() ? &*with : nullptr; };
  if (const auto* s = query.get_if<ast::Select>()) return of(s->with);
  if (const auto* u = query.get_if<ast::Union>()) return of(u->with);
  if (const auto* i = query.get_if<ast::Intersect>()) return of(i->with);
  if (const auto* x = query.get_if<ast::Except>()) return of(x->with);
  return nullptr;
}

std::optional<ast::With> take_query_with(Expression& wrapped) {
  // A comment around the query changes nothing of where its WITH goes.
  Expression& query = ast::unwrap_annotated(wrapped);
  std::optional<ast::With> out;
  const auto take = [&out](auto& with) {
    if (!with.has_value()) return;
    out = std::move(*with);
    with.reset();
  };
  if (auto* s = query.get_if<ast::Select>()) take(s->with);
  if (auto* u = query.get_if<ast::Union>()) take(u->with);
  if (auto* i = query.get_if<ast::Intersect>()) take(i->with);
  if (auto* x = query.get_if<ast::Except>()) take(x->with);
  return out;
}

namespace {

// A CTE whose query is rows, as the target reads it under the names the
// query reads: where the target names the rows' columns otherwise than the
// source's engine and reads them as written, the CTE's column list names
// every column, as it does where the target reads only a list naming every
// column; BigQuery, which reads no such list and no rows, gets the list's
// names on the SELECTs that stand for the rows. Nothing where the CTE goes
// as written.
std::optional<ast::Cte> cte_of_rows_named(const Generator& g, const ast::Cte& cte) {
  const auto* rows = cte.this_.get_if<ast::Values>();
  if (rows == nullptr || !cte.this_.is(ExpressionKind::Values) || rows->expressions.empty()) return std::nullopt;
  if (g.targets(D::BigQuery)) {
    if (cte.columns.empty() || !rows->column_aliases.empty()) return std::nullopt;
    ast::Values named = *rows;
    named.column_aliases = cte.columns;
    ast::Cte out = cte;
    out.this_ = Expression::make(ExpressionKind::Values, std::move(named));
    return out;
  }
  const QueryRules& rules = query_rules(g.dialect());
  switch (rules.values_in_from) {
    case ValuesRowsFrom::AliasWhereOthers:
    case ValuesRowsFrom::NameOthers:
    case ValuesRowsFrom::RenameBySelect:
      break;
    default:
      return std::nullopt;
  }
  if (!rows->column_aliases.empty()) return std::nullopt;
  std::vector<ast::Identifier> names = named_values_columns(g, *rows, cte.columns);
  // Where the list must name every column, a shorter one is completed.
  const bool short_list =
      rules.exact_cte_column_list && !cte.columns.empty() && cte.columns.size() < names.size();
  if (!short_list && !values_names_differ(g, cte.columns, names)) return std::nullopt;
  ast::Cte out = cte;
  out.columns = std::move(names);
  return out;
}

// The name a query's item gives its column where the item says it: its
// alias, or a column's own name; null for any other item (BigQuery names
// those f0_, f1_, ...).
const ast::Identifier* item_output_name(const Expression& item) {
  if (item.is(ExpressionKind::Alias)) return &item.as<ast::Alias>().alias;
  if (item.is(ExpressionKind::Column)) return &item.as<ast::Column>().name;
  return nullptr;
}

bool has_star_item(const ast::Select& select) {
  return std::any_of(select.expressions.begin(), select.expressions.end(), ast::is_star_item);
}

// Whether a clause of the SELECT may read its items' names, which renaming
// the items would change.
bool reads_item_names(const ast::Select& select) {
  return select.order_by || select.group_by || select.having || select.qualify || select.windows ||
         select.distinct_on;
}

// The item `item` under the name `name`: its own alias replaced (its
// comments kept), any other item given one.
Expression item_named(Expression item, const ast::Identifier& name) {
  ast::Identifier given = name;
  given.trailing_comments = vantrel::CommentList();
  if (item.is(ExpressionKind::Alias)) {
    auto& alias = item.as<ast::Alias>();
    given.trailing_comments = std::move(alias.alias.trailing_comments);
    alias.alias = std::move(given);
    return item;
  }
  return as_alias(std::move(item), std::move(given));
}

// Whether the list's names can go on the items of `select` in place.
bool renames_items(const ast::Select& select, std::size_t names) {
  return !has_star_item(select) && !reads_item_names(select) && !select.with && select.expressions.size() >= names;
}

// A CTE with a column list, for BigQuery, which reads no such list: a plain
// SELECT gets the list's names on its items, and so does the first SELECT
// of a recursive CTE's set operation (whose recursive term must read the
// CTE at the top, and whose columns the first SELECT names); any other
// query goes under a SELECT naming its columns, read by the names its first
// SELECT gives them. Where those are not known the list is reported, not
// dropped. Nothing for a CTE without a list, or whose query is rows
// (cte_of_rows_named).
GenStatus bigquery_cte_named(Generator& g, const ast::Cte& cte, bool recursive, std::optional<ast::Cte>& out) {
  if (cte.columns.empty() || cte.this_.is(ExpressionKind::Values)) return gen_ok();
  const Expression& query = ast::unwrap_annotated(cte.this_);
  if (query.is(ExpressionKind::Select) || recursive) {
    const ast::Select* first = first_select(query);
    if (first != nullptr && renames_items(*first, cte.columns.size())) {
      Expression body = query;
      ast::Select& named = *first_select(body);
      for (std::size_t i = 0; i < cte.columns.size(); ++i)
        named.expressions[i] = item_named(std::move(named.expressions[i]), cte.columns[i]);
      out = cte;
      out->this_ = std::move(body);
      return gen_ok();
    }
    if (recursive && !query.is(ExpressionKind::Select))
      return report_unsupported(g, "a CTE column list over a query whose column names are not known is not "
                                   "supported by this dialect");
  }
  const ast::Select* first = first_select(query);
  std::vector<const ast::Identifier*> names;
  if (first != nullptr && first->expressions.size() >= cte.columns.size()) {
    for (const Expression& item : first->expressions) names.push_back(item_output_name(item));
  }
  const auto known = [&names](std::size_t i) {
    if (names[i] == nullptr) return false;
    for (std::size_t j = 0; j < names.size(); ++j)
      if (j != i && names[j] != nullptr && vantrel::ascii::iequals(names[j]->name, names[i]->name)) return false;
    return true;
  };
  bool all_known = !names.empty();
  for (std::size_t i = 0; all_known && i < names.size(); ++i) all_known = known(i);
  if (!all_known)
    return report_unsupported(g, "a CTE column list over a query whose column names are not known is not "
                                 "supported by this dialect");
  ast::Identifier table;
  table.name = "_c";
  ast::Select outer;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ast::Identifier column = *names[i];
    column.trailing_comments = vantrel::CommentList();
    Expression read = column_node(std::move(column), table);
    outer.expressions.push_back(i < cte.columns.size() ? item_named(std::move(read), cte.columns[i])
                                                       : std::move(read));
  }
  ast::Subquery inner;
  inner.this_ = cte.this_;
  inner.alias = table;
  inner.alias_explicit_as = true;
  outer.from.emplace().expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(inner)));
  out = cte;
  out->this_ = Expression::make(ExpressionKind::Select, std::move(outer));
  return gen_ok();
}

}  // namespace

GenStatus generate_with_clause(Generator& g, const ast::With& with) {
  // T-SQL reads a WITH only at the start of a statement, never in a derived
  // table, a subquery, a CTE's query or a set operation's operand.
  if (g.query_depth > 0 && g.targets(D::TSQL))
    VANTREL_TRY(report_unsupported(g, "WITH inside a parenthesized query is not supported by this dialect"));
  write_leading_comments(g, with.leading_comments);
  write_keyword(g, "WITH");
  bool recursive = with.recursive || recursion_needs_word(g, with);
  if (recursive && g.targets(D::Hive)) {
    // Hive has no recursive CTEs and no RECURSIVE word: a CTE that reads
    // itself (or one after it) cannot be said there; elsewhere the word
    // changes nothing and goes.
    if (with_names_own_cte(with, g.config().source_dialect, true)) {
      VANTREL_TRY(report_unsupported(g, "a recursive CTE is not supported by this dialect"));
    } else {
      recursive = false;
    }
  }
  if (recursive && g.config().recursive_keyword) write_keyword(g, " RECURSIVE");
  g.write(' ');
  // Every CTE's query is nested: a WITH of its own is not at the start.
  QueryBody bodies(g);
  for (std::size_t i = 0; i < with.ctes.size(); ++i) {
    if (i) g.write(", ");
    std::optional<ast::Cte> renamed = cte_of_rows_named(g, with.ctes[i]);
    if (!renamed && g.targets(D::BigQuery)) VANTREL_TRY(bigquery_cte_named(g, with.ctes[i], recursive, renamed));
    const ast::Cte& cte = renamed ? *renamed : with.ctes[i];
    if (g.targets(D::ClickHouse) && !cte.alias_first) {
      VANTREL_TRY(generate_subexpression(g, cte.this_));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, cte.alias));
      continue;
    }
    VANTREL_TRY(generate_identifier(g, cte.alias));
    // After the column list: between the name and its "(" a comment would
    // read back as the comment of a call's name.
    if (!g.targets(D::BigQuery)) {
      VANTREL_TRY(generate_identifier_list(g, cte.columns));
      write_trailing_comments(g, cte.comments);
    } else {
      // The list is left out; the comments in it are not.
      write_trailing_comments(g, cte.comments);
      for (const auto& column : cte.columns) write_trailing_comments(g, column.trailing_comments);
    }
    if (!cte.key_expressions.empty()) {
      write_keyword(g, " USING KEY ");
      VANTREL_TRY(generate_identifier_list(g, cte.key_expressions));
    }
    write_keyword(g, " AS");
    if (cte.materialized.has_value()) write_keyword(g, *cte.materialized ? " MATERIALIZED" : " NOT MATERIALIZED");
    g.write(" (");
    const bool pretty = g.config().pretty;
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
    }
    if ((g.targets(D::Spark) || g.targets(D::Databricks)) && cte.this_.is(ExpressionKind::Values)) {
      write_keyword(g, "SELECT");
      g.write(" * ");
      write_keyword(g, "FROM ");
    }
    VANTREL_TRY(generate_query_as_read(g, cte.this_));
    if (pretty) {
      --g.indent_level;
      write_newline(g);
    }
    g.write(')');
  }
  if (with.search.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *with.search));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Table-level pieces: CONNECT_BY_ROOT, index hints, MATCH_RECOGNIZE with
// its measures and TABLE(...) row sources.

namespace varilex {

namespace {

// A hint word held as a name is a keyword (USE, FORCE, JOIN, ORDER BY ...);
// any other name is quoted.
GenStatus write_hint_word(Generator& g, const Expression& word) {
  if (word.is(ExpressionKind::Identifier)) {
    const auto& id = word.as<ast::Identifier>();
    if (expr_detail::is_keyword_phrase(id.name)) {
      write_keyword(g, id.name);
    } else {
      write_name(g, id.name, true);
    }
    return gen_ok();
  }
  return generate_subexpression(g, word);
}

}  // namespace

GenStatus generate_connect_by_root(Generator& g, const ast::ConnectByRoot& c) {
  write_keyword(g, "CONNECT_BY_ROOT ");
  return generate_subexpression(g, c.this_);
}

GenStatus generate_index_table_hint(Generator& g, const ast::IndexTableHint& h) {
  VANTREL_TRY(write_hint_word(g, h.this_));
  write_keyword(g, " INDEX");
  if (h.target.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(write_hint_word(g, *h.target));
  }
  g.write(" (");
  VANTREL_TRY(generate_list(g, h.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_match_recognize_measure(Generator& g, const ast::MatchRecognizeMeasure& m) {
  // The semantics word is upper case whatever the keyword case.
  if (m.window_frame.has_value()) g.write(*m.window_frame == ast::MatchRecognizeFrame::Running ? "RUNNING " : "FINAL ");
  return generate_subexpression(g, m.this_);
}

GenStatus generate_table_from_rows(Generator& g, const ast::TableFromRows& t) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the joins, pivots and sample of TABLE(...)",
                                          !t.joins.empty() || t.pivots.has_value() || t.sample.has_value()));
  write_keyword(g, "TABLE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, t.this_));
  g.write(')');
  if (t.alias.has_value()) {
    write_keyword(g, " AS ");
    // A stored alias is a name: quoted unless it is a plain one.
    expr_detail::write_stored_name(g, *t.alias);
  }
  return gen_ok();
}

}  // namespace varilex

// ---- MATCH_RECOGNIZE ---------------------------------------------------------

namespace varilex {

namespace {

std::string_view rows_per_match_text(ast::MatchRecognizeRows rows) {
  switch (rows) {
    case ast::MatchRecognizeRows::OneRowPerMatch:
      return "ONE ROW PER MATCH";
    case ast::MatchRecognizeRows::AllRowsPerMatch:
      return "ALL ROWS PER MATCH";
    case ast::MatchRecognizeRows::AllRowsPerMatchShowEmptyMatches:
      return "ALL ROWS PER MATCH SHOW EMPTY MATCHES";
    case ast::MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches:
      return "ALL ROWS PER MATCH OMIT EMPTY MATCHES";
    case ast::MatchRecognizeRows::AllRowsPerMatchWithUnmatchedRows:
      return "ALL ROWS PER MATCH WITH UNMATCHED ROWS";
  }
  return "";
}

// The items of one clause: under the pretty layout one a line, a level
// deeper, the comma ending the line; else after a blank, ", " between.
template <class Item, class WriteItem>
GenStatus write_match_recognize_items(Generator& g, const std::vector<Item>& items, WriteItem write_item) {
  const bool pretty = g.config().pretty;
  IndentScope indent(g, pretty ? 1 : 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (pretty) {
      if (i) g.write(',');
      write_newline(g);
    } else {
      g.write(i ? ", " : " ");
    }
    VANTREL_TRY(write_item(items[i]));
  }
  return gen_ok();
}

// The alias of a table or derived table as pattern input, with whether it
// also names the input's columns.
struct InputAlias {
  const ast::Identifier* name = nullptr;
  bool names_columns = false;
};

InputAlias input_alias(const Expression& input) {
  if (input.is(ExpressionKind::Table)) {
    const auto& t = input.as<ast::TableRef>();
    return {t.alias.has_value() ? &*t.alias : nullptr, !t.column_aliases.empty()};
  }
  if (input.is(ExpressionKind::Subquery)) {
    const auto& q = input.as<ast::Subquery>();
    return {q.alias.has_value() ? &*q.alias : nullptr, !q.column_aliases.empty()};
  }
  return {};
}

// Whether a column anywhere in the clause (its input aside) is named by, or
// qualified with, one of `names` (in any case: a pattern variable of that
// name counts too).
bool clause_mentions(const ast::MatchRecognize& m, const std::vector<std::string_view>& names) {
  ast::MatchRecognize clause = m;
  clause.this_.reset();
  const Expression whole = Expression::make(std::move(clause));
  const auto named = [&](const ast::Identifier& id) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return vantrel::ascii::iequals(id.name, name); });
  };
  DfsIter nodes(whole);
  for (const Expression* e = nodes.next(); e != nullptr; e = nodes.next()) {
    if (!e->is(ExpressionKind::Column)) continue;
    const auto& c = e->as<ast::Column>();
    if (named(c.name) || (c.table.has_value() && named(*c.table))) return true;
  }
  return false;
}

// Oracle takes a table alias only after MATCH_RECOGNIZE (...), where it
// names the matches. The input is written without its alias when nothing
// in the clause names it or the table name it hides and it names no
// columns (otherwise it stays and is reported). An alias the outer query
// may read is then the matches' own: with the clause unaliased, the input
// alias is set in `moved` to be written after it, where it names the
// partition and measure columns the outer query reads through it; beside
// an alias of the clause it names nothing the outer query can see.
GenStatus write_oracle_pattern_input(Generator& g, const ast::MatchRecognize& m, const ast::Identifier*& moved) {
  const Expression& given = *m.this_;
  // Parentheses around a single input add nothing.
  const Expression& inner = ast::strip_paren(given);
  const InputAlias alias = input_alias(inner);
  if (alias.name == nullptr) return generate_subexpression(g, given);
  std::vector<std::string_view> names{alias.name->name};
  if (inner.is(ExpressionKind::Table)) names.push_back(inner.as<ast::TableRef>().name.name);
  if (alias.names_columns || clause_mentions(m, names)) {
    VANTREL_TRY(report_unsupported(g, "Oracle takes no alias before MATCH_RECOGNIZE"));
    return generate_subexpression(g, given);
  }
  if (!m.alias.has_value()) moved = alias.name;
  Expression input = inner;
  if (input.is(ExpressionKind::Table)) input.as<ast::TableRef>().alias.reset();
  else input.as<ast::Subquery>().alias.reset();
  return generate_subexpression(g, input);
}

// Every comment in the clause (not its input), in the order written.
std::vector<std::string> match_recognize_comments(const ast::MatchRecognize& m) {
  std::vector<std::string> out;
  const auto add = [&out](const Expression& e) {
    std::vector<std::string> held = comments_in(e);
    out.insert(out.end(), held.begin(), held.end());
  };
  const auto add_name = [&out](const ast::Identifier& id) {
    out.insert(out.end(), id.trailing_comments.vec().begin(), id.trailing_comments.vec().end());
  };
  if (m.partition_by)
    for (const Expression& e : *m.partition_by) add(e);
  if (m.order_by)
    for (const ast::Ordered& o : *m.order_by) add(o.this_);
  if (m.measures)
    for (const ast::MatchRecognizeMeasure& measure : *m.measures) add(measure.this_);
  if (m.define) {
    for (const auto& [name, condition] : *m.define) {
      add_name(name);
      add(condition);
    }
  }
  if (m.alias) add_name(*m.alias);
  return out;
}

}  // namespace

GenStatus generate_match_recognize(Generator& g, const ast::MatchRecognize& m) {
  // An input alias Oracle takes only after the clause.
  const ast::Identifier* moved_alias = nullptr;
  if (m.this_.has_value()) {
    if (g.targets(DialectType::Oracle)) VANTREL_TRY(write_oracle_pattern_input(g, m, moved_alias));
    else VANTREL_TRY(generate_subexpression(g, *m.this_));
  }
  if (!targets_any(g, {DialectType::Snowflake, DialectType::Trino, DialectType::Presto, DialectType::Oracle})) {
    VANTREL_TRY(report_unsupported_inline(g, "MATCH_RECOGNIZE not supported in this dialect"));
    // The comments the clause held are not dropped with it.
    write_trailing_comments(g, match_recognize_comments(m));
    return gen_ok();
  }
  const bool pretty = g.config().pretty;
  g.write(pretty ? '\n' : ' ');
  write_keyword(g, "MATCH_RECOGNIZE");
  g.write(" (");
  {
    IndentScope indent(g, pretty ? 1 : 0);
    bool first = true;
    const auto clause = [&](std::string_view keyword) {
      if (pretty) {
        write_newline(g);
      } else if (!first) {
        g.write(' ');
      }
      first = false;
      write_keyword(g, keyword);
    };
    if (m.partition_by.has_value() && !m.partition_by->empty()) {
      clause("PARTITION BY");
      g.write(' ');
      VANTREL_TRY(generate_list(g, *m.partition_by));
    }
    if (m.order_by.has_value() && !m.order_by->empty()) {
      clause("ORDER BY");
      VANTREL_TRY(write_match_recognize_items(g, *m.order_by,
                                              [&](const ast::Ordered& o) { return generate_ordered(g, o); }));
    }
    if (m.measures.has_value() && !m.measures->empty()) {
      clause("MEASURES");
      VANTREL_TRY(write_match_recognize_items(g, *m.measures, [&](const ast::MatchRecognizeMeasure& measure) {
        if (measure.window_frame.has_value())
          write_keyword(g, *measure.window_frame == ast::MatchRecognizeFrame::Running ? "RUNNING " : "FINAL ");
        return generate_subexpression(g, measure.this_);
      }));
    }
    if (m.rows.has_value()) clause(rows_per_match_text(*m.rows));
    if (m.after.has_value()) {
      using After = ast::MatchRecognizeAfter;
      if (const auto* to_first = m.after->get_if<After::ToFirst>()) {
        clause("AFTER MATCH SKIP TO FIRST");
        g.write(' ');
        VANTREL_TRY(generate_identifier(g, to_first->value));
      } else if (const auto* to_last = m.after->get_if<After::ToLast>()) {
        clause("AFTER MATCH SKIP TO LAST");
        g.write(' ');
        VANTREL_TRY(generate_identifier(g, to_last->value));
      } else {
        clause(m.after->tag() == After::Tag::PastLastRow ? "AFTER MATCH SKIP PAST LAST ROW"
                                                           : "AFTER MATCH SKIP TO NEXT ROW");
      }
    }
    if (m.pattern.has_value()) {
      clause("PATTERN");
      g.write(" (");
      g.write(*m.pattern);
      g.write(')');
    }
    if (m.define.has_value() && !m.define->empty()) {
      clause("DEFINE");
      VANTREL_TRY(write_match_recognize_items(
          g, *m.define, [&](const std::pair<ast::Identifier, Expression>& item) -> GenStatus {
            VANTREL_TRY(generate_identifier(g, item.first));
            g.write(" AS ");
            return generate_subexpression(g, item.second);
          }));
    }
  }
  if (pretty) g.write('\n');
  g.write(')');
  if (m.alias.has_value()) {
    g.write(' ');
    // Oracle reads no AS before a table alias.
    if (m.alias_explicit_as && !g.targets(DialectType::Oracle)) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *m.alias));
  } else if (moved_alias != nullptr) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *moved_alias));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// CHANGES and time-travel clauses, PRIOR, ROWS FROM and table aliases with
// their column lists.

namespace varilex {

namespace {

}  // namespace

GenStatus generate_changes(Generator& g, const ast::Changes& c) {
  write_keyword(g, "CHANGES (");
  if (c.information.has_value()) {
    write_keyword(g, "INFORMATION => ");
    VANTREL_TRY(generate_subexpression(g, *c.information));
  }
  g.write(')');
  for (const auto* part : {&c.at_before, &c.end}) {
    if (!part->has_value()) continue;
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return gen_ok();
}

GenStatus generate_version(Generator& g, const ast::Version& v) {
  const auto* id = v.this_.is(ExpressionKind::Identifier) ? &v.this_.as<ast::Identifier>() : nullptr;
  const auto write_expression = [&](const Expression& e) -> GenStatus {
    g.write(' ');
    return generate_subexpression(g, e);
  };
  if (g.targets(D::Dremio)) {
    const bool snapshot = id != nullptr && vantrel::ascii::iequals(id->name, "version");
    write_keyword(g, snapshot ? "AT SNAPSHOT" : "AT TIMESTAMP");
    if (v.expression.has_value()) VANTREL_TRY(write_expression(*v.expression));
    return gen_ok();
  }
  if (!(g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks))) write_keyword(g, "FOR ");
  // The kind of time travel (TIMESTAMP, VERSION) and the AS OF words are
  // stored words.
  if (id != nullptr) {
    write_stored_keyword(g, id->name);
  } else {
    VANTREL_TRY(generate_subexpression(g, v.this_));
  }
  g.write(' ');
  write_stored_phrase(g, v.kind);
  if (v.expression.has_value()) VANTREL_TRY(write_expression(*v.expression));
  return gen_ok();
}

GenStatus generate_prior(Generator& g, const ast::Prior& p) {
  write_keyword(g, "PRIOR ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_rows_from(Generator& g, const ast::RowsFrom& r) {
  if (r.lateral) write_keyword(g, "LATERAL ");
  write_keyword(g, "ROWS FROM");
  g.write(" (");
  for (std::size_t i = 0; i < r.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = r.expressions[i];
    if (item.is(ExpressionKind::Tuple) && item.as<ast::Tuple>().expressions.size() == 2) {
      const auto& pair = item.as<ast::Tuple>().expressions;
      VANTREL_TRY(generate_subexpression(g, pair[0]));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_subexpression(g, pair[1]));
    } else {
      VANTREL_TRY(generate_subexpression(g, item));
    }
  }
  g.write(')');
  if (r.ordinality) write_keyword(g, " WITH ORDINALITY");
  if (r.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_subexpression(g, *r.alias));
  }
  return gen_ok();
}

GenStatus generate_table_alias(Generator& g, const ast::TableAlias& t) {
  if (t.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *t.this_));
  if (t.columns.empty()) return gen_ok();
  return write_parenthesized_list(g, t.columns);
}

GenStatus generate_pivot(Generator& g, const ast::Pivot& p) {
  if (p.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *p.with));
    g.write(' ');
  }
  QueryBody body(g);
  const std::string_view keyword = p.unpivot ? "UNPIVOT" : "PIVOT";
  const bool has_relation = !p.this_.is_null();
  if (p.unpivot && p.expressions.empty() && p.fields.empty() && p.using_.empty() && !p.into.has_value() &&
      has_relation) {
    write_keyword(g, "UNPIVOT ");
    VANTREL_TRY(generate_subexpression(g, p.this_));
    if (p.alias.has_value()) {
      write_keyword(g, " AS ");
      // The alias is a name: quoted where the target needs it.
      VANTREL_TRY(generate_identifier(g, *p.alias));
    }
    return gen_ok();
  }
  const bool statement =
      !p.using_.empty() || p.into.has_value() || (p.fields.empty() && !p.expressions.empty() && has_relation);
  if (statement) {
    write_keyword(g, keyword);
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p.this_));
    if (!p.expressions.empty()) {
      write_keyword(g, " ON ");
      VANTREL_TRY(generate_list(g, p.expressions));
    }
    if (p.into.has_value()) {
      write_keyword(g, " INTO ");
      VANTREL_TRY(generate_subexpression(g, *p.into));
    }
    if (!p.using_.empty()) {
      write_keyword(g, " USING ");
      VANTREL_TRY(generate_list(g, p.using_));
    }
    if (p.group.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.group));
    }
  } else {
    if (has_relation) {
      VANTREL_TRY(generate_subexpression(g, p.this_));
      g.write(' ');
    }
    write_keyword(g, keyword);
    if (p.xml) {
      // One XML column of the pivoted values: Oracle's alone.
      if (!g.targets(D::Oracle) && !g.targets(kNoDialect))
        VANTREL_TRY(report_unsupported(g, "PIVOT XML is not supported by this dialect"));
      write_keyword(g, " XML");
    }
    g.write('(');
    VANTREL_TRY(generate_list(g, p.expressions));
    if (!p.fields.empty()) {
      if (!p.expressions.empty()) g.write(' ');
      write_keyword(g, "FOR ");
      VANTREL_TRY(generate_list(g, p.fields, " "));
    }
    if (p.default_on_null.has_value()) {
      write_keyword(g, " DEFAULT ON NULL");
      g.write(" (");
      VANTREL_TRY(generate_subexpression(g, *p.default_on_null));
      g.write(')');
    }
    if (p.group.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.group));
    }
    g.write(')');
  }
  if (p.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *p.alias));
    VANTREL_TRY(generate_identifier_list(g, p.alias_columns));
  }
  return gen_ok();
}

GenStatus generate_unpivot(Generator& g, const ast::Unpivot& u) {
  VANTREL_TRY(generate_subexpression(g, u.this_));
  write_keyword(g, " UNPIVOT");
  if (u.include_nulls.has_value()) write_keyword(g, *u.include_nulls ? " INCLUDE NULLS" : " EXCLUDE NULLS");
  g.write(" (");
  if (u.value_column_parenthesized) g.write('(');
  VANTREL_TRY(generate_identifier(g, u.value_column));
  for (const auto& c : u.extra_value_columns) {
    g.write(", ");
    VANTREL_TRY(generate_identifier(g, c));
  }
  if (u.value_column_parenthesized) g.write(')');
  write_keyword(g, " FOR ");
  VANTREL_TRY(generate_identifier(g, u.name_column));
  write_keyword(g, " IN");
  g.write(" (");
  VANTREL_TRY(generate_list(g, u.columns));
  g.write("))");
  if (u.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *u.alias));
    VANTREL_TRY(generate_identifier_list(g, u.alias_columns));
  }
  return gen_ok();
}

GenStatus generate_semantic_view(Generator& g, const ast::SemanticView& v) {
  g.write("SEMANTIC_VIEW(");
  const bool pretty = g.config().pretty;
  if (pretty) {
    ++g.indent_level;
    write_newline(g);
  }
  VANTREL_TRY(generate_subexpression(g, v.this_));
  const std::pair<const char*, const std::optional<Expression>*> clauses[] = {
      {"METRICS", &v.metrics}, {"DIMENSIONS", &v.dimensions}, {"FACTS", &v.facts}};
  for (const auto& [keyword, clause] : clauses) {
    if (!clause->has_value()) continue;
    if (pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    write_keyword(g, keyword);
    g.write(' ');
    VANTREL_TRY(generate_tuple_items(g, **clause));
  }
  if (v.where_.has_value()) {
    if (pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    write_keyword(g, "WHERE ");
    VANTREL_TRY(generate_subexpression(g, *v.where_));
  }
  if (pretty) {
    --g.indent_level;
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_with_table_hint(Generator& g, const ast::WithTableHint& h) {
  write_keyword(g, "WITH");
  g.write(" (");
  VANTREL_TRY(generate_list(g, h.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_with_operator(Generator& g, const ast::WithOperator& w) {
  VANTREL_TRY(generate_subexpression(g, w.this_));
  write_keyword(g, " WITH ");
  write_keyword(g, w.op);
  return gen_ok();
}

GenStatus generate_pivot_any(Generator& g, const ast::PivotAny& p) {
  write_keyword(g, "ANY");
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_pivot_alias(Generator& g, const ast::PivotAlias& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  write_keyword(g, " AS ");
  const auto* lit = p.alias.get_if<ast::Literal>();
  if (g.config().pivot_literal_aliases && lit != nullptr) {
    // A literal alias names a column: written as a name.
    if (const auto* s = lit->get_if<ast::Literal::String>()) return generate_identifier(g, {s->value, false, {}, std::nullopt});
    if (const auto* n = lit->get_if<ast::Literal::Number>()) return generate_identifier(g, {n->value, true, {}, std::nullopt});
  }
  return generate_subexpression(g, p.alias);
}

GenStatus generate_aliases(Generator& g, const ast::Aliases& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  write_keyword(g, " AS ");
  return write_parenthesized_list(g, a.expressions);
}

GenStatus generate_cte(Generator& g, const ast::Cte& c) {
  if (g.targets(D::ClickHouse) && !c.alias_first) {
    VANTREL_TRY(generate_subexpression(g, c.this_));
    write_keyword(g, " AS ");
    return generate_identifier(g, c.alias);
  }
  // Names go through the identifier writer: quoted where the target needs.
  VANTREL_TRY(generate_identifier(g, c.alias));
  if (!c.columns.empty()) {
    if (g.targets(D::BigQuery)) {
      VANTREL_TRY(report_unsupported(g, "BigQuery does not support a column list after a CTE name"));
    } else {
      g.write('(');
      VANTREL_TRY(write_identifiers(g, c.columns));
      g.write(')');
    }
  }
  if (!c.key_expressions.empty()) {
    write_keyword(g, " USING KEY");
    g.write(" (");
    VANTREL_TRY(write_identifiers(g, c.key_expressions));
    g.write(')');
  }
  write_keyword(g, " AS ");
  if (c.materialized.has_value()) write_keyword(g, *c.materialized ? "MATERIALIZED " : "NOT MATERIALIZED ");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

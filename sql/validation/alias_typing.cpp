// References to select-list aliases: in the dialects that allow them, a
// name in the SELECT list or a later clause may stand for an alias of the
// same SELECT. No source provides it, so the type checks would see an
// untyped column; the scope walk records, per reference (by its place in
// the text), the type of the aliased expression, and the statement copy the
// type checks run on has each such reference replaced by a cast of the bare
// name to that type.
#include <algorithm>
#include <unordered_map>
#include <memory>
#include <unordered_set>
#include <variant>

#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/query_rules.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/traversal/walk.h"
#include "sql/validation/checks.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using D = DialectType;
using optimizer::QueryScope;

std::optional<std::pair<std::uint64_t, std::uint64_t>> column_position(const ast::Column& column) {
  const std::optional<Span>& span = column.name.span ? column.name.span : column.span;
  if (!span) return std::nullopt;
  return std::pair{span->start(), span->end()};
}

struct Ambiguous {};
using AliasType = std::variant<ast::DataType, Ambiguous>;

struct ScopeNames {
  optimizer::NormalizationStrategy strategy;
  SourceNames sources;

  std::string normal(const ast::Identifier& id) const {
    return optimizer::apply_normalization_strategy(id, strategy).name;
  }
  std::string normal(const std::string& name) const { return normal(bare_identifier(name)); }
};

// The names a source's own node declares: its column aliases, or the
// output names of the query it stands for.
void declared_names(const Expression& source, std::vector<std::string>& out) {
  const Expression* e = &source;
  for (;;) {
    const std::vector<ast::Identifier>* aliases = nullptr;
    if (const auto* s = e->get_if<ast::Subquery>()) {
      aliases = &s->column_aliases;
      e = &s->this_;
    } else if (const auto* a = e->get_if<ast::Alias>()) {
      aliases = &a->column_aliases;
      e = &a->this_;
    } else if (const auto* c = e->get_if<ast::Cte>()) {
      aliases = &c->columns;
      e = &c->this_;
    } else if (const auto* p = e->get_if<ast::Paren>()) {
      e = &p->this_;
    } else {
      break;
    }
    if (aliases)
      for (const auto& id : *aliases) out.push_back(id.name);
  }
  if (const auto* select = e->get_if<ast::Select>())
    for (const auto& item : select->expressions)
      if (auto id = optimizer::projection_output_identifier(item)) out.push_back(id->name);
}

// False when some source's columns cannot all be named. A schema table
// read as listed lends the run's names (`tables`), which are its columns
// alone: such a node declares no names of its own.
bool gather_source_names(const QueryScope& scope, const optimizer::NamespaceSchema& schema, DialectType dialect,
                         SchemaTableNames* tables, ScopeNames& names) {
  optimizer::Resolver resolver(scope, schema, false);
  for (const auto& [name, source] : scope.sources) {
    if (tables != nullptr)
      if (const NameSet* normal = tables->find(source, schema, dialect, NameForm::Normal)) {
        names.sources.borrow(*normal);
        continue;
      }
    auto columns = resolver.source_columns(name);
    if (!columns.ok() || columns->empty()) return false;
    for (const auto& column : *columns) {
      if (column == "*") return false;
      names.sources.insert(names.normal(column));
    }
    if (source.expression) {
      std::vector<std::string> declared;
      declared_names(*source.expression, declared);
      for (const auto& d : declared) names.sources.insert(names.normal(d));
    }
  }
  return true;
}

// Every column reference without a qualifier in `root`, at its query level.
template <class F>
void unqualified_columns(const Expression& root, F&& visit) {
  optimizer::ExpressionWalk walk(root, false);
  while (const Expression* node = walk.next())
    if (const auto* column = node->get_if<ast::Column>(); column && !column->table) visit(*column);
}

struct ScopeTyping {
  const optimizer::NamespaceSchema& schema;
  D dialect;
  bool check_types;
  TypeCheckMap& map;
  ScopeNames names;
  std::unordered_set<std::string> candidates;
  std::unordered_map<std::string, AliasType> alias_types;
  std::optional<Expression> template_select;

  // The references in `e` to typed aliases, entered in `local` and the map.
  void record(const Expression& e, TypeCheckMap& local) {
    unqualified_columns(e, [&](const ast::Column& column) {
      const std::string name = names.normal(column.name);
      if (names.sources.contains(name)) return;
      auto it = alias_types.find(name);
      if (it == alias_types.end() || !std::holds_alternative<ast::DataType>(it->second)) return;
      if (auto position = column_position(column)) local.insert_or_assign(*position, std::get<ast::DataType>(it->second));
    });
    for (const auto& [position, type] : local) map.insert_or_assign(position, type);
  }

  void rewrite(Expression& e) {
    TypeCheckMap local;
    record(e, local);
    e = bind_aliases(std::move(e), local);
  }

  ast::DataType alias_type(const Expression& aliased) {
    if (!check_types || !template_select) return ast::DataType(ast::DataType::Tag::Unknown);
    Expression copy = *template_select;
    copy.as<ast::Select>().expressions.push_back(aliased);
    copy = bind_aliases(std::move(copy), map);
    optimizer::annotate_statement_types(copy, &schema, dialect);
    const auto& items = copy.as<ast::Select>().expressions;
    const ast::DataType* type = items.empty() ? nullptr : ast::inferred_type_of(items.front());
    return type ? *type : ast::DataType(ast::DataType::Tag::Unknown);
  }
};

// A copy of the SELECT without its projections, under the CTEs the scope
// sees (by the place of their names in the text).
Expression make_template(const QueryScope& scope) {
  Expression copy = *scope.expression;
  auto& select = copy.as<ast::Select>();
  select.expressions.clear();
  if (!scope.cte_sources.empty()) {
    std::vector<const ast::Cte*> ctes;
    for (const auto& [name, source] : scope.cte_sources.entries())
      if (source->expression)
        if (const auto* cte = source->expression->get_if<ast::Cte>()) ctes.push_back(cte);
    std::stable_sort(ctes.begin(), ctes.end(), [](const ast::Cte* a, const ast::Cte* b) {
      const auto key = [](const ast::Cte* c) {
        return c->alias.span ? std::pair<int, std::uint64_t>{1, c->alias.span->start()} : std::pair<int, std::uint64_t>{0, 0};
      };
      return key(a) < key(b);
    });
    ast::With with;
    for (const ast::Cte* cte : ctes) with.ctes.push_back(*cte);
    select.with = std::move(with);
  }
  return copy;
}

}  // namespace

Expression bind_aliases(Expression e, const TypeCheckMap& map) {
  if (map.empty()) return e;
  std::vector<Expression*> stack{&e};
  while (!stack.empty()) {
    Expression* node = stack.back();
    stack.pop_back();
    if (const auto* column = node->get_if<ast::Column>(); column && !column->table) {
      if (auto position = column_position(*column)) {
        if (auto it = map.find(*position); it != map.end()) {
          Expression name = identifier_node(column->name);
          if (it->second.tag() == ast::DataType::Tag::Unknown) {
            *node = std::move(name);
          } else {
            ast::Cast cast;
            cast.this_ = std::move(name);
            cast.to = it->second;
            *node = Expression::make(K::Cast, std::move(cast));
          }
          continue;
        }
      }
    }
    auto push = [](void* s, Expression& child) { static_cast<std::vector<Expression*>*>(s)->push_back(&child); };
    for_each_child(*node, +push, static_cast<void*>(&stack));
  }
  return e;
}

void type_check_scope(QueryScope& scope, const std::vector<const QueryScope*>& outer,
                      const optimizer::NamespaceSchema& schema, D dialect, bool check_types, TypeCheckMap& map,
                      SchemaTableNames* tables) {
  const auto* written = scope.expression->get_if<ast::Select>();
  if (!written ||
      std::none_of(written->expressions.begin(), written->expressions.end(), [](const Expression& item) {
        return item.is(K::Alias);
      }))
    return;
  ScopeTyping typing{schema, dialect, check_types, map, {optimizer::normalization_strategy(dialect), {}}, {}, {}, {}};
  bool listed = gather_source_names(scope, schema, dialect, tables, typing.names);
  for (const QueryScope* o : outer) listed = gather_source_names(*o, schema, dialect, tables, typing.names) && listed;
  if (!listed) return;
  unqualified_columns(*scope.expression, [&](const ast::Column& column) {
    std::string name = typing.names.normal(column.name);
    if (!typing.names.sources.contains(name)) typing.candidates.insert(std::move(name));
  });
  if (typing.candidates.empty()) return;
  // The scope points into the tree it reads: the rewrite works on a copy that
  // the scope then reads instead.
  auto typed = std::make_shared<Expression>(*scope.expression);
  scope.expression = typed.get();
  scope.owner = typed;
  auto* select = &typed->as<ast::Select>();
  if (check_types) typing.template_select = make_template(scope);

  for (Expression& item : select->expressions) {
    if (query_rules(dialect).lateral_column_aliases) typing.rewrite(item);
    const auto* alias = item.get_if<ast::Alias>();
    if (!alias) continue;
    std::string name = typing.names.normal(alias->alias);
    if (!typing.candidates.contains(name)) continue;
    if (auto it = typing.alias_types.find(name); it != typing.alias_types.end()) {
      it->second = Ambiguous{};
      continue;
    }
    typing.alias_types.emplace(std::move(name), typing.alias_type(alias->this_));
  }

  const bool where = dialect == D::Snowflake || dialect == D::DuckDB;
  const bool group = dialect_in(dialect, {D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite,
                                          D::Spark, D::Redshift, D::Databricks});
  const bool having = dialect_in(dialect, {D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Spark,
                                           D::Redshift, D::Databricks});
  const bool qualify = dialect_in(dialect, {D::BigQuery, D::Snowflake, D::DuckDB, D::Redshift, D::Databricks});
  if (where && select->where_clause) typing.rewrite(select->where_clause->this_);
  if (group && select->group_by)
    for (Expression& e : select->group_by->expressions) typing.rewrite(e);
  if (having && select->having) typing.rewrite(select->having->this_);
  if (qualify && select->qualify) typing.rewrite(select->qualify->this_);
}

}  // namespace varilex::validation

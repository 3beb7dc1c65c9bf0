/*
 * Replaces column nodes in lambda bodies that really name a lambda parameter, and builds a SELECT
 * view of DML statements. The rewriter walks the tree with its own work stack: each node is
 * visited on the way down, where it may be replaced and where the scopes for its children are set,
 * and is put together again once its children are done. Two immutable linked scopes travel with
 * each entry: the source names, which win over a parameter used as a qualifier, and the enclosing
 * lambdas' parameters. The DML view also serves the rewriter, which reads a DML statement's source
 * names from it.
 */
#include "sql/optimizer/resolve/lambda_binding.h"

#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;

Expression table_node(const ast::TableRef& t) { return Expression::make(K::Table, t); }

// Source names (lower-cased) visible to the clauses being rewritten, linked
// to the set that was current before.
struct RecordedNames {
  // Already holds the names of the outer sets too, so a lookup needs no walk; previous serves only
  // to step back one level.
  std::unordered_set<std::string> names;
  std::shared_ptr<const RecordedNames> previous;
};

// The parameters of one lambda by normalized name, each with its declared type or none, linked to
// the lambda around it.
struct LambdaScope {
  std::unordered_map<std::string, std::optional<ast::DataType>> parameters;
  std::shared_ptr<const LambdaScope> enclosing;
};

using Recorded = std::shared_ptr<const RecordedNames>;
using Lambdas = std::shared_ptr<const LambdaScope>;

// Gives an empty set rather than null when there is no earlier level, so stepping back from the
// outermost set is harmless.
Recorded previous_or_empty(const Recorded& r) {
  return r && r->previous ? r->previous : std::make_shared<const RecordedNames>();
}

// A new set: the current names plus those of the query's sources.
Recorded with_sources_of(const Expression& select, const Recorded& current, DialectType dialect) {
  QueryScope full = build_query_scope_with_schema(select, SourceMap(), dialect);
  QueryScope scope = build_query_scope(full);
  auto next = std::make_shared<RecordedNames>();
  // The current set is copied, not changed, because entries still waiting on the work stack may
  // share it.
  if (current) next->names = current->names;
  for (const auto& [name, unused] : scope.sources) next->names.insert(unicode_lower(name));
  next->previous = current;
  return next;
}

struct Rewriter {
  NormalizationStrategy strategy;
  bool cast_typed = true;
  // Whose rules tie the sources' tables to CTEs.
  DialectType dialect = kNoDialect;

  Expression reference(const ast::Identifier& name, const std::optional<ast::DataType>& type) const {
    return lambda_parameter_reference(name, cast_typed ? type : std::nullopt);
  }

  // Parameters are stored and looked up under this same key, so two spellings meet only where the
  // dialect's normalization makes them equal.
  std::string key(const ast::Identifier& id) const { return apply_normalization_strategy(id, strategy).name; }

  // Searches from the innermost lambda outwards, so in x -> f(y, x -> x) the last x is the inner
  // parameter. Null means that no parameter has the name; a pointer to an empty optional means a
  // parameter without a declared type. The pointer leads into the scope and is good only while
  // that scope lives.
  const std::optional<ast::DataType>* find(const Lambdas& lambdas, const ast::Identifier& id) const {
    std::string k = key(id);
    for (const LambdaScope* s = lambdas.get(); s != nullptr; s = s->enclosing.get())
      if (auto it = s->parameters.find(k); it != s->parameters.end()) return &it->second;
    return nullptr;
  }

  // Step 4 on visiting a node: the scopes its children see, and possibly a
  // replacement of the node itself.
  void visit(Expression& node, Recorded& recorded, Lambdas& lambdas) const {
    switch (node.kind()) {
      case K::Subquery:
        // Parameters do not reach into a nested query: from here down a column is bound only by
        // lambdas inside the subquery. The cases below that reset do so for the same reason.
        lambdas.reset();
        // An aliased subquery is a source itself, so its inside goes back to the names that held
        // before the current set.
        if (node.as<ast::Subquery>().alias) recorded = previous_or_empty(recorded);
        return;
      case K::Cte:
        lambdas.reset();
        recorded = previous_or_empty(recorded);
        return;
      case K::Exists:
      case K::Union:
      case K::Intersect:
      case K::Except:
        lambdas.reset();
        return;
      case K::Select:
        lambdas.reset();
        recorded = with_sources_of(node, recorded, dialect);
        return;
      case K::Insert:
      case K::Update:
      case K::Delete:
      case K::Merge:
        // Unlike a SELECT, a DML statement passes its own source names to its children, and the
        // lambdas in force stay as they are.
        if (auto select = dml_as_select(node)) recorded = with_sources_of(*select, recorded, dialect);
        return;
      case K::Lambda: {
        const auto& l = node.as<ast::LambdaExpr>();
        auto scope = std::make_shared<LambdaScope>();
        for (std::size_t i = 0; i < l.parameters.size(); ++i) {
          std::optional<ast::DataType> type;
          // The type list may be shorter than the parameter list; the parameters beyond its end
          // count as untyped.
          if (i < l.parameter_types.size()) type = l.parameter_types[i];
          // With a repeated parameter name the last one wins, its type included.
          scope->parameters.insert_or_assign(key(l.parameters[i]), std::move(type));
        }
        // The new scope must link to the old one before it takes its place, or the outer lambda's
        // parameters would be lost to the body.
        scope->enclosing = lambdas;
        lambdas = std::move(scope);
        return;
      }
      case K::Column: {
        if (!lambdas) return;
        const auto& c = node.as<ast::Column>();
        if (!c.table) {
          if (const auto* type = find(lambdas, c.name)) node = reference(c.name, *type);
          return;
        }
        // A recorded source name wins over a parameter: if s is both, s.f stays a column. Source
        // names are compared in lower case here, not by the dialect's normalization.
        if (recorded && recorded->names.contains(unicode_lower(c.table->name))) return;
        // For x -> x.f the column f with qualifier x becomes a field access f on the parameter x,
        // with the cast around x alone when a type is declared.
        if (const auto* type = find(lambdas, *c.table)) {
          ast::DotAccess dot;
          dot.this_ = reference(*c.table, *type);
          dot.field = c.name;
          node = Expression::make(K::Dot, std::move(dot));
        }
        return;
      }
      default:
        return;
    }
  }

  // Rebuilds the tree without recursion, so depth costs heap rather than call stack. An entry is
  // popped twice: first to visit the node and queue its children, then, marked expanded, to take
  // their results back. The results vector works as a stack whose tail holds the finished children
  // of the node being closed.
  Expression run(Expression root) const {
    struct Entry {
      Expression node;
      Recorded recorded;
      Lambdas lambdas;
      std::size_t children = 0;
      bool expanded = false;
    };
    std::vector<Entry> work;
    std::vector<Expression> results;
    std::vector<Expression> taken;
    work.push_back({std::move(root), std::make_shared<const RecordedNames>(), nullptr});
    while (!work.empty()) {
      Entry e = std::move(work.back());
      work.pop_back();
      if (e.expanded) {
        if (e.children > 0) {
          // The last e.children results belong to this node and stand in source order, because the
          // first child was processed first.
          std::span<Expression> done(results.data() + (results.size() - e.children), e.children);
          put_back_children(e.node, done, "lambda binding: children count changed");
          results.resize(results.size() - e.children);
        }
        results.push_back(std::move(e.node));
        continue;
      }
      const bool select_or_with = e.node.is(K::Select) || e.node.is(K::With);
      // The visit must come before the children are taken: it reads a query's sources from the
      // whole node, and a replaced node has other children than the column had.
      visit(e.node, e.recorded, e.lambdas);
      // A SELECT's own sources are never in the set its clauses see.
      Recorded for_children = select_or_with ? previous_or_empty(e.recorded) : e.recorded;
      taken.clear();
      take_children(e.node, taken);
      std::size_t k = taken.size();
      Lambdas lambdas = e.lambdas;
      // Pushed below its children, so it comes up again only after all of them have left their
      // results.
      work.push_back({std::move(e.node), nullptr, nullptr, k, true});
      // Pushed in reverse: of three children, 2, 1, 0 go in and 0 comes out first, which leaves
      // the results in the order 0, 1, 2.
      for (std::size_t i = k; i-- > 0;) work.push_back({std::move(taken[i]), for_children, lambdas});
    }
    return std::move(results.back());
  }
};

}  // namespace

bool contains_lambda(const Expression& root) { return contains_kind(root, K::Lambda); }

Expression lambda_parameter_reference(const ast::Identifier& name, const std::optional<ast::DataType>& type) {
  Expression id = Expression::make(K::Identifier, name);
  // A declared type tagged Unknown counts as no type, so no cast to it is written.
  if (!type || type->tag() == ast::DataType::Tag::Unknown) return id;
  ast::Cast cast;
  cast.this_ = std::move(id);
  cast.to = *type;
  return Expression::make(K::Cast, std::move(cast));
}

Expression bind_lambda_parameters(Expression statement, DialectType dialect, bool cast_typed) {
  if (!contains_lambda(statement)) return statement;
  return Rewriter{normalization_strategy(dialect), cast_typed, dialect}.run(std::move(statement));
}

Expression merge_operand_table(const Expression& node) {
  if (node.is(K::Alias) && node.as<ast::Alias>().this_.is(K::Table)) {
    // Works on a copy, so the statement keeps its alias node; an alias the table already had is
    // overwritten.
    Expression table = node.as<ast::Alias>().this_;
    table.as<ast::TableRef>().alias = node.as<ast::Alias>().alias;
    return table;
  }
  return node;
}

std::optional<Expression> dml_as_select(const Expression& node) {
  ast::Select select;
  std::vector<Expression> from;
  std::optional<ast::TableRef> target;
  const std::optional<ast::OutputClause>* output = nullptr;
  switch (node.kind()) {
    case K::Insert: {
      const auto& s = node.as<ast::Insert>();
      if (s.with) select.with = *s.with;
      select.expressions = s.returning;
      if (s.on_conflict) select.expressions.push_back(*s.on_conflict);
      // The target is a copy, so giving it the statement's alias leaves the statement untouched.
      target = s.table;
      if (s.alias) target->alias = *s.alias;
      output = &s.output;
      break;
    }
    case K::Update: {
      const auto& s = node.as<ast::Update>();
      if (s.with) select.with = *s.with;
      // Only the assigned values are taken: UPDATE t SET a = b + 1 contributes b + 1, and the
      // target column a is left out.
      for (const auto& [column, value] : s.set) select.expressions.push_back(value);
      select.expressions.insert(select.expressions.end(), s.returning.begin(), s.returning.end());
      select.where_clause = s.where_clause;
      select.order_by = s.order_by;
      target = s.table;
      for (const auto& t : s.extra_tables) from.push_back(table_node(t));
      if (s.from_clause) from.insert(from.end(), s.from_clause->expressions.begin(), s.from_clause->expressions.end());
      select.joins = s.table_joins;
      select.joins.insert(select.joins.end(), s.from_joins.begin(), s.from_joins.end());
      output = &s.output;
      break;
    }
    case K::Delete: {
      const auto& s = node.as<ast::Delete>();
      if (s.with) select.with = *s.with;
      select.expressions = s.returning;
      select.where_clause = s.where_clause;
      select.order_by = s.order_by;
      target = s.table;
      if (s.alias) target->alias = *s.alias;
      for (const auto& t : s.using_) from.push_back(table_node(t));
      output = &s.output;
      break;
    }
    case K::Merge: {
      const auto& s = node.as<ast::Merge>();
      if (s.with_ && s.with_->is(K::With)) select.with = s.with_->as<ast::With>();
      // ON, the WHEN branches and RETURNING are each optional; those present become projections,
      // so their columns are seen as read by the SELECT.
      for (const auto* part : {&s.on, &s.whens, &s.returning})
        if (*part) select.expressions.push_back(**part);
      from.push_back(merge_operand_table(s.this_));
      from.push_back(merge_operand_table(s.using_));
      break;
    }
    default:
      return std::nullopt;
  }
  if (target) {
    bool aliased_already = false;
    // In UPDATE u SET x = 1 FROM users AS u the target u is just the alias of a listed table.
    // Adding it would make u a second source, so it is left out when a table in the list has its
    // exact name as alias.
    for (const Expression& item : from)
      if (item.is(K::Table) && item.as<ast::TableRef>().alias &&
          item.as<ast::TableRef>().alias->name == target->name.name)
        aliased_already = true;
    if (!aliased_already) from.insert(from.begin(), table_node(*target));
  }
  if (output && *output)
    select.expressions.insert(select.expressions.end(), (*output)->columns.begin(), (*output)->columns.end());
  if (!from.empty()) {
    select.from.emplace();
    select.from->expressions = std::move(from);
  }
  return Expression::make(K::Select, std::move(select));
}

}  // namespace varilex::optimizer

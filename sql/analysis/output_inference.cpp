/*
 * Infers, for the output columns of a query, their names, the table columns they draw on, whether
 * they can be NULL and what kind of expression made them. Schema tables are first turned into
 * relations; the walk then descends through CTEs, set operations and subqueries, and the columns
 * of a nested query become a relation that the outer query reads like a table. Within one SELECT,
 * FROM and the joins must fill the scope before the select items are resolved against it. One
 * flags object is shared by the whole walk and collects doubts in strict mode, so completeness can
 * be read only when the walk has ended.
 */
#include "sql/analysis/output_inference.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::ascii_iequals;

// Folds a name for use as a map key. The relation index, the CTE catalog, merged USING columns and
// lateral aliases are all keyed this way, so a lookup must fold its name with the same function.
std::string lower(std::string_view s) { return optimizer::unicode_lower(s); }

// The columns one source offers. An empty column list stands for unknown columns, not for a table
// without any; with a table name set, resolve() then attributes a column to that table without
// being sure of it. CTEs and derived tables leave the table name unset.
struct Relation {
  std::optional<std::string> table;
  std::vector<InferredColumn> columns;
  // Lower-cased name -> (unique, position).
  std::map<std::string, std::pair<bool, std::size_t>> index;
};

// Builds the name index together with the columns, so renaming columns means building a new
// relation rather than editing one. Relations are shared as const between catalogs and sources.
std::shared_ptr<const Relation> build_relation(std::vector<InferredColumn> columns, std::optional<std::string> table) {
  auto r = std::make_shared<Relation>();
  r->table = std::move(table);
  r->columns = std::move(columns);
  for (std::size_t i = 0; i < r->columns.size(); ++i) {
    auto [it, inserted] = r->index.emplace(lower(r->columns[i].name), std::make_pair(true, i));
    // A repeated name keeps the position of its first column but is no longer unique: for columns
    // a, A, b the index holds a -> (false, 0) and b -> (true, 2). resolve() refuses names that are
    // not unique.
    if (!inserted) it->second.first = false;
  }
  return r;
}

using Catalog = std::map<std::string, std::shared_ptr<const Relation>>;

// The schema tables by the namespace's table each one's name reaches, so
// that a table is found by the path the resolver asks the schema (a quoted
// name exact, a plain one folded by the dialect): "Orders" is not orders.
struct SchemaRelations {
  optimizer::NamespaceSchema names;
  // The keys are the addresses that schema_find_table returns, so the names object must live as
  // long as this map.
  std::unordered_map<const optimizer::NamespaceSchema::ColumnMap*, std::shared_ptr<const Relation>> by_table;
};

// One entry of a FROM or JOIN under the name a qualifier uses, that is, its alias if there is one.
// The nullable mark sits here and not on the relation, because the same relation may be read by
// several sources.
struct Source {
  std::string name;
  std::shared_ptr<const Relation> relation;
  bool nullable_side = false;
};

struct Scope {
  std::vector<Source> sources;
  // USING columns by folded name. They stand for both join sides at once and answer unqualified
  // names before any source is asked.
  std::map<std::string, InferredColumn> merged;
};

using LateralAliases = std::map<std::string, std::optional<InferredColumn>>;

// State of one inference run. The complete flag goes from true to false and is not set back, and
// it changes only in strict mode; a run that is not strict reports complete whatever it met.
struct Flags {
  bool strict = false;
  bool lateral_aliases = false;
  // Whose rules tell a CTE that reads itself without RECURSIVE.
  DialectType dialect = kNoDialect;
  bool complete = true;
  void incomplete() {
    if (strict) complete = false;
  }
};

// Nullable wins over Unknown, and Unknown wins over NonNull, so the result is NonNull only if both
// inputs are: NonNull with Unknown gives Unknown, Unknown with Nullable gives Nullable.
Nullability merge_nullability(Nullability a, Nullability b) {
  if (a == Nullability::Nullable || b == Nullability::Nullable) return Nullability::Nullable;
  if (a == Nullability::Unknown || b == Nullability::Unknown) return Nullability::Unknown;
  return Nullability::NonNull;
}

// Folds a second origin into the left column. The left name and transform stay, the sources are
// united, and the result counts as resolved only if both sides were.
void merge_into(InferredColumn& left, const InferredColumn& right) {
  left.sources.insert(right.sources.begin(), right.sources.end());
  left.resolved = left.resolved && right.resolved;
  left.nullability = merge_nullability(left.nullability, right.nullability);
}

struct StarInfo {
  std::optional<ast::Identifier> table;
  std::vector<ast::Identifier> except;
  // The source each excluded name's qualifier names (empty: none written).
  std::vector<std::string> except_tables;
  // Points into the parsed statement, which must therefore outlive this object.
  std::vector<const ast::Alias*> replace;
  std::vector<std::pair<ast::Identifier, ast::Identifier>> rename;
  // The source each renamed name's qualifier names (empty: none written).
  std::vector<std::string> rename_tables;
  bool modified = false;
};

// Recognizes a star in both of its parsed forms and returns nothing for any other expression. Only
// the Star node carries EXCEPT, REPLACE and RENAME.
std::optional<StarInfo> projection_star(const Expression& projection) {
  const Expression& e = ast::strip_paren_annotated(projection);
  StarInfo info;
  if (e.is(K::Star)) {
    const auto& s = e.as<ast::Star>();
    info.table = s.table;
    if (s.except) info.except = *s.except;
    // The qualifiers are taken over only if they line up one to one with the names. Otherwise the
    // list stays empty, and expand_star() treats a missing entry like an unqualified name that
    // applies to every source.
    if (s.except && s.except_tables.size() == s.except->size())
      for (const auto& parts : s.except_tables) info.except_tables.push_back(parts.empty() ? "" : parts.back().name);
    if (s.replace)
      for (const auto& a : *s.replace) info.replace.push_back(&a);
    if (s.rename) info.rename = *s.rename;
    if (s.rename && s.rename_tables.size() == s.rename->size())
      for (const auto& parts : s.rename_tables) info.rename_tables.push_back(parts.empty() ? "" : parts.back().name);
    info.modified = s.except.has_value() || s.replace.has_value() || s.rename.has_value();
    return info;
  }
  // A qualified or plain star can also arrive as a column whose name is the star character; it has
  // no modifiers.
  if (e.is(K::Column) && e.as<ast::Column>().name.name == "*") {
    if (e.as<ast::Column>().table) info.table = *e.as<ast::Column>().table;
    return info;
  }
  return std::nullopt;
}

bool is_free_of_subqueries_and_windows(const Expression& e) {
  DfsIter it(e);
  while (const Expression* n = it.next())
    if (optimizer::is_query(*n) || n->is(K::Subquery) || n->is(K::WindowFunction) || n->is(K::Window)) return false;
  return true;
}

// The walk itself. It holds references only, so the flags and schema relations must outlive it,
// and a doubt raised in a nested query marks the whole statement.
struct Inference {
  Flags& flags;
  const SchemaRelations& tables;

  // The schema table named by `t`'s name alone (its qualifiers are not
  // read), or null.
  std::shared_ptr<const Relation> schema_relation(const ast::TableRef& t) const {
    // The lookup path is built from a copy that carries just the name, so the path function
    // applies the dialect's folding and quoting without seeing any qualifiers.
    ast::TableRef name_only;
    name_only.name = t.name;
    const std::string path = optimizer::table_lookup_path(Expression::make(std::move(name_only)), flags.dialect);
    auto found = tables.names.schema_find_table(path);
    if (!found.ok()) return nullptr;
    auto it = tables.by_table.find(*found);
    return it != tables.by_table.end() ? it->second : nullptr;
  }

  // Finds the one column a name refers to, trying merged USING columns, then the sources, then
  // earlier select aliases. Nothing is returned for an ambiguous name as well as for an unknown
  // one, so callers cannot tell these apart. The column comes back as a copy that callers may
  // change.
  std::optional<InferredColumn> resolve(const std::string& name, const std::optional<std::string>& qualifier,
                                        const Scope& scope, const LateralAliases* lateral) {
    const std::string key = lower(name);
    if (!qualifier && !scope.merged.empty())
      if (auto it = scope.merged.find(key); it != scope.merged.end()) return it->second;
    std::optional<InferredColumn> candidate;
    for (const auto& s : scope.sources) {
      if (qualifier && !ascii_iequals(s.name, *qualifier)) continue;
      std::optional<InferredColumn> found;
      if (auto it = s.relation->index.find(key); it != s.relation->index.end()) {
        // The name occurs twice within this source, so it is ambiguous whatever the other sources
        // hold.
        if (!it->second.first) return std::nullopt;
        found = s.relation->columns[it->second.second];
      } else if (s.relation->columns.empty() && s.relation->table) {
        // The table's columns are unknown, so it might have this one. The guess is recorded as a
        // source but left unresolved. Such a guess also competes with real matches: with t(a)
        // known and u unknown, a plain a matches both and the lookup fails.
        InferredColumn c;
        c.name = name;
        c.sources.emplace(*s.relation->table, name);
        c.resolved = false;
        found = std::move(c);
      }
      if (!found) continue;
      // Changes only the copy; the shared relation keeps the nullability the column has outside
      // this join.
      if (s.nullable_side) found->nullability = Nullability::Nullable;
      // A second source offers the same name, so the reference is ambiguous.
      if (candidate) return std::nullopt;
      candidate = std::move(found);
    }
    if (candidate) return candidate;
    if (qualifier) return std::nullopt;
    // A source with unknown columns could own the name and would take precedence over an alias, so
    // the alias must not be used here.
    for (const auto& s : scope.sources)
      if (s.relation->columns.empty()) return std::nullopt;
    if (lateral == nullptr) return std::nullopt;
    auto it = lateral->find(key);
    // An empty entry marks an alias that was given twice; it cannot be resolved.
    if (it == lateral->end() || !it->second) return std::nullopt;
    return *it->second;
  }

  // Replaces a star by the columns of the matching sources, in source order. The modifiers apply
  // per column in a fixed order: EXCEPT, then REPLACE, then RENAME. An empty result means that no
  // source matched or that everything was excluded.
  std::vector<InferredColumn> expand_star(const StarInfo& star, const Scope& scope) {
    std::vector<InferredColumn> out;
    // Merging applies to the plain star alone. With a(id, x) JOIN b(id, y) USING (id), the star
    // gives id, x, y, while b.* still gives b's own id and y.
    const bool merged_take_part = !star.table && !scope.merged.empty();
    std::set<std::string> emitted_merged;
    for (const auto& s : scope.sources) {
      if (star.table && !ascii_iequals(s.name, star.table->name)) continue;
      if (s.relation->columns.empty()) {
        // The columns are unknown, so a single placeholder named * takes their place and the
        // output does not silently lose the source.
        InferredColumn c;
        c.name = "*";
        c.transform = TransformKind::Star;
        out.push_back(std::move(c));
        continue;
      }
      for (const auto& column : s.relation->columns) {
        bool excepted = false;
        for (std::size_t i = 0; i < star.except.size(); ++i)
          excepted = excepted ||
                     (ascii_iequals(star.except[i].name, column.name) &&
                      (i >= star.except_tables.size() || star.except_tables[i].empty() ||
                       ascii_iequals(star.except_tables[i], s.name)));
        if (excepted) continue;
        InferredColumn c;
        const std::string key = lower(column.name);
        if (merged_take_part && scope.merged.contains(key)) {
          // The merged column is emitted where its first source lists it and skipped in later
          // sources.
          if (!emitted_merged.insert(key).second) continue;
          c = scope.merged.at(key);
        } else {
          c = column;
          if (s.nullable_side) c.nullability = Nullability::Nullable;
        }
        for (const ast::Alias* r : star.replace)
          if (ascii_iequals(r->alias.name, c.name)) {
            // The name is saved because the replacement expression overwrites the whole column;
            // the output keeps the name that was replaced.
            std::string name = c.name;
            c = expression_column(r->this_, scope, nullptr);
            c.name = name;
          }
        for (std::size_t i = 0; i < star.rename.size(); ++i)
          if (ascii_iequals(star.rename[i].first.name, c.name) &&
              (i >= star.rename_tables.size() || star.rename_tables[i].empty() ||
               ascii_iequals(star.rename_tables[i], s.name))) {
            c.name = star.rename[i].second.name;
            // Stops after the first match so that a new name is not renamed again: with a to b and
            // b to c, column a ends as b.
            break;
          }
        out.push_back(std::move(c));
      }
    }
    return out;
  }

  // Decides nullability from the form of the expression. Only cases with a definite rule are
  // answered; anything else is Unknown rather than a guess.
  Nullability nullability(const Expression& raw, const Scope& scope, const LateralAliases* lateral) {
    const Expression* e = &ast::strip_paren_annotated(raw);
    // CAST, UPPER and LOWER give NULL only for NULL input here, so the answer is that of the
    // innermost operand. TRY_CAST is not peeled and ends as Unknown.
    while (e->is(K::Cast) || e->is(K::Upper) || e->is(K::Lower)) {
      e = e->is(K::Cast) ? &e->as<ast::Cast>().this_ : &e->as<ast::UnaryFunc>().this_;
      e = &ast::strip_paren_annotated(*e);
    }
    switch (e->kind()) {
      case K::Literal:
      case K::Boolean:
      case K::IsNull:
      case K::Count:
        return Nullability::NonNull;
      case K::Null:
        return Nullability::Nullable;
      case K::Column: {
        const auto& c = e->as<ast::Column>();
        auto r = resolve(c.name.name, c.table ? std::optional<std::string>(c.table->name) : std::nullopt, scope,
                         lateral);
        return r ? r->nullability : Nullability::Unknown;
      }
      // One argument that is never NULL settles the result: COALESCE(nullable, 0) is NonNull. Only
      // if all arguments are Nullable is the result Nullable; Nullable with Unknown stays Unknown.
      case K::Coalesce: {
        const auto& args = e->as<ast::VarArgFunc>().expressions;
        if (args.empty()) return Nullability::Unknown;
        bool all_nullable = true;
        bool any_non_null = false;
        for (const auto& a : args) {
          Nullability n = vantrel::with_stack_growth([&] { return nullability(a, scope, lateral); });
          any_non_null = any_non_null || n == Nullability::NonNull;
          all_nullable = all_nullable && n == Nullability::Nullable;
        }
        if (any_non_null) return Nullability::NonNull;
        return all_nullable ? Nullability::Nullable : Nullability::Unknown;
      }
      case K::IfFunc: {
        const auto& f = e->as<ast::IfFunc>();
        // Without an else branch the function yields NULL whenever the condition does not hold.
        if (!f.false_value) return Nullability::Nullable;
        Nullability a = vantrel::with_stack_growth([&] { return nullability(f.true_value, scope, lateral); });
        Nullability b = vantrel::with_stack_growth([&] { return nullability(*f.false_value, scope, lateral); });
        return merge_nullability(a, b);
      }
      default:
        return Nullability::Unknown;
    }
  }

  // Describes one expression in three ways: a column that resolves is passed through, a cast keeps
  // the facts of its operand, and anything else gathers the sources of the columns found inside
  // it. The caller sets the output name where it matters.
  InferredColumn expression_column(const Expression& raw, const Scope& scope, const LateralAliases* lateral) {
    const Expression& e = ast::strip_paren_annotated(raw);
    if (e.is(K::Column) && e.as<ast::Column>().name.name != "*") {
      const auto& c = e.as<ast::Column>();
      if (auto r = resolve(c.name.name, c.table ? std::optional<std::string>(c.table->name) : std::nullopt, scope,
                           lateral)) {
        // The column may carry another transform from a nested query, but selecting it here is a
        // direct reference, so the transform describes this level only.
        r->transform = TransformKind::Direct;
        return *r;
      }
    }
    if (e.is(K::Cast) || e.is(K::TryCast) || e.is(K::SafeCast)) {
      InferredColumn inner =
          vantrel::with_stack_growth([&] { return expression_column(e.as<ast::Cast>().this_, scope, lateral); });
      inner.transform = TransformKind::Cast;
      // A plain cast keeps its operand's nullability. The other two kinds can turn a failed
      // conversion into NULL, so a NonNull operand proves nothing.
      inner.nullability = e.is(K::Cast) ? nullability(e, scope, lateral) : Nullability::Unknown;
      inner.name.clear();
      return inner;
    }
    InferredColumn out;
    // Starts as true and is cleared by the first column that fails, so an expression without
    // columns, such as a literal, counts as resolved.
    out.resolved = true;
    DfsIter it(e);
    while (const Expression* n = it.next()) {
      // A star inside the expression depends on all the columns it covers. This test must come
      // before the column test, since a star may itself be a column node.
      if (auto star = projection_star(*n)) {
        auto expanded = expand_star(*star, scope);
        if (expanded.empty()) out.resolved = false;
        for (const auto& c : expanded) {
          out.sources.insert(c.sources.begin(), c.sources.end());
          out.resolved = out.resolved && c.resolved;
        }
        continue;
      }
      if (!n->is(K::Column)) continue;
      const auto& c = n->as<ast::Column>();
      auto r = resolve(c.name.name, c.table ? std::optional<std::string>(c.table->name) : std::nullopt, scope, lateral);
      if (!r) {
        // The walk goes on after a failure so that the sources of the remaining columns are still
        // collected.
        out.resolved = false;
        continue;
      }
      out.sources.insert(r->sources.begin(), r->sources.end());
      out.resolved = out.resolved && r->resolved;
    }
    if (e.is(K::Literal) || e.is(K::Boolean) || e.is(K::Null)) out.transform = TransformKind::Constant;
    else if (e.is(K::Identifier) || e.is(K::Column)) out.transform = TransformKind::Direct;
    else out.transform = contains_aggregate(e) ? TransformKind::Aggregation : TransformKind::Expression;
    out.nullability = nullability(e, scope, lateral);
    return out;
  }

  // Whether select item `item` yields NULL in the rows of a grouping set
  // that drops its key: the key itself, or a cast or case change of it.
  static bool dropped_key_value(const ast::Select& s, std::size_t item, const std::vector<const Expression*>& dropped) {
    if (item_is_dropped_grouping_key(s, item, dropped)) return true;
    const Expression* e = &ast::strip_paren_annotated(s.expressions[item]);
    if (e->is(K::Alias)) e = &ast::strip_paren_annotated(e->as<ast::Alias>().this_);
    // The test runs before each peeled layer because the key may itself be a cast or case change.
    // For the item CAST(UPPER(a)), both a key UPPER(a) and a key a are found.
    while (true) {
      if (is_dropped_grouping_key(*e, dropped)) return true;
      if (e->is(K::Cast)) e = &ast::strip_paren_annotated(e->as<ast::Cast>().this_);
      else if (e->is(K::Upper) || e->is(K::Lower)) e = &ast::strip_paren_annotated(e->as<ast::UnaryFunc>().this_);
      else return false;
    }
  }

  // Tells whether a WHERE condition proves the column is not NULL. Only AND is followed, since
  // both of its sides must hold: a IS NOT NULL AND b > 1 proves a, while the same with OR proves
  // nothing.
  static bool asserts_not_null(const Expression& raw, const ast::Column& column) {
    const Expression& p = ast::strip_paren_annotated(raw);
    if (p.is(K::And)) {
      const auto& b = p.as<ast::BinaryOp>();
      return asserts_not_null(b.left, column) || asserts_not_null(b.right, column);
    }
    if (!p.is(K::IsNull) || !p.as<ast::IsNull>().not_) return false;
    const Expression& operand = ast::strip_paren_annotated(p.as<ast::IsNull>().this_);
    if (!operand.is(K::Column)) return false;
    const auto& c = operand.as<ast::Column>();
    if (!ascii_iequals(c.name.name, column.name.name)) return false;
    // A qualified and an unqualified reference are not treated as the same column, even if they
    // would resolve alike. This can miss a proof but does not invent one.
    if (c.table.has_value() != column.table.has_value()) return false;
    return !c.table || lower(c.table->name) == lower(column.table->name);
  }

  // Merges the rows of a VALUES list by position. The first row sets the number of columns. For
  // (1, NULL), (2, 3) the first column is NonNull and the second Nullable.
  std::vector<InferredColumn> values_columns(const Expression& node) {
    const auto& v = node.as<ast::Values>();
    std::vector<InferredColumn> out;
    // The items are resolved against a scope without sources, so a column reference inside a row
    // stays unresolved.
    Scope empty;
    bool first = true;
    for (const auto& row : v.expressions) {
      std::vector<InferredColumn> columns;
      const std::vector<Expression>* items = &row.expressions;
      for (std::size_t i = 0; i < items->size(); ++i) {
        InferredColumn c = expression_column((*items)[i], empty, nullptr);
        c.name = ast::values_column_text(v, i, flags.dialect);
        columns.push_back(std::move(c));
      }
      if (first) out = std::move(columns);
      else out = combine(std::move(out), columns, false);
      first = false;
    }
    return out;
  }

  // Joins the columns of two branches of a set operation, or of two VALUES rows. The left names
  // and left order are kept.
  static std::vector<InferredColumn> combine(std::vector<InferredColumn> left, const std::vector<InferredColumn>& right,
                                             bool by_name) {
    if (!by_name) {
      for (std::size_t i = 0; i < left.size(); ++i) {
        if (i < right.size()) merge_into(left[i], right[i]);
        else left[i].nullability = Nullability::Nullable;
      }
      return left;
    }
    std::vector<bool> used(right.size(), false);
    for (auto& l : left) {
      bool paired = false;
      for (std::size_t j = 0; j < right.size() && !paired; ++j)
        if (ascii_iequals(l.name, right[j].name)) {
          merge_into(l, right[j]);
          used[j] = true;
          paired = true;
        }
      // In a match by name, a column that one branch lacks is filled with NULL. Columns (a, b)
      // with (b, c) give a Nullable, b merged and c Nullable.
      if (!paired) l.nullability = Nullability::Nullable;
    }
    for (std::size_t j = 0; j < right.size(); ++j) {
      bool matches_left = false;
      // The left list grows during this loop, so a name repeated on the right is appended only
      // once.
      for (const auto& l : left) matches_left = matches_left || ascii_iequals(l.name, right[j].name);
      if (matches_left) continue;
      InferredColumn extra = right[j];
      extra.nullability = Nullability::Nullable;
      left.push_back(std::move(extra));
    }
    return left;
  }

  // Entry point for each nested query level. It lets the stack grow first, because the depth of
  // recursion follows the nesting of the statement.
  std::vector<InferredColumn> query_columns(const Expression& raw, const Catalog& outer) {
    return vantrel::with_stack_growth([&] { return query_columns_here(raw, outer); });
  }

  std::vector<InferredColumn> query_columns_here(const Expression& raw, const Catalog& outer) {
    const Expression& q = ast::strip_paren_annotated(raw);
    if (!q.is(K::Select) && !q.is(K::Subquery)) flags.incomplete();
    // Works on a copy, so CTEs defined here are visible in this query and the queries nested in
    // it, but do not leak to the caller.
    Catalog catalog = outer;
    const ast::With* with = optimizer::query_with_clause(q);
    if (with != nullptr) {
      std::set<std::string> names;
      for (const auto& cte : with->ctes) {
        if (flags.strict) {
          if (with->recursive || optimizer::cte_reads_itself(*with, cte, flags.dialect) ||
              !names.insert(lower(cte.alias.name)).second)
            flags.incomplete();
        }
        // A CTE is inferred before it is entered in the catalog. It therefore sees the CTEs
        // written before it, but not itself; reading itself reaches an outer CTE or a schema table
        // of that name, which is why strict mode rejects that case.
        std::vector<InferredColumn> columns = query_columns(cte.this_, catalog);
        if (cte.columns.size() > columns.size()) flags.incomplete();
        // The column list renames by position. Columns beyond the list keep their inferred names.
        for (std::size_t i = 0; i < cte.columns.size() && i < columns.size(); ++i) columns[i].name = cte.columns[i].name;
        // Assignment replaces an entry inherited from the outer query, so the inner CTE hides the
        // outer one.
        catalog[lower(cte.alias.name)] = build_relation(std::move(columns), std::nullopt);
      }
    }
    if (q.is(K::Select)) return select_columns(q.as<ast::Select>(), catalog);
    if (optimizer::is_set_operation(q)) {
      auto view = optimizer::set_operation_view(q);
      // Both branches see the CTEs of the set operation as well as the outer ones.
      std::vector<InferredColumn> left = query_columns(*view.left, catalog);
      std::vector<InferredColumn> right = query_columns(*view.right, catalog);
      return combine(std::move(left), right, view.by_name);
    }
    if (q.is(K::Subquery)) return query_columns(q.as<ast::Subquery>().this_, catalog);
    if (q.is(K::Values)) {
      auto columns = values_columns(q);
      for (const auto& c : columns)
        if (!c.resolved) flags.incomplete();
      return columns;
    }
    flags.incomplete();
    return {};
  }

  // Turns one FROM or JOIN item into a source. Returns nothing if the item cannot be named or is
  // of an unsupported kind; the doubt is then flagged and the caller leaves the item out of the
  // scope.
  std::optional<Source> table_factor(const Expression& raw, const Catalog& catalog, const Scope& scope) {
    const Expression& item = ast::strip_paren_annotated(raw);
    switch (item.kind()) {
      case K::Table: {
        const auto& t = item.as<ast::TableRef>();
        Source s;
        s.name = t.alias ? t.alias->name : t.name.name;
        // CTEs are searched before the schema, so a CTE hides a schema table of the same name.
        if (auto it = catalog.find(lower(t.name.name)); it != catalog.end()) {
          s.relation = it->second;
        } else if (auto table = schema_relation(t)) {
          s.relation = std::move(table);
        } else {
          flags.incomplete();
          // An unknown table still becomes a source. Its empty relation with a table name lets
          // resolve() attribute columns to it instead of failing.
          s.relation = build_relation({}, t.name.name);
        }
        if (!t.column_aliases.empty()) {
          if (t.column_aliases.size() > s.relation->columns.size()) flags.incomplete();
          // The relation may be shared with other sources, so the aliases go to a copy, and a new
          // relation is built to index the new names.
          std::vector<InferredColumn> columns = s.relation->columns;
          for (std::size_t i = 0; i < t.column_aliases.size() && i < columns.size(); ++i)
            columns[i].name = t.column_aliases[i].name;
          s.relation = build_relation(std::move(columns), s.relation->table);
        }
        return s;
      }
      case K::Subquery: {
        const auto& sq = item.as<ast::Subquery>();
        if (!sq.alias) flags.incomplete();
        std::vector<InferredColumn> columns = query_columns(sq.this_, catalog);
        if (sq.column_aliases.size() > columns.size()) flags.incomplete();
        for (std::size_t i = 0; i < sq.column_aliases.size() && i < columns.size(); ++i)
          columns[i].name = sq.column_aliases[i].name;
        if (!sq.alias) return std::nullopt;
        return Source{sq.alias->name, build_relation(std::move(columns), std::nullopt), false};
      }
      case K::Values: {
        flags.incomplete();
        const auto& v = item.as<ast::Values>();
        return Source{v.alias ? v.alias->name : std::string(), build_relation(values_columns(item), std::nullopt),
                      false};
      }
      case K::Lateral: {
        const auto& l = item.as<ast::Lateral>();
        const Expression& call = ast::strip_paren_annotated(l.this_);
        if (!call.is(K::Function) || !ascii_iequals(call.as<ast::Function>().name, "flatten")) break;
        flags.incomplete();
        // The argument is resolved against the sources gathered so far, since the call may read
        // columns of earlier FROM items. Each output column then gets the facts of the whole call,
        // because its parts cannot be told apart.
        InferredColumn facts = expression_column(call, scope, nullptr);
        std::vector<std::string> names(l.column_aliases.begin(), l.column_aliases.end());
        if (names.empty()) names = {"SEQ", "KEY", "PATH", "INDEX", "VALUE", "THIS"};
        std::vector<InferredColumn> columns;
        for (const auto& n : names) {
          InferredColumn c = facts;
          c.name = n;
          c.nullability = Nullability::Unknown;
          columns.push_back(std::move(c));
        }
        if (!l.alias) return std::nullopt;
        return Source{*l.alias, build_relation(std::move(columns), std::nullopt), false};
      }
      default:
        break;
    }
    flags.incomplete();
    return std::nullopt;
  }

  // Lets one check cover fields of different types: containers are present when not empty, while
  // optionals, pointers and flags are tested as booleans.
  template <class T>
  static bool present(const T& v) {
    if constexpr (requires { v.empty(); }) return !v.empty();
    else return static_cast<bool>(v);
  }

  // Two sources under one name make a qualified reference ambiguous. The source is added all the
  // same, so that a result that is not strict covers both.
  void add_source(Scope& scope, Source s) {
    for (const auto& other : scope.sources)
      if (ascii_iequals(other.name, s.name)) flags.incomplete();
    scope.sources.push_back(std::move(s));
  }

  bool clause_resolves(const Expression& e, const Scope& scope, const LateralAliases* lateral) {
    return is_free_of_subqueries_and_windows(e) && expression_column(e, scope, lateral).resolved;
  }

  // Infers one SELECT: builds the scope from FROM and the joins, marks sources that outer joins
  // can fill with NULL, and then describes the select items in order. The clauses tested first are
  // outside what strict mode can vouch for; they do not stop the inference.
  std::vector<InferredColumn> select_columns(const ast::Select& s, const Catalog& catalog) {
    if (present(s.lateral_views) || present(s.prewhere) || present(s.distribute_by) || present(s.cluster_by) ||
        present(s.sort_by) || present(s.limit) || present(s.offset) || present(s.limit_by) || present(s.fetch) ||
        present(s.distinct_on) || present(s.top) || present(s.sample) || present(s.settings) || present(s.format) ||
        present(s.windows) || present(s.connect) || present(s.into) || present(s.locks) || present(s.for_xml) ||
        present(s.for_json) || present(s.exclude) || present(s.kind) || present(s.operation_modifiers) ||
        present(s.hint) || present(s.option))
      flags.incomplete();
    Scope scope;
    if (s.from)
      for (const auto& item : s.from->expressions)
        if (auto source = table_factor(item, catalog, scope)) add_source(scope, std::move(*source));
    using J = ast::JoinKind;
    // Joins are handled in written order, and each one changes the scope that the next sees.
    for (const auto& j : s.joins) {
      const bool basic = j.kind == J::Inner || j.kind == J::Left || j.kind == J::Right || j.kind == J::Full;
      if (!basic || j.deferred_condition || j.match_condition || !j.pivots.empty()) flags.incomplete();
      if (basic && !j.on && j.using_.empty()) flags.incomplete();
      for (const auto& u : j.using_)
        if (u.quoted) flags.incomplete();
      auto source = table_factor(j.this_, catalog, scope);
      if (!source) continue;
      std::map<std::string, InferredColumn> merged;
      Scope right_only;
      // USING columns are looked up on each side alone, before the joined source enters the scope;
      // looked up together, the name would be ambiguous. This also reads their nullability before
      // this join's own NULL extension applies.
      right_only.sources.push_back(Source{source->name, source->relation, false});
      for (const auto& u : j.using_) {
        auto left = resolve(u.name, std::nullopt, scope, nullptr);
        auto right = resolve(u.name, std::nullopt, right_only, nullptr);
        if (!left || !right || !left->resolved || !right->resolved) flags.incomplete();
        std::optional<InferredColumn> chosen;
        if (j.kind == J::Full) {
          if (left && right) {
            // In a full join the merged column takes its value from whichever side has a row. If
            // id is NonNull on both sides, the merged id stays NonNull although a.id and b.id
            // become nullable.
            chosen = *left;
            merge_into(*chosen, *right);
          }
        } else if (j.kind == J::Right || j.kind == J::AsOfRight) {
          chosen = right;
        } else {
          chosen = left;
        }
        if (chosen) merged[lower(u.name)] = *chosen;
      }
      // Outer joins make the sides they extend with NULLs nullable: the
      // earlier sources for RIGHT and FULL, the joined one for LEFT and FULL
      // (natural and outer forms included).
      const bool extends_earlier = j.kind == J::Right || j.kind == J::Full || j.kind == J::Outer ||
                                   j.kind == J::NaturalRight || j.kind == J::NaturalFull || j.kind == J::AsOfRight;
      const bool extends_joined = j.kind == J::Left || j.kind == J::Full || j.kind == J::Outer ||
                                  j.kind == J::NaturalLeft || j.kind == J::NaturalFull || j.kind == J::OuterApply ||
                                  j.kind == J::AsOfLeft || j.kind == J::LeftLateral || j.kind == J::LeftArray;
      if (extends_earlier) {
        for (auto& other : scope.sources) other.nullable_side = true;
        // This reaches only the columns merged by earlier joins. Those of the present join are
        // added further down, so they keep the nullability chosen above.
        for (auto& [name, c] : scope.merged) c.nullability = Nullability::Nullable;
      }
      source->nullable_side = extends_joined;
      add_source(scope, std::move(*source));
      for (auto& [name, c] : merged) scope.merged[name] = std::move(c);
      // The ON condition may refer to both sides, so it is checked after the joined source has
      // been added.
      if (flags.strict && j.on && !clause_resolves(*j.on, scope, nullptr)) flags.incomplete();
    }
    // An old-style outer join: a column marked (+) in the WHERE clause
    // belongs to the source extended with NULLs.
    for (const ast::Identifier* q : join_marked_qualifiers(s))
      for (auto& source : scope.sources)
        if (ascii_iequals(source.name, q->name)) source.nullable_side = true;
    LateralAliases lateral;
    // Points at a map that fills as the items are processed, so an item sees only the aliases
    // written before it. It is null in dialects without lateral aliases.
    const LateralAliases* visible = flags.lateral_aliases ? &lateral : nullptr;
    std::vector<InferredColumn> out;
    const std::vector<const Expression*> dropped = dropped_grouping_keys(s);
    for (std::size_t item = 0; item < s.expressions.size(); ++item) {
      const Expression& raw = s.expressions[item];
      const Expression& projection = ast::strip_paren_annotated(raw);
      if (auto star = projection_star(projection)) {
        if (flags.strict) {
          if (star->modified) flags.incomplete();
          auto check = expand_star(*star, scope);
          if (check.empty()) flags.incomplete();
          for (const auto& c : check)
            if (!c.resolved) flags.incomplete();
        }
        auto expanded = expand_star(*star, scope);
        out.insert(out.end(), expanded.begin(), expanded.end());
        continue;
      }
      std::string name(ast::output_name(projection));
      if (name == "*") continue;
      const Expression& e = projection.is(K::Alias) ? projection.as<ast::Alias>().this_ : projection;
      InferredColumn column = expression_column(e, scope, visible);
      if (flags.strict && (!column.resolved || !is_free_of_subqueries_and_windows(e))) flags.incomplete();
      column.name = name;
      const Expression& plain = ast::strip_paren_annotated(e);
      // Only a bare column profits from the WHERE proof. This overrides an outer join as well,
      // since the filter removes the rows that were extended with NULL.
      if (plain.is(K::Column) && s.where_clause && asserts_not_null(s.where_clause->this_, plain.as<ast::Column>()))
        column.nullability = Nullability::NonNull;
      // Must follow the WHERE proof: grouping sets add their NULLs after the filter has run, so a
      // dropped key is nullable even if the filter excluded NULL.
      if (!dropped.empty() && dropped_key_value(s, item, dropped)) column.nullability = Nullability::Nullable;
      if (flags.lateral_aliases && projection.is(K::Alias)) {
        // The column is stored with its final nullability, so later items that use the alias
        // inherit the corrections made above.
        auto [it, inserted] = lateral.emplace(lower(projection.as<ast::Alias>().alias.name), column);
        // A repeated alias is emptied, not removed; a third use of it then still finds the entry
        // and stays ambiguous.
        if (!inserted) it->second.reset();
      }
      out.push_back(std::move(column));
    }
    // These clauses add no output columns, but a name in them that does not resolve shows that the
    // scope was not fully understood. The check runs last, when the aliases of the whole select
    // list are known.
    if (flags.strict) {
      std::vector<const Expression*> clauses;
      if (s.where_clause) clauses.push_back(&s.where_clause->this_);
      if (s.having) clauses.push_back(&s.having->this_);
      if (s.qualify) clauses.push_back(&s.qualify->this_);
      if (s.group_by)
        for (const auto& g : s.group_by->expressions) clauses.push_back(&g);
      if (s.order_by)
        for (const auto& o : s.order_by->expressions) clauses.push_back(&o.this_);
      for (const Expression* c : clauses)
        if (!clause_resolves(*c, scope, visible)) flags.incomplete();
    }
    return out;
  }
};

}  // namespace

// Loads the schema tables into relations and runs the walk from an empty catalog. A null schema is
// allowed; tables are then treated as unknown. Without strict the caller gets the best available
// columns, and complete stays true.
InferredColumns infer_output_columns(const Expression& statement,
                                     const std::vector<optimizer::SchemaTable>* schema_tables, DialectType dialect,
                                     bool strict) {
  Flags flags;
  flags.strict = strict;
  flags.lateral_aliases = query_rules(dialect).lateral_column_aliases;
  flags.dialect = dialect;
  SchemaRelations tables{optimizer::NamespaceSchema(dialect, true), {}};
  if (schema_tables != nullptr)
    for (const auto& table : *schema_tables) {
      std::vector<InferredColumn> columns;
      for (const auto& c : table.columns) {
        InferredColumn column;
        column.name = c.name;
        column.sources.emplace(table.name, c.name);
        column.resolved = true;
        // A column whose nullability the schema does not give is Unknown, not Nullable.
        column.nullability = !c.nullable ? Nullability::Unknown : *c.nullable ? Nullability::Nullable
                                                                              : Nullability::NonNull;
        column.transform = TransformKind::Direct;
        columns.push_back(std::move(column));
      }
      // Only the name is read, and only its columns' names: no type is
      // parsed. A second table under a name that reaches the first replaces
      // it, and the inference is no longer sure.
      if (tables.names.schema_find_table(table.name).ok()) flags.incomplete();
      std::vector<std::pair<std::string, ast::DataType>> typed;
      for (const auto& c : table.columns) typed.emplace_back(c.name, ast::DataType{ast::DataType::Tag::Unknown});
      // A table the namespace does not accept is left out. A query that reads it then meets an
      // unknown table, which strict mode reports.
      if (!tables.names.schema_add_table(table.name, typed).ok()) continue;
      if (auto found = tables.names.schema_find_table(table.name); found.ok())
        tables.by_table.insert_or_assign(*found, build_relation(std::move(columns), table.name));
    }
  Inference inference{flags, tables};
  InferredColumns out;
  out.columns = inference.query_columns(statement, Catalog{});
  out.complete = flags.complete;
  return out;
}

// Returns columns only if nothing in the statement raised a doubt, and nothing otherwise. Set
// operations are refused at any depth before the inference starts, even inside a CTE or subquery.
std::optional<std::vector<InferredColumn>> infer_output_columns_strict(
    const Expression& statement, const std::vector<optimizer::SchemaTable>* schema_tables, DialectType dialect) {
  DfsIter it(statement);
  while (const Expression* n = it.next())
    if (optimizer::is_set_operation(*n)) return std::nullopt;
  InferredColumns result = infer_output_columns(statement, schema_tables, dialect, true);
  if (!result.complete) return std::nullopt;
  // The explicit move is needed because a member of a local object is not moved on return by
  // itself; the vector would be copied.
  return std::move(result.columns);
}

}  // namespace varilex::analysis

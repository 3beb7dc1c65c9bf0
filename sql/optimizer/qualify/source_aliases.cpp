/*
 * Rewrites the sources of a query in place: tables and derived tables gain aliases, defaults or
 * new names as the options ask. alias_query_sources sets up one Rewriter, whose rewrite descends
 * through SELECTs, CTE bodies, set operation sides and derived tables, calling itself for each
 * nested query it enters. Generated names come from one counter and one set of taken names shared
 * by the whole statement, so a name handed out in an inner query is not reused outside it. Within
 * a SELECT, sources are renamed first and the qualifiers that mention them afterwards, through a
 * map from old name to new.
 */
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/qualify/source_aliases.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/leaf_kinds.h"
#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;

// Whether an item takes a number among the generated "_{}" source names,
// and whether it is unnamed.
std::pair<bool, bool> classify_generated_name_item(const Expression& item) {
  switch (item.kind()) {
    case K::Values:
      // VALUES takes a number with or without an alias, while UNNEST and LATERAL below take one
      // only when aliased.
      return {true, !item.as<ast::Values>().alias};
    case K::Unnest:
      return {item.as<ast::UnnestFunc>().alias.has_value(), false};
    case K::Lateral:
      return {item.as<ast::Lateral>().alias.has_value(), false};
    case K::Alias:
      return {item.as<ast::Alias>().this_.is(K::Unnest), false};
    case K::Subquery: {
      // The wrapped item decides whether a number is taken; an alias at either level makes the
      // item named.
      auto [takes, unnamed] = classify_generated_name_item(item.as<ast::Subquery>().this_);
      return {takes, unnamed && !item.as<ast::Subquery>().alias};
    }
    case K::Paren:
      return classify_generated_name_item(item.as<ast::Paren>().this_);
    default:
      return {false, false};
  }
}

// Serves one statement: it keeps a reference to the options and a pointer to the tree being
// edited, so both must outlive it. The first three fields are set by position in
// alias_query_sources, so their order matters.
struct Rewriter {
  const SourceAliasOptions& options;
  NormalizationStrategy strategy;
  std::string prefix;
  std::size_t counter = 0;
  // The names the statement takes, collected on the first fresh name: most
  // statements need none. Nothing the rewrite does before its first fresh
  // name adds or drops a taken name (a table gains a schema or its own name
  // as alias; a star over a set operation loses its SELECT, which names
  // nothing), so the set is the one the statement as given takes.
  const Expression* statement = nullptr;
  // A flag of its own, since a collected set may well be empty and must not be collected again.
  bool collected = false;
  std::unordered_set<std::string> taken{};

  // Taken and generated names both pass through here, so two spellings that fold alike under the
  // dialect's strategy count as one name.
  std::string normalized(std::string name) const {
    return apply_normalization_strategy(bare_identifier(std::move(name)), strategy).name;
  }

  static ast::Identifier bare_identifier(std::string name) {
    ast::Identifier id;
    id.name = std::move(name);
    return id;
  }

  // Whether `name` may fold to a fresh name, the prefix and a number. An
  // ASCII name folds letter by letter, into ASCII of its length: unless the
  // prefix matches it up to case and digits follow, it never does. Other
  // text may fold into ASCII and is kept.
  bool may_fold_to_fresh_name(std::string_view name) const {
    auto ascii = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (!ascii(name) || !ascii(prefix)) return true;
    // A name no longer than the prefix has no room for a number: with prefix "_", "_" is turned
    // away here, while "_12" goes on to the digit check and passes and "_a1" fails it.
    if (name.size() <= prefix.size() || !ascii_iequals(name.substr(0, prefix.size()), prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  }

  // Walks the whole statement, nested queries included, with an explicit stack, so deep nesting
  // does not use up the call stack.
  void collect_taken(const Expression& statement) {
    // The names form a set: the nodes are visited in no set order.
    std::vector<const Expression*> pending{&statement};
    while (!pending.empty()) {
      const Expression* n = pending.back();
      pending.pop_back();
      // This skips the switch too, so a kind that carries a source name must not count as
      // childless.
      if (ast::childless_kind(n->kind())) continue;
      append_direct_children(*n, pending);
      auto take = [&](const std::string& name) {
        // Names that could not collide are dropped before the costlier folding, which keeps the
        // set small.
        if (may_fold_to_fresh_name(name)) taken.insert(normalized(name));
      };
      switch (n->kind()) {
        case K::Table: {
          const auto& t = n->as<ast::TableRef>();
          // An alias hides the table's own name: FROM _0 AS t leaves "_0" free to be generated.
          take(t.alias ? t.alias->name : t.name.name);
          break;
        }
        case K::Select: {
          const auto& s = n->as<ast::Select>();
          for (const auto& lv : s.lateral_views)
            if (lv.table_alias) take(lv.table_alias->name);
          // Counts the numbered items of this SELECT, FROM before joins. In FROM (VALUES (1)) AS v
          // JOIN (VALUES (2)), v uses up 0 without taking "_0", and the unnamed second item takes
          // "_1".
          std::size_t number = 0;
          auto visit = [&](const Expression& item) {
            auto [takes, unnamed] = classify_generated_name_item(item);
            if (!takes) return;
            if (unnamed) take("_" + std::to_string(number));
            ++number;
          };
          if (s.from)
            for (const auto& f : s.from->expressions) visit(f);
          for (const auto& j : s.joins) visit(j.this_);
          break;
        }
        case K::Subquery:
          if (n->as<ast::Subquery>().alias) take(n->as<ast::Subquery>().alias->name);
          break;
        case K::Pivot:
          if (n->as<ast::Pivot>().alias) take(n->as<ast::Pivot>().alias->name);
          break;
        case K::Unpivot:
          if (n->as<ast::Unpivot>().alias) take(n->as<ast::Unpivot>().alias->name);
          break;
        case K::MatchRecognize:
          if (n->as<ast::MatchRecognize>().alias) take(n->as<ast::MatchRecognize>().alias->name);
          break;
        case K::Values:
          if (n->as<ast::Values>().alias) take(n->as<ast::Values>().alias->name);
          break;
        case K::LateralView:
          if (n->as<ast::LateralView>().table_alias) take(n->as<ast::LateralView>().table_alias->name);
          break;
        case K::Unnest:
          if (n->as<ast::UnnestFunc>().alias) take(n->as<ast::UnnestFunc>().alias->name);
          break;
        case K::Lateral:
          if (n->as<ast::Lateral>().alias) take(*n->as<ast::Lateral>().alias);
          break;
        case K::Alias: {
          const auto& a = n->as<ast::Alias>();
          const Expression& inner = strip_paren(a.this_);
          // Only an alias over a query or an UNNEST names a source; a column alias such as x AS _0
          // takes nothing.
          if (is_query(inner) || inner.is(K::Subquery) || a.this_.is(K::Unnest)) take(a.alias.name);
          break;
        }
        case K::Cte:
          take(n->as<ast::Cte>().alias.name);
          break;
        default:
          break;
      }
    }
  }

  // Returns the next prefix-and-number name that is not taken. With "_0" and "_2" taken, the first
  // call gives "_1" and the second "_3".
  std::string fresh_name() {
    if (!collected) {
      collected = true;
      // Has to run before the first name is chosen, or a name found further on in the statement
      // could be handed out.
      collect_taken(*statement);
    }
    while (true) {
      std::string name = prefix + std::to_string(counter++);
      // The insert both tests and reserves the name.
      if (taken.insert(normalized(name)).second) return name;
    }
  }

  ast::Identifier alias_identifier(std::string name) const {
    return apply_normalization_strategy(bare_identifier(std::move(name)), strategy);
  }

  void rewrite(Expression& q) {
    // Nested queries come back through this wrapper, not straight to rewrite_here, so each level
    // runs under with_stack_growth.
    vantrel::with_stack_growth([&] { rewrite_here(q); });
  }

  // A query or operand a comment is kept around is rewritten inside the
  // comment's wrapper.
  void rewrite_here(Expression& wrapped) {
    Expression& q = unwrap_annotated(wrapped);
    if (q.is(K::Select)) {
      // Must come before rewrite_select, which may alias the subquery; an aliased one is no longer
      // bare and would not be unwrapped.
      if (options.unwrap_star_set_operations)
        if (auto op = unwrap_star_over_set_operation(q)) {
          // The result is a copy, not a reference into q, so q can be overwritten with it. The
          // node is now a set operation, hence the second pass over it.
          q = std::move(*op);
          rewrite_here(q);
          return;
        }
      rewrite_select(q.as<ast::Select>());
      return;
    }
    // Anything that is neither a SELECT nor a set operation is left as it is.
    if (!is_set_operation(q)) return;
    MutableSetOperation op = set_operation_fields(q);
    // Left goes before right, so generated numbers follow the written order.
    for (Expression* side : {op.left, op.right}) rewrite_operand(*side);
  }

  // True when the parentheses add nothing to the query inside: no alias, no clause of their own,
  // no LATERAL.
  static bool bare_subquery(const ast::Subquery& s) {
    return !s.alias && s.column_aliases.empty() && !s.alias_explicit_as && !s.alias_keyword && !s.order_by &&
           !s.limit && !s.offset && !s.fetch && !s.distribute_by && !s.sort_by && !s.cluster_by && !s.lateral &&
           !s.modifiers_inside && !s.inferred_type;
  }

  // Turns a parenthesized side such as (SELECT a FROM t) into SELECT * FROM (SELECT a FROM t),
  // with an alias on the derived table if the options give one. Parentheses around a set operation
  // are not wrapped this way.
  void rewrite_operand(Expression& wrapped) {
    Expression& operand = unwrap_annotated(wrapped);
    if (operand.is(K::Subquery) && bare_subquery(operand.as<ast::Subquery>()) &&
        !is_set_operation(operand.as<ast::Subquery>().this_)) {
      auto& sq = operand.as<ast::Subquery>();
      // The inner query is rewritten first and so gets the lower numbers: a derived table inside
      // it becomes _0 and this one _1.
      rewrite(sq.this_);
      // No map is needed: the SELECT built below holds only a star, with no qualifier to rename.
      alias_derived_table(sq, nullptr);
      ast::Select select;
      select.expressions.push_back(Expression::make(K::Star, ast::Star{}));
      select.from.emplace();
      // sq refers into operand, so its alias has to be set before this move.
      select.from->expressions.push_back(std::move(operand));
      operand = Expression::make(K::Select, std::move(select));
      return;
    }
    rewrite(operand);
  }

  void rewrite_select(ast::Select& s) {
    // Lets rewrite_item tell a reference to one of this SELECT's CTEs from a real table, which
    // alone gets the default schema and catalog.
    std::unordered_set<std::string> cte_names;
    if (s.with)
      for (auto& cte : s.with->ctes) {
        cte_names.insert(cte.alias.name);
        rewrite(cte.this_);
      }
    // Old source name to new. It is filled from all items before any expression is touched,
    // because a condition may name any of them.
    std::unordered_map<std::string, std::string> renames;
    if (s.from)
      for (auto& f : s.from->expressions) rewrite_item(f, cte_names, renames);
    for (auto& j : s.joins) rewrite_item(j.this_, cte_names, renames);
    // The map is also empty when no renamed source had a name before, such as a lone unaliased
    // derived table.
    if (!options.rename_sources || renames.empty()) return;
    auto apply = [&](Expression& e) { rename_qualifiers(e, renames); };
    for (auto& p : s.expressions) apply(p);
    if (s.where_clause) apply(s.where_clause->this_);
    if (s.group_by)
      for (auto& g : s.group_by->expressions) apply(g);
    if (s.having) apply(s.having->this_);
    if (s.order_by)
      for (auto& o : s.order_by->expressions) apply(o.this_);
    for (auto& j : s.joins)
      if (j.on) apply(*j.on);
    if (s.from)
      for (auto& f : s.from->expressions) rename_in_joined_conditions(f, renames);
    for (auto& j : s.joins) rename_in_joined_conditions(j.this_, renames);
  }

  // The conditions of a join in parentheses name its relations as the
  // SELECT's own conditions do.
  void rename_in_joined_conditions(Expression& item, const std::unordered_map<std::string, std::string>& renames) {
    auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
    if (jt == nullptr) return;
    rename_in_joined_conditions(jt->left, renames);
    for (auto& j : jt->joins) {
      rename_in_joined_conditions(j.this_, renames);
      if (j.on) rename_qualifiers(*j.on, renames);
    }
  }

  void rewrite_item(Expression& raw, const std::unordered_set<std::string>& cte_names,
                    std::unordered_map<std::string, std::string>& renames) {
    // Works on the item inside parentheses and comment wrappers, which stay in place around it.
    Expression& item = strip_paren_annotated(raw);
    // A join in parentheses: each of its relations is an item.
    if (auto* jt = item.get_if<ast::JoinedTable>()) {
      rewrite_item(jt->left, cte_names, renames);
      for (auto& j : jt->joins) rewrite_item(j.this_, cte_names, renames);
      return;
    }
    if (item.is(K::Table)) {
      auto& t = item.as<ast::TableRef>();
      if (!cte_names.contains(t.name.name)) {
        if (options.default_schema && !t.schema) t.schema = bare_identifier(*options.default_schema);
        // Runs after the schema step because a catalog needs a schema: with defaults s and c, t
        // becomes c.s.t, but with only c given it stays t.
        if (options.default_catalog && t.schema && !t.catalog) t.catalog = bare_identifier(*options.default_catalog);
      }
      if (options.rename_sources) {
        std::string fresh = fresh_name();
        // The old visible name must be read before the alias is overwritten: FROM t AS a records
        // a, not t.
        renames[t.alias ? t.alias->name : t.name.name] = fresh;
        t.alias = alias_identifier(fresh);
      } else if (!t.alias && options.alias_tables) {
        // The alias is the last name part alone, so db.t becomes db.t AS t and columns can still
        // be qualified by t.
        t.alias = alias_identifier(t.name.name);
        t.alias_explicit_as = true;
      }
      return;
    }
    if (item.is(K::Subquery)) {
      auto& sq = item.as<ast::Subquery>();
      rewrite(sq.this_);
      alias_derived_table(sq, &renames);
      return;
    }
    // An unaliased PIVOT or UNPIVOT is named after its input: a derived table
    // there needs a name the SQL carries, or the qualified columns would name
    // a source written nowhere.
    std::optional<ast::Identifier>* pivot_alias = item.is(K::Pivot)     ? &item.as<ast::Pivot>().alias
                                                  : item.is(K::Unpivot) ? &item.as<ast::Unpivot>().alias
                                                                        : nullptr;
    if (pivot_alias != nullptr && !*pivot_alias && !options.rename_sources) {
      Expression& input = strip_paren(item.is(K::Pivot) ? item.as<ast::Pivot>().this_ : item.as<ast::Unpivot>().this_);
      if (input.is(K::Subquery)) {
        auto& sq = input.as<ast::Subquery>();
        rewrite(sq.this_);
        // Renaming is off in this branch, so there would be no old name to record.
        alias_derived_table(sq, nullptr);
      }
    }
  }

  // When renaming, replaces any alias the derived table has; otherwise adds one only where it is
  // missing and asked for. Pass null for renames when no expression needs to follow the change.
  void alias_derived_table(ast::Subquery& sq, std::unordered_map<std::string, std::string>* renames) {
    if (options.rename_sources) {
      std::string fresh = fresh_name();
      // An unaliased derived table still gets a fresh name but has no old one to map.
      if (sq.alias && renames != nullptr) (*renames)[sq.alias->name] = fresh;
      sq.alias = alias_identifier(fresh);
      sq.alias_explicit_as = true;
    } else if (!sq.alias && options.alias_subqueries) {
      sq.alias = alias_identifier(fresh_name());
      sq.alias_explicit_as = true;
    }
  }

  static void rename_qualifiers(Expression& root, const std::unordered_map<std::string, std::string>& renames) {
    std::vector<Expression*> stack{&root};
    while (!stack.empty()) {
      Expression* e = stack.back();
      stack.pop_back();
      if (is_query(*e)) continue;
      if (e->is(K::Column)) {
        auto& c = e->as<ast::Column>();
        if (c.table)
          if (auto it = renames.find(c.table->name); it != renames.end()) {
            // Each column is looked up once, so a new name is never itself renamed again.
            c.table->name = it->second;
            c.table->span.reset();
          }
        continue;
      }
      auto push = [&](Expression& child) { stack.push_back(&child); };
      for_each_child(*e, push);
    }
  }
};

}  // namespace

// The node must be a SELECT. SELECT * FROM (SELECT 1 UNION SELECT 2) gives the UNION, while the
// same with LIMIT 1 gives nothing.
std::optional<Expression> unwrap_star_over_set_operation(const Expression& node) {
  const auto& s = node.as<ast::Select>();
  if (s.expressions.size() != 1 || !s.expressions.front().is(K::Star)) return std::nullopt;
  // Comparing with a default star turns away one that has, say, an EXCEPT list.
  if (!(s.expressions.front().as<ast::Star>() == ast::Star{})) return std::nullopt;
  if (!s.from || s.from->expressions.size() != 1) return std::nullopt;
  ast::Select bare;
  bare.expressions.push_back(s.expressions.front());
  bare.from = s.from;
  // Comparing with a SELECT that has only the star and the FROM rules out other clauses without
  // naming them one by one.
  if (!(s == bare)) return std::nullopt;
  const Expression& item = strip_paren(s.from->expressions.front());
  if (is_set_operation(item)) return item;
  if (item.is(K::Subquery)) {
    // The same comparison for the subquery: an alias or a LIMIT on it makes it differ from plain.
    ast::Subquery plain;
    plain.this_ = item.as<ast::Subquery>().this_;
    if (item.as<ast::Subquery>() == plain && is_set_operation(plain.this_)) return plain.this_;
  }
  return std::nullopt;
}

Expression alias_query_sources(Expression statement, const SourceAliasOptions& options) {
  Rewriter r{options, normalization_strategy(options.dialect), options.prefix.empty() ? "_" : options.prefix};
  // Points at this function's own parameter, which is edited in place and then returned. It must
  // be set before rewrite, since fresh_name reads through it.
  r.statement = &statement;
  r.rewrite(statement);
  return statement;
}

}  // namespace varilex::optimizer

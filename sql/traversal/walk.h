// Walks over the child slots of syntax-tree nodes. One generated slot walker
// serves every walk here: the path walk, plain visiting, take and put-back see
// the same slots in the same order, by construction.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/support/trivial_array.h"
#include "sql/dialects/dialect_type.h"
#include "sql/traversal/child_path.h"

namespace varilex {

namespace slot_walk {
// A list of nodes still to visit. The tree-limit walk adds every node of
// every parsed tree to one: the append is inline.
using NodeList = vantrel::TrivialArray<const Expression*, 64>;
}  // namespace slot_walk

// ---- Path walk ------------------------------------------------------------

// Called once per direct child with the path from the walked node to the
// child (the caller's path first) and the child.
using ChildVisitFn = void (*)(void* state, PathView path, const Expression& child);

// Hands every direct child of `node` to `fn`, in slot order, with its path.
// `path` holds on return what it held on entry. The walk is one level deep:
// what the visitor does with a child is its own business.
void visit_children_with_path(const Expression& node, ChildPath& path, ChildVisitFn fn, void* state);

// The same with any callable `visitor(PathView, const Expression&)`.
template <class V>
void visit_children_with_path(const Expression& node, ChildPath& path, V& visitor) {
  visit_children_with_path(
      node, path,
      [](void* s, PathView p, const Expression& c) { (*static_cast<V*>(s))(p, c); },
      static_cast<void*>(&visitor));
}

// ---- Plain walks ------------------------------------------------------------

// The direct children in slot order; references into the caller's tree.
std::vector<const Expression*> direct_children(const Expression& node);
// Appends the direct children to `out` (no path is kept).
void append_direct_children(const Expression& node, std::vector<const Expression*>& out);

// Hands each direct child to `fn` for change, in slot order.
using ChildChangeFn = void (*)(void* state, Expression& child);
void for_each_child(Expression& node, ChildChangeFn fn, void* state);

template <class V>
void for_each_child(Expression& node, V& visitor) {
  for_each_child(
      node, [](void* s, Expression& c) { (*static_cast<V*>(s))(c); }, static_cast<void*>(&visitor));
}

// ---- Take and put-back ------------------------------------------------------

// Moves every direct child to the end of `out`, in slot order, and leaves a
// `Null` node in each slot it empties. Absent optional slots stay absent.
void take_children(Expression& node, std::vector<Expression>& out);

// Refills the present slots of `node`, in slot order, from the front of
// `source` (each value is moved out and the slot's old value released).
// Returns how many values it used; values after those stay with the caller.
// Too few values is a broken invariant of the caller: an internal failure
// carrying `message`.
std::size_t put_back_children(Expression& node, std::span<Expression> source, std::string_view message);

// ---- Pre-order traversal ----------------------------------------------------

// Every node of a tree, the root first, children in slot order. The tree
// must outlive the iterator and not change while it is used.
class DfsIter {
 public:
  explicit DfsIter(const Expression& root) { stack_.push_back(&root); }
  // The next node, or null when the tree is exhausted (and on every later call).
  const Expression* next();

 private:
  std::vector<const Expression*> stack_;
};

// True when the root or any node below it is an aggregate call.
bool contains_aggregate(const Expression& root);
// True when the root or any node below it is of kind `kind`, in no set order.
bool contains_kind(const Expression& root, ExpressionKind kind);
// Which of two kinds occur in `root`'s tree, in one walk: bit 1 for `a`,
// bit 2 for `b` (neither childless). The walk stops once both are met.
unsigned contains_kinds(const Expression& root, ExpressionKind a, ExpressionKind b);
// True when the root or any node below it is a SELECT, a set operation
// (UNION, INTERSECT, EXCEPT) or a subquery, in one walk as contains_kinds.
// `pending` holds the nodes still to search (left empty): a caller that
// searches many small trees hands the same list in, allocated once.
bool contains_query(const Expression& root, slot_walk::NodeList& pending);
// Whether a node of `kind` is a query of its own: a SELECT, a set
// operation (UNION, INTERSECT, EXCEPT) or a subquery. contains_query looks
// for these kinds, and the typing of an item types each it meets.
inline bool is_query_kind(ExpressionKind kind) noexcept {
  switch (kind) {
    case ExpressionKind::Select:
    case ExpressionKind::Union:
    case ExpressionKind::Intersect:
    case ExpressionKind::Except:
    case ExpressionKind::Subquery:
      return true;
    default:
      return false;
  }
}
bool is_aggregate_kind(ExpressionKind kind);

// True when the tree holds a `Table` without schema and catalog whose name,
// rendered as SQL writes it and turned into a match key by `match_key`,
// equals `match_key(name)` byte for byte. Query analysis passes the name
// normalisation of its dialect as `match_key`.
bool references_table_name(const Expression& root, std::string_view name,
                           const std::function<std::string(std::string_view)>& match_key);

namespace ast {
struct Identifier;
}  // namespace ast

// True when a `Table` of `query` without schema and catalog is one
// `names_it` takes for the CTE's name: the CTE's query reads its own name.
// The caller passes its dialect's rule that ties a table name to a CTE.
bool query_names_table(const Expression& query, const std::function<bool(const ast::Identifier&)>& names_it);

// Whether the dialect reads a CTE whose query names it as recursive without
// the RECURSIVE word.
bool self_named_cte_recurses(DialectType dialect);

// How such a dialect (`source`) ties a table name `ref` in a CTE's query to
// the CTE named `cte`: T-SQL matches names without regard to Unicode case,
// SQLite without regard to ASCII case; Oracle and Snowflake fold an
// unquoted name to upper case.
bool self_named_cte_ties(DialectType source, const ast::Identifier& cte, const ast::Identifier& ref);

namespace ast {
struct With;
}  // namespace ast

// Whether a CTE of `with` names itself in its query, names tied as `source`
// ties them; with `later`, also a CTE after it (which only RECURSIVE lets
// it see).
bool with_names_own_cte(const ast::With& with, DialectType source, bool later = false);

}  // namespace varilex

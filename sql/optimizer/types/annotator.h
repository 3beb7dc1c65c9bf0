// The type annotator: the SQL type of an expression from its kind, its
// children and, for columns, a schema. It never fails: what cannot be told
// has no type. Types are memoized by node identity within one annotator, so
// long chains and nested subqueries are typed once per node.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/types/annotation_reach.h"
#include "sql/optimizer/types/common_type.h"
#include "sql/optimizer/types/type_memo.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

class ScopeSchema;

// Types computed (not taken from the memo) by the annotators of this thread,
// counted in when each annotator ends: the deep-input tests read it to check
// that work grows linearly.
inline thread_local std::uint64_t type_evaluations = 0;

// The room an annotator works in: its memo and its lists. Each level of a
// query is typed by an annotator of its own, and the rooms of those done
// are kept per thread for the next, so that no level allocates them anew.
struct AnnotatorRoom {
  TypeMemo memo;
  std::vector<Expression*> waiting;
  std::vector<const Expression*> children;
  std::vector<std::pair<Expression*, TypeResult*>> finished;
  // The nodes a search for nested queries has still to visit.
  slot_walk::NodeList searched;
};

class TypeAnnotator {
  // First: the references below are bound to it.
  std::unique_ptr<AnnotatorRoom> room_;

 public:
  TypeAnnotator(const SchemaLookup* schema, DialectType dialect);
  ~TypeAnnotator();
  TypeAnnotator(const TypeAnnotator&) = delete;
  TypeAnnotator& operator=(const TypeAnnotator&) = delete;

  const SchemaLookup* schema = nullptr;
  // The base schema of a subquery typed as a query of its own.
  const SchemaLookup* nested_schema = nullptr;
  DialectType dialect;
  // How far the queries met inside a typed expression are typed.
  AnnotationReach reach = AnnotationReach::Whole;
  bool unknown_function_seen = false;

  // The memoized type: valid while this annotator lives.
  const TypeResult& type_of(const Expression& e);
  // The type of `e`, moved out of the memo: `e` is left without one. For
  // a parent that is the only reader of its child's type (a list literal
  // holding one list literal, is_list_literal).
  TypeResult take_type(const Expression& e);
  TypeResult generic_type_of(const Expression& e);
  // Records the type of a query held bare by an expression, typed in place
  // already: typing it again from a copy at each level of nesting would
  // double the work per level.
  void remember_type(const Expression& e, TypeResult t) { *room_->memo.find_or_add(&e).first = std::move(t); }
  // The nodes annotate_subtree has still to type, one stack for all levels
  // of the walk (each level works above the ones waiting below it): held
  // here, so that no node allocates a list or reaches for a per-thread one.
  std::vector<Expression*>& waiting_children;
  // The list contains_query searches with: one for all the items typed.
  slot_walk::NodeList& query_search;

  // annotate_subtree's record of the types to write into the tree: each
  // typed node once it is done, children before parents. The types are
  // moved out of the memo into their nodes, in that order, when the
  // outermost annotate_subtree call ends: a parent reads its children's
  // types from the memo until then. The memo is forgotten with them.
  void finish(Expression& node);
  void write_finished();
  // Writes into `alias` (an Alias node typed on its own, outside any
  // annotate_subtree call) the type of what it names, moved out of the memo
  // rather than copied, and forgets the memo: the named expression keeps
  // no type.
  void write_alias_type(Expression& alias);
  // Writes into `leaf`, a node of no children (ast::childless_kind), its
  // type, typed outside the memo: no other node shares anything with it.
  void write_leaf_type(Expression& leaf);
  // Writes into `target` the type of the childless node `of`, typed outside
  // the memo, and forgets the memo.
  void write_evaluated(Expression& target, const Expression& of);
  void drop_finished() { room_->finished.clear(); }
  // Whether an annotate_subtree call is under way: only that outermost
  // call writes the types.
  bool in_subtree = false;

 private:
  // The type of `e` as type_of computes it, not kept in the memo.
  TypeResult evaluate(const Expression& e);
  TypeResult function_type(const Expression& e);
  std::optional<TypeResult> array_constructor_type(const ast::Function& f);
  TypeResult aggregate_type(const Expression& e);
  TypeResult column_type(const Expression& e);
  TypeResult subquery_type(const Expression& e);
  TypeResult list_common_type(const std::vector<const Expression*>& items);

  const Expression* first_child(const Expression& e);

  std::uint64_t evaluations_ = 0;
  // `schema` as a scope schema (null when it is not), cast once per schema.
  const SchemaLookup* cast_schema_ = nullptr;
  const ScopeSchema* scope_schema_ = nullptr;
  // Keyed by node address: the tree must not move while the memo lives.
  TypeMemo& memo_;
};

// An array literal or a LIST_VALUE call: a list typed from its elements,
// whose type a list holding it alone takes over (take_type) rather than
// copies, since a copy at each level of nesting grows with its square.
bool is_list_literal(const Expression& e);

// The type of a literal node by its kind.
ast::DataType literal_type(const Expression& literal);

TypeResult sum_type(TypeAnnotator& a, const TypeResult& argument);
TypeResult avg_type(TypeAnnotator& a, const TypeResult& argument);
TypeResult floor_ceil_type(const TypeResult& argument);
TypeResult median_type(const TypeResult& argument);

}  // namespace varilex::optimizer

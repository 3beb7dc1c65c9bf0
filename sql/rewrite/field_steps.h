// The treatments a rebuild applies to one field of a payload record. A
// rebuild is a record type and an ordered list of these steps; the table of
// rebuilds (rebuilds.cpp) is written with them, so which fields each kind
// visits, and in which order, reads as data. Fields no step names are left
// exactly as they were. Included by the rebuild sources only.
#pragma once

#include <utility>

#include "sql/rewrite/rewrite_kinds.h"
#include "sql/rewrite/rewrite_parts.h"

namespace varilex::rewrite::steps {

using Ctx = IdentifierNormalizationContext;

inline Done child(Expression& e, Ctx& ctx) {
  VANTREL_ASSIGN_OR_RETURN(Expression done, grow_stack_for_rewrite(std::move(e), ctx));
  e = std::move(done);
  return vantrel::ok_unit();
}

// Works for std::optional and OptionalBox alike: skipped when absent.
template <class Opt>
Done optional_child(Opt& e, Ctx& ctx) {
  if (!e) return vantrel::ok_unit();
  return child(*e, ctx);
}

// A required expression field.
template <auto M>
struct Child {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    return child(r.*M, ctx);
  }
};

// An optional expression field.
template <auto M>
struct OptChild {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    return optional_child(r.*M, ctx);
  }
};

// A field through a rewriter that can fail (a list or clause rewriter).
template <auto M, auto Rewriter>
struct Through {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    VANTREL_ASSIGN_OR_RETURN(r.*M, Rewriter(std::move(r.*M), ctx));
    return vantrel::ok_unit();
  }
};

// A field through a lenient rewriter, which never fails.
template <auto M, auto Rewriter>
struct Leniently {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    r.*M = Rewriter(std::move(r.*M), ctx);
    return vantrel::ok_unit();
  }
};

template <auto M>
using ExprList = Through<M, rewrite_expression_list>;
template <auto M>
using Type = Through<M, rewrite_data_type>;
// Joins of a query: `this` and `on` only, each join then normalised.
template <auto M>
using Joins = Through<M, rewrite_join_list>;
// Joins of a statement: every expression they hold, each join normalised.
template <auto M>
using JoinClauses = Through<M, rewrite_join_clause_list>;
template <auto M>
using LateralViews = Through<M, rewrite_lateral_views>;
template <auto M>
using OrderedStrict = Through<M, rewrite_ordered_list>;
template <auto M>
using JsonPairs = Through<M, rewrite_json_pairs>;
// A table reference held by value, rewritten whole as a `table` node.
template <auto M>
using TableField = Through<M, rewrite_table_ref>;
template <auto M>
using TableList = Through<M, rewrite_table_ref_list>;
template <auto M>
using CteListLenient = Leniently<M, rewrite_cte_list_lenient>;
template <auto M>
using OrderedLenient = Leniently<M, rewrite_ordered_list_lenient>;
template <auto M>
using CaseBranches = Leniently<M, rewrite_case_branches>;

// An optional clause record whose expression `Inner` is rewritten; the
// clause itself never becomes a node.
template <auto Clause, auto Inner>
struct ClauseChild {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& clause = r.*Clause;
    if (!clause) return vantrel::ok_unit();
    return child((*clause).*Inner, ctx);
  }
};

// An optional clause record whose expression list `Inner` is rewritten.
template <auto Clause, auto Inner>
struct ClauseList {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& clause = r.*Clause;
    if (!clause) return vantrel::ok_unit();
    VANTREL_ASSIGN_OR_RETURN((*clause).*Inner, rewrite_expression_list(std::move((*clause).*Inner), ctx));
    return vantrel::ok_unit();
  }
};

// The ORDER BY of a query: its items leniently.
template <auto Clause>
struct QueryOrderBy {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& clause = r.*Clause;
    if (clause) (*clause).expressions = rewrite_ordered_list_lenient(std::move((*clause).expressions), ctx);
    return vantrel::ok_unit();
  }
};

// The WITH of a query: its CTE queries leniently, its SEARCH left alone.
template <auto Clause>
struct QueryWith {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& clause = r.*Clause;
    if (clause) (*clause).ctes = rewrite_cte_list_lenient(std::move((*clause).ctes), ctx);
    return vantrel::ok_unit();
  }
};

// An optional nested record rewritten whole as a node of kind `K`. Another
// kind coming back leaves the field empty; that is no failure.
template <auto M, ExpressionKind K>
struct Wrapped {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& field = r.*M;
    if (!field) return vantrel::ok_unit();
    auto record = std::move(*field);
    field.reset();
    VANTREL_ASSIGN_OR_RETURN(Expression node, grow_stack_for_rewrite(Expression::make(K, std::move(record)), ctx));
    if (node.kind() == K) field = std::move(node.as<std::remove_cvref_t<decltype(record)>>());
    return vantrel::ok_unit();
  }
};

// A sub-record held by value (an `Over` in a window function, say): the
// inner step applied to it.
template <auto M, class Inner>
struct Within {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    return Inner::run(r.*M, ctx);
  }
};

// An optional list of ORDER BY items, leniently; absent stays absent.
template <auto M>
struct OptOrderedLenient {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    if (r.*M) *(r.*M) = rewrite_ordered_list_lenient(std::move(*(r.*M)), ctx);
    return vantrel::ok_unit();
  }
};

// ORDER BY items inside an aggregate's parentheses: only each item's
// expression, in place; the items are not normalised as nodes.
template <auto M>
struct OrderedExpressions {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (ast::Ordered& o : r.*M) VANTREL_TRY(child(o.this_, ctx));
    return vantrel::ok_unit();
  }
};

// An optional (expression, flag) pair: the expression only.
template <auto M>
struct OptPairFirst {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    if (!(r.*M)) return vantrel::ok_unit();
    return child((r.*M)->first, ctx);
  }
};

// Entries of (optional name, value): the values in order, names kept.
template <auto M>
struct NamedValues {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (auto& entry : r.*M) VANTREL_TRY(child(entry.second, ctx));
    return vantrel::ok_unit();
  }
};

// An optional clause record through its clause rewriter.
template <auto M, auto Rewriter>
struct OptClause {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& clause = r.*M;
    if (!clause) return vantrel::ok_unit();
    VANTREL_ASSIGN_OR_RETURN(*clause, Rewriter(std::move(*clause), ctx));
    return vantrel::ok_unit();
  }
};

// The ORDER BY of a statement, which never fails.
template <auto M>
struct OptOrderByClause {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    if (r.*M) *(r.*M) = rewrite_order_by_clause(std::move(*(r.*M)), ctx);
    return vantrel::ok_unit();
  }
};

// SET items: the target kept as written, the value leniently.
template <auto M>
struct SetItems {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (auto& item : r.*M) item.second = rewrite_leniently(std::move(item.second), ctx);
    return vantrel::ok_unit();
  }
};

// Rows of VALUES: every expression of every row, row by row.
template <auto M>
struct Rows {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (auto& row : r.*M)
      for (Expression& e : row) VANTREL_TRY(child(e, ctx));
    return vantrel::ok_unit();
  }
};

// EXECUTE parameters: each value; names and flags kept.
template <auto M>
struct ExecuteParameters {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (auto& p : r.*M) VANTREL_TRY(child(p.value, ctx));
    return vantrel::ok_unit();
  }
};

// Column definitions: each column's DEFAULT, then its ON UPDATE; the
// type, constraints and options stay as written.
template <auto M>
struct ColumnDefaults {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    for (ast::ColumnDef& c : r.*M) {
      VANTREL_TRY(optional_child(c.default_, ctx));
      VANTREL_TRY(optional_child(c.on_update, ctx));
    }
    return vantrel::ok_unit();
  }
};

// A routine body by its form: expressions rewritten, texts kept.
template <auto M>
struct RoutineBody {
  template <class R>
  static Done run(R& r, Ctx& ctx) {
    auto& body = r.*M;
    if (!body) return vantrel::ok_unit();
    if (auto* e = body->template get_if<ast::FunctionBody::Expression>()) return child(e->value, ctx);
    if (auto* ret = body->template get_if<ast::FunctionBody::Return>()) return child(ret->value, ctx);
    if (auto* list = body->template get_if<ast::FunctionBody::Statements>()) {
      VANTREL_ASSIGN_OR_RETURN(list->value, rewrite_expression_list(std::move(list->value), ctx));
    }
    return vantrel::ok_unit();
  }
};

// The rebuild of one kind: record `R`, the steps in order, the first failure
// ending it, then the node's own names (the common tail).
template <class R, class... Steps>
struct Fields {
  using Record = R;
  static Rewritten<Expression> run(Expression node, Ctx& ctx) {
    R& r = node.as<R>();
    Done done = vantrel::ok_unit();
    ((done = Steps::run(r, ctx), done.ok()) && ...);
    if (!done.ok()) return std::move(done).take_error();
    return normalize_node_identifiers(std::move(node), ctx);
  }
};

struct RebuildEntry {
  std::string_view key;
  RebuildFn run;
  bool (*holds)(ExpressionKind) noexcept;  // whether the kind's record is the one the row names
};

template <class F>
constexpr RebuildEntry row(std::string_view key) {
  return {key, &F::run, &ast::PayloadTraits<typename F::Record>::holds};
}

}  // namespace varilex::rewrite::steps

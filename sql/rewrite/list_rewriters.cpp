// The list rewriters: each list is rebuilt in its own storage, one element
// out at a time, in list order.
#include <utility>
#include <vector>

#include "sql/rewrite/rewrite_parts.h"

namespace varilex::rewrite {

namespace {

// Wraps a record as a node of its kind for the per-node step and takes it
// back out; another kind coming back is the caller's to judge.
template <class R>
Rewritten<Expression> normalize_wrapped(ExpressionKind kind, R record, IdentifierNormalizationContext& ctx) {
  // Goes straight to the per-node step and not through the driver, so the record's children must
  // already be rewritten when it is passed in.
  return normalize_node_identifiers(Expression::make(kind, std::move(record)), ctx);
}

}  // namespace

// The copy is taken first because the driver consumes `e`; on failure that copy is the result, so
// the caller gets the expression as it was passed in and sees no error.
Expression rewrite_leniently(Expression e, IdentifierNormalizationContext& ctx) {
  Expression before = e;
  auto done = grow_stack_for_rewrite(std::move(e), ctx);
  if (!done.ok()) return before;
  return std::move(*done);
}

// The first failure ends the loop and drops the whole list, including elements already done. An
// empty list comes back empty.
Rewritten<std::vector<Expression>> rewrite_expression_list(std::vector<Expression> list,
                                                           IdentifierNormalizationContext& ctx) {
  for (Expression& e : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression done, grow_stack_for_rewrite(std::move(e), ctx));
    e = std::move(done);
  }
  return list;
}

// Rewrites just the expression of each view; whatever else the view holds stays as written.
Rewritten<std::vector<ast::LateralView>> rewrite_lateral_views(std::vector<ast::LateralView> list,
                                                               IdentifierNormalizationContext& ctx) {
  for (ast::LateralView& v : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression done, grow_stack_for_rewrite(std::move(v.this_), ctx));
    v.this_ = std::move(done);
  }
  return list;
}

// Touches the CTE bodies alone. Aliases and column lists are left for normalize_ctes, which runs
// later on the same records.
Rewritten<std::vector<ast::Cte>> rewrite_cte_list(std::vector<ast::Cte> list, IdentifierNormalizationContext& ctx) {
  for (ast::Cte& c : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression done, grow_stack_for_rewrite(std::move(c.this_), ctx));
    c.this_ = std::move(done);
  }
  return list;
}

// A CTE whose query fails keeps that query as parsed, and the CTEs after it are still rewritten.
std::vector<ast::Cte> rewrite_cte_list_lenient(std::vector<ast::Cte> list, IdentifierNormalizationContext& ctx) {
  for (ast::Cte& c : list) c.this_ = rewrite_leniently(std::move(c.this_), ctx);
  return list;
}

Rewritten<std::vector<ast::Join>> rewrite_join_list(std::vector<ast::Join> list, IdentifierNormalizationContext& ctx) {
  // Only `this` and `on`: the match condition and pivots of a query's joins
  // reach the per-node step as written.
  for (ast::Join& j : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression table, grow_stack_for_rewrite(std::move(j.this_), ctx));
    // The expression was moved out of `j`, so it has to be back before `j` itself is moved into a
    // node below.
    j.this_ = std::move(table);
    if (j.on) {
      VANTREL_ASSIGN_OR_RETURN(Expression on, grow_stack_for_rewrite(std::move(*j.on), ctx));
      j.on = std::move(on);
    }
    // The per-node step normalises the USING list here. The Select case relies on that and does
    // not visit the list again.
    VANTREL_ASSIGN_OR_RETURN(Expression node, normalize_wrapped(ExpressionKind::Join, std::move(j), ctx));
    if (node.kind() != ExpressionKind::Join)
      return vantrel::make_err(SqlError::parse_unpositioned("Join transformation returned non-join expression"));
    j = std::move(node.as<ast::Join>());
  }
  return list;
}

// The statement form: rewrite_join_clause handles each join whole, match condition and pivots
// included.
Rewritten<std::vector<ast::Join>> rewrite_join_clause_list(std::vector<ast::Join> list,
                                                           IdentifierNormalizationContext& ctx) {
  for (ast::Join& j : list) {
    VANTREL_ASSIGN_OR_RETURN(ast::Join done, rewrite_join_clause(std::move(j), ctx));
    j = std::move(done);
  }
  return list;
}

Rewritten<std::vector<ast::Ordered>> rewrite_ordered_list(std::vector<ast::Ordered> list,
                                                          IdentifierNormalizationContext& ctx) {
  for (ast::Ordered& o : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression done, grow_stack_for_rewrite(std::move(o.this_), ctx));
    o.this_ = std::move(done);
    // Ordered has no case in the per-node step, so the item returns unchanged; the kind check
    // still guards the unwrapping.
    VANTREL_ASSIGN_OR_RETURN(Expression node, normalize_wrapped(ExpressionKind::Ordered, std::move(o), ctx));
    if (node.kind() != ExpressionKind::Ordered)
      return vantrel::make_err(SqlError::parse_unpositioned("Ordered transformation returned non-Ordered expression"));
    o = std::move(node.as<ast::Ordered>());
  }
  return list;
}

// Both steps tolerate failure separately: a failing expression stays as parsed, and the item still
// goes through the per-node step.
std::vector<ast::Ordered> rewrite_ordered_list_lenient(std::vector<ast::Ordered> list,
                                                       IdentifierNormalizationContext& ctx) {
  for (ast::Ordered& o : list) {
    o.this_ = rewrite_leniently(std::move(o.this_), ctx);
    // The per-node step gets a copy, so a failure leaves the item as it was.
    auto node = normalize_wrapped(ExpressionKind::Ordered, o, ctx);
    // `ok()` is tested first because `node` holds an expression only on success. In any other
    // outcome `o` keeps the value it had after the line above.
    if (node.ok() && node->kind() == ExpressionKind::Ordered) o = std::move(node->as<ast::Ordered>());
  }
  return list;
}

// Each reference passes through rewrite_table_ref, so a result that is not a table fails the whole
// list.
Rewritten<std::vector<ast::TableRef>> rewrite_table_ref_list(std::vector<ast::TableRef> list,
                                                             IdentifierNormalizationContext& ctx) {
  for (ast::TableRef& t : list) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef done, rewrite_table_ref(std::move(t), ctx));
    t = std::move(done);
  }
  return list;
}

// Condition and result are tried independently. With two branches there are four attempts, and if
// the first condition fails, its result and the second branch are still rewritten.
std::vector<CaseBranch> rewrite_case_branches(std::vector<CaseBranch> list, IdentifierNormalizationContext& ctx) {
  for (auto& [condition, result] : list) {
    condition = rewrite_leniently(std::move(condition), ctx);
    result = rewrite_leniently(std::move(result), ctx);
  }
  return list;
}

// Strict, unlike the case branches: key before value, pair by pair. If the value of the second
// pair fails, the finished first pair is dropped with the rest.
Rewritten<std::vector<CaseBranch>> rewrite_json_pairs(std::vector<CaseBranch> list,
                                                      IdentifierNormalizationContext& ctx) {
  for (auto& [key, value] : list) {
    VANTREL_ASSIGN_OR_RETURN(Expression k, grow_stack_for_rewrite(std::move(key), ctx));
    key = std::move(k);
    VANTREL_ASSIGN_OR_RETURN(Expression v, grow_stack_for_rewrite(std::move(value), ctx));
    value = std::move(v);
  }
  return list;
}

}  // namespace varilex::rewrite

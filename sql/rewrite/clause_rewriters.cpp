// The rewriters of clause records that sit inside other records rather
// than being nodes of their own.
#include <utility>

#include "sql/rewrite/rewrite_parts.h"
#include "sql/support/stack_growth.h"

namespace varilex::rewrite {

// The record is wrapped as a From node so that the ordinary driver can run on it, then taken back
// out. `from` is consumed either way: on failure the caller gets just the error.
Rewritten<ast::From> rewrite_from_clause(ast::From from, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(Expression node,
                           grow_stack_for_rewrite(Expression::make(ExpressionKind::From, std::move(from)), ctx));
  // The driver's result is a general Expression, so its kind is checked before the payload is read
  // as a From record.
  if (node.kind() != ExpressionKind::From)
    return vantrel::make_err(SqlError::parse_unpositioned("FROM transformation returned non-FROM expression"));
  return std::move(node.as<ast::From>());
}

// Children go in the order table, ON, match condition, pivots, which is also the order their
// renames land in `ctx`. Unlike rewrite_join_list, this visits the match condition and the pivots
// too.
Rewritten<ast::Join> rewrite_join_clause(ast::Join join, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(Expression table, grow_stack_for_rewrite(std::move(join.this_), ctx));
  join.this_ = std::move(table);
  if (join.on) {
    VANTREL_ASSIGN_OR_RETURN(Expression on, grow_stack_for_rewrite(std::move(*join.on), ctx));
    join.on = std::move(on);
  }
  if (join.match_condition) {
    VANTREL_ASSIGN_OR_RETURN(Expression match, grow_stack_for_rewrite(std::move(*join.match_condition), ctx));
    *join.match_condition = std::move(match);
  }
  // The join must hold its finished children again before it is wrapped below. The wrapped join
  // then skips the driver, because a second pass over the children would encode names that are
  // already placeholders.
  VANTREL_ASSIGN_OR_RETURN(join.pivots, rewrite_expression_list(std::move(join.pivots), ctx));
  // The children are done: the join itself only needs its own names.
  VANTREL_ASSIGN_OR_RETURN(Expression node,
                           normalize_node_identifiers(Expression::make(ExpressionKind::Join, std::move(join)), ctx));
  if (node.kind() != ExpressionKind::Join)
    return vantrel::make_err(SqlError::parse_unpositioned("Join transformation returned non-join expression"));
  return std::move(node.as<ast::Join>());
}

// Rewrites the CTE queries and the SEARCH expression but leaves CTE aliases and column lists as
// written. Where the per-node step of the owner covers its WITH, as for Select, the names are
// changed there, once.
Rewritten<ast::With> rewrite_with_clause(ast::With with, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(with.ctes, rewrite_cte_list(std::move(with.ctes), ctx));
  if (with.search) {
    VANTREL_ASSIGN_OR_RETURN(Expression search, grow_stack_for_rewrite(std::move(*with.search), ctx));
    with.search = std::move(search);
  }
  return with;
}

// For owners whose per-node step does not reach their WITH. Names come after the queries, so
// renames made inside a CTE body are recorded before the CTE's own alias.
Rewritten<ast::With> rewrite_statement_with_clause(ast::With with, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(with, rewrite_with_clause(std::move(with), ctx));
  normalize_cte_names(with, ctx);
  return with;
}

// Returns the clause directly, not a Rewritten, because an item whose expression fails keeps that
// expression as it was.
ast::OrderBy rewrite_order_by_clause(ast::OrderBy order_by, IdentifierNormalizationContext& ctx) {
  order_by.expressions = rewrite_ordered_list_lenient(std::move(order_by.expressions), ctx);
  return order_by;
}

// Wrapped as a Table node and unwrapped after the kind check, so a table held by value takes the
// same path as one that is a child expression.
Rewritten<ast::TableRef> rewrite_table_ref(ast::TableRef table, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(Expression node,
                           grow_stack_for_rewrite(Expression::make(ExpressionKind::Table, std::move(table)), ctx));
  if (node.kind() != ExpressionKind::Table)
    return vantrel::make_err(SqlError::parse_unpositioned("TableRef transformation returned non-table expression"));
  return std::move(node.as<ast::TableRef>());
}

Rewritten<ast::OutputClause> rewrite_output_clause(ast::OutputClause output, IdentifierNormalizationContext& ctx) {
  VANTREL_ASSIGN_OR_RETURN(output.columns, rewrite_expression_list(std::move(output.columns), ctx));
  if (output.into_table) {
    VANTREL_ASSIGN_OR_RETURN(Expression into, grow_stack_for_rewrite(std::move(*output.into_table), ctx));
    output.into_table = std::move(into);
  }
  return output;
}

namespace {

// The type itself first, then the types nested in it, one level after the
// other; a deeply nested type recurses on a grown stack.
Rewritten<ast::DataType> rewrite_data_type_step(ast::DataType type, IdentifierNormalizationContext& ctx) {
  // DataType has no case in normalize_node_identifiers, so the node comes back as it went in.
  VANTREL_ASSIGN_OR_RETURN(
      Expression node, normalize_node_identifiers(Expression::make(ExpressionKind::DataType, std::move(type)), ctx));
  // Another kind becomes a custom type named UNKNOWN and not an error, unlike the clause rewriters
  // above.
  if (node.kind() != ExpressionKind::DataType) return ast::DataType(ast::DataType::Custom{"UNKNOWN"});
  ast::DataType out = std::move(node.as<ast::DataType>());
  // Calls rewrite_data_type and not this step directly, so the stack is checked again at each
  // level of nesting.
  auto nested = [&](ast::DataType& t) -> Done {
    VANTREL_ASSIGN_OR_RETURN(ast::DataType done, rewrite_data_type(std::move(t), ctx));
    t = std::move(done);
    return vantrel::ok_unit();
  };
  if (auto* a = out.get_if<ast::DataType::Array>()) {
    VANTREL_TRY(nested(a->element_type));
  } else if (auto* l = out.get_if<ast::DataType::List>()) {
    VANTREL_TRY(nested(l->element_type));
  } else if (auto* s = out.get_if<ast::DataType::Struct>()) {
    // Field types are rewritten in order, while field names stay as written. A struct of (a INT, b
    // ARRAY) visits INT, then ARRAY, whose element type is visited one level down.
    for (ast::StructField& f : s->fields) VANTREL_TRY(nested(f.data_type));
  } else if (auto* m = out.get_if<ast::DataType::Map>()) {
    VANTREL_TRY(nested(m->key_type));
    VANTREL_TRY(nested(m->value_type));
  }
  return out;
}

}  // namespace

Rewritten<ast::DataType> rewrite_data_type(ast::DataType type, IdentifierNormalizationContext& ctx) {
  return vantrel::with_stack_growth([&] { return rewrite_data_type_step(std::move(type), ctx); });
}

}  // namespace varilex::rewrite

// The driver of the rewrite: an explicit work stack and result stack, so that
// chains of operators and generic calls cost heap, not native stack.
#include <span>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/rewrite/identifier_rewrite.h"
#include "sql/rewrite/rewrite_kinds.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::rewrite {

namespace {

template <class R>
bool plain_set_operation(const Expression& node) {
  const auto& r = node.as<R>();
  return !r.with && !r.order_by;
}

// Whether the driver opens the node itself rather than handing it to the
// rebuild of its kind.
bool opened_by_driver(const Expression& node) {
  switch (rewrite_route(node.kind())) {
    case RewriteRoute::Open:
      return true;
    case RewriteRoute::OpenIfPlain:
      switch (node.kind()) {
        case ExpressionKind::Select: {
          const auto& r = node.as<ast::Select>();
          return r.joins.empty() && !r.with && !r.order_by && !r.windows && !r.settings;
        }
        case ExpressionKind::Union:
          return plain_set_operation<ast::Union>(node);
        case ExpressionKind::Intersect:
          return plain_set_operation<ast::Intersect>(node);
        case ExpressionKind::Except:
          return plain_set_operation<ast::Except>(node);
        default:
          return false;
      }
    case RewriteRoute::Rebuild:
    case RewriteRoute::NormalizeOnly:
      return false;
  }
  return false;
}

// The rebuild of a node the driver does not open.
vantrel::Result<Expression, SqlError> rewrite_expression_identifiers(Expression node,
                                                                     IdentifierNormalizationContext& ctx) {
  if (rewrite_route(node.kind()) == RewriteRoute::NormalizeOnly) return normalize_node_identifiers(std::move(node), ctx);
  // Refused rather than normalised only: that would leave the names inside
  // the node as parsed and report the statement as rewritten.
  return vantrel::make_err(
      SqlError::internal("identifier rewrite of " + std::string(kind_key(node.kind())) + " nodes is not built"));
}

struct Frame {
  Expression node;
  std::size_t taken = 0;
  bool opened = false;
};

vantrel::Result<Expression, SqlError> run_identifier_rewrite(Expression root, IdentifierNormalizationContext& ctx) {
  std::vector<Frame> work;
  std::vector<Expression> results;
  std::vector<Expression> children;
  work.push_back({std::move(root)});
  while (!work.empty()) {
    Frame frame = std::move(work.back());
    work.pop_back();
    if (!frame.opened) {
      if (opened_by_driver(frame.node)) {
        children.clear();
        take_children(frame.node, children);
        std::size_t n = children.size();
        work.push_back({std::move(frame.node), n, true});
        // The first child ends on top: children finish in slot order.
        for (std::size_t i = n; i-- > 0;) work.push_back({std::move(children[i])});
      } else {
        VANTREL_ASSIGN_OR_RETURN(Expression done, rewrite_expression_identifiers(std::move(frame.node), ctx));
        results.push_back(std::move(done));
      }
      continue;
    }
    if (results.size() < frame.taken) return vantrel::make_err(SqlError::internal("transform result stack underflow"));
    std::span<Expression> rewritten(results.data() + (results.size() - frame.taken), frame.taken);
    std::size_t used = put_back_children(frame.node, rewritten, "identifier rewrite: too few children");
    results.resize(results.size() - frame.taken);
    if (used != frame.taken) return vantrel::make_err(SqlError::internal("transform child restoration mismatch"));
    VANTREL_ASSIGN_OR_RETURN(Expression done, normalize_node_identifiers(std::move(frame.node), ctx));
    results.push_back(std::move(done));
  }
  if (results.size() != 1) return vantrel::make_err(SqlError::internal("unexpected transform result stack size"));
  return std::move(results.back());
}

}  // namespace

vantrel::Result<Expression, SqlError> grow_stack_for_rewrite(Expression node, IdentifierNormalizationContext& ctx) {
  return vantrel::with_stack_growth([&] { return run_identifier_rewrite(std::move(node), ctx); });
}

}  // namespace varilex::rewrite

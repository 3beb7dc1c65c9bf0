#include "sql/traversal/ast_limits.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "sql/ast/generated/records_operators.h"
#include "sql/core/guard.h"
#include "sql/dialects/generator_config.h"
#include "sql/support/per_thread.h"
#include "sql/traversal/generated/slot_walk.h"
#include "sql/traversal/slot_policies.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace {

// An AND (or OR) without comments on it: such a chain counts as one level.
// Inline: the tree-limit walk asks it of every operator.
[[gnu::always_inline]] inline bool bare(const ast::BinaryOp& op) {
  return op.left_comments.empty() && op.operator_comments.empty() && op.trailing_comments.empty();
}

[[gnu::always_inline]] inline const ast::BinaryOp* bare_connective(const Expression& e, ExpressionKind kind) {
  if (!e.is(kind)) return nullptr;
  const auto* op = e.get_if<ast::BinaryOp>();
  return op != nullptr && bare(*op) ? op : nullptr;
}

struct Pending {
  const Expression* node;
  std::uint64_t depth;
};

// The level lists of the walk below, kept across walks on this thread: two
// allocations and two releases per parsed input cost more than the walk of
// a small tree. A list grown past kKeptCapacity is released after its walk.
struct LevelLists {
  slot_walk::NodeList level, next;
};
constexpr std::size_t kKeptCapacity = 4096;

// The whole count and greatest depth, level by level: a node's depth depends
// only on its path from the root, so the order of the visit does not matter
// and the children go straight into the next level's list. Null as soon as a
// checked limit is passed (the caller then walks in order).
// With `watched`, every node read that is no binary operator is also
// compared with its two kinds (a separate instance: the plain walk pays
// nothing for it).
template <bool kWatch>
std::optional<SyntaxTreeMeasure> measure_levels(std::span<const Expression> roots, std::uint64_t node_limit,
                                                std::uint64_t depth_limit, slot_walk::NodeList& level,
                                                slot_walk::NodeList& next, WatchedKinds* watched) {
  SyntaxTreeMeasure m;
  unsigned found = 0;
  const ExpressionKind watch_a = kWatch ? watched->a : ExpressionKind{};
  const ExpressionKind watch_b = kWatch ? watched->b : ExpressionKind{};
  slot_walk::NodeListPolicy to_next(next);
  for (const Expression& r : roots) level.push_back(&r);
  for (std::uint64_t depth = 0; !level.empty(); ++depth) {
    if (depth > depth_limit) return std::nullopt;
    m.depth = depth;
    to_next.leaves = 0;
    // Childless operands of binary operators, counted apart from the
    // walker's so that the count stays in a register.
    std::size_t operand_leaves = 0;
    // A connective's operands of the same chain join this level as it is read.
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Expression& n = *level[i];
      const ExpressionKind k = n.kind();
      // Binary operators (about two in five of the nodes visited here) have
      // two children and nothing else to walk: they skip the walker's dispatch.
      if (const ast::BinaryOp* op = n.get_if<ast::BinaryOp>()) {
        const bool chain = (k == ExpressionKind::And || k == ExpressionKind::Or) && bare(*op);
        auto place = [&](const Expression& operand) {
          if (ast::childless_kind(operand.kind()))
            ++operand_leaves;
          else if (chain && bare_connective(operand, k))
            level.push_back(&operand);
          else
            next.push_back(&operand);
        };
        place(op->left);
        place(op->right);
        continue;
      }
      // Either kind is rare: two tests that fall through, not the merge of
      // two flags into `found` at every node.
      if constexpr (kWatch)
        if (k == watch_a || k == watch_b) [[unlikely]]
          found |= (k == watch_a ? 1U : 0U) | (k == watch_b ? 2U : 0U);
      slot_walk::walk_slots(to_next, const_cast<Expression&>(n));
    }
    // The next level's childless nodes were counted, not listed: they are
    // its nodes and set its depth as if it were walked.
    const std::size_t leaves = to_next.leaves + operand_leaves;
    m.nodes += level.size() + leaves;
    if (leaves > 0) {
      if (depth + 1 > depth_limit) return std::nullopt;
      m.depth = depth + 1;
    }
    if (m.nodes > node_limit) return std::nullopt;
    level.swap(next);
    next.clear();
  }
  if constexpr (kWatch) watched->found = found;
  return m;
}

std::optional<SyntaxTreeMeasure> measure_whole_tree(std::span<const Expression> roots, std::uint64_t node_limit,
                                                    std::uint64_t depth_limit, WatchedKinds* watched = nullptr) {
  constinit thread_local vantrel::PerThread<LevelLists> t_kept [[gnu::tls_model("initial-exec")]];
  LevelLists& kept = *t_kept;
  // Walked as locals: the loop then reaches them without the thread's block.
  LevelLists lists;
  lists.level.swap(kept.level);
  lists.next.swap(kept.next);
  lists.level.clear();
  lists.next.clear();
  auto m = watched != nullptr ? measure_levels<true>(roots, node_limit, depth_limit, lists.level, lists.next, watched)
                              : measure_levels<false>(roots, node_limit, depth_limit, lists.level, lists.next, nullptr);
  if (lists.level.capacity() <= kKeptCapacity) kept.level.swap(lists.level);
  if (lists.next.capacity() <= kKeptCapacity) kept.next.swap(lists.next);
  return m;
}

// The walk in the guard's order, stopping at the first excess: which limit
// is reported first depends on where in the walk each is passed.
SyntaxTreeMeasure measure_in_order(std::span<const Expression> roots, bool check_nodes, std::uint64_t node_limit,
                                   bool check_depth, std::uint64_t depth_limit) {
  SyntaxTreeMeasure m;
  std::vector<Pending> stack;
  stack.reserve(roots.size() + 64);
  for (std::size_t i = roots.size(); i-- > 0;) stack.push_back({&roots[i], 0});
  std::vector<const Expression*> children;
  while (!stack.empty()) {
    const Pending top = stack.back();
    stack.pop_back();
    ++m.nodes;
    m.depth = std::max(m.depth, top.depth);
    if ((check_nodes && m.nodes > node_limit) || (check_depth && m.depth > depth_limit)) return m;

    const Expression& n = *top.node;
    const ExpressionKind k = n.kind();
    if (k == ExpressionKind::And || k == ExpressionKind::Or) {
      if (const ast::BinaryOp* op = bare_connective(n, k)) {
        auto depth_of = [&](const Expression& operand) {
          return bare_connective(operand, k) ? top.depth : top.depth + 1;
        };
        stack.push_back({&op->right, depth_of(op->right)});
        stack.push_back({&op->left, depth_of(op->left)});
        continue;
      }
    }
    children.clear();
    append_direct_children(n, children);
    for (std::size_t i = children.size(); i-- > 0;) stack.push_back({children[i], top.depth + 1});
  }
  return m;
}

}  // namespace

SyntaxTreeMeasure measure_syntax_tree(std::span<const Expression> roots, bool check_nodes, std::uint64_t node_limit,
                                      bool check_depth, std::uint64_t depth_limit) {
  // Trees within their limits (nearly all) are measured without the ordered
  // walk; only a tree that passes one needs the order to know where it stops.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  if (auto whole = measure_whole_tree(roots, check_nodes ? node_limit : kNone, check_depth ? depth_limit : kNone))
    return *whole;
  return measure_in_order(roots, check_nodes, node_limit, check_depth, depth_limit);
}

namespace {

// The failure of a measure against the limits: the node count first.
vantrel::Status<SqlError> limit_failure(const SyntaxTreeMeasure& m, const std::optional<std::uint64_t>& nodes,
                                        const std::optional<std::uint64_t>& depth, SqlError (*make)(std::string)) {
  auto failure = [&](GuardCode code, std::uint64_t value, std::uint64_t limit) {
    SqlError e = make(guard_message(code, value, limit));
    e.guard = code;
    return vantrel::make_err(std::move(e));
  };
  if (nodes && m.nodes > *nodes) return failure(GuardCode::AstBudgetExceeded, m.nodes, *nodes);
  if (depth && m.depth > *depth) return failure(GuardCode::AstDepthExceeded, m.depth, *depth);
  return vantrel::ok_unit();
}

vantrel::Status<SqlError> check_limits(std::span<const Expression> roots, const ComplexityGuardOptions& options,
                                       SqlError (*make)(std::string)) {
  const auto& nodes = options.max_ast_nodes;
  const auto& depth = options.max_ast_depth;
  if (!nodes && !depth) return vantrel::ok_unit();
  const SyntaxTreeMeasure m =
      measure_syntax_tree(roots, nodes.has_value(), nodes.value_or(0), depth.has_value(), depth.value_or(0));
  return limit_failure(m, nodes, depth, make);
}

SqlError parse_error(std::string message) { return SqlError::parse_unpositioned(std::move(message)); }
SqlError generate_error(std::string message) { return SqlError::generate(std::move(message)); }

}  // namespace

vantrel::Status<SqlError> check_ast_limits(std::span<const Expression> statements,
                                           const ComplexityGuardOptions& options) {
  return check_limits(statements, options, &parse_error);
}

vantrel::Status<SqlError> check_ast_limits(std::span<const Expression> statements,
                                           const ComplexityGuardOptions& options, WatchedKinds& watched) {
  watched.found = 3;
  const auto& nodes = options.max_ast_nodes;
  const auto& depth = options.max_ast_depth;
  // The walk looks at the kind of nodes with children other than binary
  // operators only.
  auto looked_at = [](ExpressionKind k) {
    return !ast::childless_kind(k) && !ast::PayloadTraits<ast::BinaryOp>::holds(k);
  };
  if ((!nodes && !depth) || !looked_at(watched.a) || !looked_at(watched.b))
    return check_ast_limits(statements, options);
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  // Within the limits the whole walk is the measure; past one, the walk in
  // order tells which failure to report (and `found` stays unknown).
  if (auto whole = measure_whole_tree(statements, nodes.value_or(kNone), depth.value_or(kNone), &watched))
    return limit_failure(*whole, nodes, depth, &parse_error);
  return limit_failure(measure_in_order(statements, nodes.has_value(), nodes.value_or(0), depth.has_value(),
                                        depth.value_or(0)),
                       nodes, depth, &parse_error);
}

SyntaxTreeBudget::SyntaxTreeBudget(const ComplexityGuardOptions& options)
    : node_limit_(options.max_ast_nodes), depth_limit_(options.max_ast_depth) {}

std::uint64_t SyntaxTreeBudget::add(const Expression& statement) {
  const std::span<const Expression> one(&statement, 1);
  if (passed_) return measure_syntax_tree(one, false, 0, false, 0).nodes;
  // What is left of the node budget: the walk over the whole list would stop
  // at the same node of this statement.
  const SyntaxTreeMeasure m = measure_syntax_tree(one, node_limit_.has_value(), node_limit_.value_or(0) - total_.nodes,
                                                  depth_limit_.has_value(), depth_limit_.value_or(0));
  total_.nodes += m.nodes;
  total_.depth = std::max(total_.depth, m.depth);
  passed_ = (node_limit_ && total_.nodes > *node_limit_) || (depth_limit_ && total_.depth > *depth_limit_);
  return m.nodes;
}

vantrel::Status<SqlError> SyntaxTreeBudget::status() const {
  return limit_failure(total_, node_limit_, depth_limit_, &parse_error);
}

vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression,
                                                     const ComplexityGuardOptions& options) {
  return check_limits(std::span<const Expression>(&expression, 1), options, &generate_error);
}

vantrel::Status<SqlError> check_generator_ast_limits(const Expression& expression, const GeneratorConfig& config) {
  return check_generator_ast_limits(expression, config.guard_limits);
}

}  // namespace varilex

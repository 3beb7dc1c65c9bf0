// The generated slot walker against the reference table of child slots, for
// every kind: the path walk, the collecting walk, take and put-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/support/internal_failure.h"
#include "sql/traversal/child_path.h"
#include "sql/traversal/ast_limits.h"
#include "sql/traversal/slot_policies.h"
#include "sql/traversal/tests/slot_fill.h"
#include "sql/traversal/tests/slot_oracle.h"
#include "sql/traversal/walk.h"

namespace varilex {
namespace {

using testing_slots::SlotOracle;

const SlotOracle& oracle() {
  static const SlotOracle o = [] {
    std::string error;
    auto loaded = SlotOracle::load(VARILEX_SLOT_TEMPLATES, error);
    if (!loaded) {
      ADD_FAILURE() << error;
      return SlotOracle{};
    }
    return std::move(*loaded);
  }();
  return o;
}

Expression leaf(int n) { return Expression::make(ast::Identifier{"leaf" + std::to_string(n), false, {}, std::nullopt}); }

std::string plan_text(const std::map<std::string, std::string>& plan) {
  std::string s;
  for (const auto& [k, v] : plan) s += k + "|" + v + " ";
  return s;
}

std::vector<std::string> walked_templates(const Expression& e) {
  std::vector<std::string> out;
  ChildPath path;
  auto visit = [&](PathView p, const Expression&) { out.push_back(path_template_text(p)); };
  visit_children_with_path(e, path, visit);
  EXPECT_TRUE(path.empty());
  return out;
}

// Every fill plan worth walking for a kind: one per alternative of the
// choice records its slots reach (cycled together), or one plain fill.
std::vector<std::map<std::string, std::string>> plans_for(const std::string& kind) {
  const auto choices = oracle().choices_reached(kind);
  std::size_t rounds = 1;
  for (const auto& c : choices) rounds = std::max(rounds, oracle().alternatives(c).size());
  std::vector<std::map<std::string, std::string>> plans;
  for (std::size_t s = 0; s < rounds; ++s) {
    std::map<std::string, std::string> plan;
    for (const auto& c : choices) {
      auto alts = oracle().alternatives(c);
      if (!alts.empty()) plan[c] = alts[s % alts.size()];
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

struct Filled {
  Expression node;
  std::string error;
};

Filled fill(ExpressionKind kind, const std::map<std::string, std::string>& plan, bool minimal = false) {
  int counter = 0;
  std::string error;
  Expression e = testing_slots::fill_node(kind, plan, [&counter] { return leaf(counter++); }, error, minimal);
  return {std::move(e), error};
}

TEST(SlotWalk, TableCoversEveryKind) {
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    std::string name(kind_name(static_cast<ExpressionKind>(i)));
    EXPECT_TRUE(oracle().has_kind(name)) << name;
  }
  EXPECT_EQ(oracle().kinds().size(), kExpressionKindCount);
}

// For every kind, every present slot of a fully filled node is handed over
// at exactly the path the table gives, in the table's order.
TEST(SlotWalk, PathWalkFollowsTheTableForEveryKind) {
  int checked = 0;
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    const std::string name(kind_name(kind));
    for (const auto& plan : plans_for(name)) {
      Filled f = fill(kind, plan);
      EXPECT_EQ(f.error, "") << name << " " << plan_text(plan);
      std::string error;
      auto expected = oracle().expand_kind(name, plan, error);
      EXPECT_TRUE(expected.has_value()) << name << ": " << error;
      if (!expected) continue;
      EXPECT_EQ(walked_templates(f.node), *expected) << name << " " << plan_text(plan);
      ++checked;
    }
  }
  EXPECT_GE(checked, static_cast<int>(kExpressionKindCount));
}

// The tree-limit walk counts the nodes of these kinds without visiting them:
// no fill of any of them may hold a child, and the table gives none.
TEST(SlotWalk, ChildlessKindsHoldNoChild) {
  int childless = 0;
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    if (!ast::childless_kind(kind)) continue;
    ++childless;
    const std::string name(kind_name(kind));
    EXPECT_FALSE(plans_for(name).empty()) << name;
    for (const auto& plan : plans_for(name)) {
      Filled f = fill(kind, plan);
      EXPECT_EQ(walked_templates(f.node), std::vector<std::string>{}) << name;
      std::string error;
      EXPECT_EQ(oracle().expand_kind(name, plan, error), std::vector<std::string>{}) << name << ": " << error;
    }
  }
  EXPECT_EQ(childless, 5);
}

// The tree-limit measure takes its own short cuts past the walker (leaves
// counted at their parent, operators read directly): for every kind, filled
// once with leaves and once with operators over two leaves, it counts each
// slot the path walk reaches and the depth those children give.
TEST(SlotWalk, TreeMeasureCountsEverySlotOfEveryKind) {
  auto operator_leaf = [](int n) {
    return Expression::make(ExpressionKind::Eq, ast::BinaryOp{leaf(2 * n), leaf(2 * n + 1), {}, {}, {}, {}});
  };
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    const std::string name(kind_name(kind));
    for (const auto& plan : plans_for(name)) {
      for (const bool operators : {false, true}) {
        int counter = 0;
        std::string error;
        const Expression node = testing_slots::fill_node(
            kind, plan, [&] { return operators ? operator_leaf(counter++) : leaf(counter++); }, error);
        ASSERT_EQ(error, "") << name << " " << plan_text(plan);
        const std::uint64_t slots = walked_templates(node).size();
        const SyntaxTreeMeasure expected{1 + slots * (operators ? 3 : 1), slots == 0 ? 0 : (operators ? 2u : 1u)};
        const std::span<const Expression> roots(&node, 1);
        EXPECT_EQ(measure_syntax_tree(roots, false, 0, false, 0), expected) << name << " " << plan_text(plan);
        // One node short of the count: the ordered walk stops just past it.
        EXPECT_EQ(measure_syntax_tree(roots, true, expected.nodes - 1, false, 0).nodes, expected.nodes) << name;
      }
    }
  }
}

// With every optional absent and every list empty, exactly the slots the
// table marks as always present are handed over: the node type and the
// table agree on which slots may be missing.
TEST(SlotWalk, RequiredSlotsAgreeWithTheTable) {
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    const std::string name(kind_name(kind));
    for (const auto& plan : plans_for(name)) {
      Filled f = fill(kind, plan, true);
      std::string error;
      auto expected = oracle().expand_kind(name, plan, error, true);
      EXPECT_TRUE(expected.has_value()) << name << ": " << error;
      if (!expected) continue;
      EXPECT_EQ(walked_templates(f.node), *expected) << name << " " << plan_text(plan);
    }
  }
  EXPECT_EQ(walked_templates(fill(ExpressionKind::Substring, {}, true).node),
            (std::vector<std::string>{"this", "start"}));
  EXPECT_TRUE(walked_templates(fill(ExpressionKind::Case, {}, true).node).empty());
}

// Take hands out the children the path walk reaches, in the same order,
// leaves Null in their slots, and put-back restores an equal node.
TEST(SlotWalk, TakeAndPutBackRoundTripForEveryKind) {
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    const std::string name(kind_name(kind));
    for (const auto& plan : plans_for(name)) {
      Filled f = fill(kind, plan);
      ASSERT_EQ(f.error, "") << name;
      const Expression original = f.node;
      std::vector<Expression> before;
      for (const Expression* c : direct_children(f.node)) before.push_back(*c);

      std::vector<Expression> taken;
      taken.push_back(leaf(-1));  // what the list held before stays in front
      take_children(f.node, taken);
      ASSERT_EQ(taken.size(), before.size() + 1) << name;
      EXPECT_EQ(taken.front(), leaf(-1));
      for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(taken[k + 1], before[k]) << name << " #" << k;

      const auto emptied = direct_children(f.node);
      ASSERT_EQ(emptied.size(), before.size()) << name;
      for (const Expression* c : emptied) EXPECT_TRUE(c->is_null()) << name;
      if (!before.empty()) {
        EXPECT_FALSE(f.node == original) << name;
      }

      std::span<Expression> source(taken.data() + 1, taken.size() - 1);
      EXPECT_EQ(put_back_children(f.node, source, "test child"), before.size()) << name;
      EXPECT_EQ(f.node, original) << name << " " << plan_text(plan);
    }
  }
}

Expression case_node(bool operand, int whens, bool else_) {
  ast::Case c{};
  int n = 0;
  if (operand) c.operand = leaf(n++);
  for (int i = 0; i < whens; ++i) {
    Expression cond = leaf(n++);
    Expression result = leaf(n++);
    c.whens.emplace_back(std::move(cond), std::move(result));
  }
  if (else_) c.else_ = leaf(n++);
  return Expression::make(std::move(c));
}

std::vector<std::string> walked_paths(const Expression& e, ChildPath& path) {
  std::vector<std::string> out;
  auto visit = [&](PathView p, const Expression&) { out.push_back(expression_path_text("", p)); };
  visit_children_with_path(e, path, visit);
  return out;
}

TEST(SlotWalk, CaseHandsOverPairsValueByValue) {
  ChildPath path;
  EXPECT_EQ(walked_paths(case_node(false, 2, true), path),
            (std::vector<std::string>{"whens[0][0]", "whens[0][1]", "whens[1][0]", "whens[1][1]", "else_"}));
  // A caller's own segments stay in front and are left in place.
  path.push_field("x");
  EXPECT_EQ(walked_paths(case_node(true, 1, false), path),
            (std::vector<std::string>{"x.operand", "x.whens[0][0]", "x.whens[0][1]"}));
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(path[0].is_field("x"));
}

TEST(SlotWalk, PassThroughKindsHandOverAtTheCallersPath) {
  for (ExpressionKind k : {ExpressionKind::BracedWildcard, ExpressionKind::ReturnStmt}) {
    Expression e = Expression::wrap(k, leaf(7));
    ChildPath path;
    std::vector<std::size_t> sizes;
    auto visit = [&](PathView p, const Expression& c) {
      sizes.push_back(p.size());
      EXPECT_EQ(c, leaf(7));
    };
    visit_children_with_path(e, path, visit);
    EXPECT_EQ(sizes, std::vector<std::size_t>{0});
    std::vector<Expression> taken;
    take_children(e, taken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(e.as<Expression>().is_null());
  }
}

// Nested data types are walked to any depth, and an absent element of a
// list keeps the positions of the elements after it.
TEST(SlotWalk, LambdaParameterTypesNestAndSkipAbsentElements) {
  ast::StructField field{};
  field.name = "f";
  field.data_type = ast::DataType(ast::DataType::Tag::Boolean);
  field.options.push_back(leaf(1));
  ast::DataType::Struct st{};
  st.fields.push_back(std::move(field));
  ast::DataType::Array arr{};
  arr.element_type = ast::DataType(std::move(st));
  ast::LambdaExpr lambda{};
  lambda.body = leaf(0);
  lambda.parameter_types.emplace_back();  // no type for the first parameter
  lambda.parameter_types.emplace_back(ast::DataType(std::move(arr)));
  Expression e = Expression::make(std::move(lambda));
  ChildPath path;
  EXPECT_EQ(walked_paths(e, path),
            (std::vector<std::string>{"body", "parameter_types[1].element_type.fields[0].options[0]"}));
  std::vector<Expression> taken;
  take_children(e, taken);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1], leaf(1));
  EXPECT_FALSE(e.as<ast::LambdaExpr>().parameter_types[0].has_value());
}

TEST(SlotWalk, PutBackReportsTooFewAndLeavesExtraValues) {
  Expression e = case_node(false, 2, true);
  const Expression original = e;
  std::vector<Expression> taken;
  take_children(e, taken);
  ASSERT_EQ(taken.size(), 5u);

  std::vector<Expression> extra = taken;
  extra.push_back(leaf(99));
  Expression e2 = e;
  EXPECT_EQ(put_back_children(e2, extra, "scope transform child"), 5u);
  EXPECT_EQ(e2, original);
  EXPECT_EQ(extra.back(), leaf(99));

  std::vector<Expression> four(taken.begin(), taken.begin() + 4);
  try {
    put_back_children(e, four, "lambda binding child");
    ADD_FAILURE() << "put-back with too few values returned";
  } catch (const vantrel::InternalFailure& f) {
    EXPECT_STREQ(f.what(), "lambda binding child");
  }
  // The four WHEN values went in; the ELSE slot still holds the placeholder.
  const auto& c = e.as<ast::Case>();
  EXPECT_EQ(c.whens[1].second, original.as<ast::Case>().whens[1].second);
  ASSERT_TRUE(c.else_.has_value());
  EXPECT_TRUE(c.else_->is_null());
}

TEST(SlotWalk, AbsentOptionalSlotsStayAbsent) {
  Expression e = case_node(false, 1, false);
  std::vector<Expression> taken;
  take_children(e, taken);
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_FALSE(e.as<ast::Case>().operand.has_value());
  EXPECT_EQ(put_back_children(e, taken, "x"), 2u);
  EXPECT_FALSE(e.as<ast::Case>().else_.has_value());
}

}  // namespace
}  // namespace varilex

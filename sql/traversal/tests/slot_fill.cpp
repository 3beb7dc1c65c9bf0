// Built without optimisation (see CMakeLists.txt): the generated fixture is
// large and runs once per kind.
#include "sql/traversal/tests/slot_fill.h"

#include "sql/traversal/generated/slot_fill.inc"

namespace varilex::testing_slots {

Expression fill_node(ExpressionKind kind, const std::map<std::string, std::string>& plan,
                     const std::function<Expression()>& leaf, std::string& error, bool minimal) {
  slot_fill::FillContext c;
  c.plan = &plan;
  c.leaf = leaf;
  c.minimal = minimal;
  Expression e = slot_fill::fill_kind(kind, c);
  error = c.error;
  return e;
}

}  // namespace varilex::testing_slots

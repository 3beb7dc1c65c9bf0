// The test fixture of the slot walker tests: a node of any kind with every
// child slot filled (optionals present, lists of one element), each choice
// record taking the alternative the plan names.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "sql/ast/expression.h"

namespace varilex::testing_slots {

// `error` is set when the plan names an alternative the node type lacks.
// With `minimal`, only the slots that are always present are filled.
Expression fill_node(ExpressionKind kind, const std::map<std::string, std::string>& plan,
                     const std::function<Expression()>& leaf, std::string& error, bool minimal = false);

}  // namespace varilex::testing_slots

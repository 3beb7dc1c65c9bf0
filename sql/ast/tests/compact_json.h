// The compact JSON of a tree for the tests: the JSON form with every field
// left out that is at the plain default of its type (a false flag, an empty
// list, an absent optional value), so that a case reads as the tree it
// expects. What differs from absent stays: a node of a kind without data
// ({"null":null}), a present optional flag that is false, a present optional
// list that is empty. Spans are left out unless asked for.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/expression.h"

namespace varilex::testing {

enum class Spans { Drop, Keep };

std::string compact_tree_json(const Expression& e, Spans spans);
// The same for the JSON text of a value of the record or enumeration named
// `type` (a constraint, a parameter, ...).
std::string compact_value_json(std::string_view json, std::string_view type, Spans spans);

}  // namespace varilex::testing

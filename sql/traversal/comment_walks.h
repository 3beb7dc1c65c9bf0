// Walks over the comments a tree holds: for a rewrite that copies a node
// beside the original (the copy carries none) or replaces one (its comments
// go to what stands in its place), so that each comment is written once.
#pragma once

#include <string>
#include <vector>

#include "sql/ast/expression.h"

namespace varilex {

// `e` with no comment anywhere in it, comment wrappers removed.
Expression without_comments(Expression e);
// Every comment held in `e`, in the order they are written.
std::vector<std::string> comments_in(const Expression& e);

}  // namespace varilex

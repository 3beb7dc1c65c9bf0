// Tests over syntax trees that the lint rules and other services share.
#pragma once

#include <span>

#include "sql/ast/expression.h"

namespace vantrel::text_scan {

// Whether every expression is a constant as written: a literal, a boolean,
// NULL, or a minus sign before a literal. True for no expression.
bool all_constant_expressions(std::span<const varilex::Expression> expressions);

}  // namespace vantrel::text_scan

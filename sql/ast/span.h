// The source position that syntax tree records carry, named in the tree's
// namespace. Only the small position header: the tree does not need the
// tokenizer.
#pragma once

#include "sql/span.h"

namespace varilex::ast {
using Span = ::varilex::Span;
}  // namespace varilex::ast

// The source position that syntax tree records carry. The tokenizer owns the
// type; records name it only through this alias.
#pragma once

#include "sql/tokens/token.h"

namespace varilex::ast {
using Span = ::varilex::Span;
}  // namespace varilex::ast

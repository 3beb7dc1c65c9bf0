// The per-target rewrites of a call by name: constructors, markers, string
// functions and dates (calls.cpp).
#pragma once

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Function;
}

// Writes the call whole when a rewrite applies to it for the target and sets
// `applied`; otherwise writes nothing and clears it.
GenStatus write_function_rewrite(Generator& g, const ast::Function& f, bool& applied);
GenStatus write_date_function_rewrite(Generator& g, const ast::Function& f, bool& applied);

}  // namespace varilex

// The per-target rewrites of a call by name: constructors, markers, string
// functions (call_rewrites.cpp) and dates (date_rewrites.cpp), with the
// routines the call writers of this folder share.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Function;
}

// Writes the call whole when a rewrite applies to it for the target and sets
// `applied`; otherwise writes nothing and clears it.
GenStatus write_function_rewrite(Generator& g, const ast::Function& f, bool& applied);
GenStatus write_date_function_rewrite(Generator& g, const ast::Function& f, bool& applied);

// A function's name in the case the settings ask for.
std::string cased_name(const Generator& g, std::string_view name);
// "x IS NULL" for a call argument x: an operator or predicate goes in
// parentheses, as IS would otherwise take only its right-hand operand.
GenStatus write_is_null_test(Generator& g, const Expression& operand, bool negated = false);
// GREATEST or LEAST, keeping what a NULL argument does in the source.
GenStatus write_extreme(Generator& g, bool greatest, std::span<const Expression> args);

}  // namespace varilex

/*
 * Writes argument-count signatures as short text, one alone or several joined in the order given.
 */
#include "sql/functions/function_arity.h"

namespace varilex {

std::string arity_text(const FunctionArity& arity) {
  std::string out = std::to_string(arity.min_args);
  if (!arity.max_args) {
    out += '+';
  } else if (*arity.max_args != arity.min_args) {
    out += "..";
    out += std::to_string(*arity.max_args);
  }
  return out;
}

// An empty span gives an empty text; the signatures {1, 1} and {3, none} give "1, 3+".
std::string arities_text(std::span<const FunctionArity> arities) {
  std::string out;
  for (const FunctionArity& a : arities) {
    if (!out.empty()) out += ", ";
    out += arity_text(a);
  }
  return out;
}

}  // namespace varilex

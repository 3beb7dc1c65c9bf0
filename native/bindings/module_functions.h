// The function records of the module, in the order in which they are added.
// A function appears here once it has an implementation.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

struct ModuleFunction {
  const char* name;
  PyCFunction entry;
  int flags;  // METH_FASTCALL | METH_KEYWORDS, or METH_NOARGS
  const char* doc;  // the text signature alone: "name(params)\n--\n\n"
};

// Position of a function in the attribute order: rows before the exception
// and the classes, then rows after them.
enum class Placement { BeforeClasses, AfterClasses };

struct RegisteredFunction {
  Placement placement;
  int order;  // the row of the function in the attribute table
  ModuleFunction def;
};

// All functions that have an implementation, in any order; the module sorts
// them by `order`.
const RegisteredFunction* registered_functions(std::size_t* count);

}  // namespace vantrel::py

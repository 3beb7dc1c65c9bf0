// The attributes of the module in the order in which they are added, each
// also appended to `__all__`. The list is generated from module.toml
// (tools/codegen/gen_module_table.py): a function appears once it is built.
#pragma once

#include <cstddef>

#include "native/bindings/python.h"

namespace vantrel::py {

enum class AttributeKind { Function, Exception, Class, Constant };

struct ModuleAttribute {
  AttributeKind kind;
  const char* name;
  PyMethodDef* method;    // Function: its record, living as long as the process
  PyObject* (*type)();    // Exception, Class: the type object (a borrowed reference)
  long value;             // Constant
};

const ModuleAttribute* module_attributes(std::size_t* count);

}  // namespace vantrel::py

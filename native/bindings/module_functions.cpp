#include "native/bindings/module_functions.h"

namespace vantrel::py {

// Functions land here with their implementations (the attribute table gives
// each one its row: 1-4 before the classes, 8-37 after them).
static const RegisteredFunction kFunctions[] = {
    {Placement::AfterClasses, 0, {nullptr, nullptr, 0, nullptr}},
};

const RegisteredFunction* registered_functions(std::size_t* count) {
  *count = 0;
  for (const auto& f : kFunctions)
    if (f.def.name != nullptr) ++*count;
  return kFunctions;
}

}  // namespace vantrel::py

#include "native/bindings/module_functions.h"

#include "native/bindings/skill_functions.h"

namespace vantrel::py {

// Functions land here with their implementations (the attribute table gives
// each one its row: 1-4 before the classes, 8-37 after them).
#define VANTREL_FASTCALL(entry) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry))
static const RegisteredFunction kFunctions[] = {
    {Placement::AfterClasses, 36,
     {"render_owned_skill", VANTREL_FASTCALL(render_owned_skill_entry), METH_FASTCALL | METH_KEYWORDS,
      "render_owned_skill(content, input_fingerprint)\n--\n\n"}},
    {Placement::AfterClasses, 37,
     {"skill_freshness", VANTREL_FASTCALL(skill_freshness_entry), METH_FASTCALL | METH_KEYWORDS,
      "skill_freshness(content, input_fingerprint)\n--\n\n"}},
    {Placement::AfterClasses, 0, {nullptr, nullptr, 0, nullptr}},
};

const RegisteredFunction* registered_functions(std::size_t* count) {
  *count = 0;
  for (const auto& f : kFunctions)
    if (f.def.name != nullptr) ++*count;
  return kFunctions;
}

}  // namespace vantrel::py

#include "native/bindings/module_functions.h"

#include "native/bindings/call.h"
#include "native/services/rules/rules_config.h"

namespace vantrel::py {

namespace {

#define VANTREL_FASTCALL(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<fn>))

// The configuration is read with the interpreter lock held: a light call.
const FunctionDescription kLoadConfigJson{"load_config_json", {"project_dir"}};
Outcome load_config_json_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  return text_call(
      kLoadConfigJson, args, n, kw, [](const std::string_view* t) { return rules::load_config_json_impl(t[0]); },
      /*release_lock=*/false);
}

}  // namespace

// Functions land here with their implementations (the attribute table gives
// each one its row: 1-4 before the classes, 8-37 after them).
static const RegisteredFunction kFunctions[] = {
    {Placement::AfterClasses, 30,
     {"load_config_json", VANTREL_FASTCALL(load_config_json_wrapper), METH_FASTCALL | METH_KEYWORDS,
      "load_config_json(project_dir)\n--\n\n"}},
    {Placement::AfterClasses, 0, {nullptr, nullptr, 0, nullptr}},
};

const RegisteredFunction* registered_functions(std::size_t* count) {
  *count = 0;
  for (const auto& f : kFunctions)
    if (f.def.name != nullptr) ++*count;
  return kFunctions;
}

}  // namespace vantrel::py

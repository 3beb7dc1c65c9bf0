/*
 * Exposes a binding catalog to Python as a class whose instances each own a CatalogState on the
 * heap. A method wrapper goes through MethodCall::begin to bind arguments, check the receiver and
 * take a borrow, then converts the arguments and gives run_call the native work with a converter
 * for its result. Methods that change the catalog in place borrow it exclusively, the others share
 * it. The constructor and with_relations both wrap their catalog through new_instance.
 */
#include "native/bindings/project_catalog.h"

#include <memory>

#include "native/bindings/call.h"
#include "native/bindings/catalog_values.h"
#include "native/bindings/convert.h"
#include "native/bindings/generated/module_docs.h"
#include "native/bindings/native_class.h"
#include "native/bindings/validation_values.h"
#include "native/services/analysis/service.h"
#include "native/services/validation/catalog.h"
#include "sql/support/utf8.h"

namespace vantrel::py {

namespace {

constexpr const char* kClass = "ProjectCatalog";

// The flag guards the catalog beside it, so the catalog may be used only while a matching borrow
// is held.
struct CatalogState {
  validation::BindingCatalog catalog;
  BorrowFlag borrow;
};

// A new instance owning `catalog`.
PyObject* new_instance(validation::BindingCatalog&& catalog) {
  auto state = std::make_unique<CatalogState>();
  state->catalog = std::move(catalog);
  // The unique_ptr still owns the state if the allocation of the Python object fails, so the state
  // is freed then.
  return new_native_instance(project_catalog_type(), std::move(state));
}

// The start of every method: arguments bound, the receiver checked, the
// borrow taken; then the arguments are converted.
template <std::size_t N>
struct MethodCall {
  std::array<PyObject*, N> bound{};
  CatalogState* state = nullptr;
  // Empty until begin knows the receiver, since a Borrow needs its flag on construction. It is
  // given back when the MethodCall goes out of scope, which is after the wrapper's result has been
  // built.
  std::optional<Borrow> borrow;

  bool begin(const FunctionDescription& desc, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
             PyObject* kwnames, Borrow::Kind kind) {
    // Wrong arguments are reported before a wrong receiver, and both before a borrow conflict. A
    // false return leaves the Python error set, so wrappers only pass it on.
    if (!bind_arguments(desc, args, nargs, kwnames, bound.data())) return false;
    state = instance_state<CatalogState>(self, project_catalog_type(), kClass);
    if (state == nullptr) return false;
    borrow.emplace(state->borrow, kind);
    return static_cast<bool>(*borrow);
  }
};

Outcome update_relations_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"update_relations", {"relations"}, kClass};
  MethodCall<1> m;
  // The borrow is taken before the argument is converted. If the conversion led back into a method
  // of the same catalog, that call would fail with RuntimeError instead of seeing a catalog about
  // to change.
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Exclusive)) return Outcome::python_error();
  auto relations = argument(m.bound[0], "relations", relation_map_from_python);
  // A failed conversion returns before the catalog is touched.
  if (!relations) return Outcome::python_error();
  auto call = [&] {
    validation::rebuild_catalog_relations(m.state->catalog, *relations);
    // The update has no result, so the callable returns a dummy 0 that the converter ignores in
    // favour of None.
    return 0;
  };
  return run_call<Lock::Kept, Guard::On>(call, [](int) { return none(); });
}

Outcome with_relations_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"with_relations", {"relations"}, kClass};
  MethodCall<1> m;
  // A shared borrow is enough, because the answer goes into a new instance with a borrow flag of
  // its own.
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Shared)) return Outcome::python_error();
  auto relations = argument(m.bound[0], "relations", relation_map_from_python);
  if (!relations) return Outcome::python_error();
  auto call = [&] { return validation::catalog_with_relations(m.state->catalog, *relations); };
  return run_call<Lock::Kept, Guard::On>(call, [](validation::BindingCatalog& c) { return new_instance(std::move(c)); });
}

Outcome update_analysis_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"update_analysis", {"relations"}, kClass};
  MethodCall<1> m;
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Exclusive)) return Outcome::python_error();
  // The argument is named relations as in update_relations, but it is read by another converter,
  // so the two methods do not take the same value type.
  auto relations = argument(m.bound[0], "relations", analysis_relation_map_from_python);
  if (!relations) return Outcome::python_error();
  auto call = [&] {
    validation::update_catalog_analysis(m.state->catalog, *relations);
    return 0;
  };
  return run_call<Lock::Kept, Guard::On>(call, [](int) { return none(); });
}

Outcome register_override_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"register_override", {"relations"}, kClass};
  MethodCall<1> m;
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Exclusive)) return Outcome::python_error();
  auto relations = argument(m.bound[0], "relations", relation_map_from_python);
  if (!relations) return Outcome::python_error();
  auto call = [&] { return validation::register_catalog_override(m.state->catalog, *relations); };
  // The index returned by the registration is handed to Python as an int; the braces make the
  // compiler reject a narrowing conversion.
  return run_call<Lock::Kept, Guard::On>(call, [](std::size_t index) { return to_python(std::uint64_t{index}); });
}

Outcome validation_payload_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"validation_payload", {"requests"}, kClass};
  MethodCall<1> m;
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Shared)) return Outcome::python_error();
  auto requests = argument(m.bound[0], "requests", binding_requests_from_python);
  if (!requests) return Outcome::python_error();
  // The requests are moved into the service, so this callable can run only once.
  auto call = [&] { return validation::catalog_validation_payload(m.state->catalog, std::move(*requests)); };
  return run_call<Lock::Kept, Guard::On>(call, text_to_python);
}

PyObject* binding_results_to_python(const std::vector<std::vector<varilex::validation::ValidationDiagnostic>>& all) {
  return list_to_python(all, diagnostic_rows_to_python);
}

Outcome binding_results_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"binding_results", {"requests"}, kClass};
  MethodCall<1> m;
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Shared)) return Outcome::python_error();
  auto requests = argument(m.bound[0], "requests", binding_requests_from_python);
  if (!requests) return Outcome::python_error();
  // The shared borrow keeps every changing method out while the lock is
  // released and the pool threads read the catalog.
  auto call = [&] { return validation::catalog_binding_results(m.state->catalog, std::move(*requests)); };
  // The converter is passed separately from the work because building Python objects needs the
  // interpreter lock, which the work runs without.
  return run_call<Lock::Released, Guard::On>(call, binding_results_to_python);
}

// Builds a dict in column order, with None for a column without a type. A repeated name keeps its
// first place but takes the last type: (a, INT), (b, none), (a, TEXT) gives {a: TEXT, b: None}.
PyObject* inferred_schema_to_python(const std::vector<std::pair<std::string, std::optional<std::string>>>& columns) {
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (const auto& [name, type] : columns) {
    Ref key(to_python(name));
    Ref value(to_python(type));
    // PyDict_SetItem takes references of its own, so key and value still release theirs at the end
    // of each round.
    if (!key || !value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) return nullptr;
  }
  return dict.release();
}

Outcome inferred_schema_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"inferred_schema", {"sql", "columns", "inputs"}, kClass};
  MethodCall<3> m;
  // The shared borrow matters here because the work runs with the lock released, when another
  // thread could otherwise call a changing method.
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Shared)) return Outcome::python_error();
  // The three arguments are converted in signature order while the lock is held, and the text
  // becomes a std::string of its own. The work then reads native values, not Python objects.
  auto sql = argument(m.bound[0], "sql", owned_text_from_python);
  if (!sql) return Outcome::python_error();
  auto columns = argument(m.bound[1], "columns", column_list_from_python);
  if (!columns) return Outcome::python_error();
  auto inputs = argument(m.bound[2], "inputs", relation_map_from_python);
  if (!inputs) return Outcome::python_error();
  auto call = [&] { return validation::catalog_inferred_schema(m.state->catalog, *sql, *columns, *inputs); };
  return run_call<Lock::Released, Guard::Off>(call, inferred_schema_to_python);
}

// The payload's bytes, copied so that the lock can be released; a payload
// that is not UTF-8 raises ValueError naming the first bad byte.
std::optional<std::string> payload_from_python(PyObject* obj) {
  // Subclasses of bytes pass, while a str or bytearray gets the conversion error.
  if (!PyBytes_Check(obj)) {
    set_conversion_error(obj, "bytes");
    return std::nullopt;
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  // With a size pointer given, embedded null bytes are accepted, and the copy below takes the full
  // length.
  if (PyBytes_AsStringAndSize(obj, &data, &size) < 0) return std::nullopt;
  std::string text(data, static_cast<std::size_t>(size));
  // The whole text is checked once; the walk below runs only to find the position for the message.
  if (!utf8::is_valid(text)) {
    // One sequence at a time: its length follows from its lead byte.
    std::size_t bad = 0;
    while (bad < text.size()) {
      const auto lead = static_cast<unsigned char>(text[bad]);
      // Stray continuation bytes, 0x80 to 0xBF, also get length 2 and then fail the check. For the
      // bytes 61 C3 A9 FF the walk steps from 0 to 1 to 3, where FF fails, so the message says
      // byte 3.
      const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      // substr stops at the end of the text, so a sequence cut short is caught here. The reported
      // offset is that of the sequence's first byte, even when a later byte of it is the wrong
      // one.
      if (!utf8::is_valid(std::string_view(text).substr(bad, n)) || bad + n > text.size()) break;
      bad += n;
    }
    const std::string message = "invalid UTF-8 in payload at byte " + std::to_string(bad);
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return std::nullopt;
  }
  return text;
}

Outcome analyze_compact_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"analyze_compact", {"payload"}, kClass};
  MethodCall<1> m;
  if (!m.begin(desc, self, args, nargs, kwnames, Borrow::Kind::Shared)) return Outcome::python_error();
  auto payload = argument(m.bound[0], "payload", payload_from_python);
  if (!payload) return Outcome::python_error();
  // The shared borrow keeps every changing method out while the pool threads
  // read the catalog.
  auto call = [&] { return analysis::analyze_project_queries_compact_json_impl(*payload, &m.state->catalog); };
  return run_call<Lock::Released, Guard::On>(call, [](const std::string& text) {
    // The answer is returned as bytes, not str, and its length is passed so that it does not
    // depend on a terminating null.
    return PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// There is no receiver yet, so nothing is borrowed. constructor_entry ignores the type it is
// called with, and new_instance uses project_catalog_type().
Outcome construct(PyObject* args, PyObject* kwargs) {
  static const FunctionDescription desc{kClass, {"request"}};
  PyObject* bound[1] = {nullptr};
  if (!bind_arguments_tuple(desc, args, kwargs, bound)) return Outcome::python_error();
  auto input = argument(bound[0], "request", catalog_input_from_python);
  if (!input) return Outcome::python_error();
  auto call = [&] { return validation::new_binding_catalog(*input); };
  return run_call<Lock::Kept, Guard::On>(call, [](validation::BindingCatalog& c) { return new_instance(std::move(c)); });
}

// These flags must match the fast-call signature that method_entry casts away.
constexpr int kMethodFlags = METH_FASTCALL | METH_KEYWORDS;

// The type keeps a pointer to this array, which is why it has static storage. The null row marks
// its end.
PyMethodDef kMethods[] = {
    {"inferred_schema", method_entry<inferred_schema_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_inferred_schema},
    {"update_relations", method_entry<update_relations_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_update_relations},
    {"with_relations", method_entry<with_relations_wrapper>(), kMethodFlags, docs::kProjectCatalog_with_relations},
    {"update_analysis", method_entry<update_analysis_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_update_analysis},
    {"register_override", method_entry<register_override_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_register_override},
    {"validation_payload", method_entry<validation_payload_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_validation_payload},
    {"analyze_compact", method_entry<analyze_compact_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_analyze_compact},
    {"binding_results", method_entry<binding_results_wrapper>(), kMethodFlags,
     docs::kProjectCatalog_binding_results},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// The type is built on the first call, and every later call returns the same object, which the
// receiver check in MethodCall::begin relies on. The static keeps the reference, so callers get a
// borrowed one. The instance size covers the object header and one pointer, since the state is
// allocated separately.
PyObject* project_catalog_type() {
  static PyObject* const type =
      build_native_class("vantrel._native.ProjectCatalog", static_cast<int>(sizeof(NativeInstance<CatalogState>)),
                         &constructor_entry<construct>, &native_instance_dealloc<CatalogState>, kMethods,
                         docs::kProjectCatalog);
  return type;
}

}  // namespace vantrel::py

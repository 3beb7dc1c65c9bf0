// A test-only extension module that drives the binding layer through the same
// road as the real functions, so the argument, conversion and error texts can
// be checked before the real functions exist. Never installed.
#include <new>
#include <string>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "native/bindings/python.h"
#include "sql/support/internal_failure.h"

namespace vantrel::py {
namespace {

// A wrapper that calls bind_arguments declares its `bound` array with one slot for each parameter
// named here, so the two must change together.
const FunctionDescription kEcho{"echo_json", {"request_json"}};
const FunctionDescription kPair{"pair", {"sql", "dialect"}};
const FunctionDescription kRefuse{"refuse_json", {"request_json"}};
const FunctionDescription kPanic{"panic_json", {"request_json"}};
const FunctionDescription kSubstitute{"substitute", {"sqls", "variables"}};
const FunctionDescription kRows{"rows", {"rows"}};
const FunctionDescription kRecord{"prepare", {"request"}};
const FunctionDescription kSkip{"skip_ws", {"text", "pos"}};

Outcome echo_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  return text_call(kEcho, args, n, kw, [](const std::string_view* t) -> Result<std::string, std::string> {
    return std::string(t[0]);
  });
}

Outcome pair_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  return text_call(kPair, args, n, kw, [](const std::string_view* t) -> Result<std::string, std::string> {
    // The texts follow the order of kPair's names, so sql "a" and dialect "b" give "a|b"; swapped
    // arguments would show.
    return std::string(t[0]) + "|" + std::string(t[1]);
  });
}

// Refuses every request with the request text as the message.
Outcome refuse_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  return text_call(kRefuse, args, n, kw, [](const std::string_view* t) -> Result<std::string, std::string> {
    return make_err(std::string(t[0]));
  });
}

// "memory" runs out of memory, which is no defect; anything else panics.
Outcome panic_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  // The return type is spelled out because the body has no return statement to deduce it from.
  return text_call(kPanic, args, n, kw, [](const std::string_view* t) -> Result<std::string, std::string> {
    if (t[0] == "memory") throw std::bad_alloc();
    internal_failure("deliberate");
  });
}

// sqls: sequence of str; variables: sequence of 2-tuples (str, str), read
// by the readers the generated wrappers use.
Outcome substitute_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  PyObject* bound[2];
  if (!bind_arguments(kSubstitute, args, n, kw, bound)) return Outcome::python_error();
  // Arguments are read one after the other and the first failure ends the call, so when both are
  // bad the error is about sqls.
  auto sqls = argument(bound[0], "sqls", text_list_from_python);
  if (!sqls) return Outcome::python_error();
  auto vars = argument(bound[1], "variables", text_pair_list_from_python);
  if (!vars) return Outcome::python_error();
  std::vector<std::string> out;
  for (std::string_view s : sqls->texts) {
    std::string r(s);
    // The text "q" with the pairs (a, 1) and (b, 2) becomes "q;a=1;b=2"; without pairs it comes
    // back unchanged.
    for (auto [k, v] : vars->pairs) r += ";" + std::string(k) + "=" + std::string(v);
    out.push_back(r);
  }
  PyObject* list = list_to_python(out, [](const std::string& s) { return to_python(std::string_view(s)); });
  return list ? Outcome::ok(list) : Outcome::python_error();
}

// rows: sequence of 3-tuples (str, int or None, int or None) echoed back.
Outcome rows_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  PyObject* bound[1];
  if (!bind_arguments(kRows, args, n, kw, bound)) return Outcome::python_error();
  struct Row {
    std::string text;
    std::optional<std::uint64_t> a, b;
  };
  // The two layers keep failure and absence apart: the outer optional is empty when the conversion
  // failed, the inner one when the object was None.
  auto optional_u64 = [](PyObject* o) -> std::optional<std::optional<std::uint64_t>> {
    // Must be an empty inner optional: std::nullopt here would empty the outer one and report None
    // as a failure with no Python error set.
    if (o == Py_None) return std::optional<std::uint64_t>();
    auto v = u64_from_python(o);
    if (!v) return std::nullopt;
    return std::optional<std::uint64_t>(*v);
  };
  auto rows = list_from_python<Row>(bound[0], [&](PyObject* o) -> std::optional<Row> {
    PyObject* items[3];
    if (!tuple_items(o, 3, items)) return std::nullopt;
    auto t = owned_text_from_python(items[0]);
    if (!t) return std::nullopt;
    auto a = optional_u64(items[1]);
    if (!a) return std::nullopt;
    auto b = optional_u64(items[2]);
    if (!b) return std::nullopt;
    // The dereference removes the outer layer only, so a None is still an absent value in the Row.
    return Row{std::move(*t), *a, *b};
  });
  // list_from_python is called directly here, not through argument, so the wrapper adds the
  // parameter's name to the error itself.
  if (!rows) {
    prefix_argument_error("rows");
    return Outcome::python_error();
  }
  // The answer is built from the C++ rows, not from the input objects, so it shows what the
  // readers understood.
  PyObject* list = list_to_python(*rows, [](const Row& r) {
    return tuple_steal({to_python(std::string_view(r.text)), to_python(r.a), to_python(r.b)});
  });
  return list ? Outcome::ok(list) : Outcome::python_error();
}

// request: an object read by attribute, like the lint preparation request.
Outcome prepare_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  PyObject* bound[1];
  if (!bind_arguments(kRecord, args, n, kw, bound)) return Outcome::python_error();
  auto expanded = record_field<std::string>(bound[0], "LintPreparationRequest", "expanded", owned_text_from_python);
  std::optional<std::vector<std::uint64_t>> sites;
  // The second attribute is read only if the first succeeded, so no further Python access happens
  // with an error pending. After a failed first read, sites stays empty and the branch below
  // covers both cases.
  if (expanded)
    sites = record_field<std::vector<std::uint64_t>>(bound[0], "LintPreparationRequest", "prior_sites", [](PyObject* o) {
      return list_from_python<std::uint64_t>(o, u64_from_python);
    });
  if (!expanded || !sites) {
    prefix_argument_error("request");
    return Outcome::python_error();
  }
  PyObject* list = list_to_python(*sites, [](std::uint64_t v) { return to_python(v); });
  // tuple_steal takes over the list and the new text, so nothing is released here afterwards.
  PyObject* t = tuple_steal({to_python(std::string_view(*expanded)), list});
  return t ? Outcome::ok(t) : Outcome::python_error();
}

Outcome skip_wrapper(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
  PyObject* bound[2];
  if (!bind_arguments(kSkip, args, n, kw, bound)) return Outcome::python_error();
  auto text = argument(bound[0], "text", text_from_python);
  if (!text) return Outcome::python_error();
  auto pos = argument(bound[1], "pos", u64_from_python);
  if (!pos) return Outcome::python_error();
  // The cast selects the std::uint64_t conversion whatever integer type the scan returns.
  return Outcome::ok(to_python(static_cast<std::uint64_t>(skip_unicode_whitespace(*text, *pos))));
}

// No parameters: the generated road of catalogue_json.
Outcome catalogue_wrapper(PyObject*) {
  return run_call<Lock::Kept, Guard::On>([] { return std::string("{}"); }, text_to_python);
}

// PyMethodDef has a single function pointer type, while a fastcall entry takes four parameters.
// The step through void (*)() keeps compilers from warning about the mismatched cast. The
// interpreter picks the real signature from the flags, so METH_FASTCALL | METH_KEYWORDS must
// accompany each use of this macro.
#define FASTCALL(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall_entry<fn>))
// The interpreter reads the part of each doc string before "--" as the signature that inspect
// shows. Names and parameters repeat the descriptions above and have to stay equal to them. The
// null entry ends the table.
PyMethodDef kMethods[] = {
    {"echo_json", FASTCALL(echo_wrapper), METH_FASTCALL | METH_KEYWORDS, "echo_json(request_json)\n--\n\n"},
    {"pair", FASTCALL(pair_wrapper), METH_FASTCALL | METH_KEYWORDS, "pair(sql, dialect)\n--\n\n"},
    {"refuse_json", FASTCALL(refuse_wrapper), METH_FASTCALL | METH_KEYWORDS, "refuse_json(request_json)\n--\n\n"},
    {"panic_json", FASTCALL(panic_wrapper), METH_FASTCALL | METH_KEYWORDS, "panic_json(request_json)\n--\n\n"},
    {"substitute", FASTCALL(substitute_wrapper), METH_FASTCALL | METH_KEYWORDS,
     "substitute(sqls, variables)\n--\n\n"},
    {"rows", FASTCALL(rows_wrapper), METH_FASTCALL | METH_KEYWORDS, "rows(rows)\n--\n\n"},
    {"prepare", FASTCALL(prepare_wrapper), METH_FASTCALL | METH_KEYWORDS, "prepare(request)\n--\n\n"},
    {"skip_ws", FASTCALL(skip_wrapper), METH_FASTCALL | METH_KEYWORDS, "skip_ws(text, pos)\n--\n\n"},
    {"catalogue", &noargs_entry<catalogue_wrapper>, METH_NOARGS, "catalogue()\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// The 0 is the size of the per-module state: this module keeps none.
PyModuleDef kProbe = {PyModuleDef_HEAD_INIT, "_binding_probe", "", 0, kMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace
}  // namespace vantrel::py

// The import system looks for PyInit_ followed by the module's name, so this name and
// "_binding_probe" must change together. The default visibility keeps the symbol exported in a
// build that hides symbols.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__binding_probe() {
  PyObject* m = PyModule_Create(&vantrel::py::kProbe);
  if (m == nullptr) return nullptr;
  PyObject* err = vantrel::py::native_compiler_error_type();
  // PyModule_AddObject takes over a reference when it succeeds. The increment gives it one of its
  // own, so that the reference behind native_compiler_error_type stays untouched.
  Py_INCREF(err);
  PyModule_AddObject(m, "NativeCompilerError", err);
  return m;
}

/*
 * Offers four header and SQL functions to Python, each as a wrapper that does the work and an
 * exported entry that runs it. A wrapper binds the arguments, converts them, calls the service
 * under `guarded` and turns the answer into a list of tuples or an error. Texts are passed to the
 * services as views, so the Python strings behind them must outlive the call. Parsing a batch of
 * headers is the one call here that gives up the interpreter lock; the others keep it throughout.
 */
#include "native/bindings/header_functions.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "native/bindings/project_value.h"
#include "native/services/headers/header_batch.h"
#include "native/services/headers/header_tokens.h"
#include "native/services/headers/project_vars.h"
#include "native/services/headers/static_references.h"

namespace vantrel::py {

namespace {

using namespace vantrel::headers;

// The wrappers read their bound arguments in the order of the names listed in these descriptions,
// such as "sqls" at 0 and "variables" at 1, so a change of order must be made in both places.
const FunctionDescription kParseModelHeaders{"parse_model_headers", {"headers"}};
const FunctionDescription kTokenizeModelHeader{"tokenize_model_header", {"header"}};
const FunctionDescription kSubstituteStaticProjectVars{"substitute_static_project_vars", {"sqls", "variables"}};
const FunctionDescription kExtractStaticSqlReferences{"extract_static_sql_references", {"sql"}};

// Converts one argument; a failed conversion gets the argument's name.
template <class T, class F>
std::optional<T> argument(PyObject* obj, const char* param, F&& convert) {
  std::optional<T> v = convert(obj);
  // `convert` has already set the Python error, and this call adds the argument's name to it, so
  // nothing that touches the error may come in between.
  if (!v) prefix_argument_error(param);
  return v;
}

std::optional<std::vector<BorrowedText>> borrowed_texts(PyObject* obj) {
  return list_from_python<BorrowedText>(obj, borrowed_text_from_python);
}

// The result has the same order and count as `texts` and is valid only while the references in
// `texts` are held.
std::vector<std::string_view> views(const std::vector<BorrowedText>& texts) {
  std::vector<std::string_view> out;
  out.reserve(texts.size());
  for (const BorrowedText& t : texts) out.push_back(t.text);
  return out;
}

template <class T>
Outcome list_outcome(const std::vector<T>& items, PyObject* (*item)(const T&)) {
  PyObject* list = list_to_python(items, item);
  // A null list means that an item or the list itself could not be made, and the Python error is
  // already set, so no new one is raised.
  return list != nullptr ? Outcome::ok(list) : Outcome::python_error();
}

PyObject* span_to_python(const ColumnSpan& s) {
  // Any of the three conversions may fail; tuple_steal then releases the others and returns
  // nullptr, which ends the list being built.
  return tuple_steal({to_python(s.name), to_python(s.position), to_python(s.length)});
}

// (value, spans, None) for a header that parses, (None, None, error) otherwise.
PyObject* header_item_to_python(const HeaderBatchItem& item) {
  // Both outcomes have three items, so Python can unpack them alike. One bad header fills its own
  // slot with an error and does not fail the batch.
  if (!item.ok()) return tuple_steal({none(), none(), to_python(item.error())});
  const ModelHeader& h = item.value();
  return tuple_steal({header_entries_to_python(h.entries), list_to_python(h.column_spans, span_to_python), none()});
}

PyObject* token_to_python(const HeaderToken& t) {
  // The kind goes out as its number, so renumbering that enum changes what Python callers see.
  return tuple_steal({to_python_i32(static_cast<std::int32_t>(t.kind)), to_python(t.text), to_python(t.position)});
}

PyObject* substitution_to_python(const SubstitutionResult& r) {
  // The status, too, is passed as a number that Python callers may compare against.
  return tuple_steal({to_python_i32(static_cast<std::int32_t>(r.status)), to_python(r.text)});
}

PyObject* reference_to_python(const StaticReference& r) {
  return tuple_steal({to_python(r.kind), to_python(r.first), to_python(r.second), to_python(r.fourth)});
}

// Holds a reference for the name and one for the value, because the services get bare views of
// both.
struct BorrowedVariable {
  BorrowedText name;
  BorrowedText value;
};

std::optional<BorrowedVariable> variable_from_python(PyObject* obj) {
  PyObject* items[2];
  if (!tuple_items(obj, 2, items)) return std::nullopt;
  auto name = borrowed_text_from_python(items[0]);
  if (!name) return std::nullopt;
  auto value = borrowed_text_from_python(items[1]);
  if (!value) return std::nullopt;
  return BorrowedVariable{std::move(*name), std::move(*value)};
}

Outcome parse_model_headers_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[1];
  if (!bind_arguments(kParseModelHeaders, args, nargs, kwnames, bound)) return Outcome::python_error();
  auto headers = argument<std::vector<BorrowedText>>(bound[0], "headers", borrowed_texts);
  if (!headers) return Outcome::python_error();
  // These views lean on `headers`, which is declared earlier and so destroyed later. Its
  // references keep the strings alive even if another thread empties the Python list while the
  // lock is released.
  std::vector<std::string_view> texts = views(*headers);
  // Declared outside the block so that the result outlives GilRelease, and optional because it is
  // filled only inside.
  std::optional<Result<std::vector<HeaderBatchItem>, std::string>> r;
  {
    // From here to the end of the block no Python object may be touched. The closing brace takes
    // the lock back, which must happen before the error or the list is made below.
    GilRelease release;
    r.emplace(guarded<std::vector<HeaderBatchItem>>([&] { return parse_model_headers_impl(texts); }));
  }
  if (!r->ok()) return Outcome::err(to_python_error(std::move(*r).error()));
  return list_outcome(r->value(), header_item_to_python);
}

Outcome tokenize_model_header_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[1];
  if (!bind_arguments(kTokenizeModelHeader, args, nargs, kwnames, bound)) return Outcome::python_error();
  // A view without a reference is enough here: the caller holds the argument for the length of the
  // call.
  auto header = argument<std::string_view>(bound[0], "header", text_from_python);
  if (!header) return Outcome::python_error();
  auto r = guarded<std::vector<HeaderToken>>([&] { return tokenize_model_header_impl(*header); });
  if (!r.ok()) return Outcome::err(to_python_error(std::move(r).error()));
  return list_outcome(r.value(), token_to_python);
}

Outcome substitute_static_project_vars_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) {
  PyObject* bound[2];
  if (!bind_arguments(kSubstituteStaticProjectVars, args, nargs, kwnames, bound)) return Outcome::python_error();
  // Converted before `variables`, so when both arguments are bad the error names "sqls".
  auto sqls = argument<std::vector<BorrowedText>>(bound[0], "sqls", borrowed_texts);
  if (!sqls) return Outcome::python_error();
  auto variables = argument<std::vector<BorrowedVariable>>(bound[1], "variables", [](PyObject* o) {
    return list_from_python<BorrowedVariable>(o, variable_from_python);
  });
  if (!variables) return Outcome::python_error();
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  pairs.reserve(variables->size());
  // Order and repeated names are passed on as given: [("env", "a"), ("env", "b")] gives two pairs.
  for (const BorrowedVariable& v : *variables) pairs.emplace_back(v.name.text, v.value.text);
  std::vector<std::string_view> texts = views(*sqls);
  // The lambda states its return type so that what the service returns is converted to the Result
  // that `guarded` works with.
  auto r = guarded<std::vector<SubstitutionResult>>([&]() -> Result<std::vector<SubstitutionResult>, std::string> {
    return substitute_static_project_vars_impl(texts, pairs);
  });
  if (!r.ok()) return Outcome::err(to_python_error(std::move(r).error()));
  return list_outcome(r.value(), substitution_to_python);
}

Outcome extract_static_sql_references_wrapper(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[1];
  if (!bind_arguments(kExtractStaticSqlReferences, args, nargs, kwnames, bound)) return Outcome::python_error();
  auto sql = argument<std::string_view>(bound[0], "sql", text_from_python);
  if (!sql) return Outcome::python_error();
  using Answer = std::optional<std::vector<StaticReference>>;
  // The answer has three levels: a failed Result becomes a Python exception, an empty optional
  // becomes None, and a vector becomes a list, which may be empty. Callers can thus tell None from
  // [].
  auto r = guarded<Answer>([&]() -> Result<Answer, std::string> { return extract_static_sql_references_impl(*sql); });
  if (!r.ok()) return Outcome::err(to_python_error(std::move(r).error()));
  if (!r.value()) return Outcome::ok(none());
  return list_outcome(*r.value(), reference_to_python);
}

}  // namespace

// Being noexcept, the entry lets no C++ exception unwind into the interpreter's C code; one that
// got this far would end the process through std::terminate.
PyObject* parse_model_headers_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) noexcept {
  // The wrapper is a template argument, so every entry gets its own instance of the shared call
  // code and needs no lookup at run time.
  return fastcall_entry<parse_model_headers_wrapper>(self, args, nargs, kwnames);
}

PyObject* tokenize_model_header_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) noexcept {
  return fastcall_entry<tokenize_model_header_wrapper>(self, args, nargs, kwnames);
}

PyObject* substitute_static_project_vars_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) noexcept {
  return fastcall_entry<substitute_static_project_vars_wrapper>(self, args, nargs, kwnames);
}

PyObject* extract_static_sql_references_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                              PyObject* kwnames) noexcept {
  return fastcall_entry<extract_static_sql_references_wrapper>(self, args, nargs, kwnames);
}

}  // namespace vantrel::py

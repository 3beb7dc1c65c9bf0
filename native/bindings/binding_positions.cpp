/*
 * Makes the position lookup of validation::BindingPositions callable from Python as an extension
 * class. Construction reads the request record into a PositionInput, builds the service object
 * from it and moves that object into a PositionsState held by the new Python instance. A later
 * position call binds its arguments, fetches that state, borrows it as shared and only then
 * converts the arguments and runs the lookup. Both roads keep the interpreter lock and run the
 * service under the guard, so a failure comes back as an Outcome rather than as a C++ exception.
 */
#include "native/bindings/binding_positions.h"

#include <array>
#include <memory>

#include "native/bindings/call.h"
#include "native/bindings/convert.h"
#include "native/bindings/generated/module_docs.h"
#include "native/bindings/native_class.h"
#include "native/services/validation/positions.h"

namespace vantrel::py {

namespace {

constexpr const char* kClass = "BindingPositions";
constexpr const char* kRecord = "PositionInput";

// The borrow flag sits beside the data it covers, so both live exactly as long as the instance's
// state.
struct PositionsState {
  explicit PositionsState(validation::BindingPositions&& p) : positions(std::move(p)) {}
  validation::BindingPositions positions;
  BorrowFlag borrow;
};

// The integers keep their tuple order, so (1, 2, 3, 4) becomes PassReplacement{1, 2, 3, 4}; one
// item that does not convert rejects the whole tuple.
std::optional<validation::PassReplacement> replacement_from_python(PyObject* obj) {
  PyObject* items[4];
  if (!tuple_items(obj, 4, items)) return std::nullopt;
  std::uint64_t v[4];
  for (int i = 0; i < 4; ++i) {
    auto x = u64_from_python(items[i]);
    if (!x) return std::nullopt;
    v[i] = *x;
  }
  return validation::PassReplacement{v[0], v[1], v[2], v[3]};
}

std::optional<std::vector<validation::PassReplacement>> pass_from_python(PyObject* obj) {
  return list_from_python<validation::PassReplacement>(obj, replacement_from_python);
}

std::optional<std::vector<std::vector<validation::PassReplacement>>> passes_from_python(PyObject* obj) {
  return list_from_python<std::vector<validation::PassReplacement>>(obj, pass_from_python);
}

std::optional<validation::PositionInput> position_input_from_python(PyObject* obj) {
  validation::PositionInput out;
  // texts and names are parallel arrays: index i pairs an attribute name with the field it fills,
  // so they must stay in the same order and match the loop bound.
  std::string* texts[] = {&out.authored, &out.query, &out.expanded, &out.cleaned};
  const char* names[] = {"authored", "query", "expanded", "cleaned"};
  for (int i = 0; i < 4; ++i) {
    auto text = record_field<std::string>(obj, kRecord, names[i], owned_text_from_python);
    if (!text) return std::nullopt;
    *texts[i] = std::move(*text);
  }
  auto passes = record_field<std::vector<std::vector<validation::PassReplacement>>>(obj, kRecord, "passes",
                                                                                     passes_from_python);
  if (!passes) return std::nullopt;
  out.passes = std::move(*passes);
  return out;
}

PyObject* new_instance(validation::BindingPositions&& positions) {
  return new_native_instance(binding_positions_type(), std::make_unique<PositionsState>(std::move(positions)));
}

// A missing position becomes (None, None), not a bare None, so a caller can unpack two values in
// either case.
PyObject* line_column_to_python(const std::optional<std::pair<std::uint64_t, std::uint64_t>>& at) {
  if (!at) return tuple_steal({none(), none()});
  return tuple_steal({to_python(at->first), to_python(at->second)});
}

Outcome position_wrapper(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const FunctionDescription desc{"position", {"start", "line", "column", "message"}, kClass};
  std::array<PyObject*, 4> bound{};
  if (!bind_arguments(desc, args, nargs, kwnames, bound.data())) return Outcome::python_error();
  PositionsState* state = instance_state<PositionsState>(self, binding_positions_type(), kClass);
  if (state == nullptr) return Outcome::python_error();
  // Held as a local until the return, so it covers the argument conversions as well as the lookup.
  Borrow borrow(state->borrow, Borrow::Kind::Shared);
  if (!borrow) return Outcome::python_error();
  // The outer optional tells only whether the conversion worked; the inner one, *start, goes to
  // the lookup even when empty. Conversion follows parameter order, so of two bad arguments the
  // earlier one is reported.
  auto start = argument(bound[0], "start", optional_u64_from_python);
  if (!start) return Outcome::python_error();
  auto line = argument(bound[1], "line", optional_u64_from_python);
  if (!line) return Outcome::python_error();
  auto column = argument(bound[2], "column", optional_u64_from_python);
  if (!column) return Outcome::python_error();
  auto message = argument(bound[3], "message", text_from_python);
  if (!message) return Outcome::python_error();
  auto call = [&] { return state->positions.position(*start, *line, *column, *message); };
  return run_call<Lock::Kept, Guard::On>(call, line_column_to_python);
}

Outcome construct(PyObject* args, PyObject* kwargs) {
  static const FunctionDescription desc{kClass, {"request"}};
  PyObject* bound[1] = {nullptr};
  if (!bind_arguments_tuple(desc, args, kwargs, bound)) return Outcome::python_error();
  auto input = argument(bound[0], "request", position_input_from_python);
  if (!input) return Outcome::python_error();
  // Moves the input out, so this callable is good for one run; run_call invokes it once.
  auto call = [&] { return validation::BindingPositions::build(std::move(*input)); };
  return run_call<Lock::Kept, Guard::On>(call,
                                         [](validation::BindingPositions& p) { return new_instance(std::move(p)); });
}

// The flags select the calling form with a C array of arguments plus a tuple of keyword names,
// which is what position_wrapper takes. The all-null row ends the table.
PyMethodDef kMethods[] = {
    {"position", method_entry<position_wrapper>(),
     METH_FASTCALL | METH_KEYWORDS, docs::kBindingPositions_position},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyObject* binding_positions_type() {
  static PyObject* const type = build_native_class(
      "vantrel._native.BindingPositions", static_cast<int>(sizeof(NativeInstance<PositionsState>)),
      &constructor_entry<construct>, &native_instance_dealloc<PositionsState>, kMethods,
      docs::kBindingPositions);
  return type;
}

}  // namespace vantrel::py

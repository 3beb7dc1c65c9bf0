/*
 * Reads Python dicts, tuples and one object with attributes into the native inputs of validation.
 * Small readers are handed as callables to the generic dict, list and record readers, so nested
 * shapes come from nesting calls: the catalog request reads its relation map, which reads column
 * lists, which read a text or None. The first value that fails ends the read, and the empty result
 * passes up through the callers with the Python error already set. Texts are copied, so the
 * strings built here do not depend on the Python objects afterwards.
 */
#include "native/bindings/catalog_values.h"

#include "native/bindings/convert.h"

namespace vantrel::py {

namespace {

constexpr const char* kRecord = "CatalogInput";
constexpr const char* kKindBool = "bool";

// The (key, value) pairs of a dict in its order; the items are taken as one
// snapshot, so a dict changed meanwhile is read as it was.
template <class T, class F>
std::optional<std::vector<std::pair<std::string, T>>> dict_pairs_from_python(PyObject* obj, F&& value) {
  // Subclasses of dict pass this check; other mappings are refused with a TypeError.
  if (!PyDict_Check(obj)) {
    set_conversion_error(obj, kKindDict);
    return std::nullopt;
  }
  // `pair`, its key and its value are borrowed below: the list keeps them alive, so `items` must
  // outlive the loop.
  Ref items(PyDict_Items(obj));
  if (!items) return std::nullopt;
  const Py_ssize_t n = PyList_Size(items.get());
  std::vector<std::pair<std::string, T>> out;
  if (!reserve_sequence_items(out, static_cast<std::size_t>(n))) return std::nullopt;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GetItem(items.get(), i);
    auto key = owned_text_from_python(PyTuple_GetItem(pair, 0));
    if (!key) return std::nullopt;
    // T may itself be an optional, as in a column list. Here an empty `v` means failure, while a
    // `v` holding an empty optional is a valid None.
    std::optional<T> v = value(PyTuple_GetItem(pair, 1));
    if (!v) return std::nullopt;
    out.emplace_back(std::move(*key), std::move(*v));
  }
  return out;
}

// The outer optional tells failure from success, the inner one None from text. "INT" gives a text,
// None gives an engaged outer with an empty inner, and 5 gives an empty outer with a TypeError
// set.
std::optional<std::optional<std::string>> optional_owned_text_from_python(PyObject* obj) {
  if (obj == Py_None) return std::optional<std::string>();
  auto text = owned_text_from_python(obj);
  if (!text) return std::nullopt;
  return std::optional<std::string>(std::move(*text));
}

std::optional<validation::RelationReference> reference_from_python(PyObject* obj) {
  PyObject* items[2];
  if (!tuple_items(obj, 2, items)) return std::nullopt;
  auto name = owned_text_from_python(items[0]);
  if (!name) return std::nullopt;
  auto from_catalog = bool_from_python(items[1]);
  if (!from_catalog) return std::nullopt;
  return validation::RelationReference{std::move(*name), *from_catalog};
}

// The parts are read in tuple order, so with several bad parts the error is that of the first one.
std::optional<validation::BindingRequest> binding_request_from_python(PyObject* obj) {
  PyObject* items[3];
  if (!tuple_items(obj, 3, items)) return std::nullopt;
  auto sql = owned_text_from_python(items[0]);
  if (!sql) return std::nullopt;
  auto references = list_from_python<validation::RelationReference>(items[1], reference_from_python);
  if (!references) return std::nullopt;
  auto relations = relation_map_from_python(items[2]);
  if (!relations) return std::nullopt;
  return validation::BindingRequest{std::move(*sql), std::move(*references), std::move(*relations)};
}

}  // namespace

std::optional<bool> bool_from_python(PyObject* obj) {
  // A strict check: the ints 1 and 0 are refused, with "'int' object cannot be converted to
  // 'bool'".
  if (!PyBool_Check(obj)) {
    set_conversion_error(obj, kKindBool);
    return std::nullopt;
  }
  return obj == Py_True;
}

std::optional<std::vector<std::string>> owned_text_list_from_python(PyObject* obj) {
  return list_from_python<std::string>(obj, owned_text_from_python);
}

std::optional<validation::ColumnList> column_list_from_python(PyObject* obj) {
  return dict_pairs_from_python<std::optional<std::string>>(obj, optional_owned_text_from_python);
}

// For example {"orders": {"id": "INT", "note": None}} gives one pair, "orders" with a list of two
// columns, the second without a type text.
std::optional<validation::RelationMap> relation_map_from_python(PyObject* obj) {
  return dict_pairs_from_python<validation::ColumnList>(obj, column_list_from_python);
}

std::optional<validation::AnalysisRelationMap> analysis_relation_map_from_python(PyObject* obj) {
  using Lists = std::pair<validation::ColumnList, validation::ColumnList>;
  return dict_pairs_from_python<Lists>(obj, [](PyObject* value) -> std::optional<Lists> {
    PyObject* items[2];
    if (!tuple_items(value, 2, items)) return std::nullopt;
    auto types = column_list_from_python(items[0]);
    if (!types) return std::nullopt;
    auto nullability = column_list_from_python(items[1]);
    if (!nullability) return std::nullopt;
    return Lists(std::move(*types), std::move(*nullability));
  });
}

std::optional<std::vector<validation::BindingRequest>> binding_requests_from_python(PyObject* obj) {
  return list_from_python<validation::BindingRequest>(obj, binding_request_from_python);
}

std::optional<validation::CatalogInput> catalog_input_from_python(PyObject* obj) {
  validation::CatalogInput out;
  // A missing attribute keeps the error of the attribute lookup, while a value of the wrong kind
  // gives TypeError "failed to extract field CatalogInput.dialect". Reading an attribute can run
  // Python code, and a failure leaves the later ones unread.
  auto dialect = record_field<std::string>(obj, kRecord, "dialect", owned_text_from_python);
  if (!dialect) return std::nullopt;
  auto quoted = record_field<bool>(obj, kRecord, "quoted_ignore_case", bool_from_python);
  if (!quoted) return std::nullopt;
  auto functions = record_field<std::vector<std::string>>(obj, kRecord, "known_functions", owned_text_list_from_python);
  if (!functions) return std::nullopt;
  auto types = record_field<std::vector<std::string>>(obj, kRecord, "known_types", owned_text_list_from_python);
  if (!types) return std::nullopt;
  auto relations = record_field<validation::RelationMap>(obj, kRecord, "relations", relation_map_from_python);
  if (!relations) return std::nullopt;
  out.dialect = std::move(*dialect);
  out.quoted_ignore_case = *quoted;
  out.known_functions = std::move(*functions);
  out.known_types = std::move(*types);
  out.relations = std::move(*relations);
  return out;
}

}  // namespace vantrel::py

/*
 * Turns the answers of the header services into Python lists and tuples. The exported functions
 * pass list_to_python a converter from the anonymous namespace, which packs one native record into
 * a fixed-size tuple through tuple_steal. The position of a value in its tuple is its only label
 * on the Python side, so the order of the arguments is part of the interface.
 */
#include "native/bindings/header_results.h"

#include <cstdint>

#include "native/bindings/convert.h"
#include "native/bindings/project_value.h"

namespace vantrel::py {

namespace {

using namespace vantrel::headers;

PyObject* span_to_python(const ColumnSpan& s) {
  return tuple_steal({to_python(s.name), to_python(s.position), to_python(s.length)});
}

// (value, spans, None) for a header that parses, (None, None, error) otherwise.
PyObject* header_item_to_python(const HeaderBatchItem& item) {
  // value() is read only after this return, so only for an item that holds one.
  if (!item.ok()) return tuple_steal({none(), none(), to_python(item.error())});
  const ModelHeader& h = item.value();
  return tuple_steal({header_entries_to_python(h.entries), list_to_python(h.column_spans, span_to_python), none()});
}

// The kind crosses as the number of its enumerator, so renumbering the enum changes what Python
// receives.
PyObject* token_to_python(const HeaderToken& t) {
  return tuple_steal({to_python_i32(static_cast<std::int32_t>(t.kind)), to_python(t.text), to_python(t.position)});
}

PyObject* substitution_to_python(const SubstitutionResult& r) {
  return tuple_steal({to_python_i32(static_cast<std::int32_t>(r.status)), to_python(r.text)});
}

PyObject* reference_to_python(const StaticReference& r) {
  // The last element is r.fourth, so tuple index 3 holds it and index 2 holds r.second.
  return tuple_steal({to_python(r.kind), to_python(r.first), to_python(r.second), to_python(r.fourth)});
}

}  // namespace

PyObject* header_items_to_python(const std::vector<HeaderBatchItem>& items) {
  return list_to_python(items, header_item_to_python);
}

PyObject* header_tokens_to_python(const std::vector<HeaderToken>& tokens) {
  return list_to_python(tokens, token_to_python);
}

PyObject* substitutions_to_python(const std::vector<SubstitutionResult>& results) {
  return list_to_python(results, substitution_to_python);
}

PyObject* static_references_to_python(const std::optional<std::vector<StaticReference>>& references) {
  // An absent answer becomes None, which keeps it distinct from an answer with no references in
  // it.
  if (!references) return none();
  return list_to_python(*references, reference_to_python);
}

}  // namespace vantrel::py

/*
 * Reads a lint preparation request from a Python object, attribute by attribute, and writes the
 * prepared SQL back as a nested tuple. Both directions stop at the first failure and leave the
 * Python error that the failing conversion set.
 */
#include "native/bindings/lint_results.h"

#include "native/bindings/convert.h"

namespace vantrel::py {

namespace {
constexpr const char* kRecord = "LintPreparationRequest";
}

// Each field is checked before the next attribute is read, so with several bad fields the first in
// this order decides the error. A partly filled r is dropped.
std::optional<lint::LintPreparationRequest> lint_preparation_request_from_python(PyObject* obj) {
  lint::LintPreparationRequest r;
  auto expanded = record_field<std::string>(obj, kRecord, "expanded", owned_text_from_python);
  if (!expanded) return std::nullopt;
  r.expanded = std::move(*expanded);
  auto before = record_field<std::string>(obj, kRecord, "before_expansion", owned_text_from_python);
  if (!before) return std::nullopt;
  r.before_expansion = std::move(*before);
  // The lambda binds the element converter, because record_field calls its reader with the
  // attribute's value alone.
  auto sites = record_field<std::vector<std::uint64_t>>(obj, kRecord, "prior_sites", [](PyObject* o) {
    return list_from_python<std::uint64_t>(o, u64_from_python);
  });
  if (!sites) return std::nullopt;
  r.prior_sites = std::move(*sites);
  auto dialect = record_field<std::string>(obj, kRecord, "dialect", owned_text_from_python);
  if (!dialect) return std::nullopt;
  r.dialect = std::move(*dialect);
  return r;
}

PyObject* lint_preparation_to_python(const std::optional<lint::LintPreparation>& prepared) {
  if (!prepared) return none();
  PyObject* placeholders = list_to_python(prepared->placeholders, [](const lint::LintPlaceholder& p) {
    return tuple_steal({to_python(std::string_view(p.name)), to_python(p.sql_start), to_python(p.sql_end),
                        to_python(p.source_start), to_python(p.source_end), to_python(std::string_view(p.source_text))});
  });
  if (placeholders == nullptr) return nullptr;
  PyObject* ctes =
      list_to_python(prepared->referenced_ctes, [](const std::string& c) { return to_python(std::string_view(c)); });
  // placeholders is a plain owned pointer at this point, so leaving without this release would
  // leak the list.
  if (ctes == nullptr) {
    Py_DECREF(placeholders);
    return nullptr;
  }
  // Both lists pass to the tuple here, so they are not released afterwards.
  return tuple_steal({to_python(std::string_view(prepared->sql)), placeholders, ctes});
}

}  // namespace vantrel::py

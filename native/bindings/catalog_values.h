// The Python shapes of the catalog's inputs: column lists and relation maps
// (dicts), binding requests (tuples), the catalog request read by attribute.
// Readers return std::nullopt with a Python error set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/bindings/python.h"
#include "native/services/validation/catalog.h"

namespace vantrel::py {

std::optional<bool> bool_from_python(PyObject* obj);
std::optional<std::vector<std::string>> owned_text_list_from_python(PyObject* obj);
// A dict from column name to type text or None, in its order.
std::optional<validation::ColumnList> column_list_from_python(PyObject* obj);
// A dict from relation name to a column list.
std::optional<validation::RelationMap> relation_map_from_python(PyObject* obj);
// A dict from relation name to a (types, nullability) tuple of column lists.
std::optional<validation::AnalysisRelationMap> analysis_relation_map_from_python(PyObject* obj);
// A sequence of (sql, [(name, from_catalog)], relations) tuples.
std::optional<std::vector<validation::BindingRequest>> binding_requests_from_python(PyObject* obj);
// An object with the attributes dialect, quoted_ignore_case,
// known_functions, known_types and relations, read in that order.
std::optional<validation::CatalogInput> catalog_input_from_python(PyObject* obj);

}  // namespace vantrel::py

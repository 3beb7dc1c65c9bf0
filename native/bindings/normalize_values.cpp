/*
 * Reads the inputs of analysis normalization from Python and writes a list of texts back. A single
 * input is an object read by attribute, while a batch is a sequence whose elements are converted
 * as pairs. A failed conversion ends the read at once, with no partial result returned.
 */
#include "native/bindings/normalize_values.h"

#include "native/bindings/convert.h"

namespace vantrel::py {

namespace {

constexpr const char* kRecord = "NormalizationInput";

// Expects a tuple of two items, SQL first. The SQL is converted before the placeholders, so its
// error wins when both are bad.
std::optional<normalize::AnalysisRequest> analysis_request_from_python(PyObject* obj) {
  PyObject* items[2];
  if (!tuple_items(obj, 2, items)) return std::nullopt;
  auto sql = owned_text_from_python(items[0]);
  if (!sql) return std::nullopt;
  auto placeholders = text_map_from_python(items[1]);
  if (!placeholders) return std::nullopt;
  return normalize::AnalysisRequest{std::move(*sql), std::move(*placeholders)};
}

}  // namespace

// The order of the reads decides which error is reported when several attributes are wrong.
std::optional<normalize::NormalizationInput> normalization_input_from_python(PyObject* obj) {
  normalize::NormalizationInput out;
  auto sql = record_field<std::string>(obj, kRecord, "sql", owned_text_from_python);
  if (!sql) return std::nullopt;
  auto dialect = record_field<std::string>(obj, kRecord, "dialect", owned_text_from_python);
  if (!dialect) return std::nullopt;
  auto stubs = record_field<TextMap>(obj, kRecord, "stubs", text_map_from_python);
  if (!stubs) return std::nullopt;
  auto placeholders = record_field<TextMap>(obj, kRecord, "placeholders", text_map_from_python);
  if (!placeholders) return std::nullopt;
  // The result is filled only after all four reads have succeeded.
  out.sql = std::move(*sql);
  out.dialect = std::move(*dialect);
  out.stubs = std::move(*stubs);
  out.placeholders = std::move(*placeholders);
  return out;
}

// One bad pair fails the whole batch.
std::optional<std::vector<normalize::AnalysisRequest>> analysis_requests_from_python(PyObject* obj) {
  return list_from_python<normalize::AnalysisRequest>(obj, analysis_request_from_python);
}

PyObject* texts_to_python(const std::vector<std::string>& texts) { return list_to_python(texts, text_to_python); }

}  // namespace vantrel::py

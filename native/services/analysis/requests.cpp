/*
 * Turns the JSON text of a query batch, a project batch or a compact batch into request records,
 * driven by tables that pair a key with a function reading its value. The query fields and the
 * project fields are each described once, as templates over an accessor that finds the target
 * struct inside the record being read. That lets a flat project object fill two nested structs,
 * and lets two different records share the project fields. The parse functions at the end open a
 * schema sharing scope first and then hand the text to the record reader.
 */
#include "native/services/analysis/requests.h"

#include "sql/support/json/record.h"

namespace vantrel::json {

namespace {

// A pair is an array of exactly two values.
template <class Second>
bool read_pair(Reader& r, std::string& first, Second& second) {
  if (!r.begin_array("a tuple of size 2")) return false;
  int s = r.next_element(true);
  // A result of 0 means the array ended too early, which needs its own message here; a negative
  // one is a failure of the reader and is passed on as it is.
  if (s <= 0) return s == 0 ? r.fail_here("invalid length 0, expected a tuple of size 2") : false;
  if (!Kind<std::string>::read(r, first)) return false;
  s = r.next_element(false);
  if (s <= 0) return s == 0 ? r.fail_here("invalid length 1, expected a tuple of size 2") : false;
  if (!Kind<Second>::read(r, second)) return false;
  std::size_t count = 2;
  // Surplus values are skipped rather than refused at once, because the message gives the full
  // length: four values leave the count at 4 and answer "invalid length 4, expected 2 elements in
  // sequence".
  while ((s = r.next_element(false)) > 0) {
    if (!r.skip_value()) return false;
    ++count;
  }
  if (s < 0) return false;
  if (count == 2) return true;
  return r.fail_here("invalid length " + std::to_string(count) + ", expected 2 elements in sequence");
}

}  // namespace

// The argument order is the order in the JSON array: the name comes first, then the required
// value.
template <>
struct Kind<analysis::BindingReference> {
  static bool read(Reader& r, analysis::BindingReference& v) { return read_pair(r, v.name, v.required); }
};

template <>
struct Kind<analysis::AnalysisReference> {
  static bool read(Reader& r, analysis::AnalysisReference& v) { return read_pair(r, v.relation, v.name); }
};

}  // namespace vantrel::json

namespace vantrel::analysis {

namespace {

using varilex::optimizer::ValidationSchema;

// The schema goes into a shared pointer to const, so it needs this reader in place of the Kind<T>
// reader that analysis_field would choose.
bool read_schema(json::Reader& r, std::shared_ptr<const ValidationSchema>& out) {
  return validation::read_shared_schema(r, out, true);
}

// The ten analysis fields, read into the AnalysisRequest that `Get` finds in
// the record: the request itself, or the query part of a project request,
// whose analysis keys share one object with the project keys.
template <auto Get, class T, T AnalysisRequest::*M>
json::FieldDesc analysis_field(std::string_view name, bool required = false) {
  // The accessor and the member are template arguments, so the lambda captures nothing and each
  // field gets a reader function of its own.
  return json::FieldDesc(
      name, [](json::Reader& r, void* rec) { return json::Kind<T>::read(r, Get(rec).*M); }, required);
}

template <auto Get>
std::vector<json::FieldDesc> analysis_fields() {
  using R = AnalysisRequest;
  using Schema = std::optional<varilex::optimizer::ValidationSchema>;
  // Only `sql` is marked as required. A new analysis key added here reaches both the plain request
  // and the project request, since both tables are built from this list.
  return {
      analysis_field<Get, std::string, &R::sql>("sql", true),
      analysis_field<Get, std::string, &R::dialect>("dialect"),
      json::FieldDesc("schema", [](json::Reader& r, void* rec) { return read_schema(r, Get(rec).schema); }),
      analysis_field<Get, Schema, &R::binding_schema>("binding_schema"),
      analysis_field<Get, std::optional<validation::BindingOptions>, &R::binding_options>("binding_options"),
      analysis_field<Get, std::optional<std::vector<BindingReference>>, &R::binding_references>(
          "binding_references"),
      analysis_field<Get, std::optional<std::uint64_t>, &R::binding_override>("binding_override"),
      analysis_field<Get, std::optional<TextMap<std::string>>, &R::binding_aliases>("binding_aliases"),
      analysis_field<Get, std::optional<std::vector<AnalysisReference>>, &R::analysis_references>(
          "analysis_references"),
      analysis_field<Get, bool, &R::vantrel_diagnostics>("vantrel_diagnostics"),
  };
}

// The reader hands over an untyped pointer, so a table built with one of these accessors must only
// be used on the record type that the accessor casts to; the compiler cannot catch a mismatch.
AnalysisRequest& itself(void* rec) { return *static_cast<AnalysisRequest*>(rec); }
AnalysisRequest& query_of(void* rec) { return static_cast<ProjectAnalysisRequest*>(rec)->query; }

// The five project fields, read into the ProjectOptions that `Get` finds.
template <auto Get, class T, T ProjectOptions::*M>
json::FieldDesc option_field(std::string_view name) {
  return json::FieldDesc(name, [](json::Reader& r, void* rec) { return json::Kind<T>::read(r, Get(rec).*M); });
}

template <auto Get>
std::vector<json::FieldDesc> project_fields() {
  using O = ProjectOptions;
  // These keys are read from the same object as the analysis keys in a project request, so a new
  // one must not repeat a name from analysis_fields.
  return {
      option_field<Get, TextMap<LineageResource>, &O::references>("references"),
      option_field<Get, TextMap<std::string>, &O::function_return_types>("functionReturnTypes"),
      option_field<Get, std::vector<std::string>, &O::declared_column_order>("declaredColumnOrder"),
      option_field<Get, bool, &O::recover_cte_facts>("recoverCteFacts"),
      option_field<Get, bool, &O::rich_type_inference>("richTypeInference"),
  };
}

ProjectOptions& options_of_request(void* rec) { return static_cast<ProjectAnalysisRequest*>(rec)->options; }
ProjectOptions& options_of_template(void* rec) { return static_cast<CompactTemplateRequest*>(rec)->options; }

}  // namespace

#include "native/services/analysis/generated/records_json.inc"

// The table is a local static: it is built on the first call, once even if several threads arrive
// together, and the returned reference stays valid afterwards.
const json::RecordDesc& AnalysisRequest::json_record() {
  static const json::RecordDesc d("AnalysisRequest", analysis_fields<&itself>(), json::UnknownKeys::Skip);
  return d;
}

namespace {

const json::RecordDesc& project_request_record() {
  static const json::RecordDesc d = [] {
    // Both field lists go into one flat table. An object with "sql" and "recoverCteFacts" side by
    // side fills query.sql through query_of and options.recover_cte_facts through
    // options_of_request.
    std::vector<json::FieldDesc> fields = analysis_fields<&query_of>();
    for (json::FieldDesc& f : project_fields<&options_of_request>()) fields.push_back(f);
    return json::RecordDesc("ProjectAnalysisRequest", std::move(fields), json::UnknownKeys::Skip);
  }();
  return d;
}

}  // namespace

const json::RecordDesc& ProjectAnalysisBatchRequest::json_record() {
  static const json::RecordDesc d(
      "ProjectAnalysisBatchRequest",
      {
          json::FieldDesc(
              "requests",
              [](json::Reader& r, void* rec) {
                auto& out = static_cast<ProjectAnalysisBatchRequest*>(rec)->requests;
                if (!r.begin_array("a sequence")) return false;
                for (bool first = true;; first = false) {
                  const int s = r.next_element(first);
                  // The end of the array (0) is the successful way out of the loop, and a negative
                  // result fails the whole field.
                  if (s <= 0) return s == 0;
                  // The project keys share the object with the query's, so
                  // there is no array form to read by position.
                  if (r.peek() != '{') return r.fail_invalid_type("struct ProjectAnalysisRequest");
                  // The element is added first and filled in place. The pointer is used only
                  // during this call, so a later emplace_back may move the elements.
                  if (!r.read_record(project_request_record(), &out.emplace_back())) return false;
                }
              },
              true),
          json::field<&ProjectAnalysisBatchRequest::workers>("workers"),
      },
      json::UnknownKeys::Skip);
  return d;
}

const json::RecordDesc& CompactTemplateRequest::json_record() {
  static const json::RecordDesc d = [] {
    // The index is the one required key; the project options follow it through the same
    // descriptions as in a project request, aimed at this record's own options.
    std::vector<json::FieldDesc> fields{json::field<&CompactTemplateRequest::query_index>("queryIndex", json::required)};
    for (json::FieldDesc& f : project_fields<&options_of_template>()) fields.push_back(f);
    return json::RecordDesc("CompactProjectAnalysisTemplateRequest", std::move(fields), json::UnknownKeys::Skip);
  }();
  return d;
}

Result<AnalysisBatchRequest, std::string> parse_analysis_batch_request(std::string_view text) {
  // The scope must be a named local declared before the read: it then lasts until the returned
  // result has been built, and so covers every schema in the batch.
  validation::SchemaShareScope share;
  return json::read_record<AnalysisBatchRequest>(text);
}

Result<ProjectAnalysisBatchRequest, std::string> parse_project_analysis_batch_request(std::string_view text) {
  validation::SchemaShareScope share;
  return json::read_record<ProjectAnalysisBatchRequest>(text);
}

Result<CompactProjectAnalysisBatchRequest, std::string> parse_compact_project_analysis_batch_request(
    std::string_view text) {
  validation::SchemaShareScope share;
  return json::read_record<CompactProjectAnalysisBatchRequest>(text);
}

}  // namespace vantrel::analysis

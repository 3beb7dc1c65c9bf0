// The validation requests as callers send them: one ValidationRequest (SQL,
// dialect name, schema, switches, quoted_ignore_case), a JSON array of them
// for the batch, and the binding switches of an analysis request, described
// in records.toml. The schema records are the optimizer's
// (sql/optimizer/schema).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/validation/generated/records.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/json/record.h"
#include "sql/support/result.h"
#include "sql/validation/validate.h"

namespace vantrel::validation {

// While one lives, the schemas read on this thread through read_shared_schema
// are shared by their text: a schema whose text (an object or an array)
// equals one read before at the same depth is that value again, not read
// anew. A batch often repeats a few schemas for every query; the texts are
// views into the request being read, so a scope spans one read.
class SchemaShareScope {
 public:
  SchemaShareScope();
  ~SchemaShareScope();
  SchemaShareScope(const SchemaShareScope&) = delete;
  SchemaShareScope& operator=(const SchemaShareScope&) = delete;

  struct Entry;

 private:
  std::vector<Entry>* saved_;
  std::unique_ptr<std::vector<Entry>> entries_;
};

// Reads a schema, shared as above inside a SchemaShareScope; `nullable`
// takes null as no schema.
bool read_shared_schema(json::Reader& r, std::shared_ptr<const ValidationSchema>& out, bool nullable);

// One request; only whitespace may follow it.
Result<ValidationRequest, std::string> read_validation_request(std::string_view text);
// A JSON array of requests.
Result<std::vector<ValidationRequest>, std::string> read_validation_requests(std::string_view text);
Result<BindingOptions, std::string> read_binding_options(std::string_view text);

// The switches as a JSON object: primary key names, every key written,
// absent values as null.
void write_validation_options(json::Writer& w, const SchemaValidationOptions& options);

}  // namespace vantrel::validation

// Lets records hold the switches as a field: read with their camelCase
// aliases, unknown keys refused; written under the primary names. The one
// member without a JSON form (the function catalogue) is neither read nor
// written.
template <>
struct vantrel::json::Kind<varilex::validation::SchemaValidationOptions> {
  static bool read(Reader& r, varilex::validation::SchemaValidationOptions& v);
  static void write(Writer& w, const varilex::validation::SchemaValidationOptions& v);
  static Value to_value(const varilex::validation::SchemaValidationOptions& v);
};

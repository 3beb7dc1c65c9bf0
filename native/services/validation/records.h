// The validation requests as callers send them: one ValidationRequest (SQL,
// dialect name, schema, switches, quoted_ignore_case), a JSON array of them
// for the batch, and the binding switches of an analysis request. The
// schema records are the optimizer's (sql/optimizer/schema).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/optimizer/schema/validation_schema.h"
#include "sql/support/json/record.h"
#include "sql/support/result.h"
#include "sql/validation/validate.h"

namespace vantrel::validation {

using varilex::optimizer::ValidationSchema;
using varilex::validation::SchemaValidationOptions;

struct ValidationRequest {
  std::string sql;
  std::string dialect = "generic";
  ValidationSchema schema;
  SchemaValidationOptions options;
  bool quoted_ignore_case = false;
  static const json::RecordDesc& json_record();
};

struct BindingOptions {
  bool check_types = false;
  bool semantic = false;
  std::vector<std::string> known_functions;
  std::vector<std::string> known_types;
  static const json::RecordDesc& json_record();
};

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

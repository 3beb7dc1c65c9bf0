// The validation service behind validate_sql_with_schema_json and
// validate_sql_with_schemas_json: a request is read, its dialect resolved,
// the SQL validated by the library (or, with quoted_ignore_case, through
// the identifier normalization), the service's own QUALIFY and JOIN USING
// checks added, and the result written as JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/validation/records.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/support/result.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::validation {

using varilex::validation::ValidationDiagnostic;
using varilex::validation::ValidationResult;

Result<std::string, std::string> validate_sql_with_schema_json_impl(std::string_view request_json);
Result<std::string, std::string> validate_sql_with_schemas_json_impl(std::string_view request_json);

// The work for one request.
Result<ValidationResult, std::string> validate_request(const ValidationRequest& request);

// The cheap text test: does the SQL contain "using" or "qualify" in any
// letter case (no word boundaries)?
bool mentions_using_or_qualify(std::string_view sql);

// Unknown columns named in a QUALIFY condition or a JOIN ... USING list,
// over a scope and its children (code E201, severity error).
std::vector<ValidationDiagnostic> qualify_using_diagnostics(const varilex::optimizer::QueryScope& scope,
                                                            const varilex::optimizer::NamespaceSchema& schema);

// The two own checks added to a result the analysis service already holds:
// only when it is valid and the SQL mentions USING or QUALIFY; over the
// given statement, else over every statement of the SQL parsed with the
// default limits (whose failure is the call's).
Result<ValidationResult, std::string> validate_analysis_query(ValidationResult result, std::string_view sql,
                                                               const ValidationSchema& schema,
                                                               varilex::DialectType dialect,
                                                               const varilex::Expression* statement);

// "unsupported Varilex dialect '{name}': {error}" when no dialect answers.
Result<varilex::DialectType, std::string> resolve_dialect(std::string_view name);

// valid once no diagnostic is an error.
void settle_validity(ValidationResult& result);

// {"valid":..,"errors":[...]}
void write_validation_result(std::string& out, const ValidationResult& result);

}  // namespace vantrel::validation

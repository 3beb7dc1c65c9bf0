// Validation with identifiers normalized on both sides, so that the library
// compares names as the caller wants: in token mode every name becomes a
// generated token of its dialect-normalized form, in upper-case mode quoted
// names are upper-cased (ASCII). Messages are written back with the names
// as the SQL wrote them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/validation/records.h"
#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/support/result.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::validation {

// What the normalization reads of a catalog: the switches (whose guard
// limits the parse), the quoted_ignore_case flag and the dialect.
struct NormalizationSettings {
  SchemaValidationOptions options;
  bool quoted_ignore_case = false;
  varilex::DialectType dialect = varilex::DialectType::Generic;
};

// The generated token of a name of the schema: a text of at least 2 bytes
// between double quotes is a quoted identifier ("" standing for one quote),
// anything else an unquoted one.
std::string schema_name_token(std::string_view name, varilex::DialectType dialect);

// True when token mode applies: quoted_ignore_case off and some column of
// the schema named with a leading double quote.
bool uses_token_mode(const NormalizationSettings& settings, const ValidationSchema& schema);

// The schema with every name as its generated token.
ValidationSchema tokenized_schema(const ValidationSchema& schema, varilex::DialectType dialect);

Result<varilex::validation::ValidationResult, std::string> normalize_sql_identifiers(
    const NormalizationSettings& settings, std::string_view sql, const ValidationSchema& schema,
    const std::vector<varilex::Expression>* parsed);

}  // namespace vantrel::validation

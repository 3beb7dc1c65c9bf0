// The options the optimizer commands share: the dialect and the schema file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/validation_schema.h"

namespace varilex_tool {

struct OptimizerOptions {
  varilex::DialectType dialect = varilex::DialectType::Generic;
  std::string schema_file;
  varilex::optimizer::NamespaceSchema schema;
  // The schema file as read (no tables without one).
  varilex::optimizer::ValidationSchema validation_schema;
  // The exit status of a failure already reported: 1 for a schema file
  // that does not read, kUsageError for an unknown dialect; 0 when none.
  int failed = 0;
};

// False on a malformed command line; `failed` when a value was refused.
bool read_optimizer_options(const std::vector<std::string_view>& args, OptimizerOptions& out);

// The schema of a file in the JSON form of validation requests, or nothing
// once the failure is on standard error.
std::optional<varilex::optimizer::ValidationSchema> read_validation_schema_file(std::string_view file);
// The same as the namespace schema the optimizer reads for `dialect`.
std::optional<varilex::optimizer::NamespaceSchema> read_schema_file(std::string_view file,
                                                                   varilex::DialectType dialect);

}  // namespace varilex_tool

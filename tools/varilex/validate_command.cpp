// varilex validate --dialect D [--schema FILE] [--strict]
//
// Parses SQL read from standard input with dialect D and writes ONE JSON
// array with the validation result of each statement against the schema of
// FILE (the JSON form of validation requests; no tables without one), with
// the semantic pass and the reference checks on. Strict mode is the
// schema's own setting (on when it has none), or on with --strict. A text
// that does not parse gives one result holding the parse diagnostic. The exit
// status is 1 when any result is invalid (the JSON is written all the same).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/validate.h"
#include "tools/varilex/optimizer_io.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

int cmd_validate(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> rest;
  varilex::validation::SchemaValidationOptions validation;
  validation.semantic = true;
  validation.check_references = true;
  for (std::string_view a : args) {
    if (a == "--strict") validation.strict = true;
    else rest.push_back(a);
  }
  OptimizerOptions options;
  if (!read_optimizer_options(rest, options)) {
    std::fprintf(stderr, "usage: varilex validate --dialect NAME [--schema FILE] [--strict] < sql\n");
    return 2;
  }
  if (options.failed != 0) return options.failed;
  const std::string sql = read_all_stdin();
  std::string out = "[";
  bool all_valid = true;
  const auto add = [&](const varilex::validation::ValidationResult& result) {
    all_valid = all_valid && result.valid;
    out += varilex::validation::result_json(result);
  };
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(options.dialect), sql);
  if (!parsed.ok()) {
    add(varilex::validation::validate_sql_with_schema(sql, options.dialect, options.validation_schema, validation));
  } else {
    for (std::size_t i = 0; i < parsed->size(); ++i) {
      if (i > 0) out += ",";
      add(varilex::validation::validate_statement_with_schema({(*parsed)[i]}, options.dialect,
                                                              options.validation_schema, validation));
    }
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) return 1;
  // As linters do: a statement found invalid fails the run.
  return all_valid ? 0 : 1;
}

}  // namespace varilex_tool

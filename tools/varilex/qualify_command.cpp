// varilex qualify --dialect D [--schema FILE]
//
// Parses SQL read from standard input with dialect D and writes ONE JSON
// array of strings: each statement after the analysis rewrite (fresh names
// for unaliased derived tables, then column qualification with alias and
// star expansion), written back in D. FILE holds the schema in the JSON form
// of validation requests ({"tables": [{"name", "columns": [{"name",
// "type"}]}]}); without it the schema is empty. A failure goes to stderr,
// exit status 1.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/writer.h"
#include "tools/varilex/optimizer_io.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

bool read_optimizer_options(const std::vector<std::string_view>& args, OptimizerOptions& out) {
  std::string_view dialect_name = "generic";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--dialect" && i + 1 < args.size()) {
      dialect_name = args[++i];
    } else if (a == "--schema" && i + 1 < args.size()) {
      out.schema_file = std::string(args[++i]);
    } else {
      return false;
    }
  }
  const auto type = dialect_named(dialect_name);
  if (!type) {
    out.failed = kUsageError;
    return true;
  }
  out.dialect = *type;
  out.schema = varilex::optimizer::NamespaceSchema(out.dialect, true);
  if (!out.schema_file.empty()) {
    auto schema = read_validation_schema_file(out.schema_file);
    if (!schema.has_value()) {
      out.failed = 1;
      return true;
    }
    out.schema = varilex::optimizer::build_namespace_schema(*schema, out.dialect);
    out.validation_schema = std::move(*schema);
  }
  return true;
}

std::optional<varilex::optimizer::ValidationSchema> read_validation_schema_file(std::string_view file) {
  const std::string path(file);
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read schema file %s\n", path.c_str());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto schema = varilex::optimizer::read_validation_schema(text.str());
  if (!schema.ok()) {
    std::fprintf(stderr, "invalid schema file %s: %s\n", path.c_str(), schema.error().c_str());
    return std::nullopt;
  }
  return std::move(schema).value();
}

std::optional<varilex::optimizer::NamespaceSchema> read_schema_file(std::string_view file,
                                                                   varilex::DialectType dialect) {
  auto schema = read_validation_schema_file(file);
  if (!schema.has_value()) return std::nullopt;
  return varilex::optimizer::build_namespace_schema(*schema, dialect);
}

int cmd_qualify(const std::vector<std::string_view>& args) {
  OptimizerOptions options;
  if (!read_optimizer_options(args, options)) {
    std::fprintf(stderr, "usage: varilex qualify --dialect NAME [--schema FILE] < sql\n");
    return 2;
  }
  if (options.failed != 0) return options.failed;
  const varilex::Dialect dialect = varilex::dialect_from_type(options.dialect);
  const std::string sql = read_all_stdin();
  auto parsed = varilex::parse_sql(dialect, sql);
  if (!parsed.ok()) return report(parsed.error(), sql);
  std::string out = "[";
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    auto qualified = varilex::optimizer::rewrite_statement_for_analysis(
        std::move((*parsed)[i]), options.schema, options.dialect, std::nullopt, false, /*list_repeated_names=*/false);
    if (!qualified.ok()) {
      std::fprintf(stderr, "%s\n", qualified.error().message().c_str());
      return 1;
    }
    auto text = varilex::generate_sql(dialect, *qualified);
    if (!text.ok()) return report(text.error());
    if (i > 0) out += ',';
    vantrel::json::write_json_string(out, *text);
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

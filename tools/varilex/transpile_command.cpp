// varilex transpile --read R --write W [--mode-flags] [--guard JSON] [--strict] [--lines]
//                   [--schema FILE]
//
// Parses SQL read from standard input with dialect R and writes ONE JSON
// array of strings: for each statement the SQL that transpile_tree writes
// for dialect W from a tree read in R (with the guard limits of --guard, or
// the mode flags of --mode-flags). The guard limits of --guard govern the
// parse as well, as for `varilex parse`; without it the parse keeps the
// dialect's default limits. With --strict, a construct the target cannot
// express fails the statement (exit status 1) instead of being written with
// a warning: what the engine tests use to tell a reported loss from a silent
// one. With --lines, each non-empty input line is a SQL text of its own
// and the array holds, per line, {"sql": [statements]} or {"error": text}:
// one failing text does not hide the others, and a test can write many
// queries in one run. With --schema, each statement is first typed against
// the schema of FILE (the JSON form of validation requests), as a caller
// that annotated its tree would write it: what the writers decide by an
// operand's type (the quotient of two integer columns) follows the schema.
// Errors go to stderr as the library error's display text (a parse error
// with the line it points into), exit status 1.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/guard_json.h"
#include "sql/core/varilex.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/support/json/writer.h"
#include "tools/varilex/optimizer_io.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: varilex transpile --read NAME --write NAME [--mode-flags] [--guard JSON] [--strict] [--lines] "
               "[--schema FILE] < sql\n");
  return 2;
}

}  // namespace

int cmd_transpile(const std::vector<std::string_view>& args) {
  std::string_view read_name = "generic";
  std::string_view write_name = "generic";
  bool mode_flags = false;
  bool strict = false;
  bool lines = false;
  std::optional<varilex::ComplexityGuardOptions> guard;
  std::string_view schema_file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--mode-flags") {
      mode_flags = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--lines") {
      lines = true;
    } else if (a == "--read" && i + 1 < args.size()) {
      read_name = args[++i];
    } else if (a == "--write" && i + 1 < args.size()) {
      write_name = args[++i];
    } else if (a == "--schema" && i + 1 < args.size()) {
      schema_file = args[++i];
    } else if (a == "--guard" && i + 1 < args.size()) {
      if (!read_guard_option(args[++i], guard)) return 2;
    } else {
      return usage();
    }
  }
  if (mode_flags && guard.has_value()) return usage();
  const auto read = dialect_named(read_name);
  if (!read) return kUsageError;
  const auto write = dialect_named(write_name);
  if (!write) return kUsageError;
  const varilex::Dialect reader = varilex::dialect_from_type(*read);
  const varilex::Dialect writer = varilex::dialect_from_type(*write);
  std::optional<varilex::optimizer::NamespaceSchema> schema;
  if (!schema_file.empty()) {
    auto read_schema = read_schema_file(schema_file, *read);
    if (!read_schema.has_value()) return 1;
    schema = std::move(*read_schema);
  }

  // One SQL text written for the target: the statements' texts, or the
  // first error.
  auto write_text = [&](std::string_view sql) -> vantrel::Result<std::vector<std::string>, varilex::SqlError> {
    auto parsed = varilex::parse_sql_with_options(reader, sql, guard);
    if (!parsed.ok()) return vantrel::make_err(parsed.error());
    std::vector<std::string> texts;
    for (auto& statement : *parsed) {
      if (schema.has_value()) (void)varilex::optimizer::annotate_statement_types(statement, &*schema, *read);
      varilex::TranspileOptions options{guard, mode_flags, std::nullopt};
      if (strict) options.unsupported_level = 2;
      auto text = varilex::transpile_tree(reader, writer, statement, options);
      if (!text.ok()) return vantrel::make_err(text.error());
      texts.push_back(std::move(*text));
    }
    return texts;
  };
  auto write_array = [](std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) out += ',';
      vantrel::json::write_json_string(out, texts[i]);
    }
    out += ']';
  };

  const std::string input = read_all_stdin();
  std::string out;
  if (!lines) {
    auto texts = write_text(input);
    if (!texts.ok()) return report(texts.error(), input);
    write_array(out, *texts);
  } else {
    out += '[';
    bool first = true;
    std::size_t at = 0;
    while (at <= input.size()) {
      std::size_t end = input.find('\n', at);
      if (end == std::string::npos) end = input.size();
      const std::string_view line(input.data() + at, end - at);
      at = end + 1;
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      if (!first) out += ',';
      first = false;
      auto texts = write_text(line);
      if (texts.ok()) {
        out += "{\"sql\":";
        write_array(out, *texts);
      } else {
        out += "{\"error\":";
        vantrel::json::write_json_string(out, varilex::to_string(texts.error()));
      }
      out += '}';
    }
    out += ']';
  }
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

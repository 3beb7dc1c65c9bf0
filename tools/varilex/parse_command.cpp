// varilex parse --dialect NAME [--guard JSON] [--data-type]
//
// Parses SQL read from standard input with the guarded parse entry (the
// dialect's default guard limits, or those of --guard in the JSON form of the
// guard options) and writes one JSON array of the statements' trees. With
// --data-type the input is one data type instead. Errors go to stderr as the
// library error's display text, exit status 1.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/error.h"
#include "sql/guard_json.h"
#include "sql/parser/core/entries.h"

namespace varilex_tool {

namespace {

std::string read_all_stdin() {
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  return text;
}

int report(const varilex::SqlError& error) {
  std::string text = varilex::to_string(error);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 1;
}

}  // namespace

int cmd_parse(const std::vector<std::string_view>& args) {
  std::string_view dialect_name = "generic";
  bool data_type = false;
  std::optional<varilex::ComplexityGuardOptions> guard;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--data-type") {
      data_type = true;
    } else if (a == "--dialect" && i + 1 < args.size()) {
      dialect_name = args[++i];
    } else if (a.substr(0, 10) == "--dialect=") {
      dialect_name = a.substr(10);
    } else if (a == "--guard" && i + 1 < args.size()) {
      auto options = varilex::complexity_guard_options_from_json(args[++i]);
      if (!options.ok()) {
        std::fprintf(stderr, "invalid --guard: %s\n", options.error().c_str());
        return 2;
      }
      guard = *options;
    } else {
      std::fprintf(stderr, "usage: varilex parse [--dialect NAME] [--guard JSON] [--data-type] < sql\n");
      return 2;
    }
  }
  auto type = varilex::parse_dialect_type(dialect_name);
  if (!type.ok()) return report(type.error());
  varilex::Dialect dialect = varilex::dialect_from_type(*type);
  std::string sql = read_all_stdin();

  std::string out;
  if (data_type) {
    auto parsed = varilex::parse_data_type_guarded(dialect, sql, guard);
    if (!parsed.ok()) return report(parsed.error());
    out = varilex::expression_json(*parsed) + "\n";
  } else {
    auto parsed = varilex::parse_sql_with_options(dialect, sql, guard);
    if (!parsed.ok()) return report(parsed.error());
    out += '[';
    for (std::size_t i = 0; i < parsed->size(); ++i) {
      if (i > 0) out += ',';
      out += varilex::expression_json((*parsed)[i]);
    }
    out += "]\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

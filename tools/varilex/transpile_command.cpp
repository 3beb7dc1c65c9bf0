// varilex transpile --read R --write W [--mode-flags] [--guard JSON]
//
// Parses SQL read from standard input with dialect R and writes ONE JSON
// array of strings: for each statement the SQL that transpile_tree writes
// for dialect W from a tree read in R (with the guard limits of --guard, or
// the mode flags of --mode-flags). The guard limits of --guard govern the
// parse as well, as for `varilex parse`; without it the parse keeps the
// dialect's default limits.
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
#include "sql/support/json/writer.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: varilex transpile --read NAME --write NAME [--mode-flags] [--guard JSON] < sql\n");
  return 2;
}

}  // namespace

int cmd_transpile(const std::vector<std::string_view>& args) {
  std::string_view read_name = "generic";
  std::string_view write_name = "generic";
  bool mode_flags = false;
  std::optional<varilex::ComplexityGuardOptions> guard;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--mode-flags") {
      mode_flags = true;
    } else if (a == "--read" && i + 1 < args.size()) {
      read_name = args[++i];
    } else if (a == "--write" && i + 1 < args.size()) {
      write_name = args[++i];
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

  const std::string sql = read_all_stdin();
  auto parsed = varilex::parse_sql_with_options(reader, sql, guard);
  if (!parsed.ok()) return report(parsed.error(), sql);

  std::string out = "[";
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    const auto& statement = (*parsed)[i];
    auto text = varilex::transpile_tree(reader, writer, statement, {guard, mode_flags});
    if (!text.ok()) return report(text.error());
    if (i > 0) out += ',';
    vantrel::json::write_json_string(out, *text);
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

// varilex parse --dialect NAME [--guard JSON] [--data-type | --stats]
//
// Parses SQL read from standard input with the guarded parse entry (the
// dialect's default guard limits, or those of --guard in the JSON form of the
// guard options) and writes one JSON array of the statements' trees. The
// statements stream: each is written (in blocks of kOutputBlock bytes) and
// released before the next is parsed, so neither the trees nor the JSON of
// the whole input are held; the token and tree-node budgets therefore apply
// to each statement, the other limits as in the library. With --data-type
// the input is one data type instead. With --stats it writes one line of
// counts instead of the JSON, `statements=N nodes=N bytes=N` (tree nodes of
// all statements, bytes of the input), so that a parse can be timed from
// outside without the JSON writer. Errors go to stderr as the library error's
// display text with the line it points into, exit status 1; the statements
// written before it stay on stdout (an output under one block never reaches
// it).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/json.h"
#include "sql/core/error.h"
#include "sql/core/guard_json.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/writer.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

namespace {

int usage() {
  std::fprintf(stderr, "usage: varilex parse [--dialect NAME] [--guard JSON] [--data-type | --stats] < sql\n");
  return 2;
}

}  // namespace

int cmd_parse(const std::vector<std::string_view>& args) {
  std::string_view dialect_name = "generic";
  bool data_type = false;
  bool stats = false;
  std::optional<varilex::ComplexityGuardOptions> guard;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--data-type") {
      data_type = true;
    } else if (a == "--stats") {
      stats = true;
    } else if (a == "--dialect" && i + 1 < args.size()) {
      dialect_name = args[++i];
    } else if (a.substr(0, 10) == "--dialect=") {
      dialect_name = a.substr(10);
    } else if (a == "--guard" && i + 1 < args.size()) {
      if (!read_guard_option(args[++i], guard)) return 2;
    } else {
      return usage();
    }
  }
  if (data_type && stats) return usage();
  const auto type = dialect_named(dialect_name);
  if (!type) return kUsageError;
  varilex::Dialect dialect = varilex::dialect_from_type(*type);
  const varilex::SharedSource source = read_all_stdin_shared();
  const std::string_view sql = source.view();

  std::string out;
  if (data_type) {
    auto parsed = varilex::parse_data_type_guarded(dialect, sql, guard);
    if (!parsed.ok()) return report(parsed.error(), sql);
    out = varilex::expression_json(*parsed) + "\n";
  } else {
    std::uint64_t statements = 0, nodes = 0;
    bool written = true;
    if (!stats) out = "[";
    auto parsed = varilex::parse_sql_each_with_statement_budgets(
        dialect, source, guard, [&](varilex::Expression statement, std::uint64_t n) {
          if (!stats) {
            if (statements > 0) out += ',';
            vantrel::json::Writer w(out);
            varilex::write_expression_json(w, statement);
            if (out.size() >= kOutputBlock) written = write_block(out) && written;
          }
          ++statements;
          nodes += n;
        });
    if (!parsed.ok()) {
      if (!written) return 1;
      return report(parsed.error(), sql);
    }
    if (stats)
      out = "statements=" + std::to_string(statements) + " nodes=" + std::to_string(nodes) +
            " bytes=" + std::to_string(sql.size()) + "\n";
    else
      out += "]\n";
    if (!written) return 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

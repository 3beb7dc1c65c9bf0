// varilex analyze --dialect D [--schema FILE]
//
// Parses SQL read from standard input with dialect D and writes ONE JSON
// array with, per statement, {"analysis": OBJECT} or {"error": TEXT}: the
// query analysis of the statement against the schema of FILE (none without
// one). A text that does not parse is reported like any library error. Each
// statement is analysed and written (in blocks of kOutputBlock bytes) before
// the next is parsed, as `varilex parse` streams them: the token and
// tree-node budgets apply to each statement, and after an error the
// statements before it stay on stdout (an output under one block never
// reaches it).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/analysis/analysis.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/writer.h"
#include "tools/varilex/optimizer_io.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

int cmd_analyze(const std::vector<std::string_view>& args) {
  OptimizerOptions options;
  if (!read_optimizer_options(args, options)) {
    std::fprintf(stderr, "usage: varilex analyze --dialect NAME [--schema FILE] < sql\n");
    return 2;
  }
  if (options.failed != 0) return options.failed;
  const varilex::SharedSource source = read_all_stdin_shared();
  std::string out = "[";
  bool first = true, written = true;
  auto parsed = varilex::parse_sql_each_with_statement_budgets(
      varilex::dialect_from_type(options.dialect), source, std::nullopt,
      [&](varilex::Expression statement, std::uint64_t) {
        if (!first) out += ",";
        first = false;
        varilex::analysis::QueryAnalysisOptions analysis_options;
        analysis_options.dialect = options.dialect;
        if (!options.schema_file.empty()) analysis_options.schema = options.validation_schema;
        auto result = varilex::analysis::analyze_query(statement, std::move(analysis_options),
                                                       varilex::analysis::AnalysisMode::Full, nullptr, false);
        if (result.ok()) {
          out += "{\"analysis\":";
          varilex::analysis::write_query_analysis_json(out, *result);
          out += "}";
        } else {
          out += "{\"error\":";
          vantrel::json::write_json_string(out, varilex::to_string(result.error()));
          out += "}";
        }
        if (out.size() >= kOutputBlock) written = write_block(out) && written;
      });
  if (!parsed.ok()) return written ? report(parsed.error(), source.view()) : 1;
  if (!written) return 1;
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

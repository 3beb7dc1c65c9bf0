// varilex analyze --dialect D [--schema FILE]
//
// Parses SQL read from standard input with dialect D and writes ONE JSON
// array with, per statement, {"analysis": OBJECT} or {"error": TEXT}: the
// query analysis of the statement against the schema of FILE (none without
// one). A text that does not parse is reported like any library error.
#include <cstdio>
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
  const std::string sql = read_all_stdin();
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(options.dialect), sql);
  if (!parsed.ok()) return report(parsed.error(), sql);
  std::string out = "[";
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    if (i > 0) out += ",";
    varilex::analysis::QueryAnalysisOptions analysis_options;
    analysis_options.dialect = options.dialect;
    if (!options.schema_file.empty()) analysis_options.schema = options.validation_schema;
    auto result = varilex::analysis::analyze_query((*parsed)[i], std::move(analysis_options),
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
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

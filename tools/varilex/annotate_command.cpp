// varilex annotate --dialect D [--schema FILE]
//
// Parses SQL read from standard input with dialect D and writes ONE JSON
// array with, per statement, its output columns as {"name", "type"}
// objects, the type written as D spells it ("UNKNOWN" where none can be
// told, "Nullable(...)" around a nullable one). Each statement is first qualified as analysis does (stars expanded,
// columns qualified), then annotated against the schema of FILE (the JSON
// form of validation requests; empty without one); a statement that does not
// qualify is annotated as written.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/writer.h"
#include "tools/varilex/optimizer_io.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {

int cmd_annotate(const std::vector<std::string_view>& args) {
  OptimizerOptions options;
  if (!read_optimizer_options(args, options)) {
    std::fprintf(stderr, "usage: varilex annotate --dialect NAME [--schema FILE] < sql\n");
    return 2;
  }
  if (options.failed != 0) return options.failed;
  const varilex::Dialect dialect = varilex::dialect_from_type(options.dialect);
  const std::string sql = read_all_stdin();
  auto parsed = varilex::parse_sql(dialect, sql);
  if (!parsed.ok()) return report(parsed.error(), sql);
  std::string out = "[";
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    varilex::Expression statement = (*parsed)[i];
    auto qualified = varilex::optimizer::rewrite_statement_for_analysis(std::move(statement), options.schema,
                                                                        options.dialect);
    varilex::Expression tree = qualified.ok() ? std::move(qualified).value() : std::move((*parsed)[i]);
    auto columns = varilex::optimizer::annotate_statement_types(tree, &options.schema, options.dialect);
    out += i > 0 ? ",[" : "[";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      out += c > 0 ? ",{\"name\":" : "{\"name\":";
      vantrel::json::write_json_string(out, columns[c].name);
      out += ",\"type\":";
      vantrel::json::write_json_string(out, varilex::optimizer::type_display_text(options.dialect, columns[c].type));
      out += "}";
    }
    out += "]";
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace varilex_tool

// Clause writers for queries: WITH FILL and the LIMIT options.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_with_fill(Generator& g, const ast::WithFill& f) {
  write_keyword(g, "WITH FILL");
  const std::pair<const char*, const std::optional<Expression>*> bounds[] = {
      {" FROM ", &f.from_}, {" TO ", &f.to}, {" STEP ", &f.step}, {" STALENESS ", &f.staleness}};
  for (const auto& [keyword, value] : bounds) {
    if (!value->has_value()) continue;
    write_keyword(g, keyword);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (f.interpolate.has_value()) {
    write_keyword(g, " INTERPOLATE (");
    VANTREL_TRY(generate_interpolate_items(g, *f.interpolate));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_limit_options(Generator& g, const ast::LimitOptions& o) {
  if (o.percent.has_value()) write_keyword(g, " PERCENT");
  if (o.rows.has_value()) {
    write_keyword(g, o.with_ties.has_value() ? " ROWS WITH TIES" : " ROWS ONLY");
  } else if (o.with_ties.has_value()) {
    write_keyword(g, " WITH TIES");
  }
  return gen_ok();
}

}  // namespace varilex

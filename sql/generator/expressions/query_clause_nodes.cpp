// Query pieces held as nodes: GROUPING SETS, DISTRIBUTE BY and a
// parenthesised join tree used as one table.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"

namespace varilex {

// Writes grouping sets, DISTRIBUTE BY lists and bracketed join trees, leaving the operands, joins
// and lateral views to their own writers.
GenStatus generate_grouping_sets(Generator& g, const ast::GroupingSets& s) {
  return expr_detail::generate_keyword_and_list(g, "GROUPING SETS", s.expressions);
}

GenStatus generate_distribute_by(Generator& g, const ast::DistributeBy& d) {
  write_keyword(g, "DISTRIBUTE BY ");
  return generate_list(g, d.expressions);
}

// The joins follow the left table in stored order, then the lateral views, each passed its index.
// The alias comes after the closing bracket so that it names the whole join and not its last
// table: (a JOIN b) AS j.
GenStatus generate_joined_table(Generator& g, const ast::JoinedTable& t) {
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, t.left));
  for (const ast::Join& join : t.joins) VANTREL_TRY(generate_join(g, join));
  for (std::size_t i = 0; i < t.lateral_views.size(); ++i)
    VANTREL_TRY(generate_lateral_view(g, t.lateral_views[i], i));
  g.write(')');
  if (t.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *t.alias));
  }
  return gen_ok();
}

}  // namespace varilex

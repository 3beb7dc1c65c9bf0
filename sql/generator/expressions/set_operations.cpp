// Writers of the kinds described in sql/ast/nodes/set_operations.toml that
// the generator core leaves to the node writers: column alias lists, a CTE
// on its own, FOR ... IN loops and the PIVOT value entries; and the
// generated names of the query rewrites.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/expressions/routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Writes alias lists, CTEs, loops and pivot entries, and makes fresh names for callers that
// rewrite queries. Names held as identifiers go through generate_identifier and other parts
// through generate_subexpression. This helper writes a bare comma-separated list, and generate_cte
// adds the parentheses around it for both columns and key expressions.
GenStatus write_identifiers(Generator& g, const std::vector<ast::Identifier>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, ids[i]));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_aliases(Generator& g, const ast::Aliases& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  write_keyword(g, " AS ");
  g.write('(');
  VANTREL_TRY(generate_list(g, a.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_cte(Generator& g, const ast::Cte& c) {
  // ClickHouse also has a form with the expression first, as in WITH 1 AS x. It is written without
  // parentheses around the expression, and the function returns before the steps of the usual
  // form. A node with alias_first set takes the usual form there too.
  if (g.targets(D::ClickHouse) && !c.alias_first) {
    VANTREL_TRY(generate_subexpression(g, c.this_));
    write_keyword(g, " AS ");
    return generate_identifier(g, c.alias);
  }
  // Names go through the identifier writer: quoted where the target needs.
  VANTREL_TRY(generate_identifier(g, c.alias));
  if (!c.columns.empty()) {
    if (g.targets(D::BigQuery)) {
      // The list is not written for BigQuery; the report tells of the lost column names.
      VANTREL_TRY(report_unsupported(g, "BigQuery does not support a column list after a CTE name"));
    } else {
      g.write('(');
      VANTREL_TRY(write_identifiers(g, c.columns));
      g.write(')');
    }
  }
  if (!c.key_expressions.empty()) {
    write_keyword(g, " USING KEY");
    g.write(" (");
    VANTREL_TRY(write_identifiers(g, c.key_expressions));
    g.write(')');
  }
  write_keyword(g, " AS ");
  // Three states: absent writes no word and leaves the choice to the engine, true writes
  // MATERIALIZED, false writes NOT MATERIALIZED.
  if (c.materialized.has_value()) write_keyword(g, *c.materialized ? "MATERIALIZED " : "NOT MATERIALIZED ");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  g.write(')');
  return gen_ok();
}

GenStatus generate_for_in(Generator& g, const ast::ForIn& f) {
  write_keyword(g, "FOR ");
  // Only FOR and DO are added here, so the IN part has to come from this_.
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " DO ");
  return generate_subexpression(g, f.expression);
}

GenStatus generate_pivot_any(Generator& g, const ast::PivotAny& p) {
  write_keyword(g, "ANY");
  if (!p.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.this_);
}

GenStatus generate_pivot_alias(Generator& g, const ast::PivotAlias& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  write_keyword(g, " AS ");
  const auto* lit = p.alias.get_if<ast::Literal>();
  if (g.config().pivot_literal_aliases && lit != nullptr) {
    // A literal alias names a column: written as a name.
    if (const auto* s = lit->get_if<ast::Literal::String>()) return generate_identifier(g, {s->value, false, {}, std::nullopt});
    if (const auto* n = lit->get_if<ast::Literal::Number>()) return generate_identifier(g, {n->value, true, {}, std::nullopt});
  }
  // Reached when the setting is off, when the alias is not a literal, or when the literal is
  // neither a string nor a number.
  return generate_subexpression(g, p.alias);
}

std::string make_unique_name(std::string_view prefix, std::uint64_t number, std::vector<std::string>& taken) {
  // The lambda holds taken by reference and scans all of it for each candidate, so the cost grows
  // with the number of names.
  const auto is_taken = [&taken](const std::string& candidate) {
    for (const auto& name : taken)
      if (vantrel::ascii::iequals(name, candidate)) return true;
    return false;
  };
  const std::string base = std::string(prefix) + "_" + std::to_string(number);
  std::string candidate = base;
  // Each try starts again from base, so suffixes do not pile up. With prefix "t", number 0 and
  // "T_0" and "t_0_1" taken, the tries are t_0, t_0_1 and t_0_2, and the last is returned. The
  // loop ends because taken is finite.
  for (std::uint64_t n = 1; is_taken(candidate); ++n) candidate = base + "_" + std::to_string(n);
  // Recording the name here is what makes a second call with the same prefix and number return a
  // different one.
  taken.push_back(candidate);
  return candidate;
}

}  // namespace varilex

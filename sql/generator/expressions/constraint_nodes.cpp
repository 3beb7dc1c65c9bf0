// Writers of the kinds described in sql/ast/nodes/constraint_nodes.toml
// that stand as clause fragments: a named constraint and a REFERENCES
// target.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_constraint(Generator& g, const ast::Constraint& c) {
  write_keyword(g, "CONSTRAINT ");
  VANTREL_TRY(generate_subexpression(g, c.this_));
  for (const auto& part : c.expressions) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, part));
  }
  return gen_ok();
}

GenStatus generate_reference(Generator& g, const ast::Reference& r) {
  write_keyword(g, "REFERENCES ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  if (!r.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, r.expressions));
    g.write(')');
  }
  for (const auto& option : r.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

}  // namespace varilex

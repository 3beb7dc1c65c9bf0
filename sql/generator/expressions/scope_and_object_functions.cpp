// OBJECT_INSERT, the scope operator "::" and the truncation of a LISTAGG
// overflow.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

// Writes three small constructs: one is a plain call through the shared helper, the other two
// place operators or keywords around their operands.
GenStatus generate_object_insert(Generator& g, const ast::ObjectInsert& f) {
  using expr_detail::opt;
  return expr_detail::generate_call(g, "OBJECT_INSERT", {&f.this_, opt(f.key), opt(f.value), opt(f.update_flag)});
}

GenStatus generate_scope_resolution(Generator& g, const ast::ScopeResolution& s) {
  // The operator is written only along with a left side; without one the expression stands alone.
  if (s.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *s.this_));
    g.write("::");
  }
  return generate_subexpression(g, s.expression);
}

GenStatus generate_overflow_truncate_behavior(Generator& g, const ast::OverflowTruncateBehavior& o) {
  write_keyword(g, "TRUNCATE");
  if (o.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *o.this_));
  }
  // The choice is spelled out both ways: an absent with_count writes WITHOUT COUNT, not nothing.
  write_keyword(g, o.with_count.has_value() ? " WITH COUNT" : " WITHOUT COUNT");
  return gen_ok();
}

}  // namespace varilex

// ANALYZE pieces (the SAMPLE clause and the statistics clause) and the
// options of ATTACH.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

// The size is optional but the kind is not: size 10 with kind ROWS gives SAMPLE 10 ROWS, and
// without a size the result is SAMPLE ROWS. The size branch leaves no trailing space, so the space
// before the kind is needed in both cases.
GenStatus generate_analyze_sample(Generator& g, const ast::AnalyzeSample& s) {
  write_keyword(g, "SAMPLE");
  if (s.sample.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *s.sample));
  }
  g.write(' ');
  expr_detail::write_stored_word(g, s.kind);
  return gen_ok();
}

// Kind, option, the word STATISTICS, target and list come out in this fixed order. The parts after
// the kind bring their own leading space, so an absent one leaves no double space behind.
GenStatus generate_analyze_statistics(Generator& g, const ast::AnalyzeStatistics& s) {
  expr_detail::write_stored_word(g, s.kind);
  if (s.option.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *s.option));
  }
  write_keyword(g, " STATISTICS");
  if (s.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *s.this_));
  }
  if (!s.expressions.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_list(g, s.expressions));
  }
  return gen_ok();
}

GenStatus generate_attach_option(Generator& g, const ast::AttachOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  if (!o.expression.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *o.expression);
}

}  // namespace varilex

// The ANALYZE statement with its clause nodes (SAMPLE, statistics, histograms,
// chained rows, DELETE and VALIDATE forms).
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using K = ExpressionKind;

// A word stored as a name (VERBOSE, UPDATE, CASCADE) in keyword case; any
// other node through the dispatch.
GenStatus write_word_or_child(Generator& g, const Expression& e) {
  // Only the name is passed on, so the identifier's quoted flag has no effect here.
  if (!e.is(K::Identifier)) return generate_subexpression(g, e);
  write_stored_phrase(g, e.as<ast::Identifier>().name);
  return gen_ok();
}

// The blank is written only together with the child, so an absent clause leaves no stray space and
// callers can chain these calls without checking.
GenStatus write_optional_child(Generator& g, const std::optional<Expression>& e) {
  if (!e.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *e);
}

}  // namespace

// The order of the steps is the clause order of the statement: options, kind, target, columns,
// partition, mode, inner clause, properties. Each piece brings its own leading blank, so any of
// them can be missing; with none set the result is the bare keyword.
GenStatus generate_analyze(Generator& g, const ast::Analyze& a) {
  write_keyword(g, "ANALYZE");
  for (const auto& option : a.options) {
    g.write(' ');
    VANTREL_TRY(write_word_or_child(g, option));
  }
  if (a.kind.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *a.kind);
  }
  VANTREL_TRY(write_optional_child(g, a.this_));
  // The list follows the target without a blank: target t with columns a and b gives "t(a, b)".
  // Columns are stored as plain strings, not nodes, so they are written as names here instead of
  // through generate_list.
  if (!a.columns.empty()) {
    g.write('(');
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
      if (i) g.write(", ");
      write_stored_name(g, a.columns[i]);
    }
    g.write(')');
  }
  VANTREL_TRY(write_optional_child(g, a.partition));
  VANTREL_TRY(write_optional_child(g, a.mode));
  VANTREL_TRY(write_optional_child(g, a.expression));
  if (!a.properties.empty()) {
    g.write(' ');
    // The word before the property list comes from the generator's configuration, so it can differ
    // by target.
    write_stored_keyword(g, g.config().analyze_options_keyword);
    g.write(" (");
    VANTREL_TRY(generate_list(g, a.properties));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_analyze_histogram(Generator& g, const ast::AnalyzeHistogram& h) {
  VANTREL_TRY(write_word_or_child(g, h.this_));
  write_keyword(g, " HISTOGRAM ON ");
  VANTREL_TRY(generate_list(g, h.expressions));
  VANTREL_TRY(write_optional_child(g, h.expression));
  // UPDATE follows its options and depends on them: an option AUTO gives " AUTO UPDATE", and
  // without options neither word appears.
  if (h.update_options.has_value()) {
    VANTREL_TRY(write_optional_child(g, h.update_options));
    write_keyword(g, " UPDATE");
  }
  return gen_ok();
}

GenStatus generate_analyze_list_chained_rows(Generator& g, const ast::AnalyzeListChainedRows& l) {
  write_keyword(g, "LIST CHAINED ROWS");
  return write_keyword_child(g, " INTO ", l.expression);
}

// Without a kind this gives "DELETE STATISTICS"; a kind SYSTEM gives "DELETE SYSTEM STATISTICS".
GenStatus generate_analyze_delete(Generator& g, const ast::AnalyzeDelete& d) {
  write_keyword(g, "DELETE");
  if (d.kind.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *d.kind);
  }
  write_keyword(g, " STATISTICS");
  return gen_ok();
}

GenStatus generate_analyze_validate(Generator& g, const ast::AnalyzeValidate& v) {
  write_keyword(g, "VALIDATE ");
  // The kind is a plain string here, not an optional, so empty means there is none.
  if (!v.kind.empty()) write_stored_phrase(g, v.kind);
  if (v.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(write_word_or_child(g, *v.this_));
  }
  return write_keyword_child(g, " INTO ", v.expression);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// ANALYZE pieces (the SAMPLE clause and the statistics clause) and the
// options of ATTACH.

namespace varilex {

// The size is optional but the kind is written unconditionally: size 10 with kind PERCENT gives
// "SAMPLE 10 PERCENT".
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

// The option goes between the kind and STATISTICS, while the child and the list come after it:
// kind COMPUTE alone gives "COMPUTE STATISTICS", and with an option DELTA "COMPUTE DELTA
// STATISTICS".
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

}  // namespace varilex

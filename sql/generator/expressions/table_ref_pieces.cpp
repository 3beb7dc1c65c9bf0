// Table-level pieces: CONNECT_BY_ROOT, index hints, MATCH_RECOGNIZE
// measures and TABLE(...) row sources.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

// A hint word held as a name is a keyword (USE, FORCE, JOIN, ORDER BY ...);
// any other name is quoted.
GenStatus write_hint_word(Generator& g, const Expression& word) {
  if (word.is(ExpressionKind::Identifier)) {
    const auto& id = word.as<ast::Identifier>();
    if (expr_detail::is_keyword_phrase(id.name)) {
      write_keyword(g, id.name);
    } else {
      write_name(g, id.name, true);
    }
    return gen_ok();
  }
  return generate_subexpression(g, word);
}

}  // namespace

GenStatus generate_connect_by_root(Generator& g, const ast::ConnectByRoot& c) {
  write_keyword(g, "CONNECT_BY_ROOT ");
  return generate_subexpression(g, c.this_);
}

GenStatus generate_index_table_hint(Generator& g, const ast::IndexTableHint& h) {
  VANTREL_TRY(write_hint_word(g, h.this_));
  write_keyword(g, " INDEX");
  if (h.target.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(write_hint_word(g, *h.target));
  }
  g.write(" (");
  VANTREL_TRY(generate_list(g, h.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_match_recognize_measure(Generator& g, const ast::MatchRecognizeMeasure& m) {
  // The semantics word is upper case whatever the keyword case.
  if (m.window_frame.has_value()) g.write(*m.window_frame == ast::MatchRecognizeFrame::Running ? "RUNNING " : "FINAL ");
  return generate_subexpression(g, m.this_);
}

GenStatus generate_table_from_rows(Generator& g, const ast::TableFromRows& t) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the joins, pivots and sample of TABLE(...)",
                                          !t.joins.empty() || t.pivots.has_value() || t.sample.has_value()));
  write_keyword(g, "TABLE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, t.this_));
  g.write(')');
  if (t.alias.has_value()) {
    write_keyword(g, " AS ");
    // A stored alias is a name: quoted unless it is a plain one.
    expr_detail::write_stored_name(g, *t.alias);
  }
  return gen_ok();
}

}  // namespace varilex

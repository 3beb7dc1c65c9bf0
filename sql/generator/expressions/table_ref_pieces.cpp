// Table-level pieces: CONNECT_BY_ROOT, index hints, MATCH_RECOGNIZE with
// its measures and TABLE(...) row sources.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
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
  // A hint word held as any other node goes through the general writer, so neither the keyword
  // test nor the quoting above applies to it.
  return generate_subexpression(g, word);
}

}  // namespace

// CONNECT_BY_ROOT is a prefix operator without parentheses of its own; the blank inside the
// keyword text is what keeps it apart from the operand.
GenStatus generate_connect_by_root(Generator& g, const ast::ConnectByRoot& c) {
  write_keyword(g, "CONNECT_BY_ROOT ");
  return generate_subexpression(g, c.this_);
}

// Gives forms such as USE INDEX FOR JOIN (i1, i2). The word before INDEX and the FOR target share
// write_hint_word, so a quoted name and a bare keyword are told apart in the same way in both
// places.
GenStatus generate_index_table_hint(Generator& g, const ast::IndexTableHint& h) {
  VANTREL_TRY(write_hint_word(g, h.this_));
  write_keyword(g, " INDEX");
  if (h.target.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(write_hint_word(g, *h.target));
  }
  // The parentheses do not depend on the list, so a hint without index names still ends in a pair
  // of them.
  g.write(" (");
  VANTREL_TRY(generate_list(g, h.expressions));
  g.write(')');
  return gen_ok();
}

// Writes one measure reached as a node of its own. The MEASURES clause in generate_match_recognize
// does not come through here: it writes the frame word itself, through write_keyword, so a change
// to the form of a measure has to be made in both places.
GenStatus generate_match_recognize_measure(Generator& g, const ast::MatchRecognizeMeasure& m) {
  // The semantics word is upper case whatever the keyword case.
  if (m.window_frame.has_value()) g.write(*m.window_frame == ast::MatchRecognizeFrame::Running ? "RUNNING " : "FINAL ");
  return generate_subexpression(g, m.this_);
}

// The parts with no place in TABLE(...) are reported before anything is written, so a failure
// there leaves no half-written row source behind.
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

// ---- MATCH_RECOGNIZE ---------------------------------------------------------

namespace varilex {

namespace {

std::string_view rows_per_match_text(ast::MatchRecognizeRows rows) {
  switch (rows) {
    case ast::MatchRecognizeRows::OneRowPerMatch:
      return "ONE ROW PER MATCH";
    case ast::MatchRecognizeRows::AllRowsPerMatch:
      return "ALL ROWS PER MATCH";
    case ast::MatchRecognizeRows::AllRowsPerMatchShowEmptyMatches:
      return "ALL ROWS PER MATCH SHOW EMPTY MATCHES";
    case ast::MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches:
      return "ALL ROWS PER MATCH OMIT EMPTY MATCHES";
    case ast::MatchRecognizeRows::AllRowsPerMatchWithUnmatchedRows:
      return "ALL ROWS PER MATCH WITH UNMATCHED ROWS";
  }
  // Reached for a value that matches no case; clause() would then write an empty keyword. A new
  // enumerator needs its own case above.
  return "";
}

// The items of one clause: under the pretty layout one a line, a level
// deeper, the comma ending the line; else after a blank, ", " between.
template <class Item, class WriteItem>
GenStatus write_match_recognize_items(Generator& g, const std::vector<Item>& items, WriteItem write_item) {
  const bool pretty = g.config().pretty;
  // The scope is opened in both layouts and adds no level in the compact one, which lets a single
  // loop serve both.
  IndentScope indent(g, pretty ? 1 : 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (pretty) {
      if (i) g.write(',');
      write_newline(g);
    } else {
      // Two items come out as " a, b". The leading blank separates the first item from the clause
      // keyword, so callers must not write one after the keyword themselves.
      g.write(i ? ", " : " ");
    }
    VANTREL_TRY(write_item(items[i]));
  }
  return gen_ok();
}

}  // namespace

// Writes the row source, the clauses in the fixed order the MATCH_RECOGNIZE grammar asks for, and
// the alias. Each clause is optional here and leaves no trace when absent, but the blocks must not
// be reordered.
GenStatus generate_match_recognize(Generator& g, const ast::MatchRecognize& m) {
  // The source is written before the target is checked, so on an unsupported target it is already
  // in the output and just the MATCH_RECOGNIZE part is replaced by the report.
  if (m.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *m.this_));
  if (!targets_any(g, {DialectType::Snowflake, DialectType::Trino, DialectType::Presto, DialectType::Oracle}))
    return report_unsupported_inline(g, "MATCH_RECOGNIZE not supported in this dialect");
  const bool pretty = g.config().pretty;
  g.write(pretty ? '\n' : ' ');
  write_keyword(g, "MATCH_RECOGNIZE");
  g.write(" (");
  {
    // The enclosing block ends this scope ahead of the closing parenthesis, so the deeper level
    // covers the clauses alone.
    IndentScope indent(g, pretty ? 1 : 0);
    bool first = true;
    // Starts a clause. The pretty layout puts each one on a new line, the first included; the
    // compact one writes a blank between clauses but none after the opening parenthesis, which is
    // what first tracks. No blank follows the keyword, so each caller provides its own.
    const auto clause = [&](std::string_view keyword) {
      if (pretty) {
        write_newline(g);
      } else if (!first) {
        g.write(' ');
      }
      first = false;
      write_keyword(g, keyword);
    };
    // An empty list is treated like an absent one, since a bare PARTITION BY would not parse.
    // ORDER BY, MEASURES and DEFINE follow the same rule.
    if (m.partition_by.has_value() && !m.partition_by->empty()) {
      clause("PARTITION BY");
      g.write(' ');
      VANTREL_TRY(generate_list(g, *m.partition_by));
    }
    if (m.order_by.has_value() && !m.order_by->empty()) {
      clause("ORDER BY");
      VANTREL_TRY(write_match_recognize_items(g, *m.order_by,
                                              [&](const ast::Ordered& o) { return generate_ordered(g, o); }));
    }
    if (m.measures.has_value() && !m.measures->empty()) {
      clause("MEASURES");
      VANTREL_TRY(write_match_recognize_items(g, *m.measures, [&](const ast::MatchRecognizeMeasure& measure) {
        if (measure.window_frame.has_value())
          write_keyword(g, *measure.window_frame == ast::MatchRecognizeFrame::Running ? "RUNNING " : "FINAL ");
        return generate_subexpression(g, measure.this_);
      }));
    }
    if (m.rows.has_value()) clause(rows_per_match_text(*m.rows));
    // The two forms that carry a pattern variable are recognised by their payload. Of the rest, a
    // tag other than PastLastRow is written as TO NEXT ROW, so a new tag needs a branch of its
    // own.
    if (m.after.has_value()) {
      using After = ast::MatchRecognizeAfter;
      if (const auto* to_first = m.after->get_if<After::ToFirst>()) {
        clause("AFTER MATCH SKIP TO FIRST");
        g.write(' ');
        VANTREL_TRY(generate_identifier(g, to_first->value));
      } else if (const auto* to_last = m.after->get_if<After::ToLast>()) {
        clause("AFTER MATCH SKIP TO LAST");
        g.write(' ');
        VANTREL_TRY(generate_identifier(g, to_last->value));
      } else {
        clause(m.after->tag() == After::Tag::PastLastRow ? "AFTER MATCH SKIP PAST LAST ROW"
                                                           : "AFTER MATCH SKIP TO NEXT ROW");
      }
    }
    if (m.pattern.has_value()) {
      clause("PATTERN");
      g.write(" (");
      // The pattern is held as text and written as it stands, with no quoting or keyword case
      // applied to its variables.
      g.write(*m.pattern);
      g.write(')');
    }
    if (m.define.has_value() && !m.define->empty()) {
      clause("DEFINE");
      VANTREL_TRY(write_match_recognize_items(
          g, *m.define, [&](const std::pair<ast::Identifier, Expression>& item) -> GenStatus {
            VANTREL_TRY(generate_identifier(g, item.first));
            g.write(" AS ");
            return generate_subexpression(g, item.second);
          }));
    }
  }
  if (pretty) g.write('\n');
  g.write(')');
  if (m.alias.has_value()) {
    g.write(' ');
    // Whether AS is written follows the flag stored with the alias.
    if (m.alias_explicit_as) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *m.alias));
  }
  return gen_ok();
}

}  // namespace varilex

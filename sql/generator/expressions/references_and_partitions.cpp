// The tail of a REFERENCES clause and the entries of a partition range list.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using K = ExpressionKind;
using vantrel::ascii::iequals;

// Writes the options after a REFERENCES target, partition definitions and ranges, UNPIVOT column
// names and a distance call. The foreign-key writers emit keywords alone and return nothing, while
// those that write nested expressions return a status. Flags on the reference decide the order of
// its clauses, so the order held in the node is kept. For partitions, the number of bounds and the
// presence of an upper expression select the syntax.
void write_match_type(Generator& g, const std::optional<ast::MatchType>& match) {
  if (!match.has_value()) return;
  write_keyword(g, " MATCH ");
  switch (*match) {
    case ast::MatchType::Full:
      write_keyword(g, "FULL");
      break;
    case ast::MatchType::Partial:
      write_keyword(g, "PARTIAL");
      break;
    case ast::MatchType::Simple:
      write_keyword(g, "SIMPLE");
      break;
  }
}

// The keyword comes with its blanks on both sides, so " ON DELETE " and CASCADE join up without
// further spacing. An absent action writes neither.
void write_action(Generator& g, std::string_view keyword, const std::optional<ast::ReferentialAction>& action) {
  if (!action.has_value()) return;
  write_keyword(g, keyword);
  write_referential_action(g, *action);
}

// "(a, b)" for a Tuple (its own brackets not doubled), "(x)" otherwise.
GenStatus write_bound_tuple(Generator& g, const Expression& e) {
  g.write('(');
  VANTREL_TRY(generate_tuple_items(g, e));
  g.write(')');
  return gen_ok();
}

// MAXVALUE as a bare range bound (VALUES LESS THAN MAXVALUE): the reader
// keeps it as a name, and quoted as a reserved word it would name a column.
bool is_bare_maxvalue(const Expression& e) {
  const auto* id = e.get_if<ast::Identifier>();
  // Quotes make it an ordinary name, so "MAXVALUE" in quotes is not taken for the bound. The
  // comparison ignores case.
  return id != nullptr && !id->quoted && iequals(id->name, "MAXVALUE");
}

}  // namespace

void write_referential_action(Generator& g, ast::ReferentialAction action) {
  switch (action) {
    case ast::ReferentialAction::Cascade:
      write_keyword(g, "CASCADE");
      return;
    case ast::ReferentialAction::SetNull:
      write_keyword(g, "SET NULL");
      return;
    case ast::ReferentialAction::SetDefault:
      write_keyword(g, "SET DEFAULT");
      return;
    case ast::ReferentialAction::Restrict:
      write_keyword(g, "RESTRICT");
      return;
    case ast::ReferentialAction::NoAction:
      write_keyword(g, "NO ACTION");
      return;
  }
}

void generate_foreign_key_reference(Generator& g, const ast::ForeignKeyRef& ref) {
  // The same flag is tested here and, reversed, after the actions, so MATCH is written at most
  // once, on one side or the other.
  if (!ref.match_after_actions) write_match_type(g, ref.match_type);
  if (ref.on_update_first) {
    write_action(g, " ON UPDATE ", ref.on_update);
    write_action(g, " ON DELETE ", ref.on_delete);
  } else {
    write_action(g, " ON DELETE ", ref.on_delete);
    write_action(g, " ON UPDATE ", ref.on_update);
  }
  if (ref.match_after_actions) write_match_type(g, ref.match_type);
  // Unset writes nothing, which differs from an explicit false, written NOT DEFERRABLE.
  if (ref.deferrable.has_value()) write_keyword(g, *ref.deferrable ? " DEFERRABLE" : " NOT DEFERRABLE");
}

GenStatus generate_partition_range(Generator& g, const ast::PartitionRange& r) {
  // An upper expression with no list of bounds is a plain range, a TO b, with no PARTITION
  // keyword.
  if (r.expressions.empty() && r.expression.has_value()) {
    VANTREL_TRY(generate_subexpression(g, r.this_));
    write_keyword(g, " TO ");
    return generate_subexpression(g, *r.expression);
  }
  // When both an upper expression and bounds are present the bounds win. The expression is
  // reported and, if that lets the work go on, left out of the text.
  if (r.expression.has_value()) VANTREL_TRY(report_unsupported(g, "a PARTITION definition takes no upper bound"));
  write_keyword(g, "PARTITION ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  g.write(' ');
  // One bound gives PARTITION p VALUES LESS THAN (10). A bare MAXVALUE goes without brackets and
  // as a keyword. With no bounds at all just the name is written.
  if (r.expressions.size() == 1) {
    if (is_bare_maxvalue(r.expressions.front())) {
      write_keyword(g, "VALUES LESS THAN MAXVALUE");
      return gen_ok();
    }
    write_keyword(g, "VALUES LESS THAN");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, r.expressions.front()));
    g.write(')');
  } else if (r.expressions.size() > 1) {
    write_keyword(g, "VALUES");
    // Opens with a square bracket and closes with a round one because the range is half-open:
    // VALUES [(1, 2), (3, 4)) includes the lower bound and excludes the upper one. Each bound gets
    // its own brackets, even when it is a single value.
    g.write(" [");
    for (std::size_t i = 0; i < r.expressions.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(write_bound_tuple(g, r.expressions[i]));
    }
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_unpivot_columns(Generator& g, const ast::UnpivotColumns& u) {
  // A Null node in this place means there is no name column, so the NAME part is skipped
  // altogether.
  if (!u.this_.is(K::Null)) {
    write_keyword(g, "NAME ");
    VANTREL_TRY(generate_subexpression(g, u.this_));
  }
  if (!u.expressions.empty()) {
    write_keyword(g, " VALUE ");
    VANTREL_TRY(generate_list(g, u.expressions));
  }
  return gen_ok();
}

GenStatus generate_manhattan_distance(Generator& g, const ast::ManhattanDistance& m) {
  write_keyword(g, "MANHATTAN_DISTANCE(");
  VANTREL_TRY(generate_subexpression(g, m.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, m.expression));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// A FROM list whose commas meet JOINs after them, written so that the target
// groups it as the source's engine did. The SQL standard's comma binds
// looser than JOIN (a, b FULL JOIN c is a, (b FULL JOIN c)); SQLite's is one
// more join, left to right ((a, b) FULL JOIN c). For inner joins the two
// agree; for FULL and RIGHT joins, NATURAL joins and USING lists they give
// other rows.
#include <span>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/queries/select_parts.h"

namespace varilex {

namespace {

using JK = ast::JoinKind;

// Whether a comma (between FROM relations, or an implicit join) comes before
// a join of another kind: only then do the readings differ.
bool comma_before_join(const ast::From& from, std::span<const ast::Join> joins) {
  bool comma = from.expressions.size() >= 2;
  for (const auto& j : joins) {
    if (j.kind == JK::Implicit) comma = true;
    else if (comma) return true;
  }
  return false;
}

// One relation of a comma list with the joins that follow it up to the
// next comma, in parentheses when `parens` and there are any.
GenStatus write_group(Generator& g, const Expression& relation, std::span<const ast::Join> joins, bool parens) {
  parens = parens && !joins.empty();
  if (parens) g.write('(');
  VANTREL_TRY(write_from_relations(g, std::span<const Expression>(&relation, 1), false));
  for (const auto& j : joins) VANTREL_TRY(generate_join(g, j));
  if (parens) g.write(')');
  return gen_ok();
}

// The joins from `at` up to the next implicit one.
std::span<const ast::Join> joins_of_group(std::span<const ast::Join> joins, std::size_t at) {
  std::size_t end = at;
  while (end < joins.size() && joins[end].kind != JK::Implicit) ++end;
  return joins.subspan(at, end - at);
}

}  // namespace

CommaGrouping comma_grouping(const Generator& g, const ast::From& from, std::span<const ast::Join> joins) {
  const DialectType source = g.config().source_dialect;
  if (g.dialect() == kNoDialect || from.expressions.empty() || !comma_before_join(from, joins))
    return CommaGrouping::AsWritten;
  // Nested joins with their conditions after them keep their own layout.
  for (const auto& j : joins)
    if (j.deferred_condition) return CommaGrouping::AsWritten;
  const CommaJoins read = query_rules(source).comma_joins;
  const CommaJoins target = query_rules(g.dialect()).comma_joins;
  if (read == CommaJoins::Looser) {
    // Never CROSS JOIN for such a comma: that would join it first.
    return target == CommaJoins::LeftToRight ? CommaGrouping::Parenthesized : CommaGrouping::Commas;
  }
  if (read == CommaJoins::LeftToRight && target != CommaJoins::LeftToRight) return CommaGrouping::CrossJoins;
  return CommaGrouping::AsWritten;
}

GenStatus write_grouped_from(Generator& g, const ast::From& from, std::span<const ast::Join> joins,
                             CommaGrouping grouping) {
  write_separator(g);
  write_keyword(g, "FROM ");
  const std::span<const Expression> relations = from.expressions;
  switch (grouping) {
    case CommaGrouping::AsWritten:
    case CommaGrouping::Commas:
      VANTREL_TRY(write_from_relations(g, relations, false));
      for (const auto& j : joins) VANTREL_TRY(generate_join(g, j));
      return gen_ok();
    case CommaGrouping::CrossJoins:
      // Every comma an explicit join, in the order the source's engine
      // joined them.
      VANTREL_TRY(write_from_relations(g, relations, true));
      for (const auto& j : joins) {
        if (j.kind != JK::Implicit) {
          VANTREL_TRY(generate_join(g, j));
          continue;
        }
        write_separator(g);
        write_keyword(g, "CROSS JOIN ");
        VANTREL_TRY(generate_from_item(g, j.this_, from_items_wrap_values(g)));
      }
      return gen_ok();
    case CommaGrouping::Parenthesized: {
      // Each relation after a comma with its own joins in parentheses; the
      // first group needs none.
      VANTREL_TRY(write_from_relations(g, relations.first(relations.size() - 1), false));
      if (relations.size() > 1) g.write(", ");
      std::span<const ast::Join> group = joins_of_group(joins, 0);
      VANTREL_TRY(write_group(g, relations.back(), group, relations.size() > 1));
      for (std::size_t at = group.size(); at < joins.size(); at += group.size()) {
        // joins[at] is an implicit join: a comma and the next group.
        g.write(", ");
        group = joins_of_group(joins, at + 1);
        VANTREL_TRY(write_group(g, joins[at].this_, group, true));
        ++at;
      }
      return gen_ok();
    }
  }
  return gen_ok();
}

}  // namespace varilex

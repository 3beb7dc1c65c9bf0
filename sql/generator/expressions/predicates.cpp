// Predicates: CASE, IS (NULL, TRUE, JSON), EXISTS, BETWEEN, OVERLAPS,
// quantified comparisons, SIMILAR TO, MEMBER OF, IN and MATCH ... AGAINST.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using K = ExpressionKind;
using D = DialectType;

// The measured width of a CASE: its pieces rendered alone, separators left out.
vantrel::Result<std::size_t, SqlError> case_width(const Generator& g, const ast::Case& c) {
  // Each 5 below is a four-letter keyword plus one blank. With one-character pieces, CASE WHEN a
  // THEN b ELSE c END measures 4 + 6 + 6 + 6 + 3 = 25, slightly under its real 29, because the
  // blanks before WHEN, THEN, ELSE and END are not counted.
  std::size_t width = 4;  // CASE
  const auto add = [&](std::size_t keyword, const Expression& e) -> GenStatus {
    // Measuring renders the piece and can fail, so the helper returns a status and the whole
    // measurement stops on the first error.
    VANTREL_ASSIGN_OR_RETURN(const std::size_t n, standalone_length(g, e));
    width += keyword + n;
    return gen_ok();
  };
  if (c.operand.has_value()) VANTREL_TRY(add(1, *c.operand));
  for (const auto& [when, then] : c.whens) {
    VANTREL_TRY(add(5, when));
    VANTREL_TRY(add(5, then));
  }
  if (c.else_.has_value()) VANTREL_TRY(add(5, *c.else_));
  return width + 3;  // END
}

// Covers just SELECT and the set operations. VALUES and bracketed subqueries are left out because
// the callers treat them separately.
bool is_query(const Expression& e) {
  return e.is(K::Select) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except);
}

// Wider than is_query: it also takes in VALUES and Subquery, as IN lays all of these out in the
// same way.
bool is_query_node(const Expression& e) {
  return e.is(K::Select) || e.is(K::Values) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except) ||
         e.is(K::Subquery);
}

GenStatus write_in_query(Generator& g, const ast::In& in) {
  const Expression& query = *in.query;
  const bool query_node = is_query_node(query);
  const auto* sub = query.get_if<ast::Subquery>();
  // Two cases get no brackets here: an operand that is not a query and comes without list items,
  // and a subquery that writes its own pair, which would otherwise be doubled. The kind is tested
  // along with the record type because one record type can serve several kinds.
  if ((!query_node && in.expressions.empty()) ||
      (sub != nullptr && query.is(K::Subquery) && subquery_writes_own_pair(g, *sub))) {
    g.write(' ');
    return generate_subexpression(g, query);
  }
  // Just real queries are spread over lines. Both blocks below test this same flag, so the raised
  // indent is lowered again before the closing bracket.
  const bool layout = query_node && g.config().pretty;
  g.write(" (");
  if (layout) {
    ++g.indent_level;
    write_newline(g);
  }
  // T-SQL reads rows only as a derived table: SELECT * FROM them.
  VANTREL_TRY(generate_query_as_read(g, query));
  if (layout) {
    --g.indent_level;
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

// Brings its own leading space and always writes the brackets, so an empty list comes out as "
// ()".
GenStatus write_parenthesised(Generator& g, std::span<const Expression> items) {
  g.write(" (");
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_in(Generator& g, const ast::In& in) {
  // With the generic dialect or none, the negation leads, NOT x IN (...), unless the configuration
  // asks for the infix form. Other targets get x NOT IN (...).
  const bool prefix_not =
      in.not_ && (g.targets(D::Generic) || g.dialect() == kNoDialect) && !g.config().infix_not_in;
  if (prefix_not) write_keyword(g, "NOT ");
  // The last argument tells the side: false for the left operand, true for a right one, as the
  // callers below show.
  VANTREL_TRY(write_ranked_operand(g, in.this_, ExpressionKind::In, false));
  // GLOBAL has to precede NOT, giving x GLOBAL NOT IN (...).
  if (in.global) write_keyword(g, " GLOBAL");
  if (in.not_ && !prefix_not) write_keyword(g, " NOT");
  write_keyword(g, " IN");
  // The sources are tried in a fixed order, UNNEST, then a query, then the item list, and the
  // first one present decides the form.
  if (in.unnest.has_value()) {
    write_keyword(g, " UNNEST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *in.unnest));
    g.write(')');
    return gen_ok();
  }
  if (in.query.has_value()) return write_in_query(g, in);
  const auto& items = in.expressions;
  if (g.targets(D::ClickHouse) && items.size() == 1) {
    // The array's elements take the place of the array itself, so x IN [1, 2] is written x IN (1,
    // 2) and not as a list holding one array.
    if (items[0].is(K::Array)) return write_parenthesised(g, items[0].as<ast::Array>().expressions);
    if (in.is_field) {
      g.write(' ');
      return generate_subexpression(g, items[0]);
    }
    return write_parenthesised(g, items);
  }
  // A lone operand marked is_field stays bare, as in x IN y. For DuckDB so does a lone identifier,
  // column or dotted name, while a lone literal such as 1 still gets brackets.
  if (items.size() == 1 &&
      (in.is_field ||
       (g.targets(D::DuckDB) && (items[0].is(K::Identifier) || items[0].is(K::Column) || items[0].is(K::Dot))))) {
    g.write(' ');
    return generate_subexpression(g, items[0]);
  }
  return write_parenthesised(g, items);
}

}  // namespace varilex

// ---- UNPIVOT, semantic views, table hints, WITH operators ---------------------

namespace varilex {

GenStatus generate_case(Generator& g, const ast::Case& c) {
  // The width is measured in pretty mode alone, since it means rendering each piece an extra time.
  // The comparison is strict: with a limit of 80, a width of 80 stays on one line and 81 breaks.
  bool multi_line = false;
  if (g.config().pretty) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t width, case_width(g, c));
    multi_line = width > g.config().max_text_width;
  }
  write_keyword(g, "CASE");
  if (c.operand.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.operand));
  }
  {
    // A depth of 0 leaves the indent alone for the one-line form. The scope closes before END is
    // written, so in the broken form END lines up with the CASE level and not with its branches.
    IndentScope indent(g, multi_line ? 1 : 0);
    // Stands for the gap before each WHEN, THEN and ELSE, so both layouts share one loop.
    const auto brk = [&] { multi_line ? write_newline(g) : g.write(' '); };
    for (const auto& [when, then] : c.whens) {
      brk();
      write_keyword(g, "WHEN ");
      VANTREL_TRY(generate_subexpression(g, when));
      brk();
      write_keyword(g, "THEN ");
      VANTREL_TRY(generate_subexpression(g, then));
    }
    if (c.else_.has_value()) {
      brk();
      write_keyword(g, "ELSE ");
      VANTREL_TRY(generate_subexpression(g, *c.else_));
    }
  }
  if (multi_line) {
    write_newline(g);
  } else {
    g.write(' ');
  }
  write_keyword(g, "END");
  // The node's comments follow END, outside the expression, so they cannot split it.
  write_trailing_comments(g, c.comments);
  return gen_ok();
}

GenStatus generate_is(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(write_ranked_operand(g, op.left, ExpressionKind::Is, false));
  write_keyword(g, " IS ");
  return write_ranked_operand(g, op.right, ExpressionKind::Is, true);
}

GenStatus generate_is_null(Generator& g, const ast::IsNull& n) {
  const D d = g.dialect();
  // The generic dialect and none put the NOT in front, NOT x IS NULL. PostgreSQL never does. Any
  // other target does so just for a node flagged postfix_form, and the rest read x IS NOT NULL.
  const bool prefix =
      n.not_ && (d == D::Generic || d == kNoDialect || (d != D::PostgreSQL && n.postfix_form));
  if (prefix) write_keyword(g, "NOT ");
  VANTREL_TRY(write_ranked_operand(g, n.this_, ExpressionKind::IsNull, false));
  // The infix NOT is written just when the prefix was not, so the negation appears exactly once.
  write_keyword(g, n.not_ && !prefix ? " IS NOT NULL" : " IS NULL");
  return gen_ok();
}

namespace {

GenStatus write_is_truth(Generator& g, const ast::IsTrueFalse& t, std::string_view value) {
  // The value is both the keyword to write and the choice of rank for the operand. Any text other
  // than "TRUE" counts as FALSE, so callers must pass one of the two in capitals.
  const ExpressionKind own = value == "TRUE" ? ExpressionKind::IsTrue : ExpressionKind::IsFalse;
  VANTREL_TRY(write_ranked_operand(g, t.this_, own, false));
  write_keyword(g, t.not_ ? " IS NOT " : " IS ");
  write_keyword(g, value);
  return gen_ok();
}

}  // namespace

GenStatus generate_is_true(Generator& g, const ast::IsTrueFalse& t) { return write_is_truth(g, t, "TRUE"); }

GenStatus generate_is_false(Generator& g, const ast::IsTrueFalse& t) { return write_is_truth(g, t, "FALSE"); }

// The parts have a fixed order: test, then type, then key rule, as in x IS NOT JSON OBJECT WITH
// UNIQUE KEYS.
GenStatus generate_is_json(Generator& g, const ast::IsJson& j) {
  VANTREL_TRY(generate_subexpression(g, j.this_));
  write_keyword(g, j.negated ? " IS NOT JSON" : " IS JSON");
  if (j.json_type.has_value()) {
    g.write(' ');
    write_keyword(g, *j.json_type);
  }
  if (j.unique_keys.has_value()) {
    // The shorthand keeps its own spelling and is not expanded to the WITH form. When the field is
    // unset no key rule is written.
    switch (*j.unique_keys) {
      case ast::JsonUniqueKeys::With: write_keyword(g, " WITH UNIQUE KEYS"); break;
      case ast::JsonUniqueKeys::Without: write_keyword(g, " WITHOUT UNIQUE KEYS"); break;
      case ast::JsonUniqueKeys::Shorthand: write_keyword(g, " UNIQUE KEYS"); break;
    }
  }
  return gen_ok();
}

GenStatus generate_exists(Generator& g, const ast::Exists& e) {
  if (e.not_) write_keyword(g, "NOT ");
  write_keyword(g, "EXISTS");
  // Such a subquery brings its own brackets, so adding the pair below would give EXISTS((...)).
  if (const auto* sub = e.this_.get_if<ast::Subquery>();
      sub != nullptr && e.this_.is(K::Subquery) && subquery_writes_own_pair(g, *sub))
    return generate_subexpression(g, e.this_);
  // T-SQL reads rows only as a derived table: SELECT * FROM them.
  const std::optional<Expression> select = values_query_as_select(g, e.this_);
  // When the rows were turned into a SELECT, this reference points into the local optional, which
  // must stay alive until the query has been written.
  const Expression& query = select ? *select : e.this_;
  g.write('(');
  if ((is_query(query) || query.is(K::Values)) && g.config().pretty) {
    {
      // The scope ends before the second line break, so the closing bracket returns to the outer
      // indent.
      IndentScope indent(g);
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, query));
    }
    write_newline(g);
  } else {
    VANTREL_TRY(generate_subexpression(g, query));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_between(Generator& g, const ast::Between& b) {
  // With the generic dialect or none the text is NOT x BETWEEN a AND b; elsewhere the NOT comes
  // after the operand, x NOT BETWEEN a AND b.
  const bool prefix = b.not_ && (g.targets(D::Generic) || g.targets(kNoDialect));
  if (prefix) write_keyword(g, "NOT ");
  // The operands keep their grouping where the target ranks an operator in
  // them with BETWEEN ("~" and its kin outside PostgreSQL).
  VANTREL_TRY(write_ranked_operand(g, b.this_, ExpressionKind::Between, false));
  if (b.not_ && !prefix) write_keyword(g, " NOT");
  write_keyword(g, " BETWEEN");
  // Three states: unset writes nothing, true writes SYMMETRIC and false spells out ASYMMETRIC.
  if (b.symmetric.has_value()) g.write(*b.symmetric ? " SYMMETRIC" : " ASYMMETRIC");
  g.write(' ');
  VANTREL_TRY(write_ranked_operand(g, b.low, ExpressionKind::Between, true));
  write_keyword(g, " AND ");
  return write_ranked_operand(g, b.high, ExpressionKind::Between, true);
}

GenStatus generate_overlaps(Generator& g, const ast::OverlapsExpr& o) {
  // The two-period form wins when both its operands are present. Otherwise all four bounds are
  // needed, giving (a, b) OVERLAPS (c, d).
  if (o.this_.has_value() && o.expression.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *o.this_));
    write_keyword(g, " OVERLAPS ");
    return generate_subexpression(g, *o.expression);
  }
  // Tested before the first write, so a node with a missing bound leaves no half-written predicate
  // behind.
  if (!(o.left_start.has_value() && o.left_end.has_value() && o.right_start.has_value() && o.right_end.has_value())) {
    // Neither two periods nor two (start, end) pairs: nothing readable.
    return report_unsupported(g, "OVERLAPS needs two periods or two (start, end) pairs");
  }
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *o.left_start));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, *o.left_end));
  g.write(')');
  write_keyword(g, " OVERLAPS ");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *o.right_start));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, *o.right_end));
  g.write(')');
  return gen_ok();
}

namespace {

GenStatus write_quantified(Generator& g, std::string_view keyword, const ast::QuantifiedExpr& q) {
  // An operand that would take in everything after it is bracketed; otherwise the comparison would
  // be read as part of it. The test looks through annotations to the expression beneath.
  VANTREL_TRY(write_parenthesised_if(g, q.this_, takes_rest_of_expression(g, ast::unwrap_annotated(q.this_))));
  g.write(' ');
  if (q.op.has_value()) {
    // In the order of ast::QuantifiedComparison.
    static constexpr const char* kSymbols[] = {"=", "<>", "<", "<=", ">", ">="};
    // The enumerator's value is the index, so 1 picks "<>". Adding or reordering comparisons means
    // changing the table in step.
    g.write(kSymbols[static_cast<std::size_t>(*q.op)]);
    g.write(' ');
  }
  write_keyword(g, keyword);
  // Rows go as SELECTs where the target reads no bare rows there.
  const std::optional<Expression> select = values_query_as_select(g, q.subquery);
  // Refers to the local SELECT when the rows were converted, so that optional has to outlive the
  // writes below.
  const Expression& sub = select ? *select : q.subquery;
  // A bare query needs brackets from here, and in pretty mode it goes on its own indented lines.
  // ClickHouse alone gets a blank before the bracket, unless quantified_operand_spacing is set.
  if (is_query(sub)) {
    if (g.targets(D::ClickHouse) && !g.config().quantified_operand_spacing) g.write(' ');
    g.write('(');
    if (g.config().pretty) {
      {
        IndentScope indent(g);
        write_newline(g);
        VANTREL_TRY(generate_subexpression(g, sub));
      }
      write_newline(g);
    } else {
      VANTREL_TRY(generate_subexpression(g, sub));
    }
    g.write(')');
    return gen_ok();
  }
  // A Subquery node gets just a blank and no brackets from here, giving x = ANY (SELECT ...)
  // without a doubled pair.
  if (sub.is(K::Subquery)) {
    g.write(' ');
    return generate_subexpression(g, sub);
  }
  // Anything else, such as an array, is bracketed tight against the keyword: x = ANY(arr).
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, sub));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_any(Generator& g, const ast::QuantifiedExpr& q) { return write_quantified(g, "ANY", q); }

GenStatus generate_all(Generator& g, const ast::QuantifiedExpr& q) { return write_quantified(g, "ALL", q); }

// The optional parts have fixed places: x NOT SIMILAR TO p ESCAPE e.
GenStatus generate_similar_to(Generator& g, const ast::SimilarToExpr& s) {
  VANTREL_TRY(generate_subexpression(g, s.this_));
  if (s.not_) write_keyword(g, " NOT");
  write_keyword(g, " SIMILAR TO ");
  VANTREL_TRY(generate_subexpression(g, s.pattern));
  if (s.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *s.escape));
  }
  return gen_ok();
}

GenStatus generate_member_of(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(generate_subexpression(g, op.left));
  write_keyword(g, " MEMBER OF");
  // The right side is always bracketed, because the brackets are part of the operator's syntax: 17
  // MEMBER OF('[23, 17]').
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, op.right));
  g.write(')');
  return gen_ok();
}

GenStatus generate_match_against(Generator& g, const ast::MatchAgainst& m) {
  if (targets_any(g, {DialectType::PostgreSQL, DialectType::Redshift})) {
    // The columns become text-search matches joined by OR; a search mode
    // has no place there.
    const std::size_t n = m.expressions.size();
    // Reported before anything is written, as there would be no operand to put beside the
    // operator.
    if (n == 0) return report_unsupported(g, "MATCH without columns is not supported for this dialect");
    // Several columns make an OR chain, which needs brackets to stay one operand next to a
    // surrounding AND. MATCH(a, b) AGAINST(q) becomes (a @@ q OR b @@ q), with the search text
    // repeated for each column; a single column goes without them.
    if (n > 1) g.write('(');
    for (std::size_t i = 0; i < n; ++i) {
      if (i) write_keyword(g, " OR ");
      VANTREL_TRY(generate_subexpression(g, m.expressions[i]));
      g.write(" @@ ");
      VANTREL_TRY(generate_subexpression(g, m.this_));
    }
    if (n > 1) g.write(')');
    // The mode is reported after the predicate, which by then is complete without it.
    if (m.modifier.has_value()) return report_unsupported(g, "MATCH ... AGAINST search modes are not supported for this dialect");
    return gen_ok();
  }
  write_keyword(g, "MATCH");
  VANTREL_TRY(write_parenthesized_list(g, m.expressions));
  write_keyword(g, " AGAINST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, m.this_));
  // The search mode belongs inside the AGAINST brackets, after the search text and separated by a
  // blank.
  if (m.modifier.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *m.modifier));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// The bodies of PIVOT and UNPIVOT: aggregates, FOR ... IN clauses, ANY,
// DEFAULT ON NULL, GROUP BY, and the UNPIVOT column groups.
#include "sql/parser/primary/primary_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

using namespace primary_detail;

namespace {

// ---- PIVOT / UNPIVOT ----------------------------------------------------------

ParseResult<Expression> parse_pivot_alias_value(Parser& p, Expression value, std::string_view message) {
  // Without AS the value comes back untouched, so both IN list readers can pass each item through
  // here, aliased or not.
  if (!p.eat(T::As)) return value;
  // The alias is read as an expression rather than a bare name, so 'Q1' AS 'first' is accepted as
  // well as 'Q1' AS first. An empty result means nothing readable followed AS, and the caller's
  // message says which clause that was in.
  VANTREL_ASSIGN_OR_RETURN(auto alias, parse_bitwise(p));
  if (!alias) return vantrel::make_err(error_at(p, message));
  return Expression::make(K::PivotAlias, ast::PivotAlias{std::move(value), std::move(*alias)});
}

// The pivot column IN ( ... ) of one FOR clause.
ParseResult<Expression> parse_pivot_for_clause(Parser& p) {
  ast::In in;
  VANTREL_ASSIGN_OR_RETURN(in.this_, guarded_primary(p));
  VANTREL_TRY(expect_kind(p, T::In));
  if (!p.check(T::LParen)) {
    // IN without parentheses, as in FOR q IN quarters: the name goes into query, and is_field
    // tells this form from a parenthesised list. When no name can be taken, a null node fills
    // query and no error is raised here.
    VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
    in.query = name ? std::move(*name) : null_node();
    in.is_field = true;
    return Expression::make(K::In, std::move(in));
  }
  ++p.cursor;
  // ANY stands alone in the list: after its optional ORDER BY only ")" is accepted, so ANY, 'Q1'
  // fails at the comma.
  if (match_words(p, {Word::Any})) {
    VANTREL_ASSIGN_OR_RETURN(auto order, parse_order_by(p));
    in.expressions.push_back(Expression::make(K::PivotAny, ast::PivotAny{std::move(order)}));
  } else if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto value, parse_query_or_expression(p));
      if (value) {
        VANTREL_ASSIGN_OR_RETURN(
            Expression item,
            parse_pivot_alias_value(p, std::move(*value), "Expected expression after AS in PIVOT/UNPIVOT IN clause"));
        in.expressions.push_back(std::move(item));
      }
      // The second test accepts a comma before ")", so (1, 2,) reads as two values. IN () skips
      // the loop and leaves expressions empty.
      if (!p.eat(T::Comma) || p.check(T::RParen)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::In, std::move(in));
}

// (a, b) as a group of UNPIVOT columns: two or more bare names; nothing (the
// cursor back on "(") for anything else.
std::optional<Expression> parse_unpivot_column_group(Parser& p) {
  // Kept for the way back: names and commas are consumed on trial before it is known whether this
  // is a group.
  const std::size_t start = p.cursor;
  ++p.cursor;
  std::vector<Expression> columns;
  while (true) {
    auto name = expect_identifier(p);
    // A failed read only ends the trial and is not reported, since the caller reads the same text
    // again as an ordinary expression.
    if (!name.ok()) break;
    columns.push_back(column_node(bare_identifier(std::move(name).value())));
    if (!p.eat(T::Comma)) break;
  }
  // Both conditions are needed. (a, b) becomes a tuple of two columns; (a) has too few names and
  // (a, b + 1) does not reach ")" after b, so both rewind to "(".
  if (p.eat(T::RParen) && columns.size() >= 2) return Expression::make(K::Tuple, ast::Tuple{std::move(columns)});
  p.cursor = start;
  return std::nullopt;
}

}  // namespace

// Expects the cursor at "(" or at Oracle's XML before it. The parts have a fixed order:
// aggregates, one or more FOR clauses, DEFAULT ON NULL, GROUP BY, ")". `input`, the relation being
// pivoted, is attached only once all of them have been read.
ParseResult<Expression> parse_pivot_body(Parser& p, Expression input) {
  ast::Pivot pivot;
  // Oracle's PIVOT XML: one XML column of the pivoted values.
  if (p.is(DialectType::Oracle) && p.check_next(T::LParen) && p.current() &&
      (p.check(T::Xml) || (p.check(T::Var) && ascii_iequals(token_text(p, *p.current()), "XML")))) {
    ++p.cursor;
    pivot.xml = true;
  }
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (!p.check(T::RParen) && !p.check(T::For)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression agg, guarded_primary(p));
      std::optional<ast::Identifier> alias;
      if (p.eat(T::As)) {
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
        alias = bare_identifier(std::move(name));
      } else if (!p.check(T::RParen) && !p.check(T::Comma) && !p.check(T::For)) {
        // An alias without AS, as in SUM(x) total. FOR is ruled out by the test above, so the
        // keyword that ends the aggregates is not tried as a name.
        VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
        if (name) {
          auto& id = name->as<ast::Identifier>();
          if (!id.name.empty()) alias = bare_identifier(std::move(id.name));
        }
      }
      pivot.expressions.push_back(alias ? plain_alias(std::move(agg), std::move(*alias)) : std::move(agg));
      // A comma directly before FOR is accepted: SUM(a), FOR q IN (1) holds one aggregate.
      if (!p.eat(T::Comma) || p.check(T::For)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::For));
  // The first FOR is already consumed, and each further clause needs its own: FOR a IN (1) FOR b
  // IN (2) gives two entries in fields, in source order.
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression clause, parse_pivot_for_clause(p));
    pivot.fields.push_back(std::move(clause));
    if (!p.eat(T::For)) break;
  }
  if (match_words(p, {Word::Default, Word::On, Word::Null})) {
    // DEFAULT ON NULL without its parenthesised value has nothing to keep.
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(Expression fallback, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    pivot.default_on_null = std::move(fallback);
  }
  if (p.check(T::Group)) {
    ++p.cursor;
    // The result is ignored, so GROUP is accepted without BY.
    p.eat(T::By);
    ast::Group group;
    if (p.eat(T::All)) {
      group.all = true;
    } else if (p.eat(T::Distinct)) {
      // With neither ALL nor DISTINCT written, group.all keeps its initial value, so DISTINCT has
      // to be recorded explicitly.
      group.all = false;
    }
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      group.expressions.push_back(std::move(e));
      if (!p.eat(T::Comma)) break;
    }
    pivot.group = Expression::make(K::Group, std::move(group));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  pivot.this_ = std::move(input);
  return Expression::make(K::Pivot, std::move(pivot));
}

ParseResult<Expression> parse_unpivot_body(Parser& p, Expression input) {
  ast::Unpivot u;
  // With neither phrase present, include_nulls is left as the record initialises it.
  if (match_words(p, {Word::Include, Word::Nulls})) {
    u.include_nulls = true;
  } else if (match_words(p, {Word::Exclude, Word::Nulls})) {
    u.include_nulls = false;
  }
  VANTREL_TRY(expect_kind(p, T::LParen));
  // Reads a name together with the span of its token, which a plain expect_identifier does not
  // attach.
  auto spanned_name = [&]() { return with_token_span(p, [&] { return expect_identifier(p); }); };
  if (!p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(u.value_column, spanned_name());
  } else {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string first, expect_identifier(p));
    u.value_column = bare_identifier(std::move(first));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier extra, spanned_name());
      u.extra_value_columns.push_back(std::move(extra));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Set even for a single name, so that (v) FOR and v FOR remain distinguishable in the tree.
    u.value_column_parenthesized = true;
  }
  VANTREL_TRY(expect_kind(p, T::For));
  VANTREL_ASSIGN_OR_RETURN(u.name_column, spanned_name());
  VANTREL_TRY(expect_kind(p, T::In));
  VANTREL_TRY(expect_kind(p, T::LParen));
  if (!p.check(T::RParen)) {
    while (true) {
      std::optional<Expression> item;
      // The group is tried first; when it declines, the cursor is back on "(" and the general
      // reader below sees the whole item.
      if (p.check(T::LParen)) item = parse_unpivot_column_group(p);
      if (!item) {
        VANTREL_ASSIGN_OR_RETURN(item, parse_query_or_expression(p));
      }
      if (item) {
        VANTREL_ASSIGN_OR_RETURN(
            Expression value,
            parse_pivot_alias_value(p, std::move(*item), "Expected expression after AS in UNPIVOT IN clause"));
        u.columns.push_back(std::move(value));
      }
      if (!p.eat(T::Comma) || p.check(T::RParen)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The first ")" closes the IN list, this one the UNPIVOT body.
  VANTREL_TRY(expect_kind(p, T::RParen));
  u.this_ = std::move(input);
  return Expression::make(K::Unpivot, std::move(u));
}

}  // namespace varilex

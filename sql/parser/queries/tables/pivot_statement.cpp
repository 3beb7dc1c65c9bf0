// PIVOT / PIVOT_WIDER / UNPIVOT as whole statements:
// PIVOT source ON columns [INTO ...] USING aggregates GROUP BY rows.
#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// Builds one Pivot node from a whole PIVOT or UNPIVOT statement. parse_pivot_statement starts at
// the source, so the leading keyword must already be consumed, then tries ON, INTO, USING and
// GROUP BY once each in that order. Each part has its own reader on the shared cursor, and an
// absent part leaves its field empty. The ON and USING lists share alias_after_as, which expects
// AS to be consumed. Tokens after the last part are left for the caller.
ParseResult<Expression> alias_after_as(Parser& p, Expression item) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  return plain_alias(std::move(item), bare_identifier(std::move(name)));
}

ParseResult<std::vector<Expression>> read_on_list(Parser& p) {
  std::vector<Expression> items;
  while (true) {
    // Reading at the bitwise level leaves a following IN to this loop, which builds the node
    // itself.
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> item, parse_bitwise(p));
    // No item ends the list without an error, so a trailing comma is accepted.
    if (!item) break;
    if (p.eat(T::In)) {
      VANTREL_TRY(expect_kind(p, T::LParen));
      ast::In in;
      in.this_ = std::move(*item);
      // Testing for ")" first allows both an empty IN () and a trailing comma, as in (1, 2,).
      while (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> v, parse_query_or_expression(p));
        if (v) in.expressions.push_back(std::move(*v));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      item = Expression::make(K::In, std::move(in));
    } else if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(item, alias_after_as(p, std::move(*item)));
    }
    items.push_back(std::move(*item));
    if (!p.eat(T::Comma)) break;
  }
  return items;
}

ParseResult<std::optional<Expression>> read_unpivot_into(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Into)) return Out{};
  const std::size_t at = p.cursor;
  ++p.cursor;
  ast::UnpivotColumns u;
  // The name slot holds a Null node until NAME is read, so INTO VALUE v alone still gives a
  // complete node.
  u.this_ = Expression::empty(K::Null);
  bool any = false;
  if (match_word(p, Word::Name)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, parse_option_value(p));
    if (!name) return vantrel::make_err(make_parse_error(p, "Expected name after INTO NAME"));
    u.this_ = std::move(*name);
    any = true;
  }
  if (match_word(p, Word::Value)) {
    // INTO NAME n VALUE a, b puts n in this_ and a and b in expressions.
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> v, parse_option_value(p));
      if (!v) break;
      u.expressions.push_back(std::move(*v));
      any = true;
      if (!p.eat(T::Comma)) break;
    }
  }
  // The cursor goes back to INTO before the error is built, so the error refers to that word.
  if (!any) {
    p.cursor = at;
    return vantrel::make_err(unsupported_syntax_error(p, "INTO without NAME or VALUE"));
  }
  return Out{Expression::make(K::UnpivotColumns, std::move(u))};
}

ParseResult<std::vector<Expression>> read_using_list(Parser& p) {
  std::vector<Expression> items;
  // The stop tokens are tested before each item, so USING may be empty or end in a comma, as in
  // USING sum(x), GROUP BY y.
  while (!(p.at_end() || p.check(T::RParen) || p.check(T::Group))) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, guarded_primary(p));
    // The cast is applied before the alias, so sum(x)::int AS s names the cast result and not the
    // bare sum.
    if (p.eat(T::DColon)) {
      ast::Cast c;
      c.this_ = std::move(item);
      VANTREL_ASSIGN_OR_RETURN(c.to, parse_data_type(p));
      c.double_colon_syntax = true;
      item = Expression::make(K::Cast, std::move(c));
    }
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(item, alias_after_as(p, std::move(item)));
    }
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  return items;
}

// GROUP BY reads as a SELECT's does (ALL, DISTINCT, WITH TOTALS); TOTALS
// alone and a missing BY are accepted as before.
ParseResult<std::optional<Expression>> read_group(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Group)) return Out{};
  p.eat(T::By);
  VANTREL_ASSIGN_OR_RETURN(ast::GroupBy read, parse_group_by_elements(p));
  ast::Group g;
  g.all = read.all;
  g.expressions = std::move(read.expressions);
  // WITH TOTALS, found by the shared reader, and a bare TOTALS both end up as the same true
  // literal.
  if (read.totals || match_word(p, Word::Totals)) g.totals = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Out{Expression::make(K::Group, std::move(g))};
}

}  // namespace

ParseResult<Expression> parse_pivot_statement(Parser& p, bool unpivot) {
  ast::Pivot pv;
  // The flag is only recorded; both statements accept the same clauses, INTO included.
  pv.unpivot = unpivot;
  // "(" opens a subquery only before SELECT or WITH; any other parenthesized source is left to
  // guarded_primary.
  if (p.check(T::LParen) && (p.check_next(T::Select) || p.check_next(T::With))) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    pv.this_ = subquery_of(std::move(stmt));
  } else {
    VANTREL_ASSIGN_OR_RETURN(pv.this_, guarded_primary(p));
  }
  if (match_word(p, Word::On)) {
    VANTREL_ASSIGN_OR_RETURN(pv.expressions, read_on_list(p));
  }
  VANTREL_ASSIGN_OR_RETURN(pv.into, read_unpivot_into(p));
  if (match_word(p, Word::Using)) {
    VANTREL_ASSIGN_OR_RETURN(pv.using_, read_using_list(p));
  }
  VANTREL_ASSIGN_OR_RETURN(pv.group, read_group(p));
  return Expression::make(K::Pivot, std::move(pv));
}

}  // namespace varilex::queries

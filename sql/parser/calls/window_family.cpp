// The window functions ROW_NUMBER, RANK, DENSE_RANK, PERCENT_RANK, CUME_DIST,
// NTILE, LEAD, LAG, FIRST_VALUE, LAST_VALUE and NTH_VALUE with the modifiers
// written inside and directly after their parentheses. OVER is left to the
// call suffix reader.
#include "sql/parser/calls/calls_internal.h"

#include "sql/ast/generated/records_aggregate_functions.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

using namespace calls_detail;

namespace {

// RANK, PERCENT_RANK and CUME_DIST: (), (ORDER BY ...) or (args).
template <class R>
ParseResult<Expression> parse_rank_like(Parser& p, K kind) {
  // The opening parenthesis is already consumed, so both branches stop in front of the closing
  // one, which the shared check below takes. For RANK() neither branch runs and the record keeps
  // its defaults.
  R r;
  if (p.eat(T::Order)) {
    VANTREL_TRY(expect_kind(p, T::By));
    VANTREL_ASSIGN_OR_RETURN(std::vector<ast::Ordered> items, parse_ordered_list(p));
    r.order_by = std::move(items);
  } else if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(r.args, parse_comma_separated_expressions(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(kind, std::move(r));
}

// NTILE(4) stores 4 in num_buckets, and NTILE() leaves it unset. Outside ClickHouse a comma after
// the first argument is not consumed, so NTILE(4, 2) fails at the check for the closing
// parenthesis.
ParseResult<Expression> parse_ntile(Parser& p, const CallName& n) {
  ast::NTileFunc t;
  std::vector<Expression> extra;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(t.num_buckets, parse_expression_guarded(p));
    if (p.is(DialectType::ClickHouse)) {
      while (p.eat(T::Comma)) {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
        extra.push_back(std::move(e));
      }
    }
  }
  if (p.eat(T::Order)) {
    VANTREL_TRY(expect_kind(p, T::By));
    VANTREL_ASSIGN_OR_RETURN(std::vector<ast::Ordered> items, parse_ordered_list(p));
    t.order_by = std::move(items);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (extra.empty()) return Expression::make(K::NTile, std::move(t));
  // NTile holds one argument: further ones make a plain call, so none is lost.
  if (t.order_by) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: NTILE with several arguments and ORDER BY"));
  std::vector<Expression> args;
  // The dereference relies on num_buckets being set. That holds because extra is filled only after
  // the first argument was stored. NTILE(4, a, b) becomes a call with the arguments 4, a, b in
  // that order.
  args.push_back(std::move(*t.num_buckets));
  for (auto& e : extra) args.push_back(std::move(e));
  return plain_function_node(n.name, std::move(args));
}

// A default is looked for only after an offset, so the position gives the meaning: LAG(x, 2, 0)
// sets this_ to x, offset to 2 and default_ to 0. A fourth argument fails at the closing
// parenthesis.
ParseResult<Expression> parse_lead_lag(Parser& p, const CallName& n) {
  ast::LeadLagFunc l;
  VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(l.offset, parse_expression_guarded(p));
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(l.default_, parse_expression_guarded(p));
    }
  }
  l.ignore_nulls = read_inner_null_treatment(p);
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The place inside the parentheses is read first and wins. The words after the closing
  // parenthesis are tried only while ignore_nulls still tests false.
  if (!l.ignore_nulls) l.ignore_nulls = read_outer_null_treatment(p);
  return Expression::make(n.upper == "LEAD" ? K::Lead : K::Lag, std::move(l));
}

ParseResult<Expression> parse_first_last_value(Parser& p, const CallName& n) {
  ast::ValueFunc v;
  VANTREL_ASSIGN_OR_RETURN(v.this_, parse_expression_guarded(p));
  // Both words are tested before the cursor moves, so an ORDER without BY is not consumed here.
  if (p.check(T::Order) && kind_at(p, 1) == T::By) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(v.order_by, parse_ordered_list(p));
  }
  v.ignore_nulls = read_inner_null_treatment(p);
  // The second argument is another way to ask for the null treatment: FIRST_VALUE(x, TRUE) sets
  // the same field as IGNORE NULLS inside the parentheses. Once that field is set, a comma is left
  // alone and the closing check rejects it.
  if (!v.ignore_nulls && p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression flag, parse_expression_guarded(p));
    if (is_true_literal(flag)) {
      v.ignore_nulls = true;
    } else {
      // Only TRUE has a place in the node; any other second argument keeps
      // the call as written.
      VANTREL_TRY(expect_kind(p, T::RParen));
      // A plain call has room for arguments but not for the ordering, so the combination is
      // refused rather than dropping the ORDER BY.
      if (!v.order_by.empty())
        return vantrel::make_err(
            make_parse_error_owned(p, "Unsupported syntax: " + std::string(n.upper) + " with ORDER BY and a second argument"));
      std::vector<Expression> args;
      args.push_back(std::move(v.this_));
      args.push_back(std::move(flag));
      return plain_function_node(n.name, std::move(args));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (!v.ignore_nulls) v.ignore_nulls = read_outer_null_treatment(p);
  return Expression::make(n.upper == "FIRST_VALUE" ? K::FirstValue : K::LastValue, std::move(v));
}

// Unlike LEAD and LAG, the offset is required here. NTH_VALUE(x, 2) FROM LAST IGNORE NULLS gives
// offset 2, from_first false and then the null treatment, read in that order.
ParseResult<Expression> parse_nth_value(Parser& p) {
  ast::NthValueFunc v;
  VANTREL_ASSIGN_OR_RETURN(v.this_, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(v.offset, parse_expression_guarded(p));
  v.ignore_nulls = read_inner_null_treatment(p);
  VANTREL_TRY(expect_kind(p, T::RParen));
  // FROM may just as well begin the FROM clause of the query, as in SELECT NTH_VALUE(x, 2) FROM t.
  // It is taken only when FIRST or LAST follows.
  if (p.check(T::From) && (kind_at(p, 1) == T::First || kind_at(p, 1) == T::Last)) {
    // This must be set before the cursor moves, because kind_at counts from the cursor.
    v.from_first = kind_at(p, 1) == T::First;
    p.cursor += 2;
  }
  if (!v.ignore_nulls) v.ignore_nulls = read_outer_null_treatment(p);
  return Expression::make(K::NthValue, std::move(v));
}

ParseResult<Expression> parse_window_member(Parser& p, const CallName& n) {
  const std::string_view c = n.canonical;
  if (c == "ROW_NUMBER") {
    // ROW_NUMBER() needs no record. With arguments it becomes a general Function under the name in
    // the call, which keeps them.
    if (p.eat(T::RParen)) return Expression::empty(K::RowNumber);
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_table_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Function f;
    f.name = std::string(n.name);
    f.args = std::move(args);
    // The closing parenthesis must be the token just consumed at this point, since the comments
    // are taken from the previous token.
    f.trailing_comments = previous_token_trailing_comments(p);
    return Expression::make(K::Function, std::move(f));
  }
  if (c == "RANK") return parse_rank_like<ast::Rank>(p, K::Rank);
  if (c == "PERCENT_RANK") return parse_rank_like<ast::PercentRank>(p, K::PercentRank);
  if (c == "CUME_DIST") return parse_rank_like<ast::CumeDist>(p, K::CumeDist);
  if (c == "DENSE_RANK") {
    ast::DenseRank d;
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(d.args, parse_comma_separated_expressions(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::DenseRank, std::move(d));
  }
  if (c == "NTILE") return parse_ntile(p, n);
  if (c == "LEAD" || c == "LAG") return parse_lead_lag(p, n);
  if (c == "FIRST_VALUE" || c == "LAST_VALUE") return parse_first_last_value(p, n);
  if (c == "NTH_VALUE") return parse_nth_value(p);
  // The caller must pass only names handled above. A name added to the family needs a branch here
  // as well, or it ends in this failure.
  vantrel::internal_failure("window family entered for a name outside it");
}

}  // namespace

SpecialOutcome parse_window_family(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_window_member(p, n));
  return std::optional<Expression>(std::move(e));
}

}  // namespace varilex

// What may follow a call or another primary: accessors, the Oracle interval
// qualifier, WITHIN GROUP, FILTER, ClickHouse NULL treatment, KEEP and OVER;
// and the OVER clause itself.
#include "sql/ast/wrappers.h"
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

using namespace calls_detail;

namespace {

bool is_interval_unit_word(const Parser& p) {
  if (p.at_end()) return false;
  const Word w = word_at(p);
  return w == Word::Day || w == Word::Hour || w == Word::Year || w == Word::Month || w == Word::Minute ||
         w == Word::Second;
}

// The unit word at the cursor with its optional "(precision)".
ParseResult<Expression> read_interval_unit(Parser& p) {
  std::string upper = ascii_upper(token_text(p, p.tokens[p.cursor]));
  ++p.cursor;
  if (!p.eat(T::LParen)) return Expression::make(K::Var, ast::Var{std::move(upper)});
  VANTREL_ASSIGN_OR_RETURN(Expression precision, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::Identifier name;
  name.name = std::move(upper);
  ast::Anonymous a;
  a.this_ = identifier_node(std::move(name));
  a.expressions.push_back(std::move(precision));
  return Expression::make(K::Anonymous, std::move(a));
}

// Oracle "DAY(p) TO SECOND(p)" after a value; nothing (cursor unchanged)
// unless both units are there.
ParseResult<std::optional<Expression>> parse_oracle_interval_qualifier(Parser& p, Expression& value) {
  using Out = std::optional<Expression>;
  if (!p.is(DialectType::Oracle) || !is_interval_unit_word(p)) return Out{};
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression leading, read_interval_unit(p));
  if (!match_word(p, Word::To) || !is_interval_unit_word(p)) {
    p.cursor = start;
    return Out{};
  }
  VANTREL_ASSIGN_OR_RETURN(Expression trailing, read_interval_unit(p));
  ast::Interval iv;
  iv.this_ = std::move(value);
  iv.unit = ast::IntervalUnitSpec(ast::IntervalUnitSpec::ExprSpan{ast::IntervalSpanExpr{std::move(leading), std::move(trailing)}});
  return Out{Expression::make(K::Interval, std::move(iv))};
}

// comparison, AND, XOR, OR: an expression without the assignment and
// ternary forms, so that the next WITH FILL keyword ends it.
ParseResult<Expression> parse_or_level(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_xor_rest(p, std::move(e)));
  return parse_or_rest(p, std::move(e));
}

ParseResult<ast::WithFill> parse_with_fill(Parser& p) {
  ast::WithFill fill;
  if (p.eat(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(fill.from_, parse_or_level(p));
  }
  if (match_words(p, {Word::To})) {
    VANTREL_ASSIGN_OR_RETURN(fill.to, parse_or_level(p));
  }
  if (match_words(p, {Word::Step})) {
    VANTREL_ASSIGN_OR_RETURN(fill.step, parse_or_level(p));
  }
  if (match_words(p, {Word::Staleness})) {
    VANTREL_ASSIGN_OR_RETURN(fill.staleness, parse_or_level(p));
  }
  if (match_words(p, {Word::Interpolate}) && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    if (items.size() == 1)
      fill.interpolate = std::move(items.front());
    else
      fill.interpolate = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
  }
  return fill;
}

ParseResult<ast::Ordered> parse_over_ordered_item(Parser& p) {
  ast::Ordered item;
  VANTREL_ASSIGN_OR_RETURN(item.this_, parse_expression_guarded(p));
  read_sort_direction(p, item);
  if (p.check(T::Collate)) {
    // COLLATE after ASC/DESC: the ordering key keeps its collation.
    ++p.cursor;
    ast::CollationExpr c;
    bool named = true;
    if (p.check(T::QuotedIdentifier) || p.check(T::String)) {
      c.double_quoted = p.check(T::QuotedIdentifier);
      c.quoted = !c.double_quoted;
      c.collation = std::string(token_text(p, p.tokens[p.cursor]));
      ++p.cursor;
    } else {
      auto name = expect_identifier(p);
      if (name.ok())
        c.collation = std::move(name).value();
      else
        named = false;
    }
    if (named) {
      c.this_ = std::move(item.this_);
      item.this_ = Expression::make(K::Collation, std::move(c));
    }
  }
  VANTREL_TRY(read_nulls_order(p, item));
  if (p.is(DialectType::ClickHouse) && p.check(T::With) && p.peek(1) && token_word(*p.peek(1)) == Word::Fill) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(item.with_fill, parse_with_fill(p));
  }
  return item;
}

bool window_spec_keyword(T t) {
  switch (t) {
    case T::Distribute: case T::Partition: case T::Range: case T::Rows: case T::Sort: case T::Order:
    case T::Groups:
      return true;
    default:
      return false;
  }
}

ParseResult<ast::Keep> parse_keep(Parser& p) {
  p.cursor += 2;  // KEEP (
  ast::Keep keep;
  if (!check_plain_word_at(p, 0, Word::DenseRank))
    return vantrel::make_err(make_parse_error(p, "Expected DENSE_RANK in KEEP clause"));
  ++p.cursor;
  if (p.eat(T::First))
    keep.first = true;
  else if (p.eat(T::Last))
    keep.first = false;
  else
    return vantrel::make_err(make_parse_error(p, "Expected FIRST or LAST in KEEP clause"));
  VANTREL_TRY(expect_kind(p, T::Order));
  VANTREL_TRY(expect_kind(p, T::By));
  VANTREL_ASSIGN_OR_RETURN(keep.order_by, parse_ordered_list(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return keep;
}

}  // namespace

ParseResult<ast::WithinGroup> calls_detail::parse_within_group_order(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_TRY(expect_kind(p, T::Order));
  VANTREL_TRY(expect_kind(p, T::By));
  ast::WithinGroup wg;
  VANTREL_ASSIGN_OR_RETURN(wg.order_by, parse_ordered_list(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return wg;
}

namespace {

// ClickHouse IGNORE/RESPECT NULLS after a call: kept on the aggregate that
// has a place for it; anything else refuses it rather than losing it.
ParseStatus record_clickhouse_null_treatment(Parser& p, Expression& e) {
  const bool ignore = p.check(T::Ignore);
  if (e.is(K::AggregateFunction) && !e.as<ast::AggregateFunction>().ignore_nulls) {
    e.as<ast::AggregateFunction>().ignore_nulls = ignore;
    p.cursor += 2;
    return vantrel::Unit{};
  }
  return vantrel::make_err(make_parse_error(
      p, ignore ? "Unsupported syntax: IGNORE NULLS after this call" : "Unsupported syntax: RESPECT NULLS after this call"));
}

}  // namespace

ParseResult<ast::Over> parse_over_clause(Parser& p) {
  ast::Over over;
  if (!p.check(T::LParen)) {
    // Quoted or not: "W" names no window w where quoted names keep their case.
    VANTREL_ASSIGN_OR_RETURN(over.window_name, expect_name_or_keyword(p));
    return over;
  }
  ++p.cursor;
  const Token* cur = p.current();
  if (cur && (cur->token_type == T::Identifier || cur->token_type == T::Var || cur->token_type == T::QuotedIdentifier ||
              (token_can_be_identifier(p) && !window_spec_keyword(cur->token_type)))) {
    const std::size_t start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
    if (p.check(T::RParen) || window_spec_keyword(kind_at(p))) {
      over.window_name = identifier_from_token(name, name.token_type == T::QuotedIdentifier);
    } else {
      p.cursor = start;
    }
  }
  if ((p.check(T::Partition) || p.check(T::Distribute)) && kind_at(p, 1) == T::By) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(over.partition_by, parse_function_arguments(p));
  }
  if ((p.check(T::Order) || p.check(T::Sort)) && kind_at(p, 1) == T::By) {
    const std::size_t order_at = p.cursor;
    p.cursor += 2;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Ordered item, parse_over_ordered_item(p));
      over.order_by.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    // Those on the lines before ORDER: after the last partition key, where
    // they stood, or else after the first key.
    if (const CommentList& before = token_comments(p, p.tokens[order_at]); !before.empty()) [[unlikely]] {
      Expression& holder = over.partition_by.empty() ? over.order_by.front().this_ : over.partition_by.back();
      auto& kept = ast::wrapper_comments(holder).edit();
      kept.insert(kept.end(), before.begin(), before.end());
    }
  }
  VANTREL_ASSIGN_OR_RETURN(over.frame, parse_window_frame(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return over;
}

ParseResult<Expression> parse_call_suffix(Parser& p, Expression call) {
  // Most calls have no suffix: where none of the forms below can start,
  // the call is handed back at once.
  if (!call_suffix_may_follow(p)) return call;
  Expression e = std::move(call);
  // The comments after the call's last token that its record has no place
  // for (an aggregate's ")"): the reader around it looks for comments after
  // a WITHIN GROUP or FILTER that follows only, so they are kept after that
  // part, on its wrapper (the call itself stays bare: what checks
  // aggregates looks at it).
  std::vector<std::string> after_call;
  if (p.check(T::Within) || p.check(T::Filter)) append_unkept_comments(p, after_call, &e);
  if (path_suffix_may_follow(p)) {
    VANTREL_ASSIGN_OR_RETURN(e, parse_json_path_access(p, std::move(e)));
  }
  {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> interval, parse_oracle_interval_qualifier(p, e));
    if (interval) e = std::move(*interval);
  }
  if (p.check(T::Within) && kind_at(p, 1) == T::Group) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ast::WithinGroup wg, parse_within_group_order(p));
    wg.this_ = std::move(e);
    e = Expression::make(K::WithinGroup, std::move(wg));
  }
  if (p.eat(T::Filter)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_TRY(expect_kind(p, T::Where));
    const std::size_t where_at = p.cursor - 1;
    ast::Filter f;
    VANTREL_ASSIGN_OR_RETURN(f.expression, parse_expression_guarded(p));
    keep_filter_where_comments(p, where_at, f.expression);
    VANTREL_TRY(expect_kind(p, T::RParen));
    f.this_ = std::move(e);
    e = Expression::make(K::Filter, std::move(f));
  }
  if (!after_call.empty()) {
    auto& kept = ast::wrapper_comments(e).edit();
    kept.insert(kept.begin(), after_call.begin(), after_call.end());
  }
  if (p.is(DialectType::ClickHouse) && (p.check(T::Ignore) || p.check(T::Respect)) && kind_at(p, 1) == T::Nulls) {
    VANTREL_TRY(record_clickhouse_null_treatment(p, e));
  }
  std::optional<ast::Keep> keep;
  if (p.check(T::Keep) && kind_at(p, 1) == T::LParen) {
    VANTREL_ASSIGN_OR_RETURN(keep, parse_keep(p));
  }
  if (p.check(T::Over)) {
    // Those after the call's ")" that it has no place for follow the
    // window, on its wrapper: the call stays bare, as what checks window
    // calls looks at it.
    std::vector<std::string> before_over;
    if (!keep) append_unkept_comments(p, before_over, &e);
    ++p.cursor;
    ast::WindowFunction wf;
    VANTREL_ASSIGN_OR_RETURN(wf.over, parse_over_clause(p));
    wf.this_ = std::move(e);
    wf.keep = std::move(keep);
    Expression window = Expression::make(K::WindowFunction, std::move(wf));
    if (!before_over.empty()) [[unlikely]]
      ast::wrapper_comments(window) = std::move(before_over);
    return window;
  }
  if (keep) {
    ast::WindowFunction wf;
    wf.this_ = std::move(e);
    wf.keep = std::move(keep);
    return Expression::make(K::WindowFunction, std::move(wf));
  }
  return e;
}

}  // namespace varilex

// The row limits of a query: LIMIT (with PERCENT, the MySQL "offset, count"
// form and ClickHouse LIMIT ... BY), OFFSET [ROW|ROWS] and FETCH. One reader
// serves a SELECT, a set operation and a parenthesized query, so that each
// reads the same forms and keeps the same comments.
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

ParseResult<bool> read_subquery_row_limits(Parser& p, ast::Subquery& s) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::OrderBy> order_by, queries::read_query_order_by(p));
  queries::RowLimits limits;
  VANTREL_TRY(queries::read_row_limit_clauses(p, limits, queries::RowLimitPlace::AfterQuery));
  const bool any = order_by || limits.limit || limits.offset || limits.fetch;
  if (order_by) s.order_by = std::move(*order_by);
  if (limits.limit) s.limit = std::move(*limits.limit);
  if (limits.offset) s.offset = std::move(*limits.offset);
  if (limits.fetch) s.fetch = std::move(*limits.fetch);
  return any;
}

ParseResult<bool> read_limited_query_rest(Parser& p, Expression& query) {
  ast::Subquery limited;
  VANTREL_ASSIGN_OR_RETURN(const bool any, read_subquery_row_limits(p, limited));
  if (!any) return false;
  limited.this_ = std::move(query);
  limited.modifiers_inside = true;
  query = Expression::make(ExpressionKind::Subquery, std::move(limited));
  return true;
}

bool is_query_in_parentheses(const Expression& e) {
  const Expression* inner = &e;
  while (inner->is(ExpressionKind::Paren)) inner = &inner->as<ast::Paren>().this_;
  return inner->is(ExpressionKind::Subquery);
}

namespace queries {

namespace {

bool percent_marker(const Parser& p) {
  if (!p.check(T::Percent)) return false;
  return check_percent_marker(p);
}

// A number with nothing after it that could continue an operand or mark a
// percentage: the end, ";", ")", "," or OFFSET.
bool lone_number_count(const Parser& p) {
  if (!p.check(T::Number)) return false;
  const Token* next = p.peek(1);
  if (!next) return true;
  switch (next->token_type) {
    case T::Eof: case T::Semicolon: case T::RParen: case T::Comma: case T::Offset:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> row_limit_comments(const Parser& p, std::size_t keyword_at, const Expression& count,
                                            const Expression* offset, std::size_t comma_at, bool percent) {
  std::vector<std::string> comments = token_comments(p, p.tokens[keyword_at]).vec();
  append_unkept_comments(p, keyword_at, comments);
  // Inside an operand (after the "(" of PI( /* c */ )) no reader may have
  // taken them.
  if (offset != nullptr) {
    append_untaken_comments(p, keyword_at + 1, comma_at - 1, comments);
    append_unkept_comments(p, comma_at - 1, comments, offset);
    append_unkept_comments(p, comma_at, comments);
  }
  const std::size_t count_last = percent ? p.cursor - 2 : p.cursor - 1;
  append_untaken_comments(p, offset != nullptr ? comma_at + 1 : keyword_at + 1, count_last, comments);
  append_unkept_comments(p, count_last, comments, &count);
  if (percent) append_unkept_comments(p, comments);
  return comments;
}

ParseStatus read_row_limit_clauses(Parser& p, RowLimits& out, RowLimitPlace place) {
  if (p.check(T::Limit)) {
    std::vector<std::string> comments;
    bool taken = false;
    if (place == RowLimitPlace::Select && p.cursor > 0) comments = previous_token_trailing_comments(p, taken);
    if (taken) out.taken_from_clause = static_cast<std::uint32_t>(comments.size());
    const std::size_t limit_at = p.cursor++;
    const std::size_t after_limit = p.cursor;
    std::optional<Expression> count;
    bool percent = false;
    // The PERCENT form is tried by reading one operand and looking for the
    // marker after it; a lone number the clause ends after cannot take one,
    // so that trial (read, then thrown away) is skipped for the common
    // LIMIT n. A trial thrown away leaves the comments it took to the
    // reading after it.
    std::vector<std::uint8_t> taken_before_trial;
    const bool trial = !lone_number_count(p);
    const bool commented = trial && p.tokens.comment_entry_count() != 0;
    if (trial) {
      if (commented) [[unlikely]]
        taken_before_trial = p.trailing_taken;
      auto first = parse_unary(p);
      if (first.ok() && percent_marker(p)) {
        ++p.cursor;
        count = std::move(*first);
        percent = true;
      } else if (!first.ok()) {
        if (auto e = depth_failure_error(*p.guard)) return vantrel::make_err(std::move(*e));
      }
    }
    if (!count) {
      p.cursor = after_limit;
      if (commented) [[unlikely]]
        p.trailing_taken = std::move(taken_before_trial);
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      count = std::move(e);
      if (percent_marker(p)) {
        ++p.cursor;
        percent = true;
      }
    }
    ast::Limit l;
    std::size_t comma_at = 0;
    if (p.eat(T::Comma)) {
      comma_at = p.cursor - 1;
      VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
      ast::Offset o;
      o.this_ = std::move(*count);
      out.offset = std::move(o);
    } else {
      l.this_ = std::move(*count);
      l.percent = percent;
    }
    // Those before LIMIT and after it, after the offset and the comma of the
    // "offset, count" form, and after a count that keeps none of its own,
    // are written after the count with the clause's others.
    std::vector<std::string> more =
        comma_at != 0 ? row_limit_comments(p, limit_at, l.this_, &out.offset->this_, comma_at)
                      : row_limit_comments(p, limit_at, l.this_, nullptr, 0, percent);
    comments.insert(comments.end(), more.begin(), more.end());
    l.comments = std::move(comments);
    out.limit = std::move(l);
    if (p.check(T::With) && p.check_next(T::Ties))
      return vantrel::make_err(unsupported_syntax_error(p, "LIMIT ... WITH TIES"));
  }
  if (!out.offset && p.eat(T::Offset)) {
    const std::size_t offset_at = p.cursor - 1;
    ast::Offset o;
    VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
    // Written after the clause, as LIMIT's are, with those after ROWS.
    std::vector<std::string> comments = row_limit_comments(p, offset_at, o.this_);
    if (p.eat(T::Row) || p.eat(T::Rows)) {
      o.rows = true;
      for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
    }
    if (!comments.empty()) o.comments = std::move(comments);
    out.offset = std::move(o);
    if (!out.limit && p.eat(T::Limit)) {
      const std::size_t limit_at = p.cursor - 1;
      ast::Limit l;
      VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
      if (std::vector<std::string> after = row_limit_comments(p, limit_at, l.this_); !after.empty())
        l.comments = std::move(after);
      out.limit = std::move(l);
    }
  }
  if (place == RowLimitPlace::Select && out.limit && p.is(DialectType::ClickHouse) && p.check(T::By)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(auto by, parse_function_arguments(p));
    if (by.empty()) return vantrel::make_err(make_parse_error(p, "Expected expression after LIMIT BY"));
    out.limit_by = std::move(by);
    // A second LIMIT [o,] m limits the rows of the LIMIT ... BY query.
    if (p.eat(T::Limit)) {
      VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
      ast::Limit l;
      if (p.eat(T::Comma)) {
        VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
        ast::Offset o;
        o.this_ = std::move(first);
        out.outer_offset = std::move(o);
      } else {
        l.this_ = std::move(first);
      }
      out.outer_limit = std::move(l);
    }
  }
  if (p.eat(T::Fetch)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Fetch f, parse_fetch_clause(p));
    out.fetch = std::move(f);
  }
  return vantrel::ok_unit();
}

ParseResult<ast::Fetch> parse_fetch_clause(Parser& p) {
  const std::size_t fetch_at = p.cursor - 1;
  ast::Fetch f;
  if (p.eat(T::First)) {
    f.direction = "FIRST";
  } else if (p.eat(T::Next)) {
    f.direction = "NEXT";
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected FIRST or NEXT after FETCH"));
  }
  if (!p.check(T::Row) && !p.check(T::Rows)) {
    VANTREL_ASSIGN_OR_RETURN(Expression n, guarded_step(p, [&] { return parse_primary(p); }));
    f.count = std::move(n);
    if (p.eat(T::Percent)) f.percent = true;
  }
  if (p.eat(T::Row) || p.eat(T::Rows)) f.rows = true;
  if (match_plain_word(p, Word::Only) || p.eat(T::Only)) {
  } else if (p.check(T::With) && p.check_next(T::Ties)) {
    p.cursor += 2;
    f.with_ties = true;
  }
  // Those on the lines before FETCH, and after its words and a count that
  // keeps none of its own, are written after the clause, as a LIMIT's are.
  if (p.tokens.comment_entry_count() != 0) [[unlikely]] {
    std::vector<std::string> held = token_comments(p, p.tokens[fetch_at]).vec();
    append_untaken_comments(p, fetch_at, p.cursor, held);
    f.comments = std::move(held);
  }
  return f;
}

}  // namespace queries

}  // namespace varilex

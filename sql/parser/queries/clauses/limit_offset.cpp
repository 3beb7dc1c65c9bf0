// The row limits of a query: LIMIT (with PERCENT, the MySQL "offset, count"
// form and ClickHouse LIMIT ... BY), OFFSET [ROW|ROWS] and FETCH.
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_select.h"

namespace varilex {

ParseResult<std::optional<ast::Limit>> parse_limit_expression(Parser& p) {
  if (!p.eat(TokenType::Limit)) return std::optional<ast::Limit>{};
  ast::Limit l;
  VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
  return std::optional<ast::Limit>{std::move(l)};
}

ParseResult<std::optional<ast::Offset>> parse_offset_expression(Parser& p, bool rows_word) {
  if (!p.eat(TokenType::Offset)) return std::optional<ast::Offset>{};
  ast::Offset o;
  VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
  if (rows_word && (p.eat(TokenType::Row) || p.eat(TokenType::Rows))) o.rows = true;
  return std::optional<ast::Offset>{std::move(o)};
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

ParseStatus read_row_limit_clauses(Parser& p, RowLimits& out) {
  if (p.check(T::Limit)) {
    std::vector<std::string> comments;
    bool taken = false;
    if (p.cursor > 0) comments = previous_token_trailing_comments(p, taken);
    if (taken) out.taken_from_clause = static_cast<std::uint32_t>(comments.size());
    for (const auto& c : token_comments(p, *p.current())) comments.push_back(c);
    ++p.cursor;
    const std::size_t after_limit = p.cursor;
    std::optional<Expression> count;
    bool percent = false;
    // The PERCENT form is tried by reading one operand and looking for the
    // marker after it; a lone number the clause ends after cannot take one,
    // so that trial (read, then thrown away) is skipped for the common
    // LIMIT n.
    if (!lone_number_count(p)) {
      auto first = parse_unary(p);
      if (first.ok() && percent_marker(p)) {
        ++p.cursor;
        count = std::move(*first);
        percent = true;
      }
    }
    if (!count) {
      p.cursor = after_limit;
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      count = std::move(e);
      if (percent_marker(p)) {
        ++p.cursor;
        percent = true;
      }
    }
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
      ast::Limit l;
      l.this_ = std::move(second);
      l.comments = std::move(comments);
      out.limit = std::move(l);
      ast::Offset o;
      o.this_ = std::move(*count);
      out.offset = std::move(o);
    } else {
      ast::Limit l;
      l.this_ = std::move(*count);
      l.percent = percent;
      l.comments = std::move(comments);
      out.limit = std::move(l);
    }
    // Comments after LIMIT and after a count that keeps none of its own are
    // written after the count with the others.
    std::vector<std::string> more = token_trailing_comments(p, p.tokens[after_limit - 1]).vec();
    if (const auto& after = previous_token_trailing_comments(p); !after.empty() && !keeps_trailing(out.limit->this_, after))
      for (const auto& c : after) more.push_back(c);
    if (!more.empty()) {
      std::vector<std::string> all = out.limit->comments;
      for (auto& c : more) all.push_back(std::move(c));
      out.limit->comments = std::move(all);
    }
    if (p.check(T::With) && p.check_next(T::Ties))
      return vantrel::make_err(unsupported_syntax_error(p, "LIMIT ... WITH TIES"));
  }
  if (!out.offset && p.eat(T::Offset)) {
    const std::size_t after_offset = p.cursor;
    ast::Offset o;
    VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
    // Comments after OFFSET, after a count that keeps none of its own and
    // after ROWS are written after the clause, as LIMIT's are.
    std::vector<std::string> comments = token_trailing_comments(p, p.tokens[after_offset - 1]).vec();
    if (const auto& after = previous_token_trailing_comments(p); !after.empty() && !keeps_trailing(o.this_, after))
      for (const auto& c : after) comments.push_back(c);
    if (p.eat(T::Row) || p.eat(T::Rows)) {
      o.rows = true;
      for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
    }
    if (!comments.empty()) o.comments = std::move(comments);
    out.offset = std::move(o);
    if (!out.limit && p.eat(T::Limit)) {
      ast::Limit l;
      std::vector<std::string> after_limit = previous_token_trailing_comments(p);
      VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
      // As after a LIMIT before OFFSET: written after the count.
      if (const auto& after = previous_token_trailing_comments(p); !after.empty() && !keeps_trailing(l.this_, after))
        for (const auto& c : after) after_limit.push_back(c);
      if (!after_limit.empty()) l.comments = std::move(after_limit);
      out.limit = std::move(l);
    }
  }
  if (out.limit && p.is(DialectType::ClickHouse) && p.check(T::By)) {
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
  return vantrel::ok_unit();
}

ParseResult<ast::Fetch> parse_fetch_clause(Parser& p) {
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
  return f;
}

}  // namespace queries

}  // namespace varilex

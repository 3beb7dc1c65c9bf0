// The string aggregates GROUP_CONCAT, STRING_AGG and LISTAGG, and the
// collection calls ARRAY, LIST and MAP.
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_aggregate_functions.h"
#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"

namespace varilex {

using namespace calls_detail;

namespace {

// ORDER BY inside the parentheses, taken only when both words are there.
ParseResult<std::optional<std::vector<ast::Ordered>>> read_order_by_lookahead(Parser& p) {
  using Out = std::optional<std::vector<ast::Ordered>>;
  // Both tokens are tested before the cursor moves, so an ORDER without BY consumes nothing and
  // gives the empty optional. The caller then meets that ORDER at its next check.
  if (!(p.check(T::Order) && kind_at(p, 1) == T::By)) return Out{};
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(std::vector<ast::Ordered> items, parse_ordered_list(p));
  return Out{std::move(items)};
}

// The query of MAP(SELECT ...), LIST(SELECT ...) and ARRAY(SELECT ...).
ParseResult<Expression> read_query_argument(Parser& p) {
  // The callers only look at the SELECT or WITH and leave it unread, because the statement parser
  // has to start on it. The closing parenthesis of the call is consumed here too, so a caller must
  // not expect it again.
  VANTREL_ASSIGN_OR_RETURN(Expression q, parse_statement(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return q;
}

}  // namespace

// Starts just after the opening parenthesis and reads in a fixed order: DISTINCT, the values,
// ORDER BY, SEPARATOR, LIMIT, the closing parenthesis, FILTER. Clauses in another order, such as
// LIMIT before SEPARATOR, fail at the closing parenthesis.
ParseResult<Expression> parse_group_concat(Parser& p) {
  ast::GroupConcatFunc g;
  g.distinct = p.eat(T::Distinct);
  std::vector<Expression> values;
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  values.push_back(std::move(first));
  while (p.eat(T::Comma)) {
    // The comma is already consumed here, so a comma straight before SEPARATOR or ORDER ends the
    // list without an error: GROUP_CONCAT(a, SEPARATOR '-') has the single value a.
    if (p.check(T::Separator) || p.check(T::Order)) break;
    VANTREL_ASSIGN_OR_RETURN(Expression more, parse_expression_guarded(p));
    values.push_back(std::move(more));
  }
  if (values.size() == 1) {
    g.this_ = std::move(values[0]);
  } else if (values.size() == 2 && (p.is(DialectType::SQLite) || p.is(DialectType::DuckDB))) {
    // SQLite's and DuckDB's second argument is the separator (MySQL
    // concatenates its arguments).
    g.this_ = std::move(values[0]);
    // A SEPARATOR clause further on assigns the same field and would replace this value.
    g.separator = std::move(values[1]);
  } else {
    // The record holds one value, so several are folded into a call: GROUP_CONCAT(a, b, c)
    // aggregates CONCAT(a, b, c). Three or more values come here in SQLite and DuckDB as well,
    // since only a list of exactly two has a separator there.
    g.this_ = plain_function_node("CONCAT", std::move(values));
  }
  VANTREL_ASSIGN_OR_RETURN(g.order_by, read_order_by_lookahead(p));
  if (p.eat(T::Separator)) {
    VANTREL_ASSIGN_OR_RETURN(g.separator, parse_expression_guarded(p));
  }
  if (p.eat(T::Limit)) {
    VANTREL_ASSIGN_OR_RETURN(g.limit, parse_expression_guarded(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // FILTER stands outside the parentheses, so it can be read only after the closing one. Without a
  // FILTER the field stays empty.
  VANTREL_ASSIGN_OR_RETURN(g.filter, parse_filter_clause(p));
  return Expression::make(K::GroupConcat, std::move(g));
}

// Takes one value and at most one separator, where parse_group_concat gathers a list. A second
// comma is left unread, so STRING_AGG(a, b, c) fails at the closing parenthesis.
ParseResult<Expression> parse_string_agg(Parser& p) {
  ast::StringAggFunc s;
  s.distinct = p.eat(T::Distinct);
  VANTREL_ASSIGN_OR_RETURN(s.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(s.separator, parse_expression_guarded(p));
  }
  VANTREL_ASSIGN_OR_RETURN(s.order_by, read_order_by_lookahead(p));
  if (p.eat(T::Limit)) {
    VANTREL_ASSIGN_OR_RETURN(s.limit, parse_expression_guarded(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_ASSIGN_OR_RETURN(s.filter, parse_filter_clause(p));
  return Expression::make(K::StringAgg, std::move(s));
}

// Stops right after the closing parenthesis. Unlike the two readers above it takes no ORDER BY
// inside the parentheses and no FILTER after them, so whatever follows the call is left for the
// caller.
ParseResult<Expression> parse_listagg(Parser& p) {
  ast::ListAggFunc l;
  l.distinct = p.eat(T::Distinct);
  VANTREL_ASSIGN_OR_RETURN(l.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(l.separator, parse_expression_guarded(p));
  }
  // OVERFLOW, ERROR, WITHOUT and COUNT are matched as plain words, while ON, TRUNCATE and WITH
  // have token kinds of their own; hence the two styles of test in this block.
  if (p.eat(T::On) && check_plain_word(p, Word::Overflow)) {
    ++p.cursor;
    if (match_plain_word(p, Word::Error)) {
      l.on_overflow = ast::ListAggOverflow(ast::ListAggOverflow::Tag::Error);
    } else if (p.eat(T::Truncate)) {
      ast::ListAggOverflow::Truncate t;
      // Only a string token starts a filler. In TRUNCATE WITHOUT COUNT the filler stays unset, and
      // WITHOUT is still there for the test below.
      if (p.check(T::String)) {
        VANTREL_ASSIGN_OR_RETURN(t.filler, parse_expression_guarded(p));
      }
      if (p.eat(T::With)) {
        t.with_count = true;
        if (check_plain_word(p, Word::Count)) ++p.cursor;
      } else if (match_plain_word(p, Word::Without)) {
        if (check_plain_word(p, Word::Count)) ++p.cursor;
        t.with_count = false;
      } else {
        // With neither WITH nor WITHOUT the count is on, so ON OVERFLOW TRUNCATE '...' gives the
        // same record as ON OVERFLOW TRUNCATE '...' WITH COUNT.
        t.with_count = true;
      }
      l.on_overflow = ast::ListAggOverflow(std::move(t));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::ListAgg, std::move(l));
}

// The query form belongs to Materialize alone and becomes a ToMap node. It returns at once because
// read_query_argument has already taken the closing parenthesis; every other call keeps its name
// in a plain function node.
ParseResult<Expression> parse_map_call(Parser& p, std::string_view name) {
  if (p.is(DialectType::Materialize) && p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression q, read_query_argument(p));
    return Expression::make(K::ToMap, ast::ToMap{std::move(q)});
  }
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(name, std::move(args));
}

// Gives one of three nodes: a List around Materialize's query, an AggregateFunction, or a plain
// function. The choice between the last two has to wait until the whole call is read, so the parts
// are gathered in the aggregate record first.
ParseResult<Expression> parse_list_call(Parser& p, std::string_view name) {
  if (p.is(DialectType::Materialize) && p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression q, read_query_argument(p));
    ast::List l;
    l.expressions.push_back(std::move(q));
    return Expression::make(K::List, std::move(l));
  }
  ast::AggregateFunction f;
  f.name = std::string(name);
  f.distinct = p.eat(T::Distinct);
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(f.args, parse_call_argument_items(p));
  }
  // Remembers that DISTINCT, ORDER BY or LIMIT was written. The plain function node is built from
  // the name and arguments alone, so those parts would be lost if such a call ended up there.
  bool aggregate_syntax = f.distinct;
  if (p.eat(T::Order)) {
    // ORDER is already consumed, so BY is required here, whereas read_order_by_lookahead leaves a
    // lone ORDER in place.
    VANTREL_TRY(expect_kind(p, T::By));
    VANTREL_ASSIGN_OR_RETURN(f.order_by, parse_ordered_list(p));
    aggregate_syntax = true;
  }
  if (p.eat(T::Limit)) {
    VANTREL_ASSIGN_OR_RETURN(f.limit, parse_expression_guarded(p));
    aggregate_syntax = true;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_ASSIGN_OR_RETURN(f.filter, parse_filter_clause(p));
  // LIST(x) is an aggregate in DuckDB and a plain function elsewhere; LIST(DISTINCT x) or LIST(x)
  // FILTER (...) is an aggregate in every dialect.
  if (f.filter || aggregate_syntax || p.is(DialectType::DuckDB))
    return Expression::make(K::AggregateFunction, std::move(f));
  return plain_function_node(name, std::move(f.args));
}

// Each form ends as a plain function node under the given name: a query, parenthesised or not, is
// its single argument, and an element list gives one argument per item.
ParseResult<Expression> parse_array_call(Parser& p, std::string_view name) {
  if (p.at_end()) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_call_argument_items(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return plain_function_node(name, std::move(args));
  }
  // The call's own parenthesis is already behind the cursor, so this one opens the first argument.
  // ARRAY((SELECT 1)) enters here, while ARRAY((1 + 2), 3) goes on to the element list because
  // neither SELECT nor WITH follows.
  if (p.check(T::LParen) && (kind_at(p, 1) == T::Select || kind_at(p, 1) == T::With)) {
    ++p.cursor;
    ast::Subquery s;
    VANTREL_ASSIGN_OR_RETURN(s.this_, parse_statement(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Works on the record itself, so it must run before s is moved into its node. When it reports
    // true, the set operation step below is skipped.
    VANTREL_ASSIGN_OR_RETURN(const bool limited, read_subquery_row_limits(p, s));
    const bool bare = !limited;
    Expression q = Expression::make(K::Subquery, std::move(s));
    // A parenthesised query may be the first operand of a set operation.
    if (bare) {
      VANTREL_ASSIGN_OR_RETURN(q, parse_set_operations(p, std::move(q)));
    }
    // This closes the call; the parenthesis expected earlier closed the query.
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(q));
    return plain_function_node(name, std::move(args));
  }
  // A query argument may open with its own WITH clause.
  if (p.check(T::Select) || p.check(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(Expression q, read_query_argument(p));
    std::vector<Expression> args;
    args.push_back(std::move(q));
    return plain_function_node(name, std::move(args));
  }
  if (p.eat(T::RParen)) return plain_function_node(name, {});
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_call_argument_items(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(name, std::move(args));
}

}  // namespace varilex

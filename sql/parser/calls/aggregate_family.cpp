// The aggregate family: COUNT, the typed aggregates (SUM, AVG, ..., with
// DISTINCT, NULL treatment, HAVING MAX/MIN, ORDER BY and LIMIT inside the
// parentheses and FILTER after them), the hand-off of the string aggregates
// and collection calls, and COUNT_IF.
#include <algorithm>
#include <array>
#include <utility>

#include "sql/parser/calls/calls_internal.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace calls_detail;

namespace {

using NameKind = std::pair<std::string_view, K>;

// Sorted by canonical name: the aggregates with an AggFunc node.
constexpr std::array<NameKind, 24> kTypedAggregates = {{
    {"ANY_VALUE", K::AnyValue},
    {"APPROX_COUNT_DISTINCT", K::ApproxCountDistinct},
    {"APPROX_DISTINCT", K::ApproxDistinct},
    {"ARRAY_AGG", K::ArrayAgg},
    {"ARRAY_CONCAT_AGG", K::ArrayConcatAgg},
    {"AVG", K::Avg},
    {"BIT_AND", K::BitwiseAndAgg},
    {"BIT_OR", K::BitwiseOrAgg},
    {"BIT_XOR", K::BitwiseXorAgg},
    {"BOOL_AND", K::LogicalAnd},
    {"BOOL_OR", K::LogicalOr},
    {"FIRST", K::First},
    {"LAST", K::Last},
    {"MAX", K::Max},
    {"MEDIAN", K::Median},
    {"MIN", K::Min},
    {"MODE", K::Mode},
    {"STDDEV", K::Stddev},
    {"STDDEV_POP", K::StddevPop},
    {"STDDEV_SAMP", K::StddevSamp},
    {"SUM", K::Sum},
    {"VARIANCE", K::Variance},
    {"VAR_POP", K::VarPop},
    {"VAR_SAMP", K::VarSamp},
}};

// Binary search, so the table must stay in byte order, where "_" sorts after the capital letters:
// VARIANCE comes before VAR_POP. An entry out of place could be missed without any error. The
// match is case-sensitive, so the caller passes the upper-case canonical name.
std::optional<K> typed_aggregate_kind(std::string_view canonical) {
  auto it = std::lower_bound(kTypedAggregates.begin(), kTypedAggregates.end(), canonical,
                             [](const NameKind& e, std::string_view n) { return e.first < n; });
  // lower_bound gives the first entry not less than the name, which need not be equal: "MAXX"
  // lands on MEDIAN and must yield nullopt.
  if (it == kTypedAggregates.end() || it->first != canonical) return std::nullopt;
  return it->second;
}

Expression make_alias(Expression value, const OwnedToken& name) {
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = identifier_from_token(name, false);
  return Expression::make(K::Alias, std::move(a));
}

// Entered with the cursor just after "(". One argument, a star or nothing fills the CountFunc;
// several arguments without DISTINCT leave by their own returns, which is why that branch reads
// its own ")".
ParseResult<Expression> parse_count(Parser& p, const CallName& n) {
  // The name and "(" are the two tokens before the cursor. The position is taken now because the
  // span needs it once the cursor has moved on; the test keeps the unsigned subtraction from
  // wrapping.
  const std::size_t name_at = p.cursor >= 2 ? p.cursor - 2 : 0;
  // Filled in the node's own block, so the record is never moved (a COUNT
  // of several arguments drops it for a plain call).
  Expression node = Expression::make_default<ast::CountFunc>(K::Count);
  ast::CountFunc& c = node.as<ast::CountFunc>();
  // COUNT() leaves both this_ and star unset. The ")" is only looked at here, since the shared
  // tail below consumes it.
  if (p.check(T::RParen)) {
  } else if (p.eat(T::Star)) {
    c.star = true;
  } else if (p.eat(T::All)) {
    // ALL is consumed but no field records it, so COUNT(ALL x) holds the same argument as
    // COUNT(x).
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_expression_guarded(p));
  } else if (p.eat(T::Distinct)) {
    c.distinct = true;
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, parse_comma_separated_expressions(p));
    if (items.size() == 1) {
      // COUNT(DISTINCT (a, b)) counts one row value, rows with a NULL field
      // among them: kept apart from COUNT(DISTINCT a, b), whose Tuple skips
      // those rows.
      if (items[0].is(K::Tuple)) {
        ast::Paren row;
        row.this_ = std::move(items[0]);
        items[0] = Expression::make(K::Paren, std::move(row));
      }
      c.this_ = std::move(items[0]);
    } else {
      c.this_ = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
    }
  } else {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    // Only the first argument can take an alias here; those after a comma go straight to the
    // expression reader.
    if (p.is(DialectType::ClickHouse) && p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier alias, parse_identifier(p));
      ast::Alias a;
      a.this_ = std::move(e);
      a.alias = std::move(alias);
      e = Expression::make(K::Alias, std::move(a));
    }
    if (p.eat(T::Comma)) {
      std::vector<Expression> args;
      args.push_back(std::move(e));
      do {
        VANTREL_ASSIGN_OR_RETURN(Expression more, parse_expression_guarded(p));
        args.push_back(std::move(more));
      } while (p.eat(T::Comma));
      VANTREL_TRY(expect_kind(p, T::RParen));
      // Outside Snowflake a FILTER is not read at this point: the cursor stays right after ")" and
      // the caller gets a plain call.
      if (!p.is(DialectType::Snowflake)) return plain_function_node(n.name, std::move(args));
      ast::AggregateFunction f;
      f.name = std::string(n.name);
      f.args = std::move(args);
      VANTREL_ASSIGN_OR_RETURN(f.filter, parse_filter_clause(p));
      return Expression::make(K::AggregateFunction, std::move(f));
    }
    c.this_ = std::move(e);
  }
  c.ignore_nulls = read_inner_null_treatment(p);
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_ASSIGN_OR_RETURN(c.filter, parse_filter_clause(p));
  // The treatment inside the parentheses wins. The one after the call is tried only if the field
  // still tests false, and only after FILTER, so FILTER has to come first in the text.
  if (!c.ignore_nulls) c.ignore_nulls = read_outer_null_treatment(p);
  // Computed after the trailing clauses, so that the previous token is the last one of the call, a
  // FILTER or outer null treatment included.
  c.span = Span::covering(p.tokens[name_at].span, previous_token(p).span);
  c.original_name = std::string(n.name);
  return node;
}

// Entered just after "(". The number of arguments picks the node: one gives an AggFunc of the
// given kind, none is an error except for MODE and in ClickHouse, and several mostly fall back to
// a call kept by name.
ParseResult<Expression> parse_typed_aggregate(Parser& p, const CallName& n, K kind) {
  // The record is made where a form needs it: the one-argument form, nearly
  // every call, fills its node in place and builds no other.
  bool distinct = false;
  // ALL is dropped as the default. Once it is eaten DISTINCT is no longer looked for, so the two
  // cannot be combined.
  if (!p.eat(T::All)) distinct = p.eat(T::Distinct);

  if (p.check(T::RParen)) {
    ++p.cursor;
    // Read before the branches below, since both the MODE and the ClickHouse results have to carry
    // it.
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> filter, parse_filter_clause(p));
    if (n.upper == "MODE") {
      ast::AggFunc a;
      a.distinct = distinct;
      // MODE() has no argument to store, so an empty Null expression takes the place of this_.
      a.this_ = Expression::empty(K::Null);
      a.filter = std::move(filter);
      a.name = std::string(n.name);
      return Expression::make(K::Mode, std::move(a));
    }
    if (p.is(DialectType::ClickHouse)) {
      // DISTINCT and FILTER stay with the call: a Function has no FILTER slot.
      if (filter) {
        ast::AggregateFunction f;
        f.name = std::string(n.name);
        f.distinct = distinct;
        f.filter = std::move(filter);
        return Expression::make(K::AggregateFunction, std::move(f));
      }
      ast::Function f;
      f.name = std::string(n.name);
      f.distinct = distinct;
      return Expression::make(K::Function, std::move(f));
    }
    return vantrel::make_err(make_parse_error_owned(p, std::string(n.upper) + " cannot have zero arguments"));
  }

  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  first = parse_alias_after_as(p, std::move(first));

  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
    const bool first_last_any = n.upper == "FIRST" || n.upper == "LAST" || n.upper == "ANY_VALUE";
    // FIRST(x, TRUE) becomes FIRST of x with ignore_nulls set, and the TRUE itself is not kept.
    // The ")" must follow at once: FIRST(x, TRUE, y) stays an ordinary call with three arguments.
    if (first_last_any && is_true_literal(second) && p.check(T::RParen)) {
      ++p.cursor;
      ast::AggFunc a;
      a.distinct = distinct;
      VANTREL_ASSIGN_OR_RETURN(a.filter, parse_filter_clause(p));
      a.this_ = std::move(first);
      a.ignore_nulls = true;
      a.name = std::string(n.name);
      return Expression::make(kind, std::move(a));
    }
    std::vector<Expression> args;
    args.push_back(std::move(first));
    args.push_back(std::move(second));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression more, parse_expression_guarded(p));
      args.push_back(std::move(more));
    }
    // Two-argument MIN and MAX need AggregateFunction for their ORDER BY and FILTER. With three
    // arguments even DuckDB takes the plain Function below.
    if (p.is(DialectType::DuckDB) && (n.canonical == "MIN" || n.canonical == "MAX") && args.size() == 2) {
      ast::AggregateFunction f;
      if (p.check(T::Order) && kind_at(p, 1) == T::By) {
        p.cursor += 2;
        VANTREL_ASSIGN_OR_RETURN(f.order_by, parse_ordered_list(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      VANTREL_ASSIGN_OR_RETURN(f.filter, parse_filter_clause(p));
      f.name = std::string(n.name);
      f.args = std::move(args);
      f.distinct = distinct;
      return Expression::make(K::AggregateFunction, std::move(f));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Function f;
    f.name = std::string(n.name);
    f.args = std::move(args);
    f.distinct = distinct;
    return Expression::make(K::Function, std::move(f));
  }

  // The one-argument form, the common one: the record is filled in the
  // node's own block, so it is never moved.
  Expression node = Expression::make_default<ast::AggFunc>(kind);
  ast::AggFunc& agg = node.as<ast::AggFunc>();
  agg.distinct = distinct;
  agg.this_ = std::move(first);
  // From here the clauses are optional but their order is fixed: null treatment, HAVING, ORDER BY,
  // LIMIT. One written out of turn is left over for the ")" check, which then fails.
  agg.ignore_nulls = read_inner_null_treatment(p);
  if (p.eat(T::Having)) {
    bool max = false;
    if (check_word(p, Word::Max)) {
      max = true;
    } else if (!check_word(p, Word::Min)) {
      return vantrel::make_err(make_parse_error(p, "Expected MAX or MIN after HAVING in aggregate"));
    }
    // Both word tests only look, so this one step consumes whichever of MAX or MIN was found.
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression bound, parse_expression_guarded(p));
    // The flag is true for MAX: ANY_VALUE(x HAVING MAX y) stores {y, true}, and HAVING MIN y
    // stores {y, false}.
    agg.having_max = std::make_pair(std::move(bound), max);
  }
  // Both words are checked before either is consumed, so an ORDER without BY stays in place for
  // the ")" check to reject.
  if (p.check(T::Order) && kind_at(p, 1) == T::By) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(agg.order_by, parse_ordered_list(p));
  }
  if (p.eat(T::Limit)) {
    VANTREL_ASSIGN_OR_RETURN(Expression limit, parse_expression_guarded(p));
    // LIMIT 2, 5 is kept as the Tuple (2, 5) in written order; which number is the offset is not
    // settled here.
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
      std::vector<Expression> pair;
      pair.push_back(std::move(limit));
      pair.push_back(std::move(second));
      limit = Expression::make(K::Tuple, ast::Tuple{std::move(pair)});
    }
    agg.limit = std::move(limit);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_ASSIGN_OR_RETURN(agg.filter, parse_filter_clause(p));
  if (!agg.ignore_nulls) agg.ignore_nulls = read_outer_null_treatment(p);
  // The name as passed in n.name is stored, not the canonical one that chose the kind.
  agg.name = std::string(n.name);
  return node;
}

// ClickHouse: "AS name" on a countIf argument when a comma or ")" follows.
Expression count_if_alias(Parser& p, Expression value) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::As)) return value;
  const Token* name = p.peek(1);
  const T after = kind_at(p, 2);
  // Looking one token past the name keeps this from taking an AS that is followed by anything
  // longer than a single name.
  if (!name || name->token_type == T::Eof || (after != T::Comma && after != T::RParen)) return value;
  // token_can_be_identifier looks at the cursor, so the cursor has to stand on the name for the
  // test. If the test fails it goes back to AS and the value is returned unchanged.
  ++p.cursor;
  const bool name_like = is_name_token(name->token_type) || token_can_be_identifier(p);
  if (!name_like) {
    --p.cursor;
    return value;
  }
  ++p.cursor;
  return make_alias(std::move(value), owned_token(p, *name));
}

}  // namespace

// Dispatches on the canonical name, while n carries the other spellings along for the nodes. Each
// reader starts just after "(" and consumes the closing parenthesis itself.
ParseResult<Expression> parse_aggregate_family(Parser& p, const CallName& n) {
  const std::string_view c = n.canonical;
  // SUM, MAX, MIN and AVG, the most common, are none of the forms below
  // and go to the typed reader without the search of the typed table.
  if (c.size() == 3) {
    if (c == "SUM") return parse_typed_aggregate(p, n, K::Sum);
    if (c == "MAX") return parse_typed_aggregate(p, n, K::Max);
    if (c == "MIN") return parse_typed_aggregate(p, n, K::Min);
    if (c == "AVG") return parse_typed_aggregate(p, n, K::Avg);
  }
  if (c == "COUNT") return parse_count(p, n);
  if (c == "GROUP_CONCAT") return parse_group_concat(p);
  if (c == "STRING_AGG") return parse_string_agg(p);
  if (c == "LISTAGG") return parse_listagg(p);
  if (c == "ARRAY") return parse_array_call(p, n.name);
  if (c == "LIST") return parse_list_call(p, n.name);
  // MAP also has three letters, but matches nothing in the short block above and falls through to
  // here.
  if (c == "MAP") return parse_map_call(p, n.name);
  if (auto kind = typed_aggregate_kind(c)) return parse_typed_aggregate(p, n, *kind);
  // Reached only if the caller sends a name that is neither tested above nor in the table: a
  // broken precondition, not a mistake in the SQL.
  vantrel::internal_failure("aggregate family entered for a name outside it");
}

// A single argument gives a CountIf node with DISTINCT and FILTER. Only ClickHouse accepts more;
// in other dialects a comma fails the ")" check.
ParseResult<Expression> parse_count_if(Parser& p, const CallName& n) {
  const bool distinct = p.eat(T::Distinct);
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  first = count_if_alias(p, std::move(first));
  if (p.is(DialectType::ClickHouse) && p.eat(T::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(first));
    VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
    // The first two arguments may carry an alias; the loop below reads the rest as bare
    // expressions.
    args.push_back(count_if_alias(p, std::move(second)));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression more, parse_expression_guarded(p));
      args.push_back(std::move(more));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Checked after the list and its ")" have been read, so a malformed list reports its own error
    // first.
    if (distinct) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: DISTINCT in countIf with several arguments"));
    ast::CombinedAggFunc f;
    ast::Identifier id;
    // The name is fixed here, so the spelling in n.name is not kept, unlike in the one-argument
    // form.
    id.name = "countIf";
    f.this_ = Expression::make(K::Identifier, std::move(id));
    f.expressions = std::move(args);
    return Expression::make(K::CombinedAggFunc, std::move(f));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::AggFunc a;
  a.this_ = std::move(first);
  a.distinct = distinct;
  VANTREL_ASSIGN_OR_RETURN(a.filter, parse_filter_clause(p));
  a.name = std::string(n.name);
  return Expression::make(K::CountIf, std::move(a));
}

}  // namespace varilex

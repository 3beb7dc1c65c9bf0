// ClickHouse call forms outside the name dispatch: OVERLAY in its keyword
// and comma forms, and the parametric call name(parameters)(arguments).
#include "sql/ast/wrappers.h"
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_string_functions.h"

namespace varilex {

using namespace calls_detail;

namespace {

// Leaves `args` as it is when no comma is current; the caller still has to read FROM or the
// closing ")".
ParseStatus append_comma_operands(Parser& p, std::vector<Expression>& args) {
  while (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    args.push_back(std::move(e));
  }
  return vantrel::Unit{};
}

// The operand after FROM and, after FOR, the length.
ParseStatus append_from_for(Parser& p, std::vector<Expression>& args) {
  // The caller has already consumed FROM, so this appends one operand, or two when FOR follows;
  // the size of `args` later tells the two cases apart.
  VANTREL_ASSIGN_OR_RETURN(Expression from, parse_expression_guarded(p));
  args.push_back(std::move(from));
  if (p.eat(T::For)) {
    VANTREL_ASSIGN_OR_RETURN(Expression length, parse_expression_guarded(p));
    args.push_back(std::move(length));
  }
  return vantrel::Unit{};
}

}  // namespace

// Operands are gathered by position in `args` whichever separator was written, so the keyword and
// comma forms share one list. The cursor starts after "(", and every successful path consumes the
// ")".
ParseResult<Expression> parse_clickhouse_overlay_call_quoted(Parser& p, std::string name, std::string upper_name,
                                                             bool quoted) {
  if (p.eat(T::RParen)) return plain_function_node(name, {}, quoted);
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression s, parse_expression_guarded(p));
  args.push_back(std::move(s));
  if (p.eat(T::Placing)) {
    VANTREL_ASSIGN_OR_RETURN(Expression r, parse_expression_guarded(p));
    args.push_back(std::move(r));
    if (p.eat(T::From)) {
      VANTREL_TRY(append_from_for(p, args));
      VANTREL_TRY(expect_kind(p, T::RParen));
      // Only the name OVERLAY gets the typed node; any other name stays a plain call, its keywords
      // reduced to argument order.
      if (upper_name != "OVERLAY") return plain_function_node(name, std::move(args), quoted);
      ast::OverlayFunc o;
      o.this_ = std::move(args[0]);
      o.replacement = std::move(args[1]);
      o.from = std::move(args[2]);
      // OVERLAY(s PLACING r FROM 2 FOR 3) gives four args, the last being the length; without FOR
      // there are three and the length stays unset.
      if (args.size() == 4) o.length = std::move(args[3]);
      return Expression::make(K::Overlay, std::move(o));
    }
    VANTREL_TRY(append_comma_operands(p, args));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return plain_function_node(name, std::move(args), quoted);
  }
  VANTREL_TRY(append_comma_operands(p, args));
  // FROM may also end a comma list: (s, r FROM 2 FOR 3) yields the same four arguments as (s, r,
  // 2, 3).
  if (p.eat(T::From)) VANTREL_TRY(append_from_for(p, args));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(name, std::move(args), quoted);
}

ParseResult<Expression> parse_clickhouse_overlay_call(Parser& p, std::string name, std::string upper_name) {
  return parse_clickhouse_overlay_call_quoted(p, std::move(name), std::move(upper_name), false);
}

// Turns an already parsed call into the parameter half of a parametric one when a second "("
// follows: quantile(0.5)(x) ends with params [0.5] and expressions [x]. Otherwise the call is
// handed back with that "(" unread.
ParseResult<Expression> parse_aggregate_arguments(Parser& p, Expression call) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::LParen)) return call;
  // The comments after the name or the parameters' ")" (on the call's
  // wrapper, or the plain call's own) follow the parametric call.
  std::vector<std::string> after_call;
  if (call.is(K::Annotated) && call.as<ast::Annotated>().leading_comments.empty()) {
    const ast::Annotated& a = call.as<ast::Annotated>();
    if (a.this_.is(K::Function) || a.this_.is(K::AggregateFunction)) {
      after_call = a.trailing_comments.copy();
      // The inner node lives inside `call`, so it is moved to a local before `call` is
      // overwritten.
      Expression inner = std::move(call.as<ast::Annotated>().this_);
      call = std::move(inner);
    }
  }
  auto keep_after_call = [&after_call](Expression e) {
    if (!after_call.empty()) {
      // Inserted at the front, so these comments come before any the node already carries.
      auto& kept = ast::wrapper_comments(e).edit();
      kept.insert(kept.begin(), after_call.begin(), after_call.end());
    }
    return e;
  };
  std::string name;
  std::vector<Expression> params;
  bool quoted = false;
  bool distinct = false;
  if (call.is(K::Function)) {
    auto& f = call.as<ast::Function>();
    const auto& own = f.trailing_comments.vec();
    // The call's own comments stand closer to it than the wrapper's, hence they go first.
    after_call.insert(after_call.begin(), own.begin(), own.end());
    name = std::move(f.name);
    params = std::move(f.args);
    quoted = f.quoted;
    distinct = f.distinct;
  } else if (call.is(K::AggregateFunction)) {
    // Its record has no place for those after its ")".
    append_unkept_comments(p, after_call, &call);
    auto& f = call.as<ast::AggregateFunction>();
    // Tested before anything is moved out, so the aggregate goes back whole, with its comments
    // restored; the node built below is given only a name, parameters and arguments.
    if (f.filter || !f.order_by.empty() || f.limit || f.ignore_nulls) return keep_after_call(std::move(call));
    name = std::move(f.name);
    params = std::move(f.args);
    distinct = f.distinct;
  } else {
    return keep_after_call(std::move(call));
  }
  // The parametric node has no DISTINCT; refuse it rather than drop it.
  if (distinct) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: DISTINCT in a parametric call"));
  // Steps over the "(" that the first check found; nothing has moved the cursor since.
  ++p.cursor;
  if (p.check(T::Distinct))
    return vantrel::make_err(make_parse_error(p, "Unsupported syntax: DISTINCT in a parametric call"));
  ast::CombinedParameterizedAgg agg;
  // An empty second list is accepted: name(1)() gives no expressions.
  VANTREL_ASSIGN_OR_RETURN(agg.expressions, parse_call_argument_items(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::Identifier id;
  id.name = std::move(name);
  id.quoted = quoted;
  agg.this_ = identifier_node(std::move(id));
  agg.params = std::move(params);
  return keep_after_call(Expression::make(K::CombinedParameterizedAgg, std::move(agg)));
}

}  // namespace varilex

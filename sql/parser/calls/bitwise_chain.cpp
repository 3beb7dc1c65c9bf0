// ClickHouse bitwise calls nested directly in one another, as in
// bitAnd(bitOr(a, b), bitShiftLeft(c, 2)), read with a stack of open calls so
// that a deep nest uses neither the native stack nor the depth budget.
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/function_names.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex {

using namespace calls_detail;

namespace {

struct CallChainFrame {
  std::string name;
  std::vector<Expression> args;
  bool quoted = false;
  std::size_t start = 0;  // cursor at the name of an inner call
};

Expression finish(CallChainFrame frame) {
  return plain_function_node(frame.name, std::move(frame.args), frame.quoted);
}

// An inner call stands alone as an argument when "," or ")" follows it.
bool ends_argument(const Parser& p) { return p.check(T::Comma) || p.check(T::RParen); }

// Closes the innermost call (its ")" read). When the call is only the start
// of a longer argument of the call around it, that argument is read again as
// a whole.
ParseResult<Expression> close_innermost(Parser& p, std::vector<CallChainFrame>& stack) {
  const std::size_t start = stack.back().start;
  Expression done = finish(std::move(stack.back()));
  stack.pop_back();
  if (stack.empty() || ends_argument(p)) return done;
  p.cursor = start;
  return parse_function_argument(p);
}

}  // namespace

ParseResult<Expression> parse_bitwise_call_chain(Parser& p, std::string name, bool quoted) {
  std::vector<CallChainFrame> stack;
  stack.push_back(CallChainFrame{std::move(name), {}, quoted, 0});
  while (true) {
    // One argument position of the innermost open call.
    std::optional<Expression> pending;
    if (is_name_token(kind_at(p))) {
      const std::size_t mark = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, expect_identifier_or_number(p));
      if (p.check(T::LParen) && is_bitwise_chain_function(function_alias_target(ascii_upper(id.name)))) {
        ++p.cursor;
        stack.push_back(CallChainFrame{std::move(id.name), {}, id.quoted, mark});
        continue;
      }
      p.cursor = mark;
    }
    if (p.eat(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression done, close_innermost(p, stack));
      if (stack.empty()) return done;
      pending = std::move(done);
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_function_argument(p));
      pending = std::move(arg);
    }
    // Append, then close every call that ends here.
    while (true) {
      stack.back().args.push_back(std::move(*pending));
      if (p.eat(T::Comma)) break;
      VANTREL_TRY(expect_kind(p, T::RParen));
      VANTREL_ASSIGN_OR_RETURN(Expression done, close_innermost(p, stack));
      if (stack.empty()) return done;
      pending = std::move(done);
    }
  }
}

}  // namespace varilex

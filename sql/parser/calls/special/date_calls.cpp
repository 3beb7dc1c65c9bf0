// Date calls whose date-part argument or argument order differs between
// dialects: DATEADD, DATEDIFF, DATE_PART, LAST_DAY, the FROM_PARTS names and
// EXTRACT.
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_date_numeric_functions.h"
#include "sql/ast/generated/records_intervals.h"

namespace varilex::special_detail {

namespace {

bool is_plain_word(T t) { return t == T::Identifier || t == T::Var; }

}  // namespace

ParseResult<Expression> parse_dateadd(Parser& p, const CallName& n) {
  CallComments comments;
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p, comments));
  args.push_back(std::move(first));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression second, read_aliased_operand(p, comments));
  args.push_back(std::move(second));
  if (!p.eat(T::Comma)) {
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression third, read_aliased_operand(p, comments));
  args.push_back(std::move(third));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (p.is(DialectType::Snowflake) && interval_unit_of_name(args[0])) args[0] = bare_name_to_var(std::move(args[0]));
  rewrite_date_part_arguments(p.dialect(), n.written, args);
  return comments.after(plain_function_node(n.written, std::move(args)));
}

ParseResult<Expression> parse_datediff(Parser& p, const CallName& n) {
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p));
  args.push_back(std::move(first));
  VANTREL_TRY(expect_kind(p, T::Comma));
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_aliased_operand(p));
    args.push_back(std::move(e));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (p.is(DialectType::Snowflake) && args.size() == 3) {
    if (auto unit = interval_unit_of_name(args[0])) {
      ast::DateDiffFunc d;
      d.this_ = std::move(args[2]);
      d.expression = std::move(args[1]);
      d.unit = *unit;
      return Expression::make(K::DateDiff, std::move(d));
    }
  }
  rewrite_date_part_arguments(p.dialect(), n.written, args);
  return plain_function_node(n.written, std::move(args));
}

ParseResult<Expression> parse_date_part(Parser& p, const CallName&) {
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression part, read_operand(p));
  if (p.is(DialectType::TSQL) || p.is(DialectType::Fabric)) part = normalize_tsql_date_part(std::move(part));
  if (!p.eat(T::Comma) && !p.eat(T::From))
    return vantrel::make_err(make_parse_error(p, "Expected FROM or comma in DATE_PART"));
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (p.is(DialectType::Snowflake) && date_time_field_of_name(part)) part = bare_name_to_var(std::move(part));
  args.push_back(std::move(part));
  args.push_back(std::move(value));
  rewrite_date_part_arguments(p.dialect(), "DATE_PART", args);
  return plain_function_node("DATE_PART", std::move(args));
}

ParseResult<Expression> parse_last_day(Parser& p, const CallName&) {
  ast::LastDayFunc d;
  VANTREL_ASSIGN_OR_RETURN(d.this_, read_operand(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(ast::DateTimeField unit, parse_date_time_field(p));
    d.unit = std::move(unit);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::LastDay, std::move(d));
}

ParseResult<Expression> parse_from_parts(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(n.written, std::move(args));
}

ParseResult<Expression> parse_extract(Parser& p, const CallName& n) {
  // ClickHouse extract(haystack, pattern) and the like: a plain call when the
  // first token is a word or literal that continues like an argument list.
  // AS there is an argument's alias (written back from extract(a b)); no
  // field is ever followed by it.
  if (p.is(DialectType::ClickHouse) && p.current()) {
    const T first = current_token_or_last(p).token_type;
    const bool qualifies = is_plain_word(first) || token_type_can_be_identifier(first) || first == T::String ||
                           first == T::Number;
    const Token* next = p.peek(1);
    if (qualifies && next &&
        (next->token_type == T::LParen || next->token_type == T::LBracket || next->token_type == T::Comma ||
         next->token_type == T::As || is_plain_word(next->token_type))) {
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, read_call_arguments(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return plain_function_node(n.written, std::move(args));
    }
  }
  // A string not followed by FROM is a regular-expression extract.
  if (p.check(T::String) && !p.check_next(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return plain_function_node(n.written, std::move(args));
  }
  ast::ExtractFunc x;
  VANTREL_ASSIGN_OR_RETURN(x.field, parse_date_time_field(p));
  if (!p.eat(T::Comma) && !p.eat(T::From))
    return vantrel::make_err(make_parse_error(p, "Expected FROM or comma after EXTRACT field"));
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
  x.this_ = parse_clickhouse_argument_alias(p, std::move(value));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Extract, std::move(x));
}

}  // namespace varilex::special_detail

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

// Covers just these two token types. parse_extract applies it alone to the second token, so FROM
// there does not pass as a word and EXTRACT(YEAR FROM d) stays on the field path.
bool is_plain_word(T t) { return t == T::Identifier || t == T::Var; }

}  // namespace

// Reads two or three arguments; the first comma is required and a fourth argument fails on the
// expected ")". Both lengths give a plain call under the name as written, but only the
// three-argument form goes through rewrite_date_part_arguments.
ParseResult<Expression> parse_dateadd(Parser& p, const CallName& n) {
  CallComments comments(p);
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p, comments));
  // Number of comments gathered up to the end of the first argument. Later tokens add more, so
  // this index is what lets rewritten_part place the unit's comments at the first argument's
  // position and not at the end.
  const std::size_t part_at = comments.comments.size();
  args.push_back(std::move(first));
  VANTREL_TRY(comments.expect(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression second, read_aliased_operand(p, comments));
  args.push_back(std::move(second));
  if (!comments.eat(p, T::Comma)) {
    VANTREL_TRY(expect_kind(p, T::RParen));
    // A call short of its value still names its unit first: a word, not a
    // column (the count is reported by name).
    if (p.is(DialectType::Snowflake) && interval_unit_of_name(args[0])) {
      // The comments are read off the node before the next line moves it away.
      std::vector<std::string> part_comments = bare_column_comments(args[0]);
      args[0] = bare_name_to_var(std::move(args[0]));
      comments.rewritten_part(std::move(part_comments), args[0], part_at);
    }
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression third, read_aliased_operand(p, comments));
  args.push_back(std::move(third));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Read before the two steps below, since either may replace args[0], and handed to
  // rewritten_part once the final first argument is known.
  std::vector<std::string> part_comments = bare_column_comments(args[0]);
  // A first argument that names no interval unit stays the expression it was read as.
  if (p.is(DialectType::Snowflake) && interval_unit_of_name(args[0])) args[0] = bare_name_to_var(std::move(args[0]));
  rewrite_date_part_arguments(p.dialect(), n.written, args);
  comments.rewritten_part(std::move(part_comments), args[0], part_at);
  return comments.after(plain_function_node(n.written, std::move(args)));
}

// Takes two or more arguments, with no upper limit here. Only Snowflake with exactly three
// arguments and a known unit in front becomes a DateDiff node; everything else stays a plain call
// under the written name.
ParseResult<Expression> parse_datediff(Parser& p, const CallName& n) {
  CallComments comments(p);
  std::vector<Expression> args;
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_aliased_operand(p, comments));
  const std::size_t part_at = comments.comments.size();
  args.push_back(std::move(first));
  VANTREL_TRY(comments.expect(p, T::Comma));
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_aliased_operand(p, comments));
    args.push_back(std::move(e));
  } while (comments.eat(p, T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<std::string> part_comments = bare_column_comments(args[0]);
  if (p.is(DialectType::Snowflake) && args.size() == 3) {
    if (auto unit = interval_unit_of_name(args[0])) {
      // The unit leaves the tree: its comments go after the call.
      comments.insert_at(part_comments, part_at);
      ast::DateDiffFunc d;
      // The operands change places: DATEDIFF(day, a, b) counts from a to b, so this_ is b,
      // expression is a and the unit is day, which reads as b minus a.
      d.this_ = std::move(args[2]);
      d.expression = std::move(args[1]);
      d.unit = *unit;
      return comments.after(Expression::make(K::DateDiff, std::move(d)));
    }
  }
  // Reached by the other dialects, and by Snowflake when the argument count is not three or the
  // first argument is no interval unit.
  rewrite_date_part_arguments(p.dialect(), n.written, args);
  comments.rewritten_part(std::move(part_comments), args[0], part_at);
  return comments.after(plain_function_node(n.written, std::move(args)));
}

// Takes exactly two arguments, separated by a comma or by FROM. The separator is not recorded, so
// DATE_PART(year FROM d) and DATE_PART(year, d) build the same call, and the name is DATE_PART
// however the caller spelled it.
ParseResult<Expression> parse_date_part(Parser& p, const CallName&) {
  CallComments comments(p);
  std::vector<Expression> args;
  const std::size_t part_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression part, read_operand(p));
  comments.take_unkept(p, part_start, part);
  const std::size_t part_at = comments.comments.size();
  // Copied here because the T-SQL normalization and the Snowflake conversion below both move the
  // part into a new expression.
  std::vector<std::string> part_comments = bare_column_comments(part);
  if (tsql_family(p)) part = normalize_tsql_date_part(std::move(part));
  if (!comments.eat(p, T::Comma) && !comments.eat(p, T::From))
    return vantrel::make_err(make_parse_error(p, "Expected FROM or comma in DATE_PART"));
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The name is tested against the date-time fields, not against the interval units that
  // parse_dateadd and parse_datediff use, so the names accepted are decided by a different lookup.
  if (p.is(DialectType::Snowflake) && date_time_field_of_name(part)) part = bare_name_to_var(std::move(part));
  args.push_back(std::move(part));
  args.push_back(std::move(value));
  rewrite_date_part_arguments(p.dialect(), "DATE_PART", args);
  comments.rewritten_part(std::move(part_comments), args[0], part_at);
  return comments.after(plain_function_node("DATE_PART", std::move(args)));
}

// The second argument must parse as a date-time field, not as a general expression; with one
// argument d.unit stays unset.
ParseResult<Expression> parse_last_day(Parser& p, const CallName&) {
  CallComments comments(p);
  ast::LastDayFunc d;
  VANTREL_ASSIGN_OR_RETURN(d.this_, read_operand(p, comments));
  if (comments.eat(p, T::Comma)) {
    const std::size_t unit_start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::DateTimeField unit, parse_date_time_field(p));
    // The unit keeps no comments of its own.
    comments.unkept_from(p, unit_start);
    d.unit = std::move(unit);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::LastDay, std::move(d)));
}

// Arguments keep the order they were written in, and any count the list reader accepts is kept,
// since nothing here depends on a position.
ParseResult<Expression> parse_from_parts(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, read_operand_list(p, comments));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(plain_function_node(n.written, std::move(args)));
}

// Tries three readings in order: the ClickHouse plain call, the call that starts with a string,
// and the field form. The first two are chosen by looking at no more than two tokens with the
// cursor unmoved, so falling through to the next reading needs no rewind.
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
    // In ClickHouse extract(s, 'x') has a comma second and becomes a plain call, while
    // extract(YEAR FROM d) has FROM second and falls through. If there is no second token, next is
    // null and the call also falls through.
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
    // EXTRACT('a1', '[0-9]') is read here; EXTRACT('year' FROM d) goes on to the field form, with
    // the string as its field.
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return plain_function_node(n.written, std::move(args));
  }
  CallComments comments(p);
  ast::ExtractFunc x;
  // The field keeps no comments of its own.
  const std::size_t field_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(x.field, parse_date_time_field(p));
  comments.unkept_from(p, field_start);
  // Comma and FROM lead to the same Extract node, which does not record which one was written.
  if (!comments.eat(p, T::Comma) && !comments.eat(p, T::From))
    return vantrel::make_err(make_parse_error(p, "Expected FROM or comma after EXTRACT field"));
  const std::size_t value_start = p.cursor;
  // Read without the comment collector, because the alias step may wrap the value; comments are
  // taken afterwards against the finished x.this_.
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p));
  x.this_ = parse_clickhouse_argument_alias(p, std::move(value));
  comments.take(p, value_start, x.this_);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::Extract, std::move(x)));
}

}  // namespace varilex::special_detail

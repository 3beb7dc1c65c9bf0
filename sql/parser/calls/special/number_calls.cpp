// Conversions and numbers: CONVERT (type-first, value-first and USING
// forms), TO_NUMBER, CEIL and FLOOR with precision or TO unit, RAND and
// RANDOM.
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/type_builders.h"
#include "sql/support/ascii.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_date_numeric_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex::special_detail {

namespace {

// The T-SQL CONVERT(type, value [, style]); nothing (cursor back) when the
// first argument is not a type followed by a comma.
ParseResult<std::optional<Expression>> read_type_first_convert(Parser& p, std::string_view fn_name,
                                                               CallComments& comments) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  const std::string written = p.current() ? std::string(token_text(p, *p.current())) : std::string();
  auto type = parse_data_type(p);
  if (!type.ok() || !p.check(T::Comma)) {
    p.cursor = start;
    return Out{};
  }
  // The type keeps no comments of its own.
  ++p.cursor;
  comments.unkept_from(p, start);
  ast::DataType t = std::move(type).value();
  // NCHAR and NVARCHAR written in capitals keep their own spelling.
  if (written == "NCHAR" || written == "NVARCHAR") {
    std::optional<std::uint32_t> length;
    bool character = false;
    if (const auto* c = t.get_if<ast::DataType::Char>()) {
      character = true;
      length = c->length;
    } else if (const auto* v = t.get_if<ast::DataType::VarChar>()) {
      character = true;
      length = v->length;
    }
    if (character) t = tb::custom(length ? written + "(" + std::to_string(*length) + ")" : written);
  }
  std::vector<Expression> args;
  args.push_back(data_type_node(std::move(t)));
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  args.push_back(std::move(value));
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression style, read_operand(p, comments));
    args.push_back(std::move(style));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{comments.after(plain_function_node(fn_name, std::move(args)))};
}

// The dialects whose CONVERT(value, type) is a cast.
bool mysql_convert(const Parser& p) {
  return p.is(DialectType::MySQL) || p.is(DialectType::TiDB) || p.is(DialectType::SingleStore) ||
         p.is(DialectType::Doris) || p.is(DialectType::StarRocks);
}

// A unit after TO: a Var, a parameter or a placeholder; nothing otherwise.
std::optional<Expression> take_var_token(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::Var:
      ++p.cursor;
      return var_node(std::string(token_text(p, *t)));
    case T::Parameter: {
      ++p.cursor;
      ast::Parameter prm;
      prm.name = std::string(token_text(p, *t));
      return Expression::make(K::Parameter, std::move(prm));
    }
    case T::Placeholder:
      ++p.cursor;
      return Expression::make(K::Placeholder, ast::Placeholder{});
    default:
      return std::nullopt;
  }
}

}  // namespace

ParseResult<Expression> parse_convert(Parser& p, const CallName& n) {
  const std::string_view fn_name = n.upper == "TRY_CONVERT" ? "TRY_CONVERT" : "CONVERT";
  CallComments comments(p);
  // Redshift's CONVERT is T-SQL's: the type first.
  if (tsql_family(p) || p.is(DialectType::Redshift)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> typed, read_type_first_convert(p, fn_name, comments));
    if (typed) return std::move(*typed);
  }
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  if (mysql_convert(p) && p.check(T::Comma)) {
    // MySQL's CONVERT(value, type) is CAST(value AS type): SIGNED INTEGER
    // and CHAR are types there, not operands.
    const std::size_t comma = p.cursor;
    ++p.cursor;
    auto type = parse_data_type(p);
    // A name the reader takes for a type of the user's stays an operand:
    // MySQL has no such types, so that call is kept as written.
    const auto* custom = type.ok() ? type->get_if<ast::DataType::Custom>() : nullptr;
    const bool known = type.ok() && (custom == nullptr || vantrel::ascii::iequals(custom->name, "SIGNED") ||
                                     vantrel::ascii::iequals(custom->name, "UNSIGNED"));
    if (known && p.check(T::RParen)) {
      comments.unkept_from(p, comma);
      ++p.cursor;
      ast::Cast c;
      c.this_ = std::move(value);
      c.to = std::move(type).value();
      return comments.after(Expression::make(K::Cast, std::move(c)));
    }
    p.cursor = comma;
  }
  if (comments.eat(p, T::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(value));
    do {
      VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p, comments));
      args.push_back(std::move(arg));
    } while (comments.eat(p, T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(plain_function_node(fn_name, std::move(args)));
  }
  if (comments.eat(p, T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier charset, parse_identifier(p));
    // The charset becomes part of a type, which keeps no comments.
    comments.separator(p);
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Cast c;
    c.this_ = std::move(value);
    c.to = ast::DataType(ast::DataType::CharacterSet{quote_name_with_blanks(charset)});
    // TRY_CONVERT keeps its lenient meaning as a TRY_CAST.
    return comments.after(Expression::make(fn_name == "TRY_CONVERT" ? K::TryCast : K::Cast, std::move(c)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<Expression> args;
  args.push_back(std::move(value));
  return comments.after(plain_function_node(fn_name, std::move(args)));
}

ParseResult<Expression> parse_to_number(Parser& p, const CallName& n) {
  CallComments comments(p);
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    // The operands come bare, so that a numeric precision is seen as one.
    VANTREL_ASSIGN_OR_RETURN(args, read_operand_list(p, comments));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // ToNumber holds four operands; a longer list stays a plain call so that
  // no argument is lost.
  if (args.size() > 4) return comments.after(plain_function_node(n.written, std::move(args)));
  ast::ToNumber t;
  const std::size_t count = args.size();
  t.this_ = count > 0 ? std::move(args[0]) : Expression::empty(K::Null);
  const bool numeric_second =
      count >= 2 && args[1].is(K::Literal) && args[1].as<ast::Literal>().get_if<ast::Literal::Number>() != nullptr;
  if (p.is(DialectType::Snowflake) && (count == 2 || count == 3) && numeric_second) {
    t.precision = std::move(args[1]);
    if (count == 3) t.scale = std::move(args[2]);
  } else {
    if (count >= 2) t.format = std::move(args[1]);
    if (count >= 3) t.precision = std::move(args[2]);
    if (count >= 4) t.scale = std::move(args[3]);
  }
  if (n.canonical == "TRY_TO_NUMBER") t.safe = boolean_node(true);
  return comments.after(Expression::make(K::ToNumber, std::move(t)));
}

ParseResult<Expression> parse_ceil_floor(Parser& p, const CallName& n) {
  const bool ceil = n.canonical == "CEIL";
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  std::optional<Expression> to;
  std::optional<Expression> precision;
  if (comments.eat(p, T::To)) {
    to = take_var_token(p);
    // The unit keeps no comments of its own.
    if (to) comments.separator(p);
  }
  if (!to && comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p, comments));
    precision = std::move(e);
  }
  if (ceil) {
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::CeilFunc c;
    c.this_ = std::move(value);
    c.decimals = std::move(precision);
    c.to = std::move(to);
    return comments.after(Expression::make(K::Ceil, std::move(c)));
  }
  if (p.check(T::Comma)) {
    // The plain call has no place for a TO unit.
    if (to) return vantrel::make_err(unsupported_syntax_error(p, "FLOOR with TO and further arguments"));
    std::vector<Expression> args;
    args.push_back(std::move(value));
    if (precision) args.push_back(std::move(*precision));
    while (comments.eat(p, T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p, comments));
      args.push_back(std::move(e));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return comments.after(plain_function_node(n.written, std::move(args)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::FloorFunc f;
  f.this_ = std::move(value);
  f.scale = std::move(precision);
  f.to = std::move(to);
  return comments.after(Expression::make(K::Floor, std::move(f)));
}

ParseResult<Expression> parse_rand(Parser& p, const CallName&) {
  CallComments comments(p);
  ast::Rand r;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression seed, read_operand(p, comments));
    r.seed = std::move(seed);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::Rand, std::move(r)));
}

ParseResult<Expression> parse_random(Parser& p, const CallName&) {
  CallComments comments(p);
  if (p.eat(T::RParen)) return comments.after(Expression::empty(K::Random));
  ast::Rand r;
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_operand(p, comments));
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, read_operand(p, comments));
    r.lower = std::move(first);
    r.upper = std::move(second);
  } else {
    r.seed = std::move(first);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::Rand, std::move(r)));
}

}  // namespace varilex::special_detail

// The argument readers shared by every call-like construct: the list reader,
// the single-argument reader of the call-argument list, and the ClickHouse
// "* LIKE pattern" argument.
#include <algorithm>

#include "sql/ast/wrappers.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/expressions/expr_internal.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace calls_detail;

namespace {

// Here and in the parenthesised lambda, arrow_lambdas alone decides whether
// "->" opens a lambda: a dialect whose arrow has a rank has no lambdas, but
// DuckDB, whose one "->" is both (json_arrow_loosest): a lambda's body is
// read as that arrow's path.
constexpr bool ranked_arrows_have_no_lambdas() {
  for (std::size_t i = 0; i < kDialectTypeCount; ++i) {
    const auto d = static_cast<DialectType>(i);
    if (json_arrow_rank(d) != OperatorRank::None && arrow_lambdas(d) && !json_arrow_loosest(d)) return false;
  }
  return true;
}
static_assert(ranked_arrows_have_no_lambdas());

std::optional<K> clickhouse_alias_operator(T t) {
  switch (t) {
    case T::Plus: return K::Add;
    case T::Dash: return K::Sub;
    case T::Star: return K::Mul;
    case T::Slash: return K::Div;
    case T::Percent: return K::Mod;
    case T::And: return K::And;
    case T::Or: return K::Or;
    default: {
      const K comparison = expr_detail::comparison_kind(t);
      return comparison == K::Null ? std::nullopt : std::optional<K>(comparison);
    }
  }
}

// The comments after a named argument's name and its ":=" or "=>", the
// tokens [from, to): no reader of the name or the value takes them.
std::vector<std::string> named_argument_head_comments(const Parser& p, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  append_comments_between(p, from, to, out);
  return out;
}

Expression named_argument(const OwnedToken& name, Expression value, ast::NamedArgumentSeparator sep,
                          std::vector<std::string> head_comments) {
  ast::NamedArgument arg;
  arg.name = identifier_from_token(name, false);
  arg.name.trailing_comments = std::move(head_comments);
  arg.value = std::move(value);
  arg.separator = sep;
  return Expression::make(K::NamedArgument, std::move(arg));
}

Expression lambda_node(const OwnedToken& name, Expression body, std::optional<ast::DataType> type) {
  ast::LambdaExpr l;
  l.parameters.push_back(identifier_from_token(name, name.token_type == T::QuotedIdentifier));
  if (type) l.parameter_types.push_back(std::move(type));
  l.body = std::move(body);
  return Expression::make(K::Lambda, std::move(l));
}

// Literals keep the comments written after them on a wrapper, as does any
// argument without a comment field that holds them.
[[gnu::noinline]] void annotate_literal_argument(const Parser& p, std::size_t start, Expression& arg) {
  if (p.cursor <= start || p.cursor == 0) return;
  const auto& comments = previous_token_trailing_comments(p);
  if (comments.empty()) return;
  if (!(arg.is(K::Literal) || arg.is(K::Boolean) || arg.is(K::Null)) && keeps_trailing(arg, comments)) return;
  ast::Annotated a;
  a.this_ = std::move(arg);
  a.trailing_comments = comments;
  arg = Expression::make(K::Annotated, std::move(a));
}

// A name token already consumed: ":=" / "=>" make a named argument; anything
// else puts the cursor back on the name and reads an expression.
ParseResult<Expression> named_or_expression(Parser& p, std::size_t name_pos, const OwnedToken& name) {
  if (p.eat(T::ColonEq)) {
    std::vector<std::string> head = named_argument_head_comments(p, name_pos, p.cursor);
    VANTREL_ASSIGN_OR_RETURN(Expression v, parse_expression_guarded(p));
    return named_argument(name, std::move(v), ast::NamedArgumentSeparator::ColonEq, std::move(head));
  }
  if (p.eat(T::FArrow)) {
    std::vector<std::string> head = named_argument_head_comments(p, name_pos, p.cursor);
    Expression v;
    if (p.is(DialectType::Snowflake) && (p.check(T::With) || p.check(T::Select))) {
      VANTREL_ASSIGN_OR_RETURN(v, guarded_step(p, [&] { return parse_statement(p); }));
    } else {
      VANTREL_ASSIGN_OR_RETURN(v, parse_expression_guarded(p));
    }
    return named_argument(name, std::move(v), ast::NamedArgumentSeparator::DArrow, std::move(head));
  }
  p.cursor = name_pos;
  return parse_expression_guarded(p);
}

bool is_string_like(T t) {
  switch (t) {
    case T::String: case T::BitString: case T::HexString: case T::ByteString: case T::NationalString:
    case T::RawString: case T::HeredocString: case T::QuotedIdentifier:
      return true;
    default:
      return false;
  }
}

}  // namespace

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_clickhouse_star_pattern(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.is(DialectType::ClickHouse) || !p.check(T::Star)) return Out{};
  const T op = kind_at(p, 1);
  if (op != T::Like && op != T::ILike) return Out{};
  p.cursor += 2;
  const std::size_t start = p.cursor;
  // The pattern stops before comparisons and logic, so "* LIKE 'a%' = x"
  // leaves the comparison to the caller.
  VANTREL_ASSIGN_OR_RETURN(Expression pattern, parse_unary(p));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_exponent_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_multiplicative_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_at_time_zone_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_additive_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_shift_rest(p, std::move(pattern), start));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_bitwise_and_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_bitwise_xor_rest(p, std::move(pattern)));
  VANTREL_ASSIGN_OR_RETURN(pattern, parse_bitwise_or_rest(p, std::move(pattern)));
  ast::Star star;
  VANTREL_ASSIGN_OR_RETURN(star.except, parse_except_column_list(p));
  ast::LikeOp like;
  like.left = Expression::make(K::Star, std::move(star));
  like.right = std::move(pattern);
  return Out{Expression::make(op == T::Like ? K::Like : K::ILike, std::move(like))};
}

namespace {

// name := value or name => value; nothing (cursor back on `start`) for any
// other argument.
[[gnu::noinline]] ParseResult<std::optional<Expression>> read_named_argument(Parser& p, std::size_t start) {
  using Out = std::optional<Expression>;
  // A word that cannot be a name here is read again as an expression.
  auto read_name = parse_identifier(p);
  if (!read_name.ok()) {
    if (auto depth = depth_failure_error(*p.guard)) return vantrel::make_err(std::move(*depth));
    p.cursor = start;
    return Out{};
  }
  const bool colon_eq = p.check(T::ColonEq);
  if (!colon_eq && !p.check(T::FArrow)) {
    p.cursor = start;
    return Out{};
  }
  ++p.cursor;
  ast::NamedArgument na;
  na.name = std::move(read_name).value();
  na.name.trailing_comments = named_argument_head_comments(p, start, p.cursor);
  VANTREL_ASSIGN_OR_RETURN(na.value, parse_expression_guarded(p));
  na.separator = colon_eq ? ast::NamedArgumentSeparator::ColonEq : ast::NamedArgumentSeparator::DArrow;
  return Out{Expression::make(K::NamedArgument, std::move(na))};
}

// "AS name" after an argument (in ClickHouse also before an operator that
// continues the expression); the argument unchanged when no name follows.
[[gnu::noinline]] ParseResult<Expression> read_argument_alias(Parser& p, Expression arg, bool clickhouse) {
  const std::size_t as_pos = p.cursor;
  ++p.cursor;
  const Token* next = p.current();
  if (!(next && (is_name_token(next->token_type) || token_can_be_alias(p) ||
                 (clickhouse && token_type_can_be_identifier(next->token_type))))) {
    p.cursor = as_pos;
    return arg;
  }
  ast::Alias alias;
  VANTREL_ASSIGN_OR_RETURN(alias.alias, parse_identifier(p));
  alias.this_ = std::move(arg);
  arg = Expression::make(K::Alias, std::move(alias));
  if (clickhouse) {
    if (auto op = clickhouse_alias_operator(kind_at(p))) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression right, parse_expression_guarded(p));
      arg = binary_node(*op, std::move(arg), std::move(right));
    }
  }
  return arg;
}

}  // namespace

namespace {

// Whether the argument at the cursor may be a named one (name := value,
// name => value): a name token before either, or a digit-leading name.
bool may_be_named_argument(const Parser& p) {
  if (!at_name_token(p)) return false;
  const T after = kind_at(p, 1);
  return after == T::ColonEq || after == T::FArrow || token_starts_digit_name(p);
}

// An argument that may be a ClickHouse star pattern or a named argument,
// else an expression.
[[gnu::noinline]] ParseResult<Expression> read_argument_form(Parser& p, std::size_t start, bool clickhouse) {
  std::optional<Expression> marked;
  if (clickhouse) {
    VANTREL_ASSIGN_OR_RETURN(marked, parse_clickhouse_star_pattern(p));
  }
  if (!marked && at_name_token(p)) {
    VANTREL_ASSIGN_OR_RETURN(marked, read_named_argument(p, start));
  }
  if (marked) return std::move(*marked);
  return parse_expression(p);
}

}  // namespace

namespace {

// Appends `item`; out of line, so that the growth of the list takes no room
// in the frames that hold a list while its items nest.
[[gnu::noinline]] Expression& append_item(std::vector<Expression>& items, Expression&& item) {
  return items.emplace_back(std::move(item));
}

// The alias and the literal annotation of an argument read from `start`, in
// place.
[[gnu::noinline]] ParseStatus finish_function_argument(Parser& p, Expression& arg, std::size_t start, bool clickhouse) {
  if (p.check(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(arg, read_argument_alias(p, std::move(arg), clickhouse));
  }
  annotate_literal_argument(p, start, arg);
  return vantrel::Unit{};
}

}  // namespace

ParseResult<std::vector<Expression>> parse_function_arguments(Parser& p) {
  std::vector<Expression> args;
  VANTREL_TRY(read_function_arguments(p, args));
  return args;
}

// On the path of nested ARRAY[...] and similar lists: the frame holds one
// read result while the argument nests.
ParseStatus read_function_arguments(Parser& p, std::vector<Expression>& args) {
  return read_function_arguments(p, args, false);
}

ParseResult<std::vector<Expression>> parse_plain_call_arguments(Parser& p) {
  std::vector<Expression> args;
  VANTREL_TRY(read_function_arguments(p, args, true));
  return args;
}

ParseStatus read_function_arguments(Parser& p, std::vector<Expression>& args, bool before_comments) {
  const bool clickhouse = p.is(DialectType::ClickHouse);
  while (true) {
    const std::size_t start = p.cursor;
    // Comments after "(" or the comma go after the argument, where no reader
    // of the call takes them.
    std::vector<std::string> before;
    if (before_comments && previous_token_has_comments(p)) before = previous_token_trailing_comments(p);
    ParseResult<Expression> read =
        clickhouse || may_be_named_argument(p) ? read_argument_form(p, start, clickhouse) : parse_expression(p);
    if (!read.ok()) return std::move(read).take_error();
    Expression& arg = append_item(args, std::move(read).value());
    VANTREL_TRY(finish_function_argument(p, arg, start, clickhouse));
    if (!before.empty()) {
      ast::Annotated a;
      a.this_ = std::move(arg);
      a.trailing_comments = std::move(before);
      arg = Expression::make(K::Annotated, std::move(a));
    }
    if (!p.eat(T::Comma)) break;
    if (clickhouse && p.check(T::RParen)) break;
  }
  return vantrel::Unit{};
}

namespace {

// TABLE or MODEL first, or a name before ":=", "=>", "->" or a type name: a
// named argument, a table argument or a lambda may start here. Anything else
// is read as a plain expression.
[[gnu::noinline]] bool argument_may_be_marked(const Parser& p) {
  const Token* cur = p.current();
  if (!cur || p.at_end()) return false;
  if (cur->token_type == T::Table) return true;
  if (!is_string_like(cur->token_type) && token_word(*cur) == Word::Model) return true;
  if (!at_name_token(p)) return false;
  const Token* next = p.peek(1);
  if (!next || next->token_type == T::Eof) return false;
  const T after = next->token_type;
  if (after == T::ColonEq || after == T::FArrow || after == T::Arrow) return true;
  return expr_detail::is_type_name_word(token_text(p, *next)) ||
         (p.is(DialectType::Snowflake) && is_name_token(after));
}

[[gnu::noinline]] ParseResult<Expression> parse_marked_function_argument(Parser& p) {
  Expression arg;
  const Token* cur = p.current();
  const std::size_t start = p.cursor;
  const bool model_word = cur && !p.at_end() && !is_string_like(cur->token_type) &&
                          token_text(p, *cur).size() == 5 && token_word(*cur) == Word::Model;
  if (cur && (cur->token_type == T::Table || model_word)) {
    std::string prefix = ascii_upper(token_text(p, *cur));
    ++p.cursor;
    const T after = kind_at(p);
    bool done = false;
    if (after == T::ColonEq || after == T::FArrow || p.at_end()) {
      p.cursor = start;
      if (at_name_token(p)) {
        VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
        VANTREL_ASSIGN_OR_RETURN(arg, named_or_expression(p, start, name));
      } else {
        VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
      }
      done = true;
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> ref, parse_dotted_reference(p));
      if (ref) {
        ast::TableArgument ta;
        ta.prefix = std::move(prefix);
        ta.this_ = std::move(*ref);
        arg = Expression::make(K::TableArgument, std::move(ta));
        done = true;
      } else {
        p.cursor = start;
      }
    }
    if (!done) {
      VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
    }
  } else if (at_name_token(p)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
    const bool variadic = ascii_iequals(name.text, "variadic") &&
                          (p.is(DialectType::PostgreSQL) || p.is(DialectType::Redshift));
    if (variadic) {
      p.cursor = start;
      VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
    } else if (const bool type_word = !p.at_end() && expr_detail::is_type_name_word(token_text(p, p.tokens[p.cursor]));
               type_word || expr_detail::lambda_type_may_start(p)) {
      auto type = parse_data_type(p);
      if (!type.ok() && (type_word || depth_failure_error(*p.guard))) return std::move(type).take_error();
      if (type.ok() && p.eat(T::Arrow)) {
        const std::size_t body_start = p.cursor;
        VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
        arg = lambda_node(name, std::move(body), std::move(type).value());
        keep_lambda_head_comments(p, start, body_start, arg);
      } else {
        p.cursor = start;
        VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
      }
    } else if (arrow_lambdas(p.dialect()) && p.eat(T::Arrow)) {
      // Where "->" is an operator with a rank, or no lambda, j -> 'k' is an
      // extraction.
      const std::size_t body_start = p.cursor;
      if (json_arrow_loosest(p.dialect())) {
        // As that arrow's path; an arrow after the body's first operand
        // takes the lambda as its operand (x -> x ->> 'a' is
        // (x -> x) ->> 'a'), and the levels after it go on.
        VANTREL_ASSIGN_OR_RETURN(Expression body, guarded_step(p, [&] { return parse_loose_arrow_path(p); }));
        arg = lambda_node(name, std::move(body), std::nullopt);
        keep_lambda_head_comments(p, start, body_start, arg);
        if (p.check(T::Arrow) || p.check(T::DArrow)) {
          VANTREL_ASSIGN_OR_RETURN(arg, guarded_step(p, [&] {
                                     return parse_levels_after_operand(p, std::move(arg), start);
                                   }));
        }
        return arg;
      }
      VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
      arg = lambda_node(name, std::move(body), std::nullopt);
      keep_lambda_head_comments(p, start, body_start, arg);
    } else {
      VANTREL_ASSIGN_OR_RETURN(arg, named_or_expression(p, start, name));
    }
  } else {
    VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
  }
  return arg;
}

// ClickHouse "AS name" or a bare name before "," or ")" after an argument.
[[gnu::noinline]] Expression clickhouse_argument_alias(Parser& p, Expression arg) {
  if (p.check(T::As)) {
    const Token* name = p.peek(1);
    const T after = kind_at(p, 2);
    if (name && (is_name_token(name->token_type) || token_type_can_be_identifier(name->token_type)) &&
        (after == T::Comma || after == T::RParen)) {
      ast::Alias alias;
      alias.alias = identifier_from_token(owned_token(p, *name), name->token_type == T::QuotedIdentifier);
      alias.alias.trailing_comments.clear();
      alias.this_ = std::move(arg);
      keep_aliased_column_comments(alias);
      arg = Expression::make(K::Alias, std::move(alias));
      p.cursor += 2;
    }
  }
  return parse_clickhouse_implicit_alias(p, std::move(arg));
}

}  // namespace

ParseResult<Expression> parse_function_argument(Parser& p) {
  Expression arg;
  if (argument_may_be_marked(p)) {
    VANTREL_ASSIGN_OR_RETURN(arg, parse_marked_function_argument(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(arg, parse_expression_guarded(p));
  }
  if (!p.is(DialectType::ClickHouse)) return arg;
  return clickhouse_argument_alias(p, std::move(arg));
}

void append_comments_between(const Parser& p, std::size_t start, std::vector<std::string>& out) {
  append_comments_between(p, start, p.cursor, out);
}

void append_comments_between(const Parser& p, std::size_t from, std::size_t to, std::vector<std::string>& out) {
  for (std::size_t i = from; i < to && i < p.tokens.size(); ++i) {
    if (p.tokens[i].comment_entry == 0) continue;
    const std::vector<std::string>& held = token_trailing_comments(p, p.tokens[i]);
    out.insert(out.end(), held.begin(), held.end());
  }
}

namespace {

// Which comments before the tokens a walk over untaken comments reads.
enum class Before { None, AfterFirst, All };

// The one walk over the untaken comments of the tokens [from, to). Called at
// every level of a nested input over all the tokens it read: only the tokens
// with comments are visited.
void walk_untaken_comments(const Parser& p, std::size_t from, std::size_t to, Before before,
                           std::vector<std::string>& out) {
  if (p.tokens.comment_entry_count() == 0 || from >= to) return;
  const std::vector<std::uint32_t>& at = p.tokens.commented_positions();
  for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end() && *it < to; ++it) {
    ++p.comment_walk_steps;
    const Token& t = p.tokens[*it];
    if (t.comment_entry == 0) continue;
    if ((before == Before::All || (before == Before::AfterFirst && *it != from)) &&
        !parser_detail::leading_taken_before(p, t)) {
      const std::vector<std::string>& held = token_comments(p, t);
      out.insert(out.end(), held.begin(), held.end());
    }
    if (!parser_detail::trailing_taken_before(p, t)) {
      const std::vector<std::string>& held = token_trailing_comments(p, t);
      out.insert(out.end(), held.begin(), held.end());
    }
  }
}

}  // namespace

void append_untaken_comments(const Parser& p, std::size_t from, std::size_t to, std::vector<std::string>& out) {
  walk_untaken_comments(p, from, to, Before::None, out);
}

void append_untaken_comments_around(const Parser& p, std::size_t from, std::size_t to, bool first_leading,
                                    std::vector<std::string>& out) {
  walk_untaken_comments(p, from, to, first_leading ? Before::All : Before::AfterFirst, out);
}

void keep_untaken_comments_slow(const Parser& p, std::size_t from, Expression& e) {
  if (p.cursor <= from || p.cursor > p.tokens.size()) return;
  std::vector<std::string> untaken;
  append_untaken_comments(p, from, p.cursor - 1, untaken);
  bool closing_taken = false;
  const std::vector<std::string>& closing = previous_token_trailing_comments(p, closing_taken);
  const bool keep_closing = !closing.empty() && (!closing_taken || (!untaken.empty() && !keeps_trailing(e, closing)));
  if (untaken.empty() && !keep_closing) return;
  auto& kept = ast::wrapper_comments(e).edit();
  kept.insert(kept.begin(), untaken.begin(), untaken.end());
  if (keep_closing) kept.insert(kept.end(), closing.begin(), closing.end());
}

namespace calls_detail {

void append_list_comma_comments(const Parser& p, std::size_t start, std::vector<std::string>& out) {
  int depth = 0;
  for (std::size_t i = start; i < p.cursor && i < p.tokens.size(); ++i) {
    const Token& t = p.tokens[i];
    switch (t.token_type) {
      case T::LParen:
      case T::LBracket:
      case T::LBrace:
        ++depth;
        break;
      case T::RParen:
      case T::RBracket:
      case T::RBrace:
        --depth;
        break;
      case T::Comma:
        if (depth == 0 && t.comment_entry != 0) {
          const std::vector<std::string>& held = token_trailing_comments(p, t);
          out.insert(out.end(), held.begin(), held.end());
        }
        break;
      default:
        break;
    }
  }
}

ParseResult<std::vector<Expression>> parse_call_argument_items(Parser& p) {
  std::vector<Expression> items;
  VANTREL_TRY(read_call_argument_items(p, items));
  return items;
}

ParseStatus read_call_argument_items(Parser& p, std::vector<Expression>& items) {
  if (p.check(T::RParen)) return vantrel::Unit{};
  while (true) {
    // Comments after "(" or the comma, and after an argument that keeps
    // none of its own, go with the argument.
    std::vector<std::string> before = previous_token_trailing_comments(p);
    // ClickHouse takes a whole query as an argument: f(SELECT 1), f(WITH ...).
    if (p.is(DialectType::ClickHouse) && (p.check(T::Select) || p.check(T::With))) {
      VANTREL_ASSIGN_OR_RETURN(Expression statement, parse_statement(p));
      annotate_unkept_comments(p, append_item(items, std::move(statement)), std::move(before));
      if (!p.eat(T::Comma)) break;
      continue;
    }
    // The plain argument, the most common, is read without the frame of
    // parse_function_argument.
    ParseResult<Expression> item =
        argument_may_be_marked(p) || p.is(DialectType::ClickHouse) ? parse_function_argument(p) : parse_expression(p);
    if (!item.ok()) return std::move(item).take_error();
    annotate_unkept_comments(p, append_item(items, std::move(item).value()), std::move(before));
    if (!p.eat(T::Comma)) break;
    if (p.check(T::RParen) && (p.is(DialectType::ClickHouse) || p.options.allow_trailing_commas)) break;
  }
  return vantrel::Unit{};
}

}  // namespace calls_detail

}  // namespace varilex

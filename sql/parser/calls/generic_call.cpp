// The call of a function the parser does not know by name, with the
// aggregate-only syntax inside the parentheses and the WITHIN GROUP, FILTER
// and NULL-treatment suffixes; and the FILTER reader shared with the other
// call parsers.
#include <algorithm>

#include "sql/ast/wrappers.h"
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/support/ascii.h"

#include "sql/ast/generated/records_datetime_conversion_functions.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/node_ops.h"

namespace varilex {

using namespace calls_detail;

namespace {

ParseStatus skip_clickhouse_settings(Parser& p) {
  if (!(p.is(DialectType::ClickHouse) && p.check(T::Settings) &&
        (kind_at(p, 1) == T::Identifier || kind_at(p, 1) == T::Var) && kind_at(p, 2) == T::Eq))
    return vantrel::Unit{};
  ++p.cursor;
  while (true) {
    if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
    if (!(is_name_token(kind_at(p)) || token_can_be_alias(p))) break;
    ++p.cursor;
    if (p.eat(T::Eq)) {
      // Call-level settings change execution, not meaning; the tree keeps none.
      VANTREL_TRY(guarded_step(p, [&] { return parse_primary(p); }));
    }
    if (!p.eat(T::Comma)) break;
  }
  return vantrel::Unit{};
}

}  // namespace

ParseResult<std::optional<Expression>> parse_filter_clause(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Filter)) return Out{};
  VANTREL_TRY(expect_kind(p, T::LParen));
  const std::size_t where_at = p.cursor;
  const bool where = p.eat(T::Where);
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  if (where) keep_filter_where_comments(p, where_at, condition);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{std::move(condition)};
}

void calls_detail::keep_filter_where_comments(const Parser& p, std::size_t where_at, Expression& condition) {
  const CommentList& before = token_comments(p, p.tokens[where_at]);
  if (before.empty()) [[likely]]
    return;
  auto& kept = ast::wrapper_comments(condition).edit();
  kept.insert(kept.begin(), before.begin(), before.end());
}

namespace {

// The argument lists that start with a mark: a ClickHouse star pattern, a
// star with its modifiers, DISTINCT, or ALL in an aggregate.
[[gnu::noinline]] ParseStatus read_marked_call_arguments(Parser& p, bool aggregate, std::vector<Expression>& args,
                                                        bool& distinct) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> star_pattern, parse_clickhouse_star_pattern(p));
  if (star_pattern) {
    args.push_back(std::move(*star_pattern));
  } else if (p.check(T::Star)) {
    if (check_plain_word_at(p, 1, Word::Columns) && kind_at(p, 2) == T::LParen) {
      VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
    } else {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::nullopt, {}));
      args.push_back(Expression::make(K::Star, std::move(star)));
      if (p.eat(T::Comma)) {
        VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> rest, parse_call_argument_items(p));
        for (auto& e : rest) args.push_back(std::move(e));
      }
    }
  } else if (p.check(T::Distinct)) {
    const T after = kind_at(p, 1);
    if (after == T::RParen || after == T::Comma) {
      VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
    } else {
      ++p.cursor;
      distinct = true;
      VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
    }
  } else {
    if (p.check(T::All) && aggregate) ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
  }
  return vantrel::Unit{};
}

// ClickHouse's accurateCastOrNull(x, 'T') is the cast that gives NULL where
// the value does not convert: a TRY_CAST, when T reads as a type that
// Nullable can hold. Anything else stays the call it was.
[[gnu::noinline]] std::optional<Expression> clickhouse_cast_or_null(const Parser& p, std::string_view name,
                                                                    std::vector<Expression>& args,
                                                                    std::vector<std::string>& trailing_comments) {
  if (!p.is(DialectType::ClickHouse) || name != "accurateCastOrNull" || args.size() != 2) return std::nullopt;
  // The type's text may stand under comments, which follow the cast.
  const Expression& type_text = ast::unwrap_annotated(args[1]);
  const auto* lit = type_text.get_if<ast::Literal>();
  const auto* text = lit != nullptr && type_text.is(K::Literal) ? lit->get_if<ast::Literal::String>() : nullptr;
  if (text == nullptr) return std::nullopt;
  auto read = parse_data_type_guarded(dialect_from_type(DialectType::ClickHouse), text->value, p.options.guard_limits);
  if (!read.ok() || !read.value().is(K::DataType)) return std::nullopt;
  ast::DataType& to = read.value().as<ast::DataType>();
  if (!ast::clickhouse_nullable_can_hold(to)) return std::nullopt;
  ast::Cast c;
  c.this_ = std::move(args[0]);
  c.to = std::move(to);
  std::vector<std::string> kept;
  for (const Expression* e = &args[1]; e->is(K::Annotated); e = &e->as<ast::Annotated>().this_) {
    const std::vector<std::string>& here = e->as<ast::Annotated>().trailing_comments;
    kept.insert(kept.begin(), here.begin(), here.end());
  }
  kept.insert(kept.end(), trailing_comments.begin(), trailing_comments.end());
  c.trailing_comments = std::move(kept);
  return Expression::make(K::TryCast, std::move(c));
}

// The text of a plain string literal argument (no comment around it).
const std::string* plain_string_argument(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  const auto* text = lit != nullptr && e.is(K::Literal) ? lit->get_if<ast::Literal::String>() : nullptr;
  return text != nullptr ? &text->value : nullptr;
}

// MySQL's DATE_FORMAT letters as strftime directives, for the formats whose
// every letter has one that the TimeToStr writer gives back for MySQL
// (%i is the minutes, %M the month name); nothing for any other format.
std::optional<std::string> mysql_format_as_strftime(std::string_view format) {
  static constexpr std::pair<char, std::string_view> kLetters[] = {
      {'Y', "%Y"}, {'y', "%y"}, {'m', "%m"}, {'d', "%d"}, {'H', "%H"}, {'I', "%I"}, {'i', "%M"}, {'S', "%S"},
      {'f', "%f"}, {'p', "%p"}, {'j', "%j"}, {'a', "%a"}, {'b', "%b"}, {'M', "%B"}, {'W', "%A"}, {'T', "%T"},
      {'e', "%-d"}, {'c', "%-m"}, {'k', "%-H"}, {'%', "%%"},
  };
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (++i == format.size()) return std::nullopt;
    const auto* found = std::find_if(std::begin(kLetters), std::end(kLetters),
                                     [c = format[i]](const auto& l) { return l.first == c; });
    if (found == std::end(kLetters)) return std::nullopt;
    out += found->second;
  }
  return out;
}

// Whether every % directive of `format` is one of the letters `known`.
bool only_directives(std::string_view format, std::string_view known) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size() || known.find(format[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Calls that have a node of their own, whose writer gives each target its
// spelling: DuckDB's STRFTIME(value, 'format') formats by strftime
// directives, the notation the TimeToStr node holds; MANHATTAN_DISTANCE
// and STR_TO_UNIX are the names of their nodes. Anything else (another
// argument count, a format that is not a plain string) stays the call.
[[gnu::noinline]] std::optional<Expression> typed_call(const Parser& p, std::string_view name,
                                                      std::vector<Expression>& args) {
  const auto named = [name](std::string_view n) { return vantrel::ascii::iequals(name, n); };
  if (p.is(DialectType::DuckDB) && args.size() == 2 && named("STRFTIME") &&
      plain_string_argument(args[0]) == nullptr) {
    const std::string* format = plain_string_argument(args[1]);
    if (format == nullptr) return std::nullopt;
    ast::TimeToStr t;
    t.format = *format;
    t.this_ = std::move(args[0]);
    return Expression::make(K::TimeToStr, std::move(t));
  }
  // MySQL's DATE_FORMAT(value, 'format'), and Trino's, which takes MySQL's
  // letters: read as strftime's.
  const bool mysql_letters = p.is(DialectType::MySQL) || p.is(DialectType::Trino) || p.is(DialectType::Presto) ||
                             p.is(DialectType::Athena);
  if (mysql_letters && args.size() == 2 && named("DATE_FORMAT")) {
    const std::string* format = plain_string_argument(args[1]);
    if (format == nullptr) return std::nullopt;
    std::optional<std::string> directives = mysql_format_as_strftime(*format);
    if (!directives) return std::nullopt;
    ast::TimeToStr t;
    t.format = std::move(*directives);
    t.this_ = std::move(args[0]);
    return Expression::make(K::TimeToStr, std::move(t));
  }
  // BigQuery's FORMAT_DATE('format', date), when its elements are strftime
  // directives of the same meaning (%e, %F, %Q and the other elements of its
  // own keep the call).
  if (p.is(DialectType::BigQuery) && args.size() == 2 && named("FORMAT_DATE") &&
      plain_string_argument(args[1]) == nullptr) {
    const std::string* format = plain_string_argument(args[0]);
    if (format == nullptr || !only_directives(*format, "YymdHMSfpjabBA%")) return std::nullopt;
    ast::TimeToStr t;
    t.format = *format;
    t.this_ = std::move(args[1]);
    return Expression::make(K::TimeToStr, std::move(t));
  }
  if (args.size() == 2 && named("MANHATTAN_DISTANCE")) {
    ast::ManhattanDistance m;
    m.this_ = std::move(args[0]);
    m.expression = std::move(args[1]);
    return Expression::make(K::ManhattanDistance, std::move(m));
  }
  if (args.size() <= 2 && named("STR_TO_UNIX")) {
    ast::StrToUnix u;
    if (args.size() == 2) {
      const std::string* format = plain_string_argument(args[1]);
      if (format == nullptr) return std::nullopt;
      u.format = *format;
    }
    if (!args.empty()) u.this_ = std::move(args[0]);
    return Expression::make(K::StrToUnix, std::move(u));
  }
  return std::nullopt;
}

// What follows the arguments: the aggregate extras inside the parentheses,
// the closing parenthesis and the suffixes. Out of line, so that the frame
// held while the arguments nest stays small.
[[gnu::noinline]] ParseResult<Expression> finish_generic_call(Parser& p, std::string_view called, bool quoted,
                                                              bool aggregate, std::vector<Expression>& read,
                                                              bool distinct) {
  std::vector<Expression> args = std::move(read);
  std::string name(called);
  // Aggregate extras inside the parentheses.
  std::optional<bool> ignore_nulls;
  std::vector<ast::Ordered> order_by;
  std::optional<Expression> limit;
  if (aggregate) {
    if (p.eat(T::Ignore)) {
      if (p.eat(T::Nulls)) ignore_nulls = true;
    }
    if (!ignore_nulls && p.eat(T::Respect)) {
      if (p.eat(T::Nulls)) ignore_nulls = false;
    }
    if (p.check(T::Order) && kind_at(p, 1) == T::By) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(order_by, parse_ordered_list(p));
    }
    if (p.eat(T::Limit)) {
      VANTREL_ASSIGN_OR_RETURN(limit, parse_expression_guarded(p));
    }
  }
  VANTREL_TRY(skip_clickhouse_settings(p));

  // F( /* c */ ): with no argument to take them, the comments after "(" go
  // after the call.
  std::vector<std::string> inside;
  if (args.empty() && p.cursor > 0 && p.tokens[p.cursor - 1].token_type == T::LParen)
    inside = previous_token_trailing_comments(p);
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<std::string> trailing_comments = previous_token_trailing_comments(p);
  if (!inside.empty()) trailing_comments.insert(trailing_comments.begin(), inside.begin(), inside.end());
  // An aggregate's record has no place for the comments after its ")": the
  // reader of what the call stands in finds them after the last token read,
  // but not once a WITHIN GROUP, FILTER or NULL treatment follows; then
  // they follow the call on its wrapper, after that part.
  const std::size_t close = p.cursor - 1;
  auto keep_after_call = [&p, &trailing_comments, close](Expression e) {
    if (!trailing_comments.empty() && p.cursor - 1 != close) {
      auto& kept = ast::wrapper_comments(e).edit();
      kept.insert(kept.begin(), trailing_comments.begin(), trailing_comments.end());
    }
    return e;
  };

  // WITHIN GROUP in the dialects that tokenize both words as names. WITHIN
  // is taken only when GROUP follows, so a following alias spelled "within"
  // is left for the caller.
  if (check_plain_word_at(p, 0, Word::Within) && check_plain_word_at(p, 1, Word::Group)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ast::WithinGroup wg, parse_within_group_order(p));
    ast::AggregateFunction inner;
    inner.name = name;
    inner.quoted = quoted;
    inner.args = std::move(args);
    inner.distinct = distinct;
    // What was read inside the parentheses stays with the inner aggregate.
    inner.order_by = std::move(order_by);
    inner.limit = std::move(limit);
    inner.ignore_nulls = ignore_nulls;
    wg.this_ = Expression::make(K::AggregateFunction, std::move(inner));
    Expression within = Expression::make(K::WithinGroup, std::move(wg));
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> filter, parse_filter_clause(p));
    if (!filter) return keep_after_call(std::move(within));
    ast::AggregateFunction outer;
    outer.name = "__WITHIN_GROUP_" + name;
    outer.args.push_back(std::move(within));
    outer.args.push_back(std::move(*filter));
    return keep_after_call(Expression::make(K::AggregateFunction, std::move(outer)));
  }

  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> filter, parse_filter_clause(p));
  if (!ignore_nulls && (p.check(T::Ignore) || p.check(T::Respect)) && kind_at(p, 1) == T::Nulls) {
    ignore_nulls = p.check(T::Ignore);
    p.cursor += 2;
  }
  if (ignore_nulls || filter || aggregate) {
    ast::AggregateFunction f;
    f.name = std::move(name);
    f.quoted = quoted;
    f.args = std::move(args);
    f.distinct = distinct;
    f.filter = std::move(filter);
    f.order_by = std::move(order_by);
    f.limit = std::move(limit);
    f.ignore_nulls = ignore_nulls;
    return keep_after_call(Expression::make(K::AggregateFunction, std::move(f)));
  }
  if (!distinct) {
    if (std::optional<Expression> cast = clickhouse_cast_or_null(p, name, args, trailing_comments))
      return std::move(*cast);
    // A comment after the call stays on the call that holds it.
    if (!quoted && trailing_comments.empty())
      if (std::optional<Expression> typed = typed_call(p, name, args)) return std::move(*typed);
  }
  rewrite_date_part_arguments(p.dialect(), name, args);
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.distinct = distinct;
  f.trailing_comments = std::move(trailing_comments);
  f.quoted = quoted;
  return Expression::make(K::Function, std::move(f));
}


// Out of line: the frame of the call reader stays small on nesting paths.
[[gnu::noinline]] void keep_name_comments(const Parser& p, std::size_t name_at, Expression& call) {
  if (!call.is(K::Function)) return;
  const std::vector<std::string>& after_name = token_trailing_comments(p, p.tokens[name_at]);
  auto& held = call.as<ast::Function>().trailing_comments.edit();
  held.insert(held.begin(), after_name.begin(), after_name.end());
}

}  // namespace

ParseResult<Expression> parse_generic_function_call(Parser& p, std::string name, bool quoted) {
  const bool aggregate = is_aggregate_function_name(name, p.dialect());
  return calls_detail::parse_generic_call(p, name, quoted, aggregate);
}

ParseResult<Expression> calls_detail::parse_generic_call(Parser& p, std::string_view name, bool quoted,
                                                         bool aggregate) {
  std::vector<Expression> args;
  bool distinct = false;
  // F /* c */ (a): the comments after the name, which no reader of the name
  // keeps, go after the call.
  const std::size_t name_at = p.cursor >= 2 && p.tokens[p.cursor - 1].token_type == T::LParen ? p.cursor - 2 : p.size();
  const T first = kind_at(p);
  if (first == T::Star || first == T::Distinct || (first == T::All && aggregate)) {
    VANTREL_TRY(read_marked_call_arguments(p, aggregate, args, distinct));
  } else {
    VANTREL_TRY(read_call_argument_items(p, args));
  }
  ParseResult<Expression> call = finish_generic_call(p, name, quoted, aggregate, args, distinct);
  if (name_at < p.size() && p.tokens[name_at].comment_entry != 0 && call.ok()) keep_name_comments(p, name_at, call.value());
  return call;
}

}  // namespace varilex

// The primary-expression body: the fixed order of alternatives, and the
// keyword-led forms it tries before the dispatch by token type (APPROXIMATE
// aggregates, charset introducers, VARIADIC, EXISTS, ROW, DATE, TIME,
// INTERVAL and TIMESTAMPTZ).
#include <array>

#include "sql/ast/wrappers.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace primary_detail;

namespace {

// Entry forms claimed before anything else: a Var spelled APPROXIMATE,
// CONNECT_BY_ROOT or VARIADIC, or a charset name before a string. In a frame
// of its own, off the path of every nested primary.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_entry_forms(Parser& p) {
  if (p.check(T::Var)) {
    VANTREL_ASSIGN_OR_RETURN(auto approx, parse_approximate(p));
    if (approx) return approx;
    VANTREL_ASSIGN_OR_RETURN(auto root, parse_connect_by_root(p));
    if (root) return root;
  }
  VANTREL_ASSIGN_OR_RETURN(auto introducer, parse_charset_introducer(p));
  if (introducer) return introducer;
  return parse_variadic(p);
}

// TRUE, FALSE and NULL.
[[gnu::noinline]] ParseResult<Expression> keyword_literal(Parser& p, T kind) {
  ++p.cursor;
  return kind == T::Null ? null_node() : boolean_node(kind == T::True);
}

// "Unexpected end of input" for a statement without tokens, as a result:
// the callers on the nesting path then build no error of their own.
[[gnu::noinline]] ParseResult<Expression> no_tokens_result() { return unexpected_end_err_at_zero(); }

// The cast keywords with the JSON path after them.
[[gnu::noinline]] ParseResult<Expression> parse_cast_primary(Parser& p, T kind) {
  Expression e;
  if (kind == T::TryCast) {
    VANTREL_ASSIGN_OR_RETURN(e, parse_try_cast(p));
  } else if (kind == T::SafeCast) {
    VANTREL_ASSIGN_OR_RETURN(e, parse_safe_cast(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(e, parse_cast(p));
  }
  return parse_json_path_access(p, std::move(e));
}

}  // namespace

namespace {

// LAMBDA first: the lambda keyword form, or (ClickHouse) the dispatch by
// token.
[[gnu::noinline]] ParseResult<Expression> parse_lambda_primary(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto lambda, parse_lambda_keyword(p));
  if (lambda) return std::move(*lambda);
  if (check_timestamptz_keyword(p)) return parse_timestamptz_keyword(p);
  return primary_detail::parse_primary_by_token(p);
}

// The primary after the entry forms, by its first token. Every branch ends
// in a call whose result is this one's, so that nested primaries (a "(", a
// CASE) hold no frame here.
ParseResult<Expression> parse_primary_by_kind(Parser& p, T kind) {
  switch (kind) {
    case T::False:
    case T::True:
    case T::Null:
      return keyword_literal(p, kind);
    case T::Lambda:
      return parse_lambda_primary(p);
    case T::LParen:
      return parse_parenthesized(p);
    case T::LBracket:
      return parse_bracket_array(p);
    case T::LBrace:
      return parse_brace_form(p);
    case T::TryCast:
    case T::SafeCast:
    case T::Cast:
      return parse_cast_primary(p, kind);
    case T::Case:
      if (next_is(p, 1, T::Dot)) break;  // case.x names a table
      return parse_case(p);
    case T::Exists:
      return parse_exists(p);
    case T::Date:
      return parse_date_keyword(p);
    case T::Interval:
      return parse_interval_keyword(p);
    case T::Time:
      return parse_time_keyword(p);
    default:
      break;
  }
  if (check_timestamptz_keyword(p)) return parse_timestamptz_keyword(p);
  if (kind == T::Row && next_is(p, 1, T::LParen)) return parse_row_constructor(p);
  return primary_detail::parse_primary_by_token(p);
}

[[gnu::noinline]] ParseResult<Expression> parse_primary_with_entry_forms(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> entry, parse_entry_forms(p));
  if (entry) return std::move(*entry);
  return parse_primary_by_kind(p, kind_at(p, 0));
}

}  // namespace

ParseResult<Expression> parse_primary_inner(Parser& p) {
  if (p.tokens.empty()) return no_tokens_result();
  const T kind = kind_at(p, 0);
  if (may_start_entry_form(p, kind)) [[unlikely]]
    return parse_primary_with_entry_forms(p);
  return parse_primary_by_kind(p, kind);
}

namespace primary_detail {

// APPROXIMATE PERCENTILE_DISC/CONT(...) [WITHIN GROUP (ORDER BY ...)], or
// APPROXIMATE COUNT(DISTINCT x); any other operand gives the word back.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_approximate(Parser& p) {
  using Out = std::optional<Expression>;
  const Token& word = p.tokens[p.cursor];
  if (token_word(word) != Word::Approximate) return Out{};
  const std::size_t c0 = p.cursor;
  ++p.cursor;
  const Token* next = p.current();
  if (next && next->token_type == T::Var) {
    const Word percentile = token_word(*next);
    if (percentile == Word::PercentileDisc || percentile == Word::PercentileCont) {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::LParen));
      std::vector<Expression> args;
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      Expression fn = function_node("APPROXIMATE " + std::string(word_spelling(percentile)), std::move(args));
      if (!p.eat(T::Within)) return Out{std::move(fn)};
      for (T t : {T::Group, T::LParen, T::Order, T::By}) VANTREL_TRY(expect_kind(p, t));
      ast::WithinGroup wg;
      VANTREL_ASSIGN_OR_RETURN(wg.order_by, parse_ordered_list(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      wg.this_ = std::move(fn);
      return Out{Expression::make(K::WithinGroup, std::move(wg))};
    }
  }
  VANTREL_ASSIGN_OR_RETURN(Expression operand, guarded_primary(p));
  if (const auto* count = operand.get_if<ast::CountFunc>(); count && operand.is(K::Count) && count->distinct) {
    ast::AggFunc agg;
    if (count->this_) {
      agg.this_ = *count->this_;
    } else {
      agg.this_ = Expression::make(K::Star, ast::Star{});
    }
    agg.name = "APPROX_DISTINCT";
    return Out{Expression::make(K::ApproxDistinct, std::move(agg))};
  }
  p.cursor = c0;
  return Out{};
}

namespace {

// The character sets a MySQL-family string literal may be introduced with.
constexpr std::array<std::string_view, 42> kCharsets = {
    "_GBK",     "_HP8",     "_BIG5",    "_DEC8",    "_SJIS",     "_SWE7",    "_UCS2",    "_UJIS",    "_UTF8",
    "_ASCII",   "_CP850",   "_CP852",   "_CP866",   "_CP932",    "_EUCKR",   "_GREEK",   "_KOI8R",   "_KOI8U",
    "_MACCE",   "_UTF16",   "_UTF32",   "_BINARY",  "_CP1250",   "_CP1251",  "_CP1256",  "_CP1257",  "_GB2312",
    "_HEBREW",  "_LATIN1",  "_LATIN2",  "_LATIN5",  "_LATIN7",   "_TIS620",  "_EUCJPMS", "_GB18030", "_GEOSTD8",
    "_KEYBCS2", "_UTF16LE", "_UTF8MB3", "_UTF8MB4", "_ARMSCII8", "_MACROMAN"};

bool is_charset_name(std::string_view text) {
  if (text.size() < 4 || text.size() > 9 || text[0] != '_') return false;
  for (std::string_view name : kCharsets)
    if (ascii_iequals(name, text)) return true;
  return false;
}

// DATE, TIME, TIMESTAMPTZ used as a name: the keyword's text with its span
// on the identifier.
Expression keyword_column(const OwnedToken& t) {
  ast::Identifier id;
  id.name = t.text;
  id.span = t.span;
  return column_node(std::move(id));
}

}  // namespace

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_charset_introducer(Parser& p) {
  using Out = std::optional<Expression>;
  if (!reads_charset_introducer(p)) return Out{};
  if (!(p.check(T::Var) || p.check(T::Identifier)) || !is_charset_name(token_text(p, p.tokens[p.cursor])))
    return Out{};
  T after = kind_at(p, 1);
  if (after != T::String && after != T::BitString && after != T::HexString) return Out{};
  VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
  // Comments on lines of their own before the string are read as its own,
  // which its reader does not keep: they stand after the charset as well.
  const CommentList& before_string = token_comments(p, p.tokens[p.cursor]);
  if (!before_string.empty()) {
    auto& kept = name.trailing_comments.edit();
    kept.insert(kept.end(), before_string.vec().begin(), before_string.vec().end());
  }
  VANTREL_ASSIGN_OR_RETURN(Expression operand, guarded_primary(p));
  ast::Introducer intro;
  intro.this_ = column_node(bare_identifier(std::move(name.text)));
  // A comment between the charset and its string stays there.
  if (!name.trailing_comments.empty()) intro.this_.as<ast::Column>().trailing_comments = name.trailing_comments.take();
  intro.expression = std::move(operand);
  return Out{Expression::make(K::Introducer, std::move(intro))};
}

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_variadic(Parser& p) {
  using Out = std::optional<Expression>;
  if (!(p.is(DialectType::PostgreSQL) || p.is(DialectType::Redshift))) return Out{};
  if (!p.check(T::Var) || token_word(p.tokens[p.cursor]) != Word::Variadic) return Out{};
  ++p.cursor;
  const std::size_t start = p.cursor;
  // The operand stops below the comparison level: VARIADIC a = b leaves "= b".
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_unary(p));
  VANTREL_ASSIGN_OR_RETURN(e, parse_exponent_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_multiplicative_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_at_time_zone_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_additive_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_shift_rest(p, std::move(e), start));
  VANTREL_ASSIGN_OR_RETURN(e, parse_bitwise_and_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_bitwise_xor_rest(p, std::move(e)));
  VANTREL_ASSIGN_OR_RETURN(e, parse_bitwise_or_rest(p, std::move(e)));
  // The comments after the operand's last token: the node has no place for
  // them and its readers do not look into it, so its wrapper holds them, not
  // the operand as well.
  std::vector<std::string> after;
  if (previous_token_has_comments(p)) [[unlikely]] {
    after = previous_token_trailing_comments(p).copy();
    if (!after.empty() && release_trailing_comments(e, after, Holders::Any) != Release::Released) after.clear();
  }
  Expression variadic = Expression::make(K::Variadic, ast::Variadic{std::move(e)});
  if (!after.empty()) ast::wrapper_comments(variadic) = std::move(after);
  return Out{std::move(variadic)};
}

[[gnu::noinline]] ParseResult<Expression> parse_exists(Parser& p) {
  if (p.is(DialectType::ClickHouse) && !next_is(p, 1, T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
    return identifier_node(identifier_from_token(t, false));
  }
  const std::size_t start = p.cursor++;
  VANTREL_TRY(expect_kind(p, T::LParen));
  auto is_query_start = [](T t) { return t == T::Select || t == T::With || t == T::From; };
  Expression node;
  // A query, also in pairs of its own: EXISTS (((SELECT ...)) LIMIT 1).
  std::size_t opens = 0;
  while (kind_at(p, opens) == T::LParen) ++opens;
  if (kind_at(p, opens) == T::Values && values_query_at(p, opens)) {
    // EXISTS (VALUES (1)) asks for rows, as IN (VALUES ...) reads them; in
    // pairs of their own they are a statement in parentheses.
    Expression rows;
    if (opens == 0) {
      VANTREL_ASSIGN_OR_RETURN(rows, parse_values_list(p, true));
    } else {
      VANTREL_ASSIGN_OR_RETURN(rows, parse_statement(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    node = Expression::make(K::Exists, ast::Exists{std::move(rows), false});
  } else if (is_query_start(kind_at(p, opens))) {
    VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    node = Expression::make(K::Exists, ast::Exists{std::move(stmt), false});
  } else {
    std::vector<Expression> args;
    VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
    args.push_back(std::move(first));
    VANTREL_TRY(expect_kind(p, T::Comma));
    VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
    args.push_back(std::move(second));
    VANTREL_TRY(expect_kind(p, T::RParen));
    node = function_node("EXISTS", std::move(args));
  }
  // After EXISTS, "(" and the comma no reader takes them.
  keep_untaken_comments(p, start, node);
  return node;
}

[[gnu::noinline]] ParseResult<Expression> parse_row_constructor(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return parse_call_suffix(p, function_node("ROW", std::move(args)));
}


[[gnu::noinline]] ParseResult<Expression> parse_date_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_call_body(p, kw.text, "DATE"));
    return parse_call_suffix(p, std::move(call));
  }
  if (p.check(T::String)) {
    std::string text(token_text(p, p.tokens[p.cursor++]));
    Expression lit = p.dialect() == kNoDialect
                         ? cast_node(string_literal(std::move(text)), ast::DataType(ast::DataType::Tag::Date))
                         : Expression::make(K::Literal, ast::Literal(ast::Literal::Date{std::move(text)}));
    return keep_keyword_comments(std::move(lit), kw);
  }
  return keyword_column(kw);
}

[[gnu::noinline]] ParseResult<Expression> parse_time_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_call_body(p, kw.text, "TIME"));
    return parse_call_suffix(p, std::move(call));
  }
  if (p.check(T::String)) {
    std::string text(token_text(p, p.tokens[p.cursor++]));
    return keep_keyword_comments(Expression::make(K::Literal, ast::Literal(ast::Literal::Time{std::move(text)})), kw);
  }
  return parse_json_path_access(p, keyword_column(kw));
}

[[gnu::noinline]] ParseResult<Expression> parse_interval_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto interval, parse_interval(p, true));
  if (interval) return std::move(*interval);
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  return identifier_node(identifier_from_token(kw, false));
}

[[gnu::noinline]] ParseResult<Expression> parse_timestamptz_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  ast::DataType::Timestamp ts;
  ts.timezone = true;
  if (kind_at(p, 0) == T::LParen && kind_at(p, 1) == T::Number && kind_at(p, 2) == T::RParen &&
      kind_at(p, 3) == T::String) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::int64_t precision, expect_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ts.precision = static_cast<std::uint32_t>(precision);
  }
  if (p.check(T::String)) {
    std::string text(token_text(p, p.tokens[p.cursor++]));
    return cast_node(string_literal(std::move(text)), ast::DataType(std::move(ts)));
  }
  return parse_json_path_access(p, keyword_column(kw));
}

}  // namespace primary_detail
}  // namespace varilex

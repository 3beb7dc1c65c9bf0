// Expressions led by a name: functions without parentheses, columns and
// qualified names, qualified stars with the ClickHouse transformers,
// pseudocolumns, lambdas, method calls, and the entry of every call.
#include "sql/dialects/operator_ranks.h"
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/expressions/expressions.h"

#include <memory>
#include <string>

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

using namespace calls_detail;

namespace {

// Compared in any letter case: a column name costs no upper-cased copy.
[[gnu::noinline]] std::optional<ast::PseudocolumnType> pseudocolumn_kind_of(std::string_view name) {
  using P = ast::PseudocolumnType;
  if (ascii_iequals(name, "ROWNUM")) return P::Rownum;
  if (ascii_iequals(name, "ROWID")) return P::Rowid;
  if (ascii_iequals(name, "LEVEL")) return P::Level;
  if (ascii_iequals(name, "SYSDATE")) return P::Sysdate;
  if (ascii_iequals(name, "OBJECT_ID")) return P::ObjectId;
  if (ascii_iequals(name, "OBJECT_VALUE")) return P::ObjectValue;
  return std::nullopt;
}

Expression dot_field(ast::Identifier first, std::string field) {
  ast::Column c;
  c.name = std::move(first);
  c.name.span.reset();
  c.name.trailing_comments.clear();
  ast::DotAccess d;
  d.this_ = Expression::make(K::Column, std::move(c));
  d.field.name = std::move(field);
  return Expression::make(K::Dot, std::move(d));
}

// A column name of an EXCEPT transformer, as the star keeps it.
ParseResult<ast::Identifier> except_item(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
  if (auto* column = e.is(K::Column) ? e.get_if<ast::Column>() : nullptr; column && !column->table) {
    ast::Identifier id = std::move(column->name);
    return id;
  }
  return vantrel::make_err(unsupported_syntax_error(p, "EXCEPT item that is not a column name"));
}

ParseResult<ast::Alias> replace_item(Parser& p) {
  ast::Alias a;
  VANTREL_ASSIGN_OR_RETURN(a.this_, parse_expression_guarded(p));
  if (!p.eat(T::As) || !at_name_token(p))
    return vantrel::make_err(unsupported_syntax_error(p, "REPLACE item without AS name"));
  VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
  a.alias_explicit_as = true;
  return a;
}

// ClickHouse APPLY / EXCEPT / REPLACE after a qualified star. EXCEPT and
// REPLACE go into the star's own lists; after an APPLY there is no star left
// to hold them, so they are refused instead of dropped.
[[gnu::noinline]] ParseResult<Expression> parse_star_transformers(Parser& p, ast::Star star) {
  std::optional<Expression> applied;
  while (true) {
    if (p.eat(T::Apply)) {
      Expression fn;
      if (p.eat(T::LParen)) {
        VANTREL_ASSIGN_OR_RETURN(fn, parse_expression_guarded(p));
        VANTREL_TRY(expect_kind(p, T::RParen));
      } else {
        VANTREL_ASSIGN_OR_RETURN(fn, parse_expression_guarded(p));
      }
      ast::Apply a;
      a.this_ = applied ? std::move(*applied) : Expression::make(K::Star, std::move(star));
      a.expression = std::move(fn);
      applied = Expression::make(K::Apply, std::move(a));
    } else if ((p.check(T::Except) && !except_starts_set_operation(p)) || p.check(T::Exclude)) {
      if (applied) return vantrel::make_err(unsupported_syntax_error(p, "EXCEPT after APPLY"));
      ++p.cursor;
      if (check_plain_word_at(p, 0, Word::Strict)) return vantrel::make_err(unsupported_syntax_error(p, "EXCEPT STRICT"));
      if (!star.except) star.except.emplace();
      if (p.eat(T::LParen)) {
        while (!p.check(T::RParen)) {
          VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, except_item(p));
          star.except->push_back(std::move(id));
          if (!p.eat(T::Comma)) break;
        }
        VANTREL_TRY(expect_kind(p, T::RParen));
      } else if (at_name_token(p)) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, except_item(p));
        star.except->push_back(std::move(id));
      }
    } else if (p.check(T::Replace)) {
      if (applied) return vantrel::make_err(unsupported_syntax_error(p, "REPLACE after APPLY"));
      ++p.cursor;
      if (check_plain_word_at(p, 0, Word::Strict)) return vantrel::make_err(unsupported_syntax_error(p, "REPLACE STRICT"));
      if (!star.replace) star.replace.emplace();
      if (p.eat(T::LParen)) {
        while (true) {
          VANTREL_ASSIGN_OR_RETURN(ast::Alias a, replace_item(p));
          star.replace->push_back(std::move(a));
          if (!p.eat(T::Comma)) break;
        }
        VANTREL_TRY(expect_kind(p, T::RParen));
      } else {
        VANTREL_ASSIGN_OR_RETURN(ast::Alias a, replace_item(p));
        star.replace->push_back(std::move(a));
      }
    } else {
      break;
    }
  }
  if (applied) return std::move(*applied);
  return Expression::make(K::Star, std::move(star));
}

// The comments after a qualified column's table part and its dot (tokens
// [from, to)): its table identifier writes none, so the column keeps them,
// ahead of those after its name, which it ends with.
[[gnu::noinline]] void keep_qualifier_comments(const Parser& p, std::size_t from, std::size_t to, ast::Column& c) {
  std::vector<std::string> held;
  append_comments_between(p, from, to, held);
  if (held.empty()) return;
  auto& kept = c.trailing_comments.edit();
  kept.insert(kept.begin(), held.begin(), held.end());
}

[[gnu::noinline]] ParseResult<Expression> parse_dotted_path(Parser& p, ast::Identifier first) {
  const std::size_t dot_at = p.cursor;
  ++p.cursor;  // the dot
  if (p.eat(T::Star)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(first), {}));
    if (dot_at > 0 && (p.tokens[dot_at - 1].comment_entry | p.tokens[dot_at].comment_entry) != 0) [[unlikely]] {
      // Its table part writes none: the star keeps them.
      std::vector<std::string> held;
      append_comments_between(p, dot_at - 1, dot_at + 1, held);
      auto& kept = star.trailing_comments.edit();
      kept.insert(kept.begin(), held.begin(), held.end());
    }
    if (p.is(DialectType::ClickHouse)) return parse_star_transformers(p, std::move(star));
    return Expression::make(K::Star, std::move(star));
  }
  if (p.check(T::Number)) {
    std::string field(token_text(p, p.tokens[p.cursor]));
    ++p.cursor;
    return parse_json_path_access(p, dot_field(std::move(first), std::move(field)));
  }
  if (p.is(DialectType::ClickHouse) && p.eat(T::Caret)) {
    std::string field = "^";
    if (p.check(T::Identifier) || p.check(T::Var) || token_can_be_identifier(p)) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
      field += text;
    }
    return parse_json_path_access(p, dot_field(std::move(first), std::move(field)));
  }
  if (p.is(DialectType::ClickHouse) && p.check(T::Dash) && kind_at(p, 1) == T::Number) {
    std::string field = "-" + std::string(token_text(p, p.tokens[p.cursor + 1]));
    p.cursor += 2;
    return parse_json_path_access(p, dot_field(std::move(first), std::move(field)));
  }
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, parse_identifier(p));
  if (p.check(T::LParen) && kind_at(p, 1) == T::Plus && kind_at(p, 2) == T::RParen) {
    p.cursor += 3;
    ast::Column c;
    if (first.span && second.span) c.span = Span::covering(*first.span, *second.span);
    c.name = std::move(second);
    c.table = std::move(first);
    c.join_mark = true;
    // Those after the table, the dot, the name and each token of the mark,
    // in that order: the column writes none of its own between them.
    std::vector<std::string> held;
    append_comments_between(p, dot_at > 0 ? dot_at - 1 : dot_at, p.cursor, held);
    if (!held.empty()) c.trailing_comments.edit() = std::move(held);
    return parse_json_path_access(p, Expression::make(K::Column, std::move(c)));
  }
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_call_argument_items(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Column receiver;
    receiver.name = first;
    return parse_json_path_access(
        p, prefix_safe_function_name(p.dialect(), Expression::make(K::Column, std::move(receiver)),
                                     std::move(second), std::move(args)));
  }
  Expression node = Expression::make_default<ast::Column>(K::Column);
  auto& c = node.as<ast::Column>();
  // From the qualifier to the name: where the reference starts.
  if (first.span && second.span) c.span = Span::covering(*first.span, *second.span);
  c.name = std::move(second);
  c.table = std::move(first);
  if (const auto& after = previous_token_trailing_comments(p); !after.empty()) c.trailing_comments = after;
  if (dot_at > 0 && (p.tokens[dot_at - 1].comment_entry | p.tokens[dot_at].comment_entry) != 0) [[unlikely]]
    keep_qualifier_comments(p, dot_at - 1, dot_at + 1, c);
  if (!path_suffix_may_follow(p)) return node;
  return parse_json_path_access(p, std::move(node));
}

// The ClickHouse calls read by a parser of their own (OVERLAY... and the
// bitwise chains); nothing when the name is none of them.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_clickhouse_call_forms(Parser& p, std::string_view name,
                                                                                     bool quoted,
                                                                                     const FunctionNameInfo& info) {
  using Out = std::optional<Expression>;
  if (name.size() >= 7 && ascii_iequals(name.substr(0, 7), "OVERLAY")) {
    VANTREL_ASSIGN_OR_RETURN(Expression call,
                             parse_clickhouse_overlay_call_quoted(p, std::string(name), ascii_upper(name), quoted));
    return Out{std::move(call)};
  }
  if (is_bitwise_chain_function(info.spelling.empty() ? name : info.canonical)) {
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_bitwise_call_chain(p, std::string(name), quoted));
    return Out{std::move(call)};
  }
  return Out{};
}

// Snowflake IDENTIFIER(...)(args): the call on the name the first call
// spells, named by its source text; cursor on the second "(".
[[gnu::noinline]] ParseResult<Expression> parse_snowflake_identifier_call(Parser& p, std::uint64_t start) {
  const Token& close = previous_token(p);
  ast::Function f;
  f.name = source_text_slice(p.source, start, close.span.end(), close.span.unit());
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(f.args, parse_table_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Function, std::move(f));
}

// A call that is not the generic call of an unknown name: the ClickHouse
// forms, then the reader of the name.
[[gnu::noinline]] ParseResult<Expression> parse_known_call(Parser& p, std::string_view written, bool quoted,
                                                           const FunctionNameInfo& info) {
  if (p.is(DialectType::ClickHouse)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> own, parse_clickhouse_call_forms(p, written, quoted, info));
    if (own) return parse_call_suffix(p, std::move(*own));
  }
  return parse_call_by_name(p, std::string(written), written, info, quoted);
}

// What follows the arguments of a call to `written` (which began at
// `start`): the aggregate arguments, Snowflake's IDENTIFIER(...)(...) and
// the suffixes.
[[gnu::noinline]] ParseResult<Expression> finish_call_path(Parser& p, Expression&& call, std::string_view written,
                                                           std::uint64_t start) {
  // Parametric aggregates are ClickHouse's, after a second "(".
  if (p.is(DialectType::ClickHouse) && p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(call, parse_aggregate_arguments(p, std::move(call)));
  }
  if (p.is(DialectType::Snowflake) && ascii_iequals(written, "IDENTIFIER") && p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(call, parse_snowflake_identifier_call(p, start));
  }
  return parse_call_suffix(p, std::move(call));
}

// A call of `written` (which began at `start`), cursor on "(". The name is
// classified from its text as written, with one lookup and no upper-cased
// copy.
[[gnu::noinline]] ParseResult<Expression> parse_call_path(Parser& p, std::string_view written, bool quoted,
                                                          std::uint64_t start) {
  const std::size_t name_at = p.cursor - 1;
  ++p.cursor;
  const FunctionNameInfo info = function_name_info(written);
  ParseResult<Expression> call = reads_as_generic_call(p, written, info) ? parse_generic_call(p, written, quoted, false)
                                                                          : parse_known_call(p, written, quoted, info);
  // One result on every path, handed back in place: the common call, with
  // nothing after its ")", is not moved through the readers that follow.
  if (call.ok() && (p.is(DialectType::Snowflake) || call_suffix_may_follow(p)))
    call = finish_call_path(p, std::move(call.value()), written, start);
  // The comments of its tokens that no reader of the call took (a reader of
  // its own that reads operands bare, a window's keywords) go after it.
  if (call.ok()) keep_untaken_comments(p, name_at, call.value());
  return call;
}

// The name of a function written without parentheses (CURRENT_DATE, USER, ...).
[[gnu::noinline]] bool is_niladic_call(const Parser& p, const Token& tok) {
  // Classified from the token's text as it stands: a column name costs one
  // hash, no upper-cased copy.
  const std::string_view known = niladic_function_name(token_text(p, tok));
  return (!known.empty() && !(p.is(DialectType::ClickHouse) && known == "CURRENT_TIMESTAMP")) ||
         (token_word(tok) == Word::User && (p.is(DialectType::PostgreSQL) || p.is(DialectType::DuckDB) ||
                                            p.is(DialectType::Redshift) || p.is(DialectType::TSQL) ||
                                            p.is(DialectType::Oracle)));
}

// A function written without parentheses (CURRENT_DATE, USER, ...).
[[gnu::noinline]] ParseResult<Expression> parse_niladic_call(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
  ast::Function f;
  f.name = std::move(t.text);
  f.no_parens = true;
  return parse_json_path_access(p, Expression::make(K::Function, std::move(f)));
}

// name -> body; cursor on the arrow.
[[gnu::noinline]] ParseResult<Expression> parse_one_parameter_lambda(Parser& p, ast::Identifier name) {
  ++p.cursor;
  const std::size_t body_start = p.cursor;
  ast::LambdaExpr l;
  VANTREL_ASSIGN_OR_RETURN(l.body, parse_expression_guarded(p));
  l.parameters.push_back(std::move(name));
  Expression node = Expression::make(K::Lambda, std::move(l));
  keep_lambda_head_comments(p, body_start - 2, body_start, node);
  return node;
}

[[gnu::noinline]] Expression column_of_name(const Parser& p, ast::Identifier name) {
  Expression node = Expression::make_default<ast::Column>(K::Column);
  auto& c = node.as<ast::Column>();
  c.span = name.span;
  if (const auto& after = previous_token_trailing_comments(p); !after.empty()) c.trailing_comments = after;
  c.name = std::move(name);
  return node;
}

// A name that is neither a call nor a plain column: a dotted path, a
// digit-leading MySQL name, a pseudocolumn or a one-parameter lambda.
[[gnu::noinline]] ParseResult<Expression> parse_other_name(Parser& p) {
  const std::uint64_t start = p.tokens[p.cursor].span.start();
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
  const bool teradata_format = p.is(DialectType::Teradata) && p.check(T::LParen) && kind_at(p, 1) == T::Format;
  if (p.check(T::LParen) && !teradata_format) return parse_call_path(p, name.name, name.quoted, start);
  if (p.check(T::Dot)) return parse_dotted_path(p, std::move(name));
  if (!name.quoted && (p.is(DialectType::Oracle) || p.dialect() == kNoDialect)) {
    if (auto kind = pseudocolumn_kind_of(name.name)) return Expression::make(K::Pseudocolumn, ast::Pseudocolumn{*kind});
  }
  // DuckDB's one "->" is read by the operator levels, its lambdas where
  // they stand as call arguments.
  if (p.check(T::Arrow) && arrow_lambdas(p.dialect()) && !p.is(DialectType::Redshift) &&
      !json_arrow_loosest(p.dialect()) && kind_at(p, 1) != T::String)
    return parse_one_parameter_lambda(p, std::move(name));
  return parse_json_path_access(p, column_of_name(p, std::move(name)));
}

// Fills `c`, a column's own block, from the name token at the cursor.
[[gnu::always_inline]] inline void fill_plain_column(Parser& p, ast::Column& c) {
  // The token just taken is the one whose trailing comments the column
  // keeps: read here, without the cursor checks of the general lookup.
  const Token& t = p.tokens[p.cursor++];
  fill_token_identifier(p, t, c.name);
  c.span = t.span;
  if (t.comment_entry != 0) [[unlikely]] {
    if (const auto& after = token_trailing_comments(p, t); !after.empty()) c.trailing_comments = after;
  }
}

// The name token at the cursor as a column.
[[gnu::noinline]] Expression take_plain_column(Parser& p) {
  Expression node = Expression::make_default<ast::Column>(K::Column);
  fill_plain_column(p, node.as<ast::Column>());
  return node;
}

// Whether name(+) at the cursor is the outer-join mark on an unqualified
// column: only in the dialects that have the mark (Oracle, Redshift). A
// name the function table knows (YEAR, COUNT, RANK, ...) is still a legal
// column there, and "(+)" is never an argument list, so it takes the mark
// too; only the names read as a call without parentheses (USER, SYSDATE,
// CURRENT_DATE, ...) are no column, and stay a call whose lone "+" is
// refused.
[[gnu::noinline]] bool reads_unqualified_join_mark(const Parser& p, const Token& name) {
  if (!p.is(DialectType::Oracle) && !p.is(DialectType::Redshift)) return false;
  if (name.token_type == T::QuotedIdentifier) return true;
  return !is_niladic_call(p, name) && token_word(name) != Word::User;
}

// name(+): the outer-join mark on an unqualified column, the same column
// that table.name(+) gives.
[[gnu::noinline]] ParseResult<Expression> take_marked_column(Parser& p) {
  Expression node = take_plain_column(p);
  const std::size_t mark_at = p.cursor;
  p.cursor += 3;
  auto& c = node.as<ast::Column>();
  c.join_mark = true;
  std::vector<std::string> held;
  append_comments_between(p, mark_at, p.cursor, held);
  if (!held.empty()) {
    auto& kept = c.trailing_comments.edit();
    kept.insert(kept.end(), held.begin(), held.end());
  }
  return parse_json_path_access(p, std::move(node));
}

// table.column with a name on both sides and no call or outer-join mark
// after it (cursor on the table name): fills `c`, a column's own block, as
// parse_other_name and parse_dotted_path would build it.
[[gnu::always_inline]] inline void fill_qualified_column(Parser& p, ast::Column& c) {
  const Token& table = p.tokens[p.cursor];
  const Token& name = p.tokens[p.cursor + 2];
  p.cursor += 3;
  fill_token_identifier(p, name, c.name);
  fill_token_identifier(p, table, c.table.emplace());
  c.span = Span::covering(*c.table->span, *c.name.span);
  if (name.comment_entry != 0) [[unlikely]] {
    if (const auto& after = token_trailing_comments(p, name); !after.empty()) c.trailing_comments = after;
  }
  if ((table.comment_entry | p.tokens[p.cursor - 2].comment_entry) != 0) [[unlikely]]
    keep_qualifier_comments(p, p.cursor - 3, p.cursor - 1, c);
}

[[gnu::noinline]] Expression take_qualified_column_node(Parser& p) {
  Expression node = Expression::make_default<ast::Column>(K::Column);
  fill_qualified_column(p, node.as<ast::Column>());
  return node;
}

// The same column with the path suffixes after it.
[[gnu::noinline]] ParseResult<Expression> take_qualified_column(Parser& p) {
  Expression node = take_qualified_column_node(p);
  if (!path_suffix_may_follow(p)) return node;
  return parse_json_path_access(p, std::move(node));
}

}  // namespace

ParseResult<Expression> take_simple_column(Parser& p, std::size_t width) {
  // The column is filled inside the result returned, in this one frame:
  // the plain operands of every expression pass here.
  ParseResult<Expression> read(Expression::make_default<ast::Column>(K::Column));
  auto& c = read.value().as<ast::Column>();
  if (width == 1)
    fill_plain_column(p, c);
  else
    fill_qualified_column(p, c);
  return read;
}

// On the path of every nested call: the call and the plain column are read
// without holding the name in this frame.
ParseResult<Expression> parse_name_or_call(Parser& p) {
  const Token& tok = p.tokens[p.cursor];
  const T after = kind_at(p, 1);
  // A quoted name is always a column or a call, never a keyword-like
  // function written without parentheses. Those names are all Words: a
  // name that spells none (nearly every column) needs no lookup of its text.
  if (after != T::LParen && after != T::Dot && tok.token_type != T::QuotedIdentifier && tok.word != Word::NoWord &&
      is_niladic_call(p, tok))
    return parse_niladic_call(p);
  if (token_starts_digit_name(p)) return parse_other_name(p);
  if (after == T::LParen) {
    if (kind_at(p, 2) == T::Plus && kind_at(p, 3) == T::RParen && reads_unqualified_join_mark(p, tok))
      return take_marked_column(p);
    if (p.is(DialectType::Teradata) && kind_at(p, 2) == T::Format) return parse_other_name(p);
    ++p.cursor;
    return parse_call_path(p, token_text(p, tok), tok.token_type == T::QuotedIdentifier, tok.span.start());
  }
  if (after == T::LBracket && !p.is(DialectType::ClickHouse)) {
    // ARRAY[...] and LIST[...]: the constructor, without a column for the word.
    const std::string_view word = token_text(p, tok);
    const bool list = ascii_iequals(word, "LIST");
    if (list || ascii_iequals(word, "ARRAY")) {
      ++p.cursor;
      return expr_detail::parse_array_constructor(p, list);
    }
  }
  if (after == T::Dot && is_name_token(tok.token_type) && is_name_token(kind_at(p, 2)) && kind_at(p, 3) != T::LParen)
    return take_qualified_column(p);
  if (after == T::Dot || after == T::Arrow || p.is(DialectType::Oracle) || p.dialect() == kNoDialect)
    return parse_other_name(p);
  Expression column = take_plain_column(p);
  if (!path_suffix_may_follow(p)) return column;
  return parse_json_path_access(p, std::move(column));
}

}  // namespace varilex

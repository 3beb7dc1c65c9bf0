// Small readers of the statement parsers: CONNECT BY conjunctions and the
// CONNECT_BY_ROOT operand, GRANT/REVOKE privilege and grantee lists, SET
// QUERY_BAND values, column definition lists and TiDB column options, table
// distribution and option values, and the MERGE, TTL, SPLIT TABLE and ROW
// FORMAT clause pieces.
#include "sql/parser/clauses.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/core/quoted_text.h"

namespace varilex {

using namespace primary_detail;

namespace {

// Turns short runs of tokens at the parser's cursor into AST values, so that larger statement
// parsers can call one reader per clause piece. The cursor is the state they share: a reader
// starts where the caller stopped and leaves the cursor on the first token it did not take. A
// clause that is absent comes back as nullopt, an empty list or default options, while malformed
// input mostly travels up as an error result through the VANTREL macros. Keywords are matched as
// token kinds or as plain words, because the same word can reach a reader in either form.
bool word_token(const Parser& p) {
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_identifier(p));
}

// Compares the text without regard to case, and only on Var and Identifier tokens, so a word that
// has its own token kind must be tested with check or eat as well.
bool check_word(const Parser& p, std::string_view word) {
  const Token* t = p.current();
  return t && (t->token_type == T::Var || t->token_type == T::Identifier) && ascii_iequals(token_text(*t), word);
}

}  // namespace

// ---- CONNECT BY -------------------------------------------------------------------

// ---- GRANT / REVOKE -------------------------------------------------------------

ParseResult<std::vector<ast::Privilege>> parse_on_name_list(Parser& p) {
  std::vector<ast::Privilege> privileges;
  while (true) {
    std::string name;
    // Consecutive words join into one upper-case name, so tokens "create", "view" become "CREATE
    // VIEW". ON has to be tested separately, since it could itself pass as a word, and it stays
    // unread for the caller.
    while (word_token(p) && !p.check(T::On)) {
      if (!name.empty()) name += ' ';
      name += ascii_upper(token_text(p.tokens[p.cursor++]));
    }
    // No word before a comma, ON or the end of input finishes the list with what has been
    // collected, which may be nothing.
    if (name.empty()) return privileges;
    ast::Privilege priv;
    priv.name = std::move(name);
    if (p.eat(T::LParen)) {
      // Column names keep their spelling, unlike the privilege name. An empty pair of parentheses
      // passes and yields no columns.
      while (word_token(p)) {
        priv.columns.emplace_back(token_text(p.tokens[p.cursor++]));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_token(p, T::RParen));
    }
    privileges.push_back(std::move(priv));
    if (!p.eat(T::Comma)) return privileges;
  }
}

ParseResult<std::vector<ast::GrantPrincipal>> parse_name_list(Parser& p) {
  std::vector<ast::GrantPrincipal> principals;
  while (true) {
    ast::GrantPrincipal g;
    // At most one prefix is taken per grantee, and it is consumed before the name is read. A name
    // is then mandatory, also after a comma.
    if (p.eat(T::Group)) {
      g.is_group = true;
    } else if (p.check(T::Var) && ascii_iequals(token_text(p.tokens[p.cursor]), "ROLE")) {
      ++p.cursor;
      g.is_role = true;
    } else if (check_word(p, "SHARE")) {
      ++p.cursor;
      g.is_share = true;
    }
    VANTREL_ASSIGN_OR_RETURN(g.name, parse_identifier(p));
    principals.push_back(std::move(g));
    if (!p.eat(T::Comma)) return principals;
  }
}

// ---- SET QUERY_BAND ----------------------------------------------------------------

ParseResult<Expression> parse_query_band_value(Parser& p) {
  // The equals sign is required here, so the caller must stop right after QUERY_BAND.
  VANTREL_TRY(expect_token(p, T::Eq));
  ast::QueryBand band;
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
    band.this_ = string_literal(std::move(text));
  } else if (check_word(p, "NONE")) {
    ++p.cursor;
    band.this_ = var_node("NONE");
  } else {
    VANTREL_ASSIGN_OR_RETURN(band.this_, guarded_primary(p));
  }
  // UPDATE may arrive as its own token kind or as a plain word. In the second case ++p.cursor both
  // consumes the word and serves as the true operand, being nonzero after the increment.
  if (p.eat(T::Update) || (check_word(p, "UPDATE") && ++p.cursor)) band.update = boolean_node(true);
  p.eat(T::For);
  if (p.eat(T::Session) || (check_word(p, "SESSION") && ++p.cursor)) {
    // VOLATILE after SESSION is folded into one scope text. Without SESSION it is a scope of its
    // own, tested last.
    if (check_word(p, "VOLATILE")) {
      ++p.cursor;
      band.scope = var_node("SESSION VOLATILE");
    } else {
      band.scope = var_node("SESSION");
    }
  } else if (p.eat(T::Transaction) || (check_word(p, "TRANSACTION") && ++p.cursor)) {
    band.scope = var_node("TRANSACTION");
  } else if (check_word(p, "VOLATILE")) {
    ++p.cursor;
    band.scope = var_node("VOLATILE");
  }
  return Expression::make(K::QueryBand, std::move(band));
}

// ---- Column definition lists and TiDB options -------------------------------------

ParseResult<std::optional<Expression>> parse_column_def_list(Parser& p, std::optional<Expression> name) {
  using Out = std::optional<Expression>;
  // Without a list the name goes back unchanged, so the caller need not know whether a Schema was
  // built around it.
  if (!p.check(T::LParen)) return name;
  // The look past the parenthesis happens before anything is consumed, which leaves the whole
  // query for the caller to parse.
  if (next_is(p, 1, T::Select) || next_is(p, 1, T::With)) return name;  // a parenthesised query
  ++p.cursor;
  ast::Schema schema;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto item, guarded_step(p, [&] { return parse_table_element(p); }));
      // The column reader is a fallback: it runs only when the table element reader succeeded with
      // no item. If it finds none either, the loop ends and the closing parenthesis decides
      // whether the list was valid.
      if (!item) {
        VANTREL_ASSIGN_OR_RETURN(item, parse_column_definition(p));
      }
      if (!item) break;
      schema.expressions.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  schema.this_ = std::move(name);
  return Out{Expression::make(K::Schema, std::move(schema))};
}

ParseResult<ast::TiDBAutoRandom> parse_auto_random_options(Parser& p, bool executable_comment) {
  ast::TiDBAutoRandom options;
  options.executable_comment = executable_comment;
  if (!p.eat(T::LParen)) return options;
  // The sign is checked before the cast, because -1 converted to an unsigned 64-bit value would
  // become 18446744073709551615. The label goes into the message to tell the two numbers apart.
  auto bits = [&](std::string_view label) -> ParseResult<std::uint64_t> {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
    if (n < 0) return vantrel::make_err(make_parse_error_owned(p, std::string(label) + " must be a non-negative integer"));
    return static_cast<std::uint64_t>(n);
  };
  VANTREL_ASSIGN_OR_RETURN(options.shard_bits, bits("AUTO_RANDOM shard bits"));
  // The range is optional: (5, 54) sets shard_bits to 5 and range_bits to 54, while (5) leaves
  // range_bits as constructed.
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(options.range_bits, bits("AUTO_RANDOM range bits"));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return options;
}

ParseResult<bool> parse_ttl_enable_value(Parser& p) {
  std::string text;
  if (p.check(T::String)) {
    text = std::string(token_text(p.tokens[p.cursor++]));
  } else {
    VANTREL_ASSIGN_OR_RETURN(text, expect_identifier(p));
  }
  // Quoted and bare values meet here, and case is ignored, so 'off' gives false.
  std::string upper = ascii_upper(text);
  if (upper == "ON") return true;
  if (upper == "OFF") return false;
  return vantrel::make_err(make_parse_error_owned(p, "TTL_ENABLE must be ON or OFF"));
}

// ---- Table distribution and option values -----------------------------------------

ParseResult<std::optional<Expression>> parse_distributed_by(Parser& p) {
  using Out = std::optional<Expression>;
  ast::DistributedByProperty d;
  // Matching starts at BY, so the word before it must already be consumed.
  if (match_keyword_sequence(p, {"BY", "HASH"})) {
    d.kind = "HASH";
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(auto columns, parse_parenthesized_name_tuple(p));
      if (columns) d.expressions = std::move(columns->as<ast::Tuple>().expressions);
    }
  } else if (match_keyword_sequence(p, {"BY", "RANDOM"})) {
    d.kind = "RANDOM";
  } else {
    return Out{};
  }
  if (match_keyword(p, "BUCKETS")) {
    if (!match_keyword(p, "AUTO")) {
      // A bucket count that is not a number would be lost: refuse it.
      d.buckets = parse_number_literal(p);
      if (!d.buckets) return vantrel::make_err(error_at(p, "Expected number or AUTO after BUCKETS"));
    }
  }
  VANTREL_ASSIGN_OR_RETURN(d.order, parse_order_by(p));
  return Out{Expression::make(K::DistributedByProperty, std::move(d))};
}

ParseResult<std::string> parse_snowflake_option_value(Parser& p) {
  const Token* t = p.current();
  if (t && t->token_type == T::LParen) {
    // The start is remembered because the value is returned as source text. In (a (b) c) the depth
    // runs 1, 2, 1, 0, and the cursor has already passed the last parenthesis, so the text
    // includes it.
    const std::size_t first = p.cursor;
    int depth = 0;
    while (p.cursor < p.size() && !p.check(T::Eof)) {
      T k = p.tokens[p.cursor].token_type;
      ++p.cursor;
      if (k == T::LParen) ++depth;
      if (k == T::RParen && --depth == 0) break;
    }
    return format_token_context(p.tokens, first, p.cursor);
  }
  if (t && t->token_type == T::String) {
    ++p.cursor;
    // Single quotes are put back, so a string option stays distinguishable from a bare word in the
    // returned text.
    return quoted(token_text(*t), '\'');
  }
  if (t && (t->token_type == T::Number || is_name_token(t->token_type))) {
    ++p.cursor;
    return std::string(token_text(*t));
  }
  if (!token_can_be_alias(p) && !token_can_be_identifier(p)) {
    if (!t) return vantrel::make_err(unexpected_end_error(p));
    return vantrel::make_err(error_at(p, "Expected Snowflake table option value"));
  }
  ++p.cursor;
  return std::string(token_text(*t));
}

// Only COMPOUND SORTKEY yields a value, an identifier node used as a marker. The security words
// are consumed but return nullopt, just like no match.
std::optional<Expression> parse_sortkey_or_security_marker(Parser& p) {
  if (match_keyword_sequence(p, {"COMPOUND", "SORTKEY"})) return identifier_node(ast::Identifier{});
  if (!match_keyword_sequence(p, {"SQL", "SECURITY"})) match_any_keyword(p, {"DEFINER", "INVOKER"});
  return std::nullopt;
}

// ---- MERGE, TTL, SPLIT TABLE and ROW FORMAT pieces ---------------------------------

std::optional<Expression> parse_merge_values_list(Parser& p) {
  // A failed attempt drops its error and restores the cursor, so the caller sees the tokens as if
  // nothing had been tried.
  auto try_expression = [&]() -> std::optional<Expression> {
    const std::size_t start = p.cursor;
    auto e = parse_expression_guarded(p);
    if (e.ok()) return std::move(e).value();
    p.cursor = start;
    return std::nullopt;
  };
  // A single value without parentheses is wrapped in a tuple of one, giving callers the same shape
  // for both spellings.
  if (!p.check(T::LParen)) {
    auto e = try_expression();
    if (!e) return std::nullopt;
    std::vector<Expression> one;
    one.push_back(std::move(*e));
    return Expression::make(K::Tuple, ast::Tuple{std::move(one)});
  }
  ++p.cursor;
  ast::Tuple tuple;
  if (p.eat(T::RParen)) return Expression::make(K::Tuple, std::move(tuple));
  while (true) {
    if (p.check(T::Default) || check_keyword(p, "DEFAULT")) {
      tuple.expressions.push_back(var_node(ascii_upper(token_text(p.tokens[p.cursor++]))));
    } else if (auto e = try_expression()) {
      tuple.expressions.push_back(std::move(*e));
    }
    if (!p.current()) break;
    if (p.eat(T::Comma)) continue;
    p.eat(T::RParen);
    break;
  }
  return Expression::make(K::Tuple, std::move(tuple));
}

ParseResult<std::optional<Expression>> parse_optional_where(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Where)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression condition, parse_expression_guarded(p));
  return Out{Expression::make(K::Where, ast::Where{std::move(condition)})};
}

ParseResult<std::vector<Expression>> parse_parenthesized_arguments(Parser& p) {
  VANTREL_TRY(expect_token(p, T::LParen));
  std::vector<Expression> args;
  // An empty argument list is settled here, so the argument parser is not called on a closing
  // parenthesis.
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return args;
}

ParseResult<std::optional<Expression>> parse_row_format_after_row(Parser& p) {
  using Out = std::optional<Expression>;
  // ROW must already be consumed. Without FORMAT the cursor does not move.
  if (!p.eat(T::Format)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression format, parse_row_format(p));
  return Out{std::move(format)};
}

}  // namespace varilex

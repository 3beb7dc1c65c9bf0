// ClickHouse storage clauses after a table's column list (ENGINE, PARTITION
// BY, PRIMARY KEY, ORDER BY, SAMPLE BY, TTL, SETTINGS, COMMENT, SQL
// SECURITY) and the dictionary clauses (SOURCE, LAYOUT, LIFETIME, RANGE), in
// any order, one property node per clause.
#include <string>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/records.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Runs parse_expression inside with_stack_growth. The clause readers below use it wherever they
// take a full expression, and a new one should do the same instead of calling parse_expression
// directly.
ParseResult<Expression> expression_with_stack_growth(Parser& p) {
  return vantrel::with_stack_growth([&] { return parse_expression(p); });
}

// ENGINE [=] name [( arguments )] (cursor after ENGINE).
ParseResult<Expression> read_engine(Parser& p) {
  // The comments after ENGINE, "=" and the name follow the name, in order.
  std::vector<std::string> comments = previous_token_trailing_comments(p).vec();
  // The comments are asked of the token consumed last, so they have to be collected right after
  // each step. Once the name is consumed, those behind "=" can no longer be reached this way.
  if (p.eat(T::Eq)) {
    const std::vector<std::string>& after_eq = previous_token_trailing_comments(p).vec();
    comments.insert(comments.end(), after_eq.begin(), after_eq.end());
  }
  // Tested before advance_token so that a bare ENGINE at the end of input gets a message about the
  // engine name.
  if (p.at_end()) return vantrel::make_err(make_parse_error(p, "Expected engine name after ENGINE"));
  VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
  ast::Identifier id = bare_identifier(std::move(name.text));
  // The identifier is built as a bare one, so the quoting has to be restored from the token kind.
  id.quoted = name.token_type == T::QuotedIdentifier;
  const std::vector<std::string>& after_name = name.trailing_comments.vec();
  comments.insert(comments.end(), after_name.begin(), after_name.end());
  id.trailing_comments = std::move(comments);
  Expression engine = identifier_node(std::move(id));
  // The parentheses decide the node: ENGINE = Memory stays an identifier, while ENGINE =
  // MergeTree() becomes a call with no arguments. That keeps the two spellings apart in the tree.
  if (p.eat(T::LParen)) {
    ast::Anonymous call;
    call.this_ = std::move(engine);
    // An empty argument list skips parse_function_arguments altogether, leaving call.expressions
    // empty.
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(call.expressions, parse_function_arguments(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    engine = Expression::make(K::Anonymous, std::move(call));
  }
  return Expression::make(K::EngineProperty, ast::EngineProperty{std::move(engine)});
}

// PARTITION BY expression (cursor after PARTITION).
ParseResult<Expression> read_partition_by(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::By));
  // Catches PARTITION BY ORDER BY, where the expression was left out, before the expression
  // grammar gets to see ORDER.
  if (p.check(T::Order) && p.check_next(T::By))
    return vantrel::make_err(make_parse_error(p, "Expected expression after PARTITION BY"));
  VANTREL_ASSIGN_OR_RETURN(auto by, parse_assignment_expression(p));
  // The grammar can succeed without finding an expression, which is a separate case from a failure
  // and needs its own error.
  if (!by) return vantrel::make_err(make_parse_error(p, "Expected expression after PARTITION BY"));
  return Expression::make(K::PartitionedByProperty, ast::PartitionedByProperty{std::move(*by)});
}

// ( key, ... ): every key a full expression.
ParseResult<Expression> read_primary_key_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::PrimaryKey key;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, expression_with_stack_growth(p));
    key.expressions.push_back(std::move(e));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::PrimaryKey, std::move(key));
}

// PRIMARY [KEY] ( keys ) or PRIMARY KEY key, value, ... (cursor after PRIMARY).
ParseResult<Expression> read_primary_key(Parser& p) {
  // The token eaten by read_engine_clause may stand for PRIMARY alone, so a following KEY is
  // optional here.
  p.eat(T::Key);
  if (p.check(T::LParen)) return read_primary_key_list(p);
  // Without parentheses the first key is a comparison, continued by parse_and_rest, and not a full
  // expression as in the parenthesized list.
  auto first = guarded_step(p, [&]() -> ParseResult<Expression> {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
    return parse_and_rest(p, std::move(e));
  });
  if (!first.ok()) {
    // Guard failures are passed on unchanged; other errors are replaced by one message about the
    // missing key.
    if (first.error().is_guard_failure()) return std::move(first).take_error();
    return vantrel::make_err(make_parse_error(p, "Expected expression after PRIMARY KEY"));
  }
  ast::PrimaryKey key;
  key.expressions.push_back(std::move(first).value());
  while (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(auto value, parse_option_value(p));
    // The comma before a missing value has already been consumed at this point; the list ends
    // there without an error.
    if (!value) break;
    key.expressions.push_back(std::move(*value));
  }
  return Expression::make(K::PrimaryKey, std::move(key));
}

// One item of the ORDER BY tuple: an ordering item, else a plain expression.
ParseResult<Expression> read_order_tuple_item(Parser& p) {
  // Remembered for the second attempt, since a failed ordering item may have moved the cursor.
  const std::size_t at = p.cursor;
  auto item = parse_ordered_item(p);
  if (item.ok()) return Expression::make(K::Ordered, std::move(item).value());
  // A guard failure must not lead to a retry: it is returned at once, and only ordinary syntax
  // errors fall back to a plain expression.
  if (item.error().is_guard_failure()) return std::move(item).take_error();
  p.cursor = at;
  return expression_with_stack_growth(p);
}

// ORDER BY ( items ) or ORDER BY item, ... (cursor after ORDER).
ParseResult<Expression> read_order_by(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::By));
  ast::OrderBy order;
  if (!p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(order.expressions, parse_ordered_list(p));
    return Expression::make(K::OrderBy, std::move(order));
  }
  std::vector<Expression> items;
  // ORDER BY () is accepted and leaves items empty.
  if (!p.eat(T::RParen)) {
    do {
      VANTREL_ASSIGN_OR_RETURN(Expression item, read_order_tuple_item(p));
      items.push_back(std::move(item));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // The parenthesized form gives a single ordering key whatever it holds: (a) becomes a Paren, (a,
  // b) a Tuple of two, and () an empty Tuple. The form without parentheses gives one entry per
  // item.
  ast::Ordered key;
  if (items.size() == 1)
    key.this_ = Expression::make(K::Paren, ast::Paren{std::move(items[0]), {}});
  else
    key.this_ = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
  order.expressions.push_back(std::move(key));
  return Expression::make(K::OrderBy, std::move(order));
}

// Each setting is read as one expression, "=" included, so SETTINGS a = 1, b = 2 gives two
// entries. The cursor is after SETTINGS and at least one entry is required.
ParseResult<Expression> read_settings(Parser& p) {
  ast::SettingsProperty settings;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, expression_with_stack_growth(p));
    settings.expressions.push_back(std::move(e));
  } while (p.eat(T::Comma));
  return Expression::make(K::SettingsProperty, std::move(settings));
}

// A string at the cursor is taken by expect_string and not by the expression grammar, so an
// operator behind it is not read as part of the comment. Anything else is read as a full
// expression.
ParseResult<Expression> read_comment(Parser& p) {
  Expression text;
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(std::string s, expect_string(p));
    text = string_literal(std::move(s));
  } else {
    VANTREL_ASSIGN_OR_RETURN(text, expression_with_stack_growth(p));
  }
  return Expression::make(K::SchemaCommentProperty, ast::SchemaCommentProperty{std::move(text)});
}

// The clause at the cursor as its node; nothing when no clause starts here
// (or a SOURCE / LAYOUT without its argument, which stays consumed).
ParseResult<std::optional<Expression>> read_engine_clause(Parser& p, bool& more) {
  using Out = std::optional<Expression>;
  // Lifts a reader that must yield a node into the optional result of this function, passing its
  // error through.
  auto done = [](ParseResult<Expression> r) -> ParseResult<Out> {
    if (!r.ok()) return std::move(r).take_error();
    return Out{std::move(r).value()};
  };
  if (match_plain_word(p, Word::Engine)) return done(read_engine(p));
  if (p.eat(T::Partition)) return done(read_partition_by(p));
  if (p.eat(T::PrimaryKey)) return done(read_primary_key(p));
  if (p.eat(T::Order)) return done(read_order_by(p));
  if (p.eat(T::Sample)) {
    p.eat(T::By);
    VANTREL_ASSIGN_OR_RETURN(Expression e, expression_with_stack_growth(p));
    return Out{Expression::make(K::SampleProperty, ast::SampleProperty{std::move(e)})};
  }
  if (p.eat(T::Settings)) return done(read_settings(p));
  if (p.eat(T::Comment)) return done(read_comment(p));
  if (match_words(p, {Word::Sql, Word::Security})) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier mode, expect_alias_name(p));
    return Out{Expression::make(K::SqlSecurityProperty, ast::SqlSecurityProperty{identifier_node(std::move(mode))})};
  }
  // An empty result alone does not end the loop in parse_clickhouse_engine_clauses; only more =
  // false does. It is cleared here and at the end of the function, the two places where no clause
  // was started.
  if (p.at_end()) {
    more = false;
    return Out{};
  }
  if (match_plain_word(p, Word::Ttl)) return done(parse_clickhouse_ttl(p));
  // Already optional, so it is returned without done. When it is empty, more stays true and the
  // loop goes on with the next clause.
  if (match_plain_word(p, Word::Source)) return parse_dictionary_property(p, "SOURCE");
  if (match_plain_word(p, Word::Layout)) return parse_dictionary_property(p, "LAYOUT");
  if (match_plain_word(p, Word::Lifetime)) return done(parse_dictionary_range(p, "LIFETIME"));
  // RANGE may come as a keyword token or as a plain word, so both are tried.
  if (p.eat(T::Range) || match_plain_word(p, Word::Range)) return done(parse_dictionary_range(p, "RANGE"));
  more = false;
  return Out{};
}

}  // namespace

// Appends to whatever properties already holds, in source order; a clause written twice gives two
// nodes. On an error the clauses read before it remain in the vector. The first token that starts
// no clause is left for the caller.
ParseStatus parse_clickhouse_engine_clauses(Parser& p, std::vector<Expression>& properties) {
  bool more = true;
  while (more) {
    VANTREL_ASSIGN_OR_RETURN(auto clause, read_engine_clause(p, more));
    if (clause) properties.push_back(std::move(*clause));
  }
  return vantrel::ok_unit();
}

}  // namespace varilex

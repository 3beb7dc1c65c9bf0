// ORDER BY and the ordering items it shares with SORT BY, window bodies and
// aggregate calls: the key, ASC/DESC, NULLS FIRST/LAST and ClickHouse WITH FILL.
#include "sql/ast/builders.h"
#include "sql/ast/display.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// ORDER [SIBLINGS] BY at the cursor; consumes it and reports siblings, or
// nothing (cursor unchanged) when no ORDER BY starts here.
std::optional<bool> take_order_by_keywords(Parser& p) {
  if (p.eat(T::OrderBy)) return false;
  if (!p.check(T::Order)) return std::nullopt;
  if (p.check_next(T::By)) {
    p.cursor += 2;
    return false;
  }
  if (p.check_next(T::Siblings) && p.peek(2) && p.peek(2)->token_type == T::By) {
    p.cursor += 3;
    return true;
  }
  return std::nullopt;
}

// The list after INTERPOLATE: (name [AS expression], ...), one entry as
// itself and any other number as a tuple. INTERPOLATE without a list fills
// every column, as an empty list does: both are the empty tuple.
ParseResult<Expression> parse_interpolate_list(Parser& p) {
  std::vector<Expression> entries;
  if (p.eat(T::LParen)) {
    while (!p.check(T::RParen)) {
      const bool quoted = p.check(T::QuotedIdentifier);
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
      ast::Identifier id = bare_identifier(std::move(name));
      id.quoted = quoted;
      if (p.eat(T::As)) {
        VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
        entries.push_back(plain_alias(std::move(value), std::move(id)));
      } else {
        entries.push_back(identifier_node(std::move(id)));
      }
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (entries.size() == 1) return std::move(entries.front());
  return Expression::make(K::Tuple, ast::Tuple{std::move(entries)});
}

}  // namespace

void read_sort_direction(Parser& p, ast::Ordered& item) {
  if (p.eat(T::Asc)) {
    item.explicit_asc = true;
  } else if (p.eat(T::Desc)) {
    item.desc = true;
  }
}

ParseStatus read_nulls_order(Parser& p, ast::Ordered& item) {
  if (!p.eat(T::Nulls)) return vantrel::ok_unit();
  if (p.eat(T::First))
    item.nulls_first = true;
  else if (p.eat(T::Last))
    item.nulls_first = false;
  else
    return vantrel::make_err(make_parse_error(p, "Expected FIRST or LAST after NULLS"));
  return vantrel::ok_unit();
}

namespace {

// One ordering key with its direction, NULLS order and ClickHouse WITH FILL,
// read into `item` where it stays. In a list, a ClickHouse key may name
// itself (ORDER BY x AS y DESC).
ParseStatus read_ordered_item(Parser& p, ast::Ordered& item, bool in_list = false) {
  std::vector<std::string> before = previous_token_trailing_comments(p).copy();
  VANTREL_ASSIGN_OR_RETURN(item.this_, parse_expression_guarded(p));
  if (in_list && p.is(DialectType::ClickHouse) && p.check(T::As)) {
    const T after = p.peek(1) ? p.peek(1)->token_type : T::Eof;
    if (p.peek(1) && after != T::LParen && after != T::Select && after != T::With) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      item.this_ = plain_alias(std::move(item.this_), std::move(name));
    }
  }
  // Comments after BY or the comma, after the key and after its direction
  // words go with the key when it keeps none of its own.
  annotate_unkept_comments(p, item.this_, std::move(before));
  const std::size_t after_key = p.cursor;
  read_sort_direction(p, item);
  // ClickHouse: a collation after the direction, or after NULLS FIRST/LAST.
  VANTREL_ASSIGN_OR_RETURN(item.this_, parse_collate_suffix(p, std::move(item.this_)));
  VANTREL_TRY(read_nulls_order(p, item));
  if (!item.this_.is(K::Collation)) {
    VANTREL_ASSIGN_OR_RETURN(item.this_, parse_collate_suffix(p, std::move(item.this_)));
  }
  if (p.cursor != after_key) {
    // Those after ASC, DESC or NULLS before the last word, then the last's.
    std::vector<std::string> words;
    append_untaken_comments(p, after_key, p.cursor - 1, words);
    annotate_unkept_comments(p, item.this_, std::move(words));
  }
  if (p.is(DialectType::ClickHouse) && p.check(T::With) && check_word_at(p, 1, Word::Fill)) {
    p.cursor += 2;
    ast::WithFill fill;
    if (p.eat(T::From)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      fill.from_ = std::move(e);
    }
    if (p.eat(T::To)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      fill.to = std::move(e);
    }
    if (match_plain_word(p, Word::Step)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      fill.step = std::move(e);
    }
    if (match_plain_word(p, Word::Staleness)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      fill.staleness = std::move(e);
    }
    if (match_plain_word(p, Word::Interpolate)) {
      VANTREL_ASSIGN_OR_RETURN(fill.interpolate, parse_interpolate_list(p));
    }
    item.with_fill = std::move(fill);
  }
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<ast::Ordered> parse_ordered_item(Parser& p) {
  ast::Ordered item;
  VANTREL_TRY(read_ordered_item(p, item));
  return item;
}

ParseResult<std::vector<ast::Ordered>> parse_ordered_list(Parser& p) {
  std::vector<ast::Ordered> items;
  // Room for a few keys up front spares the list its first regrowths (each
  // a move of every key read so far).
  items.reserve(4);
  while (true) {
    // Each key is read into the list's own element: the record is not
    // moved from result to local to list.
    VANTREL_TRY(read_ordered_item(p, items.emplace_back(), true));
    if (!p.eat(T::Comma)) break;
    // A comma at the end of the statement ends the list.
    if (p.at_statement_end()) break;
  }
  return items;
}

ParseResult<std::optional<ast::OrderBy>> parse_order_by_clause(Parser& p) {
  using Out = std::optional<ast::OrderBy>;
  if (!p.check(T::Order) && !p.check(T::OrderBy)) return Out{};
  std::vector<std::string> comments = token_comments(p, *p.current()).copy();
  const std::size_t start = p.cursor;
  auto siblings = take_order_by_keywords(p);
  if (!siblings) return Out{};
  // Between the words (ORDER /* c */ BY) no other reader sees them.
  append_comments_between(p, start, p.cursor - 1, comments);
  ast::OrderBy ob;
  VANTREL_ASSIGN_OR_RETURN(ob.expressions, parse_ordered_list(p));
  ob.siblings = *siblings;
  ob.comments = std::move(comments);
  return Out{std::move(ob)};
}

ParseResult<std::optional<Expression>> parse_order_by(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::OrderBy> ob, parse_order_by_clause(p));
  if (!ob) return std::optional<Expression>{};
  return std::optional<Expression>{Expression::make(K::OrderBy, std::move(*ob))};
}

ParseResult<Expression> parse_collate_suffix(Parser& p, Expression e) {
  if (!p.is(DialectType::ClickHouse)) return e;
  const Token* t = p.current();
  bool collate = t && (t->token_type == T::Collate ||
                       (is_word_type(t->token_type) && token_word(*t) == Word::Collate));
  if (!collate) return e;
  ++p.cursor;
  const Token* n = p.current();
  // The key with its collation: the node a COLLATE written right after the
  // key reads into, so either place reads as the same ordering.
  ast::CollationExpr c;
  if (n && n->token_type == T::String) {
    c.quoted = true;
  } else if (n && n->token_type == T::QuotedIdentifier) {
    c.double_quoted = true;
  } else if (!(n && (n->token_type == T::Identifier || n->token_type == T::Var || token_can_be_identifier(p)))) {
    return vantrel::make_err(make_parse_error(p, "Expected collation after COLLATE"));
  }
  c.collation = std::string(token_text(p, *n));
  ++p.cursor;
  c.this_ = std::move(e);
  return Expression::make(K::Collation, std::move(c));
}

}  // namespace varilex

// The trailing FOR clauses of a SELECT: row locks (FOR UPDATE, FOR SHARE,
// FOR NO KEY UPDATE, FOR KEY SHARE, MySQL LOCK IN SHARE MODE) with their OF
// tables and wait options, then at most one FOR XML or FOR JSON clause.
#include "sql/parser/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool word_at(const Parser& p, std::size_t ahead, std::string_view word) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Var || t->token_type == T::Identifier) && ascii_iequals(token_text(*t), word);
}

bool take_word(Parser& p, std::string_view word) {
  if (!word_at(p, 0, word)) return false;
  ++p.cursor;
  return true;
}

Expression true_node() { return Expression::make(K::Boolean, ast::BooleanLiteral{true}); }

Expression query_option(std::string text, std::optional<Expression> literal) {
  ast::QueryOption o;
  o.this_ = Expression::make(K::Var, ast::Var{std::move(text)});
  o.expression = std::move(literal);
  return Expression::make(K::QueryOption, std::move(o));
}

// ( 'literal' ) after an option word; absent without "(" or with "()".
ParseResult<std::optional<Expression>> parenthesized_literal(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::LParen)) return Out{};
  Out literal = take_string_literal(p);
  VANTREL_TRY(expect_token(p, T::RParen));
  return literal;
}

ParseResult<std::vector<Expression>> parse_for_xml_options(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    if (take_word(p, "RAW") || take_word(p, "PATH") || take_word(p, "ROOT")) {
      std::string word = ascii_upper(token_text(previous_token(p)));
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option(std::move(word), std::move(literal)));
    } else if (take_word(p, "AUTO")) {
      out.push_back(query_option("AUTO", std::nullopt));
    } else if (take_word(p, "EXPLICIT")) {
      out.push_back(query_option("EXPLICIT", std::nullopt));
    } else if (take_word(p, "TYPE") || p.eat(T::Type)) {
      out.push_back(query_option("TYPE", std::nullopt));
    } else if (take_word(p, "BINARY")) {
      out.push_back(query_option(take_word(p, "BASE64") ? "BINARY BASE64" : "BINARY", std::nullopt));
    } else if (take_word(p, "ELEMENTS")) {
      if (take_word(p, "XSINIL"))
        out.push_back(query_option("ELEMENTS XSINIL", std::nullopt));
      else if (take_word(p, "ABSENT"))
        out.push_back(query_option("ELEMENTS ABSENT", std::nullopt));
      else
        out.push_back(query_option("ELEMENTS", std::nullopt));
    } else {
      return out;
    }
    if (!p.eat(T::Comma)) return out;
  }
}

ParseResult<std::vector<Expression>> parse_for_json_options(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    if (take_word(p, "ROOT")) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option("ROOT", std::move(literal)));
    } else if (take_word(p, "PATH") || take_word(p, "AUTO") || take_word(p, "INCLUDE_NULL_VALUES") ||
               take_word(p, "WITHOUT_ARRAY_WRAPPER")) {
      out.push_back(query_option(ascii_upper(token_text(previous_token(p))), std::nullopt));
    } else {
      return out;
    }
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace

ParseResult<LockingClauses> parse_locking_and_for_clauses(Parser& p) {
  LockingClauses out;
  while (true) {
    const std::size_t start = p.cursor;
    ast::Lock lock;
    if (p.check(T::For) && p.check_next(T::Update)) {
      p.cursor += 2;
      lock.update = true_node();
    } else if (word_at(p, 0, "LOCK") && p.check_next(T::In)) {
      p.cursor += 2;
      if (take_word(p, "SHARE")) take_word(p, "MODE");
    } else if (p.check(T::For) && word_at(p, 1, "XML")) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(out.for_xml, parse_for_xml_options(p));
      return out;
    } else if (p.check(T::For) && word_at(p, 1, "JSON")) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(out.for_json, parse_for_json_options(p));
      return out;
    } else if (p.check(T::For) && word_at(p, 1, "SHARE")) {
      p.cursor += 2;
    } else if (p.check(T::For) && p.check_next(T::Key)) {
      p.cursor += 2;
      // FOR KEY without SHARE is no lock: give the words back.
      if (!take_word(p, "SHARE")) {
        p.cursor = start;
        return out;
      }
      lock.key = true_node();
    } else if (p.check(T::For) && p.check_next(T::No)) {
      p.cursor += 2;
      if (!(p.eat(T::Key) || take_word(p, "KEY")) || !p.eat(T::Update)) {
        p.cursor = start;
        return out;
      }
      lock.update = true_node();
      lock.key = true_node();
    } else {
      return out;
    }
    if (p.eat(T::Of)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
        lock.expressions.push_back(Expression::make(K::Table, std::move(table)));
        if (!p.eat(T::Comma)) break;
      }
    }
    if (take_word(p, "NOWAIT")) {
      lock.wait = true_node();
    } else if (word_at(p, 0, "SKIP") && word_at(p, 1, "LOCKED")) {
      p.cursor += 2;
      lock.wait = Expression::make(K::Boolean, ast::BooleanLiteral{false});
    } else if (take_word(p, "WAIT")) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_step(p, [&] { return parse_primary(p); }));
      lock.wait = std::move(value);
    }
    out.locks.push_back(std::move(lock));
  }
}

}  // namespace varilex

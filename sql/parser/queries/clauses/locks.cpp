// The trailing FOR clauses of a SELECT: row locks (FOR UPDATE, FOR SHARE,
// FOR NO KEY UPDATE, FOR KEY SHARE, MySQL LOCK IN SHARE MODE) with their OF
// tables and wait options, then at most one FOR XML or FOR JSON clause.
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"

namespace varilex {


namespace {

using T = TokenType;
using K = ExpressionKind;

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
    if (match_identifier_keyword(p, "RAW") || match_identifier_keyword(p, "PATH") || match_identifier_keyword(p, "ROOT")) {
      std::string word = ascii_upper(token_text(previous_token(p)));
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option(std::move(word), std::move(literal)));
    } else if (match_identifier_keyword(p, "AUTO")) {
      out.push_back(query_option("AUTO", std::nullopt));
    } else if (match_identifier_keyword(p, "EXPLICIT")) {
      out.push_back(query_option("EXPLICIT", std::nullopt));
    } else if (match_identifier_keyword(p, "TYPE") || p.eat(T::Type)) {
      out.push_back(query_option("TYPE", std::nullopt));
    } else if (match_identifier_keyword(p, "BINARY")) {
      out.push_back(query_option(match_identifier_keyword(p, "BASE64") ? "BINARY BASE64" : "BINARY", std::nullopt));
    } else if (match_identifier_keyword(p, "ELEMENTS")) {
      if (match_identifier_keyword(p, "XSINIL"))
        out.push_back(query_option("ELEMENTS XSINIL", std::nullopt));
      else if (match_identifier_keyword(p, "ABSENT"))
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
    if (match_identifier_keyword(p, "ROOT")) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option("ROOT", std::move(literal)));
    } else if (match_identifier_keyword(p, "PATH") || match_identifier_keyword(p, "AUTO") || match_identifier_keyword(p, "INCLUDE_NULL_VALUES") ||
               match_identifier_keyword(p, "WITHOUT_ARRAY_WRAPPER")) {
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
    } else if (check_identifier_keyword(p, "LOCK") && p.check_next(T::In)) {
      p.cursor += 2;
      if (match_identifier_keyword(p, "SHARE")) match_identifier_keyword(p, "MODE");
    } else if (p.check(T::For) && check_identifier_keyword_at(p, 1, "XML")) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(out.for_xml, parse_for_xml_options(p));
      return out;
    } else if (p.check(T::For) && check_identifier_keyword_at(p, 1, "JSON")) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(out.for_json, parse_for_json_options(p));
      return out;
    } else if (p.check(T::For) && check_identifier_keyword_at(p, 1, "SHARE")) {
      p.cursor += 2;
    } else if (p.check(T::For) && p.check_next(T::Key)) {
      p.cursor += 2;
      // FOR KEY without SHARE is no lock: give the words back.
      if (!match_identifier_keyword(p, "SHARE")) {
        p.cursor = start;
        return out;
      }
      lock.key = true_node();
    } else if (p.check(T::For) && p.check_next(T::No)) {
      p.cursor += 2;
      if (!(p.eat(T::Key) || match_identifier_keyword(p, "KEY")) || !p.eat(T::Update)) {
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
    if (match_identifier_keyword(p, "NOWAIT")) {
      lock.wait = true_node();
    } else if (check_identifier_keyword_at(p, 0, "SKIP") && check_identifier_keyword_at(p, 1, "LOCKED")) {
      p.cursor += 2;
      lock.wait = Expression::make(K::Boolean, ast::BooleanLiteral{false});
    } else if (match_identifier_keyword(p, "WAIT")) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_step(p, [&] { return parse_primary(p); }));
      lock.wait = std::move(value);
    }
    out.locks.push_back(std::move(lock));
  }
}

}  // namespace varilex

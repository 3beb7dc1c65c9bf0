// The trailing FOR clauses of a SELECT: row locks (FOR UPDATE, FOR SHARE,
// FOR NO KEY UPDATE, FOR KEY SHARE, MySQL LOCK IN SHARE MODE) with their OF
// tables and wait options, then at most one FOR XML or FOR JSON clause.
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {


namespace {

using T = TokenType;
using K = ExpressionKind;

// Makes a fresh node per call, since NO KEY UPDATE stores one in each of two fields. The lock
// flags are optional nodes, so "not set" is an absent node and never a false one.
Expression true_node() { return Expression::make(K::Boolean, ast::BooleanLiteral{true}); }

// The option word goes into a Var and its argument into `expression`: ROOT('r') becomes Var ROOT
// with the literal 'r', while AUTO has no expression at all.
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
  // An absent literal is no error at this point: "()" passes, and the check for ")" rejects
  // anything else left before it.
  Out literal = take_string_literal(p);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return literal;
}

ParseResult<std::vector<Expression>> parse_for_xml_options(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    if (match_plain_word(p, Word::Raw) || match_plain_word(p, Word::Path) || match_plain_word(p, Word::Root)) {
      // Taken before the literal is read, because reading "(...)" moves the cursor and
      // previous_token would then be the ")".
      std::string word = ascii_upper(token_text(p, previous_token(p)));
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option(std::move(word), std::move(literal)));
    } else if (match_plain_word(p, Word::Auto)) {
      out.push_back(query_option("AUTO", std::nullopt));
    } else if (match_plain_word(p, Word::Explicit)) {
      out.push_back(query_option("EXPLICIT", std::nullopt));
    } else if (match_plain_word(p, Word::Type) || p.eat(T::Type)) {
      // TYPE can arrive as a plain word or as its own keyword token, so both are tried.
      out.push_back(query_option("TYPE", std::nullopt));
    } else if (match_plain_word(p, Word::Binary)) {
      // The inner match consumes BASE64 when it follows, so the two words make one option, not
      // two.
      out.push_back(query_option(match_plain_word(p, Word::Base64) ? "BINARY BASE64" : "BINARY", std::nullopt));
    } else if (match_plain_word(p, Word::Elements)) {
      if (match_plain_word(p, Word::Xsinil))
        out.push_back(query_option("ELEMENTS XSINIL", std::nullopt));
      else if (match_plain_word(p, Word::Absent))
        out.push_back(query_option("ELEMENTS ABSENT", std::nullopt));
      else
        out.push_back(query_option("ELEMENTS", std::nullopt));
    } else {
      return out;
    }
    if (!p.eat(T::Comma)) return out;
  }
}

// Only ROOT takes a literal here. Unlike in FOR XML, a "(" after PATH is not read and ends the
// list.
ParseResult<std::vector<Expression>> parse_for_json_options(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    if (match_plain_word(p, Word::Root)) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> literal, parenthesized_literal(p));
      out.push_back(query_option("ROOT", std::move(literal)));
    } else if (match_plain_word(p, Word::Path) || match_plain_word(p, Word::Auto) ||
               match_plain_word(p, Word::IncludeNullValues) || match_plain_word(p, Word::WithoutArrayWrapper)) {
      out.push_back(query_option(ascii_upper(token_text(p, previous_token(p))), std::nullopt));
    } else {
      return out;
    }
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace

// Each round reads one lock: its head words, then the OF tables and wait option that all lock
// forms share. FOR UPDATE OF a, b SKIP LOCKED FOR SHARE gives two locks, the first with two
// tables. With no clause at the cursor, the result is empty and nothing is consumed.
ParseResult<LockingClauses> parse_locking_and_for_clauses(Parser& p) {
  LockingClauses out;
  while (true) {
    const std::size_t start = p.cursor;
    // Two flags tell the four strengths apart: UPDATE sets `update`, KEY SHARE sets `key`, NO KEY
    // UPDATE sets both and SHARE sets neither.
    ast::Lock lock;
    if (p.check(T::For) && p.check_next(T::Update)) {
      p.cursor += 2;
      lock.update = true_node();
    } else if (check_plain_word(p, Word::Lock) && p.check_next(T::In)) {
      p.cursor += 2;
      // No flag is set, so LOCK IN SHARE MODE gives the same record as FOR SHARE.
      if (match_plain_word(p, Word::Share)) match_plain_word(p, Word::Mode);
    } else if (p.check(T::For) && check_plain_word_at(p, 1, Word::Xml)) {
      p.cursor += 2;
      // Returns straight after the options, so no lock is read after FOR XML; locks read in
      // earlier rounds are kept in `out`.
      VANTREL_ASSIGN_OR_RETURN(out.for_xml, parse_for_xml_options(p));
      return out;
    } else if (p.check(T::For) && check_plain_word_at(p, 1, Word::Json)) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(out.for_json, parse_for_json_options(p));
      return out;
    } else if (p.check(T::For) && check_plain_word_at(p, 1, Word::Share)) {
      p.cursor += 2;
    } else if (p.check(T::For) && p.check_next(T::Key)) {
      p.cursor += 2;
      // FOR KEY without SHARE is no lock: give the words back.
      if (!match_plain_word(p, Word::Share)) {
        p.cursor = start;
        return out;
      }
      lock.key = true_node();
    } else if (p.check(T::For) && p.check_next(T::No)) {
      p.cursor += 2;
      // NO, and perhaps KEY, are already consumed when this fails, so the cursor returns to FOR
      // and the caller sees the words untouched.
      if (!(p.eat(T::Key) || match_plain_word(p, Word::Key)) || !p.eat(T::Update)) {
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
    // `wait` has four states: true for NOWAIT, false for SKIP LOCKED, the value itself for WAIT 5,
    // and absent when no option is written.
    if (match_plain_word(p, Word::Nowait)) {
      lock.wait = true_node();
    } else if (check_plain_word_at(p, 0, Word::Skip) && check_plain_word_at(p, 1, Word::Locked)) {
      p.cursor += 2;
      lock.wait = Expression::make(K::Boolean, ast::BooleanLiteral{false});
    } else if (match_plain_word(p, Word::Wait)) {
      // The value is any primary, which can nest, so it is read under the depth guard.
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_step(p, [&] { return parse_primary(p); }));
      lock.wait = std::move(value);
    }
    out.locks.push_back(std::move(lock));
  }
}

}  // namespace varilex

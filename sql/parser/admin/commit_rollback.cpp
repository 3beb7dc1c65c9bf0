// COMMIT [TRANSACTION | TRAN | WORK [name]] [WITH (DELAYED_DURABILITY = ON |
// OFF)] [AND [NO] CHAIN] and ROLLBACK [TRANSACTION | TRAN | WORK [name]]
// [TO [SAVEPOINT] name], and PostgreSQL's END [WORK | TRANSACTION] [AND
// [NO] CHAIN], a COMMIT.
#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// END names no transaction: COMMIT TRAN END is a commit before a block's
// END. Nor does a T-SQL reserved word: COMMIT TRAN ELSE ... or COMMIT TRAN
// IF ... ends the commit there.
bool name_token(const Parser& p) {
  const Token* t = p.current();
  return t && t->token_type != T::End && !tsql_reserved_at(p) &&
         (is_name_token(t->token_type) || token_can_be_alias(p));
}

Expression transaction_word_name() { return identifier_node(bare_identifier("TRANSACTION")); }

// The dialects whose COMMIT and ROLLBACK take WORK at most: there the word
// says nothing, and their writers leave it out.
bool transaction_word_is_noise(const Parser& p) {
  using D = DialectType;
  for (D d : {D::MySQL, D::Oracle, D::Snowflake, D::ClickHouse, D::Doris, D::StarRocks, D::Trino, D::Presto,
              D::Athena})
    if (p.is(d)) return true;
  return false;
}

// WITH (DELAYED_DURABILITY = ON | OFF) after the consumed WITH: the setting,
// or nothing for any other option list, which the node cannot hold.
ParseResult<std::optional<bool>> parse_durability(Parser& p) {
  using Out = std::optional<bool>;
  if (!p.eat(T::LParen)) return Out{};
  if (!check_plain_word(p, Word::DelayedDurability) || !next_is(p, 1, T::Eq)) return Out{};
  p.cursor += 2;
  bool on = false;
  if (p.eat(T::On) || match_plain_word(p, Word::On))
    on = true;
  else
    match_plain_word(p, Word::Off);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{on};
}

// AND [NO] CHAIN: a new transaction starts (or not) right after the commit.
void read_and_chain(Parser& p, ast::Commit& c) {
  if (!p.eat(T::And)) return;
  const bool no = p.eat(T::No);
  match_plain_word(p, Word::Chain);
  c.chain = boolean_node(!no);
}

}  // namespace

Expression token_name(Parser& p) {
  const Token& t = p.tokens[p.cursor++];
  ast::Identifier id = bare_identifier(std::string(token_text(p, t)));
  id.quoted = t.token_type == T::QuotedIdentifier;
  return identifier_node(std::move(id));
}

bool transaction_word(const Parser& p) {
  return p.check(T::Transaction) || check_plain_word(p, Word::Tran) || check_plain_word(p, Word::Work);
}

ParseResult<Expression> parse_commit_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Commit));
  ast::Commit c;
  if (transaction_word(p)) {
    ++p.cursor;
    if (name_token(p) && !p.check(T::And) && !p.check(T::With))
      c.this_ = token_name(p);
    else if (!transaction_word_is_noise(p))
      c.this_ = transaction_word_name();
  }
  if (p.eat(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<bool> durability, parse_durability(p));
    // Another WITH option changes how the commit runs and has no field:
    // the statement is kept as written.
    if (!durability) return make_raw_command(p, start);
    c.durability = boolean_node(*durability);
  }
  read_and_chain(p, c);
  return Expression::make(K::Commit, std::move(c));
}

ParseResult<Expression> parse_end_transaction(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::End));
  if (!p.eat(T::Transaction)) match_plain_word(p, Word::Work);
  ast::Commit c;
  read_and_chain(p, c);
  return Expression::make(K::Commit, std::move(c));
}

ParseResult<Expression> parse_rollback_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Rollback));
  ast::Rollback r;
  const bool word = transaction_word(p);
  if (word) ++p.cursor;
  if (p.eat(T::To)) {
    p.eat(T::Savepoint);
    if (name_token(p)) r.savepoint = token_name(p);
  } else if (word) {
    if (name_token(p) && !p.check(T::And))
      r.this_ = token_name(p);
    else if (!transaction_word_is_noise(p))
      r.this_ = transaction_word_name();
  }
  // AND NO CHAIN is what a rollback does anyway; AND CHAIN starts the next
  // transaction at once, which the node cannot say: kept as written.
  if (!r.savepoint && p.check(T::And)) {
    if (!next_is(p, 1, T::No)) return make_raw_command(p, start);
    p.cursor += 2;
    match_plain_word(p, Word::Chain);
  }
  // MySQL: NO RELEASE keeps the session, as a rollback does anyway; RELEASE
  // ends it, which the node cannot say.
  const auto release_at = [&p](std::size_t ahead) {
    const Token* t = p.peek(ahead);
    return t && is_word_type(t->token_type) && ascii_upper(token_text(p, *t)) == "RELEASE";
  };
  if (!r.savepoint && p.check(T::No) && release_at(1)) {
    p.cursor += 2;
  } else if (!r.savepoint && release_at(0)) {
    return make_raw_command(p, start);
  }
  return Expression::make(K::Rollback, std::move(r));
}

}  // namespace varilex

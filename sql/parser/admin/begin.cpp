// BEGIN: the start of a transaction (with the T-SQL name and mark and the
// SQLite mode words), the T-SQL TRY ... CATCH blocks and plain BEGIN ... END
// blocks, and any other BEGIN (a procedural block) kept as a command.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_session_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// END names no transaction and is no mode word: BEGIN TRAN END is a
// transaction started before a block's END. No T-SQL reserved word is one
// either: BEGIN TRAN UPDATE t ... starts the transaction, then updates.
bool name_at(const Parser& p) {
  const Token* t = p.current();
  return t && t->token_type != T::End && !tsql_reserved_at(p) &&
         (is_name_token(t->token_type) || token_can_be_alias(p));
}

// Transaction characteristics: runs of words, the runs separated by commas.
std::string parse_characteristics(Parser& p) {
  std::string modes;
  while (name_at(p)) {
    std::string run;
    while (name_at(p) && !p.check(T::Comma)) {
      if (!run.empty()) run += ' ';
      run += token_text(p, p.tokens[p.cursor++]);
    }
    if (!run.empty()) {
      if (!modes.empty()) modes += ", ";
      modes += run;
    }
    if (!p.eat(T::Comma)) break;
  }
  return modes;
}

// Snowflake names the transaction after the word NAME.
bool snowflake_name_at(const Parser& p) {
  if (!p.is(DialectType::Snowflake) || !check_plain_word(p, Word::Name)) return false;
  const Token* n = p.peek(1);
  return n && (is_name_token(n->token_type) || n->token_type == T::QuotedIdentifier);
}

ParseResult<Expression> parse_transaction_form(Parser& p, std::optional<Expression> mode_word) {
  ast::Transaction tx;
  bool word = transaction_word(p);
  if (word) ++p.cursor;
  if (snowflake_name_at(p)) {
    // A named transaction, with or without the word: BEGIN NAME t is BEGIN
    // TRANSACTION t, and written so where BEGIN alone opens a block.
    ++p.cursor;
    tx.this_ = token_name(p);
    word = true;
  } else if (word && name_at(p) && !p.check(T::With)) {
    tx.this_ = token_name(p);
  }
  if (!tx.this_ && mode_word) tx.this_ = std::move(*mode_word);
  if (p.eat(T::With) && match_plain_word(p, Word::Mark)) {
    std::string text;
    if (p.check(T::String)) text = std::string(token_text(p, p.tokens[p.cursor++]));
    tx.mark = string_literal(std::move(text));
  }
  // Snowflake's BEGIN [WORK | TRANSACTION] without a name is BEGIN: the
  // word is noise there.
  if (!tx.mark && word && (tx.this_ || !p.is(DialectType::Snowflake)))
    tx.mark = identifier_node(bare_identifier("TRANSACTION"));
  std::string modes = parse_characteristics(p);
  if (!modes.empty()) tx.modes = identifier_node(bare_identifier(std::move(modes)));
  return Expression::make(K::Transaction, std::move(tx));
}

// T-SQL: the block (cursor after BEGIN) kept as text up to and with its END.
Expression block_as_text(Parser& p) { return command_from_keyword(p, "BEGIN", true); }

// The block's text holds no comments, and the reading of its statements
// that failed took those it met: all of them, from those after BEGIN to
// those before its END, follow the text, in the order written (those after
// the END are the statement's, as after any other).
void keep_block_text_comments(const Parser& p, std::size_t after_begin, Expression& text) {
  if (p.tokens.comment_entry_count() == 0 || after_begin == 0) [[likely]]
    return;
  std::vector<std::string> inside;
  const std::vector<std::uint32_t>& at = p.tokens.commented_positions();
  for (auto it = std::lower_bound(at.begin(), at.end(), after_begin - 1); it != at.end() && *it < p.cursor; ++it) {
    const Token& t = p.tokens[*it];
    if (t.comment_entry == 0) continue;
    if (*it >= after_begin) {
      const CommentList& before = token_comments(p, t);
      inside.insert(inside.end(), before.begin(), before.end());
    }
    if (*it + 1 < p.cursor) {
      const CommentList& after = token_trailing_comments(p, t);
      inside.insert(inside.end(), after.begin(), after.end());
    }
  }
  if (inside.empty()) return;
  auto& kept = ast::wrapper_comments(text).edit();
  kept.insert(kept.end(), inside.begin(), inside.end());
}

// T-SQL: a plain block (cursor after BEGIN) as its statements; a block
// holding a statement that does not read is kept as text, as a whole, unless
// it never closes or the parse as a whole is failing.
ParseResult<Expression> parse_tsql_block(Parser& p) {
  const std::size_t after_begin = p.cursor;
  ParseResult<std::vector<Expression>> statements = parse_statement_block(p);
  if (statements.ok()) {
    ast::TryCatch block;
    block.plain = true;
    block.try_body = std::move(statements).value();
    return Expression::make(K::TryCatch, std::move(block));
  }
  if (statements.error().is_guard_failure() || p.guard->first_failure())
    return vantrel::make_err(std::move(statements).error());
  p.cursor = after_begin;
  Expression text = block_as_text(p);
  const std::size_t last = p.cursor - 1;
  const Word name = token_word(p.tokens[last]);
  const bool named_end = (name == Word::Try || name == Word::Catch) && last > after_begin &&
                         p.tokens[last - 1].token_type == T::End;
  const bool closed = p.cursor > after_begin && (end_closes_block(p, last) || named_end);
  if (!closed) return vantrel::make_err(std::move(statements).error());
  keep_block_text_comments(p, after_begin, text);
  return text;
}

}  // namespace

bool is_compound_end_word(const Token& t) {
  if (t.token_type == T::Case || t.token_type == T::For || t.token_type == T::If) return true;
  for (Word w : {Word::If, Word::For, Word::Loop, Word::Case, Word::While, Word::Repeat})
    if (token_word(t) == w) return true;
  return false;
}

ParseResult<Expression> parse_begin_statement(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Begin));
  const bool semicolon_with = tsql_family(p) && p.check(T::Semicolon) && p.check_next(T::With);
  if (p.at_end() || (p.check(T::Semicolon) && !semicolon_with) || p.check(T::Transaction) || check_plain_word(p, Word::Tran) ||
      check_plain_word(p, Word::Work) || snowflake_name_at(p))
    return parse_transaction_form(p, std::nullopt);
  if (check_plain_word(p, Word::Deferred) || check_plain_word(p, Word::Immediate) || check_plain_word(p, Word::Exclusive))
    return parse_transaction_form(p, token_name(p));
  if (check_plain_word(p, Word::Try)) {
    ++p.cursor;
    ast::TryCatch tc;
    VANTREL_ASSIGN_OR_RETURN(tc.try_body, parse_end_delimited_block(p, Word::Try));
    if (p.check(T::Begin) && p.peek(1) && token_word(*p.peek(1)) == Word::Catch) {
      p.cursor += 2;
      VANTREL_ASSIGN_OR_RETURN(tc.catch_body, parse_end_delimited_block(p, Word::Catch));
    }
    return Expression::make(K::TryCatch, std::move(tc));
  }
  if (check_plain_word(p, Word::Catch)) {
    ++p.cursor;
    ast::TryCatch tc;
    VANTREL_ASSIGN_OR_RETURN(tc.catch_body, parse_end_delimited_block(p, Word::Catch));
    return Expression::make(K::TryCatch, std::move(tc));
  }
  // T-SQL: any other BEGIN (but BEGIN DISTRIBUTED TRANSACTION, BEGIN DIALOG
  // ...) opens a block of statements, read as a procedure's body is.
  if (tsql_family(p) && !begin_opens_no_block(p, p.cursor - 1)) {
    // BEGIN ATOMIC WITH (...) has options the block cannot hold.
    if (check_plain_word(p, Word::Atomic)) {
      if (tsql_text_end(p, p.cursor, p.cursor, {.opened_block = true}).unclosed_block) {
        p.cursor = p.tokens.size();
        return vantrel::make_err(make_parse_error(p, "Expected End, got end of input"));
      }
      return block_as_text(p);
    }
    return parse_tsql_block(p);
  }
  return parse_command_statement(p);
}

}  // namespace varilex

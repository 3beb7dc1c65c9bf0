// The modifiers after a constraint or an index definition: constraint
// characteristics, index options, ON CONFLICT, WITH ( ... ) and ON name, in
// any order. Nothing here fails: what cannot be read ends the run.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;

// ON CONFLICT action or ON name; false (cursor back on ON) when neither.
bool read_on_modifier(Parser& p, ast::ConstraintModifiers& m) {
  const Token* next = p.peek(1);
  if (!next || !(is_word_type(next->token_type) || next->token_type == T::QuotedIdentifier)) return false;
  if (check_plain_word_at(p, 1, Word::Conflict)) {
    p.cursor += 2;
    if (p.eat(T::Rollback))
      m.on_conflict = "ROLLBACK";
    else if (match_plain_word(p, Word::Abort))
      m.on_conflict = "ABORT";
    else if (match_plain_word(p, Word::Fail))
      m.on_conflict = "FAIL";
    else if (p.eat(T::Ignore))
      m.on_conflict = "IGNORE";
    else if (p.eat(T::Replace))
      m.on_conflict = "REPLACE";
    else
      return false;
    return true;
  }
  ast::Identifier name;
  name.name = std::string(token_text(p, *next));
  name.quoted = next->token_type == T::QuotedIdentifier;
  m.on_filegroup = std::move(name);
  p.cursor += 2;
  return true;
}

// One key or value of WITH ( ... ) as written, so that a string value keeps
// its quotes and is not read back as a name.
std::string take_option_text(Parser& p) {
  std::string text = token_range_source_text(p, p.cursor, p.cursor + 1);
  ++p.cursor;
  return text;
}

// The pairs of WITH ( key [= value], ... ) after "(", through ")". A key
// without a value is kept with an empty value; false when the list does not
// read as pairs.
bool read_with_pairs(Parser& p, ast::ConstraintModifiers& m) {
  while (!p.check(T::RParen)) {
    if (p.at_end()) return false;
    std::string key = take_option_text(p);
    std::string value;
    if (p.eat(T::Eq)) {
      if (p.at_end()) return false;
      value = take_option_text(p);
    }
    m.with_options.emplace_back(std::move(key), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  return p.eat(T::RParen);
}

// WITH PARSER name or WITH ( ... ); false when neither reads.
bool read_with_modifier(Parser& p, ast::ConstraintModifiers& m) {
  if (check_plain_word_at(p, 1, Word::Parser)) {
    p.cursor += 2;
    const Token* t = p.current();
    if (!t || !(is_name_token(t->token_type) || token_can_be_alias(p))) return false;
    m.with_parser = std::string(token_text(p, *t));
    ++p.cursor;
    return true;
  }
  if (!next_is(p, 1, T::LParen)) return false;
  p.cursor += 2;
  const std::size_t kept = m.with_options.size();
  if (read_with_pairs(p, m)) return true;
  m.with_options.resize(kept);
  return false;
}

// One modifier at the cursor; false when none starts here. A word whose
// continuation does not follow reads as no modifier (the caller puts the
// cursor back), so that NOT NULL or USING GIST reach the caller whole.
bool read_index_option(Parser& p, ast::ConstraintModifiers& m) {
  const Token& t = p.tokens[p.cursor];
  if (is_word_type(t.token_type)) {
    const Word w = token_word(t);
    ++p.cursor;
    if (w == Word::Enforced) {
      m.enforced = true;
    } else if (w == Word::Deferrable) {
      m.deferrable = true;
    } else if (w == Word::Initially) {
      if (match_plain_word(p, Word::Deferred))
        m.initially_deferred = true;
      else if (match_plain_word(p, Word::Immediate))
        m.initially_deferred = false;
      else
        return false;
    } else if (w == Word::Norely) {
      m.norely = true;
    } else if (w == Word::Rely) {
      m.rely = true;
    } else if (w == Word::Visible) {
      m.visible = true;
    } else if (w == Word::Invisible) {
      m.visible = false;
    } else if (w == Word::EngineAttribute) {
      p.eat(T::Eq);
      if (!p.check(T::String)) return false;
      m.engine_attribute = std::string(token_text(p, p.tokens[p.cursor++]));
    } else if (w == Word::KeyBlockSize) {
      // MySQL's KEY_BLOCK_SIZE [=] n has no field: the statement is kept as
      // written rather than lose it.
      p.eat(T::Eq);
      if (!p.check(T::Number)) return false;
      ++p.cursor;
      keep_statement_as_text(p);
    } else {
      return false;
    }
    return true;
  }
  switch (t.token_type) {
    case T::Not:
      ++p.cursor;
      if (match_plain_word(p, Word::Enforced))
        m.enforced = false;
      else if (match_plain_word(p, Word::Deferrable))
        m.deferrable = false;
      else if (match_plain_word(p, Word::Valid))
        m.not_valid = true;
      else
        return false;
      return true;
    case T::Comment:
      ++p.cursor;
      if (!p.check(T::String)) return false;
      m.comment = std::string(token_text(p, p.tokens[p.cursor++]));
      return true;
    case T::Using:
      ++p.cursor;
      if (match_plain_word(p, Word::Btree))
        m.using_ = "BTREE";
      else if (match_plain_word(p, Word::Hash))
        m.using_ = "HASH";
      else
        return false;
      return true;
    case T::On:
      return read_on_modifier(p, m);
    case T::With:
      return read_with_modifier(p, m);
    default:
      return false;
  }
}

}  // namespace

ast::ConstraintModifiers parse_index_options(Parser& p) {
  ast::ConstraintModifiers m;
  while (!p.at_end()) {
    const std::size_t start = p.cursor;
    if (!read_index_option(p, m)) {
      p.cursor = start;
      break;
    }
  }
  return m;
}

}  // namespace varilex

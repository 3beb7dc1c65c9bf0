// The MySQL table options after the column list (ENGINE=InnoDB, DEFAULT
// CHARSET=utf8mb4, COMMENT='...' ...), kept as key and value texts. Values
// are kept as written: a string or a quoted name keeps its quotes.
#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using Pair = std::pair<std::string, std::string>;

constexpr Word kPlainWords[] = {
    Word::Engine,       Word::RowFormat,      Word::KeyBlockSize, Word::PackKeys,  Word::StatsAutoRecalc,
    Word::StatsPersistent, Word::StatsSamplePages, Word::MaxRows,    Word::MinRows,   Word::Checksum,
    Word::DelayKeyWrite,  Word::Compression,     Word::Connection,     Word::Tablespace, Word::Encryption,
};

bool at_plain_key(const Parser& p) {
  if (p.check(T::AutoIncrement) || p.check(T::Collate)) return true;
  for (Word w : kPlainWords)
    if (check_plain_word(p, w)) return true;
  return false;
}

// The value token as written; nothing (nothing consumed) when the token
// cannot be a value.
std::optional<std::string> read_value(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::String: case T::QuotedIdentifier: case T::Number: case T::Identifier: case T::Var:
      break;
    default:
      if (!token_can_be_alias(p)) return std::nullopt;
  }
  ++p.cursor;
  return token_range_source_text(p, p.cursor - 1, p.cursor);
}

// One option at the cursor; nothing, with the cursor back on the option's
// first token, when none or an incomplete one stands here.
std::optional<Pair> read_option(Parser& p) {
  const std::size_t start = p.cursor;
  std::string key;
  if (at_plain_key(p)) {
    key = ascii_upper(token_text(p.tokens[p.cursor++]));
  } else if (p.check(T::Default) && (check_word_at(p, 1, Word::Charset) || check_word_at(p, 1, Word::Character))) {
    p.cursor += 2;
    p.eat(T::Set);
    key = "DEFAULT CHARACTER SET";
  } else if (check_plain_word(p, Word::Character) && p.check_next(T::Set)) {
    p.cursor += 2;
    key = "CHARACTER SET";
  } else if (match_plain_word(p, Word::Charset)) {
    key = "CHARACTER SET";
  } else if (p.eat(T::Comment)) {
    p.eat(T::Eq);
    if (p.check(T::String)) return Pair{"COMMENT", *read_value(p)};
    p.cursor = start;
    return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (p.eat(T::Eq)) {
    if (auto value = read_value(p)) return Pair{std::move(key), std::move(*value)};
  }
  p.cursor = start;
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_mysql_table_options(Parser& p) {
  std::vector<Pair> out;
  while (true) {
    p.eat(T::Comma);
    if (p.at_end()) break;
    auto option = read_option(p);
    if (!option) break;
    out.push_back(std::move(*option));
  }
  return out;
}

}  // namespace varilex

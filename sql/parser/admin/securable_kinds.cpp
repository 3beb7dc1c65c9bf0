// The object kinds GRANT and REVOKE write between ON and the object name.
#include "sql/parser/admin/admin.h"
#include "sql/parser/grammar.h"

namespace varilex {

namespace {

using T = TokenType;

// A two-word kind: `first` as a word, then any token spelled `second`.
bool two_word_kind(Parser& p, Word first, Word second) {
  if (!check_plain_word(p, first) || !check_word_at(p, 1, second)) return false;
  p.cursor += 2;
  return true;
}

}  // namespace

std::optional<std::string> parse_securable_kind(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::Database: ++p.cursor; return "DATABASE";
    case T::Schema: ++p.cursor; return "SCHEMA";
    case T::Table: ++p.cursor; return "TABLE";
    case T::Warehouse: ++p.cursor; return "WAREHOUSE";
    case T::Function: ++p.cursor; return "FUNCTION";
    case T::Procedure: ++p.cursor; return "PROCEDURE";
    case T::Sequence: ++p.cursor; return "SEQUENCE";
    case T::View: ++p.cursor; return "VIEW";
    default: break;
  }
  for (Word word : {Word::Stage, Word::Integration, Word::Task, Word::Stream, Word::Pipe, Word::Tag, Word::Share}) {
    if (match_plain_word(p, word)) return std::string(word_spelling(word));
  }
  if (two_word_kind(p, Word::File, Word::Format)) return "FILE FORMAT";
  if (two_word_kind(p, Word::Network, Word::Policy)) return "NETWORK POLICY";
  return std::nullopt;
}

}  // namespace varilex

// The object kinds GRANT and REVOKE write between ON and the object name.
#include "sql/parser/admin/admin.h"
#include "sql/parser/grammar.h"

namespace varilex {

namespace {

using T = TokenType;

// A two-word kind: `first` as a word, then any token spelled `second`.
bool two_word_kind(Parser& p, std::string_view first, std::string_view second) {
  if (!check_identifier_keyword(p, first)) return false;
  const Token* next = p.peek(1);
  if (!next || next->token_type == T::Eof || !ascii_iequals(token_text(*next), second)) return false;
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
  for (std::string_view word : {"STAGE", "INTEGRATION", "TASK", "STREAM", "PIPE", "TAG", "SHARE"}) {
    if (match_identifier_keyword(p, word)) return std::string(word);
  }
  if (two_word_kind(p, "FILE", "FORMAT")) return "FILE FORMAT";
  if (two_word_kind(p, "NETWORK", "POLICY")) return "NETWORK POLICY";
  return std::nullopt;
}

}  // namespace varilex

// Reads one CREATE TABLE statement the way the statement dispatcher hands it
// over: CREATE, OR REPLACE, TEMPORARY and the table kind word are read here,
// the rest by the CREATE TABLE reader. The outcome is the compact tree or
// "ERR line:column [start,end) message".
#pragma once

#include <string>

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/grammar.h"

namespace varilex::testing {

inline std::string create_table_outcome(std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto word = [&](Word w) { return !p.at_end() && match_word(p, w); };
  if (!word(Word::Create)) return "not a CREATE statement";
  const bool or_replace = word(Word::Or) && word(Word::Replace);
  const bool temporary = word(Word::Temporary) || word(Word::Temp);
  std::optional<std::string> kind;
  for (Word k : {Word::External, Word::Transient, Word::Dynamic, Word::Iceberg, Word::Hybrid, Word::Unlogged,
                 Word::Volatile})
    if (word(k)) kind = std::string(word_spelling(k));
  auto r = parse_create_table_body(p, or_replace, temporary, {}, kind);
  if (!r.ok()) return error_of(r);
  if (p.keep_statement_text) return "kept as text";
  if (!p.at_end() && p.tokens[p.cursor].token_type != TokenType::Semicolon)
    return "stopped at " + std::string(token_text(p, p.tokens[p.cursor]));
  return compact_json(*r);
}

}  // namespace varilex::testing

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
  auto word = [&](std::string_view w) {
    if (p.at_end() || !ascii_iequals(token_text(p.tokens[p.cursor]), w)) return false;
    ++p.cursor;
    return true;
  };
  if (!word("CREATE")) return "not a CREATE statement";
  const bool or_replace = word("OR") && word("REPLACE");
  const bool temporary = word("TEMPORARY") || word("TEMP");
  std::optional<std::string> kind;
  for (std::string_view k : {"EXTERNAL", "TRANSIENT", "DYNAMIC", "ICEBERG", "HYBRID", "UNLOGGED", "VOLATILE"})
    if (word(k)) kind = std::string(k);
  auto r = parse_create_table_body(p, or_replace, temporary, {}, kind);
  if (!r.ok()) return error_of(r);
  if (p.keep_statement_text) return "kept as text";
  if (!p.at_end() && p.tokens[p.cursor].token_type != TokenType::Semicolon)
    return "stopped at " + std::string(token_text(p.tokens[p.cursor]));
  return compact_json(*r);
}

}  // namespace varilex::testing

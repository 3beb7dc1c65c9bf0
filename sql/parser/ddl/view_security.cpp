// The word after SQL SECURITY or SECURITY in CREATE VIEW.
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"

namespace varilex {

// The cursor moves only when one of the listed words matches. For any other token, or at the end
// of input, the result is empty and the caller still has that token to deal with.
std::optional<ast::FunctionSecurity> parse_view_security_value(Parser& p) {
  const Token* t = p.current();
  if (!t || !is_word_type(t->token_type)) return std::nullopt;
  static constexpr std::pair<Word, ast::FunctionSecurity> kValues[] = {
      {Word::Definer, ast::FunctionSecurity::Definer},
      {Word::Invoker, ast::FunctionSecurity::Invoker},
      {Word::None, ast::FunctionSecurity::None},
  };
  for (const auto& [word, value] : kValues) {
    if (token_word(*t) == word) {
      ++p.cursor;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace varilex

// The word after SQL SECURITY or SECURITY in CREATE VIEW.
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"

namespace varilex {

std::optional<ast::FunctionSecurity> parse_view_security_value(Parser& p) {
  const Token* t = p.current();
  if (!t || !is_word_type(t->token_type)) return std::nullopt;
  static constexpr std::pair<std::string_view, ast::FunctionSecurity> kValues[] = {
      {"DEFINER", ast::FunctionSecurity::Definer},
      {"INVOKER", ast::FunctionSecurity::Invoker},
      {"NONE", ast::FunctionSecurity::None},
  };
  for (const auto& [word, value] : kValues) {
    if (ascii_iequals(token_text(*t), word)) {
      ++p.cursor;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace varilex

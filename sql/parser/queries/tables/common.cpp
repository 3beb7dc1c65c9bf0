// Helpers shared by the table-factor readers.
#include "sql/parser/hooks.h"
#include "sql/parser/queries/tables/tables.h"

namespace varilex::queries::tables_detail {

bool name_word_at(const Parser& p, std::size_t ahead, std::string_view word) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Var || t->token_type == T::Identifier) && ascii_iequals(token_text(*t), word);
}

bool any_word_at(const Parser& p, std::size_t ahead, std::string_view word) {
  return check_keyword_at(p, ahead, word);
}

ParseResult<Expression> guarded_primary(Parser& p) {
  return guarded_step(p, [&] { return parse_primary(p); });
}

SqlError unsupported_construct(const Parser& p, std::string what) {
  return make_parse_error_owned(p, "Unsupported syntax: " + what);
}

Expression plain_alias(Expression value, ast::Identifier name) {
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = std::move(name);
  return Expression::make(K::Alias, std::move(a));
}

}  // namespace varilex::queries::tables_detail

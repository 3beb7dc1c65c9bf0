// Helpers shared by the table-factor readers.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex::queries::tables_detail {

ParseResult<std::optional<ast::Identifier>> read_offset_alias(Parser& p) {
  if (!(p.check(T::Identifier) || p.check(T::Var)) && !p.eat(T::As)) return std::optional<ast::Identifier>{};
  VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
  return std::optional<ast::Identifier>{identifier_from_token(tok, tok.token_type == T::QuotedIdentifier)};
}

}  // namespace varilex::queries::tables_detail

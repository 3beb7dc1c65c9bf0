// Helpers shared by the table-factor readers.
#include "sql/ast/wrappers.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"

#include "sql/ast/records.h"

namespace varilex::queries::tables_detail {

// An empty optional means no alias follows and nothing was consumed; an unquoted name counts as an
// alias without AS, while a quoted one needs AS before it.
ParseResult<std::optional<ast::Identifier>> read_offset_alias(Parser& p) {
  if (!(p.check(T::Identifier) || p.check(T::Var)) && !p.eat(T::As)) return std::optional<ast::Identifier>{};
  VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
  ast::Identifier id = identifier_from_token(tok, tok.token_type == T::QuotedIdentifier);
  id.trailing_comments = std::move(tok.trailing_comments);
  return std::optional<ast::Identifier>{std::move(id)};
}

// Call this once u.this_ is set and the cursor is past the last token of the UNNEST, since the
// comments land on that first argument and the scan stops at the cursor.
void keep_unnest_comments(const Parser& p, std::size_t from, ast::UnnestFunc& u, std::vector<std::string> held) {
  if (u.offset_alias) {
    // Taken off the alias so that they are kept in one place only.
    std::vector<std::string> on_name = u.offset_alias->trailing_comments.take();
    held.insert(held.end(), on_name.begin(), on_name.end());
  }
  append_untaken_comments(p, from, p.cursor, held);
  if (held.empty()) return;
  auto& kept = ast::wrapper_comments(u.this_).edit();
  kept.insert(kept.end(), held.begin(), held.end());
}

}  // namespace varilex::queries::tables_detail

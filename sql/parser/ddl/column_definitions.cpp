// Column definitions: a name, then a type unless the list goes on or ends.
// Column options are not read yet: one that follows is refused by name, so
// that no definition is parsed into a partial tree.
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl_internal.h"

namespace varilex {

using namespace ddl_detail;

ParseResult<std::optional<Expression>> parse_column_definition(Parser& p) {
  using Out = std::optional<Expression>;
  const Token* t = p.current();
  if (!t || !(is_name_token(t->token_type) || token_can_be_identifier(p))) return Out{};
  ast::ColumnDef def;
  VANTREL_ASSIGN_OR_RETURN(def.name, parse_identifier(p));
  if (p.check(T::Comma) || p.check(T::RParen) || !p.current()) {
    def.no_type = true;
  } else {
    VANTREL_ASSIGN_OR_RETURN(def.data_type, parse_data_type(p));
  }
  if (!p.check(T::Comma) && !p.check(T::RParen) && p.current())
    return vantrel::make_err(unsupported_syntax_error(p, "column option"));
  return Out{Expression::make(K::ColumnDef, std::move(def))};
}

}  // namespace varilex

// TEMPORARY BRIDGES. Minimal bodies for grammar entries that the primary
// grammar calls but that other parsers own (the call parser, the query
// parser, the parser core and the statement parsers). Each is a weak definition: the owner's real
// definition replaces it at link time without further change. Every form a
// bridge cannot read fails with "Unsupported syntax: ..." naming it, so no
// input is parsed into a partial tree. Delete each bridge once its owner's
// definition is in the library.
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/core/quoted_text.h"

#define VARILEX_BRIDGE __attribute__((weak))

namespace varilex {

using namespace primary_detail;

namespace {

SqlError bridge_unsupported(const Parser& p, std::string_view what) {
  std::string msg = "Unsupported syntax: ";
  msg += what;
  return make_parse_error_owned(p, std::move(msg));
}


}  // namespace

// ---- Statement readers --------------------------------------------------------

VARILEX_BRIDGE ParseResult<std::optional<Expression>> parse_column_definition(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.current() || !(is_name_token(kind_at(p, 0)) || token_can_be_identifier(p))) return Out{};
  ast::ColumnDef def;
  VANTREL_ASSIGN_OR_RETURN(def.name, parse_identifier(p));
  if (p.check(T::Comma) || p.check(T::RParen) || !p.current()) {
    def.no_type = true;
  } else {
    VANTREL_ASSIGN_OR_RETURN(def.data_type, parse_data_type(p));
  }
  if (!p.check(T::Comma) && !p.check(T::RParen) && p.current())
    return vantrel::make_err(bridge_unsupported(p, "column option"));
  return Out{Expression::make(K::ColumnDef, std::move(def))};
}

VARILEX_BRIDGE ParseResult<Expression> parse_row_format(Parser& p) {
  return vantrel::make_err(bridge_unsupported(p, "ROW FORMAT"));
}

}  // namespace varilex

// The elements of a table body (columns, constraints, LIKE, INDEX ...).
// Nothing at the end of the body; every element is refused by name until
// its reader is written, so that no table body is parsed into a partial tree.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<std::optional<Expression>> parse_table_element(Parser& p) {
  if (p.at_end() || p.check(T::RParen) || p.check(T::Comma)) return std::optional<Expression>{};
  return vantrel::make_err(unsupported_syntax_error(p, "table element"));
}

ParseResult<std::vector<Expression>> parse_table_element_run(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto element, parse_table_element(p));
    if (!element) break;
    out.push_back(std::move(*element));
  }
  return out;
}

}  // namespace varilex

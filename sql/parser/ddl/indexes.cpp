// Index definitions: key parts inside "( ... )", the plain-name column list
// they may reduce to, and the index parameters after them.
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

#include "sql/ast/generated/records_constraint_nodes.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Reads the list between the parentheses, which the caller must consume itself. At least one part
// is required, and a trailing comma demands another.
ParseResult<std::vector<ast::IndexKeyPart>> parse_index_key_parts(Parser& p) {
  std::vector<ast::IndexKeyPart> parts;
  while (true) {
    ast::IndexKeyPart part;
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(part.expression, parse_expression_guarded(p));
    } else {
      // The span and the quoted flag are taken before the name is read, because reading it moves
      // the cursor off the token they describe.
      Span start = current_or_last_span(p);
      bool quoted = p.check(T::QuotedIdentifier);
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
      const Token& last = previous_token(p);
      ast::Identifier id;
      id.name = std::move(name);
      id.quoted = quoted;
      id.trailing_comments = token_trailing_comments(p, last);
      id.span = Span::covering(start, last.span);
      part.expression = identifier_node(std::move(id));
      if (p.eat(T::LParen)) {
        // After a plain name "(" can only open a prefix length: name(10) DESC gives prefix_length
        // "10" and desc true, while name(lower) is an error.
        if (!p.check(T::Number))
          return vantrel::make_err(
              make_parse_error(p, "Expected a numeric prefix length or a parenthesized index expression"));
        part.prefix_length = std::string(token_text(p, p.tokens[p.cursor++]));
        VANTREL_TRY(expect_kind(p, T::RParen));
      }
    }
    // With no direction written both flags stay unset, which keeps an explicit ASC distinct from
    // the default.
    if (p.eat(T::Asc))
      part.asc = true;
    else if (p.eat(T::Desc))
      part.desc = true;
    parts.push_back(std::move(part));
    if (!p.eat(T::Comma)) break;
  }
  return parts;
}

// Fills either columns or parts, not both. (a, b) becomes two columns; (a, b DESC) keeps both
// entries as parts, since one part that is more than a name holds back the whole list. An empty
// input leaves both empty.
IndexKeys simplify_index_key_parts(std::vector<ast::IndexKeyPart> parts) {
  IndexKeys out;
  for (const auto& part : parts) {
    // NULLS order and operator class change the index too: such parts stay.
    if (!part.expression.is(K::Identifier) || part.prefix_length || part.desc || part.asc || part.nulls_first ||
        part.opclass) {
      out.parts = std::move(parts);
      return out;
    }
  }
  // Identifiers are moved out only after the first loop has accepted the whole list, so the parts
  // handed back above are still intact.
  for (auto& part : parts) out.columns.push_back(std::move(part.expression.as<ast::Identifier>()));
  return out;
}

// INCLUDE (columns) or USING INDEX TABLESPACE name after a key column list,
// kept in the IndexParameters fields that hold them.
ParseResult<std::optional<Expression>> parse_index_parameters_suffix(Parser& p) {
  using Out = std::optional<Expression>;
  if (match_word(p, Word::Include)) {
    VANTREL_ASSIGN_OR_RETURN(auto columns, parse_parenthesized_name_tuple(p));
    // INCLUDE is already consumed at this point, so a missing list is an error and not an absent
    // suffix.
    if (!columns) return vantrel::make_err(make_parse_error(p, "Expected column list after INCLUDE"));
    ast::IndexParameters ip;
    ip.include = std::move(*columns);
    return Out{Expression::make(K::IndexParameters, std::move(ip))};
  }
  if (match_words(p, {Word::Using, Word::Index, Word::Tablespace})) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    ast::IndexParameters ip;
    ip.tablespace = identifier_node(std::move(name));
    return Out{Expression::make(K::IndexParameters, std::move(ip))};
  }
  return Out{};
}

}  // namespace varilex

// The ClickHouse query tail: SETTINGS name = value, ... and FORMAT name.
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<ClickHouseOutputClauses> parse_clickhouse_output_clauses(Parser& p) {
  ClickHouseOutputClauses out;
  if (!p.is(DialectType::ClickHouse)) return out;
  while (true) {
    if (!out.settings && p.check(T::Settings)) {
      // The clause has no place for the comments before its keyword: they
      // go with its first setting, as those after the keyword do, and
      // those after a comma with the setting after it.
      std::vector<std::string> before = token_comments(p, p.tokens[p.cursor++]).vec();
      std::vector<Expression> settings;
      while (true) {
        for (const auto& c : previous_token_trailing_comments(p)) before.push_back(c);
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
        annotate_unkept_comments(p, e, std::move(before));
        before.clear();
        settings.push_back(std::move(e));
        if (!p.eat(T::Comma)) break;
      }
      out.settings = std::move(settings);
      continue;
    }
    if (!out.format && p.check(T::Format)) {
      ++p.cursor;
      if (p.check(T::Null)) {
        out.format = identifier_node(bare_identifier(std::string(token_text(p, p.tokens[p.cursor++]))));
      } else {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
        name.span.reset();
        out.format = identifier_node(std::move(name));
      }
      // Inline data after FORMAT has no place in the tree: refuse it rather
      // than skip it.
      if (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::Settings))
        return vantrel::make_err(make_parse_error(p, "Unsupported syntax: inline data after FORMAT"));
      continue;
    }
    return out;
  }
}

}  // namespace varilex

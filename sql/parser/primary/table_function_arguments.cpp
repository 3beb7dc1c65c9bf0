// The arguments of a call in a table position, up to (not including) ")".
#include "sql/parser/primary/primary_internal.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

using namespace primary_detail;

// Collects comma-separated arguments and leaves the closing parenthesis to the caller. Each
// argument is tried as a star pattern, then as TABLE or MODEL with a dotted name, and otherwise as
// an assignment expression, after which a suffix may turn it into raw text or an alias.
ParseResult<std::vector<Expression>> parse_table_function_arguments(Parser& p) {
  std::vector<Expression> args;
  if (p.check(T::RParen)) return args;
  while (true) {
    const std::size_t start = p.cursor;
    std::optional<Expression> arg;
    const bool keyword = p.current() && (p.check(T::Table) || token_word(p.tokens[p.cursor]) == Word::Model);
    VANTREL_ASSIGN_OR_RETURN(auto pattern, parse_clickhouse_star_pattern(p));
    if (pattern) {
      arg = std::move(pattern);
    } else if (keyword) {
      std::string prefix = ascii_upper(token_text(p, p.tokens[p.cursor]));
      ++p.cursor;
      T next = kind_at(p, 0);
      // An assignment or arrow after the word means that it names an argument, so no table is
      // read.
      if (p.current() && next != T::ColonEq && next != T::FArrow && next != T::Eof) {
        VANTREL_ASSIGN_OR_RETURN(auto table, parse_dotted_table_name(p));
        if (table) arg = Expression::make(K::TableArgument, ast::TableArgument{std::move(prefix), std::move(*table)});
      }
      if (!arg) {
        // Rewinding to the saved start lets the expression parser see the keyword again as an
        // ordinary word.
        p.cursor = start;
        VANTREL_ASSIGN_OR_RETURN(arg, parse_assignment_expression(p));
      }
    } else {
      VANTREL_ASSIGN_OR_RETURN(arg, parse_assignment_expression(p));
    }
    if (arg) {
      if (p.is(DialectType::Oracle) && p.check(T::Default)) {
        ++p.cursor;
        // The default value is parsed only to advance the cursor; the text from start onwards
        // replaces the argument, including the default.
        VANTREL_TRY(parse_expression_guarded(p));
        VANTREL_TRY(expect_kind(p, T::On));
        if (check_plain_word(p, Word::Conversion)) ++p.cursor;
        if (check_plain_word(p, Word::Error)) ++p.cursor;
        arg = Expression::make(K::Raw, ast::Raw{format_token_context(p.tokens, start, p.cursor)});
      } else if (p.eat(T::As)) {
        VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
        ast::Identifier id = bare_identifier(std::move(name.text));
        id.quoted = name.token_type == T::QuotedIdentifier;
        arg = plain_alias(std::move(*arg), std::move(id));
      }
      args.push_back(std::move(*arg));
    }
    if (!p.eat(T::Comma)) return args;
  }
}

}  // namespace varilex

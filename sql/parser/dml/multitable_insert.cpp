// INSERT ALL / INSERT FIRST: the multi-table insert body.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

// Expects the cursor just past the word that becomes the kind. Each pass of the loop reads one
// INTO target with its optional WHEN or ELSE; the first pass that finds no INTO reads the source
// query and returns.
ParseResult<Expression> parse_multitable_insert(Parser& p, std::vector<std::string> leading_comments, bool overwrite) {
  ast::MultitableInserts node;
  // The kind comes from the previous token, so it has to be read before anything moves the cursor.
  node.kind = ascii_upper(token_text(p, previous_token(p)));
  node.leading_comments = std::move(leading_comments);
  node.overwrite = overwrite;
  while (true) {
    // The condition starts empty on every pass: in WHEN c THEN INTO a INTO b, the entry for a
    // holds c and the entry for b holds none.
    std::optional<Expression> condition;
    if (p.eat(T::When)) {
      // The condition is built up in steps from tightest to loosest operator, each step taking the
      // result so far as its left side: for x > 1 AND y = 2, parse_and_rest receives x > 1.
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comparison(p));
      VANTREL_ASSIGN_OR_RETURN(c, parse_and_rest(p, std::move(c)));
      VANTREL_ASSIGN_OR_RETURN(c, parse_xor_rest(p, std::move(c)));
      VANTREL_ASSIGN_OR_RETURN(c, parse_or_rest(p, std::move(c)));
      condition = std::move(c);
      p.eat(T::Then);
    }
    bool is_else = p.eat(T::Else);
    if (!p.check(T::Into)) {
      // A condition with no INTO after it would be lost: refuse it.
      if (condition || is_else)
        return vantrel::make_err(make_parse_error(p, "Expected INTO after WHEN or ELSE of a multi-table INSERT"));
      // The source query is required, as this is the only way out of the loop without an error.
      VANTREL_ASSIGN_OR_RETURN(Expression source, parse_statement(p));
      node.source = std::move(source);
      return Expression::make(K::MultitableInserts, std::move(node));
    }
    ++p.cursor;
    ast::Insert insert;
    VANTREL_ASSIGN_OR_RETURN(auto target, parse_dotted_reference(p));
    if (target) insert.table = std::move(target->as<ast::TableRef>());
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(insert.columns, parse_identifier_list(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    // VALUES is optional and gives one row per target. Without it the values of this insert stay
    // empty.
    if (p.eat(T::Values)) {
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(auto row, parse_function_arguments(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      insert.values.push_back(std::move(row));
    }
    ast::ConditionalInsert ci;
    ci.this_ = Expression::make(K::Insert, std::move(insert));
    ci.expression = std::move(condition);
    // The field is set only for ELSE and otherwise left unset, so its presence marks the branch.
    if (is_else) ci.else_ = Expression::make(K::Boolean, ast::BooleanLiteral{true});
    node.expressions.push_back(Expression::make(K::ConditionalInsert, std::move(ci)));
  }
}

}  // namespace varilex

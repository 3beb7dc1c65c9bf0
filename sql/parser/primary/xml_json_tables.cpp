// The arguments of XMLTABLE (namespaces, row path, PASSING, COLUMNS) and the
// WITH column list of OPENJSON.
#include "sql/ast/wrappers.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_regexp_hash_xml_functions.h"

namespace varilex {

using namespace primary_detail;

// Only the PASSING operands keep comments: the others inside the
// parentheses (after "(", the path, the keywords and the columns) are
// written after the call.
ParseResult<std::optional<Expression>> parse_xmltable_args(Parser& p) {
  using Out = std::optional<Expression>;
  std::vector<std::string> comments;
  // Starts one token before the cursor, so comments on the token just taken, the "(", are
  // collected too. The test for 0 keeps the unsigned subtraction from wrapping.
  std::size_t unkept_from = p.cursor == 0 ? 0 : p.cursor - 1;
  ast::XMLTable x;
  if (check_word(p, Word::Xmlnamespaces) && p.check_next(T::LParen)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(auto namespaces, parse_xml_namespace_list(p));
    // Steps over ")" and the comma together, so the row path is next. When either is absent the
    // cursor stays where it is.
    if (p.check(T::RParen) && p.check_next(T::Comma)) p.cursor += 2;
    x.namespaces = std::move(namespaces);
  }
  auto pattern = take_string_literal(p);
  // No row path gives an empty result rather than an error; parse_xmltable_call turns it into one.
  // The cursor is not put back over a namespace list already read.
  if (!pattern) return Out{};
  x.this_ = std::move(*pattern);
  if (match_word(p, Word::Passing)) {
    match_words(p, {Word::By, Word::Value});
    std::vector<Expression> passing;
    while (true) {
      // The words end the list even written as strings ('columns').
      if (p.current()) {
        const Word w = word_of_text(token_text(p, p.tokens[p.cursor]));
        if (w == Word::Returning || w == Word::Columns) break;
      }
      if (p.check(T::RParen)) break;
      const std::size_t item_start = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(auto item, parse_assignment_expression(p));
      if (!item) break;
      // Collects from the end of the previous operand up to this one. With one-token operands and
      // "(" at 10, the path at 11, PASSING at 12 and the first operand at 13, the range runs from
      // 10 to 13. Then unkept_from becomes 14, the comma, and the next operand at 15 adds only 14
      // to 15. Without that step an operand's own comments would be written twice.
      append_comments_between(p, unkept_from, item_start, comments);
      append_unkept_comments(p, comments, &*item);
      unkept_from = p.cursor;
      passing.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
    // Even a single operand is wrapped in a Tuple, and PASSING with no operands leaves the field
    // unset.
    if (!passing.empty()) x.passing = Expression::make(K::Tuple, ast::Tuple{std::move(passing)});
  }
  if (match_words(p, {Word::Returning, Word::Sequence, Word::By, Word::Ref})) x.by_ref = boolean_node(true);
  if (match_word(p, Word::Columns)) {
    while (true) {
      // Extra commas are skipped, so "a INT,, b INT" gives two columns, and a comma just before
      // ")" ends the list.
      while (p.eat(T::Comma)) {
      }
      if (p.check(T::RParen)) break;
      // Those on the lines before a column, which its reader keeps nowhere,
      // go with the others after the call.
      if (!p.at_end()) {
        const CommentList& before = token_comments(p, p.tokens[p.cursor]);
        comments.insert(comments.end(), before.begin(), before.end());
      }
      VANTREL_ASSIGN_OR_RETURN(auto column, parse_list_column_definition(p));
      if (!column) break;
      x.columns.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  }
  // Takes what follows the last PASSING operand, or everything since "(" when there was none.
  append_comments_between(p, unkept_from, p.cursor, comments);
  Expression node = Expression::make(K::XMLTable, std::move(x));
  if (comments.empty()) return Out{std::move(node)};
  ast::Annotated a;
  a.this_ = std::move(node);
  a.trailing_comments = std::move(comments);
  return Out{Expression::make(K::Annotated, std::move(a))};
}

ParseResult<Expression> parse_xmltable_call(Parser& p, bool take_after) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> table, parse_xmltable_args(p));
  if (!table) return vantrel::make_err(make_parse_error(p, "Failed to parse XMLTABLE"));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The previous token is the ")" just taken, so this must run before the cursor moves again.
  // Without take_after its comments are left for the caller.
  if (!take_after || !previous_token_has_comments(p)) return std::move(*table);
  const std::vector<std::string>& after = previous_token_trailing_comments(p);
  auto& kept = ast::wrapper_comments(*table).edit();
  kept.insert(kept.end(), after.begin(), after.end());
  return std::move(*table);
}

ParseResult<Expression> parse_openjson_with_clause(Parser& p) {
  ast::OpenJSON o;
  VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) o.path = take_string_literal(p);
  // The call's ")" is taken here even when no WITH follows; the node then has no columns.
  if (p.eat(T::RParen) && p.eat(T::With)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto name, parse_option_value(p));
      // Without a name the list must close, which covers both an empty list and a comma before
      // ")".
      if (!name) {
        VANTREL_TRY(expect_kind(p, T::RParen));
        break;
      }
      ast::OpenJSONColumnDef col;
      col.this_ = std::move(*name);
      VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
      col.data_type = std::move(type);
      // The optional path stands between the type and AS JSON, as in a NVARCHAR(MAX) '$.a' AS
      // JSON.
      col.path = take_string_literal(p);
      if (p.check(T::As)) {
        // Peeked before the cursor passes AS, and null when AS is the last token.
        const Token* w = p.peek(1);
        ++p.cursor;
        if (w && (w->token_type == T::Var || w->token_type == T::Identifier) && token_word(*w) == Word::Json) {
          ++p.cursor;
          col.as_json = boolean_node(true);
        } else {
          // AS must name JSON here; anything else would be read and lost.
          return vantrel::make_err(error_at(p, "Expected JSON after AS in OPENJSON column"));
        }
      }
      o.expressions.push_back(Expression::make(K::OpenJSONColumnDef, std::move(col)));
      if (!p.eat(T::Comma)) {
        VANTREL_TRY(expect_kind(p, T::RParen));
        break;
      }
    }
  }
  return Expression::make(K::OpenJSON, std::move(o));
}

}  // namespace varilex

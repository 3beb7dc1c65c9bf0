// Table properties that only some dialects write after the column list: the
// Snowflake row access policy, the Doris / StarRocks key model with its
// DISTRIBUTED and PROPERTIES clauses, and T-SQL system versioning.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_properties.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;

// A token that ends the policy text outside parentheses.
bool policy_text_ends(const Parser& p, std::size_t at) {
  // `at` must index an existing token, which the one caller ensures by testing for the end of
  // input first. That caller also tracks parentheses, so this test knows nothing of nesting.
  const Token& t = p.tokens[at];
  switch (t.token_type) {
    case T::Semicolon: case T::Comment: case T::As: case T::Refresh:
      return true;
    default:
      break;
  }
  if (is_word_type(t.token_type)) {
    for (Word w : {Word::Tag, Word::Options, Word::Build, Word::Security})
      if (token_word(t) == w) return true;
  }
  // The remaining endings take two tokens, so the last token of the input can't be one of them.
  const Token* next = at + 1 < p.tokens.size() ? &p.tokens[at + 1] : nullptr;
  if (!next) return false;
  // Snowflake's WITH TAG (...) after the policy.
  if (t.token_type == T::With && token_word(*next) == Word::Tag) return true;
  // AUTO or COPY alone stays part of the policy text; only AUTO REFRESH and COPY GRANTS end it.
  return (token_word(t) == Word::Auto && token_word(*next) == Word::Refresh) ||
         (token_word(t) == Word::Copy && token_word(*next) == Word::Grants);
}

// WITH ( SYSTEM_VERSIONING = ON [( options )] | OFF ); nothing (nothing
// consumed) when those three tokens do not open the clause.
ParseResult<std::optional<Expression>> read_system_versioning(Parser& p) {
  using Out = std::optional<Expression>;
  // All three tokens are checked by lookahead before the cursor moves, so a WITH that opens
  // another clause is left whole for its own reader.
  if (!p.check(T::With) || !next_is(p, 1, T::LParen) || !check_plain_word_at(p, 2, Word::SystemVersioning))
    return Out{};
  p.cursor += 3;
  // From here the clause is committed: a mismatch is an error, and the cursor is not put back.
  VANTREL_TRY(expect_kind(p, T::Eq));
  ast::WithSystemVersioningProperty v;
  // Only ON may carry an option list. For OFF the `on` field stays unset, which is what tells the
  // two apart in the node.
  if (p.eat(T::On)) {
    v.on = boolean_node(true);
    if (p.eat(T::LParen)) {
      VANTREL_TRY(parse_system_versioning_options(p, v));
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
  } else if (!match_plain_word(p, Word::Off)) {
    return vantrel::make_err(make_parse_error(p, "Expected ON or OFF after SYSTEM_VERSIONING="));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  v.with_ = boolean_node(true);
  return Out{Expression::make(K::WithSystemVersioningProperty, std::move(v))};
}

// UNIQUE KEY (...) or DUPLICATE KEY (...), DISTRIBUTED ..., PROPERTIES (...).
ParseStatus read_key_model(Parser& p, std::vector<Expression>& out) {
  // The clauses are tried once each in a fixed order, so a DISTRIBUTED written after PROPERTIES is
  // not read here.
  if (match_words(p, {Word::Unique, Word::Key})) {
    VANTREL_ASSIGN_OR_RETURN(auto names, parse_parenthesized_name_nodes(p));
    out.push_back(Expression::make(K::UniqueKeyProperty, ast::UniqueKeyProperty{std::move(names)}));
  } else if (match_words(p, {Word::Duplicate, Word::Key})) {
    VANTREL_ASSIGN_OR_RETURN(auto names, parse_parenthesized_name_nodes(p));
    out.push_back(Expression::make(K::DuplicateKeyProperty, ast::DuplicateKeyProperty{std::move(names)}));
  }
  if (match_plain_word(p, Word::Distributed)) {
    VANTREL_ASSIGN_OR_RETURN(auto distributed, parse_distributed_by(p));
    if (distributed) out.push_back(std::move(*distributed));
  }
  if (match_plain_word(p, Word::Properties)) {
    VANTREL_ASSIGN_OR_RETURN(auto list, parse_parenthesized_expression_list(p));
    // An empty list adds no node.
    if (!list.empty()) out.push_back(Expression::make(K::Properties, ast::Properties{std::move(list)}));
  }
  return vantrel::ok_unit();
}

}  // namespace

// The words are matched first, then tokens are passed over until an ending one outside
// parentheses, and the source between is copied. For example, `with row access policy p on (a);`
// gives "ROW ACCESS POLICY p on (a)", with the cursor left on the semicolon.
std::optional<std::string> parse_row_access_policy_text(Parser& p) {
  const std::size_t at = p.cursor;
  p.eat(T::With);
  if (!match_words(p, {Word::Row, Word::Access, Word::Policy})) {
    // Gives back a WITH eaten above, which may open the system versioning clause tried later.
    p.cursor = at;
    return std::nullopt;
  }
  const std::size_t from = p.cursor;
  int depth = 0;
  while (!p.at_end()) {
    const T k = p.tokens[p.cursor].token_type;
    // Tested before the token is counted or passed, so the ending token stays for the next reader.
    // Inside parentheses an AS or a semicolon is plain text.
    if (depth == 0 && policy_text_ends(p, p.cursor)) break;
    if (k == T::LParen) ++depth;
    // An unmatched ")" must not take the depth below zero, or the test for depth 0 would stop
    // seeing the endings.
    if (k == T::RParen && depth > 0) --depth;
    ++p.cursor;
  }
  std::string text = token_range_source_text(p, from, p.cursor);
  return text.empty() ? std::string("ROW ACCESS POLICY") : "ROW ACCESS POLICY " + text;
}

// Options come in any order and a repeated one overwrites the earlier value. The closing ")" is
// left to the caller, whose check also reports input that ends early.
ParseStatus parse_system_versioning_options(Parser& p, ast::WithSystemVersioningProperty& v) {
  while (!p.at_end() && !p.check(T::RParen)) {
    if (match_plain_word(p, Word::HistoryTable)) {
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
      v.this_ = Expression::make(K::Table, std::move(table));
    } else if (match_plain_word(p, Word::DataConsistencyCheck)) {
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(std::string check, expect_identifier(p));
      v.data_consistency = identifier_node(bare_identifier(ascii_upper(check)));
    } else if (match_plain_word(p, Word::HistoryRetentionPeriod)) {
      // The period decides how long history is kept: it is stored.
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(v.retention_period, parse_retention_value(p));
    } else {
      // An option the tree has no field for: the statement is kept as written.
      keep_statement_as_text(p);
      // The step forward keeps the loop from standing still on an unknown token. `X = 1` takes
      // three passes, one per token.
      ++p.cursor;
    }
    // The comma is optional, so options may also follow each other without one.
    p.eat(T::Comma);
  }
  return vantrel::ok_unit();
}

ParseResult<std::vector<Expression>> parse_parenthesized_name_nodes(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> names;
  // With `(a, b,)` the third call finds no name and ends the loop; with `(a b)` the missing comma
  // ends it and the check for ")" fails on `b`.
  while (auto name = take_name(p)) {
    names.push_back(identifier_node(std::move(*name)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return names;
}

ParseResult<std::vector<Expression>> parse_dialect_table_properties(Parser& p) {
  std::vector<Expression> out;
  if (p.is(D::Snowflake)) {
    // The returned text never includes WITH, so it is put in front here whether or not the source
    // had it.
    if (auto policy = parse_row_access_policy_text(p))
      out.push_back(Expression::make(K::Raw, ast::Raw{"WITH " + std::move(*policy)}));
  }
  if (p.is(D::Doris) || p.is(D::StarRocks)) VANTREL_TRY(read_key_model(p, out));
  // Tried in every dialect, since its three opening tokens are enough to recognise it.
  VANTREL_ASSIGN_OR_RETURN(auto versioning, read_system_versioning(p));
  if (versioning) out.push_back(std::move(*versioning));
  return out;
}

}  // namespace varilex

// CREATE DATABASE after the head: IF NOT EXISTS, the name, Snowflake CLONE
// with its point, ClickHouse ON CLUSTER, and the option run (OWNER,
// TEMPLATE, ENCODING, CHARACTER SET, COLLATE, LOCATION, COMMENT; WITH
// DBPROPERTIES keeps the statement as written).
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Option = ast::DatabaseOption;

// A string's text, or a name's.
ParseResult<std::string> option_text(Parser& p) {
  if (p.check(T::String)) return expect_string(p);
  return expect_identifier_token(p);
}

// [=] text as the option `Variant`.
template <class Variant>
ParseResult<std::optional<Option>> text_option(Parser& p) {
  p.eat(T::Eq);
  VANTREL_ASSIGN_OR_RETURN(std::string v, option_text(p));
  return std::optional<Option>{Option(Variant{std::move(v)})};
}

// One option at the cursor, or nothing (nothing consumed) when none starts
// there.
ParseResult<std::optional<Option>> read_option(Parser& p) {
  using Out = std::optional<Option>;
  const bool owner_word = match_plain_word(p, Word::Owner);
  if (owner_word || p.check(T::Eq)) {
    // A bare "=" stands for OWNER = as well.
    p.eat(T::Eq);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier owner, expect_alias_name(p));
    return Out{Option(Option::Owner{std::move(owner)})};
  }
  if (match_plain_word(p, Word::Template)) {
    p.eat(T::Eq);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier t, expect_alias_name(p));
    return Out{Option(Option::Template{std::move(t)})};
  }
  if (match_plain_word(p, Word::Encoding)) return text_option<Option::Encoding>(p);
  if (p.check(T::CharacterSet) || match_plain_word(p, Word::Character)) {
    if (!p.eat(T::CharacterSet)) p.eat(T::Set);
    return text_option<Option::CharacterSet>(p);
  }
  // COLLATE is a keyword token in most dialects, a word in the rest.
  if (p.eat(T::Collate) || match_plain_word(p, Word::Collate)) return text_option<Option::Collate>(p);
  if (match_plain_word(p, Word::Location)) return text_option<Option::Location>(p);
  if (p.eat(T::Comment) || match_plain_word(p, Word::Comment)) return text_option<Option::Comment>(p);
  return Out{};
}

}  // namespace

ParseResult<std::vector<Expression>> parse_property_pairs(Parser& p) {
  std::vector<Expression> out;
  VANTREL_TRY(expect_kind(p, T::LParen));
  while (true) {
    Expression key;
    if (p.check(T::String)) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
      key = string_literal(std::move(text));
    } else {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
      key = identifier_node(std::move(name));
    }
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    out.push_back(Expression::make(K::Property, ast::Property{std::move(key), std::move(value)}));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

ParseResult<std::vector<Expression>> parse_db_properties(Parser& p) {
  if (!p.check(T::With) || !check_word_at(p, 1, Word::Dbproperties)) return std::vector<Expression>{};
  p.cursor += 2;
  return parse_property_pairs(p);
}

ParseResult<Expression> parse_create_database(Parser& p, std::size_t start) {
  VANTREL_TRY(expect_kind(p, T::Database));
  ast::CreateDatabase d;
  d.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(d.name, expect_alias_name(p));
  if (match_plain_word(p, Word::Clone)) {
    VANTREL_ASSIGN_OR_RETURN(d.clone_from, expect_alias_name(p));
  }
  VANTREL_ASSIGN_OR_RETURN(d.at_clause, parse_time_travel_point(p));
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::OnCluster> cluster, parse_on_cluster(p));
  // WITH before the options is a noise word (PostgreSQL, Redshift), unless
  // DBPROPERTIES or another list follows.
  if (p.check(T::With) && !next_is(p, 1, T::LParen) && !check_word_at(p, 1, Word::Dbproperties)) ++p.cursor;
  bool db_properties = false;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> properties, parse_db_properties(p));
    if (!properties.empty()) {
      db_properties = true;
      continue;
    }
    VANTREL_ASSIGN_OR_RETURN(std::optional<Option> option, read_option(p));
    if (!option) break;
    d.options.push_back(std::move(*option));
  }
  // The node has no place for ON CLUSTER or DBPROPERTIES (CREATE SCHEMA
  // holds the latter): the statement stays as written.
  if (cluster || db_properties) return make_raw_command(p, start);
  return Expression::make(K::CreateDatabase, std::move(d));
}

}  // namespace varilex

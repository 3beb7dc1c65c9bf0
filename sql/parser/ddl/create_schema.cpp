// CREATE SCHEMA after the head: IF NOT EXISTS, the dotted name, Snowflake
// CLONE with its point, AUTHORIZATION, a WITH property list and BigQuery
// DEFAULT COLLATE.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// name [. name ...], each part with its quoting.
ParseResult<std::vector<ast::Identifier>> parse_dotted_parts(Parser& p) {
  std::vector<ast::Identifier> parts;
  do {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_alias_name(p));
    parts.push_back(std::move(part));
  } while (p.eat(T::Dot));
  return parts;
}

// WITH ( key = value, ... ): a string key stays a string.
ParseStatus read_with_properties(Parser& p, ast::CreateSchema& s) {
  if (!p.eat(T::With)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> pairs, parse_property_pairs(p));
  for (Expression& pair : pairs) s.properties.push_back(std::move(pair));
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_create_schema(Parser& p, std::vector<std::string> leading_comments) {
  VANTREL_TRY(expect_kind(p, T::Schema));
  ast::CreateSchema s;
  s.leading_comments = std::move(leading_comments);
  s.if_not_exists = eat_if_not_exists(p);
  // Without a name the schema takes the name of the user after
  // AUTHORIZATION.
  if (!p.check(T::Authorization)) {
    VANTREL_ASSIGN_OR_RETURN(s.name, parse_dotted_parts(p));
  }
  if (match_plain_word(p, Word::Clone)) {
    VANTREL_ASSIGN_OR_RETURN(s.clone_from, parse_dotted_parts(p));
  }
  VANTREL_ASSIGN_OR_RETURN(s.at_clause, parse_time_travel_point(p));
  if (p.eat(T::Authorization)) {
    VANTREL_ASSIGN_OR_RETURN(s.authorization, expect_alias_name(p));
  }
  if (!check_word_at(p, 1, Word::Dbproperties)) VANTREL_TRY(read_with_properties(p, s));
  // Hive, Spark and Databricks: COMMENT 'text', LOCATION 'path' and WITH
  // DBPROPERTIES (...), in any order.
  if (p.is(DialectType::Hive) || p.is(DialectType::Spark) || p.is(DialectType::Databricks)) {
    while (true) {
      if (p.check(T::Comment) && next_is(p, 1, T::String)) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(std::string text, expect_string(p));
        s.properties.push_back(
            Expression::make(K::SchemaCommentProperty, ast::SchemaCommentProperty{string_literal(std::move(text))}));
      } else if (p.check(T::With) && check_word_at(p, 1, Word::Dbproperties)) {
        // The pairs as one Properties node: the writer's WITH (...) list
        // holds single Property nodes only.
        VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> pairs, parse_db_properties(p));
        s.properties.push_back(Expression::make(K::Properties, ast::Properties{std::move(pairs)}));
      } else if (check_plain_word(p, Word::Location) && next_is(p, 1, T::String)) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(std::string path, expect_string(p));
        s.properties.push_back(
            Expression::make(K::LocationProperty, ast::LocationProperty{string_literal(std::move(path))}));
      } else {
        break;
      }
    }
  }
  if (p.check(T::Default) && next_is(p, 1, T::Collate)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Expression collation, guarded_primary(p));
    ast::CollateProperty c;
    c.this_ = std::move(collation);
    c.default_ = boolean_node(true);
    s.properties.push_back(Expression::make(K::CollateProperty, std::move(c)));
  }
  return Expression::make(K::CreateSchema, std::move(s));
}

}  // namespace varilex

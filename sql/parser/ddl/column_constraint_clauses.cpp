// One column constraint or column option of a column list outside the
// CREATE TABLE body (view column lists, XMLTABLE COLUMNS, RETURNS TABLE ...),
// as a node; and the optional data type after such a column's name.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_constraint_nodes.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Out = std::optional<Expression>;

// Builds the AST node for one constraint or option by testing its leading words in a fixed chain.
// parse_column_constraint_clause reads an optional CONSTRAINT name and then calls
// read_constraint_form, whose longer branches go to the read_ helpers. A call ends in a node, an
// empty optional or an error. An empty optional does not prove that the cursor stayed put, since
// words matched before it are not given back. parse_optional_column_type works apart from this
// chain and puts the cursor back when its trial parse fails.
Expression property_named(std::string name) {
  ast::Property property;
  property.this_ = identifier_node(bare_identifier(std::move(name)));
  return Expression::make(K::Property, std::move(property));
}

// NULL and NOT NULL share this node kind. NOT NULL leaves allow_null unset instead of storing
// false, so code that tells them apart has to allow for an absent field.
Expression not_null_node(bool allow_null) {
  ast::NotNullColumnConstraint c;
  if (allow_null) c.allow_null = boolean_node(true);
  return Expression::make(K::NotNullColumnConstraint, std::move(c));
}

ParseResult<Out> read_unique(Parser& p) {
  // KEY or INDEX is accepted and leaves no trace: UNIQUE KEY gives the same node as UNIQUE.
  match_any_word(p, {Word::Key, Word::Index});
  ast::UniqueColumnConstraint c;
  if (match_words(p, {Word::Nulls, Word::Not, Word::Distinct})) c.nulls = boolean_node(true);
  return Out{Expression::make(K::UniqueColumnConstraint, std::move(c))};
}

// CHECK ( expr [ ) ]: the closing parenthesis may be missing; without "("
// nothing is read after CHECK.
ParseResult<Out> read_check(Parser& p) {
  if (!p.eat(T::LParen)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Out condition, parse_query_or_expression(p));
  // Once the parenthesis is open a condition is required, so its absence is an error here and not
  // the empty result used above.
  if (!condition) return vantrel::make_err(make_parse_error(p, "Expected expression after CHECK ("));
  p.eat(T::RParen);
  ast::CheckColumnConstraint c;
  c.this_ = std::move(*condition);
  return Out{Expression::make(K::CheckColumnConstraint, std::move(c))};
}

// REFERENCES table [ ( column, ... ) ]: a list that meets a token it cannot
// take ends there, the token left in place.
ParseResult<Out> read_references(Parser& p) {
  ast::ForeignKey fk;
  VANTREL_ASSIGN_OR_RETURN(fk.reference, parse_dotted_reference(p));
  if (p.eat(T::LParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Out name, take_identifier(p));
      if (name) fk.expressions.push_back(std::move(*name));
      // The loop goes round again after a comma and ends otherwise. REFERENCES t (a, b) stores a,
      // sees the comma, stores b, then takes the ")" and leaves.
      if (p.eat(T::Comma)) continue;
      p.eat(T::RParen);
      break;
    }
  }
  return Out{Expression::make(K::ForeignKey, std::move(fk))};
}

// AUTO_INCREMENT, AUTOINCREMENT or IDENTITY, then (start [, increment]) or
// START n [INCREMENT m].
ParseResult<Out> read_auto_increment(Parser& p) {
  ast::GeneratedAsIdentityColumnConstraint c;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(c.start, parse_bitwise(p));
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(c.increment, parse_bitwise(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  } else if (match_word(p, Word::Start)) {
    // INCREMENT is looked for after START n, never by itself, so START 10 INCREMENT 5 fills both
    // fields and START 10 leaves increment empty.
    VANTREL_ASSIGN_OR_RETURN(c.start, parse_bitwise(p));
    if (match_word(p, Word::Increment)) {
      VANTREL_ASSIGN_OR_RETURN(c.increment, parse_bitwise(p));
    }
  }
  // The node kind depends on whether a number was given. Plain AUTO_INCREMENT becomes an empty
  // AutoIncrementColumnConstraint, while IDENTITY(1, 1) becomes a
  // GeneratedAsIdentityColumnConstraint with start 1 and increment 1.
  if (!c.start && !c.increment) return Out{Expression::empty(K::AutoIncrementColumnConstraint)};
  c.this_ = boolean_node(false);
  return Out{Expression::make(K::GeneratedAsIdentityColumnConstraint, std::move(c))};
}

// GENERATED [ALWAYS | BY DEFAULT] [ON NULL] AS IDENTITY; nothing, with the
// words matched so far consumed, without AS IDENTITY.
Out read_generated(Parser& p) {
  if (!match_word(p, Word::Always)) match_words(p, {Word::By, Word::Default});
  const bool on_null = match_words(p, {Word::On, Word::Null});
  if (!match_words(p, {Word::As, Word::Identity})) return Out{};
  ast::GeneratedAsIdentityColumnConstraint c;
  if (on_null) c.on_null = boolean_node(true);
  return Out{Expression::make(K::GeneratedAsIdentityColumnConstraint, std::move(c))};
}

// The forms after an optional CONSTRAINT name; nothing when none matches.
ParseResult<Out> read_constraint_form(Parser& p) {
  const bool ch = p.is(DialectType::ClickHouse);
  // This form and the next both begin with NOT, so the second test relies on a failed match_words
  // leaving NOT unread.
  if (match_words(p, {Word::Not, Word::Null})) return Out{not_null_node(false)};
  if (match_words(p, {Word::Not, Word::For, Word::Replication})) return Out{property_named("NOT FOR REPLICATION")};
  if (match_any_word(p, {Word::Null})) return Out{not_null_node(true)};
  if (match_words(p, {Word::Primary, Word::Key}))
    return Out{Expression::make(K::PrimaryKeyColumnConstraint, ast::PrimaryKeyColumnConstraint{})};
  if (match_any_word(p, {Word::Unique})) return read_unique(p);
  if (match_any_word(p, {Word::Default})) {
    VANTREL_ASSIGN_OR_RETURN(Out value, parse_query_or_expression(p));
    // DEFAULT must have a value: with none, this is an error, unlike COLLATE or PATH below, which
    // give an empty result when their operand is missing.
    if (!value) return vantrel::make_err(make_parse_error(p, "Expected expression after DEFAULT"));
    ast::DefaultColumnConstraint c;
    c.this_ = std::move(*value);
    return Out{Expression::make(K::DefaultColumnConstraint, std::move(c))};
  }
  if (match_any_word(p, {Word::Check})) return read_check(p);
  if (match_any_word(p, {Word::References})) return read_references(p);
  if (match_any_word(p, {Word::AutoIncrement, Word::Autoincrement, Word::Identity})) return read_auto_increment(p);
  if (match_any_word(p, {Word::Comment})) {
    if (!take_string_literal(p)) return Out{};
    return Out{Expression::empty(K::CommentColumnConstraint)};
  }
  if (match_any_word(p, {Word::Collate})) {
    VANTREL_ASSIGN_OR_RETURN(Out name, take_identifier(p));
    if (!name) return Out{};
    ast::CollateProperty c;
    c.this_ = std::move(*name);
    return Out{Expression::make(K::CollateProperty, std::move(c))};
  }
  // The match has just consumed the word, so previous_token is that word. Its text in upper case
  // names the property: injective gives INJECTIVE. Nothing may be read between the match and this
  // lookup.
  if (ch && match_any_word(p, {Word::Hierarchical, Word::IsObjectId, Word::Injective}))
    return Out{property_named(ascii_upper(token_text(p, previous_token(p))))};
  // ClickHouse's EXPRESSION is stored in the same node kind as DEFAULT, so later code sees the two
  // alike.
  if (ch && match_any_word(p, {Word::Expression})) {
    ast::DefaultColumnConstraint c;
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_expression_guarded(p));
    return Out{Expression::make(K::DefaultColumnConstraint, std::move(c))};
  }
  if (match_any_word(p, {Word::Generated})) return read_generated(p);
  if (match_any_word(p, {Word::Path})) {
    std::optional<Expression> path = take_string_literal(p);
    if (!path) return Out{};
    return Out{Expression::make(K::PathColumnConstraint, ast::PathColumnConstraint{std::move(*path)})};
  }
  return Out{};
}

}  // namespace

ParseResult<std::optional<Expression>> parse_column_constraint_clause(Parser& p) {
  Out name;
  if (p.eat(T::Constraint)) {
    VANTREL_ASSIGN_OR_RETURN(name, take_identifier(p));
  }
  VANTREL_ASSIGN_OR_RETURN(Out form, read_constraint_form(p));
  // A constraint form takes precedence. CONSTRAINT c NOT NULL returns the NOT NULL node, and the
  // bare name comes back when no form follows it. With neither, the result is empty.
  if (form) return form;
  return name;
}

std::optional<ast::DataType> parse_optional_column_type(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  const bool word = is_word_type(t->token_type);
  // A token that is neither a word nor usable as an identifier cannot open a type. The cursor has
  // not moved yet at this or the following early returns.
  if (!word && !token_can_be_identifier(p)) return std::nullopt;
  // PATH after the name starts the column's path option, which read_constraint_form handles, so it
  // must not be taken as a type name.
  if (word && token_word(*t) == Word::Path) return std::nullopt;
  // FOR ORDINALITY follows the name directly; FOR is no type name.
  if (t->token_type == T::For && check_word_at(p, 1, Word::Ordinality)) return std::nullopt;
  // In ClickHouse these words open a value clause on a column written without a type. They are
  // left unread for the caller.
  if (p.is(DialectType::ClickHouse) &&
      (t->token_type == T::Materialized ||
       (word && (token_word(*t) == Word::Alias || token_word(*t) == Word::Ephemeral))))
    return std::nullopt;
  // The type is parsed as a trial. On failure the error is dropped and the cursor returns to the
  // token after the column name, so the caller can try another reading of it.
  const std::size_t at = p.cursor;
  auto type = parse_data_type(p);
  if (type.ok()) return std::move(*type);
  p.cursor = at;
  return std::nullopt;
}

}  // namespace varilex

// Table-level constraints of CREATE TABLE and ALTER TABLE: PRIMARY KEY,
// UNIQUE (the MySQL UNIQUE INDEX / KEY form becomes an index), FOREIGN KEY,
// CHECK, EXCLUDE, DEFAULT ... FOR and the ClickHouse ASSUME; and the key
// column list whose entries keep their sort order and prefix in the name.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using TC = ast::TableConstraint;

// One message for both ways parse_table_constraint gives up: no token left, or a token that opens
// no known constraint.
SqlError no_constraint_error(const Parser& p) {
  return make_parse_error(p, "Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE");
}

// CLUSTERED or NONCLUSTERED after PRIMARY KEY / UNIQUE, consumed.
std::optional<std::string> read_clustering_word(Parser& p) {
  if (match_plain_word(p, Word::Clustered)) return std::string("CLUSTERED");
  if (match_plain_word(p, Word::Nonclustered)) return std::string("NONCLUSTERED");
  return std::nullopt;
}

// The options after the key list; the clustering word read before the list
// is the one that counts.
ast::ConstraintModifiers read_modifiers(Parser& p, std::optional<std::string> clustered) {
  ast::ConstraintModifiers m = parse_index_options(p);
  m.clustered = std::move(clustered);
  return m;
}

// A name token read as an Identifier that keeps its quoted flag.
ParseResult<ast::Identifier> read_name_token(Parser& p) {
  // The token kind has to be looked at before expect_identifier_token moves on, since that call
  // hands back only the text.
  const bool quoted = p.check(T::QuotedIdentifier);
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  ast::Identifier id = bare_identifier(std::move(name));
  id.quoted = quoted;
  return id;
}

// Each ClickHouse key is an expression, kept as the text it was written in.
ParseResult<std::vector<ast::Identifier>> read_clickhouse_key_expressions(Parser& p) {
  std::vector<ast::Identifier> out;
  while (true) {
    const std::size_t start = p.cursor;
    // The parsed expression is dropped; the call serves to find where the key ends. For a,
    // toDate(b) the kept texts are "a" and "toDate(b)", each stored as the name of a bare
    // identifier.
    VANTREL_TRY(parse_expression_guarded(p));
    out.push_back(bare_identifier(token_range_source_text(p, start, p.cursor)));
    if (!p.eat(T::Comma)) return out;
  }
}

// The cursor must be on PRIMARY with KEY behind it, which parse_table_constraint has checked; both
// are skipped unread.
ParseResult<TC> parse_primary_key_constraint(Parser& p, std::optional<ast::Identifier> name) {
  p.cursor += 2;
  TC::PrimaryKey pk;
  // Taken before an index name may fill name below, so the flag is set only for a name the caller
  // passed in.
  pk.has_constraint_keyword = name.has_value();
  auto clustered = read_clustering_word(p);
  const bool ch = p.is(DialectType::ClickHouse);
  // Outside ClickHouse a name may stand between KEY and the list, as in PRIMARY KEY pk_t (id). It
  // is looked for only when the caller gave none; MySQL also accepts it as a string, which is then
  // marked quoted.
  if (!name && !ch && !p.check(T::LParen)) {
    if (const Token* t = p.current(); t && is_name_token(t->token_type)) {
      VANTREL_ASSIGN_OR_RETURN(name, expect_identifier_or_number(p));
    } else if (p.is(DialectType::MySQL) && p.check(T::String)) {
      ast::Identifier id = bare_identifier(std::string(token_text(p, *t)));
      id.quoted = true;
      name = std::move(id);
      ++p.cursor;
    }
  }
  const Token* t = p.current();
  // ClickHouse allows a single column without parentheses. The "(" is excluded from the alias test
  // so that a parenthesised key goes to the list branch.
  if (ch && t && (is_name_token(t->token_type) || (t->token_type != T::LParen && token_can_be_alias(p)))) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, parse_identifier(p));
    pk.columns.push_back(std::move(column));
  } else {
    VANTREL_TRY(expect_kind(p, T::LParen));
    // An empty list is accepted and leaves pk.columns empty.
    if (!p.check(T::RParen)) {
      if (ch) {
        VANTREL_ASSIGN_OR_RETURN(pk.columns, read_clickhouse_key_expressions(p));
      } else if (p.is(DialectType::Databricks)) {
        while (true) {
          VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, parse_identifier(p));
          // TIMESERIES marks the column before it, which then goes into both lists. The copy has
          // to come first because the next line moves column away.
          if (match_plain_word(p, Word::Timeseries)) pk.timeseries_columns.push_back(column);
          pk.columns.push_back(std::move(column));
          if (!p.eat(T::Comma)) break;
        }
      } else {
        VANTREL_ASSIGN_OR_RETURN(pk.columns, parse_key_column_names(p));
      }
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (match_plain_word(p, Word::Include)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(pk.include_columns, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  pk.modifiers = read_modifiers(p, std::move(clustered));
  pk.name = std::move(name);
  return TC(std::move(pk));
}

ParseResult<TC> parse_unique_constraint(Parser& p, std::optional<ast::Identifier> name) {
  ++p.cursor;
  // Must be read before the index name below can fill name, or UNIQUE uq (a) would look as if it
  // had been written with CONSTRAINT.
  const bool has_constraint_keyword = name.has_value();
  auto clustered = read_clustering_word(p);
  const bool index_form = p.eat(T::Index) || p.eat(T::Key);
  const bool nulls_not_distinct = match_words(p, {Word::Nulls, Word::Not, Word::Distinct});
  if (!name) {
    // A name counts as the constraint's name only with "(" right behind it. In UNIQUE uq (a, b) uq
    // is the name, while in UNIQUE a the word stays unread and becomes the column.
    if (const Token* t = p.current(); t && is_name_token(t->token_type) && p.check_next(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(name, expect_identifier_or_number(p));
    }
  }
  // Without parentheses exactly one column is read, and columns_parenthesized is left as
  // constructed, which tells this form from the list form below.
  if (!p.eat(T::LParen)) {
    TC::Unique u;
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, read_name_token(p));
    u.columns.push_back(std::move(column));
    u.name = std::move(name);
    u.modifiers = read_modifiers(p, std::move(clustered));
    u.has_constraint_keyword = has_constraint_keyword;
    u.nulls_not_distinct = nulls_not_distinct;
    return TC(std::move(u));
  }
  std::vector<ast::Identifier> columns;
  std::vector<ast::IndexKeyPart> key_parts;
  // Only the MySQL index form fills key_parts; in the other cases the vector stays empty and the
  // columns carry their suffixes in the name.
  if (index_form && p.is(DialectType::MySQL)) {
    VANTREL_ASSIGN_OR_RETURN(auto parts, parse_index_key_parts(p));
    IndexKeys keys = simplify_index_key_parts(std::move(parts));
    columns = std::move(keys.columns);
    key_parts = std::move(keys.parts);
  } else {
    VANTREL_ASSIGN_OR_RETURN(columns, parse_key_column_names(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::ConstraintModifiers modifiers = read_modifiers(p, std::move(clustered));
  // UNIQUE INDEX and UNIQUE KEY both end up as an Index of kind UNIQUE with use_key_keyword set.
  if (index_form) {
    TC::Index idx;
    idx.name = std::move(name);
    idx.columns = std::move(columns);
    idx.key_parts = std::move(key_parts);
    idx.kind = "UNIQUE";
    idx.modifiers = std::move(modifiers);
    idx.use_key_keyword = true;
    return TC(std::move(idx));
  }
  TC::Unique u;
  u.name = std::move(name);
  u.columns = std::move(columns);
  u.columns_parenthesized = true;
  u.modifiers = std::move(modifiers);
  u.has_constraint_keyword = has_constraint_keyword;
  u.nulls_not_distinct = nulls_not_distinct;
  return TC(std::move(u));
}

// The cursor must be on FOREIGN with KEY behind it, as parse_table_constraint has checked. When
// REFERENCES follows the columns, whatever belongs to it is left to parse_references_clause; the
// loop here handles actions only when it is absent.
ParseResult<TC> parse_foreign_key_constraint(Parser& p, std::optional<ast::Identifier> name) {
  p.cursor += 2;
  TC::ForeignKey fk;
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(fk.columns, parse_identifier_list(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (p.eat(T::References)) {
    VANTREL_ASSIGN_OR_RETURN(fk.references, parse_references_clause(p));
  } else {
    // The actions may follow the column list directly; a later one of the
    // same kind replaces the earlier.
    while (p.check(T::On)) {
      if (p.check_next(T::Update)) {
        p.cursor += 2;
        VANTREL_ASSIGN_OR_RETURN(fk.on_update, parse_referential_action(p));
      } else if (p.check_next(T::Delete)) {
        p.cursor += 2;
        VANTREL_ASSIGN_OR_RETURN(fk.on_delete, parse_referential_action(p));
      } else {
        // An ON that starts neither action is left unread, since both of its tokens are checked
        // before the cursor moves.
        break;
      }
    }
  }
  fk.modifiers = parse_index_options(p);
  fk.name = std::move(name);
  return TC(std::move(fk));
}

// A query when SELECT or WITH opens the parentheses, else an expression;
// the cursor is after "(".
ParseResult<Expression> read_parenthesized_condition(Parser& p) {
  Expression e;
  if (p.check(T::Select) || p.check(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(e, parse_statement(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(e, parse_expression_guarded(p));
  }
  // The closing parenthesis is consumed here, so a caller eats only the opening one.
  VANTREL_TRY(expect_kind(p, T::RParen));
  return e;
}

ParseResult<TC> parse_check_constraint(Parser& p, std::optional<ast::Identifier> name) {
  ++p.cursor;
  TC::Check c;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(c.expression, read_parenthesized_condition(p));
  } else if (p.is(DialectType::ClickHouse)) {
    // The OR level of the expression chain, without assignment or ternary.
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
    // Each step receives the expression built so far as its left operand, so the tighter operators
    // bind first. In CHECK a = 1 OR b = 2 the comparison a = 1 is read first and reaches
    // parse_or_rest as the left side of OR.
    VANTREL_ASSIGN_OR_RETURN(e, parse_and_rest(p, std::move(e)));
    VANTREL_ASSIGN_OR_RETURN(e, parse_xor_rest(p, std::move(e)));
    VANTREL_ASSIGN_OR_RETURN(c.expression, parse_or_rest(p, std::move(e)));
  } else {
    // The eat above has already failed on this token, so this call fails as well and supplies the
    // error for a missing "(".
    VANTREL_TRY(expect_kind(p, T::LParen));
  }
  c.modifiers = parse_index_options(p);
  c.name = std::move(name);
  return TC(std::move(c));
}

// One EXCLUDE element: its expression up to WITH as written, then the
// operator token.
ParseResult<ast::ExcludeElement> read_exclude_element(Parser& p) {
  const std::size_t start = p.cursor;
  // Counts open parentheses so that a WITH or ")" inside the expression does not end it. For
  // lower(a) WITH = the depth goes to 1 and back to 0, and the scan stops at WITH with the text
  // "lower(a)". A ")" at depth 0 stops the scan before it is counted, so depth never goes below
  // zero.
  int depth = 0;
  while (!p.at_end()) {
    const T k = p.tokens[p.cursor].token_type;
    if (depth == 0 && (k == T::RParen || k == T::With)) break;
    if (k == T::LParen) ++depth;
    if (k == T::RParen) --depth;
    ++p.cursor;
  }
  ast::ExcludeElement element;
  element.expression = token_range_source_text(p, start, p.cursor);
  // This is also where a scan that stopped at ")" or at the end of input turns into an error.
  VANTREL_TRY(expect_kind(p, T::With));
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  // The operator is exactly one token, taken from the source as written.
  element.operator_ = token_range_source_text(p, p.cursor, p.cursor + 1);
  ++p.cursor;
  return element;
}

// After the element list the clauses are tried once each in a fixed order: INCLUDE, WITH, USING
// INDEX TABLESPACE, WHERE, then the index options. One written out of this order is not picked up
// by its own branch.
ParseResult<TC> parse_exclude_constraint(Parser& p, std::optional<ast::Identifier> name) {
  ++p.cursor;
  TC::Exclude x;
  if (p.eat(T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(x.using_, expect_identifier_token(p));
  }
  VANTREL_TRY(expect_kind(p, T::LParen));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::ExcludeElement element, read_exclude_element(p));
    x.elements.push_back(std::move(element));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (match_plain_word(p, Word::Include)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(x.include_columns, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (p.eat(T::With)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::string key, expect_identifier_token(p));
      VANTREL_TRY(expect_kind(p, T::Eq));
      if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
      // A parameter's value is a single token kept as text, so fillfactor = 70 is stored as the
      // pair "fillfactor" and "70".
      std::string value = token_range_source_text(p, p.cursor, p.cursor + 1);
      ++p.cursor;
      x.with_params.emplace_back(std::move(key), std::move(value));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // USING INDEX without TABLESPACE is left to the caller rather than lost.
  if (p.check(T::Using) && p.check_next(T::Index) && check_plain_word_at(p, 2, Word::Tablespace)) {
    // Skips USING, INDEX and TABLESPACE, all three checked by the lookahead.
    p.cursor += 3;
    VANTREL_ASSIGN_OR_RETURN(x.using_index_tablespace, expect_identifier_token(p));
  }
  if (p.eat(T::Where)) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(x.where_clause, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  x.modifiers = parse_index_options(p);
  x.name = std::move(name);
  return TC(std::move(x));
}

// Reads DEFAULT expression FOR column. FOR is required, because the column is not known from the
// position of a table-level constraint.
ParseResult<TC> parse_default_constraint(Parser& p, std::optional<ast::Identifier> name) {
  ++p.cursor;
  TC::Default d;
  VANTREL_ASSIGN_OR_RETURN(d.expression, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::For));
  VANTREL_ASSIGN_OR_RETURN(d.column, expect_identifier_or_number(p));
  d.name = std::move(name);
  return TC(std::move(d));
}

ParseResult<TC> parse_assume_constraint(Parser& p, std::optional<ast::Identifier> name) {
  ++p.cursor;
  TC::Assume a;
  // Looks past the "(" without taking it. Only a query goes through read_parenthesized_condition;
  // otherwise the expression parser must see the parenthesis itself, since in (a + b) > 0 it
  // closes before the condition ends.
  if (p.check(T::LParen) && (next_is(p, 1, T::Select) || next_is(p, 1, T::With))) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(a.expression, read_parenthesized_condition(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(a.expression, parse_expression_guarded(p));
    // One outer pair of parentheses is dropped, so ASSUME (a > 0) and ASSUME a > 0 give the same
    // expression.
    if (a.expression.is(K::Paren)) a.expression = std::move(a.expression.as<ast::Paren>().this_);
  }
  a.name = std::move(name);
  return TC(std::move(a));
}

}  // namespace

// Chooses the reader from the token at the cursor without consuming it; each reader skips its own
// keywords. The name, if any, has been read by the caller and is passed on.
ParseResult<ast::TableConstraint> parse_table_constraint(Parser& p, std::optional<ast::Identifier> name) {
  if (p.at_end()) return vantrel::make_err(no_constraint_error(p));
  switch (p.tokens[p.cursor].token_type) {
    case T::PrimaryKey:
      // PRIMARY alone opens no constraint: without KEY behind it the switch is left and the common
      // error is returned. FOREIGN is treated the same way.
      if (p.check_next(T::Key)) return parse_primary_key_constraint(p, std::move(name));
      break;
    case T::Unique:
      return parse_unique_constraint(p, std::move(name));
    case T::ForeignKey:
      if (p.check_next(T::Key)) return parse_foreign_key_constraint(p, std::move(name));
      break;
    case T::Exclude:
      return parse_exclude_constraint(p, std::move(name));
    case T::Check:
      return parse_check_constraint(p, std::move(name));
    case T::Default:
      return parse_default_constraint(p, std::move(name));
    default:
      // ASSUME has no token type of its own here; it is matched as a plain word, and only for
      // ClickHouse.
      if (p.is(DialectType::ClickHouse) && check_plain_word(p, Word::Assume))
        return parse_assume_constraint(p, std::move(name));
      break;
  }
  return vantrel::make_err(no_constraint_error(p));
}

// Reads the entries between the parentheses of a key list. The caller has taken the "(" and must
// still expect the ")". At least one entry is required, and a comma must be followed by another.
ParseResult<std::vector<ast::Identifier>> parse_key_column_names(Parser& p) {
  std::vector<ast::Identifier> out;
  while (true) {
    const std::size_t first = p.cursor;
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
    ast::Identifier column;
    column.trailing_comments = token_trailing_comments(p, p.tokens[first]);
    // With a prefix length or a sort order the name text carries them; a
    // quoted name then keeps its quotes inside that text.
    std::string suffix;
    if (p.eat(T::LParen)) {
      if (p.check(T::Number)) suffix = "(" + std::string(token_text(p, p.tokens[p.cursor++])) + ")";
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    if (p.eat(T::Asc))
      suffix += " ASC";
    else if (p.eat(T::Desc))
      suffix += " DESC";
    // A plain name keeps its quoted flag. With a suffix the whole entry becomes the name: a(10)
    // DESC is stored as "a(10) DESC".
    if (suffix.empty()) {
      column.name = std::move(name);
      column.quoted = quoted;
    } else {
      column.name = (quoted ? token_range_source_text(p, first, first + 1) : name) + suffix;
    }
    const Span& a = p.tokens[first].span;
    // Read after the suffix, so the previous token is the last one of this entry and the span
    // covers the prefix length and sort order too.
    const Span& b = previous_token(p).span;
    column.span = Span::covering(a, b);
    out.push_back(std::move(column));
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace varilex

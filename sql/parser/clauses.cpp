// Clause bodies: light operands with postfix access, OUTPUT and view column
// lists, the multi-table INSERT body, stage option lists, column and table
// element clauses, window clauses and simple calls.
#include "sql/parser/clauses.h"

#include <string>

#include "sql/parser/core/data_types.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Quoted identifiers have a token type of their own and do not count, so a quoted "options" or
// "deferrable" is not mistaken for the keyword.
bool is_name_type(T t) { return t == T::Identifier || t == T::Var; }

// The dotted text of a Dot chain (qualifier of a star).
std::string chain_text(const Expression& e) {
  // The recursion runs down the left side and adds one field per level on the way back: for a
  // Column b with table a under the field c, the inner call gives "a.b" and the result is "a.b.c".
  if (const auto* c = e.get_if<ast::Column>()) return c->table ? c->table->name + "." + c->name.name : c->name.name;
  if (const auto* d = e.get_if<ast::DotAccess>(); d && e.is(K::Dot)) return chain_text(d->this_) + "." + d->field.name;
  return {};
}

}  // namespace

// ---- Simple operands and postfix access ------------------------------------

std::optional<Span> expression_name_parts(const Expression& e) {
  if (const auto* id = e.get_if<ast::Identifier>()) return id->span;
  if (const auto* c = e.get_if<ast::Column>()) return c->span;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    auto inner = expression_name_parts(d.this_);
    // The joined span starts where the innermost part starts, while its end, line and column come
    // from the last field. If one part of the chain has no span, the whole chain has none, so a
    // partial range is not reported.
    if (inner && d.field.span)
      return Span{inner->start, d.field.span->end, d.field.span->line, d.field.span->column, inner->unit};
  }
  return std::nullopt;
}

ParseResult<std::optional<Expression>> parse_option_value_expression(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto value, parse_option_value(p));
  // No value, and a value of another kind, passes through unchanged. Only a bare Identifier is
  // rewrapped as a Column without a table.
  if (!value || !value->is(K::Identifier)) return value;
  ast::Identifier id = std::move(value->as<ast::Identifier>());
  ast::Column col;
  // The span is copied before id is moved into the column name on the next line.
  col.span = id.span;
  col.name = std::move(id);
  return std::optional<Expression>{Expression::make(K::Column, std::move(col))};
}

// The suffixes are tried in a fixed order: one subscript, the dots, an exclamation mark, a double
// colon and the Teradata format. So x[1].a becomes a Dot over a Subscript, whereas in x.a[1] the
// bracket is left to the caller. The operand is moved into each new node, which then takes its
// place.
ParseResult<Expression> parse_postfix_access(Parser& p, Expression operand) {
  if (p.eat(T::LBracket)) {
    VANTREL_ASSIGN_OR_RETURN(auto index, parse_disjunction(p));
    p.eat(T::RBracket);
    if (index) operand = Expression::make(K::Subscript, ast::Subscript{std::move(operand), std::move(*index)});
  }
  // Each round wraps the operand so far, so a.b.c nests to the left as Dot(Dot(a, b), c). The star
  // and name branches differ in that a star ends the whole function, while a name goes on to look
  // for another dot.
  while (p.eat(T::Dot)) {
    const Token* t = p.current();
    if (!t) break;
    // Keywords that may serve as names are accepted after a dot. ClickHouse also accepts a number
    // there, which is how a tuple element such as t.1 is written.
    bool name = t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
                token_can_be_identifier(p) || (p.is(DialectType::ClickHouse) && t->token_type == T::Number);
    if (name) {
      ++p.cursor;
      ast::DotAccess d;
      d.this_ = std::move(operand);
      d.field.name = std::string(token_text(*t));
      d.field.quoted = t->token_type == T::QuotedIdentifier;
      d.field.span = t->span;
      operand = Expression::make(K::Dot, std::move(d));
      continue;
    }
    if (t->token_type == T::Star) {
      ++p.cursor;
      std::optional<ast::Identifier> qualifier;
      // A Star holds a single identifier as qualifier, so a longer chain is flattened to its
      // dotted text: a.b.* gets the qualifier "a.b". A single name is copied part by part, because
      // it can still keep its quoting and its comments.
      if (operand.is(K::Dot)) {
        qualifier = bare_identifier(chain_text(operand));
      } else if (const auto* c = operand.get_if<ast::Column>(); c && !c->table) {
        qualifier = bare_identifier(c->name.name);
        qualifier->quoted = c->name.quoted;
        qualifier->trailing_comments = c->name.trailing_comments;
      }
      if (qualifier) qualifier->span = expression_name_parts(operand);
      VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(qualifier), {}));
      return Expression::make(K::Star, std::move(star));
    }
    break;
  }
  if (p.eat(T::Exclamation)) {
    VANTREL_ASSIGN_OR_RETURN(Expression attribute, parse_unary(p));
    operand = Expression::make(K::ModelAttribute, ast::ModelAttribute{std::move(operand), std::move(attribute)});
  }
  if (p.eat(T::DColon)) {
    if (match_keyword_sequence(p, {"SYSUDTLIB", "."})) return operand;
    if (!match_keyword_sequence(p, {"WITH", "TIME", "ZONE"})) match_keyword_sequence(p, {"WITH", "LOCAL", "TIME", "ZONE"});
  }
  // The parenthesis is taken only if FORMAT follows directly. Any other parenthesis after the
  // operand stays for the caller. In Teradata x (FORMAT '999') becomes a FormatPhrase holding x
  // and the string.
  if (p.is(DialectType::Teradata) && p.check(T::LParen) && p.check_next(T::Format)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(std::string format, expect_string(p));
    VANTREL_TRY(expect_token(p, T::RParen));
    operand = Expression::make(K::FormatPhrase, ast::FormatPhrase{std::move(operand), std::move(format)});
  }
  return operand;
}

// ---- OUTPUT clause and view column lists -----------------------------------

ParseResult<ast::OutputClause> parse_output_clause(Parser& p) {
  // At least one item is required. OUTPUT a AS b, c INTO t yields two columns, the first wrapped
  // in an Alias, and t as into_table. An alias is recognised by AS alone, so a bare word after an
  // item is not read as one.
  ast::OutputClause clause;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, parse_expression_guarded(p));
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier alias, parse_identifier(p));
      ast::Alias a;
      a.this_ = std::move(item);
      a.alias = std::move(alias);
      item = Expression::make(K::Alias, std::move(a));
    }
    clause.columns.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  if (p.eat(T::Into)) {
    VANTREL_ASSIGN_OR_RETURN(Expression target, parse_expression_guarded(p));
    clause.into_table = std::move(target);
  }
  return clause;
}

ParseResult<std::vector<ast::ViewColumn>> parse_view_column_list(Parser& p) {
  // The parentheses and at least one name are required. OPTIONS must come before COMMENT for a
  // column, since the two are tried once and in that order.
  VANTREL_TRY(expect_token(p, T::LParen));
  std::vector<ast::ViewColumn> out;
  while (true) {
    ast::ViewColumn column;
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    column.name = bare_identifier(std::move(name));
    // There is no token type tested for this word, so it is matched by its text without regard to
    // case.
    if (p.current() && is_name_type(p.current()->token_type) && ascii_iequals(token_text(*p.current()), "options")) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(column.options, parse_parenthesized_expression_list(p));
    }
    if (p.eat(T::Comment)) {
      VANTREL_ASSIGN_OR_RETURN(std::string comment, expect_string(p));
      column.comment = std::move(comment);
    }
    out.push_back(std::move(column));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return out;
}

// ---- Multi-table INSERT ------------------------------------------------------

ParseResult<Expression> parse_multitable_insert(Parser& p, std::vector<std::string> leading_comments, bool overwrite) {
  ast::MultitableInserts node;
  // The keyword before the cursor is stored as the kind, so this must run before anything else is
  // consumed and the call must come directly after ALL or FIRST.
  node.kind = ascii_upper(token_text(previous_token(p)));
  node.leading_comments = std::move(leading_comments);
  node.overwrite = overwrite;
  // Each pass reads one INTO branch, and a pass that meets no INTO reads the source statement and
  // returns. For WHEN n > 5 THEN INTO a ELSE INTO b SELECT ..., the first pass stores the
  // condition, the second marks the ELSE and the third takes the SELECT.
  while (true) {
    std::optional<Expression> condition;
    if (p.eat(T::When)) {
      // The condition is built in steps, with each one receiving the tree so far and extending it
      // by its own operator. The order AND, XOR, OR sets how tightly they bind, so changing it
      // would regroup conditions without brackets.
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comparison(p));
      VANTREL_ASSIGN_OR_RETURN(c, parse_and_rest(p, std::move(c)));
      VANTREL_ASSIGN_OR_RETURN(c, parse_xor_rest(p, std::move(c)));
      VANTREL_ASSIGN_OR_RETURN(c, parse_or_rest(p, std::move(c)));
      // The condition lives for one pass. In WHEN c THEN INTO a INTO b, the entry for a carries c
      // and the entry for b carries none.
      condition = std::move(c);
      p.eat(T::Then);
    }
    bool is_else = p.eat(T::Else);
    if (!p.check(T::Into)) {
      // A condition with no INTO after it would be lost: refuse it.
      if (condition || is_else)
        return vantrel::make_err(make_parse_error(p, "Expected INTO after WHEN or ELSE of a multi-table INSERT"));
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
      VANTREL_TRY(expect_token(p, T::RParen));
    }
    // VALUES is optional for a branch, and one parenthesised row is read, so insert.values holds
    // either no row or one.
    if (p.eat(T::Values)) {
      VANTREL_TRY(expect_token(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(auto row, parse_function_arguments(p));
      VANTREL_TRY(expect_token(p, T::RParen));
      insert.values.push_back(std::move(row));
    }
    ast::ConditionalInsert ci;
    ci.this_ = Expression::make(K::Insert, std::move(insert));
    ci.expression = std::move(condition);
    // ELSE is kept as a TRUE literal, which sets it apart from a branch that has neither a
    // condition nor an ELSE.
    if (is_else) ci.else_ = Expression::make(K::Boolean, ast::BooleanLiteral{true});
    node.expressions.push_back(Expression::make(K::ConditionalInsert, std::move(ci)));
  }
}

// ---- Stage option lists ------------------------------------------------------

std::optional<Expression> parse_stage_option_value(Parser& p) {
  // Returning nothing means that the cursor has not moved. parse_stage_option_list relies on this
  // to notice a token that no reading takes.
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::RParen: case T::Comma: case T::Eq:
      return std::nullopt;
    case T::String:
      ++p.cursor;
      return Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::string(token_text(*t))}));
    case T::Number:
      ++p.cursor;
      return Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(*t))}));
    case T::True: case T::False:
      ++p.cursor;
      return Expression::make(K::Boolean, ast::BooleanLiteral{t->token_type == T::True});
    default:
      break;
  }
  // A word in front of "=" is the key of the next entry and not a value. In X Y = 1 the X is taken
  // as a value, but Y is left in place.
  if (p.check_next(T::Eq)) return std::nullopt;
  ++p.cursor;
  // Words and the remaining tokens are stored by their text, so CSV becomes a Var with that name.
  return Expression::make(K::Var, ast::Var{std::string(token_text(*t))});
}

ParseResult<std::optional<Expression>> parse_stage_option_list(Parser& p) {
  using Out = std::optional<Expression>;
  p.eat(T::Eq);
  // A missing list is no error: the result is empty and the caller goes on. A leading "=" has been
  // consumed by then.
  if (!p.eat(T::LParen)) return Out{};
  // Option names may be keywords with token types of their own, so the text decides: ASCII
  // letters, digits and underscores make a key. Strings and quoted identifiers are ruled out
  // first, because their text could look like a plain word.
  auto is_key = [](const Token& t) {
    if (is_name_type(t.token_type)) return true;
    std::string_view s = token_text(t);
    if (s.empty() || t.token_type == T::String || t.token_type == T::QuotedIdentifier) return false;
    for (char c : s)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
  };
  std::vector<Expression> entries;
  while (const Token* t = p.current()) {
    if (t->token_type == T::RParen || !is_key(*t)) break;
    // The position of the key is kept for two uses: to step back if no "=" follows, so the word
    // stays for the caller, and to fetch its text after the value has been read.
    std::size_t key_at = p.cursor++;
    if (!p.check(T::Eq)) {
      p.cursor = key_at;
      break;
    }
    ++p.cursor;
    Expression value;
    bool stalled = false;
    if (p.eat(T::LParen)) {
      std::vector<Expression> items;
      while (true) {
        // The end of input must also end this loop, since from then on no value can be read and
        // the cursor would stand still.
        if (p.eat(T::RParen) || !p.current()) break;
        std::size_t before = p.cursor;
        if (auto v = parse_stage_option_value(p)) items.push_back(std::move(*v));
        // Commas between values are optional, so ('a', 'b') and ('a' 'b') give the same Tuple.
        p.eat(T::Comma);
        // A token no value reading takes ("=", or a word before "=") ends the
        // list; otherwise the loop would never move.
        if (p.cursor == before) {
          stalled = true;
          break;
        }
      }
      value = Expression::make(K::Tuple, ast::Tuple{std::move(items)});
    } else if (auto v = parse_stage_option_value(p)) {
      value = std::move(*v);
    } else {
      const Token& fallback = current_token_or_last(p);
      value = Expression::make(K::Var, ast::Var{std::string(token_text(fallback))});
      if (p.current()) ++p.cursor;
    }
    ast::Property prop;
    prop.this_ = Expression::make(K::Var, ast::Var{std::string(token_text(p.tokens[key_at]))});
    prop.value = std::move(value);
    entries.push_back(Expression::make(K::Property, std::move(prop)));
    // A value list that stopped short ends the whole list there, leaving the
    // rest to the caller rather than reading it as further entries.
    if (stalled) return Out{Expression::make(K::Tuple, ast::Tuple{std::move(entries)})};
  }
  p.eat(T::RParen);
  // An empty pair of parentheses gives the same result as no list at all, not an empty Tuple.
  if (entries.empty()) return Out{};
  return Out{Expression::make(K::Tuple, ast::Tuple{std::move(entries)})};
}

// ---- Column and table element clauses ----------------------------------------

bool skip_ignored_column_attribute(Parser& p, ast::ColumnDef& column) {
  // The deferrability words are accepted and dropped; UPPERCASE, CHARACTER SET
  // and CASESPECIFIC change how values compare, so they go into the column.
  const Token* t = p.current();
  // True means that an attribute was taken and the cursor moved past it, so the caller can ask
  // again for the next one. False hands the current token back to the caller's other readings.
  if (!t) return false;
  if (is_name_type(t->token_type)) {
    std::string_view w = token_text(*t);
    if (ascii_iequals(w, "DEFERRABLE") || ascii_iequals(w, "DEFERRED") || ascii_iequals(w, "IMMEDIATE")) {
      ++p.cursor;
      return true;
    }
    if (ascii_iequals(w, "UPPERCASE")) {
      ++p.cursor;
      column.uppercase = true;
      return true;
    }
    if (ascii_iequals(w, "CHARACTER")) {
      ++p.cursor;
      p.eat(T::Set);
      // The name of the set is stored only if it is a plain word. The answer is true in either
      // case, because CHARACTER itself has been consumed.
      if (p.current() && is_name_type(p.current()->token_type))
        column.character_set = std::string(token_text(p.tokens[p.cursor++]));
      return true;
    }
    if (match_identifier_keyword(p, "CASESPECIFIC")) {
      column.casespecific = true;
      return true;
    }
    return false;
  }
  // The word after NOT is looked at before anything is consumed, so NOT NULL leaves the cursor on
  // NOT. NOT CASESPECIFIC is stored as an explicit false, while NOT DEFERRABLE is dropped.
  if (t->token_type == T::Not) {
    const Token* n = p.peek(1);
    if (n && is_name_type(n->token_type)) {
      if (ascii_iequals(token_text(*n), "DEFERRABLE")) {
        p.cursor += 2;
        return true;
      }
      if (ascii_iequals(token_text(*n), "CASESPECIFIC")) {
        p.cursor += 2;
        column.casespecific = false;
        return true;
      }
    }
  }
  return false;
}

// The cursor must stand on the parenthesis around the expression. (a * b) PERSISTED NOT NULL gives
// the kind "PERSISTED" with persisted and not_null true. VIRTUAL gives persisted false, and
// without such a word persistence_kind is not set.
ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column) {
  VANTREL_TRY(expect_token(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression expr, parse_expression_guarded(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  ast::ComputedColumn computed;
  computed.expression = std::move(expr);
  const Token* t = p.current();
  if (t && is_name_type(t->token_type)) {
    std::string_view w = token_text(*t);
    if (ascii_iequals(w, "STORED") || ascii_iequals(w, "VIRTUAL")) {
      ++p.cursor;
      computed.persistence_kind = ascii_upper(w);
      computed.persisted = ascii_iequals(w, "STORED");
    } else if (ascii_iequals(w, "PERSISTED")) {
      ++p.cursor;
      computed.persistence_kind = "PERSISTED";
      computed.persisted = true;
      const Token* n = p.current();
      // A type may follow PERSISTED, but these tokens end the column or begin another clause. NOT
      // is among them so that NOT NULL reaches the check below instead of being tried as a type
      // name.
      bool stop = !n || n->token_type == T::RParen || n->token_type == T::Comma || n->token_type == T::Semicolon ||
                  n->token_type == T::Not;
      if (!stop) {
        // AUTO stands where a type could stand but names none, so it is stepped over and data_type
        // stays unset.
        if (ascii_iequals(token_text(*n), "AUTO")) {
          ++p.cursor;
        } else if (is_name_type(n->token_type) || n->token_type == T::QuotedIdentifier || token_can_be_identifier(p)) {
          VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
          computed.data_type = std::move(type);
        }
      }
      if (p.check(T::Not) && p.check_next(T::Null)) {
        p.cursor += 2;
        computed.not_null = true;
      }
    }
  }
  // Both lists must grow together: constraints holds the record, and constraint_order notes the
  // place of its kind among the column's other constraints.
  column.constraints.push_back(ast::ColumnConstraint(ast::ColumnConstraint::ComputedColumn{std::move(computed)}));
  column.constraint_order.push_back(ast::ConstraintType::ComputedColumn);
  return vantrel::ok_unit();
}

ParseResult<Expression> parse_name_with_column_list(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
  // Without a parenthesis the result is a bare identifier node, and with one it is a Schema: t(a,
  // b) holds t and two identifier nodes. Numbers are accepted as names in both places.
  if (!p.eat(T::LParen)) return identifier_node(std::move(name));
  ast::Schema schema;
  schema.this_ = identifier_node(std::move(name));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier item, expect_identifier_or_number(p));
    schema.expressions.push_back(identifier_node(std::move(item)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return Expression::make(K::Schema, std::move(schema));
}

ParseResult<Expression> parse_added_table_constraint(Parser& p) { return parse_table_constraint(p, std::nullopt); }

ParseResult<std::vector<Expression>> parse_table_element_run(Parser& p) {
  std::vector<Expression> out;
  // The run ends at the first position where no table element starts. No commas are consumed
  // between elements, and the loop depends on parse_table_element moving the cursor whenever it
  // returns one.
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto element, parse_table_element(p));
    if (!element) break;
    out.push_back(std::move(*element));
  }
  return out;
}

ParseResult<std::optional<Expression>> parse_named_constraint_element(Parser& p) {
  if (!p.check(T::Constraint)) return parse_table_element(p);
  std::size_t at = p.cursor++;
  VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
  if (!name) {
    // CONSTRAINT without a name is no element here; give the word back so
    // that the caller meets it instead of losing it.
    p.cursor = at;
    return std::optional<Expression>{};
  }
  // The elements after the name are collected until none follows, so a name with nothing after it
  // gives a Constraint with an empty list. An element without the CONSTRAINT word does not come
  // here, as it is passed on unwrapped above.
  VANTREL_ASSIGN_OR_RETURN(auto elements, parse_table_element_run(p));
  ast::Constraint c;
  c.this_ = std::move(*name);
  c.expressions = std::move(elements);
  return std::optional<Expression>{Expression::make(K::Constraint, std::move(c))};
}

}  // namespace varilex

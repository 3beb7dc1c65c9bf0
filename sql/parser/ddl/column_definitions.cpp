// Column definitions: a name, then a type unless the list goes on or ends.
// Column options are not read yet: one that follows is refused by name, so
// that no definition is parsed into a partial tree.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

ParseResult<std::optional<Expression>> parse_column_definition(Parser& p) {
  using Out = std::optional<Expression>;
  const Token* t = p.current();
  if (!t || !(is_name_token(t->token_type) || token_can_be_identifier(p))) return Out{};
  ast::ColumnDef def;
  VANTREL_ASSIGN_OR_RETURN(def.name, parse_identifier(p));
  if (p.check(T::Comma) || p.check(T::RParen) || !p.current()) {
    def.no_type = true;
  } else {
    VANTREL_ASSIGN_OR_RETURN(def.data_type, parse_data_type(p));
  }
  if (!p.check(T::Comma) && !p.check(T::RParen) && p.current())
    return vantrel::make_err(unsupported_syntax_error(p, "column option"));
  return Out{Expression::make(K::ColumnDef, std::move(def))};
}

bool skip_ignored_column_attribute(Parser& p, ast::ColumnDef& column) {
  // The deferrability words are accepted and dropped; UPPERCASE, CHARACTER SET
  // and CASESPECIFIC change how values compare, so they go into the column.
  const Token* t = p.current();
  if (!t) return false;
  if (is_word_type(t->token_type)) {
    const Word w = token_word(*t);
    if (w == Word::Deferrable || w == Word::Deferred || w == Word::Immediate) {
      ++p.cursor;
      return true;
    }
    if (w == Word::Uppercase) {
      ++p.cursor;
      column.uppercase = true;
      return true;
    }
    if (w == Word::Character) {
      ++p.cursor;
      p.eat(T::Set);
      if (p.current() && is_word_type(p.current()->token_type))
        column.character_set = std::string(token_text(p.tokens[p.cursor++]));
      return true;
    }
    if (match_plain_word(p, Word::Casespecific)) {
      column.casespecific = true;
      return true;
    }
    return false;
  }
  if (t->token_type == T::Not) {
    const Token* n = p.peek(1);
    if (n && is_word_type(n->token_type)) {
      if (token_word(*n) == Word::Deferrable) {
        p.cursor += 2;
        return true;
      }
      if (token_word(*n) == Word::Casespecific) {
        p.cursor += 2;
        column.casespecific = false;
        return true;
      }
    }
  }
  return false;
}

ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column) {
  VANTREL_TRY(expect_token(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression expr, parse_expression_guarded(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  ast::ComputedColumn computed;
  computed.expression = std::move(expr);
  const Token* t = p.current();
  if (t && is_word_type(t->token_type)) {
    const Word w = token_word(*t);
    if (w == Word::Stored || w == Word::Virtual) {
      ++p.cursor;
      computed.persistence_kind = std::string(word_spelling(w));
      computed.persisted = w == Word::Stored;
    } else if (w == Word::Persisted) {
      ++p.cursor;
      computed.persistence_kind = "PERSISTED";
      computed.persisted = true;
      const Token* n = p.current();
      bool stop = !n || n->token_type == T::RParen || n->token_type == T::Comma || n->token_type == T::Semicolon ||
                  n->token_type == T::Not;
      if (!stop) {
        if (token_word(*n) == Word::Auto) {
          ++p.cursor;
        } else if (is_word_type(n->token_type) || n->token_type == T::QuotedIdentifier || token_can_be_identifier(p)) {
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
  column.constraints.push_back(ast::ColumnConstraint(ast::ColumnConstraint::ComputedColumn{std::move(computed)}));
  column.constraint_order.push_back(ast::ConstraintType::ComputedColumn);
  return vantrel::ok_unit();
}

ParseResult<std::optional<Expression>> parse_column_def_list(Parser& p, std::optional<Expression> name) {
  using Out = std::optional<Expression>;
  if (!p.check(T::LParen)) return name;
  if (next_is(p, 1, T::Select) || next_is(p, 1, T::With)) return name;  // a parenthesised query
  ++p.cursor;
  ast::Schema schema;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto item, guarded_step(p, [&] { return parse_table_element(p); }));
      if (!item) {
        VANTREL_ASSIGN_OR_RETURN(item, parse_column_definition(p));
      }
      if (!item) break;
      schema.expressions.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  schema.this_ = std::move(name);
  return Out{Expression::make(K::Schema, std::move(schema))};
}

ParseResult<ast::TiDBAutoRandom> parse_auto_random_options(Parser& p, bool executable_comment) {
  ast::TiDBAutoRandom options;
  options.executable_comment = executable_comment;
  if (!p.eat(T::LParen)) return options;
  auto bits = [&](std::string_view label) -> ParseResult<std::uint64_t> {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
    if (n < 0) return vantrel::make_err(make_parse_error_owned(p, std::string(label) + " must be a non-negative integer"));
    return static_cast<std::uint64_t>(n);
  };
  VANTREL_ASSIGN_OR_RETURN(options.shard_bits, bits("AUTO_RANDOM shard bits"));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(options.range_bits, bits("AUTO_RANDOM range bits"));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return options;
}

ParseResult<UntypedColumns> parse_untyped_column_list(Parser& p) {
  using CT = ast::ConstraintType;
  using CC = ast::ColumnConstraint;
  UntypedColumns out;
  while (true) {
    if (p.eat(T::Constraint)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_table_constraint(p, std::move(name)));
      out.constraints.push_back(std::move(c));
    } else if (p.check(T::ForeignKey) || p.check(T::PrimaryKey) || p.check(T::Exclude) || p.check(T::Unique) ||
               p.check(T::Check)) {
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_table_constraint(p, std::nullopt));
      out.constraints.push_back(std::move(c));
    } else {
      ast::ColumnDef col;
      VANTREL_ASSIGN_OR_RETURN(col.name, expect_alias_name(p));
      col.data_type = ast::DataType(ast::DataType::Tag::Unknown);
      while (true) {
        if (p.eat(T::Default)) {
          VANTREL_ASSIGN_OR_RETURN(Expression value, vantrel::with_stack_growth([&] { return parse_expression(p); }));
          col.default_ = value;
          col.constraints.push_back(CC(CC::Default{std::move(value)}));
          col.constraint_order.push_back(CT::Default);
        } else if (p.check(T::Not) && p.check_next(T::Null)) {
          p.cursor += 2;
          col.nullable = false;
          col.constraint_order.push_back(CT::NotNull);
        } else if (p.eat(T::Null)) {
          col.nullable = true;
          col.constraint_order.push_back(CT::Null);
        } else if (p.eat(T::Constraint)) {
          VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
          if (p.check(T::Not) && p.check_next(T::Null)) {
            p.cursor += 2;
            col.nullable = false;
            col.constraint_order.push_back(CT::NotNull);
            col.not_null_constraint_name = std::move(name);
          } else if (p.eat(T::Check)) {
            col.check_constraint_name = std::move(name);
            col.constraint_order.push_back(CT::Check);
            if (p.eat(T::LParen)) {
              VANTREL_ASSIGN_OR_RETURN(Expression cond, vantrel::with_stack_growth([&] { return parse_expression(p); }));
              VANTREL_TRY(expect_token(p, T::RParen));
              col.constraints.push_back(CC(CC::Check{std::move(cond)}));
            }
          } else {
            // The column has no field for the name of a DEFAULT or any other
            // named constraint: refuse rather than lose the name.
            return vantrel::make_err(make_parse_error_owned(p, "Unsupported syntax: named column constraint " + name));
          }
        } else {
          break;
        }
      }
      if (check_word(p, Word::With) && check_word_at(p, 1, Word::Options)) p.cursor += 2;
      out.columns.push_back(std::move(col));
    }
    if (!p.eat(T::Comma)) return out;
    if (p.is(DialectType::ClickHouse) && p.check(T::RParen)) return out;
  }
}

}  // namespace varilex

// COPY [INTO] target [(columns)] FROM|TO files [options]: loading into and
// unloading out of tables, stages and files. One grammar for every dialect:
// the space-separated option style (with CREDENTIALS gathered into the
// statement's credentials) and the parenthesised [WITH] (...) option list.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool is_stage_word(const Parser& p, const Token& t) { return t.token_type == T::Var && token_text(p, t).starts_with("@"); }

bool at_location_start(const Parser& p) {
  const Token* t = p.current();
  return t && (t->token_type == T::DAt || t->token_type == T::String || is_stage_word(p, *t));
}

bool at_subquery(const Parser& p) { return p.check(T::LParen) && p.check_next(T::Select); }

// A Var or a keyword that may serve as a name (the "@" token excepted).
bool at_name_word(const Parser& p) {
  const Token* t = p.current();
  return t && t->token_type != T::DAt && (is_word_type(t->token_type) || token_can_be_identifier(p));
}

// ( columns ) after the target table, cursor on "(".
ParseResult<Expression> read_target_columns(Parser& p, Expression table) {
  ++p.cursor;
  ast::Schema schema;
  schema.this_ = std::move(table);
  while (true) {
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    ast::Identifier id = bare_identifier(std::move(name));
    id.quoted = quoted;
    schema.expressions.push_back(column_node(std::move(id)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::Schema, std::move(schema));
}

ParseResult<Expression> read_target(Parser& p) {
  if (p.check(T::LParen)) return guarded_primary(p);
  if (at_location_start(p)) return parse_file_location(p);
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
  Expression table = Expression::make(K::Table, std::move(ref));
  if (!p.check(T::LParen) || at_subquery(p)) return table;
  return read_target_columns(p, std::move(table));
}

// Whether a file item stands at the cursor.
bool at_file_item(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::With) return false;
  if (is_stage_word(p, *t)) return true;
  if (at_name_word(p)) return !p.check_next(T::Eq);
  switch (t->token_type) {
    case T::DAt: case T::String: case T::QuotedIdentifier: case T::Parameter:
      return true;
    default:
      return false;
  }
}

ParseResult<Expression> read_file_item(Parser& p) {
  const Token& t = p.tokens[p.cursor];
  if (t.token_type == T::Parameter) {
    ++p.cursor;
    return Expression::make(K::Placeholder, ast::Placeholder{});
  }
  const bool name = t.token_type == T::Identifier || t.token_type == T::QuotedIdentifier ||
                    (t.token_type == T::Var && !is_stage_word(p, t));
  if (name && p.check_next(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
    return Expression::make(K::Table, std::move(ref));
  }
  return parse_file_location(p);
}

ParseResult<std::vector<Expression>> read_files(Parser& p) {
  std::vector<Expression> files;
  if (p.eat(T::Parameter)) {
    files.push_back(Expression::make(K::Placeholder, ast::Placeholder{}));
  } else if (at_subquery(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, guarded_primary(p));
    files.push_back(std::move(query));
  } else if (p.check(T::LParen)) {
    return files;
  }
  while (!p.at_end() && !p.check(T::Semicolon)) {
    // A "," that no item follows is consumed all the same.
    if (!files.empty() && !p.eat(T::Comma)) break;
    if (!at_file_item(p)) break;
    VANTREL_ASSIGN_OR_RETURN(Expression item, read_file_item(p));
    files.push_back(std::move(item));
  }
  return files;
}

// The text of a literal credential value; nothing for a value that the
// credentials pairs cannot hold as written.
std::optional<std::string> credential_text(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  const auto* text = lit ? lit->get_if<ast::Literal::String>() : nullptr;
  if (!text) return std::nullopt;
  return text->value;
}

// CREDENTIALS 'text' or CREDENTIALS = (KEY = 'value' ...) as the statement's
// credentials; nothing when any piece has another shape, so that the option
// stays among the parameters as written rather than losing a value.
std::optional<ast::Credentials> credentials_of(const ast::CopyParameter& param) {
  ast::Credentials out;
  if (param.value) {
    std::optional<std::string> text = credential_text(*param.value);
    if (!text) return std::nullopt;
    out.credentials.emplace_back(std::string(), std::move(*text));
    return out;
  }
  if (param.values.empty()) return std::nullopt;
  for (const Expression& item : param.values) {
    const auto* op = item.is(K::Eq) ? &item.as<ast::BinaryOp>() : nullptr;
    const auto* key = op ? op->left.get_if<ast::Column>() : nullptr;
    if (!key || key->name.quoted) return std::nullopt;
    std::optional<std::string> text = credential_text(op->right);
    if (!text) return std::nullopt;
    out.credentials.emplace_back(key->name.name, std::move(*text));
  }
  return out;
}

// [WITH] ( options ), cursor on "(".
ParseStatus read_wrapped_options(Parser& p, ast::CopyStmt& copy) {
  ++p.cursor;
  while (!p.check(T::RParen) && !p.at_end()) {
    VANTREL_ASSIGN_OR_RETURN(ast::CopyParameter param, parse_copy_parameter(p));
    copy.params.push_back(std::move(param));
    p.eat(T::Comma);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

ParseStatus read_options(Parser& p, ast::CopyStmt& copy) {
  while (!p.at_end() && !p.check(T::Semicolon)) {
    const bool with = p.eat(T::With);
    if (p.check(T::LParen)) {
      copy.with_wrapped = with;
      // Nothing after the closing parenthesis is an option.
      return read_wrapped_options(p, copy);
    }
    if (!at_name_word(p)) return vantrel::ok_unit();
    const bool credentials_option = check_word(p, Word::Credentials);
    VANTREL_ASSIGN_OR_RETURN(ast::CopyParameter param, parse_copy_parameter(p));
    if (credentials_option) {
      if (std::optional<ast::Credentials> credentials = credentials_of(param)) {
        // A later CREDENTIALS replaces an earlier one.
        copy.credentials = std::move(*credentials);
        continue;
      }
    }
    copy.params.push_back(std::move(param));
  }
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_copy_statement(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Copy));
  ast::CopyStmt copy;
  copy.is_into = p.eat(T::Into);
  VANTREL_ASSIGN_OR_RETURN(copy.this_, read_target(p));
  // PostgreSQL's FROM PROGRAM 'command' / TO PROGRAM 'command' runs a shell
  // command the record has no place for: kept as written.
  if ((p.check(T::From) || p.check(T::To)) && p.is(DialectType::PostgreSQL) && p.holds(p.cursor + 1) &&
      p.tokens[p.cursor + 1].token_type == T::Var && ascii_upper(token_text(p, p.tokens[p.cursor + 1])) == "PROGRAM")
    return make_raw_command(p, start);
  if (p.check(T::From) || p.check(T::To)) {
    copy.kind = p.check(T::From);
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(copy.files, read_files(p));
  } else if (at_location_start(p) || p.check(T::LParen) || p.check(T::Parameter)) {
    VANTREL_ASSIGN_OR_RETURN(copy.files, read_files(p));
  }
  VANTREL_TRY(read_options(p, copy));
  return Expression::make(K::Copy, std::move(copy));
}

}  // namespace varilex

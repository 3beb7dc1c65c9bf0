// The colon path after an operand (v:a.b[0], payload:items[*].name): one JSON
// path text held by a JSONExtract node; a bracket holding a computed
// expression cuts the path there and becomes a Subscript.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_json_path.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace expr_detail;

namespace {

bool takes_colon_path(const Expression& e) {
  switch (e.kind()) {
    case K::Identifier: case K::Column: case K::Function: case K::ParseJson: case K::Parameter: case K::Dot:
    case K::JSONExtract:
      return true;
    default:
      return false;
  }
}

void append_dotted(std::string& path, std::string_view key) {
  if (!path.empty()) path += '.';
  path += key;
}

// ["key"] with every double quote inside written as \" (the JSON path form).
void append_escaped_bracketed(std::string& path, std::string_view key) {
  path += "[\"";
  for (char c : key) {
    if (c == '"') path += '\\';
    path += c;
  }
  path += "\"]";
}

// ["key"] as written; a double quote inside is doubled so the key stays one
// quoted name.
void append_raw_bracketed(std::string& path, std::string_view key) {
  path += '[';
  append_quoted(path, key, '"');
  path += ']';
}

bool is_path_name(const Parser& p) {
  if (!p.current() || p.at_end()) return false;
  return is_name_token(kind_at(p)) || token_can_be_alias(p) || token_can_be_json_key(p);
}

Expression json_extract(Expression operand, std::string path) {
  ast::JSONExtract j;
  j.this_ = std::move(operand);
  j.expression = string_literal(std::move(path));
  j.variant_extract = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Expression::make(K::JSONExtract, std::move(j));
}

// "." and a name inside the path.
ParseStatus append_dot_name(Parser& p, std::string& path) {
  if (!is_path_name(p)) return vantrel::make_err(make_parse_error(p, "Expected identifier after . in JSON path"));
  path += text_at(p);
  ++p.cursor;
  return vantrel::Unit{};
}

// A bracket holding an expression: the path so far becomes a JSONExtract
// indexed by it, then any trailing names and one more bracket.
ParseResult<Expression> parse_computed_index(Parser& p, Expression operand, std::string path) {
  VANTREL_ASSIGN_OR_RETURN(Expression index, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::RBracket));
  Expression e = Expression::make(K::Subscript, ast::Subscript{json_extract(std::move(operand), std::move(path)),
                                                               std::move(index)});
  std::string names;
  while (p.eat(T::Dot)) {
    if (!names.empty()) names += '.';
    VANTREL_TRY(append_dot_name(p, names));
  }
  if (!names.empty()) e = json_extract(std::move(e), std::move(names));
  if (p.eat(T::LBracket)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RBracket));
    e = Expression::make(K::Subscript, ast::Subscript{std::move(e), std::move(second)});
  }
  return e;
}

}  // namespace

bool token_can_be_json_key(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Not: case T::And: case T::Or: case T::Table: case T::Alter: case T::All: case T::Between: case T::Case:
    case T::Constraint: case T::Create: case T::Cross: case T::Default: case T::Delete: case T::Distinct:
    case T::Drop: case T::Else: case T::End: case T::Except: case T::Exists: case T::False: case T::From:
    case T::Full: case T::Having: case T::In: case T::Index: case T::Inner: case T::Insert: case T::Intersect:
    case T::Into: case T::Is: case T::Join: case T::Key: case T::Left: case T::Like: case T::Limit: case T::Null:
    case T::Offset: case T::On: case T::Outer: case T::References: case T::Right: case T::Select: case T::Set:
    case T::Then: case T::True: case T::Union: case T::Update: case T::Values: case T::View: case T::When:
    case T::Where: case T::Unique: case T::As: case T::By: case T::Group: case T::Order: case T::Check:
      return true;
    default:
      return false;
  }
}

// The colon path under one depth unit and the stack-growth rule.
ParseResult<Expression> parse_colon_json_path(Parser& p, Expression operand) {
  // Nearly every operand has no colon after it: the step is counted and
  // guarded as the full one would be, without a stack-growth frame the
  // operand is moved through.
  if (!p.check(T::Colon)) {
    VANTREL_TRY(absent_colon_path_step(p));
    return operand;
  }
  return guarded_step(p, [&] { return parse_colon_json_path_inner(p, std::move(operand)); });
}

namespace {

// T-SQL has no colon path: its colon ends a label (lbl: SELECT 1) or parts a
// JSON key from its value (JSON_OBJECT(k : v)).
bool dialect_takes_colon_path(const Parser& p) {
  return !p.is(DialectType::ClickHouse) && !p.is(DialectType::DuckDB) && !p.is(DialectType::TSQL) &&
         !p.is(DialectType::Fabric);
}

}  // namespace

ParseResult<Expression> parse_colon_json_path_inner(Parser& p, Expression operand) {
  if (!dialect_takes_colon_path(p) || !takes_colon_path(operand)) return operand;
  const bool snowflake = p.is(DialectType::Snowflake);
  std::string path;
  while (p.check(T::Colon) && !next_is(p, 1, T::Colon)) {
    const std::size_t at_colon = p.cursor;
    const std::size_t path_before = path.size();
    ++p.cursor;
    const T t = kind_at(p);
    if (t == T::Identifier || t == T::Var) {
      append_dotted(path, text_at(p));
      ++p.cursor;
    } else if (t == T::QuotedIdentifier) {
      std::string_view key = text_at(p);
      if (!snowflake)
        append_escaped_bracketed(path, key);
      else if (key.find_first_of(" '") != std::string_view::npos)
        append_raw_bracketed(path, key);
      else
        append_dotted(path, key);
      ++p.cursor;
    } else if (t != T::LBracket && is_path_name(p)) {
      append_dotted(path, text_at(p));
      ++p.cursor;
    } else if (t != T::LBracket) {
      p.cursor = at_colon;
      path.resize(path_before);
      break;
    }
    // Accessors after the key.
    bool computed = false;
    while (true) {
      if (p.eat(T::Dot)) {
        path += '.';
        VANTREL_TRY(append_dot_name(p, path));
        continue;
      }
      if (!p.check(T::LBracket)) break;
      ++p.cursor;
      const T c = kind_at(p);
      const bool closes_next = next_is(p, 1, T::RBracket);
      if (c == T::Star && p.current()) {
        ++p.cursor;
        VANTREL_TRY(expect_kind(p, T::RBracket));
        path += "[*]";
      } else if (c == T::String && closes_next) {
        std::string_view key = text_at(p);
        if (p.is(DialectType::Databricks) || key.find_first_of(" \"'") != std::string_view::npos)
          append_escaped_bracketed(path, key);
        else
          append_dotted(path, key);
        p.cursor += 2;
      } else if (c == T::Number && closes_next) {
        path += '[';
        path += text_at(p);
        path += ']';
        p.cursor += 2;
      } else if (c == T::QuotedIdentifier) {
        std::string key(text_at(p));
        ++p.cursor;
        VANTREL_TRY(expect_kind(p, T::RBracket));
        append_escaped_bracketed(path, key);
      } else if (is_word_token(c) && (next_is(p, 1, T::Dot) || snowflake)) {
        computed = true;
      } else if (is_word_token(c)) {
        std::string name(text_at(p));
        ++p.cursor;
        VANTREL_TRY(expect_kind(p, T::RBracket));
        path += '[' + name + ']';
      } else if (snowflake && (c == T::Eof || !p.current())) {
        return vantrel::make_err(unexpected_end_error(p));
      } else if (snowflake) {
        computed = true;
      } else {
        VANTREL_TRY(expect_kind(p, T::RBracket));
        path += "[]";
      }
      if (computed) break;
    }
    if (computed) {
      VANTREL_ASSIGN_OR_RETURN(operand, parse_computed_index(p, std::move(operand), std::move(path)));
      path.clear();
    }
  }
  if (path.empty()) return operand;
  return json_extract(std::move(operand), std::move(path));
}

}  // namespace varilex

// The primary of a table factor: table names with their qualification,
// string-literal names, template parameters, bare VALUES, and the entry into
// parenthesised, LATERAL, stage and table-function forms.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

[[gnu::noinline]] vantrel::Err<SqlError> expected_table(const Parser& p) {
  const Token* t = p.current();
  std::string got(token_type_name(t ? t->token_type : T::Eof));
  return vantrel::make_err(make_parse_error_owned(p, "Expected table name or subquery, got " + got));
}

// Two tokens touch: the second begins where the first ends.
bool adjacent(const Token& a, const Token& b) { return b.span.start() == a.span.end(); }

// BigQuery events_* : a star glued to the name part just read.
void take_wildcard_suffix(Parser& p, ast::Identifier& part) {
  if (!p.is(DialectType::BigQuery) || !p.check(T::Star) || p.cursor == 0) return;
  if (!adjacent(p.tokens[p.cursor - 1], p.tokens[p.cursor])) return;
  ++p.cursor;
  part.name += '*';
}

// The table's trailing comments, those after its last token, put on it in
// place.
void finish_table_node(Expression& node, const Parser& p) {
  auto& trailing = node.as<ast::TableRef>().trailing_comments;
  if (const auto& after = previous_token_trailing_comments(p); !after.empty())
    trailing = after;
  else
    trailing.clear();
}
void keep_name_part_comments(const Parser& p, std::size_t start, ast::TableRef& ref) {
  std::vector<std::string> held;
  append_untaken_comments(p, start, p.cursor - 1, held);
  if (held.empty()) return;
  auto& kept = ref.trailing_comments.edit();
  kept.insert(kept.begin(), held.begin(), held.end());
}
Expression table_node(ast::TableRef ref, const Parser& p) {
  Expression node = Expression::make(K::Table, std::move(ref));
  finish_table_node(node, p);
  return node;
}

ast::Identifier bare(std::string text) { return bare_identifier(std::move(text)); }

// The name test of the template and brace parameters.
bool parameter_name_at(const Parser& p) {
  const Token* t = p.current();
  return t && (t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
               token_can_be_alias(p));
}

// ${name} or ${name:type} (cursor on "$").
[[gnu::noinline]] ParseResult<Expression> parse_template_parameter(Parser& p) {
  p.cursor += 2;
  ast::Parameter prm;
  prm.style = ast::ParameterMarkerStyle::DollarBrace;
  if (!parameter_name_at(p)) return vantrel::make_err(make_parse_error(p, "Expected identifier after ${"));
  prm.name = std::string(token_text(p, p.tokens[p.cursor++]));
  if (p.eat(T::Colon)) {
    if (!parameter_name_at(p)) return vantrel::make_err(make_parse_error(p, "Expected identifier after : in ${...}"));
    prm.expression = std::string(token_text(p, p.tokens[p.cursor++]));
  }
  VANTREL_TRY(expect_kind(p, T::RBrace));
  return Expression::make(K::Parameter, std::move(prm));
}

// {name} outside ClickHouse (cursor on "{").
[[gnu::noinline]] ParseResult<Expression> parse_brace_parameter(Parser& p) {
  ++p.cursor;
  ast::Parameter prm;
  prm.style = ast::ParameterMarkerStyle::Brace;
  if (!parameter_name_at(p)) return vantrel::make_err(make_parse_error(p, "Expected identifier after {"));
  prm.name = std::string(token_text(p, p.tokens[p.cursor++]));
  VANTREL_TRY(expect_kind(p, T::RBrace));
  return Expression::make(K::Parameter, std::move(prm));
}

// DuckDB "alias: reference" (cursor on the alias).
[[gnu::noinline]] ParseResult<Expression> parse_prefix_alias(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier alias, parse_identifier(p));
  std::vector<std::string> comments = previous_token_trailing_comments(p).copy();
  VANTREL_TRY(expect_kind(p, T::Colon));
  for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
  VANTREL_ASSIGN_OR_RETURN(Expression ref, parse_table_reference(p));
  if (ref.is(K::Table)) {
    auto& t = ref.as<ast::TableRef>();
    t.alias = std::move(alias);
    t.alias_explicit_as = true;
    for (auto& c : t.trailing_comments) comments.push_back(std::move(c));
    t.trailing_comments = std::move(comments);
    return ref;
  }
  if (ref.is(K::Subquery)) {
    ref.as<ast::Subquery>().alias = std::move(alias);
    return ref;
  }
  ast::Alias a;
  a.this_ = std::move(ref);
  a.alias = std::move(alias);
  a.pre_alias_comments = std::move(comments);
  return Expression::make(K::Alias, std::move(a));
}

// One part of a table name. MySQL and BigQuery names may begin with digits
// (the tokenizer splits 1abc into a number and a name), and BigQuery project
// names may be dash-joined (my-project-123). A number token that swallowed
// the separating dot ("123.") gives the dot back through `dot_taken`.
struct NamePart {
  ast::Identifier id;
  bool dot_taken = false;
};

void give_back_dot(NamePart& part) {
  if (part.id.name.size() > 1 && part.id.name.back() == '.') {
    part.id.name.pop_back();
    part.dot_taken = true;
  }
}

ParseResult<NamePart> read_name_part(Parser& p) {
  NamePart part;
  const Token* t = p.current();
  const bool mysql = p.is(DialectType::MySQL);
  const bool bigquery = p.is(DialectType::BigQuery);
  if (t && t->token_type == T::Number && (mysql || bigquery)) {
    part.id = bare(std::string(token_text(p, *t)));
    part.id.quoted = true;
    Span span = t->span;
    ++p.cursor;
    while (const Token* n = p.current()) {
      const T k = n->token_type;
      if (k == T::Eof || !adjacent(p.tokens[p.cursor - 1], *n)) break;
      if (mysql && !(k == T::Identifier || k == T::Var)) break;
      // A separator ends the name even when nothing stands between.
      if (k == T::Dot || k == T::Comma || k == T::LParen || k == T::RParen || k == T::Semicolon) break;
      if (part.id.name.back() == '.') break;
      part.id.name += token_text(p, *n);
      span = Span::covering(span, n->span);
      ++p.cursor;
    }
    part.id.span = span;
    give_back_dot(part);
    return part;
  }
  VANTREL_TRY(read_identifier_into(p, part.id));
  if (!bigquery || part.id.quoted) return part;
  std::optional<Span> span = part.id.span;
  std::string name = part.id.name;
  bool joined = false;
  while (check_hyphenated_name_part(p)) {
    joined = true;
    name += '-';
    ++p.cursor;
    name += token_text(p, p.tokens[p.cursor]);
    ++p.cursor;
    while (const Token* n = p.current()) {
      const T k = n->token_type;
      if (k == T::Eof || !adjacent(p.tokens[p.cursor - 1], *n) || name.back() == '.') break;
      if (k == T::LParen || k == T::RParen || k == T::Dot || k == T::Dash) break;
      name += token_text(p, *n);
      ++p.cursor;
    }
    if (name.back() == '.') break;
  }
  if (!joined) return part;
  const Token& last = p.tokens[p.cursor - 1];
  part.id = bare(std::move(name));
  if (span) part.id.span = Span::covering(*span, last.span);
  give_back_dot(part);
  return part;
}

// The separating dot after a part: already taken by the part, or at the cursor.
bool dot_after(const Parser& p, const NamePart& part) { return part.dot_taken || p.check(T::Dot); }
void take_dot(Parser& p, const NamePart& part) {
  if (!part.dot_taken) ++p.cursor;
}

// A table name with up to four parts, or a table function named by them.
[[gnu::noinline]] ParseResult<Expression> parse_table_name(Parser& p) {
  if (p.is(DialectType::DuckDB) && p.peek(1) && p.peek(1)->token_type == T::Colon &&
      !(p.peek(2) && p.peek(2)->token_type == T::Colon))
    return parse_prefix_alias(p);
  // Snowflake IDENTIFIER('name') names a table through a function.
  if (check_plain_word_at(p, 0, Word::Identifier) && p.check_next(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
    return Expression::make(K::Table, std::move(ref));
  }
  // The record is filled where it stays; a table function drops the block.
  Expression node = Expression::make_default<ast::TableRef>(K::Table);
  ast::TableRef& ref = node.as<ast::TableRef>();
  const std::size_t start = p.cursor;
  // The comments after the parts and dots before the last part, which the
  // parts do not write, go with the table's own.
  const auto finish_name = [&p, start](Expression& n) {
    finish_table_node(n, p);
    if (p.cursor > start + 1) keep_name_part_comments(p, start, n.as<ast::TableRef>());
  };
  // Comments before the name (the FROM list has already taken those of its
  // items; a joined table keeps its own here).
  if (const CommentList& before = token_comments(p, p.tokens[p.cursor]); !before.empty())
    ref.leading_comments = before.vec();
  // Outside BigQuery (whose parts may join hyphenated words), a name token
  // is a part as it stands: a name, or schema.name, with neither a call nor
  // a further part after it, is written into the record directly, as the
  // part readers below would write it.
  if (!p.is(DialectType::BigQuery) && is_name_token(p.tokens[p.cursor].token_type)) {
    const T after = kind_at(p, 1);
    if (after != T::LParen && after != T::Dot) {
      fill_token_identifier(p, p.tokens[p.cursor++], ref.name);
      finish_name(node);
      return node;
    }
    if (after == T::Dot && is_name_token(kind_at(p, 2)) && kind_at(p, 3) != T::LParen && kind_at(p, 3) != T::Dot) {
      fill_token_identifier(p, p.tokens[p.cursor], ref.schema.emplace());
      fill_token_identifier(p, p.tokens[p.cursor + 2], ref.name);
      p.cursor += 3;
      finish_name(node);
      return node;
    }
  }
  VANTREL_ASSIGN_OR_RETURN(NamePart first, read_name_part(p));
  if (!first.dot_taken && p.check(T::LParen)) return parse_table_function(p, first.id);
  if (!dot_after(p, first)) {
    take_wildcard_suffix(p, first.id);
    ref.name = std::move(first.id);
    finish_name(node);
    return node;
  }
  take_dot(p, first);
  if (p.is(DialectType::BigQuery) && p.eat(T::Star)) {
    ref.schema = std::move(first.id);
    ref.name = bare("*");
    finish_name(node);
    return node;
  }
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(NamePart third, read_name_part(p));
    if (third.dot_taken) return vantrel::make_err(unsupported_syntax_error(p, "a fourth part after a..b"));
    ref.catalog = std::move(first.id);
    ref.schema = bare("");
    ref.name = std::move(third.id);
    finish_name(node);
    return node;
  }
  VANTREL_ASSIGN_OR_RETURN(NamePart second, read_name_part(p));
  if (!second.dot_taken && p.check(T::LParen))
    return parse_qualified_table_function(p, {first.id, second.id});
  if (!dot_after(p, second)) {
    take_wildcard_suffix(p, second.id);
    ref.schema = std::move(first.id);
    ref.name = std::move(second.id);
    finish_name(node);
    return node;
  }
  take_dot(p, second);
  if (p.is(DialectType::BigQuery) && p.eat(T::Star)) {
    ref.catalog = std::move(first.id);
    ref.schema = std::move(second.id);
    ref.name = bare("*");
    finish_name(node);
    return node;
  }
  VANTREL_ASSIGN_OR_RETURN(NamePart third, read_name_part(p));
  if (!third.dot_taken && p.check(T::LParen))
    return parse_qualified_table_function(p, {first.id, second.id, third.id});
  if (dot_after(p, third)) {
    take_dot(p, third);
    VANTREL_ASSIGN_OR_RETURN(NamePart fourth, read_name_part(p));
    take_wildcard_suffix(p, fourth.id);
    ref.catalog = bare(first.id.name + "." + second.id.name);
    ref.schema = std::move(third.id);
    ref.name = std::move(fourth.id);
    finish_name(node);
    return node;
  }
  take_wildcard_suffix(p, third.id);
  ref.catalog = std::move(first.id);
  ref.schema = std::move(second.id);
  ref.name = std::move(third.id);
  finish_name(node);
  return node;
}

// 'file.csv' / $$...$$ as a table name.
[[gnu::noinline]] Expression string_table_name(Parser& p) {
  const Token& t = p.tokens[p.cursor++];
  ast::TableRef ref;
  ref.name = bare(std::string(token_text(p, t)));
  ref.name.quoted = true;
  ref.name.span = t.span;
  return table_node(std::move(ref), p);
}

// The current word as a one-part table name (ClickHouse VALUES).
[[gnu::noinline]] Expression word_table_name(Parser& p) {
  const Token& t = p.tokens[p.cursor++];
  ast::TableRef ref;
  ref.name = bare(std::string(token_text(p, t)));
  ref.name.span = t.span;
  return table_node(std::move(ref), p);
}

bool is_set_operator(const Token* t) {
  return t && (t->token_type == T::Union || t->token_type == T::Except || t->token_type == T::Intersect);
}

}  // namespace

ParseResult<Expression> parse_table_factor(Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof) return expected_table(p);
  const T type = t->token_type;
  const std::string_view text = token_text(p, *t);
  if (type == T::Values && p.check_next(T::LParen)) return parse_values_list(p, false);
  if (type == T::Values && p.is(DialectType::ClickHouse)) return word_table_name(p);
  if (type == T::DAt) return parse_stage_reference(p);
  if (type == T::String && !text.empty() && text.front() == '@') return parse_stage_reference(p);
  if (type == T::Identifier || type == T::QuotedIdentifier) return parse_table_name(p);
  if (type == T::Var) {
    if (!text.empty() && text.front() == '@') return parse_stage_reference(p);
    return parse_table_name(p);
  }
  if (type == T::LParen) return parse_parenthesized_factor(p);
  if (type == T::Lateral) return parse_lateral_factor(p);
  if (token_can_be_alias(p)) return parse_table_name(p);
  switch (type) {
    case T::Full: case T::Left: case T::Next: case T::All: case T::Only: case T::Outer: case T::Right: case T::If:
      return parse_table_name(p);
    default:
      break;
  }
  if (type == T::Number && (p.is(DialectType::BigQuery) || token_starts_digit_name(p))) return parse_table_name(p);
  if ((type == T::Pivot || type == T::Unpivot) && !p.check_next(T::LParen)) return parse_table_name(p);
  if (p.is(DialectType::ClickHouse) && is_set_operator(t)) {
    const Token* n = p.peek(1);
    if (!n || !(n->token_type == T::LParen || n->token_type == T::All || n->token_type == T::Distinct ||
                n->token_type == T::Select))
      return parse_table_name(p);
    return expected_table(p);
  }
  if (type == T::String || type == T::DollarString) return string_table_name(p);
  if (type == T::LBrace) {
    if (p.is(DialectType::ClickHouse)) return parse_table_name(p);
    return parse_brace_parameter(p);
  }
  if (type == T::Dollar && p.check_next(T::LBrace)) return parse_template_parameter(p);
  return expected_table(p);
}

}  // namespace varilex::queries

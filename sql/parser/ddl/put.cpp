// PUT source @stage[/path] [name = value ...]: the local file to upload, the
// stage it goes to and the upload parameters. The source and the stage are
// kept as written, quotes included.
#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

SqlError no_stage_error(const Parser& p) { return make_parse_error(p, "Expected stage reference starting with @"); }

// The stage can arrive as one Var token whose text already holds the "@", or as a separate DAt
// token; this tells the first form apart from an ordinary word.
bool is_at_var(const Parser& p, const Token& t) { return t.token_type == T::Var && token_text(p, t).starts_with("@"); }

// The tokens of an unquoted source end where the stage (or what stands for
// it) begins.
bool ends_source(const Parser& p) {
  // Indexes the tokens directly, so the caller has to check that the cursor is in range first, as
  // the loop in parse_put_statement does.
  const Token& t = p.tokens[p.cursor];
  switch (t.token_type) {
    case T::DAt: case T::Semicolon: case T::Parameter: case T::String: case T::DollarString: case T::Eof:
      return true;
    default:
      return is_at_var(p, t);
  }
}

bool at_name_part(const Parser& p) {
  const Token* t = p.current();
  return t && (t->token_type == T::QuotedIdentifier || is_word_type(t->token_type) || token_can_be_identifier(p));
}

// A path such as /2024-01/data is several tokens, so numbers and dashes count as pieces of it
// along with words.
bool at_path_word(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Var: case T::Number: case T::Identifier: case T::QuotedIdentifier: case T::Dash:
      return true;
    default:
      return token_can_be_identifier(p);
  }
}

// name(.name)* after "@" or "@%"; a part may be missing.
void skip_name_parts(Parser& p) {
  // A missing part does not stop the loop, only a missing dot does: "@db..st" is read through to
  // "st".
  do {
    if (at_name_part(p)) ++p.cursor;
  } while (p.eat(T::Dot));
}

// /dir/file: a word directly followed by "=" is the first parameter, not the
// path.
void skip_path(Parser& p) {
  if (!p.eat(T::Slash)) return;
  while (true) {
    // In "@st/dir PARALLEL = 4", "dir" is taken, but PARALLEL has "=" after it and no slash stands
    // there, so the path ends before it.
    if (at_path_word(p) && !next_is(p, 1, T::Eq))
      ++p.cursor;
    else if (!p.eat(T::Slash))
      return;
  }
}

ParseResult<Expression> read_target(Parser& p) {
  const Token* t = p.current();
  if (!t) return vantrel::make_err(no_stage_error(p));
  // Taken before the "@" is consumed, so that the text cut out at the end includes it.
  const std::size_t start = p.cursor;
  if (t->token_type == T::Parameter) {
    ++p.cursor;
    return Expression::make(K::Placeholder, ast::Placeholder{});
  }
  if (t->token_type == T::String || t->token_type == T::DollarString) {
    ++p.cursor;
    return string_literal(token_text_string(p, *t));
  }
  if (t->token_type == T::DAt) {
    ++p.cursor;
    // "@~" takes no name and goes straight on to the path. The "%" of "@%name" is accepted under
    // either of two token types.
    if (!p.eat(T::Tilde)) {
      if (!p.eat(T::Percent)) p.eat(T::Mod);
      skip_name_parts(p);
    }
  } else if (is_at_var(p, *t)) {
    // This token already holds "@" and the first name, so only dotted parts can remain.
    ++p.cursor;
    while (p.eat(T::Dot))
      if (at_name_part(p)) ++p.cursor;
  } else {
    return vantrel::make_err(no_stage_error(p));
  }
  skip_path(p);
  return string_literal(token_range_source_text(p, start, p.cursor));
}

bool at_parameter_name(const Parser& p) {
  const Token* t = p.current();
  // Tested first, so that the end of the statement is not offered to the identifier check below.
  if (!t || t->token_type == T::Semicolon || t->token_type == T::Eof) return false;
  return t->token_type == T::Var || t->token_type == T::Overwrite || token_can_be_identifier(p);
}

}  // namespace

ParseResult<Expression> parse_put_statement(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Put));
  ast::PutStmt put;
  if (p.check(T::String)) {
    put.source = token_text_string(p, p.tokens[p.cursor++]);
    put.source_quoted = true;
  } else {
    // An unquoted source may span many tokens; its text is cut from the input between the two
    // cursor positions rather than joined from tokens.
    const std::size_t from = p.cursor;
    while (p.cursor < p.tokens.size() && !ends_source(p)) ++p.cursor;
    put.source = token_range_source_text(p, from, p.cursor);
  }
  if (p.at_end()) return vantrel::make_err(no_stage_error(p));
  VANTREL_ASSIGN_OR_RETURN(put.target, read_target(p));
  // Parameters have no separator; the first token that cannot be a name ends the list and stays at
  // the cursor.
  while (at_parameter_name(p)) {
    ast::CopyParameter param;
    param.name = token_text_string(p, p.tokens[p.cursor++]);
    param.eq = true;
    // A name without "=" is kept as a parameter with no value.
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
      param.value = std::move(value);
    }
    put.params.push_back(std::move(param));
  }
  return Expression::make(K::Put, std::move(put));
}

}  // namespace varilex

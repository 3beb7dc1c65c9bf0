// Stage references: @stage[/path] [(FILE_FORMAT => ..., PATTERN => ...)],
// @~, @%table and the quoted '@stage/path' form.
#include <algorithm>

#include "sql/ast/wrappers.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"

#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

// Builds a StageReference expression from the tokens at the cursor: first the name, then an
// optional path, then an optional parenthesised option list. A string token is cut at its first
// slash, while the other forms glue the name from tokens and leave the path to read_path. The
// helpers advance the parser's shared cursor and append to a string, stopping quietly at a token
// they do not take, so errors arise only in the option list. The entry point indexes the current
// token directly, so the cursor must already be on the reference.
bool name_token(const Parser& p) { return p.check(T::Identifier) || p.check(T::Var); }

void append_current(Parser& p, std::string& out) {
  out += token_text(p, p.tokens[p.cursor]);
  ++p.cursor;
}

// "%" followed by an optional name.
void append_percent_part(Parser& p, std::string& out) {
  ++p.cursor;
  out += '%';
  if (name_token(p)) append_current(p, out);
}

// Name parts after "@" (form 1).
void read_at_name(Parser& p, std::string& name) {
  if (p.eat(T::Tilde)) {
    name += '~';
    return;
  }
  // After a leading "%" only plain name parts are taken: "%", "a", ".", "b" adds "%a.b".
  if (p.check(T::Percent)) {
    ++p.cursor;
    name += '%';
    while (name_token(p)) {
      append_current(p, name);
      if (!p.eat(T::Dot)) break;
      name += '.';
    }
    return;
  }
  while (true) {
    if (name_token(p)) {
      append_current(p, name);
    } else if (p.check(T::QuotedIdentifier)) {
      // The quotes are written back so that a quoted part stays distinct from a bare one in the
      // joined name.
      name += '"';
      append_current(p, name);
      name += '"';
    } else if (p.check(T::Percent)) {
      append_percent_part(p, name);
    } else if (token_can_be_alias(p)) {
      append_current(p, name);
    } else {
      return;
    }
    if (!p.eat(T::Dot)) return;
    name += '.';
  }
}

// Dotted parts after a "@name" word (form 2).
void read_word_name(Parser& p, std::string& name) {
  append_current(p, name);
  while (p.eat(T::Dot)) {
    name += '.';
    if (name_token(p))
      append_current(p, name);
    else if (p.check(T::Percent))
      append_percent_part(p, name);
    else
      return;
  }
}

// "/" and the path tokens after it, glued as written.
std::optional<std::string> read_path(Parser& p) {
  // No slash gives no path at all, whereas a lone slash gives the path "/".
  if (!p.eat(T::Slash)) return std::nullopt;
  std::string path = "/";
  while (const Token* t = p.current()) {
    switch (t->token_type) {
      case T::Dot: case T::Dash: case T::Star: case T::Number: case T::Identifier: case T::Var: case T::To:
        append_current(p, path);
        continue;
      case T::Eof:
        return path;
      case T::Slash:
        ++p.cursor;
        path += '/';
        continue;
      default:
        // This leaves only the switch; the alias test below then decides whether the word joins
        // the path or ends the loop.
        break;
    }
    if (!token_can_be_alias(p)) break;
    append_current(p, path);
  }
  return path;
}

}  // namespace

namespace tables_detail {

ParseResult<Expression> parse_stage_reference(Parser& p) {
  ast::StageReference s;
  const Token& first = p.tokens[p.cursor];
  if (first.token_type == T::String) {
    const std::string_view text = token_text(p, first);
    ++p.cursor;
    // '@s/a/b' gives the name "@s" and the path "/a/b". Without a slash, substr takes the whole
    // text and the path stays unset.
    const std::size_t slash = text.find('/');
    s.name = std::string(text.substr(0, slash));
    if (slash != std::string_view::npos) s.path = "/" + std::string(text.substr(slash + 1));
    s.quoted = true;
  } else {
    if (first.token_type == T::DAt) {
      ++p.cursor;
      // The "@" is a token of its own here, so it is put in by hand; read_word_name adds none.
      s.name = "@";
      read_at_name(p, s.name);
    } else {
      read_word_name(p, s.name);
    }
    s.path = read_path(p);
  }
  // The pattern is kept as its text, which holds no comments: those around
  // it follow the reference.
  std::vector<std::string> pattern_comments;
  if (p.eat(T::LParen)) {
    // An empty list and a trailing comma both pass, since a token that names no option goes on to
    // the ")" check. A repeated option overwrites the earlier value.
    while (true) {
      const bool file_format = check_plain_word_at(p, 0, Word::FileFormat);
      if (!file_format && !(check_plain_word_at(p, 0, Word::Pattern) || p.check(T::Pattern))) break;
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::FArrow));
      const std::size_t value_at = p.cursor;
      // The value's reader takes the comments before it without keeping
      // them all: those are read first.
      std::vector<std::string> before;
      if (!file_format) append_comments_before_cursor(p, before);
      VANTREL_ASSIGN_OR_RETURN(Expression value, file_format ? primary_with_comments_before(p) : guarded_primary(p));
      if (file_format) {
        s.file_format = std::move(value);
      } else {
        // Those it kept on its wrapper, but those read first, come after.
        pattern_comments.insert(pattern_comments.end(), before.begin(), before.end());
        if (value.is(K::Annotated)) {
          const auto& a = value.as<ast::Annotated>();
          for (const auto* list : {&a.leading_comments, &a.trailing_comments}) {
            for (const std::string& c : list->vec()) {
              // Each comment read first cancels one equal comment, not all of them: with "a" read
              // first and "a", "b", "a" on the wrapper, the result is "a", "b", "a".
              auto seen = std::find(before.begin(), before.end(), c);
              if (seen != before.end())
                before.erase(seen);
              else
                pattern_comments.push_back(c);
            }
          }
          // The inner expression lives inside the wrapper, so it is moved to a local before value
          // is overwritten.
          Expression inner = std::move(ast::unwrap_annotated(value));
          value = std::move(inner);
        }
        // Starting at value_at - 1 takes in the "=>" token.
        append_untaken_comments_around(p, value_at - 1, p.cursor, false, pattern_comments);
        // The pattern is kept as its text; only a string literal has one.
        const auto* lit = value.is(K::Literal) ? value.as<ast::Literal>().get_if<ast::Literal::String>() : nullptr;
        if (!lit) {
          // The cursor goes back to the value, so the error is made there and not after it.
          p.cursor = value_at;
          return vantrel::make_err(unsupported_syntax_error(p, "PATTERN of a stage reference that is not a string"));
        }
        s.pattern = lit->value;
      }
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  Expression stage = Expression::make(K::StageReference, std::move(s));
  if (!pattern_comments.empty()) {
    auto& kept = ast::wrapper_comments(stage).edit();
    kept.insert(kept.end(), pattern_comments.begin(), pattern_comments.end());
  }
  return stage;
}

}  // namespace tables_detail

}  // namespace varilex::queries

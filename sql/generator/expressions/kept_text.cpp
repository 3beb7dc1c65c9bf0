#include "sql/generator/expressions/kept_text.h"

#include <optional>
#include <string>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer.h"
#include "sql/tokens/token_type.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

namespace {

using D = DialectType;
using T = TokenType;

bool written_for_another_dialect(const Generator& g) {
  const DialectType source = g.config().source_dialect;
  return source != kNoDialect && source != g.dialect();
}

bool all_kept_as_read(const Generator& g, const CommentList& a, const CommentList& b) {
  for (const CommentList* list : {&a, &b}) {
    for (const std::string& c : *list) {
      if (!comment_kept_as_read(g, c)) return false;
    }
  }
  return true;
}

// The comments of one gap between words, each in the target's form, and a
// blank before the next word unless a line comment ended the line.
void write_gap_comments(Generator& g, const CommentList& after, const CommentList& before, bool more) {
  for (const CommentList* list : {&after, &before}) {
    for (const std::string& c : *list) write_comment_as_read(g, c);
  }
  if (more && !g.output.ends_with('\n') && !g.output.ends_with(' ')) g.write(' ');
}

// The words of a kept statement, upper-cased, up to `limit` of them.
std::vector<std::string> leading_words(const std::vector<OwnedToken>& tokens, std::size_t limit) {
  std::vector<std::string> words;
  for (const OwnedToken& t : tokens) {
    if (words.size() == limit || t.token_type == T::Eof) break;
    words.push_back(vantrel::ascii::upper(t.text));
  }
  return words;
}

// Whether `target` has the PostgreSQL statement that starts with `words`;
// only the statements PostgreSQL keeps as their words are named here.
// nullopt: not one of them, nothing to report.
std::optional<bool> postgres_statement_in(const std::vector<std::string>& words, DialectType target) {
  if (words.empty()) return std::nullopt;
  const std::string& w = words[0];
  if (w == "LISTEN" || w == "UNLISTEN" || w == "NOTIFY" || w == "LOAD" || w == "REINDEX" || w == "CLUSTER" ||
      w == "SECURITY" || w == "COMMENT" || w == "COPY")
    return false;
  if (w == "CHECKPOINT") return target == D::DuckDB;
  if (w == "DISCARD" || w == "REFRESH") return target == D::CockroachDB;
  if (w != "SET") return std::nullopt;
  std::size_t at = 1;
  const bool scoped = words.size() > 1 && (words[1] == "SESSION" || words[1] == "LOCAL");
  if (scoped) at = 2;
  auto word = [&](std::size_t i) { return i < words.size() ? std::string_view(words[i]) : std::string_view(); };
  if (word(at) == "CHARACTERISTICS") return target == D::CockroachDB;
  if (word(at) == "TIME")
    return target == D::Redshift || target == D::CockroachDB || (target == D::DuckDB && word(1) != "LOCAL");
  if (word(at) == "ROLE") return target == D::CockroachDB || (target == D::MySQL && !scoped);
  if (word(at) == "CONSTRAINTS") return false;
  return std::nullopt;
}

// Whether a string or quoted name copied as read is in the target's form:
// a name between the target's quotes. Other forms than the plain string are
// prefixed or delimited in ways the targets do not share.
bool in_target_form(const Generator& g, const OwnedToken& t, std::string_view raw) {
  if (t.token_type != T::QuotedIdentifier || raw.size() < 2) return false;
  return static_cast<char32_t>(static_cast<unsigned char>(raw.front())) == g.config().identifier_quote_start &&
         static_cast<char32_t>(static_cast<unsigned char>(raw.back())) == g.config().identifier_quote_end;
}

// write_kept_text from the text's tokens.
GenStatus write_kept_tokens(Generator& g, std::string_view text, const std::vector<OwnedToken>& tokens) {
  const SourceOffsetMap offsets(text);
  std::uint64_t done = 0;  // bytes of `text` written
  const OwnedToken* prev = nullptr;
  static const CommentList none;
  const char* foreign_form = nullptr;
  for (const OwnedToken& t : tokens) {
    if (t.token_type == T::Eof) break;
    const ByteRange range = offsets.byte_range(t.span);
    const CommentList& after = prev ? prev->trailing_comments : none;
    if (all_kept_as_read(g, after, t.comments)) {
      g.write(text.substr(done, range.start.value - done));
    } else {
      write_gap_comments(g, after, t.comments, true);
    }
    const std::string_view raw = text.substr(range.start.value, range.end.value - range.start.value);
    if (t.token_type == T::String) {
      write_string_literal(g, t.text);
    } else {
      // Only a plain string has a form every target writes; another quoted
      // form is copied, and said unless it is the target's own.
      if (!foreign_form && is_quoted_token_type(t.token_type) && !in_target_form(g, t, raw))
        foreign_form = t.token_type == T::QuotedIdentifier ? "A quoted name" : "A prefixed or delimited string";
      g.write(raw);
    }
    done = range.end.value;
    prev = &t;
  }
  if (prev && !all_kept_as_read(g, prev->trailing_comments, none)) {
    write_gap_comments(g, prev->trailing_comments, none, false);
  } else {
    g.write(text.substr(done));
  }
  if (!foreign_form) return gen_ok();
  std::string message = foreign_form;
  message += " in a statement kept as its words is copied as read, not in this dialect's form";
  return report_unsupported(g, message);
}

// Whether report_kept_words has anything to say for the source dialect.
bool reports_kept_words(DialectType source) { return source == D::PostgreSQL || source == D::DuckDB; }

// report_kept_statement_target from the statement's tokens, read in `source`.
GenStatus report_kept_words(Generator& g, DialectType source, const std::vector<OwnedToken>& tokens) {
  const std::vector<std::string> words = leading_words(tokens, 4);
  if (source == D::DuckDB) {
    // LOAD names an extension in DuckDB and a library in PostgreSQL.
    if (!words.empty() && words[0] == "LOAD") return report_unsupported(g, "DuckDB's LOAD is not supported by this dialect");
    return gen_ok();
  }
  const std::optional<bool> has = postgres_statement_in(words, g.dialect());
  if (has && !*has) {
    std::string message = "PostgreSQL's ";
    message += words[0];
    if (words.size() > 1 && (words[0] == "SET" || words[0] == "COMMENT" || words[0] == "SECURITY")) message += " " + words[1];
    message += " statement is not supported by this dialect";
    return report_unsupported(g, message);
  }
  return gen_ok();
}

}  // namespace

GenStatus write_kept_text(Generator& g, std::string_view text) {
  if (!written_for_another_dialect(g)) {
    g.write(text);
    return gen_ok();
  }
  auto tokens = tokenize_owned(*dialect_settings(g.config().source_dialect).tokenizer_settings, text);
  if (!tokens.ok()) {
    g.write(text);
    return gen_ok();
  }
  return write_kept_tokens(g, text, tokens.value());
}

GenStatus report_kept_statement_target(Generator& g, std::string_view text) {
  if (!written_for_another_dialect(g)) return gen_ok();
  const DialectType source = g.config().source_dialect;
  if (!reports_kept_words(source)) return gen_ok();
  auto tokens = tokenize_owned(*dialect_settings(source).tokenizer_settings, text);
  if (!tokens.ok()) return gen_ok();
  return report_kept_words(g, source, tokens.value());
}

GenStatus write_kept_statement(Generator& g, std::string_view text) {
  if (!written_for_another_dialect(g)) {
    g.write(text);
    return gen_ok();
  }
  const DialectType source = g.config().source_dialect;
  auto tokens = tokenize_owned(*dialect_settings(source).tokenizer_settings, text);
  if (!tokens.ok()) {
    g.write(text);
    return gen_ok();
  }
  if (reports_kept_words(source)) {
    VANTREL_TRY(report_kept_words(g, source, tokens.value()));
  }
  return write_kept_tokens(g, text, tokens.value());
}

}  // namespace varilex

// Parser construction, parse errors and the depth guard.
#include <string>

#include "sql/core/guard.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/support/internal_failure.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {

// The index of the first Eof token (the size when there is none). Every
// parse reads all its tokens here and nearly never finds one: the search
// takes four tokens per step.
std::size_t first_eof(const TokenList& tokens) {
  const Token* const begin = tokens.begin();
  const Token* const end = tokens.end();
  const Token* t = begin;
  constexpr TokenType kEof = TokenType::Eof;
  // A step reads t[0] to t[3], so it runs only while four tokens remain. On a hit, t stays at the
  // start of its group and the single-step loop below finds the exact index; that loop also covers
  // the leftover tail. With 10 tokens and no Eof, two steps cover 0 to 7 and the tail loop tests 8
  // and 9.
  for (; end - t >= 4; t += 4) {
    if (t[0].token_type == kEof || t[1].token_type == kEof || t[2].token_type == kEof || t[3].token_type == kEof)
      [[unlikely]]
      break;
  }
  while (t != end && t->token_type != kEof) ++t;
  return static_cast<std::size_t>(t - begin);
}

// Keeps the tokens before the first Eof, at index `i`, and remembers the
// token after it.
void cut_at_eof(Parser& p, std::size_t i) {
  auto& tokens = p.tokens;
  // An index equal to the size means no Eof was found: the list stays whole and nothing is
  // remembered.
  if (i < tokens.size()) {
    // The token after the Eof must be read before truncate drops it. An Eof in last place has no
    // such token, so the after_eof fields keep their values.
    if (i + 1 < tokens.size()) {
      p.after_eof_type = tokens[i + 1].token_type;
      p.after_eof_span = tokens[i + 1].span;
    }
    tokens.truncate(i);
  }
}

void cut_at_first_eof(Parser& p) { cut_at_eof(p, first_eof(p.tokens)); }

}  // namespace

TokenList convert_parser_tokens(std::vector<OwnedToken> tokens) {
  TokenList out;
  out.reserve(tokens.size());
  for (auto& t : tokens) {
    Token& tok = out.emplace_back(t.token_type);
    tok.span = t.span;
    out.set_owned_text(tok, t.text);
    tok.word = word_of_token(tok.token_type, t.text);
    // A comments entry is made only for a token that has comments. The lists can be moved out
    // because `tokens` was taken by value.
    if (!t.comments.empty() || !t.trailing_comments.empty()) {
      TokenComments& entry = out.comments_entry(tok);
      entry.comments = std::move(t.comments);
      entry.trailing_comments = std::move(t.trailing_comments);
    }
  }
  return out;
}

Parser new_parser(std::vector<OwnedToken> tokens, ParserOptions options) {
  Parser p;
  p.options = std::move(options);
  p.tokens = convert_parser_tokens(std::move(tokens));
  cut_at_first_eof(p);
  // Every constructor here must set a guard, since make_parse_error_owned and
  // enter_depth_guard_refused dereference it without a null test.
  p.guard = std::make_shared<ParserGuardState>();
  return p;
}

Parser new_parser_from_shared_tokens(TokenList tokens, std::shared_ptr<const TokenNestingStats> stats,
                                     ParserOptions options, SharedSource source) {
  Parser p;
  p.tokens = std::move(tokens);
  p.source = std::move(source);
  const std::size_t eof = first_eof(p.tokens);
  ready_shared_parser(p, std::move(stats), std::move(options), eof);
  return p;
}

// Expects p.tokens to be filled already and `first_eof` to be an index into that list, or its size
// when there is no Eof; the tokens are not searched again.
void ready_shared_parser(Parser& p, std::shared_ptr<const TokenNestingStats> stats, ParserOptions options,
                         std::size_t first_eof) {
  p.options = std::move(options);
  cut_at_eof(p, first_eof);
  p.token_stats = std::move(stats);
  p.guard = std::make_shared<ParserGuardState>();
}

ParseResult<Parser> new_nested_parser(const Parser& outer, std::string_view text) {
  // TiDB executable comments: backquoted names, block comments that do not nest.
  TokenizerSettings settings = default_tokenizer_settings();
  settings.identifiers.insert(U'`', U'`');
  settings.nested_comments = false;
  VANTREL_ASSIGN_OR_RETURN(std::vector<OwnedToken> tokens, tokenize_owned(settings, text));
  ParserOptions options;
  // The nested parser adds to the outer parser's depth count, so it has to compare that count with
  // the same limits.
  options.guard_limits = outer.options.guard_limits;
  options.dialect = DialectType::TiDB;
  Parser p = new_parser(std::move(tokens), options);
  // Replaces the fresh guard made by new_parser. Nesting inside the comment then counts on top of
  // the outer depth, and a depth failure in either parser is seen by both.
  p.guard = outer.guard;
  return p;
}

namespace {
void note_list_end_error(const Parser& p) {
  if (p.guard) p.guard->list_end_error = true;
}
}  // namespace

// Past the last token this falls back to that token's span and notes on the guard that the list
// ran out: with 5 tokens and the cursor at 5, it gives token 4's span. An empty list gives a
// default span and no note.
Span current_or_last_span(const Parser& p) {
  if (p.tokens.empty()) return Span{};
  if (p.cursor < p.tokens.size()) return p.tokens[p.cursor].span;
  note_list_end_error(p);
  return p.tokens.back().span;
}

SqlError unsupported_syntax_error(const Parser& p, std::string_view what) {
  std::string msg = "Unsupported syntax: ";
  msg += what;
  return make_parse_error_owned(p, std::move(msg));
}

SqlError depth_error_from(const DepthFailure& f) {
  return guard_error_at(GuardCode::ParserDepthExceeded, f.value, f.limit, f.span);
}

std::optional<SqlError> depth_failure_error(const ParserGuardState& state) {
  if (const DepthFailure* f = state.first_failure()) return depth_error_from(*f);
  return std::nullopt;
}

[[gnu::noinline]] vantrel::Err<SqlError> depth_failure_err(const DepthFailure& failure) {
  return vantrel::make_err(depth_error_from(failure));
}

SqlError make_parse_error_owned(const Parser& p, std::string message) {
  // A recorded depth failure replaces whatever message the caller brought, so the errors that
  // follow from it don't hide the cause.
  if (const DepthFailure* f = p.guard->first_failure()) return depth_error_from(*f);
  Span s = current_or_last_span(p);
  return SqlError::parse(s.line(), s.column(), s.start(), s.end(), std::move(message));
}

SqlError make_parse_error(const Parser& p, std::string_view message) {
  return make_parse_error_owned(p, std::string(message));
}

SqlError unexpected_end_error(const Parser& p) {
  note_list_end_error(p);
  if (p.tokens.empty()) return unexpected_end_error_at_zero();
  const Span& s = p.tokens.back().span;
  // Start and end are both the last token's end offset, an empty range just behind it: a token
  // spanning 10 to 14 gives 14 and 14.
  return SqlError::parse(s.line(), s.column(), s.end(), s.end(), "Unexpected end of input");
}

SqlError unexpected_end_error_at_zero() { return SqlError::parse(0, 0, 0, 0, "Unexpected end of input"); }

[[gnu::noinline]] vantrel::Err<SqlError> unexpected_end_err(const Parser& p) {
  return vantrel::make_err(unexpected_end_error(p));
}

[[gnu::noinline]] vantrel::Err<SqlError> unexpected_end_err_at_zero() {
  return vantrel::make_err(unexpected_end_error_at_zero());
}

ParseResult<DepthGuard> enter_depth_guard_refused(Parser& p, std::uint64_t units) {
  ParserGuardState& g = *p.guard;
  // Once a failure is recorded, every later call returns that same one, whatever the depth is by
  // then.
  if (const DepthFailure* f = g.first_failure()) return vantrel::make_err(depth_error_from(*f));
  std::uint64_t depth = g.depth;
  // An unsigned sum that wraps comes out smaller than `depth` and is pinned to the maximum, so a
  // huge `units` can't slip under the limit.
  std::uint64_t next = depth + units < depth ? UINT64_MAX : depth + units;
  const auto& limit = p.options.guard_limits.max_parser_depth;
  // The limit itself is still allowed: with a limit of 100, going from 99 to 100 passes, while 101
  // is recorded as the failure and leaves g.depth unchanged. Without a limit every request is
  // granted.
  if (!limit || next <= *limit) {
    g.depth += units;
    return DepthGuard(&g, units);
  }
  g.record_failure(DepthFailure{next, *limit, current_or_last_span(p)});
  return vantrel::make_err(depth_error_from(*g.first_failure()));
}

// Rebuilds the text of tokens `from` up to but not including `to`. Source gaps shrink to one
// space, touching tokens stay joined, and a line change becomes one newline plus an indent worked
// out from the token's column.
std::string format_token_context(const TokenList& tokens, std::size_t from, std::size_t to,
                                 char name_quote) {
  std::string out;
  if (to > tokens.size()) to = tokens.size();
  for (std::size_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    std::string_view text = tokens.text(t);
    const Token* prev = i > from ? &tokens[i - 1] : nullptr;
    if (prev && t.span.line() > prev->span.line()) {
      out += '\n';
      std::uint64_t width = 0;
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes.
      for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++width;
      // Column 10 and width 4 give k = 6 and so 5 spaces. A text wider than its column gives 0
      // instead of wrapping around.
      std::uint64_t k = t.span.column() > width ? t.span.column() - width : 0;
      // A string's text lacks its two quotes, so they are taken off here: k = 6 becomes 4, which
      // indents by 3.
      if (t.token_type == TokenType::String) k = k > 2 ? k - 2 : 0;
      if (k >= 2) out.append(k - 1, ' ');
    } else if (!out.empty() && prev && t.span.start() > prev->span.end()) {
      out += ' ';
    }
    std::string written;
    // An empty result falls through to the branches below, which write the token from its stored
    // text. With a zero `name_quote`, quoted names come out bare.
    if (is_prefixed_string_token(t.token_type)) written = written_string_token(tokens, t);
    if (!written.empty())
      out += written;
    else if (t.token_type == TokenType::String)
      append_quoted(out, text, '\'');
    else if (name_quote && t.token_type == TokenType::QuotedIdentifier)
      append_quoted(out, text, name_quote);
    else
      out += text;
  }
  return out;
}

}  // namespace varilex

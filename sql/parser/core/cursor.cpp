// Token cursor and expectations: taking tokens, demanding a kind, splitting
// ">>" for nested angle brackets, and slicing the source text.
#include <algorithm>
#include <string>

#include "sql/parser/core/parser.h"
#include "sql/support/internal_failure.h"

namespace varilex {

OwnedToken owned_token(const Parser& p, const Token& t) {
  // Built in place (the text copied once); the comment lists, empty on
  // nearly every token, are copied only when the token has an entry.
  OwnedToken o(t.token_type, t.span, token_text(p, t));
  if (t.comment_entry != 0) [[unlikely]] {
    o.comments = token_comments(p, t);
    o.trailing_comments = token_trailing_comments(p, t);
  }
  return o;
}

ParseResult<OwnedToken> advance_token(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  const Token& t = p.tokens[p.cursor++];
  return owned_token(p, t);
}

ParseResult<std::string> advance_token_text(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  return std::string(token_text(p, p.tokens[p.cursor++]));
}

const Token& current_token_or_last(const Parser& p) {
  if (p.tokens.empty()) vantrel::internal_failure("Token list should not be empty");
  return p.cursor < p.tokens.size() ? p.tokens[p.cursor] : p.tokens.back();
}

std::string_view current_token_text(const Parser& p) { return token_text(p, current_token_or_last(p)); }

const Token& previous_token(const Parser& p) {
  if (p.cursor == 0 || p.cursor > p.tokens.size()) vantrel::internal_failure("previous token out of range");
  return p.tokens[p.cursor - 1];
}

const CommentList parser_detail::kNoTrailingComments;

namespace {

// Notes `held`, the comments after (bit 1) or before (bit 2) a token with a
// comment entry, as taken when there are any.
const CommentList& noted_taken(const Parser& p, const Token& t, const CommentList& held, std::uint8_t bit) {
  if (!held.empty()) {
    const std::size_t at = t.comment_entry - 1;
    if (at >= p.trailing_taken.size()) p.trailing_taken.resize(at + 1);
    if (p.taken_journal) p.taken_journal->emplace_back(at, p.trailing_taken[at]);
    p.trailing_taken[at] |= bit;
  }
  return held;
}

}  // namespace

const CommentList& taken_trailing_comments(const Parser& p, const Token& t) {
  return noted_taken(p, t, p.tokens.trailing_comments(t), 1);
}

const CommentList& taken_leading_comments(const Parser& p, const Token& t) {
  return noted_taken(p, t, p.tokens.comments(t), 2);
}

bool parser_detail::leading_taken_before(const Parser& p, const Token& t) {
  const std::size_t at = t.comment_entry - 1;
  return at < p.trailing_taken.size() && (p.trailing_taken[at] & 2) != 0;
}

bool parser_detail::trailing_taken_before(const Parser& p, const Token& t) {
  const std::size_t at = t.comment_entry - 1;
  return at < p.trailing_taken.size() && (p.trailing_taken[at] & 1) != 0;
}

void take_comments_between(const Parser& p, std::size_t from, std::size_t to) {
  if (p.tokens.comment_entry_count() == 0 || from >= to) [[likely]]
    return;
  const std::vector<std::uint32_t>& at = p.tokens.commented_positions();
  for (auto it = std::lower_bound(at.begin(), at.end(), from); it != at.end() && *it <= to; ++it) {
    if (*it >= p.tokens.size()) break;
    const Token& t = p.tokens[*it];
    if (t.comment_entry == 0) continue;
    if (*it < to) taken_trailing_comments(p, t);
    if (*it > from) taken_leading_comments(p, t);
  }
}

ParseStatus expect_kind_missing(Parser& p, TokenType expected) {
  auto t = expect_token(p, expected);
  if (!t.ok()) return std::move(t).take_error();
  return vantrel::ok_unit();
}

ParseResult<OwnedToken> expect_token(Parser& p, TokenType expected) {
  if (p.check(expected)) return advance_token(p);
  if (p.is(DialectType::ClickHouse) && expected == TokenType::RParen && p.at_end()) {
    OwnedToken t;
    t.text = ")";
    t.token_type = TokenType::RParen;
    return t;
  }
  bool end = p.at_end();
  std::string msg = "Expected ";
  msg += token_type_name(expected);
  msg += ", got ";
  msg += end ? std::string_view("end of input") : token_type_name(p.tokens[p.cursor].token_type);
  msg += " ('";
  if (!end) msg += token_text(p, p.tokens[p.cursor]);
  msg += "') near [";
  std::size_t from = p.cursor >= 3 ? p.cursor - 3 : 0;
  std::size_t to = std::min(p.cursor + 4, p.tokens.size());
  if (from > to) from = to;
  std::string context = format_token_context(p.tokens, from, to);
  std::replace(context.begin(), context.end(), '\n', ' ');
  msg += context;
  msg += ']';
  return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
}

// The ">" that closes a type's arguments: no reader of a type keeps
// comments, so those around it are left untaken for the reader of what
// holds the type, or else the statement, to keep.
ParseResult<OwnedToken> expect_gt(Parser& p) {
  if (p.check(TokenType::Gt)) {
    const Token& t = p.tokens[p.cursor++];
    return OwnedToken(t.token_type, t.span, token_text(p, t));
  }
  if (p.check(TokenType::GtGt)) {
    if (!p.failed_if_positions.empty()) p.failed_if_positions.clear();
    if (!p.if_outcomes.empty()) p.if_outcomes.clear();
    Token& old = p.tokens[p.cursor];
    OwnedToken first;
    first.text = ">";
    const Span& s = old.span;
    first.span = Span{s.start(), s.start() + 1, s.line(), s.column(), s.unit()};
    first.token_type = TokenType::Gt;
    Token second;
    p.tokens.set_owned_text(second, ">");
    second.span = Span{s.start() + 1, s.end(), s.line(), s.column() + 1, s.unit()};
    second.token_type = TokenType::Gt;
    // The second ">" keeps the comments around both.
    second.comment_entry = old.comment_entry;
    old = std::move(second);
    return first;
  }
  std::string msg = "Expected Gt, got ";
  msg += p.at_end() ? std::string_view("end of input") : token_type_name(p.tokens[p.cursor].token_type);
  return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
}

std::string source_text_slice(const SharedSource& source, std::uint64_t start, std::uint64_t end,
                              OffsetUnit unit) {
  if (!source) return {};
  std::string_view text = source.view();
  if (unit == OffsetUnit::Byte) {
    if (start <= end && end <= text.size()) return std::string(text.substr(start, end - start));
    return {};
  }
  if (end <= start) return {};
  // Character offsets: convert both ends on character boundaries (through
  // the text's own index: slices are taken all along a parse).
  const std::uint64_t b0 = source.byte_offset_of_char(start);
  const std::uint64_t b1 = source.byte_offset_of_char(end);
  if (b1 <= b0) return {};
  return std::string(text.substr(b0, b1 - b0));
}

}  // namespace varilex

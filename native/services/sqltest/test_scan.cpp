/*
 * Provides the lexical steps for reading SQL test text: skipping whitespace and comments, matching
 * keywords, reading identifiers and finding closing parentheses. The functions take a byte offset
 * and mostly return the next one, so a caller chains them from left to right. Searches ask
 * scan_non_code_end at each step whether a quoted string or comment begins, which keeps words
 * inside them from matching. Unclosed text becomes an error worded by sql_test_scan_error, while
 * something merely not found is an ordinary empty or false result.
 */
#include "native/services/sqltest/test_scan.h"

#include <algorithm>

#include "native/services/text_scan/paren_scan.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace vantrel::sqltest {

using text_scan::NonCodeSpan;
using text_scan::scan_non_code_end;

// The searches and the parenthesis matcher share this one set, so they agree on what counts as
// quoted text or a comment.
const text_scan::ScanFlags& test_file_scan_flags() {
  static const text_scan::ScanFlags flags{true, false, false, true, false};
  return flags;
}

// The subject is left out for a block comment, whose message speaks of the whole test.
std::string sql_test_scan_error(ScanFailure kind, std::string_view subject) {
  switch (kind) {
    case ScanFailure::BlockComment:
      return "SQL test contains an unclosed block comment";
    case ScanFailure::QuotedText:
      return std::string(subject) + " contains an unclosed quoted string";
    case ScanFailure::Parenthesis:
      return std::string(subject) + " contains an unclosed parenthesis";
  }
  return {};
}

std::string unterminated_message(text_scan::UnterminatedKind kind) {
  return sql_test_scan_error(kind == text_scan::UnterminatedKind::BlockComment ? ScanFailure::BlockComment
                                                                               : ScanFailure::QuotedText);
}

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx. For the two bytes C3 A9 of one
// character, A9 masked with C0 gives 80, so the second byte is no boundary; the end of the text is
// one.
bool is_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

bool is_identifier_code_point(char32_t c) {
  if (c < 0x80)
    return c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return varilex::unicode::is_alphanumeric_above_ascii(c);
}

// Stricter than is_identifier_code_point: digits and `$` may continue a name but not start it, so
// `a$1` is one identifier and `1a` is none.
bool is_identifier_start(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return varilex::unicode::is_alphabetic_above_ascii(c);
}

// The start of the character that ends just before `pos`.
std::size_t previous_char_start(std::string_view text, std::size_t pos) {
  // Requires pos > 0, or the subtraction wraps. The walk covers at most four bytes, the longest
  // UTF-8 sequence, so malformed text cannot send it far back.
  std::size_t p = pos - 1;
  while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80 && pos - p < 4) --p;
  return p;
}

std::size_t next_char(std::string_view text, std::size_t pos) {
  char32_t c = 0;
  return varilex::unicode::utf8_step(text, pos, c);
}

}  // namespace

bool is_identifier_char_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  char32_t c = 0;
  varilex::unicode::utf8_step(text, pos, c);
  return is_identifier_code_point(c);
}

std::size_t skip_sql_whitespace(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    char32_t c = 0;
    std::size_t next = varilex::unicode::utf8_step(text, pos, c);
    if (!utf8::is_white_space(c)) break;
    pos = next;
  }
  return pos;
}

// Loops because whitespace and comments may alternate. It needs pos <= text.size(), since the
// remaining length is computed unsigned.
ScanResult<std::size_t> skip_space_and_comments(std::string_view text, std::size_t pos) {
  for (;;) {
    pos = skip_sql_whitespace(text, pos);
    if (text.size() - pos < 2) return pos;
    if (text[pos] == '/' && text[pos + 1] == '*') {
      std::size_t close = text.find("*/", pos + 2);
      if (close == std::string_view::npos) return make_err(sql_test_scan_error(ScanFailure::BlockComment));
      pos = close + 2;
      continue;
    }
    if (text[pos] == '-' && text[pos + 1] == '-') {
      std::size_t nl = text.find('\n', pos + 2);
      // A line comment without a newline runs to the end of the text and is no error.
      pos = nl == std::string_view::npos ? text.size() : nl + 1;
      continue;
    }
    return pos;
  }
}

// Letter case is folded in the text only, so keyword must be given in upper case. The word must
// stand alone: FROM matches in `a FROM b` but not in `FROM_x` or `xFROM`. end is written only on
// success.
bool keyword_at(std::string_view text, std::size_t pos, std::string_view keyword, std::size_t* end) {
  if (pos > text.size() || text.size() - pos < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  std::size_t after = pos + keyword.size();
  if (!is_boundary(text, pos) || !is_boundary(text, after)) return false;
  if (after < text.size() && is_identifier_char_at(text, after)) return false;
  if (pos > 0 && is_identifier_char_at(text, previous_char_start(text, pos))) return false;
  if (end) *end = after;
  return true;
}

// For the text `"a""b" x` at 0 the name is `a"b` and the end is 6, one past the closing quote.
// Unquoted names keep their spelling, and folding case is up to the caller. An unclosed quoted
// name gives nullopt, not an error.
std::optional<SqlIdentifier> read_sql_identifier(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !is_boundary(text, pos)) return std::nullopt;
  char q = text[pos];
  if (q == '"' || q == '`') {
    std::string name;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
      if (text[i] != q) {
        name.push_back(text[i]);
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == q) {
        name.push_back(q);
        ++i;
        continue;
      }
      return SqlIdentifier{std::move(name), i + 1, true};
    }
    return std::nullopt;
  }
  char32_t c = 0;
  std::size_t i = varilex::unicode::utf8_step(text, pos, c);
  if (!is_identifier_start(c)) return std::nullopt;
  while (i < text.size()) {
    std::size_t next = varilex::unicode::utf8_step(text, i, c);
    if (!is_identifier_code_point(c)) break;
    i = next;
  }
  return SqlIdentifier{std::string(text.substr(pos, i - pos)), i, false};
}

namespace {

ScanResult<std::optional<std::size_t>> find_keyword_at_depth(std::string_view text, std::size_t pos,
                                                             std::string_view keyword, bool top_level) {
  // Depth counts from the starting position, not from the start of the text. It is signed, so
  // leaving an enclosing parenthesis makes it negative and the rest no longer counts as top level.
  long depth = 0;
  while (pos < text.size()) {
    NonCodeSpan span = scan_non_code_end(text, pos, test_file_scan_flags());
    if (span.tag == NonCodeSpan::Tag::Unterminated) return make_err(unterminated_message(span.unterminated));
    if (span.tag == NonCodeSpan::Tag::Ends) {
      pos = span.end;
      continue;
    }
    if (text[pos] == '(') ++depth;
    if (text[pos] == ')') --depth;
    if ((!top_level || depth == 0) && keyword_at(text, pos, keyword)) return std::optional<std::size_t>(pos);
    pos = next_char(text, pos);
  }
  return std::optional<std::size_t>();
}

}  // namespace

// In `(SELECT 1 FROM a) FROM b`, searching FROM from 0 gives 10 here and 18 with
// find_top_level_keyword.
ScanResult<std::optional<std::size_t>> find_keyword(std::string_view text, std::size_t pos, std::string_view keyword) {
  return find_keyword_at_depth(text, pos, keyword, false);
}

ScanResult<std::optional<std::size_t>> find_top_level_keyword(std::string_view text, std::size_t pos,
                                                              std::string_view keyword) {
  return find_keyword_at_depth(text, pos, keyword, true);
}

// Scans forward from the start, because going backwards could not tell whether a character lies
// inside a string or comment. Quoted text is skipped as well: for `a, 'b'` the result is the
// comma. It is empty when no code precedes end.
ScanResult<std::optional<char>> last_significant_char_before(std::string_view text, std::size_t end) {
  std::optional<char> last;
  std::size_t pos = 0;
  end = std::min(end, text.size());
  while (pos < end) {
    NonCodeSpan span = scan_non_code_end(text, pos, test_file_scan_flags());
    if (span.tag == NonCodeSpan::Tag::Unterminated) return make_err(unterminated_message(span.unterminated));
    if (span.tag == NonCodeSpan::Tag::Ends) {
      pos = span.end;
      continue;
    }
    char c = text[pos];
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') last = c;
    pos = next_char(text, pos);
  }
  return last;
}

// The result is the offset of the closing parenthesis itself, so callers continue at one past it.
ScanResult<std::size_t> balanced_close(std::string_view text, std::size_t open, std::string_view subject) {
  text_scan::ClosingParen close = text_scan::find_closing_paren(text, open, test_file_scan_flags());
  if (close.tag == text_scan::ClosingParen::Tag::Found) return close.pos;
  if (close.tag == text_scan::ClosingParen::Tag::Unterminated) return make_err(unterminated_message(close.unterminated));
  return make_err(sql_test_scan_error(ScanFailure::Parenthesis, subject));
}

// True for `select * from __EMPTY_FIXTURE ( )`, with comments allowed between the tokens. The last
// test demands the end of the text, so a trailing semicolon gives false. An unclosed block comment
// met on the way is an error.
ScanResult<bool> is_empty_fixture_query(std::string_view text) {
  VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(text, 0));
  std::size_t end = 0;
  if (!keyword_at(text, pos, "SELECT", &end)) return false;
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, end));
  if (pos >= text.size() || text[pos] != '*') return false;
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, pos + 1));
  if (!keyword_at(text, pos, "FROM", &end)) return false;
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, end));
  auto name = read_sql_identifier(text, pos);
  if (!name) return false;
  std::string_view want = "__empty_fixture";
  if (name->name.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    char c = name->name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, name->end));
  if (pos >= text.size() || text[pos] != '(') return false;
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, pos + 1));
  if (pos >= text.size() || text[pos] != ')') return false;
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(text, pos + 1));
  return pos == text.size();
}

// A bare prefix such as `__ref__` names no target and is not a mock reference. A scan error in sql
// is not passed on; it counts as not being an empty fixture.
ReferenceNameClass classify_reference_name(std::string_view name, std::string_view sql) {
  ReferenceNameClass out;
  for (std::string_view prefix : {"__ref__", "__source__", "__seed__", "__dbt_ref__", "__table_fn__"})
    if (name.starts_with(prefix) && name.size() > prefix.size()) out.mock_reference = true;
  auto empty = is_empty_fixture_query(sql);
  out.empty_fixture = empty.ok() && empty.value();
  return out;
}

}  // namespace vantrel::sqltest

// The formatter's stages, seen only inside this folder. Texts travel as
// Unicode scalar values so that token spans (character positions) index them
// directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/support/ascii.h"
#include "sql/support/result.h"
#include "sql/tokens/token.h"

namespace vantrel::format {

using varilex::OwnedToken;
using varilex::TokenType;
using Chars = std::u32string;
using Tokens = std::span<const OwnedToken>;

// Token ranges (first, last inclusive) of text the parser kept as written:
// the formatter leaves them byte for byte as the author wrote them.
struct KeptRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
using KeptRanges = std::vector<KeptRange>;

Chars to_chars(std::string_view text);
std::string to_utf8(std::u32string_view chars);
using ascii::iequals;
inline std::string ascii_upper(std::string_view text) { return ascii::upper(text); }
bool has_line_feed(std::u32string_view text);
bool holds_line_feed(std::string_view text);
// The byte where character c starts; the text's length when c is its count.
Result<std::size_t, std::string> char_offset_to_byte_offset(std::string_view text, std::uint64_t c);
// Non-empty, and every character a Unicode letter or digit or "_".
bool is_word_text(std::string_view text);

// One comment between tokens; positions in characters, end exclusive.
struct SourceComment {
  std::string text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool is_line = false;
  bool own_line = false;
};

std::vector<SourceComment> collect_gap_comments(const Chars& text, Tokens tokens);
std::vector<SourceComment> comments_in_gap(const Chars& text, std::uint64_t from, std::uint64_t to);
// Per comment: its text and the index of the token after it.
std::vector<std::pair<std::string, std::size_t>> comments_with_next_token(const Chars& text, Tokens tokens);
// Comment characters become blanks, CR and LF stay: positions do not move.
Chars blank_comments(const Chars& text, const std::vector<SourceComment>& comments);

// Per token: a word the dialect treats as a keyword where a name could stand.
std::vector<bool> dialect_keyword_flags(const std::vector<std::string>& texts, const std::vector<bool>& qualified,
                                        Tokens tokens, const varilex::Dialect& dialect);
// Per token its text, upper-cased where the dialect treats it as a keyword.
Result<std::vector<std::string>, std::string> tokenize_with_token_context(const Chars& text, Tokens tokens,
                                                                          const varilex::Dialect& dialect);

bool is_string_literal(TokenType type);
// Whether tokens i - 1 and i are string literals with a line feed between them.
bool string_literal_line_break(Tokens tokens, const Chars& text, std::size_t i);
std::set<std::size_t> adjacent_string_literal_breaks(const Chars& text, Tokens tokens);

struct LayoutToken {
  std::string text;
  std::string key;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool is_dialect_keyword = false;
  bool is_plain_word = false;
  bool is_keyword_typed = false;
};

Result<std::vector<LayoutToken>, std::string> build_layout_tokens(const Chars& text, Tokens tokens,
                                                                  const varilex::Dialect* dialect);

struct KeywordCaseChange {
  std::string text;
  bool keyword_typed = false;
};
using KeywordCaseChanges = std::map<std::size_t, KeywordCaseChange>;

struct LaidOut {
  std::string text;
  KeywordCaseChanges case_changes;
};

// The authored tokens and comments written with the candidate's whitespace;
// the kept ranges are written exactly as authored, comments included.
Result<LaidOut, std::string> layout_authored_tokens(const Chars& authored, Tokens tokens,
                                                    const std::vector<SourceComment>& comments,
                                                    std::string_view candidate, const varilex::Dialect& dialect,
                                                    const KeptRanges& kept);

// Succeeds when `formatted` differs from `authored` in layout only.
Result<bool, std::string> verify_format_preserves_tokens(std::string_view authored, std::string_view formatted,
                                                         const varilex::Dialect& dialect,
                                                         const KeywordCaseChanges& changes);

}  // namespace vantrel::format

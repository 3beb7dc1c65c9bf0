/*
 * Cuts the text of each token out of its SQL source and derives per-token facts from it. The
 * vectors run parallel to the token list: the texts come first, the qualifier flags are read from
 * them, and the keyword flags need both. Spans count characters while std::string counts bytes, so
 * the source is either decoded to UTF-32 before slicing or read through a character-to-byte table.
 * No state is kept between calls.
 */
#include "native/services/text_scan/token_texts.h"

#include "sql/dialects/reserved_words.h"
#include "sql/support/ascii.h"
#include "sql/tokens/unicode.h"

namespace vantrel::text_scan {

namespace {

bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

bool is_plain_identifier(std::string_view text) {
  if (text.empty() || !is_identifier_start(text[0])) return false;
  for (char c : text.substr(1))
    if (!is_identifier_start(c) && !(c >= '0' && c <= '9') && c != '$') return false;
  return true;
}

Result<std::vector<std::string>, std::string> token_source_texts(std::u32string_view sql, TokenSpan tokens) {
  std::vector<std::string> out;
  out.reserve(tokens.size());
  for (const varilex::OwnedToken& t : tokens) {
    // Together these give start <= end <= size, so the length below cannot wrap around and substr
    // cannot throw.
    if (t.span.end() < t.span.start() || t.span.end() > sql.size())
      return make_err(std::string("SQL tokenizer returned an invalid token span"));
    std::string text;
    for (char32_t c : sql.substr(t.span.start(), t.span.end() - t.span.start())) varilex::unicode::append_utf8(text, c);
    out.push_back(std::move(text));
  }
  return out;
}

Result<std::vector<std::string>, std::string> token_source_texts(std::string_view sql, TokenSpan tokens) {
  std::vector<char32_t> chars;
  varilex::unicode::decode_utf8(sql, chars);
  return token_source_texts(std::u32string_view(chars.data(), chars.size()), tokens);
}

std::vector<bool> follows_qualifier_flags(const std::vector<std::string>& texts) {
  std::vector<bool> out(texts.size(), false);
  // The first token has no predecessor and stays false; the texts a . b give false, false, true.
  for (std::size_t i = 1; i < texts.size(); ++i) {
    const std::string& p = texts[i - 1];
    out[i] = p == "." || p == ":" || p == "@" || p == "$" || p == "AS";
  }
  return out;
}

bool is_dialect_reserved_word(varilex::DialectType dialect, std::string_view word) {
  varilex::ReservedWordSet set = varilex::reserved_word_set_for(dialect);
  if (set == varilex::ReservedWordSet::None) set = varilex::ReservedWordSet::Default;
  return varilex::is_reserved_word_in(set, word);
}

std::vector<bool> keyword_token_flags(const std::vector<std::string>& texts, const std::vector<bool>& qualified,
                                      varilex::DialectType dialect, const CallKeywordTest& call_keyword) {
  std::vector<bool> out(texts.size(), false);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Tokens past the end of a shorter `qualified` count as unqualified.
    if ((i < qualified.size() && qualified[i]) || !is_plain_identifier(texts[i])) continue;
    // The callback runs only for a word that is not reserved and stands before "(", so it must not
    // be empty: calling an empty std::function throws.
    out[i] = is_dialect_reserved_word(dialect, texts[i]) ||
             (i + 1 < texts.size() && texts[i + 1] == "(" && call_keyword(i, texts[i]));
  }
  return out;
}

std::string lowercase_token_text(TokenSpan tokens, std::size_t i) { return ascii::lower(tokens[i].text); }

std::optional<varilex::Span> final_keyword_token_span(TokenSpan tokens, std::size_t index, bool want_non_final) {
  const varilex::OwnedToken& t = tokens[index];
  // Equal flags mean the wrong kind of token: FINAL when others are wanted, or another when FINAL
  // is.
  if (ascii::iequals(t.text, "final") == want_non_final) return std::nullopt;
  return t.span;
}

std::vector<std::size_t> char_byte_offsets(std::string_view text) {
  std::vector<std::size_t> out;
  out.reserve(text.size() + 1);
  // Continuation bytes have the top bits 10, so skipping them leaves one offset per character:
  // "aéb" gives 0, 1, 3, 4.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(text.size());
  return out;
}

std::optional<std::string> authored_value_text(std::string_view text, std::span<const std::size_t> offsets,
                                               const SpannedValue& v) {
  if (!v.span) return v.quoted ? std::nullopt : std::optional<std::string>(std::string(v.value));
  auto [start, end] = *v.span;
  // The table's last entry is the end of the text, so an exclusive end equal to the character
  // count is still a valid index.
  if (start >= offsets.size() || end >= offsets.size() || end < start) return std::nullopt;
  std::size_t from = offsets[start], to = offsets[end];
  if (from > to || to > text.size()) return std::nullopt;
  std::string_view slice = text.substr(from, to - from);
  if (v.quoted) {
    // The table has one entry more than there are characters. A value of three characters needs a
    // span of at least five; a longer one is accepted, as escaped quotes add characters.
    std::size_t value_chars = char_byte_offsets(v.value).size() - 1;
    if (end - start < value_chars + 2) return std::nullopt;
  } else if (slice != v.value) {
    return std::nullopt;
  }
  return std::string(slice);
}

std::vector<std::uint32_t> token_bracket_depths(TokenSpan tokens) {
  std::vector<std::uint32_t> out(tokens.size());
  std::uint32_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Stored before the token itself is counted, so ( a ) gives 0, 1, 1. The three bracket kinds
    // share one counter and are not matched with each other.
    out[i] = depth;
    switch (tokens[i].token_type) {
      case varilex::TokenType::LParen:
      case varilex::TokenType::LBracket:
      case varilex::TokenType::LBrace:
        ++depth;
        break;
      case varilex::TokenType::RParen:
      case varilex::TokenType::RBracket:
      case varilex::TokenType::RBrace:
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace vantrel::text_scan

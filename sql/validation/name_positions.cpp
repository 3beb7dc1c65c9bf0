/*
 * Finds where a name stands in SQL text by splitting the text into characters that remember their
 * byte offsets, so searches can run on bytes and answers be given in characters. A name made of
 * word characters is looked up in an index built once per text; any other name is searched for
 * directly, with its neighbours tested as word boundaries. Both routes answer only for a single
 * occurrence. Whole-word tests at a byte position and the ranking of candidates stand apart and
 * share no state with the index.
 */
#include "sql/validation/name_positions.h"

#include <algorithm>

#include "sql/tokens/unicode.h"

namespace varilex::validation {

namespace {

bool ascii_word(char32_t c) noexcept {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters from U+00AA and numbers from U+00B2 count beyond ASCII.
bool word_char(char32_t c) noexcept { return c < 0x80 ? ascii_word(c) : unicode::is_alphanumeric_above_ascii(c); }

// The characters of `text` with their byte offsets.
struct Decoded {
  std::vector<char32_t> chars;
  std::vector<std::size_t> bytes;  // one per character, then the text's size
};

// The closing offset lets a range end at the last character without a special case: "é=" gives two
// characters and the offsets 0, 2, 3.
Decoded decode(std::string_view text) {
  Decoded d;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t next = unicode::utf8_step(text, i, c);
    d.chars.push_back(c);
    d.bytes.push_back(i);
    // Moves at least one byte even if the decoder does not advance, so the loop ends on malformed
    // input.
    i = next > i ? next : i + 1;
  }
  d.bytes.push_back(text.size());
  return d;
}

// Relies on the offsets ascending. In "é=" byte 2 maps to character 1; the text's size maps to the
// character count.
std::size_t char_index(const Decoded& d, std::size_t byte) {
  return static_cast<std::size_t>(std::lower_bound(d.bytes.begin(), d.bytes.end(), byte) - d.bytes.begin());
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const std::unordered_map<std::string, WordPositions::Word>& WordPositions::words() const {
  // Callers on several threads may share one const object; the index is built by one of them while
  // the others wait.
  std::call_once(built_, [&] {
    const Decoded d = decode(sql_);
    for (std::size_t i = 0; i < d.chars.size();) {
      if (!word_char(d.chars[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < d.chars.size() && word_char(d.chars[end])) ++end;
      std::string word = sql_.substr(d.bytes[i], d.bytes[end] - d.bytes[i]);
      // A repeat keeps the first offset and clears `once`. In "a.id = b.id", id stays at 2 but no
      // longer counts as unique.
      auto [it, fresh] = words_.try_emplace(std::move(word), Word{i, true});
      if (!fresh) it->second.once = false;
      i = end;
    }
  });
  return words_;
}

std::optional<std::uint64_t> unique_word_position(const WordPositions& positions, std::string_view name) {
  const Decoded wanted = decode(name);
  // The empty name is excluded by hand, since all_of holds for an empty range.
  if (!name.empty() && std::all_of(wanted.chars.begin(), wanted.chars.end(), word_char)) {
    const auto& words = positions.words();
    const auto it = words.find(std::string(name));
    if (it == words.end() || !it->second.once) return std::nullopt;
    return it->second.offset;
  }
  const std::string& sql = positions.sql();
  const Decoded text = decode(sql);
  std::optional<std::uint64_t> found;
  std::size_t count = 0;
  for (std::size_t from = 0; from <= sql.size();) {
    const std::size_t at = sql.find(name, from);
    if (at == std::string::npos) break;
    const std::size_t first = char_index(text, at), after = char_index(text, at + name.size());
    // The text's start and end count as boundaries, so order-id is found in "x.order-id" but not
    // in "reorder-id".
    const bool starts = first == 0 || !word_char(text.chars[first - 1]);
    const bool ends = after >= text.chars.size() || !word_char(text.chars[after]);
    if (starts && ends) {
      ++count;
      found = first;
    }
    // Matches do not overlap; an empty name steps one character.
    from = name.empty() ? (first < text.chars.size() ? text.bytes[first + 1] : sql.size() + 1) : at + name.size();
  }
  if (count != 1) return std::nullopt;
  return found;
}

// Works on bytes, so a byte of a non-ASCII letter counts as a boundary here, unlike in the word
// index: "id" at 0 in "idé" stands alone.
bool is_whole_word_at(std::string_view text, std::size_t name_length, std::size_t byte_position) noexcept {
  if (byte_position > 0 && byte_position <= text.size() && ascii_word(static_cast<unsigned char>(text[byte_position - 1])))
    return false;
  const std::size_t after = byte_position + name_length;
  if (after < text.size() && ascii_word(static_cast<unsigned char>(text[after]))) return false;
  return true;
}

// Only the candidate is lower-cased, so an exact wanted text must already be in lower case to
// match. Typed names are compared as written, and a matching family with neither name nor flag
// ranks no better than a mismatch.
std::uint8_t identifier_matches(const WantedIdentifier& wanted, const MatchCandidate& candidate,
                                TypeFamilyFn type_family) {
  if (const auto* exact = std::get_if<ExactName>(&wanted)) {
    std::string lower = candidate.text;
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    return lower == exact->text ? 0 : 3;
  }
  const auto& typed = std::get<TypedName>(wanted);
  if (type_family(candidate.text) != typed.family) return 3;
  const bool named = std::find(candidate.names.begin(), candidate.names.end(), typed.name) != candidate.names.end();
  if (named) return candidate.flag ? 0 : 1;
  return candidate.flag ? 2 : 3;
}

}  // namespace varilex::validation

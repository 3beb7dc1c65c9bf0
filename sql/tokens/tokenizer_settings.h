// TokenizerSettings: the record through which a dialect steers the
// tokenizer. Every dialect's record starts as default_tokenizer_settings()
// and is changed by the dialect's builder before it is shared read-only.
#pragma once

#include <array>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/tokens/token_type.h"
#include "sql/tokens/word_id.h"

namespace varilex {

// Upper-case word -> keyword kind. An open-addressing table: the scanner
// looks up every word, so a lookup is one hash of the key and one compare.
class KeywordMap {
 public:
  // Words longer than this are never looked up.
  static constexpr std::size_t kMaxKeywordLength = 128;

  KeywordMap() = default;
  explicit KeywordMap(std::size_t room) { reserve(room); }

  void reserve(std::size_t room);
  // Inserts the pair, or replaces the kind of an existing key.
  void insert(std::string_view key, TokenType type);
  // Removes a key; false when it was absent.
  bool erase(std::string_view key);
  void clear();

  // Exact lookup.
  const TokenType* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Lookup of a word as written: ASCII a-z compare as A-Z, other bytes as
  // they are; words longer than kMaxKeywordLength are never found.
  const TokenType* find_word(std::string_view word) const {
    if (word.size() > longest_) return nullptr;
    if (word.empty() || word.size() > kPackedLength) return find_long_word(word);
    unsigned char buf[16] = {};
    for (std::size_t i = 0; i < word.size(); ++i) {
      auto c = static_cast<unsigned char>(word[i]);
      buf[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
    }
    std::uint64_t w0, w1;
    std::memcpy(&w0, buf, 8);
    std::memcpy(&w1, buf + 8, 8);
    return find_packed(w0, w1, static_cast<std::uint32_t>(word.size()));
  }

  // The kind of a word that is a Word: its key's kind, or Var when it is no
  // key. The scanner classifies a word once, by its Word, and probes the map
  // itself only for a word that is no Word while keys_beyond_words().
  TokenType kind_of_word(Word word) const { return by_word_[static_cast<std::size_t>(word)]; }
  bool keys_beyond_words() const { return keys_beyond_words_ != 0; }
  // kind_of_word as a table, for the scanner to hold for a run; valid while
  // the map is unchanged.
  const TokenType* word_kinds() const { return by_word_.data(); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Entries in insertion order (an erase moves the last entry into the gap).
  const std::vector<std::pair<std::string, TokenType>>& entries() const { return entries_; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;  // index + 1; 0 = empty
  };
  // Keys of 1 to 16 bytes, packed into two words: a lookup is a hash of the
  // two words and a compare of them, with no indirection.
  static constexpr std::size_t kPackedLength = 16;
  struct PackedSlot {
    std::uint64_t w0 = 0;
    std::uint64_t w1 = 0;
    std::uint32_t len = 0;  // 0 = empty
    TokenType type{};
  };
  static std::uint64_t hash_key(std::string_view key);
  // One multiply; the slot is taken from the high bits, which every byte of
  // the key reaches.
  static std::uint64_t hash_packed(std::uint64_t w0, std::uint64_t w1, std::uint64_t len) {
    return (w0 + w1 * 0xC2B2AE3D27D4EB4Full + len) * 0x9E3779B97F4A7C15ull;
  }
  const TokenType* find_packed(std::uint64_t w0, std::uint64_t w1, std::uint32_t len) const {
    if (packed_.empty()) return nullptr;
    return probe_packed(w0, w1, len);
  }
  // packed_ must not be empty.
  const TokenType* probe_packed(std::uint64_t w0, std::uint64_t w1, std::uint32_t len) const {
    const PackedSlot* slots = packed_.data();
    std::size_t mask = packed_mask_;
    for (std::size_t s = hash_packed(w0, w1, len) >> packed_shift_;; s = (s + 1) & mask) {
      const PackedSlot& p = slots[s];
      if (p.w0 == w0 && p.w1 == w1 && p.len == len) return &p.type;
      if (p.len == 0) return nullptr;
    }
  }
  const TokenType* find_long_word(std::string_view word) const;

 public:
  // find_word for an ASCII word at `word` (`len` bytes) inside a buffer that
  // ends at `buffer_end`: reads up to 16 bytes at once and upper-cases them
  // eight at a time.
  const TokenType* find_ascii_word(const char* word, std::size_t len, const char* buffer_end) const {
    // Identifiers longer than every keyword are common and never match.
    if (len > longest_) return nullptr;
    if (len == 0 || len > kPackedLength) return find_long_word(std::string_view(word, len));
    std::uint64_t w0 = 0, w1 = 0;
    if (buffer_end - word >= 16) {
      std::memcpy(&w0, word, 8);
      std::memcpy(&w1, word + 8, 8);
    } else {
      unsigned char buf[16] = {};
      std::memcpy(buf, word, len);
      std::memcpy(&w0, buf, 8);
      std::memcpy(&w1, buf + 8, 8);
    }
    // Most words fit in the first eight bytes: the second is then zero.
    if (len <= 8) {
      w0 &= ~std::uint64_t{0} >> (64 - 8 * len);
      return find_packed(upper8(w0), 0, static_cast<std::uint32_t>(len));
    }
    w1 &= ~std::uint64_t{0} >> (128 - 8 * len);
    return find_packed(upper8(w0), upper8(w1), static_cast<std::uint32_t>(len));
  }

 public:
  // Lookup of a key already upper-cased and packed: the first eight bytes in
  // `w0`, the next eight in `w1`, unused bytes zero; 1 <= len <= 16.
  const TokenType* find_upper_packed(std::uint64_t w0, std::uint64_t w1, std::size_t len) const {
    if (len > longest_) return nullptr;
    return find_packed(w0, w1, static_cast<std::uint32_t>(len));
  }
  // Words of up to this many bytes go through find_upper_packed.
  static constexpr std::size_t kMaxPackedLength = kPackedLength;

 private:
  // a-z to A-Z in eight ASCII bytes at once (no byte is 0x80 or more, so the
  // additions never carry into the next byte).
  static std::uint64_t upper8(std::uint64_t x) {
    constexpr std::uint64_t k01 = 0x0101010101010101ull;
    std::uint64_t ge_a = x + k01 * (0x80 - 'a');
    std::uint64_t gt_z = x + k01 * (0x80 - 'z' - 1);
    std::uint64_t lower = (ge_a & ~gt_z) & (k01 * 0x80);
    return x - (lower >> 2);
  }
  void rebuild(std::size_t slot_count);
  void place(std::size_t entry);
  std::vector<PackedSlot> packed_;  // power-of-two size, at most half full
  unsigned packed_shift_ = 63;        // 64 - log2(packed_.size())
  std::size_t packed_mask_ = 0;       // packed_.size() - 1
  std::vector<std::pair<std::string, TokenType>> entries_;
  std::vector<Slot> slots_;  // power-of-two size, at most half full
  std::size_t longest_ = 0;  // length of the longest key
  std::vector<TokenType> by_word_ = all_var();  // one per Word
  std::size_t keys_beyond_words_ = 0;           // keys that spell no Word
  static std::vector<TokenType> all_var();
};

// Map from a character (a Unicode scalar value) to a value, with a direct
// table for ASCII because the scanner consults it for every token.
template <class V>
class CharMap {
 public:
  void insert(char32_t c, V value) {
    if (c < 128) {
      if (!ascii_present_[c]) ++size_;
      ascii_present_[c] = true;
      ascii_[c] = value;
      return;
    }
    for (auto& e : other_)
      if (e.first == c) {
        e.second = value;
        return;
      }
    other_.emplace_back(c, value);
    ++size_;
  }
  bool erase(char32_t c) {
    if (c < 128) {
      if (!ascii_present_[c]) return false;
      ascii_present_[c] = false;
      --size_;
      return true;
    }
    for (auto it = other_.begin(); it != other_.end(); ++it)
      if (it->first == c) {
        other_.erase(it);
        --size_;
        return true;
      }
    return false;
  }
  void clear() {
    ascii_present_.fill(false);
    other_.clear();
    size_ = 0;
  }
  const V* find(char32_t c) const {
    if (c < 128) return ascii_present_[c] ? &ascii_[c] : nullptr;
    for (auto& e : other_)
      if (e.first == c) return &e.second;
    return nullptr;
  }
  bool contains(char32_t c) const { return find(c) != nullptr; }
  // The ASCII part as two tables: whether each character is present, and
  // its value where it is.
  const std::array<bool, 128>& ascii_presence() const { return ascii_present_; }
  const std::array<V, 128>& ascii_values() const { return ascii_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // All entries, ASCII characters first in code order.
  std::vector<std::pair<char32_t, V>> entries() const {
    std::vector<std::pair<char32_t, V>> out;
    for (char32_t c = 0; c < 128; ++c)
      if (ascii_present_[c]) out.emplace_back(c, ascii_[c]);
    out.insert(out.end(), other_.begin(), other_.end());
    return out;
  }

 private:
  std::array<V, 128> ascii_{};
  std::array<bool, 128> ascii_present_{};
  std::vector<std::pair<char32_t, V>> other_;
  std::size_t size_ = 0;
};

using TextMap = std::map<std::string, std::string, std::less<>>;
// Comment start -> end (absent: to the end of the line).
using CommentMap = std::map<std::string, std::optional<std::string>, std::less<>>;

// What the scanner reads off the quote, comment, identifier and
// one-character maps before each run. A record that no longer changes (a
// dialect's shared one) keeps them settled, so the maps are read once per
// record instead of once per text. A copy or an assignment starts unsettled:
// a copy that is then changed never reads its original's answers.
struct ScanSwitches {
  bool settled = false;
  bool quotes_double = false;
  bool quotes_triple_double = false;
  bool quotes_triple_single = false;
  bool slash_comments = false;
  // "#" alone begins a line comment (the comment map has it) and so ends a word.
  bool hash_line_comments = false;
  // Per first byte of a token, the rule the scanner's driver sends it to
  // (tokenizer_detail::build_start_kinds).
  std::array<std::uint8_t, 256> start_kinds{};

  ScanSwitches() = default;
  ScanSwitches(const ScanSwitches& o) noexcept
      : quotes_double(o.quotes_double),
        quotes_triple_double(o.quotes_triple_double),
        quotes_triple_single(o.quotes_triple_single),
        slash_comments(o.slash_comments),
        hash_line_comments(o.hash_line_comments),
        start_kinds(o.start_kinds) {}
  ScanSwitches& operator=(const ScanSwitches& o) noexcept {
    settled = false;
    quotes_double = o.quotes_double;
    quotes_triple_double = o.quotes_triple_double;
    quotes_triple_single = o.quotes_triple_single;
    slash_comments = o.slash_comments;
    hash_line_comments = o.hash_line_comments;
    start_kinds = o.start_kinds;
    return *this;
  }
};

struct TokenizerSettings {
  // Escape characters of string literals; only the backslash's presence matters.
  std::vector<char32_t> string_escapes;
  // Escape letters that are decoded; empty means every letter the scanner knows.
  std::vector<char32_t> escape_follow_chars;
  KeywordMap keywords;
  CharMap<TokenType> single_tokens;
  // String opening marker -> closing marker.
  TextMap quotes;
  // Quoted identifier opening character -> closing character.
  CharMap<char32_t> identifiers;
  CommentMap comments;
  // Number suffix (upper case, one or two letters) -> type name.
  TextMap numeric_literals;
  bool identifier_backslash_escapes = false;
  bool nested_comments = true;
  bool b_strings_are_bytes = false;
  bool identifiers_can_start_with_digit = false;
  bool hex_number_literals = false;
  bool hex_literals_are_numbers = false;
  bool empty_hex_literals = false;
  bool raw_strings_keep_escaped_quotes = true;
  bool hash_comments = false;
  bool dollar_vars = false;
  bool format_raw_data = false;
  bool strip_number_underscores = false;
  bool escape_quote_lookahead = false;
  bool allow_unterminated_strings = false;
  // Set by settle_scan_switches only.
  ScanSwitches scan_switches;
};

// The switches as the maps of `s` give them now (never settled).
ScanSwitches scan_switches_of(const TokenizerSettings& s);
// Settles the switches of a record that will not change again.
void settle_scan_switches(TokenizerSettings& s);

// The default record: copies of the process-wide default maps, the single
// quote as the only string escape, and the default switches.
TokenizerSettings default_tokenizer_settings();

// The process-wide default maps, built once on first use.
const KeywordMap& default_keywords();
const CharMap<TokenType>& default_single_tokens();
const TextMap& default_quotes();
const CharMap<char32_t>& default_identifiers();
const CommentMap& default_comments();

}  // namespace varilex

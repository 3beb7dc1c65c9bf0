/*
 * Builds the keyword hash map, and the default maps and switches a tokenizer settings record
 * starts from. In the keyword map the entry list is the source; the slot table, the packed table
 * for short keys and the per-Word kinds are derived from it, so an erase or a changed kind
 * rebuilds all three. The default maps are filled once from the generated tables and copied into
 * each default record. A record's maps must be final before its scan switches are settled, since
 * the switches are answers read off those maps.
 */
#include "sql/tokens/tokenizer_settings.h"

#include <cstring>

#include "sql/tokens/scanner.h"
#include "sql/tokens/word.h"

namespace varilex {

namespace {
struct KeywordEntry {
  const char* key;
  TokenType type;
};
struct SingleTokenEntry {
  char32_t ch;
  TokenType type;
};
struct TextPairEntry {
  const char* open;
  const char* close;
};
struct CharPairEntry {
  char32_t open;
  char32_t close;
};
#include "sql/tokens/generated/token_tables.inc"

// Compares counts alone: a kind added on one side stops the build, a reordering does not.
static_assert(kGeneratedTokenTypeCount == kTokenTypeCount);

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

// FNV-1a over the bytes; keywords are short, so this beats anything wider.
std::uint64_t KeywordMap::hash_key(std::string_view key) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Slots are picked by the low bits, which the multiplications never feed from higher ones, so
  // high bits are folded down.
  return h ^ (h >> 29);
}

void KeywordMap::reserve(std::size_t room) {
  // Keeps the table at most half full: a room of 300 needs 600 slots, so doubling from 16 stops at
  // 1024.
  std::size_t want = 16;
  while (want < room * 2) want <<= 1;
  if (want > slots_.size()) rebuild(want);
}

namespace {
// The key must have at most 16 bytes, or the copy overruns buf. Unused bytes stay zero, so equal
// keys give equal words.
void pack(std::string_view key, std::uint64_t& w0, std::uint64_t& w1) {
  unsigned char buf[16] = {};
  std::memcpy(buf, key.data(), key.size());
  std::memcpy(&w0, buf, 8);
  std::memcpy(&w1, buf + 8, 8);
}
}  // namespace

std::vector<TokenType> KeywordMap::all_var() { return std::vector<TokenType>(kWordCount, TokenType::Var); }

void KeywordMap::rebuild(std::size_t slot_count) {
  slots_.assign(slot_count, Slot{});
  packed_.assign(slot_count, PackedSlot{});
  packed_shift_ = 64;
  packed_mask_ = slot_count - 1;
  // Ends at 64 - log2(slot_count): 16 slots give a shift of 60, so the top four hash bits pick
  // slot 0 to 15.
  for (std::size_t n = slot_count; n > 1; n >>= 1) --packed_shift_;
  longest_ = 0;
  by_word_ = all_var();
  keys_beyond_words_ = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
}

const TokenType* KeywordMap::find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  // The empty key must use the slot table, because a packed length of 0 marks a free slot.
  if (!key.empty() && key.size() <= kPackedLength) {
    std::uint64_t w0, w1;
    pack(key, w0, w1);
    return find_packed(w0, w1, static_cast<std::uint32_t>(key.size()));
  }
  std::uint64_t h = hash_key(key);
  auto hi = static_cast<std::uint32_t>(h >> 32);
  std::size_t mask = slots_.size() - 1;
  // The probe ends because at least half the slots are free. The stored upper hash half spares
  // most string compares.
  for (std::size_t s = h & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.entry == 0) return nullptr;
    if (slot.hash == hi) {
      const auto& e = entries_[slot.entry - 1];
      if (e.first == key) return &e.second;
    }
  }
}

const TokenType* KeywordMap::find_long_word(std::string_view word) const {
  // Also keeps the upper-casing loop within buf.
  if (word.size() > kMaxKeywordLength) return nullptr;
  char buf[kMaxKeywordLength];
  for (std::size_t i = 0; i < word.size(); ++i) buf[i] = ascii_upper(word[i]);
  return find(std::string_view(buf, word.size()));
}

void KeywordMap::insert(std::string_view key, TokenType type) {
  for (auto& e : entries_)
    if (e.first == key) {
      e.second = type;
      // The packed table and by_word_ hold copies of the kind, so changing the entry alone would
      // leave them stale.
      rebuild(slots_.size());
      return;
    }
  entries_.emplace_back(std::string(key), type);
  // With 16 slots the ninth key gives 18 > 16 and doubles the table. The rebuild places the new
  // entry too; placing it again would store it twice.
  if (entries_.size() * 2 > slots_.size()) {
    rebuild(slots_.empty() ? 16 : slots_.size() * 2);
    return;
  }
  place(entries_.size() - 1);
}

void KeywordMap::place(std::size_t i) {
  std::size_t mask = slots_.size() - 1;
  const std::string& k = entries_[i].first;
  if (k.size() > longest_) longest_ = k.size();
  // Words are looked up upper-cased: only a key spelt exactly as a Word
  // answers for it.
  const Word word = word_of_text(k);
  if (word != Word::NoWord && word_spelling(word) == k)
    by_word_[static_cast<std::size_t>(word)] = entries_[i].second;
  else
    ++keys_beyond_words_;
  if (!k.empty() && k.size() <= kPackedLength) {
    PackedSlot p;
    pack(k, p.w0, p.w1);
    p.len = static_cast<std::uint32_t>(k.size());
    p.type = entries_[i].second;
    std::size_t s = hash_packed(p.w0, p.w1, p.len) >> packed_shift_;
    while (packed_[s].len != 0) s = (s + 1) & mask;
    packed_[s] = p;
  }
  std::uint64_t h = hash_key(k);
  std::size_t s = h & mask;
  while (slots_[s].entry != 0) s = (s + 1) & mask;
  // The index is stored plus one, since 0 means a free slot.
  slots_[s] = Slot{static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(i + 1)};
}

bool KeywordMap::erase(std::string_view key) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first != key) continue;
    if (i + 1 != entries_.size()) entries_[i] = std::move(entries_.back());
    entries_.pop_back();
    // Emptying one slot would cut the probe chains running through it, and the moved entry has a
    // new index, so everything is placed afresh.
    rebuild(slots_.size());
    return true;
  }
  return false;
}

void KeywordMap::clear() {
  entries_.clear();
  longest_ = 0;
  by_word_ = all_var();
  keys_beyond_words_ = 0;
  if (!slots_.empty()) rebuild(slots_.size());
}

const KeywordMap& default_keywords() {
  static const KeywordMap table = [] {
    KeywordMap m(300);
    for (const auto& e : kDefaultKeywordEntries) m.insert(e.key, e.type);
    return m;
  }();
  return table;
}

const CharMap<TokenType>& default_single_tokens() {
  static const CharMap<TokenType> table = [] {
    CharMap<TokenType> m;
    for (const auto& e : kDefaultSingleTokenEntries) m.insert(e.ch, e.type);
    return m;
  }();
  return table;
}

const TextMap& default_quotes() {
  static const TextMap table = [] {
    TextMap m;
    // On a repeated opening marker emplace keeps the first pair, whereas the insert calls of the
    // other maps keep the last.
    for (const auto& e : kDefaultQuoteEntries) m.emplace(e.open, e.close);
    return m;
  }();
  return table;
}

const CharMap<char32_t>& default_identifiers() {
  static const CharMap<char32_t> table = [] {
    CharMap<char32_t> m;
    for (const auto& e : kDefaultIdentifierEntries) m.insert(e.open, e.close);
    return m;
  }();
  return table;
}

const CommentMap& default_comments() {
  static const CommentMap table = [] {
    CommentMap m;
    for (const auto& e : kDefaultCommentEntries) {
      std::optional<std::string> end;
      // An empty closing marker becomes an absent end, which means a comment running to the end of
      // the line.
      if (std::strlen(e.close) != 0) end = e.close;
      m.emplace(e.open, std::move(end));
    }
    return m;
  }();
  return table;
}

ScanSwitches scan_switches_of(const TokenizerSettings& s) {
  ScanSwitches out;
  out.quotes_double = s.quotes.find(std::string_view("\"")) != s.quotes.end();
  out.quotes_triple_double = s.quotes.find(std::string_view("\"\"\"")) != s.quotes.end();
  out.quotes_triple_single = s.quotes.find(std::string_view("'''")) != s.quotes.end();
  out.slash_comments = s.comments.find(std::string_view("//")) != s.comments.end();
  out.hash_line_comments = s.comments.find(std::string_view("#")) != s.comments.end();
  tokenizer_detail::build_start_kinds(s.identifiers.ascii_presence().data(), s.single_tokens.ascii_presence().data(),
                                      out.start_kinds.data());
  return out;
}

void settle_scan_switches(TokenizerSettings& s) {
  s.scan_switches = scan_switches_of(s);
  // Must follow the assignment, which clears the flag. Later changes to the maps would not reach
  // the settled switches.
  s.scan_switches.settled = true;
}

TokenizerSettings default_tokenizer_settings() {
  TokenizerSettings s;
  s.string_escapes = {U'\''};
  s.keywords = default_keywords();
  s.single_tokens = default_single_tokens();
  s.quotes = default_quotes();
  s.identifiers = default_identifiers();
  s.comments = default_comments();
  return s;
}

}  // namespace varilex

// The tokenizer driver and the one-token scanner, written once over the
// character type: `unsigned char` for all-ASCII text (the byte road, offsets
// in bytes) and `char32_t` for decoded text (the char road, offsets in
// chars). A Sink receives the finished tokens; tokenize_shared.cpp and
// tokenize_owned.cpp each supply one. Internal to sql/tokens.
//
// Nothing here recurses, and every read goes through `at`, which gives 0 past
// the end, or a loop bounded by the end; the sixteen-byte loads of the byte
// road copy a shorter rest of the text into a zeroed buffer first. No input
// can read outside the text.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/core/error.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer_settings.h"
#include "sql/tokens/unicode.h"
#include "sql/tokens/word_lookup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VARILEX_TOKENS_SSE2 1
#endif

namespace varilex::tokenizer_detail {

enum : std::uint8_t {
  kDigit = 1,
  kAlpha = 2,
  kHex = 4,
  kWordByte = 8,
  kWordNoHash = 16,     // a word byte that never ends the word ('#' may)
  kBlank = 32,          // ' ', '\t', '\r'
  kSpaceOrComment = 64,  // may start white space or a comment
  kRuleStart = 128       // starts a rule that comes before the one-character tokens
};

// The first characters of the rules that come before the one-character
// tokens, in two parts. Operator starts are claimed only by the operators
// (and then the one-character tokens), so the driver sends them straight to
// the operator rules; a '.' before a digit still starts a number there.
// The other rule starts begin quoted text, hints ('/'), variables and
// operators ('#', '@'), and dollar strings and parameters ('$').
inline constexpr std::string_view kOperatorStarts = ".-|<~!?:>=^*&";
inline constexpr std::string_view kOtherRuleStarts = "\"'/#@$";
static_assert([] {
  for (char c : kOperatorStarts)
    if (kOtherRuleStarts.find(c) != std::string_view::npos) return false;
  return true;
}(), "a rule start is either an operator start or another rule's");

// Indexed by a byte: bytes of 128 and up have no class, so byte-road loops
// need no range check.
constexpr std::array<std::uint8_t, 256> make_ascii_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kHex | kWordByte;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kAlpha | kWordByte;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kAlpha | kWordByte;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
  t['_'] = t['$'] = t['@'] = t['#'] = kWordByte;
  for (int c = 0; c < 128; ++c)
    if ((t[c] & kWordByte) && c != '#') t[c] |= kWordNoHash;
  t[' '] = t['\t'] = t['\r'] = kBlank | kSpaceOrComment;
  t['\n'] |= kSpaceOrComment;
  t['#'] |= kSpaceOrComment;
  t['-'] |= kSpaceOrComment;
  t['/'] |= kSpaceOrComment;
  for (char c : kOperatorStarts) t[static_cast<unsigned char>(c)] |= kRuleStart;
  for (char c : kOtherRuleStarts) t[static_cast<unsigned char>(c)] |= kRuleStart;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kAsciiClasses = make_ascii_classes();

inline bool ascii_class(char32_t c, std::uint8_t bits) { return c < 128 && (kAsciiClasses[c] & bits) != 0; }
inline bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char32_t c) { return ascii_class(c, kHex); }
inline bool is_octal(char32_t c) { return c >= '0' && c <= '7'; }
inline char32_t ascii_upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

// The one-letter escapes: the character a backslash and the letter stand
// for; -1 for the others.
constexpr std::array<std::int16_t, 128> make_simple_escapes() {
  std::array<std::int16_t, 128> t{};
  t.fill(-1);
  for (char c : {'"', '\'', '\\', '%', '_'}) t[static_cast<unsigned char>(c)] = c;
  const char pairs[][2] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'},   {'a', '\x07'}, {'b', '\x08'},
                           {'f', '\x0C'}, {'v', '\x0B'}, {'Z', '\x1A'}, {'0', '\0'}};
  for (const auto& p : pairs) t[static_cast<unsigned char>(p[0])] = static_cast<unsigned char>(p[1]);
  return t;
}
inline constexpr std::array<std::int16_t, 128> kSimpleEscapes = make_simple_escapes();

#if VARILEX_TOKENS_SSE2
// Sixteen bytes of ASCII text at `p`; when fewer remain before `e`, the
// missing ones read as zero (no word byte), so nothing past the text is read.
[[gnu::always_inline]] inline __m128i load16_within(const unsigned char* p, const unsigned char* e) {
  if (e - p >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  alignas(16) unsigned char buf[16] = {};
  std::memcpy(buf, p, static_cast<std::size_t>(e - p));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(buf));
}

// 0xFF for each byte that is a letter, 0 for the others.
[[gnu::always_inline]] inline __m128i letter_bytes(__m128i v) {
  // A range [lo, lo + n) is one signed compare after adding 0x80 - lo: the
  // range moves to [-128, -128 + n) and every other byte lands above it.
  // The bytes are ASCII, so signed compares order them.
  __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));  // A-Z to a-z; no other byte lands in a-z
  return _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                        _mm_set1_epi8(static_cast<char>(-128 + 26)));
}

// Bit i set when byte i is a word byte that never ends a word: a letter (as
// `letter` marks them), a digit, '_', '$' or '@'.
[[gnu::always_inline]] inline unsigned word_byte_bits(__m128i v, __m128i letter) {
  __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                                 _mm_set1_epi8(static_cast<char>(-128 + 10)));
  __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('$'))),
                               _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
}

// Number of leading word bytes (as word_byte_bits) in the 16 bytes: 0 to 16.
[[gnu::always_inline]] inline unsigned word_run(__m128i v) {
  return std::countr_one(word_byte_bits(v, letter_bytes(v)));
}

// The bytes of `v` with a-z upper-cased: a letter's case bit cleared, from
// the letters the word's end was found with.
[[gnu::always_inline]] inline __m128i upper_cased(__m128i v, __m128i letter) {
  return _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), v);
}

// Row n: n bytes of 0xFF, then zeros.
constexpr std::array<std::array<unsigned char, 16>, 17> make_prefix_masks() {
  std::array<std::array<unsigned char, 16>, 17> t{};
  for (int n = 0; n <= 16; ++n)
    for (int i = 0; i < n; ++i) t[n][i] = 0xFF;
  return t;
}
alignas(16) inline constexpr std::array<std::array<unsigned char, 16>, 17> kPrefixMasks = make_prefix_masks();

// The first `len` (at most 16) bytes of `upper` (upper_cased bytes) as two
// little-endian words with zeros after the word: a keyword map key.
[[gnu::always_inline]] inline void packed_key(__m128i upper, std::size_t len, std::uint64_t& w0, std::uint64_t& w1) {
  __m128i key = _mm_and_si128(upper, _mm_load_si128(reinterpret_cast<const __m128i*>(kPrefixMasks[len].data())));
  w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(key));
  w1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(key, key)));
}
#endif

// The rule a token takes by its first byte, before scan_token's full list.
inline constexpr std::uint8_t kStartOther = 0, kStartWord = 1, kStartSingle = 2, kStartNumber = 3,
                              kStartOperator = 4;

// The start kinds before the settings are consulted: letters and '_' start
// words, digits numbers, operator characters operators, and a character that
// begins no earlier rule may be a one-character token.
constexpr std::array<std::uint8_t, 128> make_base_start_kinds() {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t c = 0; c < 128; ++c) {
    std::uint8_t cls = kAsciiClasses[c];
    if ((cls & kAlpha) || c == '_')
      t[c] = kStartWord;
    else if (cls & kDigit)
      t[c] = kStartNumber;
    else if (!(cls & kRuleStart))
      t[c] = kStartSingle;
    else if (kOperatorStarts.find(static_cast<char>(c)) != std::string_view::npos)
      t[c] = kStartOperator;
  }
  return t;
}
inline constexpr std::array<std::uint8_t, 128> kBaseStartKinds = make_base_start_kinds();

// Which rule a token that starts with a given byte takes without going
// through scan_token (see kBaseStartKinds), given which ASCII characters open
// a quoted identifier (`quote`) and which are one-character tokens
// (`single`): a quote character is never plain; a letter starts a word only
// while no one-character token claims it; a punctuation mark is plain only
// when one does; bytes of 128 and up start no plain rule. Sixteen characters
// at a time: a byte-wise loop here cost more than scanning a short text.
inline void build_start_kinds(const bool* quote, const bool* single, std::uint8_t* out) {
  static_assert(kStartOther == 0 && kStartWord == 1 && kStartSingle == 2 && kStartNumber == 3 &&
                kStartOperator == 4);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < 128; i += 16) {
    const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBaseStartKinds.data() + i));
    const __m128i q = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quote + i)), zero);
    const __m128i plain = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(single + i)), zero);
    // word: base 1 and no single claim; single: base 2 and a claim;
    // number: base 3; operator: base 4.
    const __m128i word = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(base, _mm_set1_epi8(1)), plain), _mm_set1_epi8(1));
    const __m128i one = _mm_andnot_si128(plain, _mm_and_si128(_mm_cmpeq_epi8(base, _mm_set1_epi8(2)), _mm_set1_epi8(2)));
    const __m128i num_op = _mm_and_si128(base, _mm_or_si128(_mm_cmpeq_epi8(base, _mm_set1_epi8(3)),
                                                            _mm_cmpeq_epi8(base, _mm_set1_epi8(4))));
    const __m128i kind = _mm_and_si128(_mm_or_si128(_mm_or_si128(word, one), num_op), q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), kind);
  }
  for (std::size_t i = 128; i < 256; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), zero);
#else
  static constexpr std::uint8_t kSettled[5][2] = {{kStartOther, kStartOther},
                                                  {kStartWord, kStartOther},
                                                  {kStartOther, kStartSingle},
                                                  {kStartNumber, kStartNumber},
                                                  {kStartOperator, kStartOperator}};
  for (std::size_t c = 0; c < 128; ++c)
    out[c] = quote[c] ? kStartOther : kSettled[kBaseStartKinds[c]][single[c] ? 1 : 0];
  for (std::size_t c = 128; c < 256; ++c) out[c] = kStartOther;
#endif
}

// A sink that may stop a run before a token (see Scanner::run).
template <class Sink>
concept PausingSink = requires(Sink& sink) {
  { sink.pause_before_token() } -> std::same_as<bool>;
};

template <class Ch, class Sink>
class Scanner {
 public:
  static constexpr bool kChars = std::is_same_v<Ch, char32_t>;
  static constexpr OffsetUnit kUnit = kChars ? OffsetUnit::Char : OffsetUnit::Byte;

  Scanner(const Ch* text, std::uint64_t size, std::string_view source, const TokenizerSettings& settings,
          Sink& sink)
      : s_(text), end_(size), source_(source), st_(settings), sink_(sink) {
    for (char32_t e : st_.string_escapes)
      if (e == U'\\') backslash_escapes_ = true;
    if (st_.scan_switches.settled)
      take_switches(st_.scan_switches);
    else
      take_switches(scan_switches_of(st_));
    for (char32_t e : st_.escape_follow_chars)
      if (e >= '1' && e <= '7') follow_octal_ = true;
    single_type_ = st_.single_tokens.ascii_values().data();
    word_kinds_ = st_.keywords.word_kinds();
    keys_beyond_words_ = st_.keywords.keys_beyond_words();
    single_present_ = st_.single_tokens.ascii_presence().data();
    for (const auto& [suffix, type] : st_.numeric_literals) {
      // match_number_suffix compares the upper-cased text with the key.
      const auto c = static_cast<unsigned char>(suffix.empty() ? 0 : suffix[0]);
      mark_suffix_start(c);
      if (c >= 'A' && c <= 'Z') mark_suffix_start(c + 32);
    }
  }

  // The driver: white space and comments, one token at a time, the raw-data
  // rule, and the comments left at the end. Out of line: inlined into its
  // caller, it kept the token being built in that larger frame's spills.
  //
  // A sink that hands its tokens over a piece at a time (PausingSink) may stop
  // the run before a token, once the blanks and comments before it are read
  // (the trailing comments of the token before are then all attached):
  // run() returns with paused() set, and the next run() goes on there.
  [[gnu::noinline]] std::optional<SqlError> run() {
    const bool raw_data = st_.format_raw_data;
    for (;;) {
      char32_t c;
      bool resumed = false;
      if constexpr (PausingSink<Sink>) resumed = std::exchange(paused_, false);
      if (resumed) {
        c = s_[pos_];
      } else {
        // Read only as a comment is attached: cleared where a gap may hold
        // one, not before every token.
        if constexpr (kChars) {
          line_break_ = false;
          skip_space_and_comments();
          if (pos_ >= end_) break;
          c = s_[pos_];
        } else {
          // Most tokens follow the previous one directly, after one blank,
          // or after a line feed and the next line's indentation: these are
          // settled here, and only a longer gap, a blank line or a comment
          // takes the full rule.
          const unsigned char* s = s_;
          const std::uint64_t e = end_;
          std::uint64_t p = pos_;
          if (p >= e) break;
          c = s[p];
          if (kAsciiClasses[c] & kSpaceOrComment) {
            if ((kAsciiClasses[c] & kBlank) && p + 1 < e && !(kAsciiClasses[s[p + 1]] & kSpaceOrComment)) {
              c = s[++p];
              pos_ = p;
            } else {
              line_break_ = false;
              if (c == '\n') {
                start_line(++p);
                line_break_ = true;
                p = skip_spaces(p);
                pos_ = p;
                if (p >= e) break;
                c = s[p];
              }
              if (kAsciiClasses[c] & kSpaceOrComment) {
                skip_space_and_comments();
                p = pos_;
                if (p >= e) break;
                c = s[p];
              }
            }
          }
        }
        if constexpr (PausingSink<Sink>) {
          if (sink_.pause_before_token()) [[unlikely]] {
            paused_ = true;
            return std::nullopt;
          }
        }
      }
      token_start_ = pos_;
      // Most tokens are words: a letter that no setting claims goes straight
      // to the word rule (operators, variables and numbers never start with
      // one), a digit to the number rule.
      bool ok;
      std::uint8_t kind = start_kind(c);
      if (kind == kStartWord) {
        ok = scan_word_body();
      } else if (kind == kStartSingle) {
        // Punctuation that no other rule claims: "(", ")", ",", ";" and the
        // like; never a line feed, and never a word (no letter or '_').
        ++pos_;
        ok = add_word_token(single_type_[c], token_start_, pos_, Word::NoWord);
      } else if (kind == kStartNumber) {
        ok = scan_number_start();
      } else if (kind == kStartOperator) {
        ok = scan_operator_token(c);
      } else {
        ok = scan_token();
      }
      if (!ok) return std::move(error_);
      if (raw_data && sink_.size() >= 3) apply_raw_data_rule();
    }
    if (!pending_.empty() && sink_.size() > 0) {
      auto& trailing = sink_.last_trailing();
      for (auto& c : pending_) trailing.push_back(std::move(c));
    }
    pending_.clear();
    return std::nullopt;
  }
  bool paused() const { return paused_; }

 private:
  // ---- reading and counting -------------------------------------------------

  // The ASCII class bits of a character; none above ASCII. On the byte road
  // the table covers every byte.
  [[gnu::always_inline]] static std::uint8_t char_class(char32_t c) {
    if constexpr (kChars) {
      if (c >= 128) return 0;
    }
    return kAsciiClasses[c];
  }

  [[gnu::always_inline]] std::uint8_t start_kind(char32_t c) const {
    // The table covers every byte (those of 128 and up start no plain
    // rule), so the byte road needs no range test.
    if constexpr (kChars) {
      if (c >= 256) return kStartOther;
    }
    return start_kind_[c];
  }

  void take_switches(const ScanSwitches& sw) {
    quotes_double_ = sw.quotes_double;
    quotes_triple_double_ = sw.quotes_triple_double;
    quotes_triple_single_ = sw.quotes_triple_single;
    slash_comments_ = sw.slash_comments;
    hash_line_comments_ = sw.hash_line_comments;
    start_kind_ = sw.start_kinds;
  }

  [[gnu::always_inline]] char32_t at(std::uint64_t i) const { return i < end_ ? static_cast<char32_t>(s_[i]) : 0; }
  char32_t cur() const { return at(pos_); }

  // A line feed's count: the next line starts at `at`. The line's word for
  // the spans is made here, once per line, not once per token.
  [[gnu::always_inline]] void start_line(std::uint64_t at) {
    ++line_;
    column_origin_ = at - 1;
    line_word_ = Span::line_word_of(line_, kUnit);
  }
  // The column is not counted per character: it is the distance from the
  // start of the current line, which only a line feed moves.
  [[gnu::always_inline]] std::uint64_t column() const { return pos_ - column_origin_; }
  [[gnu::always_inline]] void advance() {
    if (s_[pos_] == '\n') start_line(pos_ + 1);
    ++pos_;
  }
  void advance_n(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n && pos_ < end_; ++i) advance();
  }
  // Moves to `target` (not before pos_), counting line feeds on the way.
  void advance_to(std::uint64_t target) {
    if constexpr (!kChars) {
      const char* base = reinterpret_cast<const char*>(s_);
      std::uint64_t p = pos_;
      while (p < target) {
        const void* nl = std::memchr(base + p, '\n', target - p);
        if (!nl) break;
        std::uint64_t at_nl = static_cast<const char*>(nl) - base;
        p = at_nl + 1;
        start_line(p);
      }
      pos_ = target;
    } else {
      while (pos_ < target) advance();
    }
  }

  bool is_alnum(char32_t c) const {
    if (c < 128) return ascii_class(c, kDigit | kAlpha);
    if constexpr (kChars) return unicode::is_alphanumeric_above_ascii(c);
    return false;
  }
  // A letter that may follow the digits of a number in a digit-led word.
  bool is_letter_after_digits(char32_t c) const {
    if (c < 128) return ascii_class(c, kAlpha) || c == '_';
    if constexpr (kChars) return unicode::is_alphabetic_above_ascii(c);
    return false;
  }
  // Letters, digits, '#', '$', '@', '_'; a '#' before '-' or '>' ends the
  // word, and any '#' where it begins a comment.
  bool is_word_char_at(std::uint64_t i) const {
    char32_t c = at(i);
    if (c == '#') {
      if (hash_line_comments_) return false;
      char32_t n = at(i + 1);
      return n != '-' && n != '>';
    }
    if (c < 128) return ascii_class(c, kWordByte);
    return is_alnum(c);
  }
  static bool is_word_byte(char32_t c) { return ascii_class(c, kWordByte); }

  // ---- texts -----------------------------------------------------------------

  void append_char(std::string& out, char32_t c) const {
    if constexpr (kChars)
      unicode::append_utf8(out, c);
    else
      out.push_back(static_cast<char>(c));
  }
  // A character as an error message shows it: itself, but an ASCII control
  // character as \xNN (a raw NUL or escape byte in a message breaks what
  // prints, logs or decodes it).
  void append_shown_char(std::string& out, char32_t c) const {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      return;
    }
    append_char(out, c);
  }
  void append_range(std::string& out, std::uint64_t from, std::uint64_t to) const {
    if constexpr (kChars) {
      // Sized once, then written by index: most of the text is ASCII.
      std::size_t at = out.size();
      out.resize(at + byte_length(from, to));
      char* dst = out.data() + at;
      for (std::uint64_t i = from; i < to; ++i) {
        char32_t c = s_[i];
        if (c < 0x80) {
          *dst++ = static_cast<char>(c);
        } else {
          dst = unicode::write_utf8(dst, c);
        }
      }
    } else {
      out.append(reinterpret_cast<const char*>(s_) + from, to - from);
    }
  }
  std::string range_string(std::uint64_t from, std::uint64_t to) const {
    std::string out;
    append_range(out, from, to);
    return out;
  }
  std::string trimmed_range_string(std::uint64_t from, std::uint64_t to) const {
    while (from < to && unicode::is_white_space(static_cast<char32_t>(s_[from]))) ++from;
    while (to > from && unicode::is_white_space(static_cast<char32_t>(s_[to - 1]))) --to;
    return range_string(from, to);
  }
  // UTF-8 length of a range (the word rules measure words in bytes).
  std::uint64_t byte_length(std::uint64_t from, std::uint64_t to) const {
    if constexpr (kChars) {
      std::uint64_t n = 0;
      for (std::uint64_t i = from; i < to; ++i) n += unicode::utf8_length(s_[i]);
      return n;
    } else {
      return to - from;
    }
  }

  // ---- token sinks -----------------------------------------------------------

  [[gnu::always_inline]] Span span() const {
    return Span::in_checked_text_on_line(token_start_, pos_, line_word_, column());
  }
  // The sinks move the pending comments into the token they add (leaving
  // the list empty with its storage kept).
  [[gnu::always_inline]] bool add_token_range(TokenType type, std::uint64_t from, std::uint64_t to) {
    if constexpr (kChars)
      sink_.push_text(type, range_string(from, to), span(), pending_);
    else
      sink_.push_slice(type, from, to, span(), pending_);
    return true;
  }
  // A token whose Word is known already (the word rule's, punctuation's).
  [[gnu::always_inline]] bool add_word_token(TokenType type, std::uint64_t from, std::uint64_t to, Word word) {
    if constexpr (kChars)
      sink_.push_word_text(type, range_string(from, to), span(), pending_, word);
    else
      sink_.push_word_slice(type, from, to, span(), pending_, word);
    return true;
  }
  bool add_token_text(TokenType type, std::string text) {
    sink_.push_text(type, std::move(text), span(), pending_);
    return true;
  }
  bool fail(const char* message) {
    error_ = SqlError::tokenize(line_, column(), token_start_, pos_, message);
    return false;
  }
  bool fail(std::string message) {
    error_ = SqlError::tokenize(line_, column(), token_start_, pos_, std::move(message));
    return false;
  }

  // ---- white space and comments ----------------------------------------------

  void skip_space_and_comments() {
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      // Most tokens follow a blank or stand right after the previous token:
      // one look-up settles both.
      std::uint8_t cls = char_class(c);
      if (cls & kBlank) {
        pos_ = skip_spaces(pos_ + 1);
        continue;
      }
      if (!(cls & kSpaceOrComment)) {
        if constexpr (kChars) {
          if (c >= 128 && is_unicode_space(c)) {
            ++pos_;
            continue;
          }
        }
        return;
      }
      if (c == '\n') {
        ++pos_;
        start_line(pos_);
        line_break_ = true;
      } else if (c == '#' && st_.hash_comments) {
        line_comment(1, /*hash=*/true);
      } else if (c == '#' && hash_line_comments_) {
        // As "-- " reads: the text as written, kept with the token before
        // it only on that token's line.
        line_comment(1, /*hash=*/false);
      } else if (c == '-' && at(pos_ + 1) == '-') {
        line_comment(2, /*hash=*/false);
      } else if (c == '/' && at(pos_ + 1) == '/') {
        if (st_.hash_comments)
          line_comment(2, /*hash=*/true);
        else if (slash_comments_ && slash_lookback_passes())
          line_comment(2, /*hash=*/false);
        else
          return;
      } else if (c == '/' && at(pos_ + 1) == '*' && at(pos_ + 2) != '+') {
        block_comment();
      } else {
        return;
      }
    }
  }

  // The end of the spaces from `p` on; on the char road, of the blanks
  // (kBlank). A tab or carriage return that ends the spaces on the byte road
  // is left to the caller, which goes on through the gap's full rule.
  [[gnu::always_inline]] std::uint64_t skip_spaces(std::uint64_t p) const {
    const Ch* s = s_;
    const std::uint64_t e = end_;
    if constexpr (!kChars) {
      // Eight bytes per step: a line's indentation is a few spaces, which
      // a byte-wise loop took a compare and branch per byte for. The first
      // byte that is no space is the word's lowest nonzero byte after the
      // XOR (on a little-endian machine).
      if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kSpaces = 0x2020202020202020u;
        while (e - p >= 8) {
          std::uint64_t w;
          std::memcpy(&w, s + p, 8);
          const std::uint64_t other = w ^ kSpaces;
          if (other != 0) return p + static_cast<unsigned>(std::countr_zero(other)) / 8;
          p += 8;
        }
      }
      while (p < e && s[p] == ' ') ++p;
      return p;
    }
    while (p < e && (char_class(s[p]) & kBlank)) ++p;
    return p;
  }

  static bool is_unicode_space(char32_t c) {
    return c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0xFEFF;
  }

  // "//" inside a URL (after ':' or '/') does not start a comment.
  bool slash_lookback_passes() const {
    if (pos_ == 0) return true;
    std::uint64_t i = pos_ - 1;
    while ((s_[i] == ' ' || s_[i] == '\t') && i != 0) --i;
    return s_[i] != '/' && s_[i] != ':';
  }

  void line_comment(std::uint64_t marker, bool hash) {
    advance_n(marker);
    std::uint64_t from = pos_;
    {
      const Ch* s = s_;
      std::uint64_t p = pos_, e = end_;
      while (p < e && s[p] != '\n') ++p;
      pos_ = p;
    }
    if (hash) {
      attach_comment(trimmed_range_string(from, pos_), /*always_trail=*/true);
    } else {
      attach_comment(range_string(from, pos_), /*always_trail=*/false);
      line_break_ = true;
    }
  }

  void block_comment() {
    std::uint64_t from = pos_;
    advance_n(2);
    std::uint64_t depth = 1;
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (c == '*' && at(pos_ + 1) == '/') {
        advance_n(2);
        if (--depth == 0) {
          attach_comment(range_string(from, pos_), /*always_trail=*/false);
          return;
        }
      } else if (c == '/' && at(pos_ + 1) == '*' && st_.nested_comments) {
        advance_n(2);
        ++depth;
      } else {
        advance();
      }
    }
    // Never closed: the comment silently takes the rest of the text.
  }

  void attach_comment(std::string text, bool always_trail) {
    if (sink_.size() > 0 && (always_trail || !line_break_))
      sink_.last_trailing().push_back(std::move(text));
    else
      add_pending(std::move(text));
  }
  // A comment for the next token; a sink that keeps a limit per token is
  // told, so that its usual road need not look for comments.
  void add_pending(std::string text) {
    pending_.push_back(std::move(text));
    if constexpr (requires { sink_.comments_pending(); }) sink_.comments_pending();
  }

  // ---- raw data after INSERT ... FORMAT name ----------------------------------

  static bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (ascii_upper(static_cast<unsigned char>(a[i])) != ascii_upper(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }

  void apply_raw_data_rule() {
    std::size_t n = sink_.size();
    if (ascii_iequals(sink_.text_at(n - 1), "values")) return;
    TokenType last = sink_.type_at(n - 1);
    if ((last != TokenType::Identifier && last != TokenType::Var) || !ascii_iequals(sink_.text_at(n - 2), "format"))
      return;
    bool insert = false;
    for (std::size_t back = 3; back <= 22 && back <= n; ++back)
      if (sink_.type_at(n - back) == TokenType::Insert) {
        insert = true;
        break;
      }
    if (!insert) return;
    std::uint64_t from = pos_;
    std::uint64_t data_end = end_;
    while (pos_ < end_) {
      if (s_[pos_] == '\n') {
        std::uint64_t j = pos_ + 1;
        while (j < end_ && s_[j] == '\r') ++j;
        if (j < end_ && s_[j] == '\n') {
          data_end = pos_;
          while (pos_ < j) advance();
          break;
        }
      }
      advance();
    }
    std::string data = trimmed_range_string(from, data_end < pos_ ? data_end : pos_);
    if (data.empty()) return;
    token_start_ = pos_;
    add_token_text(TokenType::Var, std::move(data));
  }

  // ---- one token -------------------------------------------------------------

  bool scan_token() {
    char32_t c = s_[pos_];
    if (start_kind(c) == kStartWord) return scan_word_body();
    if (c == '"') {
      if (quotes_triple_double_ && at(pos_ + 1) == '"' && at(pos_ + 2) == '"') return scan_triple_quoted('"');
      if (quotes_double_) {
        if (const char32_t* close = st_.identifiers.find(U'"')) return scan_quoted_identifier(*close);
        return scan_double_quoted_string();
      }
    } else if (c == '\'') {
      if (quotes_triple_single_ && at(pos_ + 1) == '\'' && at(pos_ + 2) == '\'') return scan_triple_quoted('\'');
      return scan_single_quoted_string();
    }
    if (!st_.identifiers.empty())
      if (const char32_t* close = st_.identifiers.find(c)) return scan_quoted_identifier(*close);
    if (is_digit(c)) return scan_number();
    if (c == '.' && is_digit(at(pos_ + 1)) && dot_starts_number()) return scan_dot_number();
    if (c == '/' && at(pos_ + 1) == '*' && at(pos_ + 2) == '+') return scan_hint();
    if (scan_operator(c)) return true;
    if (c == '#' || c == '@') {
      char32_t n = at(pos_ + 1);
      if (is_alnum(n) || n == '_' || n == '#') return scan_hash_variable();
    }
    if (c == '$') {
      bool handled = false;
      bool ok = scan_dollar(handled);
      if (handled) return ok;
    }
    if (const TokenType* type = st_.single_tokens.find(c)) {
      advance();
      return add_token_range(*type, token_start_, pos_);
    }
    if constexpr (kChars) {
      if (c == 0x2044) {
        advance();
        return add_token_range(TokenType::Slash, token_start_, pos_);
      }
      if (c == 0x2212) {
        advance();
        return add_token_range(TokenType::Dash, token_start_, pos_);
      }
      if (c == 0x2018 || c == 0x2019) return scan_smart_quoted(0x2019, 0x2019, TokenType::String);
      if (c == 0x201C || c == 0x201D) return scan_smart_quoted('"', 0x201D, TokenType::QuotedIdentifier);
    }
    return scan_word();
  }

  bool dot_starts_number() const {
    if (pos_ == 0) return true;
    char32_t p = s_[pos_ - 1];
    return !(is_alnum(p) || p == '"' || p == ')' || p == '.' || p == ']' || p == '_' || p == '`');
  }

  // A token that starts with an operator character no earlier rule of
  // scan_token claims (see kOperatorStarts): the multi-character operators,
  // then the one-character tokens, without scan_token's other tests. A '.'
  // before a digit, or a character neither claims, takes scan_token.
  bool scan_operator_token(char32_t c) {
    const char32_t c1 = at(pos_ + 1);
    if (c == '.' && is_digit(c1)) return scan_token();
    // Most operator characters stand alone ("t.a", "a = b", "count(*)"):
    // only a character that goes on some operator sends them through the
    // operator rules.
    if (continues_operator(c1) && scan_operator(c)) return true;
    if (!single_present_[c]) return scan_token();
    // Never a line feed, and never a word.
    ++pos_;
    return add_word_token(single_type_[c], token_start_, pos_, Word::NoWord);
  }

  // The second characters of the operators of scan_operator, every one of
  // them: a character not among them ends the operator at its first.
  static constexpr std::string_view kOperatorSeconds = "|>/-=@<?~*:&";
  static constexpr std::array<std::uint64_t, 2> kOperatorSecondBits = [] {
    std::array<std::uint64_t, 2> bits{};
    for (char c : kOperatorSeconds) bits[static_cast<unsigned char>(c) >> 6] |= std::uint64_t{1} << (c & 63);
    return bits;
  }();
  static bool continues_operator(char32_t c) { return c < 128 && ((kOperatorSecondBits[c >> 6] >> (c & 63)) & 1); }

  bool op(std::uint64_t n, TokenType type) {
    advance_n(n);
    return add_token_range(type, token_start_, pos_);
  }

  // Multi-character operators, chosen by their first character. Within one
  // first character the longer forms are tried first, so "<=>" is never
  // "<=" ">" and "::$" never "::" "$".
  bool scan_operator(char32_t c0) {
    char32_t c1 = at(pos_ + 1);
    switch (c0) {
      case '-':
        if (c1 == '|' && at(pos_ + 2) == '-') return op(3, TokenType::Adjacent);
        if (c1 == '>') return at(pos_ + 2) == '>' ? op(3, TokenType::DArrow) : op(2, TokenType::Arrow);
        return false;
      case '|':
        if (c1 == '|') return at(pos_ + 2) == '/' ? op(3, TokenType::DPipeSlash) : op(2, TokenType::DPipe);
        if (c1 == '/') return op(2, TokenType::PipeSlash);
        if (c1 == '>') return op(2, TokenType::PipeGt);
        return false;
      case '#':
        if (c1 == '>') return at(pos_ + 2) == '>' ? op(3, TokenType::DHashArrow) : op(2, TokenType::HashArrow);
        if (c1 == '-') return op(2, TokenType::HashDash);
        return false;
      case '<': {
        char32_t c2 = at(pos_ + 2);
        if (c1 == '=' && c2 == '>') return op(3, TokenType::NullsafeEq);
        if (c1 == '-' && c2 == '>') return op(3, TokenType::LrArrow);
        if (c1 == '@') return op(2, TokenType::LtAt);
        if (c1 == '<') return op(2, TokenType::LtLt);
        if (c1 == '=') return op(2, TokenType::Lte);
        if (c1 == '>') return op(2, TokenType::Neq);
        return false;
      }
      case '@':
        if (c1 == '>') return op(2, TokenType::AtGt);
        if (c1 == '?') return op(2, TokenType::AtQMark);
        if (c1 == '@') return op(2, TokenType::AtAt);
        return false;
      case '~':
        if (c1 == '~') {
          char32_t c2 = at(pos_ + 2);
          if (c2 == '~') return op(3, TokenType::Glob);
          if (c2 == '*') return op(3, TokenType::ILike);
          return op(2, TokenType::Like);
        }
        if (c1 == '*') return op(2, TokenType::IRLike);
        return false;
      case '!': {
        char32_t c2 = at(pos_ + 2);
        if (c1 == '~') {
          if (c2 == '~') return at(pos_ + 3) == '*' ? op(4, TokenType::NotILike) : op(3, TokenType::NotLike);
          if (c2 == '*') return op(3, TokenType::NotIRLike);
          return op(2, TokenType::NotRLike);
        }
        if (c1 == ':' && c2 == '>') return op(3, TokenType::NColonGt);
        if (c1 == '=') return op(2, TokenType::Neq);
        return false;
      }
      case '?':
        if (c1 == ':' && at(pos_ + 2) == ':') return op(3, TokenType::QDColon);
        if (c1 == '?') return op(2, TokenType::DQMark);
        if (c1 == '&') return op(2, TokenType::QMarkAmp);
        if (c1 == '|') return op(2, TokenType::QMarkPipe);
        return false;
      case ':':
        if (c1 == ':') {
          char32_t c2 = at(pos_ + 2);
          if (c2 == '$') return op(3, TokenType::DColonDollar);
          if (c2 == '%') return op(3, TokenType::DColonPercent);
          if (c2 == '?') return op(3, TokenType::DColonQMark);
          return op(2, TokenType::DColon);
        }
        if (c1 == '=') return op(2, TokenType::ColonEq);
        if (c1 == '>') return op(2, TokenType::ColonGt);
        return false;
      case '>':
        if (c1 == '=') return op(2, TokenType::Gte);
        if (c1 == '>') return op(2, TokenType::GtGt);
        return false;
      case '=':
        if (c1 == '=') return op(2, TokenType::Eq);
        if (c1 == '>') return op(2, TokenType::FArrow);
        return false;
      case '^':
        if (c1 == '=') return op(2, TokenType::Neq);
        if (c1 == '@') return op(2, TokenType::CaretAt);
        return false;
      case '*':
        if (c1 == '*') return op(2, TokenType::DStar);
        return false;
      case '&':
        if (c1 == '&') return op(2, TokenType::DAmp);
        if (c1 == '<') return op(2, TokenType::AmpLt);
        if (c1 == '>') return op(2, TokenType::AmpGt);
        return false;
      case '.':
        if (c1 == ':') return op(2, TokenType::DotColon);
        return false;
      default:
        return false;
    }
  }

  bool scan_hint() {
    advance_n(3);
    std::uint64_t from = pos_;
    while (pos_ < end_) {
      if (s_[pos_] == '*' && at(pos_ + 1) == '/') {
        std::uint64_t to = pos_;
        advance_n(2);
        return add_token_text(TokenType::Hint, trimmed_range_string(from, to));
      }
      advance();
    }
    return fail("Unterminated hint comment");
  }

  // ---- words, variables, parameters ------------------------------------------

  [[gnu::always_inline]] void skip_word_chars() {
    if constexpr (!kChars) {
      pos_ = skip_ascii_word_chars(pos_);
    } else {
      // No word character is a line feed: the line stays as it is.
      std::uint64_t p = pos_;
      while (p < end_ && is_word_char_at(p)) ++p;
      pos_ = p;
    }
  }

  // Byte road: the end of the word characters from `p` on.
  std::uint64_t skip_ascii_word_chars(std::uint64_t p) const {
    // Locals: the compiler cannot keep members in registers across reads
    // through a character pointer.
    const unsigned char* s = s_;
    std::uint64_t e = end_;
    for (;;) {
      // '#' belongs to the word unless "-" or ">" follows it or it begins
      // a comment.
      if (p < e && s[p] == '#') {
        if (hash_line_comments_ || (p + 1 < e && (s[p + 1] == '-' || s[p + 1] == '>'))) return p;
        ++p;
      } else if (!(p < e && (kAsciiClasses[s[p]] & kWordNoHash))) {
        return p;
      }
#if VARILEX_TOKENS_SSE2
      unsigned run;
      do {
        run = word_run(load16_within(s + p, s + e));
        p += run;
      } while (run == 16);
#else
      // Four bytes per step while they are surely inside the text.
      while (e - p >= 4 && (kAsciiClasses[s[p]] & kAsciiClasses[s[p + 1]] & kAsciiClasses[s[p + 2]] &
                            kAsciiClasses[s[p + 3]] & kWordNoHash))
        p += 4;
      while (p < e && (kAsciiClasses[s[p]] & kWordNoHash)) ++p;
#endif
    }
  }

  bool scan_word() {
    char32_t c = s_[pos_];
    if (!(is_alnum(c) || c == '_')) {
      advance();
      std::string message = "Unexpected character: '";
      append_shown_char(message, c);
      message += "'";
      return fail(std::move(message));
    }
    return scan_word_body();
  }

  // The kind of a word token: its Word's kind, Var for NoWord. The map is
  // probed (`probe`) only for a word that is no Word, and only when it has
  // keys that are none.
  template <class Probe>
  [[gnu::always_inline]] TokenType word_kind(Word word, Probe probe) const {
    TokenType type = word_kinds_[static_cast<std::size_t>(word)];
    // The setting, fixed for the run, first: the word's test waits for the
    // hash's loads.
    if (keys_beyond_words_ && word == Word::NoWord) [[unlikely]]
      if (const TokenType* kw = probe()) type = *kw;
    return type;
  }

  // The word rule after its first character was found to start a word;
  // inline, so that the byte road's word reaches the driver without a call.
  [[gnu::always_inline]] bool scan_word_body() {
#if VARILEX_TOKENS_SSE2
    if constexpr (!kChars)
      return scan_ascii_word_body();
    else
#endif
      return scan_general_word_body();
  }

  // The word rule on the char road (and on the byte road without SSE2).
  bool scan_general_word_body() {
    char32_t c = s_[pos_];
    skip_word_chars();
    std::uint64_t len = byte_length(token_start_, pos_);
    if (len == 3 && cur() == '=' && ascii_upper(s_[token_start_]) == 'N' && ascii_upper(s_[token_start_ + 1]) == 'O' &&
        ascii_upper(s_[token_start_ + 2]) == 'T') {
      advance();
      return add_token_range(TokenType::Neq, token_start_, pos_);
    }
    if (len == 1) {
      bool handled = false;
      bool ok = scan_prefixed_string(c, handled);
      if (handled) return ok;
    }
    // Keywords and words are ASCII: a word with another character is a Var.
    char buf[word_detail::kLongestWord > KeywordMap::kMaxKeywordLength ? word_detail::kLongestWord
                                                                        : KeywordMap::kMaxKeywordLength];
    bool ascii = len <= sizeof buf;
    for (std::uint64_t i = 0; i < len && ascii; ++i) {
      char32_t ch = s_[token_start_ + i];
      ascii = ch < 128;
      buf[i] = static_cast<char>(ch);
    }
    Word word = Word::NoWord;
    TokenType type = TokenType::Var;
    if (ascii) {
      const std::string_view text(buf, len);
      word = word_of_text(text);
      type = word_kind(word, [&] { return st_.keywords.find_word(text); });
    }
    return add_word_token(type, token_start_, pos_, word);
  }

#if VARILEX_TOKENS_SSE2
  // scan_word_body on the byte road: the first sixteen bytes of the word are
  // loaded once, to find its end and to build its keyword key. Words that
  // go on past them, and words a '#', quote, '&' or '=' follows (which may
  // continue the word or make it a prefix or NOT=), take the full rule.
  // Inline into the driver: most tokens are words, and the call cost a
  // frame and the scanner's state reloaded per word.
  [[gnu::always_inline]] bool scan_ascii_word_body() {
    const unsigned char* s = s_;
    const std::uint64_t start = token_start_;
    const __m128i head = load16_within(s + start, s + end_);
    const __m128i letter = letter_bytes(head);
    const unsigned run = std::countr_one(word_byte_bits(head, letter));
    const __m128i upper = upper_cased(head, letter);
    const std::uint64_t p = start + run;
    const unsigned next = p < end_ ? s[p] : 0;
    constexpr std::uint64_t kFollowers = (std::uint64_t{1} << '#') | (std::uint64_t{1} << '\'') |
                                         (std::uint64_t{1} << '"') | (std::uint64_t{1} << '&') |
                                         (std::uint64_t{1} << '=');
    if (run == 16 || (next < 64 && ((kFollowers >> next) & 1))) [[unlikely]]
      return scan_ascii_word_rest(upper, p);
    pos_ = p;
    std::uint64_t w0, w1;
    packed_key(upper, run, w0, w1);
    // Under sixteen word bytes, none of them zero.
    const Word word = word_detail::word_of_short_packed(w0, w1, run);
    const TokenType type = word_kind(word, [&] { return st_.keywords.find_upper_packed(w0, w1, run); });
    return add_word_token(type, start, p, word);
  }

  // A word of up to sixteen bytes by its packed upper-case key: one probe of
  // the word hash gives its Word and, through it, its keyword kind.
  [[gnu::always_inline]] bool add_packed_word(std::uint64_t w0, std::uint64_t w1, std::uint64_t start,
                                              std::uint64_t end) {
    const std::size_t len = end - start;
    const Word word = word_detail::word_of_packed(w0, w1, len);
    const TokenType type = word_kind(word, [&] { return st_.keywords.find_upper_packed(w0, w1, len); });
    return add_word_token(type, start, end, word);
  }

  // The full word rule on the byte road, from the first sixteen bytes
  // (upper_cased) and the end of their word characters.
  [[gnu::noinline]] bool scan_ascii_word_rest(__m128i upper, std::uint64_t p) {
    const unsigned char* s = s_;
    const std::uint64_t start = token_start_;
    if (p - start == 16 || (p < end_ && s[p] == '#')) p = skip_ascii_word_chars(p);
    pos_ = p;
    std::uint64_t len = p - start;
    if (len > KeywordMap::kMaxPackedLength) {
      const std::string_view text(reinterpret_cast<const char*>(s) + start, len);
      // The first sixteen word bytes are upper-cased already: pack them here
      // rather than upper-casing them again byte by byte.
      static_assert(KeywordMap::kMaxPackedLength == 16);
      std::uint64_t h0, h1;
      packed_key(upper, 16, h0, h1);
      const Word word = word_detail::word_of_long_text(text, h0, h1);
      const TokenType type = word_kind(word, [&] { return st_.keywords.find_word(text); });
      return add_word_token(type, start, p, word);
    }
    std::uint64_t w0, w1;
    packed_key(upper, len, w0, w1);
    if (len == 3 && w0 == ('N' | ('O' << 8) | ('T' << 16)) && p < end_ && s[p] == '=') {
      ++pos_;
      return add_token_range(TokenType::Neq, start, pos_);
    }
    if (len == 1) {
      bool handled = false;
      bool ok = scan_prefixed_string(s[start], handled);
      if (handled) return ok;
    }
    return add_packed_word(w0, w1, start, p);
  }
#endif

  bool scan_hash_variable() {
    char32_t c = s_[pos_];
    advance();
    if (c == '#' && cur() == '#') advance();
    skip_word_chars();
    return add_token_range(TokenType::Var, token_start_, pos_);
  }

  bool scan_dollar_variable() {
    advance();
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (!(is_alnum(c) || c == '_' || c == '$')) break;
      advance();
    }
    return add_token_range(TokenType::Var, token_start_, pos_);
  }

  bool scan_dollar_parameter() {
    advance();
    std::uint64_t from = pos_;
    while (pos_ < end_ && is_digit(s_[pos_])) advance();
    return add_token_text(TokenType::Parameter, range_string(from, pos_));
  }

  // `handled` is false when the '$' falls through to the one-character tokens.
  bool scan_dollar(bool& handled) {
    handled = true;
    char32_t n = at(pos_ + 1);
    if (is_alnum(n) || (pos_ + 1 < end_ && (n == '_' || n >= 0x80))) {
      if (scan_tagged_dollar_string()) return true;
      if (st_.dollar_vars) return scan_dollar_variable();
    }
    if (n == '$') return scan_untagged_dollar_string();
    if (is_digit(n)) return scan_dollar_parameter();
    if (st_.dollar_vars) return scan_dollar_variable();
    handled = false;
    return true;
  }

  bool scan_untagged_dollar_string() {
    advance_n(2);
    std::uint64_t from = pos_;
    std::uint64_t close = find_seq2('$', '$', pos_);
    if (close == end_) {
      // An unclosed $$ would otherwise swallow every later statement.
      advance_to(end_);
      return fail("Unterminated string");
    }
    advance_to(close);
    advance_n(2);
    return add_token_range(TokenType::DollarString, from, close);
  }

  // First i >= from with s[i] == a and s[i + 1] == b; end_ when none.
  std::uint64_t find_seq2(char32_t a, char32_t b, std::uint64_t from) const {
    for (std::uint64_t i = from; i + 1 < end_; ++i)
      if (s_[i] == a && s_[i + 1] == b) return i;
    return end_;
  }

  bool is_tag_char(char32_t c) const { return is_alnum(c) || c == '_' || c >= 0x80; }

  // First occurrence of "$tag$" at or after `from`; end_ when none. The tag
  // holds no '$', so an occurrence is a pair of consecutive '$' with the tag
  // between them. A direct search serves the usual text; once failed searches
  // have cost more than a few passes over the text (many openers that never
  // close), an index of those pairs answers the rest, so the run stays linear.
  std::uint64_t find_dollar_delimiter(std::uint64_t tag_from, std::uint64_t tag_len, std::uint64_t from) {
    if (!dollar_index_ && dollar_search_work_ <= 4 * end_ + 4096) {
      for (std::uint64_t i = from; i + tag_len + 2 <= end_; ++i) {
        ++dollar_search_work_;
        if (s_[i] != '$' || s_[i + tag_len + 1] != '$') continue;
        if (std::equal(s_ + i + 1, s_ + i + 1 + tag_len, s_ + tag_from)) return i;
      }
      dollar_search_work_ += 1;
      return end_;
    }
    if (!dollar_index_) build_dollar_index();
    auto it = dollar_index_->find(Segment{s_ + tag_from, tag_len});
    if (it == dollar_index_->end()) return end_;
    const auto& starts = it->second;
    auto pos = std::lower_bound(starts.begin(), starts.end(), from);
    return pos == starts.end() ? end_ : *pos;
  }

  // The text between two consecutive '$'.
  struct Segment {
    const Ch* data;
    std::uint64_t size;
    bool operator==(const Segment& o) const { return size == o.size && std::equal(data, data + size, o.data); }
  };
  struct SegmentHash {
    std::size_t operator()(const Segment& v) const {
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint64_t i = 0; i < v.size; ++i) {
        h ^= static_cast<std::uint64_t>(v.data[i]);
        h *= 1099511628211ull;
      }
      return static_cast<std::size_t>(h);
    }
  };

  void build_dollar_index() {
    dollar_index_ = std::make_unique<DollarIndex>();
    std::uint64_t prev = end_;
    for (std::uint64_t i = 0; i < end_; ++i) {
      if (s_[i] != '$') continue;
      if (prev != end_) (*dollar_index_)[Segment{s_ + prev + 1, i - prev - 1}].push_back(prev);
      prev = i;
    }
  }

  // Answers whether it produced a token; otherwise leaves the state at the '$'.
  bool scan_tagged_dollar_string() {
    // A tag holds no line break: only the position moves before a refusal.
    const std::uint64_t save_pos = pos_;
    advance();
    std::uint64_t tag_from = pos_;
    while (pos_ < end_ && is_tag_char(s_[pos_])) advance();
    std::uint64_t tag_to = pos_;
    if (cur() != '$') {
      pos_ = save_pos;
      return false;
    }
    advance();
    std::uint64_t body_from = pos_;
    std::uint64_t found = find_dollar_delimiter(tag_from, tag_to - tag_from, body_from);
    if (found == end_) {
      pos_ = save_pos;
      return false;
    }
    std::string text = range_string(tag_from, tag_to);
    text.push_back('\0');
    append_range(text, body_from, found);
    advance_to(found);
    advance_n(tag_to - tag_from + 2);
    return add_token_text(TokenType::DollarString, std::move(text));
  }

  // ---- quoted text -------------------------------------------------------------

  // The fast path of the quoted forms: the body up to the first `quote`, when
  // that quote is not doubled and (when backslashes matter) the body holds no
  // backslash. On success the closing quote is consumed and the body's range
  // returned. Byte road only; the char road always builds the text.
  [[gnu::always_inline]] bool find_closing_quote(char32_t quote, bool backslash_matters, std::uint64_t& from,
                                                 std::uint64_t& to) {
    if constexpr (kChars) {
      return false;
    } else {
#if VARILEX_TOKENS_SSE2
      // Most bodies are short: when the quote is among the next sixteen
      // bytes, with no line feed (nor a backslash that matters) before it,
      // one load settles the body without a search call. Bytes past the text
      // read as zero, which matches none of the three.
      {
        const __m128i v = load16_within(s_ + pos_, s_ + end_);
        const unsigned quotes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(quote)))));
        if (quotes != 0) {
          const unsigned q = static_cast<unsigned>(std::countr_zero(quotes));
          unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
          if (backslash_matters) stops |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
          if ((stops & ((1u << q) - 1)) == 0) {
            if (at(pos_ + q + 1) == quote) return false;
            from = pos_;
            to = pos_ + q;
            pos_ = to + 1;
            return true;
          }
        }
      }
#endif
      return find_far_closing_quote(quote, backslash_matters, from, to);
    }
  }

  // find_closing_quote past the first sixteen bytes, or over line feeds.
  [[gnu::noinline]] bool find_far_closing_quote(char32_t quote, bool backslash_matters, std::uint64_t& from,
                                                std::uint64_t& to) {
    if constexpr (kChars) {
      return false;
    } else {
      const char* base = reinterpret_cast<const char*>(s_);
      const void* hit = std::memchr(base + pos_, static_cast<int>(quote), end_ - pos_);
      if (!hit) return false;
      std::uint64_t q = static_cast<const char*>(hit) - base;
      if (at(q + 1) == quote) return false;
      if (backslash_matters && std::memchr(base + pos_, '\\', q - pos_)) return false;
      from = pos_;
      to = q;
      advance_to(q);
      advance();
      return true;
    }
  }

  bool scan_single_quoted_string() {
    advance();
    std::uint64_t from, to;
    // A quoted token never spells a word.
    if (find_closing_quote('\'', backslash_escapes_, from, to))
      return add_word_token(TokenType::String, from, to, Word::NoWord);
    std::string text;
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (c == '\\' && backslash_escapes_) {
        if (st_.escape_quote_lookahead && at(pos_ + 1) == '\'' && !single_quote_after(pos_ + 1)) {
          // No quote later in the text: the backslash is ordinary and the
          // quote after it closes the string.
          text.push_back('\\');
          advance();
          continue;
        }
        decode_escape(text);
      } else if (c == '\'') {
        if (at(pos_ + 1) == '\'') {
          text.push_back('\'');
          advance_n(2);
        } else {
          advance();
          return add_token_text(TokenType::String, std::move(text));
        }
      } else {
        append_char(text, c);
        advance();
      }
    }
    if (st_.allow_unterminated_strings) return add_token_text(TokenType::String, std::move(text));
    return fail("Unterminated string");
  }

  // Whether a single quote occurs after index `i`.
  bool single_quote_after(std::uint64_t i) {
    if (!last_single_quote_) {
      std::uint64_t last = end_;
      for (std::uint64_t k = end_; k > 0; --k)
        if (s_[k - 1] == '\'') {
          last = k - 1;
          break;
        }
      last_single_quote_ = last;
    }
    return *last_single_quote_ != end_ && *last_single_quote_ > i;
  }

  bool scan_double_quoted_string() {
    advance();
    return finish_body(TokenType::String,
                       scan_quoted_body_slow('"', backslash_escapes_, "Unterminated double-quoted string",
                                             [&](std::string& text) {
                                               decode_escape(text);
                                               return true;
                                             }));
  }

  bool scan_quoted_identifier(char32_t close) {
    advance();
    std::uint64_t from, to;
    if (close < 128 && find_closing_quote(close, st_.identifier_backslash_escapes, from, to))
      return add_word_token(TokenType::QuotedIdentifier, from, to, Word::NoWord);
    return finish_body(TokenType::QuotedIdentifier,
                       scan_quoted_body_slow(close, st_.identifier_backslash_escapes, "Unterminated identifier",
                                             [&](std::string& text) {
                                               // A backslash before the closer escapes it.
                                               if (pos_ + 1 < end_ && at(pos_ + 1) == close) {
                                                 append_char(text, close);
                                                 advance_n(2);
                                               } else {
                                                 decode_escape(text);
                                               }
                                               return true;
                                             }));
  }

  bool scan_triple_quoted(char32_t q) {
    advance_n(3);
    std::string text;
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (c == q && at(pos_ + 1) == q && at(pos_ + 2) == q) {
        advance_n(3);
        return add_token_text(q == '"' ? TokenType::TripleDoubleQuotedString : TokenType::TripleSingleQuotedString,
                              std::move(text));
      }
      if (c == '\\' && backslash_escapes_) {
        decode_escape(text);
      } else {
        append_char(text, c);
        advance();
      }
    }
    return fail("Unterminated triple-quoted string");
  }

  bool scan_smart_quoted(char32_t close_a, char32_t close_b, TokenType type) {
    advance();
    std::uint64_t from = pos_;
    while (pos_ < end_ && s_[pos_] != close_a && s_[pos_] != close_b) advance();
    std::uint64_t to = pos_;
    if (pos_ < end_) advance();
    return add_token_text(type, range_string(from, to));
  }

  // Prefixed strings after a one-character word `w` (already consumed).
  bool scan_prefixed_string(char32_t w, bool& handled) {
    handled = true;
    char32_t q = cur();
    bool string_double = q == '"' && quotes_double_;
    switch (ascii_upper(w)) {
      case 'R':
        if (q == '\'' || q == '"') return scan_raw_string(q);
        break;
      case 'B':
        if (q == '\'') {
          advance();
          return finish_body(st_.b_strings_are_bytes ? TokenType::ByteString : TokenType::BitString,
                             scan_single_quoted_body(false));
        }
        if (string_double) {
          advance();
          return finish_body(TokenType::ByteString, scan_double_quoted_body());
        }
        break;
      case 'E':
        if (q == '\'') {
          advance();
          auto body = scan_single_quoted_body(true);
          if (!body) return false;
          std::string text;
          append_char(text, w);
          text.push_back(':');
          text += *body;
          return add_token_text(TokenType::EscapeString, std::move(text));
        }
        break;
      case 'N':
      case 'X': {
        TokenType type = ascii_upper(w) == 'N' ? TokenType::NationalString : TokenType::HexString;
        if (q == '\'' && type == TokenType::NationalString && backslash_escapes_) {
          // A national string is a string: where backslashes escape, they
          // escape in it too.
          advance();
          return finish_body(type, scan_quoted_body('\'', true, "Unterminated string", [&](std::string& text) {
                               decode_escape(text);
                               return true;
                             }));
        }
        if (q == '\'') {
          advance();
          return finish_body(type, scan_single_quoted_body(false));
        }
        if (string_double) {
          advance();
          return finish_body(type, scan_double_quoted_body());
        }
        break;
      }
      case 'U':
        if (q == '&' && at(pos_ + 1) == '\'') {
          advance_n(2);
          return finish_body(TokenType::UnicodeString, scan_single_quoted_body(false));
        }
        break;
      default:
        break;
    }
    handled = false;
    return true;
  }

  bool finish_body(TokenType type, std::optional<std::string> body) {
    if (!body) return false;
    return add_token_text(type, std::move(*body));
  }

  // A quoted body after its opening quote, up to the closing `quote` (which
  // is consumed); a doubled quote stands for one. At a backslash, when
  // `backslash` is set, `on_backslash` consumes the escape and answers
  // whether the body goes on.
  template <class OnBackslash>
  std::optional<std::string> scan_quoted_body(char32_t quote, bool backslash, const char* unterminated,
                                              OnBackslash on_backslash) {
    std::uint64_t from, to;
    if (find_closing_quote(quote, backslash, from, to)) return range_string(from, to);
    return scan_quoted_body_slow(quote, backslash, unterminated, on_backslash);
  }
  // The same without the fast path: the body is built character by character.
  template <class OnBackslash>
  std::optional<std::string> scan_quoted_body_slow(char32_t quote, bool backslash, const char* unterminated,
                                                   OnBackslash on_backslash) {
    std::string text;
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (c == quote) {
        if (pos_ + 1 < end_ && at(pos_ + 1) == quote) {
          append_char(text, quote);
          advance_n(2);
          continue;
        }
        advance();
        return text;
      }
      if (c == '\\' && backslash) {
        if (!on_backslash(text)) break;
        continue;
      }
      append_char(text, c);
      advance();
    }
    fail(unterminated);
    return std::nullopt;
  }

  std::optional<std::string> scan_single_quoted_body(bool force_backslash) {
    return scan_quoted_body('\'', force_backslash || backslash_escapes_, "Unterminated string", [&](std::string& text) {
      // Kept as written, with the character after it: "\'" never ends the body.
      text.push_back('\\');
      advance();
      if (pos_ < end_) {
        append_char(text, s_[pos_]);
        advance();
      }
      return true;
    });
  }

  std::optional<std::string> scan_double_quoted_body() {
    return scan_quoted_body('"', backslash_escapes_, "Unterminated double-quoted string", [&](std::string& text) {
      advance();
      if (pos_ >= end_) {
        text.push_back('\\');
        return false;
      }
      char32_t e = s_[pos_];
      switch (e) {
        // This body knows fewer one-letter escapes than decode_escape.
        case '"':
        case '\'':
        case '\\':
        case '0':
        case 'n':
        case 'r':
        case 't':
          text.push_back(static_cast<char>(kSimpleEscapes[e]));
          advance();
          break;
        case 'x':
          advance();
          if (is_hex(cur())) {
            int v = hex_value(cur());
            advance();
            if (is_hex(cur())) {
              v = v * 16 + hex_value(cur());
              advance();
            }
            unicode::append_utf8(text, static_cast<char32_t>(v));
          } else {
            text += "\\x";
          }
          break;
        default:
          text.push_back('\\');
          append_char(text, e);
          advance();
          break;
      }
      return true;
    });
  }

  bool scan_raw_string(char32_t q) {
    advance();  // the opening quote
    std::string text;
    if (cur() == q && at(pos_ + 1) == q) {
      advance_n(2);
      while (pos_ < end_) {
        if (s_[pos_] == q) {
          std::uint64_t run = 0;
          while (pos_ + run < end_ && s_[pos_ + run] == q) ++run;
          if (run >= 3) {
            text.append(run - 3, static_cast<char>(q));
            advance_n(run);
            return add_token_text(TokenType::RawString, std::move(text));
          }
          text.append(run, static_cast<char>(q));
          advance_n(run);
          continue;
        }
        append_char(text, s_[pos_]);
        advance();
      }
      return fail("Unterminated raw triple-quoted string");
    }
    bool keep_escaped = st_.raw_strings_keep_escaped_quotes;
    std::uint64_t from, to;
    if (find_closing_quote(q, keep_escaped, from, to)) return add_token_range(TokenType::RawString, from, to);
    while (pos_ < end_) {
      char32_t c = s_[pos_];
      if (c == q) {
        if (at(pos_ + 1) == q) {
          append_char(text, q);
          advance_n(2);
          continue;
        }
        advance();
        return add_token_text(TokenType::RawString, std::move(text));
      }
      if (c == '\\' && keep_escaped && at(pos_ + 1) == q) {
        text.push_back('\\');
        append_char(text, q);
        advance_n(2);
        continue;
      }
      append_char(text, c);
      advance();
    }
    return fail("Unterminated raw string");
  }

  // ---- escapes -------------------------------------------------------------------

  bool follow_allows(char32_t e) const {
    for (char32_t f : st_.escape_follow_chars)
      if (f == e) return true;
    return e == '"' || e == '\'' || e == '\\';
  }

  // Four hexadecimal digits at pos_, not consumed.
  std::optional<char32_t> read_hex4() const {
    if (pos_ + 4 > end_) return std::nullopt;
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char32_t c = s_[pos_ + k];
      if (!is_hex(c)) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(hex_value(c));
    }
    return v;
  }

  // pos_ is at a backslash; consumes the escape and appends what it stands for.
  void decode_escape(std::string& text) {
    advance();
    if (pos_ >= end_) {
      text.push_back('\\');
      return;
    }
    char32_t e = s_[pos_];
    advance();
    bool limited = !st_.escape_follow_chars.empty();
    if (limited && !follow_allows(e)) {
      append_char(text, e);
      return;
    }
    if (limited && is_octal(e) && follow_octal_) {
      if (pos_ + 1 < end_ && is_octal(s_[pos_]) && is_octal(s_[pos_ + 1])) {
        char32_t v = (e - '0') * 64 + (s_[pos_] - '0') * 8 + (s_[pos_ + 1] - '0');
        if (v < 256) {
          advance_n(2);
          unicode::append_utf8(text, v);
          return;
        }
      }
      if (e == '0')
        text.push_back('\0');
      else
        append_char(text, e);
      return;
    }
    if (e < 128 && kSimpleEscapes[e] >= 0) {
      text.push_back(static_cast<char>(kSimpleEscapes[e]));
      return;
    }
    switch (e) {
      case 'x':
        if (pos_ + 1 < end_ && is_hex(s_[pos_]) && is_hex(s_[pos_ + 1])) {
          char32_t v = static_cast<char32_t>(hex_value(s_[pos_]) * 16 + hex_value(s_[pos_ + 1]));
          advance_n(2);
          unicode::append_utf8(text, v);
        } else if (!limited) {
          text += "\\x";
          if (pos_ < end_ && is_hex(s_[pos_])) {
            append_char(text, s_[pos_]);
            advance();
          }
        } else {
          text.push_back('x');
        }
        return;
      case 'u':
        if (!limited) {
          text += "\\u";
        } else if (auto v = read_hex4(); v && !(*v >= 0xD800 && *v <= 0xDFFF)) {
          advance_n(4);
          unicode::append_utf8(text, *v);
        } else {
          text.push_back('u');
        }
        return;
      default:
        if (!limited) text.push_back('\\');
        append_char(text, e);
        return;
    }
  }

  // ---- numbers -----------------------------------------------------------------

  // A run of digits in which one '_' may stand between two digits.
  template <class IsDigit>
  std::uint64_t skip_digit_run(IsDigit is_d) {
    std::uint64_t count = 0;
    bool last_digit = false;
    const Ch* s = s_;
    std::uint64_t p = pos_, e = end_;
    while (p < e) {
      char32_t c = s[p];
      if (is_d(c)) {
        ++count;
        last_digit = true;
      } else if (c == '_' && last_digit && p + 1 < e && is_d(s[p + 1])) {
        last_digit = false;
      } else {
        break;
      }
      ++p;
    }
    pos_ = p;
    return count;
  }
  std::uint64_t skip_digits() { return skip_digit_run([](char32_t c) { return is_digit(c); }); }
  std::uint64_t skip_hex_digits() { return skip_digit_run([](char32_t c) { return is_hex(c); }); }

  void skip_exponent(char32_t e_lower) {
    char32_t c = cur();
    if (c == e_lower || c == ascii_upper(e_lower)) {
      advance();
      if (cur() == '+' || cur() == '-') advance();
      skip_digits();
    }
  }

  bool range_has_underscore(std::uint64_t from, std::uint64_t to) const {
    for (std::uint64_t i = from; i < to; ++i)
      if (s_[i] == '_') return true;
    return false;
  }
  std::string range_without_underscores(std::uint64_t from, std::uint64_t to) const {
    std::string out;
    for (std::uint64_t i = from; i < to; ++i)
      if (s_[i] != '_') append_char(out, s_[i]);
    return out;
  }

  // The common number on the byte road: digits that nothing continues (no
  // '.', exponent, underscore, letter or other word byte, and no byte that
  // may start a numeric suffix after them), taken without scan_number's
  // call and its tests of the other forms, which it gives the rest.
  [[gnu::always_inline]] bool scan_number_start() {
    if constexpr (!kChars) {
      const unsigned char* s = s_;
      const std::uint64_t e = end_;
      std::uint64_t p = pos_ + 1;
      while (p < e && is_digit(s[p])) ++p;
      if (p == e || (!(kAsciiClasses[s[p]] & kWordByte) && s[p] != '.' && !is_suffix_start(s[p]))) {
        pos_ = p;
        return add_word_token(TokenType::Number, token_start_, p, Word::NoWord);
      }
    }
    return scan_number();
  }

  void mark_suffix_start(unsigned c) {
    if (c < 128) suffix_starts_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  bool is_suffix_start(unsigned c) const { return c < 128 && ((suffix_starts_[c >> 6] >> (c & 63)) & 1); }

  bool scan_number() {
    if (st_.hex_number_literals && s_[pos_] == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
      std::uint64_t after_zero_pos = pos_ + 1;
      advance_n(2);
      std::uint64_t digits_from = pos_;
      std::uint64_t digits = skip_hex_digits();
      std::uint64_t digits_to = pos_;
      if (digits == 0) {
        if (!is_word_byte(cur()) && !(kChars && is_alnum(cur())) && st_.empty_hex_literals &&
            !st_.hex_literals_are_numbers)
          return add_token_text(TokenType::HexString, std::string());
        pos_ = after_zero_pos;  // "0x" holds no line feed: the column follows
      } else {
        bool fraction_or_exponent = false;
        if (cur() == '.' && is_hex(at(pos_ + 1))) {
          advance();
          skip_hex_digits();
          fraction_or_exponent = true;
        }
        if (cur() == 'p' || cur() == 'P') {
          skip_exponent('p');
          fraction_or_exponent = true;
        }
        if (fraction_or_exponent) return add_number_text(token_start_, pos_);
        TokenType type = st_.hex_literals_are_numbers ? TokenType::HexNumber : TokenType::HexString;
        if (st_.strip_number_underscores && range_has_underscore(digits_from, digits_to))
          return add_token_text(type, range_without_underscores(digits_from, digits_to));
        return add_token_text(type, range_string(digits_from, digits_to));
      }
    }
    skip_digits();
    if (cur() == '.' && at(pos_ + 1) != '.') {
      advance();
      skip_digits();
    }
    skip_exponent('e');
    std::uint64_t number_to = pos_;
    if (!st_.numeric_literals.empty() && pos_ < end_) {
      if (auto suffix = match_number_suffix()) {
        std::string text = number_text(token_start_, number_to);
        text += "::";
        text += suffix->second;
        advance_n(suffix->first);
        return add_token_text(TokenType::Number, std::move(text));
      }
    }
    if (st_.identifiers_can_start_with_digit && is_letter_after_digits(cur())) {
      skip_word_chars();
      return add_token_range(TokenType::Identifier, token_start_, pos_);
    }
    return add_number_text(token_start_, number_to);
  }

  std::string number_text(std::uint64_t from, std::uint64_t to) const {
    if (st_.strip_number_underscores && range_has_underscore(from, to)) return range_without_underscores(from, to);
    return range_string(from, to);
  }
  bool add_number_text(std::uint64_t from, std::uint64_t to) {
    if (st_.strip_number_underscores && range_has_underscore(from, to))
      return add_token_text(TokenType::Number, range_without_underscores(from, to));
    // A number starts with a digit or '.', so it never spells a word.
    return add_word_token(TokenType::Number, from, to, Word::NoWord);
  }

  // The suffix at pos_: its length and the type name.
  std::optional<std::pair<std::uint64_t, std::string_view>> match_number_suffix() const {
    auto not_word = [&](std::uint64_t i) {
      char32_t c = i < end_ ? s_[i] : U' ';
      return !(is_alnum(c) || c == '_');
    };
    if (pos_ + 1 < end_) {
      std::string key2;
      append_char(key2, ascii_upper(s_[pos_]));
      append_char(key2, ascii_upper(s_[pos_ + 1]));
      auto it = st_.numeric_literals.find(std::string_view(key2));
      if (it != st_.numeric_literals.end()) {
        if (not_word(pos_ + 2)) return std::make_pair(std::uint64_t{2}, std::string_view(it->second));
        return std::nullopt;
      }
    }
    std::string key1;
    append_char(key1, ascii_upper(s_[pos_]));
    auto it = st_.numeric_literals.find(std::string_view(key1));
    if (it != st_.numeric_literals.end() && not_word(pos_ + 1))
      return std::make_pair(std::uint64_t{1}, std::string_view(it->second));
    return std::nullopt;
  }

  bool scan_dot_number() {
    advance();
    skip_digits();
    skip_exponent('e');
    return add_number_text(token_start_, pos_);
  }

  // ---- state -------------------------------------------------------------------

  const Ch* s_;
  std::uint64_t end_;
  std::string_view source_;
  const TokenizerSettings& st_;
  Sink& sink_;
  std::uint64_t token_start_ = 0;
  std::uint64_t pos_ = 0;
  std::uint64_t line_ = 1;
  // The offset before the first character of the current line (wrapping
  // below 0 on the first line): a column is one subtraction from it.
  std::uint64_t column_origin_ = ~std::uint64_t{0};
  std::uint32_t line_word_ = Span::line_word_of(1, kUnit);  // line_ as spans store it
  bool line_break_ = false;
  // Stopped before the token at pos_ (see run).
  bool paused_ = false;
  std::vector<std::string> pending_;
  std::optional<SqlError> error_;
  std::optional<std::uint64_t> last_single_quote_;
  std::uint64_t dollar_search_work_ = 0;
  // Made only when a text needs it: an empty map still cost its setting up
  // and its destruction on every run.
  using DollarIndex = std::unordered_map<Segment, std::vector<std::uint64_t>, SegmentHash>;
  std::unique_ptr<DollarIndex> dollar_index_;
  // Derived once per run from the settings.
  bool backslash_escapes_ = false;
  bool quotes_double_ = false;
  bool quotes_triple_double_ = false;
  bool quotes_triple_single_ = false;
  bool slash_comments_ = false;
  bool hash_line_comments_ = false;
  bool follow_octal_ = false;
  alignas(16) std::array<std::uint8_t, 256> start_kind_;
  const TokenType* single_type_ = nullptr;
  // The keyword map's kind per Word (KeywordMap::word_kinds), and whether
  // it has keys that are no Word.
  const TokenType* word_kinds_ = nullptr;
  bool keys_beyond_words_ = false;
  const bool* single_present_ = nullptr;
  // The first characters of the numeric suffixes, in either letter case.
  std::uint64_t suffix_starts_[2] = {0, 0};
};

}  // namespace varilex::tokenizer_detail

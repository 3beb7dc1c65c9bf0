/*
 * Reads JSON text in one forward pass, either into generic values or straight into records and
 * enumerations laid out by descriptor tables. The descriptors prepare their lookup tables and
 * error texts once, at construction; the reader then moves a single cursor over the text. A
 * failing step stores its message and byte offset and returns false or -1, which callers pass
 * straight up; line and column are worked out from that offset on request. Strings without escapes
 * are views into the input, others are views into one shared scratch buffer, so a key has to be
 * used or copied before more text is read.
 */
#include "sql/support/json/reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sql/support/internal_failure.h"
#include "sql/support/stack_growth.h"

namespace vantrel::json {

namespace {

// Characters below '0' wrap round to large unsigned values, so one comparison checks both bounds:
// '/' gives 255 and ':' gives 10, both refused.
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Sets the top bit of each zero byte. The borrow out of a zero byte can also flag a 0x01 byte just
// above it: 0x0100 flags both of its low bytes although just the lowest is zero. Callers may
// therefore rely on the lowest flag alone.
inline std::uint64_t zero_bytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// Bytes of a string that end the plain run: quote, backslash, control
// characters and non-ASCII bytes (validated one sequence at a time).
inline bool is_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

// Returns the first special byte at or after `p`, or `end` when there is none, so a caller must
// test for `end` before it looks at the byte. Whole blocks are loaded only while that many bytes
// remain; the byte loop after them finishes the tail.
[[gnu::always_inline]] inline const char* scan_plain(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compare: bytes below 0x20 and bytes from 0x80 on are "less".
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                             _mm_cmplt_epi8(v, space));
    // Bit k of the mask belongs to byte k, so counting the trailing zeros gives the offset of the
    // first special byte in the block.
    int bits = _mm_movemask_epi8(m);
    if (bits != 0) return p + __builtin_ctz(static_cast<unsigned>(bits));
    p += 16;
  }
#else
  while (end - p >= 8) {
    std::uint64_t w;
    // Copying through memcpy allows a load from an unaligned address.
    std::memcpy(&w, p, 8);
    // The XOR turns the sought character into a zero byte for zero_bytes. The third term flags
    // bytes below 0x20 by the borrow of the subtraction, the last one bytes from 0x80 on.
    std::uint64_t m = zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\')) |
                      ((w - kOnes * 0x20) & ~w & kHighs) | (w & kHighs);
    // A flag is the top bit of its byte, so a flagged third byte has 23 trailing zeros and 23 >> 3
    // gives offset 2. This counts from the low end and so takes the first text byte to be the
    // least significant one.
    if (m != 0) {
      // The lowest flagged byte is exact.
      return p + (__builtin_ctzll(m) >> 3);
    }
    p += 8;
  }
#endif
  while (p < end && !is_special(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Consumes one UTF-8 sequence starting at a byte >= 0x80; sets `bad` when it
// is malformed (then only the lead byte is consumed).
inline const char* skip_utf8(const char* p, const char* end, bool& bad) {
  auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
  unsigned char c = b(0);
  std::ptrdiff_t left = end - p;
  auto cont = [&](std::ptrdiff_t i) { return (b(i) & 0xC0) == 0x80; };
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    if (left >= 2 && cont(1)) return p + 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    if (left >= 3 && cont(1) && cont(2)) {
      unsigned char c1 = b(1);
      // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
      // would encode a surrogate, as ED A0 80 does for U+D800.
      if (!(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 > 0x9F)) return p + 3;
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    if (left >= 4 && cont(1) && cont(2) && cont(3)) {
      unsigned char c1 = b(1);
      // The same limits for four bytes: F0 with a second byte below 0x90 is overlong, and F4 with
      // one above 0x8F lies beyond U+10FFFF.
      if (!(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 > 0x8F)) return p + 4;
    }
  }
  // The fault is just noted and one byte is passed over, so the string is still scanned to its
  // closing quote and another fault met on the way is reported first.
  bad = true;
  return p + 1;
}

// Encodes a code point in one to four bytes, the lead byte telling the length and the others
// carrying six bits each. U+20AC takes three: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82
// AC. The caller has to keep surrogates out.
template <class Buf>
inline void append_utf8(Buf& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.put(static_cast<char>(cp));
  } else if (cp < 0x800) {
    char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                 static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A negative value lets the caller OR four digits together and test the sign once.
  return -1;
}

}  // namespace

// ---- descriptions of records and enumerations ------------------------------

std::string one_of(const std::vector<std::string_view>& names) {
  // Gives "`a`", "`a` or `b`", or "one of `a`, `b`, `c`". An empty list would give a bare "one of
  // ", so both callers here handle that case themselves.
  std::string out;
  if (names.size() == 1) {
    out += '`';
    out += names[0];
    out += '`';
  } else if (names.size() == 2) {
    out += '`';
    out += names[0];
    out += "` or `";
    out += names[1];
    out += '`';
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      out += '`';
      out += names[i];
      out += '`';
    }
  }
  return out;
}

RecordDesc::RecordDesc(std::string_view name, std::initializer_list<FieldDesc> fields, UnknownKeys unknown,
                       SurplusElements surplus)
    : RecordDesc(name, std::vector<FieldDesc>(fields), unknown, surplus) {}

RecordDesc::RecordDesc(std::string_view name, std::vector<FieldDesc> fields, UnknownKeys unknown,
                       SurplusElements surplus)
    : name_(name), unknown_(unknown), surplus_(surplus) {
  // Split the declaration into what the reader and the writers see.
  std::vector<const FieldDesc*> aliases;
  // Aliases are set aside until the fields are known, since one may be declared before its field.
  // The other entries keep their declaration order, which is also the element order when a record
  // is read from an array.
  for (const FieldDesc& f : fields) {
    if (f.role == FieldRole::Alias) {
      aliases.push_back(&f);
      continue;
    }
    if (f.role == FieldRole::ReadWrite) fields_.push_back(f);
    if (f.write != nullptr) written_.push_back(f);
  }
  std::vector<std::string_view> names;
  for (const FieldDesc& f : fields_) names.push_back(f.name);
  for (const FieldDesc* a : aliases) {
    auto it = std::find(names.begin(), names.end(), a->alias_of);
    VANTREL_CHECK(it != names.end(), "json record alias of an unknown field");
    // The index is looked up in fields_ and not taken from `it`, because aliases inserted earlier
    // shift the positions in `names`.
    int target = static_cast<int>(std::find_if(fields_.begin(), fields_.end(),
                                               [&](const FieldDesc& f) { return f.name == a->alias_of; }) -
                                  fields_.begin());
    aliases_.emplace_back(a->name, target);
    // The key list names an alias beside its field, the two alphabetically.
    names.insert(a->name < a->alias_of ? it : it + 1, a->name);
  }
  init(names);
}

void RecordDesc::init(const std::vector<std::string_view>& key_names) {
  // The limit matches the bitmap of seen fields in read_record_object, four words of 64 bits, and
  // keeps the indexes well within the 16-bit slots.
  VANTREL_CHECK(fields_.size() <= 256, "json record with more than 256 fields");
  expecting_ = "struct " + name_;
  expecting_elements_ = expecting_ + " with " + std::to_string(fields_.size()) +
                        (fields_.size() == 1 ? " element" : " elements");
  if (key_names.empty())
    unknown_tail_ = ", there are no fields";
  else
    unknown_tail_ = ", expected " + one_of(key_names);
  // The capacity is a power of two, so masking the hash replaces a modulo, and at least four times
  // the field count, so that probing soon meets a free slot and ends. Ten fields need 40 and get
  // 64.
  std::size_t cap = 16;
  while (cap < fields_.size() * 4) cap <<= 1;
  slots_.assign(cap, -1);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    std::string_view k = fields_[i].name;
    VANTREL_CHECK(!k.empty(), "json record field without a name");
    // read_record_object compares a name with the raw bytes of a key, which works only if the name
    // appears in the text as it is written here.
    for (char c : k)
      VANTREL_CHECK(c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20,
                    "json record field name needs escaping");
    // The table is searched while it is being filled, so the first of several equal names keeps
    // the slot.
    if (find(k) >= 0) continue;  // a repeated name can never be told apart
    // Linear probing: a taken slot sends the entry on to the next one, wrapping at the end.
    std::size_t s = slot_hash(k) & (cap - 1);
    while (slots_[s] >= 0) s = (s + 1) & (cap - 1);
    slots_[s] = static_cast<std::int16_t>(i);
  }
}

// Compares the names one after another without the hash table. The first match wins, which agrees
// with the table's treatment of repeated names.
int RecordDesc::find_slow(std::string_view key) const {
  const std::size_t n = fields_.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view f = fields_[i].name;
    if (f.size() == key.size() && std::memcmp(f.data(), key.data(), key.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

EnumDesc::EnumDesc(std::string_view name, std::initializer_list<std::string_view> names)
    : EnumDesc(name, std::vector<std::string_view>(names)) {}

EnumDesc::EnumDesc(std::string_view name, std::vector<std::string_view> names)
    : name_(name), names_(std::move(names)) {
  // Reads the member and not the parameter, whose contents have been moved away by now.
  unknown_tail_ = names_.empty() ? ", there are no variants" : ", expected " + one_of(names_);
}

// The position in the declared list is the number that read_enum hands out, so reordering the
// names changes the values callers receive.
int EnumDesc::find(std::string_view text) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == text) return static_cast<int>(i);
  return -1;
}

// ---- reader state and failures ---------------------------------------------

Reader::Reader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

std::size_t Reader::error_line() const {
  // Counts the newlines before the stop offset. In the text "[1,", newline, " x", an error at x
  // stops at offset 6 with one newline before it, so the line is 2.
  return 1 + static_cast<std::size_t>(std::count(begin_, begin_ + err_off_, '\n'));
}

std::size_t Reader::error_column() const {
  // Walks back to the byte after the last newline. Because the stop offset lies past the offending
  // byte, the distance counts from one: for the x above it is 6 - 4 = 2. The unit is bytes, so a
  // non-ASCII character counts more than once.
  const char* stop = begin_ + err_off_;
  const char* line_start = stop;
  while (line_start > begin_ && line_start[-1] != '\n') --line_start;
  return static_cast<std::size_t>(stop - line_start);
}

std::string Reader::error_text() const {
  return err_msg_ + " at line " + std::to_string(error_line()) + " column " + std::to_string(error_column());
}

// Keeps the first failure and ignores later ones, so an outer step that fails as a consequence
// can't hide the cause. It returns false so that callers can fail and return in one statement.
[[gnu::cold]] bool Reader::fail_at(const char* stop, std::string message) {
  if (!failed_) {
    failed_ = true;
    err_msg_ = std::move(message);
    err_off_ = static_cast<std::size_t>(stop - begin_);
  }
  return false;
}

// Stops at the character under the cursor (or the last one at the end).
[[gnu::cold]] bool Reader::fail_peek(const char* message) {
  return fail_at(p_ < end_ ? p_ + 1 : end_, message);
}

// Stops at the last character consumed.
[[gnu::cold]] bool Reader::fail_cursor(const char* message) { return fail_at(p_, message); }

bool Reader::fail_here(std::string message) { return fail_at(p_, std::move(message)); }

// Used right after a key. It moves over whitespace and over a `}` that follows directly, so the
// position reported lies behind them; a colon is left where it is.
bool Reader::fail_in_object(std::string message) {
  skip_ws();
  if (p_ < end_ && *p_ == '}') ++p_;
  return fail_at(p_, std::move(message));
}

// Callers run this before they consume the bracket, so the error for too deep nesting points at
// the bracket itself. Each successful call is matched by leave() where the container closes.
bool Reader::enter() {
  if (++depth_ > kMaxDepth) return fail_peek("recursion limit exceeded");
  return true;
}

bool Reader::expect_end() {
  // An earlier failure keeps its own message and is not turned into one about trailing text.
  if (failed_) return false;
  skip_ws();
  if (p_ != end_) return fail_peek("trailing characters");
  return true;
}

int Reader::peek() {
  skip_ws();
  // The cast keeps bytes from 0x80 on positive, so that none of them can be mistaken for the -1
  // that stands for the end.
  return p_ < end_ ? static_cast<unsigned char>(*p_) : -1;
}

// ---- scalars ------------------------------------------------------------------

bool Reader::parse_ident(const char* rest) {
  // The caller has consumed the first letter and passes the rest of the word. What follows the
  // word isn't looked at: in `nullx` the x is left for the next step to refuse.
  for (; *rest; ++rest) {
    if (p_ == end_) return fail_cursor("EOF while parsing a value");
    if (*p_++ != *rest) return fail_cursor("expected ident");
  }
  return true;
}

// Expects the cursor just behind the opening quote and leaves it behind the closing one. Without a
// backslash the result points into the input text and nothing is copied; the first backslash hands
// over to parse_string_slow with the part already scanned.
bool Reader::parse_string(std::string_view& out) {
  const char* start = p_;
  bool bad = false;
  for (;;) {
    p_ = scan_plain(p_, end_);
    if (p_ == end_) return fail_cursor("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      // The quote is consumed before the check, so malformed UTF-8 is reported at the end of the
      // string and not at the faulty byte.
      ++p_;
      if (bad) [[unlikely]]
        return fail_cursor("invalid unicode code point");
      return true;
    }
    if (c == '\\') return parse_string_slow(start, bad, out);
    if (c < 0x20) {
      ++p_;
      return fail_cursor("control character (\\u0000-\\u001F) found while parsing a string");
    }
    p_ = skip_utf8(p_, end_, bad);
  }
}

void Reader::Scratch::grow(std::size_t need) {
  // Doubles until the request fits, so that appending stays cheap on average. With 256 bytes in
  // place and 600 needed it goes through 512 to 1024; an empty buffer starts at 256.
  std::size_t n = cap ? cap * 2 : 256;
  while (n < need) n *= 2;
  std::unique_ptr<char[]> d(new char[n]);
  if (size) std::memcpy(d.get(), data.get(), size);
  data = std::move(d);
  cap = n;
}

// From the first backslash on, the text is decoded into the scratch buffer.
bool Reader::parse_string_slow(const char* start, bool bad, std::string_view& out) {
  // The buffer is reused, so decoding another escaped string overwrites the text that an earlier
  // result points to.
  scratch_.size = 0;
  // Takes over the plain part in front of the backslash. The cursor still stands on the backslash,
  // so the first run in the loop is empty. `bad` brings along a fault found in that part.
  scratch_.append(start, static_cast<std::size_t>(p_ - start));
  for (;;) {
    const char* run = p_;
    p_ = scan_plain(p_, end_);
    scratch_.append(run, static_cast<std::size_t>(p_ - run));
    if (p_ == end_) return fail_cursor("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      if (bad) return fail_cursor("invalid unicode code point");
      out = std::string_view(scratch_.data.get(), scratch_.size);
      return true;
    }
    if (c == '\\') {
      ++p_;
      // The common escapes inline; \u and faults in parse_escape.
      if (p_ < end_) {
        char e = *p_;
        // Zero means "not one of these", which is unambiguous because no escape listed here
        // decodes to a zero byte.
        char d = e == 'n' ? '\n' : e == '"' ? '"' : e == '\\' ? '\\' : e == 't' ? '\t' : e == 'r' ? '\r' : 0;
        if (d != 0) {
          ++p_;
          scratch_.put(d);
          continue;
        }
      }
      // The cursor stands behind the backslash, possibly at the end of the text, which
      // parse_escape checks for itself.
      if (!parse_escape()) return false;
      continue;
    }
    if (c < 0x20) {
      ++p_;
      return fail_cursor("control character (\\u0000-\\u001F) found while parsing a string");
    }
    const char* q = p_;
    p_ = skip_utf8(p_, end_, bad);
    scratch_.append(q, static_cast<std::size_t>(p_ - q));
  }
}

bool Reader::parse_escape() {
  Scratch& buf = scratch_;
  if (p_ == end_) return fail_cursor("EOF while parsing a string");
  char c = *p_++;
  switch (c) {
    case '"': buf.put('"'); return true;
    case '\\': buf.put('\\'); return true;
    case '/': buf.put('/'); return true;
    case 'b': buf.put('\b'); return true;
    case 'f': buf.put('\f'); return true;
    case 'n': buf.put('\n'); return true;
    case 'r': buf.put('\r'); return true;
    case 't': buf.put('\t'); return true;
    case 'u': break;
    default: return fail_cursor("invalid escape");
  }
  auto hex4 = [&](std::uint32_t& v) {
    // With fewer than four characters left the cursor goes to the end first, so the error is
    // placed there.
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail_cursor("EOF while parsing a string");
    }
    int a = hex_value(p_[0]), b = hex_value(p_[1]), c2 = hex_value(p_[2]), d = hex_value(p_[3]);
    p_ += 4;
    // A failed digit is -1, and OR keeps its sign bit, so one test covers all four. They are
    // consumed by then, which puts the error behind the fourth.
    if ((a | b | c2 | d) < 0) return fail_cursor("invalid escape");
    // Each digit fills four bits: for 20ac this is 0x2000 | 0 | 0xA0 | 0xC = 0x20AC.
    v = static_cast<std::uint32_t>((a << 12) | (b << 8) | (c2 << 4) | d);
    return true;
  };
  std::uint32_t n;
  if (!hex4(n)) return false;
  // A trailing surrogate is of use only as the second half of a pair, so one that comes first is
  // refused.
  if (n >= 0xDC00 && n <= 0xDFFF) return fail_cursor("lone leading surrogate in hex escape");
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(buf, n);
    return true;
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (p_ == end_) return fail_cursor("EOF while parsing a string");
  if (*p_++ != '\\') return fail_cursor("unexpected end of hex escape");
  if (p_ == end_) return fail_cursor("EOF while parsing a string");
  if (*p_++ != 'u') return fail_cursor("unexpected end of hex escape");
  std::uint32_t n2;
  if (!hex4(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_cursor("lone leading surrogate in hex escape");
  append_utf8(buf, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return true;
}

bool Reader::parse_number(bool positive, Number& n) {
  // For a negative number the caller has already consumed the minus sign. Stepping back one byte
  // includes it in the range that a later floating-point conversion reads.
  const char* start = positive ? p_ : p_ - 1;
  if (p_ == end_) return fail_cursor("EOF while parsing a value");
  char c = *p_++;
  std::uint64_t sig;
  if (c == '0') {
    // Leading zeros are not valid JSON: `01` fails at the 1, while `0`, `0.5` and `0e1` go on.
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
    sig = 0;
  } else if (is_digit(c)) {
    sig = static_cast<std::uint64_t>(c - '0');
    while (p_ < end_ && is_digit(*p_)) {
      std::uint64_t d = static_cast<std::uint64_t>(*p_ - '0');
      // Tests before multiplying whether sig * 10 + d still fits. With sig 1844674407370955161 a
      // next digit 5 gives exactly the 64-bit maximum and passes; with 6 the limit falls to ...160
      // and the number becomes a double.
      if (sig > (UINT64_MAX - d) / 10) {
        // Too large for 64 bits: read on as a floating-point number.
        while (p_ < end_ && is_digit(*p_)) ++p_;
        return parse_float_tail(start, positive, n);
      }
      sig = sig * 10 + d;
      ++p_;
    }
  } else {
    return fail_cursor("invalid number");
  }
  if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return parse_float_tail(start, positive, n);
  if (positive) {
    n.kind = Number::U;
    n.u = sig;
  } else if (sig == 0 || sig > (std::uint64_t{1} << 63)) {
    // -0 and values below the signed range become doubles.
    n.kind = Number::F;
    n.f = -static_cast<double>(sig);
  } else {
    n.kind = Number::I;
    // Negating in unsigned arithmetic avoids signed overflow for a magnitude of 2^63, which comes
    // out as the smallest int64. The branch above has taken zero and larger magnitudes, so the
    // result is negative.
    n.i = static_cast<std::int64_t>(0 - sig);
  }
  return true;
}

// Starts behind the integer digits, on a point, an exponent or neither, the last when an integer
// was too long for 64 bits. It checks the JSON grammar first, with at least one digit after the
// point and in the exponent, and then converts the whole range from `start`.
bool Reader::parse_float_tail(const char* start, bool positive, Number& n) {
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    if (!is_digit(*p_)) return fail_peek("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_cursor("EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_cursor("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  double d = 0;
  auto r = std::from_chars(start, p_, d);
  // from_chars reports the same error for too large and too small values and leaves `d` unchanged,
  // so the digits have to decide between them.
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal magnitude.
    const char* q = start + (positive ? 0 : 1);
    long long mag = 0;
    bool nonzero = false;
    // Integer digits are counted from the first nonzero one, and fraction zeros up to the first
    // nonzero digit. Together with the exponent they give the position of the leading digit: 1e400
    // has 1 + 400 = 401 and is refused, while 0.001e-400 has -2 - 400 = -402 and becomes zero.
    long long int_digits = 0, frac_zeros = 0;
    for (; q < p_ && is_digit(*q); ++q) {
      if (nonzero || *q != '0') {
        nonzero = true;
        ++int_digits;
      }
    }
    if (q < p_ && *q == '.') {
      for (++q; q < p_ && is_digit(*q); ++q) {
        if (!nonzero) {
          if (*q == '0')
            ++frac_zeros;
          else
            nonzero = true;
        }
      }
    }
    long long e = 0;
    if (q < p_ && (*q == 'e' || *q == 'E')) {
      ++q;
      bool eneg = false;
      if (*q == '+' || *q == '-') eneg = *q++ == '-';
      // The cap keeps a very long exponent from overflowing the sum while leaving its sign and
      // huge size clear.
      for (; q < p_; ++q) e = std::min<long long>(e * 10 + (*q - '0'), 1'000'000'000'000LL);
      if (eneg) e = -e;
    }
    mag = (int_digits > 0 ? int_digits : -frac_zeros) + e;
    if (mag > 0) return fail_cursor("number out of range");
    // Underflow is accepted as zero and keeps the sign of the number.
    d = positive ? 0.0 : -0.0;
  } else if (r.ec != std::errc() || r.ptr != p_) {
    internal_failure("json number conversion failed");
  }
  n.kind = Number::F;
  n.f = d;
  return true;
}

std::string Reader::describe_number(const Number& n) {
  switch (n.kind) {
    case Number::U: return "integer `" + std::to_string(n.u) + "`";
    case Number::I: return "integer `" + std::to_string(n.i) + "`";
    case Number::F: break;
  }
  return "floating point `" + plain_decimal(n.f) + "`";
}

// Reads a scalar to its end in order to name it in the message, so a malformed one reports its own
// syntax error instead. Arrays and objects are named from the opening bracket without being read.
// The value is not consumed for further use; the call ends in a failure either way.
bool Reader::fail_invalid_type(std::string_view expected) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  std::string found;
  switch (*p_) {
    case 'n':
      ++p_;
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++p_;
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++p_;
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '-': {
      ++p_;
      Number n;
      if (!parse_number(false, n)) return false;
      found = describe_number(n);
      break;
    }
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      Number n;
      if (!parse_number(true, n)) return false;
      found = describe_number(n);
      break;
    }
    case '"': {
      ++p_;
      std::string_view s;
      if (!parse_string(s)) return false;
      found = describe_string(s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return fail_peek("expected value");
  }
  std::string msg = "invalid type: ";
  msg += found;
  msg += ", expected ";
  msg += expected;
  return fail_at(p_, std::move(msg));
}

// The number at the cursor for an integer field; any other value is refused
// as an invalid type for `expected`.
bool Reader::read_integer_number(const char* expected, Number& n) {
  // Accepts fractions and exponents too, since these are numbers to JSON. The callers look at the
  // kind afterwards, so `1.0` for an integer field is refused there as a floating-point value.
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  char c = *p_;
  if (c == '-') {
    ++p_;
    if (!parse_number(false, n)) return false;
  } else if (is_digit(c)) {
    if (!parse_number(true, n)) return false;
  } else {
    return fail_invalid_type(expected);
  }
  return true;
}

// A number outside the field's range: floats are an invalid type, integers an
// invalid value.
bool Reader::fail_integer_range(const Number& n, const char* expected) {
  if (n.kind == Number::F) return fail_at(p_, "invalid type: " + describe_number(n) + ", expected " + expected);
  return fail_at(p_, "invalid value: " + describe_number(n) + ", expected " + expected);
}

bool Reader::read_unsigned(std::uint64_t max, const char* expected, std::uint64_t& out) {
  Number n;
  if (!read_integer_number(expected, n)) return false;
  if (n.kind == Number::U && n.u <= max) [[likely]] {
    out = n.u;
    return true;
  }
  return fail_integer_range(n, expected);
}

bool Reader::read_signed(std::int64_t min, std::int64_t max, const char* expected, std::int64_t& out) {
  Number n;
  if (!read_integer_number(expected, n)) return false;
  // Values from zero up arrive as kind U and negative ones as kind I, so each test checks the one
  // bound that matters. The cast needs a `max` that isn't negative.
  if (n.kind == Number::U && n.u <= static_cast<std::uint64_t>(max)) {
    out = static_cast<std::int64_t>(n.u);
    return true;
  }
  if (n.kind == Number::I && n.i >= min && n.i <= max) {
    out = n.i;
    return true;
  }
  return fail_integer_range(n, expected);
}

bool Reader::read_u8(std::uint8_t& out) {
  std::uint64_t v = 0;
  if (!read_unsigned(UINT8_MAX, "u8", v)) return false;
  // The range check makes the narrowing lossless, here and in the readers below; on failure `out`
  // keeps its old value.
  out = static_cast<std::uint8_t>(v);
  return true;
}

bool Reader::read_u16(std::uint16_t& out) {
  std::uint64_t v = 0;
  if (!read_unsigned(UINT16_MAX, "u16", v)) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

bool Reader::read_u32(std::uint32_t& out) {
  std::uint64_t v = 0;
  if (!read_unsigned(UINT32_MAX, "u32", v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// An integer too large for 64 bits has already become a double, so it is reported as an invalid
// type and not as an invalid value.
bool Reader::read_u64(std::uint64_t& out) { return read_unsigned(UINT64_MAX, "u64", out); }

bool Reader::read_i32(std::int32_t& out) {
  std::int64_t v = 0;
  if (!read_signed(INT32_MIN, INT32_MAX, "i32", v)) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool Reader::read_i64(std::int64_t& out) { return read_signed(INT64_MIN, INT64_MAX, "i64", out); }

bool Reader::read_f64(double& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  Number n;
  char c = *p_;
  if (c == '-') {
    ++p_;
    if (!parse_number(false, n)) return false;
  } else if (is_digit(c)) {
    if (!parse_number(true, n)) return false;
  } else {
    return fail_invalid_type("f64");
  }
  // Integers are accepted and converted; beyond 2^53 they may be rounded to the nearest double.
  out = n.kind == Number::U ? static_cast<double>(n.u) : n.kind == Number::I ? static_cast<double>(n.i) : n.f;
  return true;
}

bool Reader::read_bool(bool& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  if (*p_ == 't') {
    ++p_;
    // Set before the rest of the word is checked, so `out` means something only when the call
    // returns true.
    out = true;
    return parse_ident("rue");
  }
  if (*p_ == 'f') {
    ++p_;
    out = false;
    return parse_ident("alse");
  }
  return fail_invalid_type("a boolean");
}

// The view follows the rules of parse_string: it may point into the scratch buffer, so a caller
// that reads on has to copy it first, as read_string_cold does.
bool Reader::read_string_view(std::string_view& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  if (*p_ != '"') return fail_invalid_type("a string");
  ++p_;
  return parse_string(out);
}

bool Reader::read_string_cold(std::string& out) {
  std::string_view s;
  if (!read_string_view(s)) return false;
  out.assign(s.data(), s.size());
  return true;
}

// Three results: 1 for a null that was consumed, -1 for a failure, and 0 when another value or the
// end follows, in which case only whitespace has been passed.
int Reader::read_null_if_present() {
  skip_ws();
  if (p_ < end_ && *p_ == 'n') {
    ++p_;
    return parse_ident("ull") ? 1 : -1;
  }
  return 0;
}

// ---- arrays and objects ---------------------------------------------------------

// Arrays and objects open and step through their members the same way; only
// the brackets and the messages differ.
[[gnu::always_inline]] inline bool Reader::begin_container(char open, std::string_view expected) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  if (*p_ != open) return fail_invalid_type(expected);
  if (!enter()) return false;
  ++p_;
  return true;
}

// 0 at the closing bracket (consumed), 1 before a member, -1 on failure.
[[gnu::always_inline]] inline int Reader::next_member(bool first, char close, const char* eof_message,
                                                      const char* separator_message) {
  skip_ws();
  if (p_ == end_) return fail_peek(eof_message), -1;
  // Tested before the comma, so an empty container closes on the first call. After a comma the
  // same bracket is an error instead.
  if (*p_ == close) {
    ++p_;
    leave();
    return 0;
  }
  if (!first) {
    if (*p_ != ',') return fail_peek(separator_message), -1;
    ++p_;
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing a value"), -1;
    if (*p_ == close) return fail_peek("trailing comma"), -1;
  }
  // The cursor now stands on the first character of the member, with whitespace and comma behind
  // it.
  return 1;
}

bool Reader::begin_array(std::string_view expected) { return begin_container('[', expected); }

int Reader::next_element(bool first) {
  return next_member(first, ']', "EOF while parsing a list", "expected `,` or `]`");
}

bool Reader::begin_object(std::string_view expected) { return begin_container('{', expected); }

[[gnu::always_inline]] inline int Reader::open_key(bool first) {
  int r = next_member(first, '}', "EOF while parsing an object", "expected `,` or `}`");
  if (r != 1) return r;
  if (*p_ != '"') return fail_peek("key must be a string"), -1;
  // Stops right behind the opening quote and leaves the key unread, so that read_record_object can
  // compare its raw bytes before decoding anything.
  ++p_;
  return 1;
}

int Reader::next_key(bool first, std::string_view& key) {
  int s = open_key(first);
  if (s <= 0) return s;
  return parse_string(key) ? 1 : -1;
}

bool Reader::expect_colon() {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing an object");
  if (*p_ != ':') return fail_peek("expected `:`");
  ++p_;
  return true;
}

// ---- any value -------------------------------------------------------------------

bool Reader::read_value(Value& out) { return read_value_inner(out); }

// Handles one value and calls itself through the array and object readers, whose depth is bounded
// by enter(). A false result can leave `out` already changed.
bool Reader::read_value_inner(Value& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  switch (*p_) {
    case 'n':
      ++p_;
      out = Value();
      return parse_ident("ull");
    case 't':
      ++p_;
      out = Value(true);
      return parse_ident("rue");
    case 'f':
      ++p_;
      out = Value(false);
      return parse_ident("alse");
    case '"': {
      ++p_;
      std::string_view s;
      if (!parse_string(s)) return false;
      out.set_string(s);
      return true;
    }
    case '[': return read_array_value(out);
    case '{': return read_object_value(out);
    default: break;
  }
  Number n;
  if (*p_ == '-') {
    ++p_;
    if (!parse_number(false, n)) return false;
  } else if (is_digit(*p_)) {
    if (!parse_number(true, n)) return false;
  } else {
    return fail_peek("expected value");
  }
  switch (n.kind) {
    case Number::U: out = Value(n.u); break;
    case Number::I: out = Value::from_i64(n.i); break;
    case Number::F: out = Value(n.f); break;
  }
  return true;
}

bool Reader::read_array_value(Value& out) {
  if (!enter()) return false;
  ++p_;
  return with_stack_growth([&] {
    // The stack is shared by all open arrays, and each owns the part above its own base. In
    // [1,[2,3],4] the inner array starts at base 1, pushes 2 and 3, takes them off again and is
    // then pushed by the outer one as a single element.
    const std::size_t base = value_stack_.size();
    for (bool first = true;; first = false) {
      int s = next_element(first);
      if (s < 0) return false;
      if (s == 0) break;
      // Read into a local: nested containers grow the shared stack.
      Value v;
      if (!read_value_inner(v)) return false;
      value_stack_.push_back(std::move(v));
    }
    // Taken after the loop, since pushing elements may have moved the stack's storage.
    auto from = value_stack_.begin() + static_cast<std::ptrdiff_t>(base);
    Array arr(std::make_move_iterator(from), std::make_move_iterator(value_stack_.end()));
    value_stack_.erase(from, value_stack_.end());
    out = Value(std::move(arr));
    return true;
  });
}

bool Reader::read_object_value(Value& out) {
  if (!enter()) return false;
  ++p_;
  return with_stack_growth([&] {
    const std::size_t base = member_stack_.size();
    for (bool first = true;; first = false) {
      std::string_view key;
      int s = next_key(first, key);
      if (s < 0) return false;
      if (s == 0) break;
      // The key is copied before the value is read, because a string in the value may overwrite
      // the scratch buffer it points into.
      Member m{std::string(key), Value()};
      if (!expect_colon()) return false;
      if (!read_value_inner(m.value)) return false;
      member_stack_.push_back(std::move(m));
    }
    Object obj;
    obj.reserve(member_stack_.size() - base);
    // As with arrays, only members from `base` on belong to this object, and they go in by source
    // order once their number is known.
    for (std::size_t i = base; i < member_stack_.size(); ++i) obj.insert(std::move(member_stack_[i]));
    member_stack_.erase(member_stack_.begin() + static_cast<std::ptrdiff_t>(base), member_stack_.end());
    out = Value(std::move(obj));
    return true;
  });
}

bool Reader::read_value_map(ValueMap& out) {
  if (!begin_object("a map")) return false;
  return with_stack_growth([&] {
    for (bool first = true;; first = false) {
      std::string_view key;
      int s = next_key(first, key);
      if (s <= 0) return s == 0;
      // Nested reads go into the slot and do not touch the map itself, so the reference holds
      // while the value is read.
      Value& slot = out[std::string(key)];
      if (!expect_colon()) return false;
      if (!read_value_inner(slot)) return false;
    }
  });
}

bool Reader::skip_value() {
  // The value is parsed in full and dropped, so a malformed value fails even where its content
  // doesn't matter.
  Value v;
  return read_value_inner(v);
}

// ---- records ----------------------------------------------------------------------

bool Reader::read_record(const RecordDesc& desc, void* record) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  char c = *p_;
  // A record may come as an object with named fields or as an array in declaration order. Its one
  // level of depth is entered here and left by whichever reader meets the closing bracket.
  if (c != '{' && c != '[') return fail_invalid_type(desc.expecting());
  if (!enter()) return false;
  ++p_;
  return with_stack_growth([&] {
    return c == '{' ? read_record_object(desc, record) : read_record_array(desc, record);
  });
}

bool Reader::read_record_object(const RecordDesc& desc, void* record) {
  const std::vector<FieldDesc>& fields = desc.fields();
  const std::size_t nfields = fields.size();
  // One bit per field index: field 70 is bit 6 of word 1.
  std::uint64_t seen[4] = {0, 0, 0, 0};
  // Keys usually come in declaration order: the next field's name is first
  // compared with the raw bytes of the key, which is exact because field
  // names hold no characters that JSON would escape.
  std::size_t expect = 0;
  for (bool first = true;; first = false) {
    int s = open_key(first);
    if (s < 0) return false;
    if (s == 0) break;
    std::string_view key;
    int i = -1;
    if (expect < nfields) {
      std::string_view name = fields[expect].name;
      std::size_t n = name.size();
      // The strict comparison makes sure that the quote behind the name can be read. When the
      // guess fails the cursor hasn't moved, so parse_string can still read the key from its
      // start.
      if (static_cast<std::size_t>(end_ - p_) > n && p_[n] == '"' &&
          detail::same_bytes(p_, name.data(), n)) {
        i = static_cast<int>(expect);
        key = std::string_view(p_, n);
        p_ += n + 1;
        // With whitespace before the colon, `i` and `key` stay set and the general path below goes
        // on without a second lookup.
        if (p_ < end_ && *p_ == ':') [[likely]] {
          // Compact text: the colon follows the key directly.
          expect = static_cast<std::size_t>(i) + 1;
          std::uint64_t bit = std::uint64_t{1} << (i & 63);
          if (seen[i >> 6] & bit) [[unlikely]]
            return fail_in_object("duplicate field `" + std::string(key) + "`");
          seen[i >> 6] |= bit;
          ++p_;
          if (!fields[static_cast<std::size_t>(i)].read(*this, record)) return false;
          continue;
        }
      }
    }
    if (i < 0) {
      if (!parse_string(key)) return false;
      i = desc.find(key);
      if (i < 0) [[unlikely]] {
        // An alias yields the index of its field, so both share one bit and giving the two
        // together counts as a duplicate.
        i = desc.find_alias(key);
        if (i < 0 && desc.skips_unknown_keys()) {
          // The names are copied before the value is skipped, as the key may lie in the scratch
          // buffer. The guess for the next field stays as it was.
          if (skipped_) skipped_->push_back({std::string(desc.name()), std::string(key)});
          if (!expect_colon() || !skip_value()) return false;
          continue;
        }
      }
    }
    if (i < 0) {
      std::string msg = "unknown field `";
      msg += key;
      msg += '`';
      msg += desc.unknown_field_tail();
      return fail_in_object(std::move(msg));
    }
    // Guessing goes on from the field just matched, so keys that leave out or reorder some fields
    // soon get back to the quick path. After the last field there is nothing to guess.
    expect = static_cast<std::size_t>(i) + 1;
    std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (seen[i >> 6] & bit) {
      // An alias counts as its field, and is reported by the field's name.
      std::string msg = "duplicate field `";
      msg += fields[static_cast<std::size_t>(i)].name;
      msg += '`';
      return fail_in_object(std::move(msg));
    }
    seen[i >> 6] |= bit;
    if (!expect_colon()) return false;
    if (!fields[static_cast<std::size_t>(i)].read(*this, record)) return false;
  }
  // The closing brace was consumed: report the first absent required field.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Fields that aren't required keep whatever the record held before. The position reported is
    // behind the closing brace.
    if (fields[i].required && !(seen[i >> 6] & (std::uint64_t{1} << (i & 63)))) {
      std::string msg = "missing field `";
      msg += fields[i].name;
      msg += '`';
      return fail_here(std::move(msg));
    }
  }
  return true;
}

bool Reader::read_record_array(const RecordDesc& desc, void* record) {
  const std::vector<FieldDesc>& fields = desc.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    int s = next_element(i == 0);
    if (s < 0) return false;
    if (s == 0) {
      // Shorter array: the rest take their defaults unless required.
      for (std::size_t j = i; j < fields.size(); ++j) {
        // The length named is the index of the first absent field that must be there, not the
        // number of elements read: with one element and only the third of three fields needed, it
        // is 2.
        if (fields[j].required || fields[j].array_required)
          return fail_here("invalid length " + std::to_string(j) + ", expected " + desc.expecting_elements());
      }
      return true;
    }
    if (!fields[i].read(*this, record)) return false;
  }
  // Either anything after the last field fails at once, or the surplus elements are read and
  // counted first.
  if (!desc.counts_surplus_elements()) return end_seq_after_record();
  // The rest is read as any values would be (a malformed one fails as
  // such), to name the array's full length once it is closed.
  std::size_t length = fields.size();
  for (;;) {
    // The count is zero here only for a record without fields whose array has just been opened,
    // the one case in which no comma is due.
    int s = next_element(length == 0);
    if (s < 0) return false;
    if (s == 0) break;
    if (!skip_value()) return false;
    ++length;
  }
  if (length == fields.size()) return true;
  return fail_here("invalid length " + std::to_string(length) + ", expected fewer elements in array");
}

bool Reader::end_seq_after_record() {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a list");
  char c = *p_;
  if (c == ']') {
    ++p_;
    leave();
    return true;
  }
  if (c == ',') {
    // Looks past the comma to tell a trailing comma from a surplus element; both are refused.
    ++p_;
    skip_ws();
    if (p_ < end_ && *p_ == ']') return fail_peek("trailing comma");
  }
  return fail_peek("trailing characters");
}

// ---- enumerations -------------------------------------------------------------------

bool Reader::read_enum(const EnumDesc& desc, std::uint32_t& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  // A variant is written as its name, "a", or as an object with that single key and a null value,
  // {"a": null}.
  if (*p_ == '"') {
    ++p_;
    std::string_view s;
    if (!parse_string(s)) return false;
    int i = desc.find(s);
    if (i < 0) return fail_here("unknown variant `" + std::string(s) + "`" + desc.unknown_variant_tail());
    out = static_cast<std::uint32_t>(i);
    return true;
  }
  if (*p_ == '{') {
    if (!enter()) return false;
    ++p_;
    return read_enum_key(desc, out);
  }
  return fail_peek("expected value");
}

bool Reader::read_enum_key(const EnumDesc& desc, std::uint32_t& out) {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing an object");
  if (*p_ == '}') return fail_peek("expected value");
  if (*p_ != '"') return fail_peek("key must be a string");
  ++p_;
  std::string_view s;
  if (!parse_string(s)) return false;
  // Resolved to an index before reading on, after which the view `s` is no longer needed.
  int i = desc.find(s);
  if (i < 0) return fail_here("unknown variant `" + std::string(s) + "`" + desc.unknown_variant_tail());
  if (!expect_colon()) return false;
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing a value");
  if (*p_ == 'n') {
    ++p_;
    if (!parse_ident("ull")) return false;
  } else {
    return fail_invalid_type("unit");
  }
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing an object");
  // A second key is refused here, since just one variant can be named.
  if (*p_ != '}') return fail_peek("expected value");
  ++p_;
  // Balances the enter() in read_enum, which has consumed the opening brace.
  leave();
  out = static_cast<std::uint32_t>(i);
  return true;
}

// ---- whole texts ----------------------------------------------------------------------

Result<Value, std::string> parse(std::string_view text) {
  Reader r(text);
  Value v;
  // A text counts as read only if nothing but whitespace follows the value; otherwise the partly
  // built value is dropped and the first failure is returned with its position.
  if (!r.read_value(v) || !r.expect_end()) return make_err(r.error_text());
  return v;
}

}  // namespace vantrel::json

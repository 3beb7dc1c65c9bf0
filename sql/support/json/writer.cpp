#include "sql/support/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sql/support/json/value.h"
#include "sql/support/stack_growth.h"

namespace vantrel::json {

namespace {

// 0: copy as is; otherwise the character after the backslash ('u' for \u00XX).
constexpr auto kEscape = [] {
  struct Table {
    char v[256];
  } t{};
  for (int c = 0; c < 0x20; ++c) t.v[c] = 'u';
  t.v['\b'] = 'b';
  t.v['\t'] = 't';
  t.v['\n'] = 'n';
  t.v['\f'] = 'f';
  t.v['\r'] = 'r';
  t.v['"'] = '"';
  t.v['\\'] = '\\';
  return t;
}();

// Whether any byte of the word needs escaping: is below 0x20, or is '"' or
// '\\'. A borrow only starts at a byte that matches, so the test is exact
// for the word (not for which byte).
constexpr bool word_needs_escaping(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  const std::uint64_t quote = x ^ (ones * '"');
  const std::uint64_t backslash = x ^ (ones * '\\');
  return (((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
}

// The bytes of `s` before its first one that needs escaping: eight at a
// time, then the rest byte by byte (long texts, such as the SQL an analysis
// writes back, are mostly plain runs).
std::size_t plain_prefix(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word_needs_escaping(word)) break;
  }
  while (i < s.size() && kEscape.v[static_cast<unsigned char>(s[i])] == 0) ++i;
  return i;
}

// `s` from its first byte that needs escaping on.
void append_escaped(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  while (p < end) {
    char e = kEscape.v[static_cast<unsigned char>(*p)];
    if (e == 0) [[likely]] {
      ++p;
      continue;
    }
    out.append(run, static_cast<std::size_t>(p - run));
    if (e == 'u') {
      static constexpr char hex[] = "0123456789abcdef";
      unsigned char c = static_cast<unsigned char>(*p);
      char buf[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(buf, 6);
    } else {
      char buf[2] = {'\\', e};
      out.append(buf, 2);
    }
    run = ++p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

// `s` quoted, after `lead` (a comma or nothing): a short text that needs no
// escaping, the common case, goes in with one append.
void append_quoted(std::string& out, std::string_view lead, std::string_view s) {
  const std::size_t plain = plain_prefix(s);
  if (plain == s.size() && s.size() <= 60) {
    char buf[64];
    std::size_t n = 0;
    for (char c : lead) buf[n++] = c;
    buf[n++] = '"';
    std::memcpy(buf + n, s.data(), s.size());
    n += s.size();
    buf[n++] = '"';
    out.append(buf, n);
    return;
  }
  out.reserve(out.size() + lead.size() + s.size() + 2);
  out.append(lead);
  out.push_back('"');
  out.append(s.data(), plain);
  append_escaped(out, s.substr(plain));
  out.push_back('"');
}

}  // namespace

void write_json_string(std::string& out, std::string_view s) { append_quoted(out, std::string_view(), s); }

std::string join_json_array(const std::vector<std::string>& items) {
  std::size_t size = 2;
  for (const std::string& item : items) size += item.size() + 1;
  std::string out;
  out.reserve(size);
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += items[i];
  }
  out.push_back(']');
  return out;
}

void write_json_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const char* p = buf;
  const char* stop = r.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  // Digits d1..dn and exponent of d1.
  char digits[24];
  int n = 0;
  while (p < stop && *p != 'e') {
    if (*p != '.') digits[n++] = *p;
    ++p;
  }
  ++p;  // 'e'
  bool neg = false;
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    neg = true;
    ++p;
  }
  int e = 0;
  while (p < stop) e = e * 10 + (*p++ - '0');
  if (neg) e = -e;
  int k = e + 1;  // value = 0.d1..dn x 10^k
  if (k > 0 && k <= 16) {
    if (n <= k) {
      out.append(digits, static_cast<std::size_t>(n));
      out.append(static_cast<std::size_t>(k - n), '0');
      out += ".0";
    } else {
      out.append(digits, static_cast<std::size_t>(k));
      out.push_back('.');
      out.append(digits + k, static_cast<std::size_t>(n - k));
    }
  } else if (k > -4 && k <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(digits, static_cast<std::size_t>(n));
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<std::size_t>(n - 1));
    }
    out.push_back('e');
    char eb[8];
    auto er = std::to_chars(eb, eb + sizeof eb, k - 1);
    out.append(eb, er.ptr);
  }
}

namespace {

// A 64-bit integer after `comma` (0 or 1 comma), in one append.
template <typename Integer>
void append_integer(std::string& out, Integer v, int comma = 0) {
  char buf[24];
  buf[0] = ',';
  auto r = std::to_chars(buf + comma, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Value::Kind::U64: append_integer(out, v.as_u64()); return;
    case Value::Kind::I64: append_integer(out, v.as_i64()); return;
    case Value::Kind::Double: write_json_double(out, v.as_double()); return;
    case Value::Kind::String: write_json_string(out, v.as_string()); return;
    case Value::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        with_stack_growth([&] { write_value(out, e); });
      }
      out.push_back(']');
      return;
    }
    case Value::Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const Member& m : v.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        write_json_string(out, m.key);
        out.push_back(':');
        with_stack_growth([&] { write_value(out, m.value); });
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void write(std::string& out, const Value& v) { write_value(out, v); }

std::string write(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

// ---- Writer ---------------------------------------------------------------

Writer& Writer::key(std::string_view k) {
  if (need_comma_) out_.push_back(',');
  write_json_string(out_, k);
  out_.push_back(':');
  // The member's value follows directly, without a comma.
  need_comma_ = false;
  return *this;
}

Writer& Writer::string(std::string_view s) {
  append_quoted(out_, need_comma_ ? std::string_view(",", 1) : std::string_view(), s);
  need_comma_ = true;
  return *this;
}

Writer& Writer::u64(std::uint64_t v) {
  append_integer(out_, v, need_comma_ ? 1 : 0);
  need_comma_ = true;
  return *this;
}

Writer& Writer::i64(std::int64_t v) {
  append_integer(out_, v, need_comma_ ? 1 : 0);
  need_comma_ = true;
  return *this;
}

Writer& Writer::number(double d) {
  before_value();
  write_json_double(out_, d);
  return *this;
}

Writer& Writer::boolean(bool b) {
  const std::string_view text = b ? std::string_view(",true") : std::string_view(",false");
  out_.append(need_comma_ ? text : text.substr(1));
  need_comma_ = true;
  return *this;
}

Writer& Writer::null() {
  out_.append(need_comma_ ? std::string_view(",null") : std::string_view("null"));
  need_comma_ = true;
  return *this;
}

Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  return *this;
}

Writer& Writer::value(const Value& v) {
  before_value();
  write_value(out_, v);
  return *this;
}

}  // namespace vantrel::json

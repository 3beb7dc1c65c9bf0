// Compact JSON output shared by the library and the services.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::json {

class Value;

// Appends `s` as a JSON string literal (with the quotes). Only `"`, `\` and
// control characters are escaped; everything else is copied as UTF-8.
void write_json_string(std::string& out, std::string_view s);

// Appends the shortest text that reads back as `d`: "1.0", "0.1", "1e16",
// "1.5e-7". Non-finite values are written `null`.
void write_json_double(std::string& out, double d);

// A JSON array of texts that are each already JSON, in their order.
std::string join_json_array(const std::vector<std::string>& items);

// Compact text of a value, object keys in insertion order.
void write(std::string& out, const Value& v);
std::string write(const Value& v);

// A member name fixed when the program is built (a record field's name), as
// Writer::key<"name">() takes it: its text `,"name":` made at compile time,
// which also refuses a name that would need escaping.
template <std::size_t N>
struct KeyLiteral {
  char text[N + 3];
  consteval KeyLiteral(const char (&name)[N]) : text{} {
    text[0] = ',';
    text[1] = '"';
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const char c = name[i];
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) throw "a key literal needs no escaping";
      text[2 + i] = c;
    }
    text[N + 1] = '"';
    text[N + 2] = ':';
  }
};

// A streaming writer appending compact JSON to a string. Separators are
// inserted automatically; the caller is responsible for balancing begins and
// ends and for calling key() before each object member.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // The structural marks are written inline: a tree's JSON is mostly marks
  // and keys, and a call per mark cost more than the mark.
  Writer& begin_object() {
    open('{');
    return *this;
  }
  Writer& end_object() {
    close('}');
    return *this;
  }
  Writer& begin_array() {
    open('[');
    return *this;
  }
  Writer& end_array() {
    close(']');
    return *this;
  }
  Writer& key(std::string_view k);
  // A key known when the program is built, in one append: w.key<"name">().
  template <KeyLiteral K>
  Writer& key() {
    return prepared_key(std::string_view(K.text, sizeof K.text));
  }
  // A key already written as `,"name":` (quoted and escaped, with the comma
  // a later member needs); the comma is left out where none is due.
  Writer& prepared_key(std::string_view comma_key_colon) {
    // The first member of an object drops the comma by skipping one byte.
    assert(comma_key_colon.size() > 3 && comma_key_colon.front() == ',' && comma_key_colon.back() == ':');
    const std::size_t skip = need_comma_ ? 0 : 1;
    out_.append(comma_key_colon.data() + skip, comma_key_colon.size() - skip);
    need_comma_ = false;
    return *this;
  }
  Writer& string(std::string_view s);
  Writer& u64(std::uint64_t v);
  Writer& i64(std::int64_t v);
  Writer& number(double d);
  Writer& boolean(bool b);
  Writer& null();
  // A ready-made JSON text written as one value.
  Writer& raw(std::string_view json_text);
  Writer& value(const Value& v);

  std::string& out() { return out_; }

 private:
  void before_value() {
    if (need_comma_) out_.push_back(',');
    need_comma_ = true;
  }
  void open(char mark) {
    if (need_comma_) {
      const char two[2] = {',', mark};
      out_.append(two, 2);
    } else {
      out_.push_back(mark);
    }
    need_comma_ = false;
  }
  void close(char mark) {
    out_.push_back(mark);
    need_comma_ = true;
  }

  std::string& out_;
  // True when the next value or key needs a comma before it.
  bool need_comma_ = false;
};

}  // namespace vantrel::json

// The typed values of a model header and the parse result of one header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::headers {

// The kinds of a header value, in tag order.
enum class HeaderValueKind : std::uint8_t {
  NullValue = 0,
  BoolValue = 1,
  WordValue = 2,        // any other bare word, numbers included
  TextValue = 3,        // quoted string, SQL type text, relation call text
  ListValue = 4,        // [ ... ]
  MappingValue = 5,     // ( ... )
  SetValue = 6,         // { ... }
  TupleValue = 7,       // lower and upper bound of an `outside` threshold
  ConstantValue = 8,    // constant( ... )
  InlineSqlValue = 9,   // inline_sql( ... )
  SqlHookValue = 10,    // sql( ... )
  PythonHookValue = 11, // python( ... )
};

struct HeaderEntry;

// Headers may nest without limit, so a value is taken apart iteratively when
// it is destroyed, and is move-only: a recursive copy would undo that.
struct HeaderValue {
  HeaderValueKind kind = HeaderValueKind::NullValue;
  bool flag = false;                 // BoolValue
  std::string text;                  // word, text, inline SQL, hook name
  std::vector<HeaderValue> items;    // list, set, tuple
  std::vector<HeaderEntry> entries;  // mapping, constant, hook arguments

  HeaderValue() = default;
  // These are defined below HeaderEntry: they may destroy an entry list.
  explicit HeaderValue(HeaderValueKind k);
  HeaderValue(HeaderValueKind k, std::string t);
  HeaderValue(HeaderValue&&) noexcept = default;
  HeaderValue& operator=(HeaderValue&&) noexcept;
  HeaderValue(const HeaderValue&) = delete;
  HeaderValue& operator=(const HeaderValue&) = delete;
  ~HeaderValue();

  static HeaderValue boolean(bool b);
};

struct HeaderEntry {
  std::string key;
  HeaderValue value;
};

inline HeaderValue::HeaderValue(HeaderValueKind k) : kind(k) {}
inline HeaderValue::HeaderValue(HeaderValueKind k, std::string t) : kind(k), text(std::move(t)) {}
inline HeaderValue HeaderValue::boolean(bool b) {
  HeaderValue v(HeaderValueKind::BoolValue);
  v.flag = b;
  return v;
}

struct ColumnSpan {
  std::string name;
  std::uint64_t position;  // character index of the name's token
  std::uint64_t length;    // in characters
};

struct ModelHeader {
  std::vector<ColumnSpan> column_spans;
  std::vector<HeaderEntry> entries;  // the top-level mapping, in order
};

}  // namespace vantrel::headers

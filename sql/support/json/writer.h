// Compact JSON output shared by the library and the services.
#pragma once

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

// A streaming writer appending compact JSON to a string. Separators are
// inserted automatically; the caller is responsible for balancing begins and
// ends and for calling key() before each object member.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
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
  void before_value();

  std::string& out_;
  // True when the next value or key needs a comma before it.
  bool need_comma_ = false;
};

}  // namespace vantrel::json

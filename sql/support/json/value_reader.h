// Reading records out of a value already in memory: a parsed JSON value, or
// a configuration document turned into one. The rules are those of the text
// reader (exact keys, defaults, the array form) with the same texts, but a
// failure has no position: it carries the path of object keys that leads to
// the faulty value instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/json/value.h"

namespace vantrel::json {

class RecordDesc;
class EnumDesc;

class ValueReader {
 public:
  bool failed() const { return failed_; }
  const std::string& error_message() const { return message_; }
  // Object keys from the outermost value down to the faulty one.
  const std::vector<std::string>& error_path() const { return path_; }
  // The message, a line break, then "in `a.b`" and a line break when the
  // path is not empty.
  std::string error_text_with_path() const;

  // Records the first failure; always false.
  bool fail(std::string message);
  // "invalid type: {found}, expected {expected}"
  bool fail_invalid_type(const Value& found, std::string_view expected);
  // Called while a failure passes out of the value of an object key: puts
  // the key in front of the path. Always false.
  bool leave_key(std::string_view key);

  bool read_unsigned(const Value& v, std::uint64_t max, const char* expected, std::uint64_t& out);
  bool read_signed(const Value& v, std::int64_t& out);
  bool read_double(const Value& v, double& out);
  bool read_bool(const Value& v, bool& out);
  bool read_string(const Value& v, std::string& out);
  bool read_record(const RecordDesc& desc, const Value& v, void* record);
  // Where the keys skipped from now on are noted (null: nowhere).
  void note_skipped_keys(std::vector<SkippedKey>* sink) { skipped_ = sink; }
  // A name as a string, or as a one-key object whose value is null.
  bool read_enum(const EnumDesc& desc, const Value& v, std::uint32_t& out);
  // A null where a string element of a record's array form stands is named
  // "unit value" (a stored finding read back from its value), not "null".
  void name_null_strings_unit_value() { unit_value_strings_ = true; }

 private:
  bool read_record_object(const RecordDesc& desc, const Object& o, void* record);
  bool read_record_array(const RecordDesc& desc, const Array& a, void* record);
  bool read_record_elements(const RecordDesc& desc, const Array& a, void* record);

  bool failed_ = false;
  bool unit_value_strings_ = false;
  // Records in array form being read, innermost last.
  unsigned array_form_ = 0;
  std::string message_;
  std::vector<std::string> path_;
  std::vector<SkippedKey>* skipped_ = nullptr;
};


}  // namespace vantrel::json

/*
 * Fills records from a JSON value already in memory, driven by descriptors that list a record's
 * fields or an enum's variants. `read_record` picks the object or array form, and each field's
 * `from_value` gets this reader back so that it can read the field's value. Scalars go through the
 * `read_` methods, which write `out` only on success. On failure a false result travels up through
 * the callers, the first message is kept, and the object form adds its key to the path on the way
 * out.
 */
#include "sql/support/json/value_reader.h"

#include <algorithm>
#include <limits>

#include "sql/support/json/reader.h"
#include "sql/support/stack_growth.h"

namespace vantrel::json {

std::string ValueReader::error_text_with_path() const {
  std::string out = message_;
  out += '\n';
  if (!path_.empty()) {
    out += "in `";
    for (std::size_t i = 0; i < path_.size(); ++i) {
      if (i > 0) out += '.';
      out += path_[i];
    }
    out += "`\n";
  }
  return out;
}

bool ValueReader::fail(std::string message) {
  // Nothing in the class clears this flag, so a reader that has failed keeps its first message and
  // reports failed from then on.
  if (!failed_) {
    failed_ = true;
    message_ = std::move(message);
  }
  return false;
}

bool ValueReader::fail_invalid_type(const Value& found, std::string_view expected) {
  std::string m = "invalid type: " + describe(found) + ", expected ";
  m += expected;
  return fail(std::move(m));
}

bool ValueReader::leave_key(std::string_view key) {
  // Keys arrive innermost first as the failure unwinds: for a fault at `a.b`, "b" is put in, then
  // "a" goes before it.
  path_.insert(path_.begin(), std::string(key));
  return false;
}

bool ValueReader::read_unsigned(const Value& v, std::uint64_t max, const char* expected, std::uint64_t& out) {
  if (v.is_u64() && v.as_u64() <= max) {
    out = v.as_u64();
    return true;
  }
  // An integer out of range is a wrong value, not a wrong type: with `max` 255, 300 gives "invalid
  // value" while a string gives "invalid type".
  if (v.is_u64() || v.is_i64()) return fail("invalid value: " + describe(v) + ", expected " + expected);
  return fail_invalid_type(v, expected);
}

bool ValueReader::read_signed(const Value& v, std::int64_t& out) {
  if (v.is_i64()) {
    out = v.as_i64();
    return true;
  }
  // The bound is compared as unsigned, before the cast, so 9223372036854775807 is accepted and
  // 9223372036854775808 is refused.
  if (v.is_u64() && v.as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(v.as_u64());
    return true;
  }
  if (v.is_u64()) return fail("invalid value: " + describe(v) + ", expected i64");
  return fail_invalid_type(v, "i64");
}

bool ValueReader::read_double(const Value& v, double& out) {
  if (!v.is_number()) return fail_invalid_type(v, "f64");
  out = v.number_as_double();
  return true;
}

bool ValueReader::read_bool(const Value& v, bool& out) {
  if (!v.is_bool()) return fail_invalid_type(v, "a boolean");
  out = v.as_bool();
  return true;
}

bool ValueReader::read_string(const Value& v, std::string& out) {
  if (v.is_null() && array_form_ > 0 && unit_value_strings_) return fail("invalid type: unit value, expected a string");
  if (!v.is_string()) return fail_invalid_type(v, "a string");
  out = v.as_string();
  return true;
}

bool ValueReader::read_enum(const EnumDesc& desc, const Value& v, std::uint32_t& out) {
  const std::string* name = nullptr;
  if (v.is_string()) {
    name = &v.as_string();
  } else if (v.is_object() && v.as_object().size() == 1 && v.as_object().begin()->value.is_null()) {
    name = &v.as_object().begin()->key;
  } else {
    return fail_invalid_type(v, "variant identifier");
  }
  int i = desc.find(*name);
  if (i < 0) return fail("unknown variant `" + *name + "`" + desc.unknown_variant_tail());
  out = static_cast<std::uint32_t>(i);
  return true;
}

bool ValueReader::read_record(const RecordDesc& desc, const Value& v, void* record) {
  // Records nest through `from_value`, so the recursion is as deep as the input; stack growth is
  // arranged at each level.
  if (v.is_object()) return with_stack_growth([&] { return read_record_object(desc, v.as_object(), record); });
  if (v.is_array()) return with_stack_growth([&] { return read_record_array(desc, v.as_array(), record); });
  return fail_invalid_type(v, desc.expecting());
}

bool ValueReader::read_record_object(const RecordDesc& desc, const Object& o, void* record) {
  const std::vector<FieldDesc>& fields = desc.fields();
  std::vector<bool> seen(fields.size(), false);
  for (const Member& m : o) {
    int i = desc.find(m.key);
    // An alias yields the same index as the field's own name, so giving both counts as a
    // duplicate.
    if (i < 0) i = desc.find_alias(m.key);
    if (i < 0) {
      if (desc.skips_unknown_keys()) {
        if (skipped_) skipped_->push_back({std::string(desc.name()), m.key});
        continue;
      }
      return fail("unknown field `" + m.key + "`" + desc.unknown_field_tail());
    }
    const FieldDesc& f = fields[static_cast<std::size_t>(i)];
    if (seen[static_cast<std::size_t>(i)]) return fail("duplicate field `" + std::string(f.name) + "`");
    seen[static_cast<std::size_t>(i)] = true;
    // The path gets the key as the input spells it, which may be the alias.
    if (!f.from_value(*this, m.value, record)) return leave_key(m.key);
  }
  // Checked last, so an unknown, repeated or unreadable member is reported before a missing one.
  // Optional fields not seen are left as the caller set them.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && !seen[i]) return fail("missing field `" + std::string(fields[i].name) + "`");
  return true;
}

bool ValueReader::read_record_array(const RecordDesc& desc, const Array& a, void* record) {
  // A count rather than a flag, because array forms nest; it is lowered again on failure too.
  ++array_form_;
  const bool read = read_record_elements(desc, a, record);
  --array_form_;
  return read;
}

bool ValueReader::read_record_elements(const RecordDesc& desc, const Array& a, void* record) {
  const std::vector<FieldDesc>& fields = desc.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The length reported is the index of the first absent field that must be given, not the
    // array's size: with four fields, two elements and only the last field required, it says 3.
    if (i >= a.size()) {
      // Shorter array: the rest take their defaults unless they must be given.
      for (std::size_t j = i; j < fields.size(); ++j)
        if (fields[j].required || fields[j].array_required)
          return fail("invalid length " + std::to_string(j) + ", expected " + desc.expecting_elements());
      return true;
    }
    if (!fields[i].from_value(*this, a[i], record)) return false;
  }
  if (a.size() > fields.size())
    return fail("invalid length " + std::to_string(a.size()) + ", expected fewer elements in array");
  return true;
}

}  // namespace vantrel::json

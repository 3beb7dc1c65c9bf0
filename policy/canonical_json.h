// Canonical JSON: one text per JSON value whatever the order its object
// members were built in (keys sorted by their bytes at every depth), and the
// SHA-256 fingerprint of that text.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "policy/policy_error.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::policy {

// The value with every object's members sorted by key bytes; arrays keep
// their order, scalars are unchanged. Never fails.
json::Value canonical_json(json::Value value);

// The compact text of the canonical value.
Result<std::string, PolicyError> canonical_json_string(const json::Value& value);
// Bytes take their JSON form: an array of the numbers 0 to 255.
Result<std::string, PolicyError> canonical_json_string(std::span<const std::uint8_t> bytes);

// SHA-256 of the canonical text as 64 lower-case hexadecimal characters.
Result<std::string, PolicyError> content_fingerprint_of(const json::Value& value);
Result<std::string, PolicyError> content_fingerprint_of(std::span<const std::uint8_t> bytes);

// Records and other types with a JSON form give it through an ADL-visible
// `json::Value to_json_value(const T&)`.
template <class T>
  requires requires(const T& t) {
    { to_json_value(t) } -> std::convertible_to<json::Value>;
  }
Result<std::string, PolicyError> canonical_json_string(const T& v) {
  return canonical_json_string(json::Value(to_json_value(v)));
}
template <class T>
  requires requires(const T& t) {
    { to_json_value(t) } -> std::convertible_to<json::Value>;
  }
Result<std::string, PolicyError> content_fingerprint_of(const T& v) {
  return content_fingerprint_of(json::Value(to_json_value(v)));
}

// The JSON form of a byte sequence.
json::Value bytes_to_json(std::span<const std::uint8_t> bytes);

// A JSON failure as a policy error ("serialization failed: {}").
PolicyError serialization_error(std::string_view json_error_text);

// SHA-256 of `data` as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view data);

}  // namespace vantrel::policy

/*
 * Turns a JSON value into one canonical text and hashes it, so that two values differing only in
 * member order get the same fingerprint. The value is sorted in place by a recursive pass, written
 * compactly, and the text is fed to the SHA-256 stream. Raw bytes have a shorter route, which
 * hashes the text of their number array without building the array.
 */
#include "policy/canonical_json.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "policy/digest.h"
#include "sql/support/json/writer.h"
#include "sql/support/stack_growth.h"

namespace vantrel::policy {

namespace {

// Byte order: memcmp over the shorter length, then the shorter key first.
bool key_less(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  // memcmp compares bytes as unsigned, so "Z" (0x5A) comes before "a" (0x61), and non-ASCII UTF-8
  // bytes come after all ASCII. When the shared part is equal the length decides: "a" before "ab".
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

void canonicalise(json::Value& v) {
  if (v.is_array()) {
    // Each level of nesting recurses, so the call goes through with_stack_growth to let deeply
    // nested values through.
    for (json::Value& e : v.as_array())
      with_stack_growth([&] { canonicalise(e); });
    return;
  }
  if (!v.is_object()) return;
  json::Object& old = v.as_object();
  // Pointers are sorted instead of members, so nothing moves until the order is known. They stay
  // valid because old is not resized while they are in use.
  std::vector<json::Member*> members;
  members.reserve(old.size());
  for (json::Member& m : old) members.push_back(&m);
  std::stable_sort(members.begin(), members.end(),
                   [](const json::Member* a, const json::Member* b) { return key_less(a->key, b->key); });
  json::Object sorted;
  sorted.reserve(members.size());
  for (json::Member* m : members) {
    with_stack_growth([&] { canonicalise(m->value); });
    sorted.insert(std::move(m->key), std::move(m->value));
  }
  // Comes last: old refers into v, and this assignment replaces the object it refers to.
  v = json::Value(std::move(sorted));
}

}  // namespace

json::Value canonical_json(json::Value value) {
  canonicalise(value);
  return value;
}

Result<std::string, PolicyError> canonical_json_string(const json::Value& value) {
  json::Value canonical = canonical_json(value);
  std::string out;
  out.reserve(128);
  json::write(out, canonical);
  return out;
}

json::Value bytes_to_json(std::span<const std::uint8_t> bytes) {
  json::Array arr;
  arr.reserve(bytes.size());
  for (std::uint8_t b : bytes) arr.emplace_back(b);
  return json::Value(std::move(arr));
}

Result<std::string, PolicyError> canonical_json_string(std::span<const std::uint8_t> bytes) {
  return canonical_json_string(bytes_to_json(bytes));
}

std::string sha256_hex(std::string_view data) {
  Sha256Stream digest;
  digest.update(data);
  return digest.finish_hex();
}

Result<std::string, PolicyError> content_fingerprint_of(const json::Value& value) {
  VANTREL_ASSIGN_OR_RETURN(std::string text, canonical_json_string(value));
  return sha256_hex(text);
}

// The text hashed here has to match what canonical_json_string gives for the same bytes, or the
// two routes would yield different fingerprints.
Result<std::string, PolicyError> content_fingerprint_of(std::span<const std::uint8_t> bytes) {
  // The canonical text of a byte array is "[b0,b1,...]"; it is hashed as it
  // is written, a block at a time, instead of building one value per byte.
  Sha256Stream digest;
  char block[8192];
  std::size_t used = 0;
  auto flush = [&] {
    digest.update(std::string_view(block, used));
    used = 0;
  };
  block[used++] = '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (used + 4 > sizeof block) flush();
    if (i != 0) block[used++] = ',';
    std::uint8_t b = bytes[i];
    // Digits are written without leading zeros: 205 gives 2, 0, 5, while 7 skips both tests and
    // gives a single digit.
    if (b >= 100) block[used++] = static_cast<char>('0' + b / 100);
    if (b >= 10) block[used++] = static_cast<char>('0' + b / 10 % 10);
    block[used++] = static_cast<char>('0' + b % 10);
  }
  block[used++] = ']';
  flush();
  return digest.finish_hex();
}

PolicyError serialization_error(std::string_view json_error_text) {
  return policy_errors::Serialization{std::string(json_error_text)};
}

}  // namespace vantrel::policy

/*
 * Implements a JSON value as a tagged union, the insertion-ordered object it can hold, and text
 * renderings for messages. An object keeps its members in a vector; lookups scan it while it is
 * small and otherwise probe a table of member positions, which must follow when members are added
 * or shift. In a value, kind_ tells which union member is alive, so strings and containers are
 * constructed and destroyed by hand in step with it. The typed accessors check the kind first and
 * report a mismatch through internal_failure.
 */
#include "sql/support/json/value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>

#include "sql/support/internal_failure.h"
#include "sql/support/stack_growth.h"

namespace vantrel::json {

namespace {

// Objects up to this size are searched linearly; larger ones get an index.
constexpr std::size_t kIndexThreshold = 8;

// A quick multiply-mix over 8-byte words; keys are short.
inline std::size_t hash_key(std::string_view k) {
  const char* p = k.data();
  std::size_t n = k.size();
  // Mixing in the length separates keys that differ only by trailing zero bytes, since the tail
  // word below is zero-padded.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  // The last 0 to 7 bytes go into a zeroed word. An 11-byte key takes one loop round and leaves 3
  // bytes here.
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  // Callers mask off the low bits, while multiplication carries only upwards, so the high half is
  // folded down.
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

}  // namespace

// ---- Object ---------------------------------------------------------------

Object::Object() noexcept = default;
// Slots hold positions, not pointers, so a copied index is valid for the copied members as it
// stands.
Object::Object(const Object& o) : members_(o.members_), slots_(o.slots_) {}
Object::Object(Object&& o) noexcept : members_(std::move(o.members_)), slots_(std::move(o.slots_)) {}
Object& Object::operator=(const Object& o) {
  if (this != &o) {
    members_ = o.members_;
    slots_ = o.slots_;
  }
  return *this;
}
Object& Object::operator=(Object&& o) noexcept {
  members_ = std::move(o.members_);
  slots_ = std::move(o.slots_);
  return *this;
}
Object::~Object() = default;

const Member* Object::begin() const { return members_.data(); }
const Member* Object::end() const { return members_.data() + members_.size(); }
// Values may be changed through these pointers, but keys must not be: the index places a member by
// the hash of its key.
Member* Object::begin() { return members_.data(); }
Member* Object::end() { return members_.data() + members_.size(); }
// Throws std::out_of_range on a bad position, unlike the checks in Value, which go through
// internal_failure.
const Member& Object::at_index(std::size_t i) const { return members_.at(i); }

std::ptrdiff_t Object::index_of(std::string_view key) const {
  if (slots_.empty()) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const std::string& k = members_[i].key;
      if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0)
        return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  // The table size is a power of two, so the mask replaces a modulo. Probing ends because the
  // table is kept at most half full, which guarantees an empty slot.
  std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash_key(key) & mask;; s = (s + 1) & mask) {
    std::uint32_t e = slots_[s];
    if (e == 0) return -1;
    // Different keys can share a probe run, so the key itself decides the match.
    if (members_[e - 1].key == key) return static_cast<std::ptrdiff_t>(e - 1);
  }
}

// Needs a table with a free slot and a key that is not indexed yet; it does not look for
// duplicates.
void Object::index_add(std::size_t member) {
  std::size_t mask = slots_.size() - 1;
  std::size_t s = hash_key(members_[member].key) & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = static_cast<std::uint32_t>(member + 1);
}

void Object::rebuild_index(std::size_t min_members) {
  // min_members lets reserve size the table for members that are still to come.
  std::size_t want = std::max(members_.size(), min_members);
  if (want <= kIndexThreshold) {
    slots_.clear();
    return;
  }
  // Doubles until at least half the slots stay free: 9 members need 18 slots and get 32, 17
  // members get 64.
  std::size_t cap = 16;
  while (cap < want * 2) cap <<= 1;
  slots_.assign(cap, 0);
  for (std::size_t i = 0; i < members_.size(); ++i) index_add(i);
}

void Object::reserve(std::size_t n) {
  members_.reserve(n);
  if (n > kIndexThreshold && slots_.size() < n * 2) rebuild_index(n);
}

const Value* Object::find(std::string_view key) const {
  std::ptrdiff_t i = index_of(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].value;
}

Value* Object::find(std::string_view key) {
  std::ptrdiff_t i = index_of(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].value;
}

Value& Object::insert(std::string key, Value v) { return insert(Member{std::move(key), std::move(v)}); }

// The returned reference lasts until the member vector reallocates or an erase shifts it. On a
// replacement the key in `m` is dropped and the index is untouched.
Value& Object::insert(Member&& m) {
  std::ptrdiff_t i = index_of(m.key);
  if (i >= 0) {
    Value& slot = members_[static_cast<std::size_t>(i)].value;
    slot = std::move(m.value);
    return slot;
  }
  // A slot stores position + 1 in 32 bits, so the last position allowed is 0xFFFFFFFE.
  VANTREL_CHECK(members_.size() < 0xFFFFFFFFu, "json object too large");
  members_.push_back(std::move(m));
  if (!slots_.empty()) {
    // The new member is already counted here. With 32 slots the 17th member (34 > 32) forces a
    // rebuild, which indexes it along with the rest.
    if (members_.size() * 2 > slots_.size())
      rebuild_index();
    else
      index_add(members_.size() - 1);
  } else if (members_.size() > kIndexThreshold) {
    rebuild_index();
  }
  return members_.back().value;
}

Value& Object::operator[](std::string_view key) {
  std::ptrdiff_t i = index_of(key);
  if (i >= 0) return members_[static_cast<std::size_t>(i)].value;
  // The key is copied into a string only once it is known to be absent.
  return insert(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  std::ptrdiff_t i = index_of(key);
  if (i < 0) return false;
  members_.erase(members_.begin() + i);
  // Members behind the erased one moved down by one, so their slots are stale. The rebuild also
  // drops the index when 8 or fewer members remain.
  rebuild_index();
  return true;
}

void Object::clear() {
  members_.clear();
  slots_.clear();
}

// Order counts: the same members inserted in a different order compare unequal. The index plays no
// part.
bool Object::operator==(const Object& o) const { return members_ == o.members_; }

// ---- Value ----------------------------------------------------------------

// Copies, destruction and comparison recurse through nested containers;
// values built in code may be deeper than anything the reader accepts.
void Value::destroy_heavy() noexcept {
  switch (kind_) {
    case Kind::String: s_.~basic_string(); break;
    case Kind::Array: with_stack_growth([&] { a_.~Array(); }); break;
    case Kind::Object: with_stack_growth([&] { o_.~Object(); }); break;
    default: break;
  }
}

// Expects no live string or container here, as it constructs over the storage. kind_ is set last,
// so it never names a payload whose construction threw.
void Value::copy_from(const Value& o) {
  switch (o.kind_) {
    case Kind::String: new (&s_) std::string(o.s_); break;
    case Kind::Array: with_stack_growth([&] { new (&a_) Array(o.a_); }); break;
    case Kind::Object: with_stack_growth([&] { new (&o_) Object(o.o_); }); break;
    default: u_ = o.u_; break;
  }
  kind_ = o.kind_;
}

// Moving takes over buffers without visiting nested values, so it needs no stack growth. The
// source keeps its kind and its moved-from payload, which its own destructor still has to destroy.
void Value::move_heavy(Value&& o) noexcept {
  switch (o.kind_) {
    case Kind::String: new (&s_) std::string(std::move(o.s_)); break;
    case Kind::Array: new (&a_) Array(std::move(o.a_)); break;
    case Kind::Object: new (&o_) Object(std::move(o.o_)); break;
    default: u_ = o.u_; break;
  }
}

Value::Value(const Value& o) : kind_(Kind::Null) { copy_from(o); }

Value& Value::operator=(const Value& o) {
  if (this != &o) {
    // Copying first leaves this value unchanged if the copy throws, and allows `o` to be nested
    // inside it.
    Value tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

Value& Value::set_string(std::string_view s) {
  if (kind_ == Kind::String) {
    // Refilling the existing string can reuse its buffer.
    s_.clear();
    s_.append(s.data(), s.size());
    return *this;
  }
  // destroy() leaves the kind at Null, so if building the string throws, this is still a valid
  // null.
  destroy();
  new (&s_) std::string(s);
  kind_ = Kind::String;
  return *this;
}

Value& Value::operator=(Value&& o) noexcept {
  if (kind_ != Kind::Array && kind_ != Kind::Object) {
    // `o` cannot live inside a scalar.
    if (this == &o) return *this;
    if (kind_ == Kind::String) s_.~basic_string();
    move_from(std::move(o));
    return *this;
  }
  if (this != &o) {
    // `o` may live inside this value; detach it before destroying ours.
    Value tmp;
    // For example, in v = std::move(v.as_array()[0]) the source dies with the array, so `o` must
    // not be touched after destroy().
    tmp.move_from(std::move(o));
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

namespace {
[[noreturn]] void wrong_kind(const char* wanted) {
  internal_failure(std::string("json value is not ") + wanted);
}
}  // namespace

bool Value::as_bool() const {
  if (kind_ != Kind::Bool) wrong_kind("a boolean");
  return b_;
}
std::uint64_t Value::as_u64() const {
  if (kind_ != Kind::U64) wrong_kind("an unsigned integer");
  return u_;
}
std::int64_t Value::as_i64() const {
  // Non-negative integers are normally held as U64, so 5 is accepted here. 9223372036854775808
  // does not fit and falls through to the failure below.
  if (kind_ == Kind::U64 && u_ <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u_);
  if (kind_ != Kind::I64) wrong_kind("a signed integer");
  return i_;
}
double Value::as_double() const {
  // Integers are refused here; number_as_double converts them instead, rounding those a double
  // cannot hold exactly.
  if (kind_ != Kind::Double) wrong_kind("a double");
  return d_;
}
double Value::number_as_double() const {
  switch (kind_) {
    case Kind::U64: return static_cast<double>(u_);
    case Kind::I64: return static_cast<double>(i_);
    case Kind::Double: return d_;
    default: wrong_kind("a number");
  }
}
const std::string& Value::as_string() const {
  if (kind_ != Kind::String) wrong_kind("a string");
  return s_;
}
std::string& Value::as_string() {
  if (kind_ != Kind::String) wrong_kind("a string");
  return s_;
}
const Array& Value::as_array() const {
  if (kind_ != Kind::Array) wrong_kind("an array");
  return a_;
}
Array& Value::as_array() {
  if (kind_ != Kind::Array) wrong_kind("an array");
  return a_;
}
const Object& Value::as_object() const {
  if (kind_ != Kind::Object) wrong_kind("an object");
  return o_;
}
Object& Value::as_object() {
  if (kind_ != Kind::Object) wrong_kind("an object");
  return o_;
}

const Value* Value::find(std::string_view key) const {
  return kind_ == Kind::Object ? o_.find(key) : nullptr;
}
Value* Value::find(std::string_view key) { return kind_ == Kind::Object ? o_.find(key) : nullptr; }

// Fails on a value that is not an object, where find would return null; a null value is not turned
// into an object.
Value& Value::operator[](std::string_view key) { return as_object()[key]; }

const Value& Value::operator[](std::size_t i) const {
  const Array& a = as_array();
  if (i >= a.size()) internal_failure("json array index out of range");
  return a[i];
}

// `v` is a separate value before the array grows, so a copy of one of its own elements can be
// appended. The returned reference lasts until the next reallocation.
Value& Value::push_back(Value v) {
  Array& a = as_array();
  a.push_back(std::move(v));
  return a.back();
}

std::size_t Value::size() const {
  switch (kind_) {
    case Kind::Array: return a_.size();
    case Kind::Object: return o_.size();
    // A string's size is in bytes, not characters; null and the other scalars give 0.
    case Kind::String: return s_.size();
    default: return 0;
  }
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return b_ == o.b_;
    case Kind::U64: return u_ == o.u_;
    case Kind::I64: return i_ == o.i_;
    // NaN equals nothing, so a container holding one is unequal even to its own copy.
    case Kind::Double: return d_ == o.d_;
    case Kind::String: return s_ == o.s_;
    case Kind::Array: return with_stack_growth([&] { return a_ == o.a_; });
    case Kind::Object: return with_stack_growth([&] { return o_ == o.o_; });
  }
  return false;
}

// ---- descriptions -----------------------------------------------------------

std::string plain_decimal(double d) {
  // NaN and the infinities go first, because their text has no exponent for the parsing below to
  // find.
  if (d != d) return "NaN";
  if (d == __builtin_inf()) return "inf";
  if (d == -__builtin_inf()) return "-inf";
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double,
  // which fits well within the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exp = 0;
  // from_chars rejects a leading '+', so it is stepped over; a '-' is parsed as part of the
  // number.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  int k = exp + 1;  // value = 0.digits x 10^k
  int n = static_cast<int>(digits.size());
  // 1e-07 gives digits "1" and k = -6: six zeros after "0." and then the 1, so 0.0000001.
  if (k <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-k), '0');
    out += digits;
  } else if (n <= k) {
    // 1e+03 gives digits "1" and k = 4, so three zeros are added: 1000.0.
    out += digits;
    out.append(static_cast<std::size_t>(k - n), '0');
    out += ".0";
  } else {
    // 1.25e+01 gives digits "125" and k = 2, so the point goes after "12": 12.5.
    out.append(digits, 0, static_cast<std::size_t>(k));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(k), std::string::npos);
  }
  return out;
}

std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
        // for control characters. They pass through unchanged, which keeps UTF-8 text intact.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          static const char* hex = "0123456789abcdef";
          out += "\\u{";
          unsigned u = static_cast<unsigned char>(c);
          if (u >= 16) out.push_back(hex[u >> 4]);
          out.push_back(hex[u & 15]);
          out += "}";
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string describe_string(std::string_view s) { return "string " + quoted_text(s); }

// Containers are only named, not descended into, so the cost does not depend on nesting. Strings
// are quoted in full, whatever their length.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::U64: return "integer `" + std::to_string(v.as_u64()) + "`";
    case Value::Kind::I64: return "integer `" + std::to_string(v.as_i64()) + "`";
    case Value::Kind::Double: return "floating point `" + plain_decimal(v.as_double()) + "`";
    case Value::Kind::String: return describe_string(v.as_string());
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return "null";
}

}  // namespace vantrel::json

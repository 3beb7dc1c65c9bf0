// An ordered JSON value: objects keep their members in insertion order and
// hold each key once; numbers keep their kind (unsigned, negative, double).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel::json {

class Value;
struct Member;

// Members in insertion order with a hash index once the object grows past a
// handful of keys. Inserting a present key replaces its value in place.
class Object {
 public:
  Object() noexcept;
  Object(const Object& o);
  Object(Object&& o) noexcept;
  Object& operator=(const Object& o);
  Object& operator=(Object&& o) noexcept;
  ~Object();

  std::size_t size() const;
  bool empty() const { return members_.empty(); }
  // Room for `n` members (and their index) without reallocation.
  void reserve(std::size_t n);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts or replaces; a replaced key keeps its first position.
  Value& insert(std::string key, Value v);
  Value& insert(Member&& m);
  // The value under `key`, inserting null when absent.
  Value& operator[](std::string_view key);
  // Removes a key keeping the order of the others; false when absent.
  bool erase(std::string_view key);
  void clear();

  const Member* begin() const;
  const Member* end() const;
  Member* begin();
  Member* end();
  const Member& at_index(std::size_t i) const;

  bool operator==(const Object& o) const;

 private:
  std::ptrdiff_t index_of(std::string_view key) const;
  void rebuild_index(std::size_t min_members = 0);
  void index_add(std::size_t member);

  std::vector<Member> members_;
  // Open addressing over member positions + 1 (0 = empty slot).
  std::vector<std::uint32_t> slots_;
};

using Array = std::vector<Value>;

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, U64, I64, Double, String, Array, Object };

  Value() noexcept : kind_(Kind::Null), u_(0) {}
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept : kind_(Kind::Bool), b_(b) {}
  // Integers: non-negative values are held unsigned, negative ones signed.
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I v) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if (v < 0) {
        kind_ = Kind::I64;
        i_ = static_cast<std::int64_t>(v);
        return;
      }
    }
    kind_ = Kind::U64;
    u_ = static_cast<std::uint64_t>(v);
  }
  Value(double d) noexcept : kind_(Kind::Double), d_(d) {}
  Value(std::string s) : kind_(Kind::String) { new (&s_) std::string(std::move(s)); }
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(Array a) : kind_(Kind::Array) { new (&a_) Array(std::move(a)); }
  Value(Object o) : kind_(Kind::Object) { new (&o_) Object(std::move(o)); }

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }
  // A negative integer kept as such; used by the reader.
  static Value from_i64(std::int64_t v) noexcept {
    Value r;
    r.kind_ = Kind::I64;
    r.i_ = v;
    return r;
  }

  Value(const Value& o);
  Value(Value&& o) noexcept : kind_(o.kind_) {
    if (kind_ < Kind::String)
      u_ = o.u_;
    else
      move_heavy(std::move(o));
  }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value() {
    if (kind_ >= Kind::String) destroy_heavy();
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_u64() const { return kind_ == Kind::U64; }
  bool is_i64() const { return kind_ == Kind::I64; }
  bool is_double() const { return kind_ == Kind::Double; }
  bool is_number() const { return kind_ == Kind::U64 || kind_ == Kind::I64 || kind_ == Kind::Double; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Accessors; calling one of the wrong kind is an internal failure.
  bool as_bool() const;
  std::uint64_t as_u64() const;
  std::int64_t as_i64() const;
  double as_double() const;
  const std::string& as_string() const;
  std::string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Makes this value the string `s`.
  Value& set_string(std::string_view s);

  // The number as a double whatever its kind.
  double number_as_double() const;

  // Object lookup: null pointer when this is no object or the key is absent.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Object member access, inserting null when absent (this must be an object).
  Value& operator[](std::string_view key);
  // Array element access and append (this must be an array).
  const Value& operator[](std::size_t i) const;
  Value& push_back(Value v);
  std::size_t size() const;

  // Kind-strict equality: 1 and 1.0 differ, as do their texts.
  bool operator==(const Value& o) const;

 private:
  void destroy() noexcept {
    if (kind_ >= Kind::String) destroy_heavy();
    kind_ = Kind::Null;
  }
  void destroy_heavy() noexcept;
  void copy_from(const Value& o);
  // Constructs the string or container of `o` here (kind_ already set).
  void move_heavy(Value&& o) noexcept;
  void move_from(Value&& o) noexcept {
    kind_ = o.kind_;
    if (kind_ < Kind::String)
      u_ = o.u_;
    else
      move_heavy(std::move(o));
  }

  Kind kind_;
  union {
    bool b_;
    std::uint64_t u_;
    std::int64_t i_;
    double d_;
    std::string s_;
    Array a_;
    Object o_;
  };
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member& o) const = default;
};

inline std::size_t Object::size() const { return members_.size(); }

// A map of names chosen by the project (configuration maps), sorted by the
// bytes of the key.
using ValueMap = std::map<std::string, Value, std::less<>>;

// The description of a value found where another kind was expected:
// "null", "boolean `true`", "integer `5`", "floating point `1.0`",
// "string \"abc\"", "sequence", "map".
std::string describe(const Value& v);

// "string \"...\"" with quotes, backslashes and control characters escaped.
std::string describe_string(std::string_view s);
// The text in double quotes, with \" and \\ escaped and control bytes
// written as \n, \t, \r, \0 or \u{..}.
std::string quoted_text(std::string_view s);

// A double as plain decimal without exponent, ".0" when integral
// ("1000.0", "0.0000001"); used in messages.
std::string plain_decimal(double d);

// A key that a record skipped because it names no field: the record's name
// and the key. A reader given a list notes them there, so that a caller can
// warn about a misspelled key instead of silently doing nothing.
struct SkippedKey {
  std::string record;
  std::string key;
};

}  // namespace vantrel::json

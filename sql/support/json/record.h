// Declarative record readers. Include only from the files that describe
// records: the templates here are instantiated per record field.
//
//   struct Fault { std::string code; std::uint32_t line = 0; std::vector<std::string> notes; };
//   const json::RecordDesc& Fault::json_record() {
//     static const json::RecordDesc d("Fault", {
//         json::field<&Fault::code>("code", json::required),
//         json::field<&Fault::line>("line"),
//         json::field<&Fault::notes>("notes"),
//     });
//     return d;
//   }
//   Result<Fault, std::string> r = json::read_record<Fault>(text);
//
// A field that is absent keeps the value the record was constructed with,
// unless it is marked `json::required` (or `json::required_in_array`: absent
// from an object is fine, but an array must reach it). Value kinds follow from
// the member type: unsigned and signed integers, double, bool, std::string,
// std::optional<T> (null gives none), std::vector<T>, json::Value (any
// value), json::ValueMap and other maps from text (maps of free names, kept
// sorted; a repeated key keeps the later value), nested records (types with
// a static `json_record()`; a nested record starts from its own defaults),
// and enumerations (enum types with an ADL-visible
// `const json::EnumDesc& json_enum(E)`; the value is the position of the name).
//
// The same description writes the record: `write_record` appends compact
// JSON with the keys in declaration order, `record_to_value` builds the same
// object as a Value. `write_only<>` fields are written but never read,
// `alias()` keys are read into another field but never written, and
// `flag_written_when_set<>` is a bool written only when true.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/json/value_reader.h"
#include "sql/support/json/writer.h"

namespace vantrel::json {

enum class Presence : std::uint8_t { Defaulted, Required, RequiredInArray };
inline constexpr Presence required = Presence::Required;
inline constexpr Presence required_in_array = Presence::RequiredInArray;

template <class T>
concept JsonRecord = requires {
  { T::json_record() } -> std::same_as<const RecordDesc&>;
};

template <class T>
concept JsonEnum = std::is_enum_v<T> && requires(T e) {
  { json_enum(e) } -> std::same_as<const EnumDesc&>;
};

// Kind<T>::read(Reader&, T&) reads one value of the member type T from text,
// Kind<T>::from_value(ValueReader&, const Value&, T&) from a value in memory;
// Kind<T>::write(Writer&, const T&) writes it and Kind<T>::to_value(const T&)
// gives its value form.
template <class T, class = void>
struct Kind;

// Kinds declared elsewhere may only know how to be read; containers of them
// then have no writers either.
template <class T>
concept WritableKind = requires(Writer& w, const T& v) {
  Kind<T>::write(w, v);
  Kind<T>::to_value(v);
};
template <class T>
concept ValueReadableKind = requires(ValueReader& r, const Value& x, T& v) { Kind<T>::from_value(r, x, v); };

template <class T, bool (Reader::*Read)(T&), const char* Expected>
struct UnsignedKind {
  static bool read(Reader& r, T& v) { return (r.*Read)(v); }
  static bool from_value(ValueReader& r, const Value& x, T& v) {
    std::uint64_t u = 0;
    if (!r.read_unsigned(x, std::numeric_limits<T>::max(), Expected, u)) return false;
    v = static_cast<T>(u);
    return true;
  }
  static void write(Writer& w, const T& v) { w.u64(v); }
  static Value to_value(const T& v) { return Value(v); }
};
inline constexpr char kU8[] = "u8";
inline constexpr char kU16[] = "u16";
inline constexpr char kU32[] = "u32";
inline constexpr char kU64[] = "u64";
template <>
struct Kind<std::uint8_t> : UnsignedKind<std::uint8_t, &Reader::read_u8, kU8> {};
template <>
struct Kind<std::uint16_t> : UnsignedKind<std::uint16_t, &Reader::read_u16, kU16> {};
template <>
struct Kind<std::uint32_t> : UnsignedKind<std::uint32_t, &Reader::read_u32, kU32> {};
template <>
struct Kind<std::uint64_t> : UnsignedKind<std::uint64_t, &Reader::read_u64, kU64> {};
template <>
struct Kind<std::int32_t> {
  static bool read(Reader& r, std::int32_t& v) { return r.read_i32(v); }
  static void write(Writer& w, const std::int32_t& v) { w.i64(v); }
  static Value to_value(const std::int32_t& v) { return Value(v); }
};
template <>
struct Kind<std::int64_t> {
  static bool read(Reader& r, std::int64_t& v) { return r.read_i64(v); }
  static bool from_value(ValueReader& r, const Value& x, std::int64_t& v) { return r.read_signed(x, v); }
  static void write(Writer& w, const std::int64_t& v) { w.i64(v); }
  static Value to_value(const std::int64_t& v) { return Value(v); }
};
template <>
struct Kind<double> {
  static bool read(Reader& r, double& v) { return r.read_f64(v); }
  static bool from_value(ValueReader& r, const Value& x, double& v) { return r.read_double(x, v); }
  static void write(Writer& w, const double& v) { w.number(v); }
  static Value to_value(const double& v) { return Value(v); }
};
template <>
struct Kind<bool> {
  static bool read(Reader& r, bool& v) { return r.read_bool(v); }
  static bool from_value(ValueReader& r, const Value& x, bool& v) { return r.read_bool(x, v); }
  static void write(Writer& w, const bool& v) { w.boolean(v); }
  static Value to_value(const bool& v) { return Value(v); }
};
template <>
struct Kind<std::string> {
  static bool read(Reader& r, std::string& v) { return r.read_string(v); }
  static bool from_value(ValueReader& r, const Value& x, std::string& v) { return r.read_string(x, v); }
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static Value to_value(const std::string& v) { return Value(v); }
};
template <>
struct Kind<Value> {
  static bool read(Reader& r, Value& v) { return r.read_value(v); }
  static bool from_value(ValueReader&, const Value& x, Value& v) {
    v = x;
    return true;
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
  static Value to_value(const Value& v) { return v; }
};
template <>
struct Kind<ValueMap> {
  static bool read(Reader& r, ValueMap& v) { return r.read_value_map(v); }
  static bool from_value(ValueReader& r, const Value& x, ValueMap& v) {
    if (!x.is_object()) return r.fail_invalid_type(x, "a map");
    v.clear();
    for (const Member& m : x.as_object()) v.insert_or_assign(m.key, m.value);
    return true;
  }
  static void write(Writer& w, const ValueMap& v) {
    w.begin_object();
    for (const auto& [k, x] : v) w.key(k).value(x);
    w.end_object();
  }
  static Value to_value(const ValueMap& v) {
    Object o;
    o.reserve(v.size());
    for (const auto& [k, x] : v) o.insert(k, x);
    return Value(std::move(o));
  }
};

template <class T>
struct Kind<std::optional<T>> {
  static bool read(Reader& r, std::optional<T>& v) {
    int n = r.read_null_if_present();
    if (n < 0) return false;
    if (n > 0) {
      v.reset();
      return true;
    }
    v.emplace();
    return Kind<T>::read(r, *v);
  }
  static bool from_value(ValueReader& r, const Value& x, std::optional<T>& v)
    requires ValueReadableKind<T>
  {
    if (x.is_null()) {
      v.reset();
      return true;
    }
    v.emplace();
    return Kind<T>::from_value(r, x, *v);
  }
  static void write(Writer& w, const std::optional<T>& v)
    requires WritableKind<T>
  {
    if (v)
      Kind<T>::write(w, *v);
    else
      w.null();
  }
  static Value to_value(const std::optional<T>& v)
    requires WritableKind<T>
  {
    return v ? Kind<T>::to_value(*v) : Value();
  }
};

template <class T>
struct Kind<std::vector<T>> {
  static bool read(Reader& r, std::vector<T>& v) {
    if (!r.begin_array("a sequence")) return false;
    v.clear();
    for (bool first = true;; first = false) {
      int s = r.next_element(first);
      if (s <= 0) return s == 0;
      if (!Kind<T>::read(r, v.emplace_back())) return false;
    }
  }
  static bool from_value(ValueReader& r, const Value& x, std::vector<T>& v)
    requires ValueReadableKind<T>
  {
    if (!x.is_array()) return r.fail_invalid_type(x, "a sequence");
    v.clear();
    v.reserve(x.size());
    for (const Value& e : x.as_array())
      if (!Kind<T>::from_value(r, e, v.emplace_back())) return false;
    return true;
  }
  static void write(Writer& w, const std::vector<T>& v)
    requires WritableKind<T>
  {
    w.begin_array();
    for (const T& x : v) Kind<T>::write(w, x);
    w.end_array();
  }
  static Value to_value(const std::vector<T>& v)
    requires WritableKind<T>
  {
    Array a;
    a.reserve(v.size());
    for (const T& x : v) a.push_back(Kind<T>::to_value(x));
    return Value(std::move(a));
  }
};

// A map from free names: an object whose repeated key keeps its later value;
// kept and written in ascending byte order of the keys.
template <class T>
struct Kind<std::map<std::string, T, std::less<>>> {
  using Map = std::map<std::string, T, std::less<>>;
  static bool read(Reader& r, Map& v) {
    if (!r.begin_object("a map")) return false;
    v.clear();
    for (bool first = true;; first = false) {
      std::string_view key;
      int s = r.next_key(first, key);
      if (s <= 0) return s == 0;
      T& slot = v[std::string(key)];
      slot = T{};
      if (!r.expect_colon() || !Kind<T>::read(r, slot)) return false;
    }
  }
  static bool from_value(ValueReader& r, const Value& x, Map& v)
    requires ValueReadableKind<T>
  {
    if (!x.is_object()) return r.fail_invalid_type(x, "a map");
    v.clear();
    for (const Member& m : x.as_object()) {
      T& slot = v[m.key];
      slot = T{};
      if (!Kind<T>::from_value(r, m.value, slot)) return r.leave_key(m.key);
    }
    return true;
  }
  static void write(Writer& w, const Map& v)
    requires WritableKind<T>
  {
    w.begin_object();
    for (const auto& [k, x] : v) {
      w.key(k);
      Kind<T>::write(w, x);
    }
    w.end_object();
  }
  static Value to_value(const Map& v)
    requires WritableKind<T>
  {
    Object o;
    o.reserve(v.size());
    for (const auto& [k, x] : v) o.insert(k, Kind<T>::to_value(x));
    return Value(std::move(o));
  }
};

// Compact text and value form of a record by its description.
void write_record(Writer& w, const RecordDesc& desc, const void* record);
Value record_to_value(const RecordDesc& desc, const void* record);

template <class T>
struct Kind<T, std::enable_if_t<JsonRecord<T>>> {
  // `v` holds the record's own defaults (see read_member).
  static bool read(Reader& r, T& v) { return r.read_record(T::json_record(), &v); }
  static bool from_value(ValueReader& r, const Value& x, T& v) { return r.read_record(T::json_record(), x, &v); }
  static void write(Writer& w, const T& v) { write_record(w, T::json_record(), &v); }
  static Value to_value(const T& v) { return record_to_value(T::json_record(), &v); }
};

// A record held by reference to its owner; it is only written.
template <class T>
struct Kind<const T*, std::enable_if_t<JsonRecord<T>>> {
  static void write(Writer& w, const T* v) { write_record(w, T::json_record(), v); }
  static Value to_value(const T* v) { return record_to_value(T::json_record(), v); }
};

template <class T>
struct Kind<T, std::enable_if_t<JsonEnum<T>>> {
  static bool read(Reader& r, T& v) {
    std::uint32_t i = 0;
    if (!r.read_enum(json_enum(v), i)) return false;
    v = static_cast<T>(i);
    return true;
  }
  static bool from_value(ValueReader& r, const Value& x, T& v) {
    std::uint32_t i = 0;
    if (!r.read_enum(json_enum(v), x, i)) return false;
    v = static_cast<T>(i);
    return true;
  }
  static std::string_view name(const T& v) { return json_enum(v).names()[static_cast<std::size_t>(v)]; }
  static void write(Writer& w, const T& v) { w.string(name(v)); }
  static Value to_value(const T& v) { return Value(name(v)); }
};

// Reads one value of type T at the reader's position.
template <class T>
bool read_into(Reader& r, T& v) {
  return Kind<T>::read(r, v);
}

namespace record_detail {

template <auto M>
struct MemberOf;
template <class C, class T, T C::*M>
struct MemberOf<M> {
  using Class = C;
  using Type = T;
};

// A nested record member starts from its own type's defaults, not from the
// value its parent gave it.
template <class T>
void reset_if_record(T& v) {
  if constexpr (JsonRecord<T>) v = T{};
}

template <auto M>
bool read_member(Reader& r, void* record) {
  using Tr = MemberOf<M>;
  auto& member = static_cast<typename Tr::Class*>(record)->*M;
  reset_if_record(member);
  return Kind<typename Tr::Type>::read(r, member);
}

template <auto M>
void write_member(Writer& w, const void* record) {
  using Tr = MemberOf<M>;
  Kind<typename Tr::Type>::write(w, static_cast<const typename Tr::Class*>(record)->*M);
}

template <auto M>
Value member_to_value(const void* record) {
  using Tr = MemberOf<M>;
  return Kind<typename Tr::Type>::to_value(static_cast<const typename Tr::Class*>(record)->*M);
}

template <auto M>
bool member_from_value(ValueReader& r, const Value& x, void* record) {
  using Tr = MemberOf<M>;
  auto& member = static_cast<typename Tr::Class*>(record)->*M;
  reset_if_record(member);
  return Kind<typename Tr::Type>::from_value(r, x, member);
}

template <auto M>
bool member_is_set(const void* record) {
  using Tr = MemberOf<M>;
  return static_cast<const typename Tr::Class*>(record)->*M;
}

// The reader of a field that is never read (write-only); the reader never
// calls it, as such fields are not among the keys it accepts.
inline bool never_read(Reader&, void*) { return false; }

template <auto M, auto Fn>
bool read_member_with(Reader& r, void* record) {
  using Tr = MemberOf<M>;
  return Fn(r, static_cast<typename Tr::Class*>(record)->*M);
}

// The written side of a field.
template <auto M>
FieldDesc written_field(std::string_view name) {
  using T = typename MemberOf<M>::Type;
  FieldDesc f{name, &never_read, false};
  if constexpr (WritableKind<T>) {
    f.write = &write_member<M>;
    f.to_value = &member_to_value<M>;
  }
  return f;
}

}  // namespace record_detail

// A field read and written by the kind of its member type.
template <auto M>
FieldDesc field(std::string_view name, Presence presence = Presence::Defaulted) {
  using T = typename record_detail::MemberOf<M>::Type;
  FieldDesc f = record_detail::written_field<M>(name);
  f.read = &record_detail::read_member<M>;
  f.required = presence == Presence::Required;
  f.array_required = presence == Presence::RequiredInArray;
  if constexpr (ValueReadableKind<T>) f.from_value = &record_detail::member_from_value<M>;
  return f;
}

// A field read by a function of its own: bool Fn(Reader&, MemberType&); it is
// written by the kind of its member type.
template <auto M, auto Fn>
FieldDesc custom_field(std::string_view name, Presence presence = Presence::Defaulted) {
  FieldDesc f = field<M>(name, presence);
  f.read = &record_detail::read_member_with<M, Fn>;
  return f;
}

// A member that belongs to the written form only; the reader does not accept
// its key.
template <auto M>
FieldDesc write_only(std::string_view name) {
  FieldDesc f = record_detail::written_field<M>(name);
  f.role = FieldRole::WriteOnly;
  return f;
}

// A second key read into the field named `of`; never written.
inline FieldDesc alias(std::string_view name, std::string_view of) {
  FieldDesc f{name, nullptr, false};
  f.role = FieldRole::Alias;
  f.alias_of = of;
  return f;
}

// A flag that defaults to false and is written only when true.
template <auto M>
FieldDesc flag_written_when_set(std::string_view name) {
  FieldDesc f = field<M>(name);
  f.written = &record_detail::member_is_set<M>;
  return f;
}

// Reads a whole text holding one record (whitespace around it allowed).
template <class T>
Result<T, std::string> read_record(std::string_view text) {
  Reader r(text);
  T rec{};
  if (!Kind<T>::read(r, rec) || !r.expect_end()) return make_err(r.error_text());
  return rec;
}

// The same, noting the keys the records skip in `skipped`.
template <class T>
Result<T, std::string> read_record(std::string_view text, std::vector<SkippedKey>& skipped) {
  Reader r(text);
  r.note_skipped_keys(&skipped);
  T rec{};
  if (!Kind<T>::read(r, rec) || !r.expect_end()) return make_err(r.error_text());
  return rec;
}

// A list of records each of which notes the keys skipped inside it on its own
// `skipped_keys` member, so that a warning can name the element it concerns;
// keys skipped around the list go where they went before.
template <class T>
bool read_records_noting_skipped_keys(Reader& r, std::vector<T>& out) {
  std::vector<SkippedKey>* around = r.skipped_keys_sink();
  if (!r.begin_array("a sequence")) return false;
  out.clear();
  for (bool first = true;; first = false) {
    int s = r.next_element(first);
    if (s <= 0) return s == 0;
    T& element = out.emplace_back();
    r.note_skipped_keys(&element.skipped_keys);
    bool read = Kind<T>::read(r, element);
    r.note_skipped_keys(around);
    if (!read) return false;
  }
}

// Reads a value of a described kind out of a value in memory.
template <class T>
bool read_from_value(ValueReader& r, const Value& x, T& out) {
  return Kind<T>::from_value(r, x, out);
}

// Appends a value of any described kind (a record, a list of records ...).
template <class T>
void write_into(Writer& w, const T& v) {
  Kind<T>::write(w, v);
}

// The compact text of a value, in a buffer that starts at 128 bytes.
template <class T>
std::string write_text(const T& v) {
  std::string out;
  out.reserve(128);
  Writer w(out);
  Kind<T>::write(w, v);
  return out;
}

// The value form of a value of any described kind.
template <class T>
Value to_value(const T& v) {
  return Kind<T>::to_value(v);
}

}  // namespace vantrel::json

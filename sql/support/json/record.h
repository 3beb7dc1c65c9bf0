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
// unless it is marked `json::required`. Value kinds follow from the member
// type: unsigned and signed integers, double, bool, std::string,
// std::optional<T> (null gives none), std::vector<T>, json::Value (any
// value), json::ValueMap (map of free names), nested records (types with a
// static `json_record()`), and enumerations (enum types with an ADL-visible
// `const json::EnumDesc& json_enum(E)`; the value is the position of the name).
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sql/support/json/reader.h"

namespace vantrel::json {

enum class Presence : bool { Defaulted, Required };
inline constexpr Presence required = Presence::Required;

template <class T>
concept JsonRecord = requires {
  { T::json_record() } -> std::same_as<const RecordDesc&>;
};

template <class T>
concept JsonEnum = std::is_enum_v<T> && requires(T e) {
  { json_enum(e) } -> std::same_as<const EnumDesc&>;
};

// Kind<T>::read(Reader&, T&) reads one value of the member type T.
template <class T, class = void>
struct Kind;

template <>
struct Kind<std::uint8_t> {
  static bool read(Reader& r, std::uint8_t& v) { return r.read_u8(v); }
};
template <>
struct Kind<std::uint16_t> {
  static bool read(Reader& r, std::uint16_t& v) { return r.read_u16(v); }
};
template <>
struct Kind<std::uint32_t> {
  static bool read(Reader& r, std::uint32_t& v) { return r.read_u32(v); }
};
template <>
struct Kind<std::uint64_t> {
  static bool read(Reader& r, std::uint64_t& v) { return r.read_u64(v); }
};
template <>
struct Kind<std::int32_t> {
  static bool read(Reader& r, std::int32_t& v) { return r.read_i32(v); }
};
template <>
struct Kind<std::int64_t> {
  static bool read(Reader& r, std::int64_t& v) { return r.read_i64(v); }
};
template <>
struct Kind<double> {
  static bool read(Reader& r, double& v) { return r.read_f64(v); }
};
template <>
struct Kind<bool> {
  static bool read(Reader& r, bool& v) { return r.read_bool(v); }
};
template <>
struct Kind<std::string> {
  static bool read(Reader& r, std::string& v) { return r.read_string(v); }
};
template <>
struct Kind<Value> {
  static bool read(Reader& r, Value& v) { return r.read_value(v); }
};
template <>
struct Kind<ValueMap> {
  static bool read(Reader& r, ValueMap& v) { return r.read_value_map(v); }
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
    if (!v) v.emplace();
    return Kind<T>::read(r, *v);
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
};

template <class T>
struct Kind<T, std::enable_if_t<JsonRecord<T>>> {
  static bool read(Reader& r, T& v) { return r.read_record(T::json_record(), &v); }
};

template <class T>
struct Kind<T, std::enable_if_t<JsonEnum<T>>> {
  static bool read(Reader& r, T& v) {
    std::uint32_t i = 0;
    if (!r.read_enum(json_enum(v), i)) return false;
    v = static_cast<T>(i);
    return true;
  }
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

template <auto M>
bool read_member(Reader& r, void* record) {
  using Tr = MemberOf<M>;
  return Kind<typename Tr::Type>::read(r, static_cast<typename Tr::Class*>(record)->*M);
}

template <auto M, auto Fn>
bool read_member_with(Reader& r, void* record) {
  using Tr = MemberOf<M>;
  return Fn(r, static_cast<typename Tr::Class*>(record)->*M);
}

}  // namespace record_detail

// A field read by the kind of its member type.
template <auto M>
FieldDesc field(std::string_view name, Presence presence = Presence::Defaulted) {
  return FieldDesc{name, &record_detail::read_member<M>, presence == Presence::Required};
}

// A field read by a function of its own: bool Fn(Reader&, MemberType&).
template <auto M, auto Fn>
FieldDesc custom_field(std::string_view name, Presence presence = Presence::Defaulted) {
  return FieldDesc{name, &record_detail::read_member_with<M, Fn>, presence == Presence::Required};
}

// Reads a whole text holding one record (whitespace around it allowed).
template <class T>
Result<T, std::string> read_record(std::string_view text) {
  Reader r(text);
  T rec{};
  if (!Kind<T>::read(r, rec) || !r.expect_end()) return make_err(r.error_text());
  return rec;
}

}  // namespace vantrel::json

// Value writers shared by the generated per-record code: one overload per
// value type of the description (JSON through the streaming writer, and the
// debug form). Included only by the generated sources and node operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/core/span.h"
#include "sql/support/comment_list.h"
#include "sql/support/json/writer.h"

namespace varilex::ast_detail {
// Writes the node's kind key and payload as members of the open object (the
// tagged form of a variant that holds a node).
void json_node_member(vantrel::json::Writer& w, const Expression& e);
void write_expression_json(vantrel::json::Writer& w, const Expression& e);
void write_expression_debug(std::string& out, const Expression& e);
}  // namespace varilex::ast_detail

namespace varilex::ast::io {

using vantrel::json::Writer;

// Declared up front so that the container writers see each other.
template <class T>
void json_value(Writer& w, const T& v);
template <class T>
void json_value(Writer& w, const Box<T>& v);
template <class T>
void json_value(Writer& w, const std::optional<T>& v);
template <class T>
void json_value(Writer& w, const OptionalBox<T>& v);
template <class T>
void json_value(Writer& w, const std::vector<T>& v);
template <class A, class B>
void json_value(Writer& w, const std::pair<A, B>& v);
template <class... Ts>
void json_value(Writer& w, const std::tuple<Ts...>& v);
template <class T>
  requires(!std::is_integral_v<T>)
void debug_value(std::string& out, const T& v);
template <class T>
void debug_value(std::string& out, const Box<T>& v);
template <class T>
void debug_value(std::string& out, const std::optional<T>& v);
template <class T>
void debug_value(std::string& out, const OptionalBox<T>& v);
template <class T>
void debug_value(std::string& out, const std::vector<T>& v);
template <class A, class B>
void debug_value(std::string& out, const std::pair<A, B>& v);
template <class... Ts>
void debug_value(std::string& out, const std::tuple<Ts...>& v);

inline void json_node_member(Writer& w, const Expression& e) { ast_detail::json_node_member(w, e); }

inline void json_value(Writer& w, const Expression& e) { ast_detail::write_expression_json(w, e); }
inline void json_value(Writer& w, const std::string& s) { w.string(s); }
inline void json_value(Writer& w, bool b) { w.boolean(b); }
inline void json_value(Writer& w, char c) { w.string(std::string_view(&c, 1)); }
inline void json_value(Writer& w, std::uint8_t v) { w.u64(v); }
inline void json_value(Writer& w, std::uint16_t v) { w.u64(v); }
inline void json_value(Writer& w, std::uint32_t v) { w.u64(v); }
inline void json_value(Writer& w, std::uint64_t v) { w.u64(v); }
inline void json_value(Writer& w, std::int8_t v) { w.i64(v); }
inline void json_value(Writer& w, std::int16_t v) { w.i64(v); }
inline void json_value(Writer& w, std::int32_t v) { w.i64(v); }
inline void json_value(Writer& w, std::int64_t v) { w.i64(v); }
// Nearly every record has a span: written as one text, in one append.
void json_span(Writer& w, const Span& s);
inline void json_value(Writer& w, const Span& s) { json_span(w, s); }
// Records and enumerations: their generated writers, found by lookup.
template <class T>
void json_value(Writer& w, const T& v) {
  if constexpr (std::is_enum_v<T>)
    write_json(w, v);
  else
    T::ast_write_json(w, v);
}
template <class T>
void json_value(Writer& w, const Box<T>& v) {
  json_value(w, *v);
}
// std::optional and OptionalBox alike.
template <class O>
void json_optional(Writer& w, const O& v) {
  if (v)
    json_value(w, *v);
  else
    w.null();
}
template <class T>
void json_value(Writer& w, const std::optional<T>& v) {
  json_optional(w, v);
}
template <class T>
void json_value(Writer& w, const OptionalBox<T>& v) {
  json_optional(w, v);
}
template <class T>
void json_value(Writer& w, const std::vector<T>& v) {
  w.begin_array();
  for (const auto& e : v) json_value(w, e);
  w.end_array();
}
inline void json_value(Writer& w, const vantrel::CommentList& v) { json_value(w, v.vec()); }
template <class A, class B>
void json_value(Writer& w, const std::pair<A, B>& v) {
  w.begin_array();
  json_value(w, v.first);
  json_value(w, v.second);
  w.end_array();
}
template <class... Ts>
void json_value(Writer& w, const std::tuple<Ts...>& v) {
  w.begin_array();
  std::apply([&](const auto&... e) { (json_value(w, e), ...); }, v);
  w.end_array();
}

// Two positions are the same when their offsets, line and column are.
inline bool same_span(const Span& a, const Span& b) {
  return a.start() == b.start() && a.end() == b.end() && a.line() == b.line() && a.column() == b.column();
}
inline bool same_span(const std::optional<Span>& a, const std::optional<Span>& b) {
  return a.has_value() == b.has_value() && (!a || same_span(*a, *b));
}

template <class T>
bool is_nonempty(const std::vector<T>& v) {
  return !v.empty();
}
template <class T>
bool is_nonempty(const std::optional<std::vector<T>>& v) {
  return v && !v->empty();
}
inline bool is_nonempty(const vantrel::CommentList& v) { return !v.empty(); }

// ---- Debug form: records as `Name { field: value, ... }`, absent values as
// None, present optional values as Some(value), texts quoted.
inline void debug_value(std::string& out, const Expression& e) { ast_detail::write_expression_debug(out, e); }
void debug_text(std::string& out, std::string_view s);
inline void debug_value(std::string& out, const std::string& s) { debug_text(out, s); }
inline void debug_value(std::string& out, bool b) { out += b ? "true" : "false"; }
inline void debug_value(std::string& out, char c) {
  out += '\'';
  out += c;
  out += '\'';
}
template <class T>
  requires std::is_integral_v<T>
void debug_value(std::string& out, T v) {
  out += std::to_string(v);
}
inline void debug_value(std::string& out, const Span& s) {
  out += "Span { start: " + std::to_string(s.start()) + ", end: " + std::to_string(s.end()) +
         ", line: " + std::to_string(s.line()) + ", column: " + std::to_string(s.column()) + " }";
}
template <class T>
  requires(!std::is_integral_v<T>)
void debug_value(std::string& out, const T& v) {
  if constexpr (std::is_enum_v<T>)
    write_debug(out, v);
  else
    T::ast_write_debug(out, v);
}
template <class T>
void debug_value(std::string& out, const Box<T>& v) {
  debug_value(out, *v);
}
// std::optional and OptionalBox alike.
template <class O>
void debug_optional(std::string& out, const O& v) {
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  debug_value(out, *v);
  out += ')';
}
template <class T>
void debug_value(std::string& out, const std::optional<T>& v) {
  debug_optional(out, v);
}
template <class T>
void debug_value(std::string& out, const OptionalBox<T>& v) {
  debug_optional(out, v);
}
template <class T>
void debug_value(std::string& out, const std::vector<T>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    debug_value(out, v[i]);
  }
  out += ']';
}
inline void debug_value(std::string& out, const vantrel::CommentList& v) { debug_value(out, v.vec()); }
template <class A, class B>
void debug_value(std::string& out, const std::pair<A, B>& v) {
  out += '(';
  debug_value(out, v.first);
  out += ", ";
  debug_value(out, v.second);
  out += ')';
}
template <class... Ts>
void debug_value(std::string& out, const std::tuple<Ts...>& v) {
  out += '(';
  bool first = true;
  std::apply([&](const auto&... e) { ((out += first ? "" : ", ", first = false, debug_value(out, e)), ...); }, v);
  out += ')';
}

// Variant records of data enumerations; a moved-from value reads as a default
// variant record.
template <class V, class E>
const V& variant_ref(const E& e) {
  static const V kEmpty{};
  const V* v = e.template get_if<V>();
  return v ? *v : kEmpty;
}
template <class V, class E>
bool variant_equal(const E& a, const E& b) {
  return variant_ref<V>(a) == variant_ref<V>(b);
}

}  // namespace varilex::ast::io

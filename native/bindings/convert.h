// Conversions between Python values and native values. Every conversion from
// Python runs with the lock held and returns std::nullopt with a Python
// exception set on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/bindings/gil.h"
#include "native/bindings/python.h"

namespace vantrel::py {

using TextMap = std::unordered_map<std::string, std::string>;

// Names of the expected kinds in "'{}' object cannot be converted to '{}'".
inline constexpr const char* kKindText = "str";
inline constexpr const char* kKindSequence = "Sequence";
inline constexpr const char* kKindTuple = "tuple";
inline constexpr const char* kKindDict = "dict";
inline constexpr const char* kKindList = "list";

// Sets TypeError "'{type}' object cannot be converted to '{kind}'".
void set_conversion_error(PyObject* obj, const char* kind);

std::optional<std::string_view> text_from_python(PyObject* obj);
std::optional<std::string> owned_text_from_python(PyObject* obj);
std::optional<std::uint64_t> u64_from_python(PyObject* obj);
std::optional<TextMap> text_map_from_python(PyObject* obj);

// The text of a `str` without a copy. The reference keeps the object, and so
// the view, alive even where the lock is released and another thread changes
// the container the object came from.
struct BorrowedText {
  Ref owner;
  std::string_view text;
};
std::optional<BorrowedText> borrowed_text_from_python(PyObject* obj);

// None, or the text of a `str`.
std::optional<std::optional<std::string_view>> optional_text_from_python(PyObject* obj);
// None, or a non-negative int.
std::optional<std::optional<std::uint64_t>> optional_u64_from_python(PyObject* obj);

// A sequence of `str`: the views the services take, and the references that
// keep them valid.
struct TextList {
  std::vector<BorrowedText> items;
  std::vector<std::string_view> texts;
};
std::optional<TextList> text_list_from_python(PyObject* obj);

// A sequence of (str, str) 2-tuples, such as (name, value) pairs.
struct TextPairList {
  std::vector<BorrowedText> items;
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
};
std::optional<TextPairList> text_pair_list_from_python(PyObject* obj);

// Sequence protocol, refusing a `str`; `item` converts one element. Like
// list(obj): the error of the length propagates, and a length no memory can
// hold is a MemoryError. More items than the length announced is a
// RuntimeError "sequence changed size during iteration".
template <class T, class F>
std::optional<std::vector<T>> list_from_python(PyObject* obj, F&& item);
// Room for `len` items, or MemoryError.
template <class T>
bool reserve_sequence_items(std::vector<T>& out, std::size_t len);
void set_sequence_overrun_error();

// Checks that `obj` is a tuple of exactly `n` items; returns borrowed items.
bool tuple_items(PyObject* obj, Py_ssize_t n, PyObject** items);

// Reads attribute `field` of a request object and converts it; a failed
// conversion becomes TypeError "failed to extract field {record}.{field}".
template <class T, class F>
std::optional<T> record_field(PyObject* obj, const char* record, const char* field, F&& convert);

// To Python: each returns a new reference or nullptr with an error set.
PyObject* to_python(std::string_view text);
// A text result of a service.
PyObject* text_to_python(const std::string& text);
PyObject* to_python(std::uint64_t v);
PyObject* to_python_i32(std::int32_t v);
PyObject* to_python_bool(bool v);
PyObject* none();
template <class T>
PyObject* to_python(const std::optional<T>& v);
// A list of exactly items.size() made by `item`.
template <class T, class F>
PyObject* list_to_python(const std::vector<T>& items, F&& item);
// A tuple that steals the given references (all must be non-null, else the
// others are released and nullptr returned).
PyObject* tuple_steal(std::initializer_list<PyObject*> items);

// "[a, b]": items joined by ", " in brackets, unquoted.
std::string format_bracketed_list(const std::vector<std::string>& items);
std::string format_bracketed_string_list(const std::vector<std::string>& items, const std::optional<std::string>& last);
// Byte position of the first non-White_Space character at or after `pos`.
std::size_t skip_unicode_whitespace(std::string_view text, std::size_t pos);

}  // namespace vantrel::py

#include "native/bindings/convert_inl.h"

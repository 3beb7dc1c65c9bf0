/*
 * Converts texts, integers, tuples and dicts between Python and native form, and holds a few text
 * helpers. The readers of text rest on one function that yields a view into the `str` object; the
 * others copy that view or pair it with a reference that keeps it valid. In the other direction
 * the functions return new references, which tuple_steal takes over, so calls can be nested
 * without checking each result. A failure leaves a Python exception set for the caller to pass on.
 */
#include "native/bindings/convert.h"

#include "sql/support/utf8.h"

namespace vantrel::py {

void set_conversion_error(PyObject* obj, const char* kind) {
  Ref name(PyType_GetName(Py_TYPE(obj)));
  Py_ssize_t len = 0;
  const char* utf8 = name ? PyUnicode_AsUTF8AndSize(name.get(), &len) : nullptr;
  std::string type_name = utf8 != nullptr ? std::string(utf8, static_cast<std::size_t>(len)) : std::string("object");
  // Drops the error of a failed name lookup, in which case the message calls the type 'object'.
  PyErr_Clear();
  std::string msg = "'" + type_name + "' object cannot be converted to '" + kind + "'";
  PyErr_SetString(PyExc_TypeError, msg.c_str());
}

void set_sequence_overrun_error() {
  PyErr_SetString(PyExc_RuntimeError, "sequence changed size during iteration");
}

std::optional<std::string_view> text_from_python(PyObject* obj) {
  if (!PyUnicode_Check(obj)) {
    set_conversion_error(obj, kKindText);
    return std::nullopt;
  }
  Py_ssize_t len = 0;
  // The bytes belong to the `str` object, which caches them, so the view is valid only while that
  // object lives. The length is in bytes and comes from Python, so a NUL inside the text does not
  // cut it short.
  const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &len);
  if (utf8 == nullptr) return std::nullopt;  // lone surrogate: UnicodeEncodeError stays
  return std::string_view(utf8, static_cast<std::size_t>(len));
}

std::optional<std::string> owned_text_from_python(PyObject* obj) {
  auto v = text_from_python(obj);
  if (!v) return std::nullopt;
  return std::string(*v);
}

std::optional<BorrowedText> borrowed_text_from_python(PyObject* obj) {
  auto v = text_from_python(obj);
  if (!v) return std::nullopt;
  // Ref takes over a reference without adding one, and `obj` is only borrowed here. Without this
  // increment the release in Ref would drop a reference owned by someone else.
  Py_INCREF(obj);
  return BorrowedText{Ref(obj), *v};
}

std::optional<std::optional<std::string_view>> optional_text_from_python(PyObject* obj) {
  if (obj == Py_None) return std::optional<std::string_view>();
  auto v = text_from_python(obj);
  if (!v) return std::nullopt;
  return std::optional<std::string_view>(*v);
}

std::optional<std::optional<std::uint64_t>> optional_u64_from_python(PyObject* obj) {
  if (obj == Py_None) return std::optional<std::uint64_t>();
  auto v = u64_from_python(obj);
  if (!v) return std::nullopt;
  return std::optional<std::uint64_t>(*v);
}

std::optional<TextList> text_list_from_python(PyObject* obj) {
  auto items = list_from_python<BorrowedText>(obj, borrowed_text_from_python);
  if (!items) return std::nullopt;
  TextList out{std::move(*items), {}};
  out.texts.reserve(out.items.size());
  // The views point into the `str` objects and not into the vector, so they stay valid when the
  // list is moved, as long as `items` goes with them.
  for (const BorrowedText& t : out.items) out.texts.push_back(t.text);
  return out;
}

namespace {

// One (str, str) 2-tuple: both texts, kept alive by their references.
std::optional<std::pair<BorrowedText, BorrowedText>> text_pair_from_python(PyObject* obj) {
  PyObject* items[2];
  if (!tuple_items(obj, 2, items)) return std::nullopt;
  auto first = borrowed_text_from_python(items[0]);
  if (!first) return std::nullopt;
  auto second = borrowed_text_from_python(items[1]);
  if (!second) return std::nullopt;
  return std::pair<BorrowedText, BorrowedText>(std::move(*first), std::move(*second));
}

}  // namespace

std::optional<TextPairList> text_pair_list_from_python(PyObject* obj) {
  auto pairs = list_from_python<std::pair<BorrowedText, BorrowedText>>(obj, text_pair_from_python);
  if (!pairs) return std::nullopt;
  TextPairList out;
  out.items.reserve(pairs->size() * 2);
  out.pairs.reserve(pairs->size());
  // Each pair adds one entry to `pairs` and two references to `items`: 3 pairs give 3 entries and
  // 6 references. Moving a reference does not move the text it keeps alive.
  for (auto& [first, second] : *pairs) {
    out.pairs.emplace_back(first.text, second.text);
    out.items.push_back(std::move(first));
    out.items.push_back(std::move(second));
  }
  return out;
}

std::optional<std::uint64_t> u64_from_python(PyObject* obj) {
  // Declared outside the branch because it owns the int made by PyNumber_Index, which `obj` then
  // points to until the value is read.
  Ref index;
  // Other types may still convert through __index__; a float has none and gets a TypeError. A bool
  // is an int in Python, so True reads as 1.
  if (!PyLong_Check(obj)) {
    index = Ref(PyNumber_Index(obj));
    if (!index) return std::nullopt;
    obj = index.get();
  }
  unsigned long long v = PyLong_AsUnsignedLongLong(obj);
  // The error value equals 18446744073709551615, the largest valid input, so only the pending
  // exception tells them apart. That number passes, while -1 and 2**64 fail with OverflowError.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

std::optional<TextMap> text_map_from_python(PyObject* obj) {
  if (!PyDict_Check(obj)) {
    set_conversion_error(obj, kKindDict);
    return std::nullopt;
  }
  TextMap out;
  Ref items(PyDict_Items(obj));
  if (!items) return std::nullopt;
  Py_ssize_t n = PyList_Size(items.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GetItem(items.get(), i);
    auto key = owned_text_from_python(PyTuple_GetItem(pair, 0));
    if (!key) return std::nullopt;
    auto value = owned_text_from_python(PyTuple_GetItem(pair, 1));
    if (!value) return std::nullopt;
    // Should two keys have the same text, the later value wins. The order of the dict is not kept.
    out.insert_or_assign(std::move(*key), std::move(*value));
  }
  return out;
}

bool tuple_items(PyObject* obj, Py_ssize_t n, PyObject** items) {
  if (!PyTuple_Check(obj)) {
    set_conversion_error(obj, kKindTuple);
    return false;
  }
  Py_ssize_t len = PyTuple_Size(obj);
  if (len != n) {
    std::string msg =
        "expected tuple of length " + std::to_string(n) + ", but got tuple of length " + std::to_string(len);
    PyErr_SetString(PyExc_ValueError, msg.c_str());
    return false;
  }
  // These pointers are borrowed from the tuple and must not be released; the caller keeps `obj`
  // alive while using them. When the function returns false the array is left unwritten.
  for (Py_ssize_t i = 0; i < n; ++i) items[i] = PyTuple_GetItem(obj, i);
  return true;
}

PyObject* to_python(std::string_view text) {
  // The size counts bytes of UTF-8; bytes that are not valid UTF-8 give nullptr with
  // UnicodeDecodeError set.
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* text_to_python(const std::string& text) { return to_python(std::string_view(text)); }

PyObject* to_python(std::uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
PyObject* to_python_i32(std::int32_t v) { return PyLong_FromLong(v); }

PyObject* to_python_bool(bool v) {
  PyObject* o = v ? Py_True : Py_False;
  // True and False are shared objects, yet the caller will release what it gets, so it needs a
  // reference of its own.
  Py_INCREF(o);
  return o;
}

PyObject* none() {
  Py_INCREF(Py_None);
  return Py_None;
}

PyObject* tuple_steal(std::initializer_list<PyObject*> items) {
  bool all = true;
  // The arguments are all evaluated before this runs, so one may be null while its neighbours are
  // live references. Those must be released here, as the caller has no other handle on them;
  // decref skips the null.
  for (PyObject* o : items) all = all && o != nullptr;
  if (!all) {
    for (PyObject* o : items) decref(o);
    return nullptr;
  }
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  if (t == nullptr) {
    for (PyObject* o : items) decref(o);
    return nullptr;
  }
  Py_ssize_t i = 0;
  // PyTuple_SetItem takes over the reference, so the items are not released after this point.
  for (PyObject* o : items) PyTuple_SetItem(t, i++, o);
  return t;
}

std::string format_bracketed_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  out += "]";
  return out;
}

std::string format_bracketed_string_list(const std::vector<std::string>& items,
                                         const std::optional<std::string>& last) {
  // Works on a copy, so the caller's list stays as it was. With items "a" and "b" and last "c" the
  // result is "[a, b, c]"; with no items and no last it is "[]".
  std::vector<std::string> all = items;
  if (last) all.push_back(*last);
  return format_bracketed_list(all);
}

std::size_t skip_unicode_whitespace(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    // `next` runs ahead over one character while `pos` stays at its start, which is what is
    // returned. In a space, a two-byte no-break space and "x", the search from 0 returns 3. Text
    // that is white to its end gives text.size().
    std::size_t next = pos;
    if (!utf8::is_white_space(utf8::decode_at(text, next))) return pos;
    pos = next;
  }
  return text.size();
}

}  // namespace vantrel::py

/*
 * Turns header values into Python objects with an iterative depth-first walk. A scalar goes
 * straight to leaf_to_python. A container gets a Frame holding the Python list or dict to fill,
 * and convert works on the topmost frame, pushing another for each nested container. Once a frame
 * has taken its last child, close_frame adds the tag its kind needs and place hands the result to
 * the parent. A step that yields nullptr ends the whole walk with nullptr.
 */
#include "native/bindings/project_value.h"

#include <string_view>
#include <utility>

#include "native/bindings/convert.h"
#include "sql/support/internal_failure.h"

namespace vantrel::py {

namespace {

using headers::HeaderEntry;
using headers::HeaderValue;
using Kind = headers::HeaderValueKind;

// A kind in neither this group nor the next is converted as a leaf, so a new container kind needs
// a place here and a case in close_frame.
bool holds_items(Kind k) { return k == Kind::ListValue || k == Kind::SetValue || k == Kind::TupleValue; }
bool holds_entries(Kind k) {
  return k == Kind::MappingValue || k == Kind::ConstantValue || k == Kind::SqlHookValue || k == Kind::PythonHookValue;
}

// The tag text of a kind's pair; made once per process (the lock is held
// here, and only one interpreter imports the module) and shared by every value.
PyObject* tag_text(Kind k) {
  static PyObject* texts[static_cast<int>(Kind::PythonHookValue) + 1] = {};
  PyObject*& slot = texts[static_cast<int>(k)];
  if (slot == nullptr) {
    const char* text = k == Kind::WordValue        ? "word"
                       : k == Kind::SetValue       ? "set"
                       : k == Kind::TupleValue     ? "tuple"
                       : k == Kind::ConstantValue  ? "constant"
                       : k == Kind::InlineSqlValue ? "inline_sql"
                       : k == Kind::SqlHookValue   ? "sql"
                       : k == Kind::PythonHookValue ? "python"
                                                   : nullptr;
    // Untagged kinds such as TextValue and ListValue would end here; the callers below pass only
    // tagged ones.
    if (text == nullptr) internal_failure("header value kind without a tag");
    slot = PyUnicode_InternFromString(text);
    if (slot == nullptr) return nullptr;
  }
  // The array keeps one reference for good; the caller gets another to give away.
  Py_INCREF(slot);
  return slot;
}

PyObject* tagged(Kind k, PyObject* payload) { return tuple_steal({tag_text(k), payload}); }

PyObject* leaf_to_python(const HeaderValue& v) {
  switch (v.kind) {
    case Kind::NullValue:
      return none();
    case Kind::BoolValue:
      return to_python_bool(v.flag);
    case Kind::WordValue:
      return tagged(v.kind, to_python(v.text));
    case Kind::TextValue:
      return to_python(v.text);
    case Kind::InlineSqlValue:
      return tagged(v.kind, to_python(v.text));
    default:
      internal_failure("header value kind without a leaf form");
  }
}

// One container being filled: a value's list or dict, or the top-level dict.
struct Frame {
  const HeaderValue* value;  // nullptr for the top-level entries
  // One of items and entries is set, the other null. Both point into the caller's values, which
  // must outlive the walk.
  const std::vector<HeaderValue>* items;
  const std::vector<HeaderEntry>* entries;
  // Only place advances this, so while a nested container is being filled it still points at that
  // container's slot in the parent.
  std::size_t next = 0;
  Ref container;

  std::size_t size() const { return items != nullptr ? items->size() : entries->size(); }
  const HeaderValue& child() const { return items != nullptr ? (*items)[next] : (*entries)[next].value; }
};

Frame open_frame(const HeaderValue& v) {
  if (holds_items(v.kind))
    return Frame{&v, &v.items, nullptr, 0, Ref(PyList_New(static_cast<Py_ssize_t>(v.items.size())))};
  return Frame{&v, nullptr, &v.entries, 0, Ref(PyDict_New())};
}

// Adds a finished child (stolen) to the frame's container.
bool place(Frame& f, PyObject* child) {
  if (f.items != nullptr) {
    // PyList_SetItem takes over the child's reference. The list was created at full length, so the
    // index is in range.
    PyList_SetItem(f.container.get(), static_cast<Py_ssize_t>(f.next++), child);
    return true;
  }
  Ref owned(child);
  Ref key(to_python((*f.entries)[f.next++].key));
  // PyDict_SetItem takes references of its own, unlike the list call. A repeated key replaces the
  // earlier value.
  return key && PyDict_SetItem(f.container.get(), key.get(), owned.get()) == 0;
}

PyObject* close_frame(Frame& f) {
  PyObject* c = f.container.release();
  if (f.value == nullptr) return c;
  switch (f.value->kind) {
    case Kind::ListValue:
    case Kind::MappingValue:
      return c;
    case Kind::SetValue:
    case Kind::TupleValue:
    case Kind::ConstantValue:
      return tagged(f.value->kind, c);
    case Kind::SqlHookValue:
    case Kind::PythonHookValue:
      // The inner pair takes over the dict, and the outer pair takes over the inner one.
      return tagged(f.value->kind, tuple_steal({to_python(f.value->text), c}));
    default:
      decref(c);
      internal_failure("header value kind without a container form");
  }
}

// Headers nest without limit, so the conversion keeps its own stack of open
// containers instead of recursing on the interpreter's thread.
PyObject* convert(Frame root) {
  if (!root.container) return nullptr;
  std::vector<Frame> open;
  open.push_back(std::move(root));
  while (true) {
    Frame& top = open.back();
    // For [a, [b]]: a is placed, a frame opens for [b], b is placed, that frame closes into slot
    // 1, then the root closes. An empty container closes at once.
    if (top.next == top.size()) {
      PyObject* done = close_frame(top);
      open.pop_back();
      if (done == nullptr) return nullptr;
      if (open.empty()) return done;
      if (!place(open.back(), done)) return nullptr;
      continue;
    }
    const HeaderValue& child = top.child();
    if (holds_items(child.kind) || holds_entries(child.kind)) {
      Frame f = open_frame(child);
      if (!f.container) return nullptr;
      // The push may move the stack's storage and leave `top` dangling, so the loop starts over
      // and fetches it again.
      open.push_back(std::move(f));
      continue;
    }
    PyObject* leaf = leaf_to_python(child);
    if (leaf == nullptr || !place(top, leaf)) return nullptr;
  }
}

}  // namespace

PyObject* project_value_to_python(const HeaderValue& value) {
  if (!holds_items(value.kind) && !holds_entries(value.kind)) return leaf_to_python(value);
  return convert(open_frame(value));
}

PyObject* header_entries_to_python(const std::vector<HeaderEntry>& entries) {
  // The null value marks the root, so close_frame returns the bare dict.
  return convert(Frame{nullptr, nullptr, &entries, 0, Ref(PyDict_New())});
}

}  // namespace vantrel::py

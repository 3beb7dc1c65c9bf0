#include "native/services/headers/header_values.h"

#include <utility>

namespace vantrel::headers {

namespace {

bool has_children(const HeaderValue& v) { return !v.items.empty() || !v.entries.empty(); }

// Moves the children of `v` onto `work`, leaving `v` flat.
void detach_children(HeaderValue& v, std::vector<HeaderValue>& work) {
  for (HeaderValue& item : v.items)
    if (has_children(item)) work.push_back(std::move(item));
  for (HeaderEntry& e : v.entries)
    if (has_children(e.value)) work.push_back(std::move(e.value));
}

// Destroys the children of `v` without recursing once per nesting level.
void flatten(HeaderValue& v) {
  if (!has_children(v)) return;
  std::vector<HeaderValue> work;
  detach_children(v, work);
  while (!work.empty()) {
    HeaderValue next = std::move(work.back());
    work.pop_back();
    detach_children(next, work);
  }
}

}  // namespace

HeaderValue::~HeaderValue() { flatten(*this); }

HeaderValue& HeaderValue::operator=(HeaderValue&& other) noexcept {
  if (this != &other) {
    flatten(*this);
    kind = other.kind;
    flag = other.flag;
    text = std::move(other.text);
    items = std::move(other.items);
    entries = std::move(other.entries);
  }
  return *this;
}

}  // namespace vantrel::headers

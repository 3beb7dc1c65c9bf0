// Owning pointers with value semantics: copying copies the pointee and
// equality compares it. Box holds a value that is always present, where
// holding it in place would make a type contain itself; OptionalBox holds an
// optional value that is usually absent, so that it costs one pointer until
// it is set.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "sql/support/internal_failure.h"

namespace varilex::ast {

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }

 private:
  // Never null except after a move.
  std::unique_ptr<T> p_;
};

// Reads and writes like std::optional<T>.
template <class T>
class OptionalBox {
 public:
  using value_type = T;

  OptionalBox() noexcept = default;
  OptionalBox(std::nullopt_t) noexcept {}
  OptionalBox(T value) : p_(std::make_unique<T>(std::move(value))) {}
  // Values T is made from, such as a text from a string literal.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, OptionalBox> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
  OptionalBox(U&& value) : p_(std::make_unique<T>(std::forward<U>(value))) {}
  OptionalBox(std::optional<T> value) {
    if (value) p_ = std::make_unique<T>(std::move(*value));
  }
  OptionalBox(const OptionalBox& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(const OptionalBox& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(std::nullopt_t) noexcept {
    p_.reset();
    return *this;
  }
  OptionalBox& operator=(T value) {
    if (p_)
      *p_ = std::move(value);
    else
      p_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, OptionalBox> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
  OptionalBox& operator=(U&& value) {
    return *this = T(std::forward<U>(value));
  }
  OptionalBox& operator=(std::optional<T> value) {
    if (value)
      *this = std::move(*value);
    else
      p_.reset();
    return *this;
  }

  template <class... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() noexcept { p_.reset(); }
  // The value as a std::optional, leaving this one absent.
  std::optional<T> take() {
    std::optional<T> out;
    if (p_) out.emplace(std::move(*p_));
    p_.reset();
    return out;
  }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T& value() {
    if (!p_) vantrel::internal_failure("read of an absent optional value");
    return *p_;
  }
  const T& value() const {
    if (!p_) vantrel::internal_failure("read of an absent optional value");
    return *p_;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
  }

  friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
    return a.p_ ? (b.p_ && *a.p_ == *b.p_) : !b.p_;
  }
  friend bool operator==(const OptionalBox& a, std::nullopt_t) noexcept { return !a.p_; }
  friend bool operator==(const OptionalBox& a, const T& b) { return a.p_ && *a.p_ == b; }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace varilex::ast

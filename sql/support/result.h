// Errors are values: every fallible operation of the library and the services
// returns a Result. Exceptions are reserved for internal failures.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantrel {

template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> make_err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

// A tag for results that carry no value.
struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Result> &&
                                              !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& v) : v_(std::in_place_index<0>, T(std::forward<U>(v))) {}
  template <class F>
  Result(Err<F>&& e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}
  template <class F>
  Result(const Err<F>& e) : v_(std::in_place_index<1>, E(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *std::get_if<0>(&v_); }
  const T& value() const& { return *std::get_if<0>(&v_); }
  T&& value() && { return std::move(*std::get_if<0>(&v_)); }
  T* operator->() { return std::get_if<0>(&v_); }
  const T* operator->() const { return std::get_if<0>(&v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return *std::get_if<1>(&v_); }
  const E& error() const& { return *std::get_if<1>(&v_); }
  E&& error() && { return std::move(*std::get_if<1>(&v_)); }

 private:
  std::variant<T, E> v_;
};

template <class E = std::string>
using Status = Result<Unit, E>;

inline Unit ok_unit() { return Unit{}; }

}  // namespace vantrel

// Propagates the error of an expression that yields a Result, else continues.
#define VANTREL_TRY(expr)                                    \
  do {                                                       \
    auto&& vantrel_try_r_ = (expr);                          \
    if (!vantrel_try_r_.ok())                                \
      return ::vantrel::make_err(std::move(vantrel_try_r_).error()); \
  } while (0)

#define VANTREL_CONCAT_INNER_(a, b) a##b
#define VANTREL_CONCAT_(a, b) VANTREL_CONCAT_INNER_(a, b)
// Binds the value of a Result to `decl`, or returns its error.
#define VANTREL_ASSIGN_OR_RETURN(decl, expr)                         \
  auto VANTREL_CONCAT_(vantrel_r_, __LINE__) = (expr);               \
  if (!VANTREL_CONCAT_(vantrel_r_, __LINE__).ok())                   \
    return ::vantrel::make_err(std::move(VANTREL_CONCAT_(vantrel_r_, __LINE__)).error()); \
  decl = std::move(VANTREL_CONCAT_(vantrel_r_, __LINE__)).value()

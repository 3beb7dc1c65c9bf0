// Errors are values: every fallible operation of the library and the services
// returns a Result. Exceptions are reserved for internal failures.
//
// A Result is the value and a flag on the success path. An error larger than
// a pointer (an SqlError, a message) is kept in its own heap block: errors
// are rare, and a parse returns a Result from every step of a deep descent,
// so a result that costs a few words keeps those steps and their frames
// small. A boxed error travels up through VANTREL_TRY and
// VANTREL_ASSIGN_OR_RETURN without being copied or allocated again.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace vantrel {

namespace result_detail {

template <class E>
inline constexpr bool kBoxed = sizeof(E) > sizeof(void*);

// An error held in place (small errors).
template <class E, bool = kBoxed<E>>
class ErrorSlot {
 public:
  explicit ErrorSlot(E e) : e_(std::move(e)) {}
  E& get() { return e_; }
  const E& get() const { return e_; }

 private:
  E e_;
};

// An error in its own heap block; copies copy the error, moves move the block.
template <class E>
class ErrorSlot<E, true> {
 public:
  explicit ErrorSlot(E e) : p_(new E(std::move(e))) {}
  ErrorSlot(const ErrorSlot& o) : p_(new E(*o.p_)) {}
  ErrorSlot(ErrorSlot&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ErrorSlot& operator=(const ErrorSlot& o) {
    if (this != &o) *this = ErrorSlot(o);
    return *this;
  }
  ErrorSlot& operator=(ErrorSlot&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ErrorSlot() {
    if (p_ != nullptr) release(p_);
  }
  E& get() { return *p_; }
  const E& get() const { return *p_; }

 private:
  // Out of line: the error path stays out of the callers' code.
  [[gnu::noinline]] static void release(E* p) { delete p; }

  E* p_;
};

}  // namespace result_detail

// An error on its way into a Result.
template <class E>
class Err {
 public:
  explicit Err(E e) : slot_(std::move(e)) {}
  explicit Err(result_detail::ErrorSlot<E>&& slot) : slot_(std::move(slot)) {}
  E& error() { return slot_.get(); }
  const E& error() const { return slot_.get(); }
  result_detail::ErrorSlot<E>& slot() { return slot_; }

 private:
  result_detail::ErrorSlot<E> slot_;
};

template <class E>
Err<std::decay_t<E>> make_err(E&& e) {
  return Err<std::decay_t<E>>(std::decay_t<E>(std::forward<E>(e)));
}

// A tag for results that carry no value.
struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class T, class E = std::string>
class [[nodiscard]] Result {
  using Slot = result_detail::ErrorSlot<E>;

 public:
  using value_type = T;
  using error_type = E;

  Result(const T& v) : ok_(true) { new (&value_) T(v); }
  Result(T&& v) : ok_(true) { new (&value_) T(std::move(v)); }
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Result> &&
                                              !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& v) : ok_(true) {
    new (&value_) T(std::forward<U>(v));
  }
  template <class F>
  Result(Err<F>&& e) : ok_(false) {
    if constexpr (std::is_same_v<F, E>)
      new (&error_) Slot(std::move(e.slot()));
    else
      new (&error_) Slot(E(std::move(e.error())));
  }
  template <class F>
  Result(const Err<F>& e) : ok_(false) {
    new (&error_) Slot(E(e.error()));
  }

  Result(const Result& o) : ok_(o.ok_) {
    if (ok_)
      new (&value_) T(o.value_);
    else
      new (&error_) Slot(o.error_);
  }
  Result(Result&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(o.ok_) {
    if (ok_)
      new (&value_) T(std::move(o.value_));
    else
      new (&error_) Slot(std::move(o.error_));
  }
  Result& operator=(const Result& o) {
    if (this != &o) {
      Result copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  Result& operator=(Result&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_)
        new (&value_) T(std::move(o.value_));
      else
        new (&error_) Slot(std::move(o.error_));
    }
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T* operator->() { return ok_ ? &value_ : nullptr; }
  const T* operator->() const { return ok_ ? &value_ : nullptr; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  // A temporary's value is moved out: without this, `*f()` bound the
  // const& overload and copied the value (a whole tree, for a parse).
  T&& operator*() && { return std::move(value_); }

  E& error() & { return error_.get(); }
  const E& error() const& { return error_.get(); }
  E&& error() && { return std::move(error_.get()); }
  // The error handed on to the caller's result as it is (no copy).
  Err<E> take_error() && { return Err<E>(std::move(error_)); }
  Err<E> take_error() const& { return Err<E>(error_.get()); }

 private:
  void destroy() {
    if (ok_)
      value_.~T();
    else
      error_.~Slot();
  }

  bool ok_;
  union {
    T value_;
    Slot error_;
  };
};

template <class E = std::string>
using Status = Result<Unit, E>;

inline Unit ok_unit() { return Unit{}; }

}  // namespace vantrel

// Propagates the error of an expression that yields a Result, else continues.
#define VANTREL_TRY(expr)                                        \
  do {                                                           \
    auto&& vantrel_try_r_ = (expr);                              \
    if (!vantrel_try_r_.ok()) return std::move(vantrel_try_r_).take_error(); \
  } while (0)

#define VANTREL_CONCAT_INNER_(a, b) a##b
#define VANTREL_CONCAT_(a, b) VANTREL_CONCAT_INNER_(a, b)
// Binds the value of a Result to `decl`, or returns its error.
#define VANTREL_ASSIGN_OR_RETURN(decl, expr)                                              \
  auto VANTREL_CONCAT_(vantrel_r_, __LINE__) = (expr);                                    \
  if (!VANTREL_CONCAT_(vantrel_r_, __LINE__).ok())                                        \
    return std::move(VANTREL_CONCAT_(vantrel_r_, __LINE__)).take_error();               \
  decl = std::move(VANTREL_CONCAT_(vantrel_r_, __LINE__)).value()

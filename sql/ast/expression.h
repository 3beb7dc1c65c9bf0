// The syntax tree node: a kind and its payload. Light on purpose: it declares
// the node and the kinds; the payload records are in the family headers
// "sql/ast/generated/records_<family>.h" (all of them: "sql/ast/records.h").
//
// A node is 16 bytes: the 16-bit kind and one word that is either the owning
// pointer to the payload or, for a few small trivially copyable payloads, the
// payload itself. Kinds without data use neither. Moving a node moves the word;
// copying, comparing, releasing and writing go through per-kind tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "sql/ast/generated/kinds.h"
#include "sql/support/internal_failure.h"

namespace varilex {

class Expression;

namespace ast {
// Specialised for every payload type in the generated records header: which
// kinds hold the type and whether it lives inside the node.
template <class R>
struct PayloadTraits;

template <>
struct PayloadTraits<Expression> {
  static constexpr bool kInPlace = false;
  static constexpr bool kOneKind = false;
  static constexpr ExpressionKind kKind = ExpressionKind::BracedWildcard;
  static constexpr std::uint16_t kPayloadId = 1;
  static constexpr bool holds(ExpressionKind k) noexcept { return ast_detail::payload_id(k) == kPayloadId; }
};
}  // namespace ast

class Expression {
 public:
  // A `Null` node: the value of an empty required slot.
  Expression() noexcept : kind_(ExpressionKind::Null), bits_(0) {}
  Expression(const Expression& o);
  Expression(Expression&& o) noexcept : kind_(o.kind_), bits_(o.bits_) {
    o.kind_ = ExpressionKind::Null;
    o.bits_ = 0;
  }
  Expression& operator=(const Expression& o);
  Expression& operator=(Expression&& o) noexcept {
    if (this != &o) {
      Expression old(std::move(*this));
      kind_ = o.kind_;
      bits_ = o.bits_;
      o.kind_ = ExpressionKind::Null;
      o.bits_ = 0;
    }
    return *this;
  }
  ~Expression() {
    if (payload_storage(kind_) == PayloadStorage::Boxed) release();
  }

  // A node of `kind` holding `payload`; the kind must hold that payload type.
  // The record is moved (or copied) once, straight into its block.
  template <class R>
  static Expression make(ExpressionKind kind, R&& payload) {
    using T = std::remove_cvref_t<R>;
    VANTREL_CHECK(ast::PayloadTraits<T>::holds(kind), "node kind does not hold this payload type");
    Expression e;
    if constexpr (ast::PayloadTraits<T>::kInPlace) {
      static_assert(sizeof(T) <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<T>);
      std::memcpy(e.raw_, &payload, sizeof(T));
    } else {
      e.ptr_ = new T(std::forward<R>(payload));
    }
    e.kind_ = kind;
    return e;
  }
  // A node of the only kind that holds `payload` (records of one kind).
  template <class R>
  static Expression make(R&& payload) {
    using T = std::remove_cvref_t<R>;
    static_assert(ast::PayloadTraits<T>::kOneKind, "the record is held by several kinds: name the kind");
    return make(ast::PayloadTraits<T>::kKind, std::forward<R>(payload));
  }
  // A node of `kind` whose record is built where it stays: a default record
  // the caller then fills through `as<T>()`, so it is never moved. The
  // record is default-initialised (`new T`, not `new T()`): every scalar
  // member of a generated record has its own initialiser, so zero-filling the
  // whole block first would only be written over.
  template <class T>
  static Expression make_default(ExpressionKind kind) {
    VANTREL_CHECK(ast::PayloadTraits<T>::holds(kind), "node kind does not hold this payload type");
    Expression e;
    if constexpr (ast::PayloadTraits<T>::kInPlace) {
      static_assert(sizeof(T) <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<T>);
      const T blank{};
      std::memcpy(e.raw_, &blank, sizeof(T));
    } else {
      // The block first, the node's kind after: no call comes between the
      // kind written here and the caller's as<T>(), whose check then folds.
      e.ptr_ = new T;
    }
    e.kind_ = kind;
    return e;
  }
  // A node of `kind` whose record is constructed in its block from `args`
  // (a literal from its variant, say) rather than built apart and moved in.
  template <class T, class... Args>
    requires(sizeof...(Args) > 0)
  static Expression emplace(ExpressionKind kind, Args&&... args) {
    VANTREL_CHECK(ast::PayloadTraits<T>::holds(kind), "node kind does not hold this payload type");
    Expression e;
    if constexpr (ast::PayloadTraits<T>::kInPlace) {
      static_assert(sizeof(T) <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<T>);
      const T value(std::forward<Args>(args)...);
      std::memcpy(e.raw_, &value, sizeof(T));
    } else {
      e.ptr_ = new T(std::forward<Args>(args)...);
    }
    e.kind_ = kind;
    return e;
  }
  // A node of a kind that carries no data (`Null`, `CurrentDate`, ...).
  static Expression empty(ExpressionKind kind) {
    VANTREL_CHECK(payload_storage(kind) == PayloadStorage::Empty, "node kind carries data");
    Expression e;
    e.kind_ = kind;
    return e;
  }
  // A `BracedWildcard` or `ReturnStmt` node around `child`.
  static Expression wrap(ExpressionKind kind, Expression child) { return make(kind, std::move(child)); }

  ExpressionKind kind() const noexcept { return kind_; }
  bool is(ExpressionKind k) const noexcept { return kind_ == k; }
  bool is_null() const noexcept { return kind_ == ExpressionKind::Null; }

  // The payload when this node's kind holds an `R`, else null.
  template <class R>
  R* get_if() noexcept {
    return ast::PayloadTraits<R>::holds(kind_) ? &unchecked_as<R>() : nullptr;
  }
  template <class R>
  const R* get_if() const noexcept {
    return ast::PayloadTraits<R>::holds(kind_) ? &unchecked_as<R>() : nullptr;
  }
  // The payload; the kind must hold an `R`.
  template <class R>
  R& as() {
    R* r = get_if<R>();
    VANTREL_CHECK(r != nullptr, "node payload accessed as the wrong type");
    return *r;
  }
  template <class R>
  const R& as() const {
    const R* r = get_if<R>();
    VANTREL_CHECK(r != nullptr, "node payload accessed as the wrong type");
    return *r;
  }

  // Moves this node out, leaving `Null` in its place.
  Expression take() noexcept { return Expression(std::move(*this)); }

  // The payload's address (the node's own word for payloads held in place,
  // null for kinds without data). For generated per-kind code.
  void* payload() noexcept {
    switch (payload_storage(kind_)) {
      case PayloadStorage::Boxed:
        return ptr_;
      case PayloadStorage::InPlace:
        return raw_;
      default:
        return nullptr;
    }
  }
  const void* payload() const noexcept { return const_cast<Expression*>(this)->payload(); }
  // The payload as an `R`, without a test of the kind: for code reached only
  // for kinds that hold an `R` (the generated per-kind walks). Every kind
  // holding an `R` keeps it where R's traits say (the generator refuses a
  // payload held in place by some kinds only), so the type alone gives the
  // address.
  template <class R>
  R& unchecked_as() noexcept {
    if constexpr (ast::PayloadTraits<R>::kInPlace)
      return *std::launder(reinterpret_cast<R*>(raw_));
    else
      return *static_cast<R*>(ptr_);
  }
  template <class R>
  const R& unchecked_as() const noexcept {
    return const_cast<Expression*>(this)->unchecked_as<R>();
  }

  // Same kind and equal payloads.
  friend bool operator==(const Expression& a, const Expression& b);

 private:
  void release() noexcept;

  ExpressionKind kind_;
  // A payload held in place lives in raw_, storage of bytes (written with
  // memcpy, read through the record's type); bits_ copies the word whole.
  union {
    void* ptr_;
    std::uint64_t bits_;
    unsigned char raw_[sizeof(std::uint64_t)];
  };
};

static_assert(sizeof(Expression) == 16);

// The JSON text of a node ({"kind_key": payload}); never fails.
std::string expression_json(const Expression& e);
// The debug form: the kind's name, then the payload's debug form in parentheses.
std::string expression_debug(const Expression& e);

}  // namespace varilex

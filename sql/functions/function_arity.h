// Argument-count signatures of functions and the one interface through which
// validation reads a function catalogue.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace varilex {

// Hashes text keys so that a lookup by string_view makes no copy.
struct FunctionNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// One signature: at least `min_args` arguments and, when `max_args` is set,
// at most that many.
struct FunctionArity {
  std::size_t min_args = 0;
  std::optional<std::size_t> max_args;

  bool accepts(std::size_t count) const noexcept {
    return count >= min_args && (!max_args || count <= *max_args);
  }
  friend bool operator==(const FunctionArity&, const FunctionArity&) = default;
};

// The text form: "2" (exact), "1..3" (range), "1+" (no upper bound).
std::string arity_text(const FunctionArity& arity);
// The texts of `arities` joined by ", " (the expected part of an arity message).
std::string arities_text(std::span<const FunctionArity> arities);

// A function catalogue as validation sees it. `name` is the call's name as
// spelled, `folded_name` its lower-case form; the answer is a view that lives
// as long as the catalogue, or nothing when the catalogue lacks the name.
class FunctionArityLookup {
 public:
  virtual ~FunctionArityLookup() = default;
  virtual std::optional<std::span<const FunctionArity>> function_arities(DialectType dialect, std::string_view name,
                                                                         std::string_view folded_name) const = 0;
};

}  // namespace varilex

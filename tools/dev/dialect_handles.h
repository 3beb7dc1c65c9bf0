// Every built-in dialect's handle, made once, for the benchmarks and the fuzz
// targets, which pick dialects by number over and over.
#pragma once

#include <array>
#include <cstddef>

#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel_dev {

// The handle of the dialect numbered `n`, counted modulo the number of
// built-in dialects.
inline const varilex::Dialect& dialect_handle(std::size_t n) {
  static const std::array<varilex::Dialect, varilex::kDialectTypeCount> all = [] {
    std::array<varilex::Dialect, varilex::kDialectTypeCount> handles;
    for (std::size_t i = 0; i < handles.size(); ++i)
      handles[i] = varilex::dialect_from_type(static_cast<varilex::DialectType>(i));
    return handles;
  }();
  return all[n % varilex::kDialectTypeCount];
}

inline const varilex::Dialect& dialect_handle(varilex::DialectType type) {
  return dialect_handle(static_cast<std::size_t>(type));
}

}  // namespace vantrel_dev

// The limits of the complexity guard. Kept apart from sql/core/guard.h so that the
// settings records can hold them without pulling in the token headers.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/dialects/dialect_type.h"

namespace varilex {

// Seven optional limits; an absent limit is not applied, and every limit is
// inclusive (a value equal to it passes). Default construction gives the
// generic defaults.
struct ComplexityGuardOptions {
  std::optional<std::uint64_t> max_parser_depth = 1024;
  std::optional<std::uint64_t> max_input_bytes = 16777216;  // 16 MiB
  std::optional<std::uint64_t> max_tokens = 1000000;
  std::optional<std::uint64_t> max_ast_nodes = 1000000;
  std::optional<std::uint64_t> max_ast_depth = 512;
  std::optional<std::uint64_t> max_parenthesis_depth = 512;
  std::optional<std::uint64_t> max_function_call_depth = 64;

  // The defaults of a dialect: ClickHouse allows deeper trees and calls.
  static ComplexityGuardOptions defaults_for(DialectType dialect);
  // Every limit absent: no guard applies.
  static ComplexityGuardOptions unlimited();

  bool operator==(const ComplexityGuardOptions&) const = default;
};

// The options a guarded parse runs with: the caller's record unchanged when
// one is given, else the defaults of the dialect.
ComplexityGuardOptions effective_guard_options(const std::optional<ComplexityGuardOptions>& given,
                                               DialectType dialect);

}  // namespace varilex

// String literals: the one writer of quoted text, escaped per target dialect,
// and the small readers of constant texts and integers in expressions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/dialects/dialect_type.h"
#include "sql/generator/generator.h"

namespace varilex {

// "'", the text escaped by the target dialect's rule, "'".
void write_string_literal(Generator& g, std::string_view text);
// A text for a routine body written inside single quotes (no quotes added).
std::string escape_string_backslash(DialectType dialect, std::string_view text);
// The constant text an expression stands for: a string literal, a name, an
// unqualified column, a string cast to a text type, a bare word.
std::optional<std::string> expression_static_text(const Expression& e);
// The value of an integer literal ([+-]digits) that fits in 64 bits.
std::optional<std::int64_t> number_literal_value(const Expression& e);

}  // namespace varilex

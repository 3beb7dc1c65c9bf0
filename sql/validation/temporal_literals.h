// Whether a string literal's text reads as a DATE or TIME value: what lets
// a literal in one set-operation branch stand against a temporal column of
// another. Pure; they answer true or false and never fail.
#pragma once

#include <string_view>

namespace varilex::validation {

// Three "-"-separated numbers, 10 bytes in all: year 1..9999, month 1..12,
// a day the month has (leap years counted).
bool is_valid_date_literal(std::string_view text) noexcept;
// hh:mm:ss (8 bytes, 23:59:59 at most), optionally "." and up to six digits.
bool is_valid_time_literal(std::string_view text) noexcept;

}  // namespace varilex::validation

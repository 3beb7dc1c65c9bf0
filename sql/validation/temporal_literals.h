// Whether a string literal's text reads as a DATE or TIME value: what lets
// a literal in one set-operation branch stand against a temporal column of
// another; and the looser judgement of texts that convert to dates and
// timestamps at run time. Pure; they answer true or false and never fail.
#pragma once

#include <string_view>

namespace varilex::validation {

// Three "-"-separated numbers, 10 bytes in all: year 1..9999, month 1..12,
// a day the month has (leap years counted).
bool is_valid_date_literal(std::string_view text) noexcept;
// hh:mm:ss (8 bytes, 23:59:59 at most), optionally "." and up to six digits.
bool is_valid_time_literal(std::string_view text) noexcept;

// YYYY-MM-DD... whose month or day cannot be (2024-02-30); texts of another
// shape are not judged (false).
bool is_invalid_calendar_date(std::string_view text) noexcept;
// A date or timestamp text that cannot convert: an impossible date or time
// of day, or no digit at all and none of the words now, epoch, today,
// tomorrow, yesterday, infinity, -infinity.
bool is_invalid_temporal_text(std::string_view text) noexcept;

}  // namespace varilex::validation

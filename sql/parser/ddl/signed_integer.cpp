// A whole number with an optional minus sign, as the sequence options write
// it.
#include <charconv>
#include <cstdint>
#include <limits>

#include "sql/parser/ddl/ddl.h"

namespace varilex {

ParseResult<std::int64_t> parse_signed_integer(Parser& p) {
  using T = TokenType;
  const bool negative = p.eat(T::Dash);
  const std::size_t at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken number, expect_token(p, T::Number));
  std::string_view text = number.text;
  bool minus = negative;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') minus = !minus;
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // The smallest value, -9223372036854775808, is written as a minus sign
  // before its magnitude, so that magnitude is accepted when negated.
  const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (minus ? 1 : 0);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || magnitude > limit) {
    p.cursor = at;  // the error points at the number
    return vantrel::make_err(make_parse_error_owned(p, "Invalid integer: " + std::string(number.text)));
  }
  if (!minus) return static_cast<std::int64_t>(magnitude);
  return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

}  // namespace varilex

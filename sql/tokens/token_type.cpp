/*
 * Looks up the printable name of a token kind in a constant table.
 */
#include "sql/tokens/token_type.h"

#include <array>

namespace varilex {

namespace {
// The same list makes the enumeration, so a kind's value is its index here.
constexpr std::array<std::string_view, kTokenTypeCount> kNames = {
#define VARILEX_TOKEN_TYPE(name) std::string_view(#name),
#include "sql/tokens/generated/token_type_list.inc"
#undef VARILEX_TOKEN_TYPE
};
}  // namespace

std::string_view token_type_name(TokenType type) {
  auto i = static_cast<std::size_t>(type);
  return i < kNames.size() ? kNames[i] : std::string_view("InvalidTokenType");
}

}  // namespace varilex

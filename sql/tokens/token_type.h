// TokenType: the kind of a token. The values are fixed by their order in
// sql/tokens/token_data.toml (0 LParen .. 533 Eof); the complexity guard tests
// value ranges and parser messages print the kind by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varilex {

enum class TokenType : std::uint16_t {
#define VARILEX_TOKEN_TYPE(name) name,
#include "sql/tokens/generated/token_type_list.inc"
#undef VARILEX_TOKEN_TYPE
};

inline constexpr std::size_t kTokenTypeCount = static_cast<std::size_t>(TokenType::Eof) + 1;

// The kind's name as written in the enumeration ("LParen", "Select", ...);
// "InvalidTokenType" for a value outside the enumeration.
std::string_view token_type_name(TokenType type);

inline constexpr std::uint16_t token_type_value(TokenType type) { return static_cast<std::uint16_t>(type); }

// A string or quoted-name kind: its text is never a keyword or a word.
inline constexpr bool is_quoted_token_type(TokenType type) {
  switch (type) {
    case TokenType::String: case TokenType::DollarString: case TokenType::TripleDoubleQuotedString:
    case TokenType::TripleSingleQuotedString: case TokenType::QuotedIdentifier: case TokenType::BitString:
    case TokenType::HexString: case TokenType::ByteString: case TokenType::NationalString:
    case TokenType::EscapeString: case TokenType::RawString: case TokenType::HeredocString:
    case TokenType::HeredocStringAlternative: case TokenType::UnicodeString:
      return true;
    default:
      return false;
  }
}

}  // namespace varilex

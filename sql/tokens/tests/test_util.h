// Helpers shared by the tokenizer tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/tokens/token_type.h"
#include "sql/tokens/tokenizer.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex::testing_util {

using T = TokenType;

// The settings member is dereferenced unchecked, so the type must name a dialect that has a
// settings record.
inline const TokenizerSettings& settings_of(DialectType type) {
  return *dialect_from_type(type).tokenizer_settings;
}
inline const TokenizerSettings& generic() { return settings_of(DialectType::Generic); }

// One expected token: kind and text, and optionally the span.
struct Tok {
  TokenType type;
  std::string text;
  // When left empty, expect_tokens skips the span; when given, the whole Span must match, line,
  // column and unit included.
  std::optional<Span> span = std::nullopt;
};

// Makes control bytes visible in failure messages: a newline (0x0a) comes out as \x0a, while bytes
// from 0x20 up, UTF-8 ones included, pass unchanged.
inline std::string show(std::string_view s) {
  std::string out;
  // Read as unsigned so that bytes from 0x80 up don't turn negative and pass the test below.
  for (unsigned char c : s) {
    if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// A Var "abc" with Span{4, 7, 1, 8} prints as Var'abc'@4-7/1:8; the offset unit is left out.
inline std::string describe(const std::vector<OwnedToken>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    const Span& s = t.span;
    out += std::string(token_type_name(t.token_type)) + "'" + show(t.text) + "'@" + std::to_string(s.start()) + "-" +
           std::to_string(s.end()) + "/" + std::to_string(s.line()) + ":" + std::to_string(s.column()) + " ";
  }
  return out;
}

// A tokenizer error is a non-fatal failure and yields an empty list, so the calling test runs on.
inline std::vector<OwnedToken> owned_ok(const TokenizerSettings& s, std::string_view sql) {
  auto r = tokenize_owned(s, sql);
  EXPECT_TRUE(r.ok()) << "unexpected error for [" << sql << "]: " << (r.ok() ? "" : to_string(r.error()));
  return r.ok() ? std::move(r).value() : std::vector<OwnedToken>{};
}

// The shared road's tokens as owned tokens, for comparing the two roads.
inline std::vector<OwnedToken> as_owned(const std::vector<Token>& tokens) {
  std::vector<OwnedToken> out;
  for (const auto& t : tokens) {
    OwnedToken& o = out.emplace_back();
    o.text = std::string(token_text(t));
    o.comments = t.comments;
    o.trailing_comments = t.trailing_comments;
    o.span = t.span;
    o.token_type = t.token_type;
  }
  return out;
}

inline void expect_tokens(const TokenizerSettings& s, std::string_view sql, const std::vector<Tok>& want) {
  SCOPED_TRACE(std::string("sql: ") + show(sql));
  auto got = owned_ok(s, sql);
  // Sizes are compared first, which keeps want[i] in range; the loop then stops at the first
  // difference.
  bool same = got.size() == want.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) {
    same = got[i].token_type == want[i].type && got[i].text == want[i].text &&
           (!want[i].span || got[i].span == *want[i].span);
  }
  if (!same) {
    std::string w;
    for (const auto& t : want) w += std::string(token_type_name(t.type)) + "'" + show(t.text) + "' ";
    ADD_FAILURE() << "got:  " << describe(got) << "\nwant: " << w;
  }
}

}  // namespace varilex::testing_util

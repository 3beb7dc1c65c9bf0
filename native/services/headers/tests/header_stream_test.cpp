// Tokens taken on demand: the same tokens and errors as the whole-header
// tokenizer, a parse that stops at its first error without tokenizing the
// rest, and the size guard of header texts.
#include <gtest/gtest.h>

#include "native/services/headers/header_parser.h"
#include "native/services/headers/header_parser_internal.h"
#include "native/services/headers/header_tokens.h"

namespace vantrel::headers {
namespace {

std::string repeated(std::string_view part, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

TEST(HeaderTokenStream, GivesTheTokenizersTokensAndErrors) {
  const std::string headers[] = {
      "",
      "materialized table, owner 'data team' -- note\n tags [a, b]",
      "columns (id (type DECIMAL(10, 2))) /* c */ x ${ a b }y",
      "naïve 'ü' x",
      repeated("k (a 1) ", 200),
      "a 1 'unterminated",
      "a 1 a 2 b\"c",
      "x /* open",
  };
  for (const std::string& header : headers) {
    SCOPED_TRACE(header.substr(0, 40));
    auto whole = tokenize_model_header_impl(header);
    HeaderTokenStream stream(header);
    if (whole.ok()) {
      for (std::size_t i = 0; i < whole->size(); ++i) {
        const HeaderToken& t = stream.at(i);
        EXPECT_EQ(t.text, (*whole)[i].text);
        EXPECT_EQ(t.kind, (*whole)[i].kind);
        EXPECT_EQ(t.position, (*whole)[i].position);
      }
      // Past the end the end token stands, the same one.
      EXPECT_EQ(&stream.at(whole->size() + 5), &stream.at(whole->size() - 1));
      EXPECT_EQ(stream.finish(), std::nullopt);
    } else {
      // Up to the error the parser sees the end token, then the error.
      std::size_t i = 0;
      while (stream.at(i).kind != HeaderTokenKind::EndToken) ++i;
      EXPECT_EQ(stream.finish(), whole.error());
    }
  }
}

TEST(HeaderTokenStream, AParseStopsAtItsFirstError) {
  const std::string header = "a 1 a 2 " + repeated("x 1 ", 60000);
  HeaderParser p(header);
  auto entries = parse_header_mapping(p, MappingContext{});
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error(), "duplicate key 'a'");
  EXPECT_LT(p.tokens.tokens_made(), 100u);
  EXPECT_EQ(p.tokens.finish(), std::nullopt);

  // A tokenizer error after the parser's first error still wins.
  auto late = parse_model_header(header + "'");
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "unterminated single-quoted string at position " + std::to_string(header.size()));
}

TEST(HeaderSizeGuard, RefusesTextsPastTheLimit) {
  const std::string at_limit = "k " + repeated("v", kMaxHeaderBytes - 2);
  auto tokens = tokenize_model_header_impl(at_limit);
  ASSERT_TRUE(tokens.ok()) << tokens.error();
  EXPECT_EQ(tokens->size(), 3u);
  auto header = parse_model_header(at_limit);
  ASSERT_TRUE(header.ok()) << header.error();
  EXPECT_EQ(header->entries.size(), 1u);

  const std::string over = at_limit + " ";
  const std::string message = "model header of 262145 bytes exceeds the limit of 262144 bytes";
  auto refused = tokenize_model_header_impl(over);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), message);
  auto refused_parse = parse_model_header(over);
  ASSERT_FALSE(refused_parse.ok());
  EXPECT_EQ(refused_parse.error(), message);
}

}  // namespace
}  // namespace vantrel::headers

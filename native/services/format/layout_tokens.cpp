// Tokens as the token layout and the preservation check compare them: the
// text cut by span, a comparison key under which two writings of one token
// are equal, and the keyword flags of the dialect.
#include "native/services/format/format_internal.h"
#include "native/services/text_scan/token_texts.h"
#include "sql/tokens/token_type.h"

namespace vantrel::format {

namespace {

// Cuts token texts out of the source and settles how they are compared. Keyword flags come from
// dialect_keyword_flags, which both tokenize_with_token_context and build_layout_tokens use, so
// the two agree on what a keyword is. The first yields plain texts with keywords upper-cased, the
// second adds keys, positions and flags. The string literal helpers work on the same spans and
// report line breaks between neighbouring literals.
bool is_name_type(TokenType type) {
  return type == TokenType::Identifier || type == TokenType::QuotedIdentifier || type == TokenType::Var;
}

// Printable ASCII without the space, letters and digits; "_" (95) is included. Bytes of non-ASCII
// characters fall outside the ranges whether char is signed or not.
bool is_ascii_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

}  // namespace

// `texts`, `qualified` and `tokens` must run parallel, as one index is used for all of them.
std::vector<bool> dialect_keyword_flags(const std::vector<std::string>& texts, const std::vector<bool>& qualified,
                                        Tokens tokens, const varilex::Dialect& dialect) {
  // A keyword written like a function: the tokenizer typed it as a keyword.
  return text_scan::keyword_token_flags(texts, qualified, dialect.dialect_type, [&](std::size_t i, std::string_view) {
    return !is_name_type(tokens[i].token_type);
  });
}

// Only flagged words change case, so "select" and "SELECT" come out equal while a name written in
// another case still shows as a difference.
Result<std::vector<std::string>, std::string> tokenize_with_token_context(const Chars& text, Tokens tokens,
                                                                          const varilex::Dialect& dialect) {
  auto texts = text_scan::token_source_texts(text, tokens);
  if (!texts.ok()) return make_err(std::move(texts.error()));
  std::vector<bool> marks =
      dialect_keyword_flags(texts.value(), text_scan::follows_qualifier_flags(texts.value()), tokens, dialect);
  std::vector<std::string> out = std::move(texts.value());
  for (std::size_t i = 0; i < out.size(); ++i)
    if (marks[i]) out[i] = ascii_upper(out[i]);
  return out;
}

bool is_string_literal(TokenType type) {
  switch (type) {
    case TokenType::String:
    case TokenType::DollarString:
    case TokenType::TripleDoubleQuotedString:
    case TokenType::TripleSingleQuotedString:
    case TokenType::BitString:
    case TokenType::HexString:
    case TokenType::ByteString:
    case TokenType::NationalString:
    case TokenType::EscapeString:
    case TokenType::RawString:
    case TokenType::UnicodeString:
      return true;
    default:
      return false;
  }
}

// Standard SQL joins adjacent string literals only across a line break, so that break carries
// meaning. `i` must be at least 1. Literals that touch give false, and a line feed after a comment
// in the gap counts too.
bool string_literal_line_break(Tokens tokens, const Chars& text, std::size_t i) {
  if (!is_string_literal(tokens[i - 1].token_type) || !is_string_literal(tokens[i].token_type)) return false;
  std::uint64_t from = tokens[i - 1].span.end(), to = tokens[i].span.start();
  if (to > text.size() || from >= to) return false;
  return has_line_feed(std::u32string_view(text).substr(from, to - from));
}

// Holds the index of the second literal: a break between tokens 0 and 1 is reported as 1.
std::set<std::size_t> adjacent_string_literal_breaks(const Chars& text, Tokens tokens) {
  std::set<std::size_t> out;
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (string_literal_line_break(tokens, text, i)) out.insert(i);
  return out;
}

Result<std::vector<LayoutToken>, std::string> build_layout_tokens(const Chars& text, Tokens tokens,
                                                                  const varilex::Dialect* dialect) {
  auto texts = text_scan::token_source_texts(text, tokens);
  if (!texts.ok()) return make_err(std::move(texts.error()));
  // The qualifier test is on the texts as written: only "AS" in capitals.
  std::vector<bool> keywords, qualified;
  // Without a dialect the keyword and plain-word flags stay false. The flags must be computed
  // before the loop below moves the texts away.
  if (dialect) {
    qualified = text_scan::follows_qualifier_flags(texts.value());
    keywords = dialect_keyword_flags(texts.value(), qualified, tokens, *dialect);
  }
  std::vector<LayoutToken> out(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    LayoutToken& t = out[i];
    t.text = std::move(texts.value()[i]);
    t.start = tokens[i].span.start();
    t.end = tokens[i].span.end();
    bool word = text_scan::is_plain_identifier(t.text);
    if (dialect) {
      t.is_dialect_keyword = keywords[i];
      t.is_plain_word = word && !qualified[i];
    }
    // Rests on the tokenizer's type alone, so it is set without a dialect as well.
    t.is_keyword_typed = word && !is_name_type(tokens[i].token_type);
    bool punctuation = true;
    for (char c : t.text)
      if (!is_ascii_punctuation(c)) punctuation = false;
    // The prefix keeps the three kinds apart. A word such as "select" becomes "w:SELECT",
    // punctuation goes by token type whatever its spelling, and the literal 'a' stays exact as
    // "r:'a'". An empty text that is no word counts as punctuation.
    if (word)
      t.key = "w:" + ascii_upper(t.text);
    else if (punctuation)
      t.key = "p:" + std::string(varilex::token_type_name(tokens[i].token_type));
    else
      t.key = "r:" + t.text;
  }
  return out;
}

}  // namespace vantrel::format

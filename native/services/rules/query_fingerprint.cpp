#include "native/services/rules/query_fingerprint.h"

#include "policy/digest.h"
#include "sql/core/guard.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/reserved_words.h"
#include "sql/functions/known_functions.h"
#include "sql/support/ascii.h"
#include "sql/tokens/tokenizer_settings.h"
#include "sql/tokens/unicode.h"

namespace vantrel::rules {

namespace {

bool is_plain_word(std::string_view text) {
  auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (text.empty() || !start(text[0])) return false;
  for (char c : text.substr(1))
    if (!start(c) && !(c >= '0' && c <= '9') && c != '$') return false;
  return true;
}

// Dialects without a keyword set of their own share the default one.
bool is_dialect_keyword(varilex::DialectType dialect, std::string_view upper) {
  varilex::ReservedWordSet set = varilex::reserved_word_set_for(dialect);
  if (set == varilex::ReservedWordSet::None) set = varilex::ReservedWordSet::Default;
  return varilex::is_reserved_word_in(set, upper);
}

bool is_known_function_call_name(varilex::DialectType dialect, std::string_view upper) {
  for (std::string_view cast : {"CAST", "TRY_CAST", "SAFE_CAST", "EXTRACT", "CONVERT", "TRY_CONVERT"})
    if (upper == cast) return true;
  return varilex::catalogue_has_function(varilex::dialect_type_name(dialect), ascii::lower(upper));
}

bool is_keyword_like_token(const std::vector<std::string>& written, const std::vector<std::string>& upper,
                           std::size_t i, varilex::DialectType dialect) {
  if (!is_plain_word(written[i])) return false;
  if (is_dialect_keyword(dialect, upper[i])) return true;
  return i + 1 < upper.size() && upper[i + 1] == "(" && is_known_function_call_name(dialect, upper[i]);
}

// Whether the text after the last token opens a block comment that never
// closes. Only white space and comments stand there; the tokenizer lets an
// unclosed comment take the rest of the text, which would give
// `select 1 /* drop` the fingerprint of `select 1`.
bool ends_in_open_block_comment(const std::vector<char32_t>& chars, std::size_t from, bool nested) {
  std::size_t i = from, n = chars.size();
  while (i < n) {
    char32_t c = chars[i];
    char32_t next = i + 1 < n ? chars[i + 1] : 0;
    if (c == '/' && next == '*') {
      std::size_t depth = 1;
      for (i += 2; i < n && depth > 0;) {
        if (chars[i] == '*' && i + 1 < n && chars[i + 1] == '/') {
          --depth;
          i += 2;
        } else if (nested && chars[i] == '/' && i + 1 < n && chars[i + 1] == '*') {
          ++depth;
          i += 2;
        } else {
          ++i;
        }
      }
      if (depth > 0) return true;
    } else if ((c == '-' && next == '-') || (c == '/' && next == '/') || c == '#') {
      while (i < n && chars[i] != '\n') ++i;
    } else {
      ++i;
    }
  }
  return false;
}

bool after_qualifier(const std::vector<std::string>& upper, std::size_t i) {
  if (i == 0) return false;
  const std::string& p = upper[i - 1];
  return p == "." || p == ":" || p == "@" || p == "$" || p == "AS";
}

}  // namespace

Result<std::vector<std::string>, std::string> query_token_strings(std::string_view sql, std::string_view dialect) {
  auto type = varilex::parse_dialect_type(dialect);
  if (!type.ok()) return make_err("unknown SQL fingerprint dialect '" + std::string(dialect) + "'");
  varilex::Dialect handle = varilex::dialect_from_type(type.value());
  // The size bound every tokenizing entry applies.
  if (auto size = varilex::check_input_size(sql, varilex::ComplexityGuardOptions::defaults_for(type.value()));
      !size.ok())
    return make_err("SQL tokenization failed: " + varilex::to_string(size.error()));
  auto tokens = varilex::tokenize_sql(handle, sql);
  if (!tokens.ok()) return make_err("SQL tokenization failed: " + varilex::to_string(tokens.error()));

  // Spans count characters: cut them from the decoded text.
  std::vector<char32_t> chars;
  varilex::unicode::decode_utf8(sql, chars);
  std::vector<std::string> written, upper;
  written.reserve(tokens.value().size());
  for (const varilex::OwnedToken& t : tokens.value()) {
    if (t.span.end() < t.span.start() || t.span.end() > chars.size())
      return make_err(std::string("SQL tokenizer returned an invalid token span"));
    std::string text;
    for (std::uint64_t k = t.span.start(); k < t.span.end(); ++k) varilex::unicode::append_utf8(text, chars[k]);
    upper.push_back(ascii::upper(text));
    written.push_back(std::move(text));
  }
  std::uint64_t last_end = tokens.value().empty() ? 0 : tokens.value().back().span.end();
  if (ends_in_open_block_comment(chars, static_cast<std::size_t>(last_end), handle.tokenizer_settings->nested_comments))
    return make_err(std::string("SQL tokenization failed: unterminated block comment"));
  std::vector<std::string> out = written;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!after_qualifier(upper, i) && is_keyword_like_token(written, upper, i, type.value())) out[i] = upper[i];
  return out;
}

Result<std::string, std::string> query_fingerprint_impl(std::string_view sql, std::string_view dialect) {
  auto strings = query_token_strings(sql, dialect);
  if (!strings.ok()) return make_err(std::move(strings.error()));
  policy::Sha256Stream digest;
  for (const std::string& s : strings.value()) digest.update_framed(s);
  return digest.finish_hex();
}

}  // namespace vantrel::rules

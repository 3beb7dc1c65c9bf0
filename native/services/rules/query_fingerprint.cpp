#include "native/services/rules/query_fingerprint.h"

#include "native/services/text_scan/token_texts.h"
#include "policy/digest.h"
#include "sql/core/guard.h"
#include "sql/core/tokenize.h"
#include "sql/functions/known_functions.h"
#include "sql/support/ascii.h"
#include "sql/tokens/tokenizer_settings.h"
#include "sql/tokens/unicode.h"

namespace vantrel::rules {

namespace {

bool is_known_function_call_name(varilex::DialectType dialect, std::string_view upper) {
  for (std::string_view cast : {"CAST", "TRY_CAST", "SAFE_CAST", "EXTRACT", "CONVERT", "TRY_CONVERT"})
    if (upper == cast) return true;
  return varilex::catalogue_has_function(varilex::dialect_type_name(dialect), ascii::lower(upper));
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
  auto written = text_scan::token_source_texts(std::u32string_view(chars.data(), chars.size()), tokens.value());
  if (!written.ok()) return make_err(std::move(written.error()));
  std::uint64_t last_end = tokens.value().empty() ? 0 : tokens.value().back().span.end();
  if (ends_in_open_block_comment(chars, static_cast<std::size_t>(last_end), handle.tokenizer_settings->nested_comments))
    return make_err(std::string("SQL tokenization failed: unterminated block comment"));
  // A word written like a call is a keyword when the dialect's catalogue
  // knows the function.
  std::vector<std::string> upper;
  upper.reserve(written.value().size());
  for (const std::string& t : written.value()) upper.push_back(ascii::upper(t));
  std::vector<bool> keywords = text_scan::keyword_token_flags(
      written.value(), text_scan::follows_qualifier_flags(upper), type.value(),
      [&](std::size_t i, std::string_view) { return is_known_function_call_name(type.value(), upper[i]); });
  std::vector<std::string> out = std::move(written.value());
  for (std::size_t i = 0; i < out.size(); ++i)
    if (keywords[i]) out[i] = std::move(upper[i]);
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

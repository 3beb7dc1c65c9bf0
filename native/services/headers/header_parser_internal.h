// Parser state and the readers shared by the mapping, value and call rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "native/services/headers/header_tokens.h"
#include "native/services/headers/header_values.h"
#include "sql/support/result.h"

namespace vantrel::headers {

using HeaderError = std::string;

// Keys that change how the values below them are read.
struct ValueFlags {
  bool thresholds_group = false;   // the value of a `thresholds` key
  bool threshold_level = false;    // the value of `warn` or `error` inside a thresholds group
  bool columns_group = false;      // the value of a `columns` key
  bool column_body = false;        // the value of a key inside a columns group
  bool top_level_columns = false;  // the value of a `columns` key of the top-level mapping
};

struct MappingContext {
  bool nested = false;  // ends at ")"; the top level ends at the end token
  ValueFlags flags;
};

struct HeaderParser {
  explicit HeaderParser(std::string_view header) : tokens(header) {}

  HeaderTokenStream tokens;  // made as the cursor reaches them; the last is the end token
  std::size_t cursor = 0;
  std::vector<ColumnSpan> column_spans;

  const HeaderToken& current() { return tokens.at(cursor); }
  // The token after the current one; the end token when the current one is.
  const HeaderToken& next() { return tokens.at(cursor + 1); }
  // The cursor never moves past the end token.
  void advance() {
    if (current().kind != HeaderTokenKind::EndToken) ++cursor;
  }
  // Consumes the current token, moving its text out: a value token is read
  // once, so its text need not be copied.
  std::string take_text() {
    std::string text = std::move(tokens.at(cursor).text);
    advance();
    return text;
  }
  bool at_punct(char c) { return is_punct(current(), c); }
  static bool is_punct(const HeaderToken& t, char c) {
    return t.kind == HeaderTokenKind::PunctToken && t.text.size() == 1 && t.text[0] == c;
  }
};

// Names already used in one mapping or one call. Small groups are searched
// in place; a large one switches to a hash set so that a header of many
// entries stays linear.
class NameSet {
 public:
  // False when the name was there already.
  bool insert(std::string_view name);

 private:
  static constexpr std::size_t kLinearLimit = 16;
  std::vector<std::string_view> few_;
  std::unordered_set<std::string_view> many_;
};

std::string expected_punct_error(char expected, const HeaderToken& found);

Result<std::vector<HeaderEntry>, HeaderError> parse_header_mapping(HeaderParser& p, const MappingContext& ctx);
Result<HeaderValue, HeaderError> parse_header_value(HeaderParser& p, const ValueFlags& flags);
Result<std::vector<HeaderValue>, HeaderError> parse_header_list(HeaderParser& p, char closing);
// The key's text and its token; the key token is consumed.
Result<const HeaderToken*, HeaderError> expect_header_key(HeaderParser& p);

// Calls and hook lists; the call's name and "(" are already consumed.
bool is_hook_call_name(std::string_view name);
bool is_relation_call_name(std::string_view name);
Result<HeaderValue, HeaderError> parse_hook_call(HeaderParser& p, std::string_view name);
Result<HeaderValue, HeaderError> parse_relation_call(HeaderParser& p, std::string_view name);
// The value of `pre_hooks` or `post_hooks`; the cursor stands after the key.
Result<HeaderValue, HeaderError> parse_hook_list(HeaderParser& p, std::string_view key);

}  // namespace vantrel::headers

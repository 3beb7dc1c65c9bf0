#include "native/services/rules/rule_codes.h"

namespace vantrel::rules {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after the prefix; false when neither prefix starts it.
bool strip_prefix(std::string_view text, std::string_view& rest, bool& custom) {
  if (text.starts_with("XVNTR")) {
    rest = text.substr(5);
    custom = true;
    return true;
  }
  if (text.starts_with("VNTR")) {
    rest = text.substr(4);
    custom = false;
    return true;
  }
  return false;
}

bool all_upper(std::string_view s) {
  for (char c : s)
    if (!is_upper(c)) return false;
  return true;
}

}  // namespace

bool parse_rule_code(std::string_view text) {
  std::string_view rest;
  bool custom = false;
  if (!strip_prefix(text, rest, custom) || rest.size() < 3) return false;
  std::string_view family = rest.substr(0, rest.size() - 3);
  std::string_view digits = rest.substr(rest.size() - 3);
  for (char c : digits)
    if (!is_digit(c)) return false;
  // A built-in code names its family; a custom one may leave it out.
  return all_upper(family) && (custom || !family.empty());
}

bool classify_rule_selector(std::string_view text) {
  std::string_view rest;
  bool custom = false;
  if (!strip_prefix(text, rest, custom)) return false;
  return all_upper(rest) || parse_rule_code(text);
}

}  // namespace vantrel::rules

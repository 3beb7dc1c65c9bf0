/*
 * Normalizes names and SQL text so that they can be compared or reused in generated names. The
 * stem functions build on each other: one cleans a name, the other numbers repeats through a
 * counter map owned by the caller. The numeric-comparison test compacts its expression and
 * searches for it in model SQL that the caller has already compacted, so both sides need the same
 * quote flags to match.
 */
#include "native/services/headers/shared_helpers.h"

#include <algorithm>

#include "sql/support/utf8.h"

namespace vantrel::headers {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string identifier_stem(std::string_view name) {
  std::string stem;
  bool after_other = false;
  std::size_t i = 0;
  while (i < name.size()) {
    char c = name[i];
    if (is_ascii_alnum(c) || c == '_') {
      stem += ascii_lower(c);
      // An underscore in the name counts as a kept character and ends the run, so "a_-b" gives
      // "a__b" and not "a_b".
      after_other = false;
      ++i;
      continue;
    }
    // A run of other characters (a non-ASCII character counts once) gives one "_".
    if (!after_other) stem += '_';
    after_other = true;
    // Moves `i` past the whole character; nothing else advances it on this path.
    utf8::decode_at(name, i);
  }
  // Trimming precedes the checks below so that they see the real first character: "_2024" becomes
  // "2024" and then "model_2024", while "!!!" becomes "_", then empty, then "model".
  std::size_t first = stem.find_first_not_of('_');
  stem = first == std::string::npos ? std::string() : stem.substr(first, stem.find_last_not_of('_') + 1 - first);
  if (stem.empty()) {
    stem = "model";
  } else if (is_digit(stem[0])) {
    stem = "model_" + stem;
  }
  return stem;
}

std::string unique_identifier_stem(StemUses& used, std::string_view name) {
  std::string stem = identifier_stem(name);
  // A new stem starts at zero. Counting goes by stem, not by name, so "a b" and then "a-b" give
  // "a_b" and "a_b_2".
  std::uint32_t& count = used[stem];
  ++count;
  if (count == 1) return stem;
  return stem + "_" + std::to_string(count);
}

std::string compact_sql_text(std::string_view s, std::uint32_t quote_flags) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      std::size_t nl = s.find('\n', i + 2);
      // An unclosed comment drops the rest of the text instead of failing.
      if (nl == std::string_view::npos) break;
      i = nl + 1;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t close = s.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 2;
      continue;
    }
    bool quoted = c == '\'' || c == '"' || (c == '`' && (quote_flags & kBacktickQuotesBit) != 0);
    if (!quoted) {
      out += ascii_lower(c);
      ++i;
      continue;
    }
    bool backslash = (c == '\'' && (quote_flags & kSingleQuoteBackslashBit) != 0) ||
                     (c == '"' && (quote_flags & kDoubleQuoteBackslashBit) != 0);
    std::size_t end = i + 1;
    while (end < s.size()) {
      if (backslash && s[end] == '\\') {
        // A backslash as the last byte would put `end` one past the text, and the copy loop below
        // would read out of range.
        end = std::min(end + 2, s.size());
        continue;
      }
      if (s[end] == c) {
        if (end + 1 < s.size() && s[end + 1] == c) {
          end += 2;
          continue;
        }
        ++end;
        break;
      }
      ++end;
    }
    // White space and comment signs inside the quotes survive here; an unclosed quote runs to the
    // end of the text.
    for (std::size_t k = i; k < end; ++k) out += ascii_lower(s[k]);
    i = end;
  }
  return out;
}

bool numeric_comparison_is_reportable(const NumericComparisonProbe& probe) {
  const std::string& lit = probe.literal;
  if (lit == "0" || lit == "1" || lit == "-1") return false;
  // The caller's answer, if present, replaces the search. An expression that compacts to nothing
  // is found in any text.
  bool appears = probe.appears ? *probe.appears
                               : probe.compact_sql.find(compact_sql_text(probe.expression, probe.quote_flags)) !=
                                     std::string_view::npos;
  if (!appears) return false;
  if (!probe.name || !probe.check_suffix) return true;
  // For literal "10" the name "limit_10" already carries the number and is not reported; "limit10"
  // lacks the underscore and is.
  std::string suffix = "_" + lit;
  return !probe.name->ends_with(suffix);
}

std::string_view text_type_name() { return "TEXT"; }

}  // namespace vantrel::headers

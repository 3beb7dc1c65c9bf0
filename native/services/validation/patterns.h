// The fixed patterns with which the service reads the library's message
// texts and finds clause keywords in SQL: compiled once per process on first
// use, shared read-only by every thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::validation {

// Byte ranges of a match and its groups; an unset group has no value.
struct Match {
  struct Range {
    std::size_t start;
    std::size_t end;
  };
  std::vector<std::optional<Range>> groups;  // 0 is the whole match
  std::optional<std::string_view> group(std::string_view subject, std::size_t g) const {
    if (g >= groups.size() || !groups[g]) return std::nullopt;
    return subject.substr(groups[g]->start, groups[g]->end - groups[g]->start);
  }
};

class Pattern;

// The leftmost match at or after byte `from`, or nothing. A subject that is
// not UTF-8 holds no match.
std::optional<Match> find(const Pattern& pattern, std::string_view subject, std::size_t from = 0);
// The start of the last match that begins before byte `limit` (matches are
// taken left to right without overlap), in the first `limit` bytes.
std::optional<std::size_t> last_match_start(const Pattern& pattern, std::string_view subject, std::size_t limit);

const Pattern& column_error_pattern();
const Pattern& column_name_pattern();
const Pattern& values_column_pattern();
const Pattern& unknown_function_pattern();
const Pattern& cast_error_pattern();
const Pattern& unknown_cast_type_pattern();
const Pattern& set_operation_column_pattern();

struct ClausePattern {
  std::string_view label;
  const Pattern* pattern;
};
// The clause keywords, in the order in which equal matches are preferred.
const std::vector<ClausePattern>& clause_keyword_patterns();

}  // namespace vantrel::validation

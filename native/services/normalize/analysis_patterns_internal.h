// The text patterns of the analysis normalization, compiled once per process
// and shared read-only by every thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vantrel::normalize {

// Byte ranges of a match and its first groups; an unset group is empty at
// kUnset.
struct PatternMatch {
  static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
  std::array<std::size_t, 6> bounds{};  // start and end of the match, group 1, group 2
  std::size_t start() const { return bounds[0]; }
  std::size_t end() const { return bounds[1]; }
  std::size_t group_start(int g) const { return bounds[2 * g]; }
  std::size_t group_end(int g) const { return bounds[2 * g + 1]; }
  std::string_view group(std::string_view subject, int g) const {
    return subject.substr(group_start(g), group_end(g) - group_start(g));
  }
};

class AnalysisPattern;

const AnalysisPattern& reference_call_pattern();
const AnalysisPattern& function_marker_pattern();
const AnalysisPattern& placeholder_pattern();
const AnalysisPattern& simple_subscript_pattern();
const AnalysisPattern& semi_structured_path_pattern();

// The leftmost match in `subject` at or after byte `from`. Leftmost-first
// alternation, Unicode-aware \s and \w, "$" only at the end of `subject`.
// `subject` must be valid UTF-8 and `from` a character boundary: a text that
// is not UTF-8 holds nothing these patterns look for, so callers skip it.
bool find_pattern(const AnalysisPattern& pattern, std::string_view subject, std::size_t from, PatternMatch& match);

}  // namespace vantrel::normalize

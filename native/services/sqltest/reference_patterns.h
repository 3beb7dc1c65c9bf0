// The reference calls written in SQL text (__ref("m"), __source("s"),
// __seed("s"), __dbt_ref("p", "m"), __udf("f"), __table_fn("f")) and the
// spans where they are never recognised (quoted text, comments). Compiled
// once per call of an entry point and shared read-only by its workers.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::sqltest {

inline constexpr std::size_t kUnsetPos = static_cast<std::size_t>(-1);

struct PatternMatch {
  std::size_t start = 0, end = 0;
  // Capture groups 1 and 2 as [start, end); kUnsetPos when not taking part.
  std::array<std::pair<std::size_t, std::size_t>, 2> groups{};
  bool has_group(std::size_t i) const { return groups[i - 1].first != kUnsetPos; }
  std::string_view group(std::string_view text, std::size_t i) const {
    return text.substr(groups[i - 1].first, groups[i - 1].second - groups[i - 1].first);
  }
};

// One compiled pattern; matching through it is safe from many threads.
class TextPattern {
 public:
  TextPattern();
  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;
  ~TextPattern();
  static Result<TextPattern, std::string> compile(std::string_view source);
  // The leftmost match starting the search at `from`.
  bool find(std::string_view text, std::size_t from, PatternMatch& match) const;
  // Every non-overlapping match, left to right.
  std::vector<PatternMatch> find_all(std::string_view text) const;

 private:
  struct Code;
  std::unique_ptr<Code> code_;
};

struct ReferencePatterns {
  TextPattern ref_call;
  TextPattern source_call;
  TextPattern seed_call;
  TextPattern udf_call;
  TextPattern table_fn_call;
  TextPattern dbt_ref_call;
  TextPattern any_reference_call;
  TextPattern protected_span;
  TextPattern bare_identifier;
};

// The nine patterns, or "planner_input:invalid SQL-test pattern: ...".
Result<ReferencePatterns, std::string> sql_test_reference_patterns();

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
Spans protected_spans(const TextPattern& span_pattern, std::string_view text);
// Whether `pos` lies inside one of the (sorted, disjoint) spans.
bool is_protected(const Spans& spans, std::size_t pos);

// Group 1 of every match of `name_pattern` that does not start in a
// protected span, in text order (repeats kept).
std::vector<std::string> collect_reference_names(const TextPattern& name_pattern, const TextPattern& span_pattern,
                                                 std::string_view text);

}  // namespace vantrel::sqltest

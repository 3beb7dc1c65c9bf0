// Positions in cleaned SQL carried back to the file the user wrote: through
// the analysis normalization's character map (or a token alignment), the
// build tool's expansion passes, and the query's place in the file; or,
// when a message names a column written once in the file, that place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::validation {

// One replacement of an expansion pass: the characters [source_start,
// source_end) of its input became [output_start, output_end) of its output.
struct PassReplacement {
  std::uint64_t source_start = 0;
  std::uint64_t source_end = 0;
  std::uint64_t output_start = 0;
  std::uint64_t output_end = 0;
};

struct PositionInput {
  std::string authored;
  std::string query;
  std::string expanded;
  std::string cleaned;
  std::vector<std::vector<PassReplacement>> passes;
};

class BindingPositions {
 public:
  // Fails with the alignment's message when the cleaned text cannot be
  // mapped to the expanded one.
  static Result<BindingPositions, std::string> build(PositionInput input);

  // (line, column) in the authored file, or nothing.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> position(std::optional<std::uint64_t> start,
                                                                  std::optional<std::uint64_t> line,
                                                                  std::optional<std::uint64_t> column,
                                                                  std::string_view message) const;

  // The character offset of the one whole-word occurrence of `name` in the
  // authored text, or nothing.
  std::optional<std::uint64_t> unique_word_position(std::string_view name) const;

  BindingPositions(BindingPositions&& other) noexcept;

 private:
  BindingPositions() = default;
  std::pair<std::uint64_t, std::uint64_t> authored_line_column(std::uint64_t offset) const;

  bool query_found_ = false;
  std::uint64_t query_offset_ = 0;
  std::string authored_;
  std::vector<std::uint64_t> authored_line_starts_;
  std::vector<std::uint64_t> cleaned_line_starts_;
  std::vector<std::uint64_t> cleaned_to_expanded_;
  std::vector<std::vector<PassReplacement>> passes_;
  // Word to the offset of its only occurrence (none: it occurs more than
  // once); built on first need, once.
  mutable std::once_flag index_once_;
  mutable std::unordered_map<std::string, std::optional<std::uint64_t>> identifier_index_;
};

// The character map from `cleaned` to `expanded` by token alignment: one
// entry per character of `cleaned` and one for its end.
std::vector<std::uint64_t> align_expanded_to_cleaned(std::string_view expanded, std::string_view cleaned);

}  // namespace vantrel::validation

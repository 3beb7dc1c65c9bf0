// The printed layout: the formatted text cut into tokens and the gaps between
// them; the passes rewrite gaps only, never a token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/format/format_internal.h"
#include "sql/dialects/dialect.h"
#include "sql/support/result.h"
#include "sql/tokens/token.h"

namespace vantrel::format {

using WidthMap = std::map<std::string, std::uint64_t, std::less<>>;

struct LineMeasure {
  std::vector<std::uint64_t> ends;
  std::size_t first = 0;
  std::size_t last = 0;
  std::uint64_t indent = 0;
};

struct LayoutStream {
  std::vector<std::string> texts;
  std::vector<varilex::TokenType> kinds;
  std::vector<std::string> gaps;  // n + 1
  std::vector<std::uint32_t> depths;
  std::vector<std::optional<std::size_t>> partners;
  std::vector<bool> protected_;  // n + 1
  const WidthMap* token_widths = nullptr;

  std::size_t size() const { return texts.size(); }
  bool is(std::size_t i, std::string_view keyword) const;
  std::uint64_t line_start_column(std::size_t i) const;
  std::uint64_t token_width(std::size_t i) const;
  std::pair<std::size_t, std::size_t> line_bounds(std::size_t i) const;
  std::vector<std::pair<std::size_t, std::size_t>> split_lines(std::size_t from, std::size_t to) const;
  bool gaps_have_line_break(std::size_t a, std::size_t b) const;
  std::optional<LineMeasure> measure_line(std::size_t first, std::size_t last) const;
  std::vector<std::pair<std::size_t, std::size_t>> values_rows(std::size_t v) const;
  std::optional<std::size_t> matching_case_end(std::size_t c) const;
  bool is_between_and(std::size_t a) const;
  void replace_blank_gap(std::size_t i, std::string text);
};

std::string newline_indent(std::uint64_t k);
std::uint64_t char_count(std::string_view text);
bool is_blank_text(std::string_view text);

// None when the text has no tokens. The tokens of each kept range become one
// stream token holding the range's text, so that no pass touches inside it.
Result<std::optional<LayoutStream>, std::string> build_layout_stream(std::string_view text,
                                                                     const varilex::Dialect& dialect,
                                                                     const WidthMap& widths,
                                                                     const KeptRanges& kept = {});
std::string render_layout_stream(const LayoutStream& stream);

void apply_structural_layout(LayoutStream& stream, std::uint64_t width);
void wrap_long_lines(LayoutStream& stream, std::uint64_t width);
void place_leading_operators(LayoutStream& stream);

// The four passes in order; no line width means no limit and no wrapping.
Result<std::string, std::string> print_layout(std::string_view text, const varilex::Dialect& dialect,
                                              const WidthMap* widths, std::optional<std::uint64_t> line_width,
                                              const KeptRanges& kept);

}  // namespace vantrel::format
